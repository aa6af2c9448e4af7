#!/usr/bin/env bash
# Runs the classroom benchmarks and writes their section of bench/RESULTS.md
# (the text between the section's markers; the rest of the file is kept).
#   bench/run.sh              (make bench) the classroom rows
#   bench/run.sh allocators   the big class under each heap allocator (BENCH_ALLOCATORS)
# The server and the load client run on disjoint sets of cores (taskset), so
# that other programs on the machine compete with both alike but the client
# never takes the server's cores; every row runs REPEATS times and the table
# gives the median of the runs, with the machine's load beside it.
# Settings (environment):
#   REPEATS=3                 runs of each row (the 5-minute school row runs once: SCHOOL_REPEATS)
#   SECONDS_PER_RUN=20        play per run; SCHOOL_SECONDS=300 for the school row
# The figures of every run are kept in <build>/bench-<mode>-runs.jsonl.
#   BENCH_ROWS="play-60 storm"    some rows only (default: all of them)
#   SERVER_CPUS=0-3 CLIENT_CPUS=4-7   the two core sets (default: the first and second half)
#   BENCH_ALLOCATORS="glibc glibc-mmap jemalloc mimalloc"   the allocators of `run.sh allocators`;
#                             they need a server built without mimalloc, e.g.
#                             cmake -G Ninja -S . -B build-glibc -DCMAKE_BUILD_TYPE=Release -DQINTARA_MIMALLOC=OFF
#                             cmake --build build-glibc --target qintara qintara_loadgen qintara_big_class
#                             BENCH_BUILD=build-glibc bash bench/run.sh allocators
#   LOADGEN_FLAGS=--plain     streams that do not ask for gzip
#   BENCH_BUILD=<folder with built binaries> BENCH_RESULTS=<file>
#                             measure binaries built elsewhere, e.g. an older version
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-rows}
seconds=${SECONDS_PER_RUN:-20}
school_seconds=${SCHOOL_SECONDS:-300}
repeats=${REPEATS:-3}
school_repeats=${SCHOOL_REPEATS:-1}
results=${BENCH_RESULTS:-$root/bench/RESULTS.md}
case $mode in
  rows)
    rows_wanted=${BENCH_ROWS:-"play-60 play-300 play-1000 one-actor-1000 big-class storm play-3000 school"}
    allocators=built ;;
  allocators)
    rows_wanted=${BENCH_ROWS:-big-class}
    allocators=${BENCH_ALLOCATORS:-"glibc glibc-mmap jemalloc mimalloc"} ;;
  *) echo "usage: $0 [rows|allocators]" >&2; exit 2 ;;
esac
if [ -z "${BENCH_BUILD:-}" ]; then
  cmake --build "$root/build" -j 4 --target qintara qintara_loadgen qintara_big_class >/dev/null
fi
build=${BENCH_BUILD:-$root/build}
bin="$build/qintara"
gen="$build/qintara_loadgen"
big="$build/qintara_big_class"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
if [ "$mode" = allocators ] && ldd "$bin" | grep -q mimalloc; then
  echo "bench/run.sh allocators: $bin links mimalloc, which no other heap can replace; measure a server built" >&2
  echo "with -DQINTARA_MIMALLOC=OFF (BENCH_BUILD=<its build folder>)" >&2
  exit 1
fi

cores=$(nproc)
if [ "$cores" -lt 2 ]; then
  echo "bench/run.sh: the server and the load client need a core each; this machine has $cores" >&2
  exit 1
fi
server_cpus=${SERVER_CPUS:-0-$((cores / 2 - 1))}
client_cpus=${CLIENT_CPUS:-$((cores / 2))-$((cores - 1))}
echo "server on cores $server_cpus, load client on cores $client_cpus; $repeats runs a row; open files $(ulimit -n)" >&2
# The school row holds about 11,000 connections on each side of loopback.
case " $rows_wanted " in
  *" school "*) [ "$(ulimit -n)" -ge 12000 ] ||
    echo "  the school row needs 12,000 open files a process; this shell allows $(ulimit -n): it will report what it reached" >&2 ;;
esac

work=$(mktemp -d /tmp/qintara-bench.XXXXXX)
trap 'kill -9 $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# The big class is written once and copied for each run that uses it.
big_class="$build/bench-big-class"
if [ ! -f "$big_class/classes/bigclass.json" ]; then
  rm -rf "$big_class"
  "$big" "$big_class" 300 >/dev/null
fi

# allocator_env <name>: the environment that gives the server that heap
# allocator. "built" is the heap the program links; "glibc" is glibc's malloc
# in a program built without mimalloc (two arenas, set by the program);
# "glibc-mmap" adds a fixed 128 KiB mmap threshold, so every large block goes
# back to the system when freed.
allocator_env() {
  local lib=/usr/lib/$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)
  case $1 in
    built|glibc) echo "" ;;
    glibc-mmap) echo "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072" ;;
    jemalloc) echo "LD_PRELOAD=$lib/libjemalloc.so.2" ;;
    mimalloc) echo "LD_PRELOAD=$lib/libmimalloc.so.2" ;;
    *) echo "unknown allocator $1" >&2; return 1 ;;
  esac
}

# run <row name> <allocator> <run number> <seconds> <streams> <companies> <data folder to copy or -> [loadgen flags...]
run() {
  local name=$1 alloc=$2 number=$3 secs=$4 streams=$5 companies=$6 from=$7
  shift 7
  local port alloc_env
  alloc_env=$(allocator_env "$alloc")
  case $alloc_env in LD_PRELOAD=*) [ -f "${alloc_env#LD_PRELOAD=}" ] || { echo "  $alloc: ${alloc_env#LD_PRELOAD=} is not installed" >&2; return 0; } ;; esac
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  rm -rf "$work/data"
  if [ "$from" != - ]; then cp -r "$from" "$work/data"; fi
  : > "$work/stats.txt"
  env $alloc_env QINTARA_LOAD_STATS="$work/stats.txt" taskset -c "$server_cpus" \
    "$bin" -no-browser -port "$port" -data "$work/data" > "$work/server.out" 2>&1 &
  local spid=$!
  for _ in $(seq 1 300); do curl -s -m 1 "http://127.0.0.1:$port/api/health" >/dev/null && break; sleep 0.1; done
  local load0 cpu0 t0 t1 cpu1 rss_kb status=0
  load0=$(cut -d' ' -f1 /proc/loadavg)
  cpu0=$(awk '{print $14+$15}' /proc/$spid/stat)
  t0=$(date +%s.%N)
  taskset -c "$client_cpus" "$gen" --port "$port" --companies "$companies" --streams "$streams" --seconds "$secs" \
    --stats "$work/stats.txt" "$@" ${LOADGEN_FLAGS:-} > "$work/result.json" 2> "$work/loadgen.err" || status=$?
  t1=$(date +%s.%N)
  if ! kill -0 "$spid" 2>/dev/null; then
    echo "  $name: the server ended during the run" >&2
    tail -5 "$work/server.out" >&2
    return 1
  fi
  cpu1=$(awk '{print $14+$15}' /proc/$spid/stat)
  rss_kb=$(awk '/VmHWM/{print $2}' /proc/$spid/status)
  kill -INT "$spid"; wait "$spid" || true
  if [ "$status" -ne 0 ] || [ ! -s "$work/result.json" ]; then
    echo "  $name: the load client failed ($status)" >&2
    tail -5 "$work/loadgen.err" >&2
    return 1
  fi
  python3 - "$name" "$alloc" "$number" "$work/result.json" "$work/stats.txt" "$cpu0" "$cpu1" "$t0" "$t1" "$rss_kb" \
    "$(getconf CLK_TCK)" "$load0" "$(cut -d' ' -f1 /proc/loadavg)" >> "$work/rows.jsonl" <<'PY'
import json, sys
name, alloc, number, result, stats, cpu0, cpu1, t0, t1, rss, hz, load0, load1 = sys.argv[1:]
r = json.load(open(result))
ticks, ticks_bytes, firsts, cmds = [], [], [], {}
for line in open(stats):
    f = line.split()
    if not f: continue
    if f[0] == "tick": ticks.append(float(f[1])); ticks_bytes.append(int(f[2]))
    elif f[0] == "first": firsts.append(float(f[1]))
    elif f[0] == "cmd": cmds.setdefault(f[1], []).append(float(f[2]))
r.update(name=name, allocator=alloc, run=int(number), ticks=ticks, tickBytes=ticks_bytes, firstLocks=firsts,
         commandLocks=cmds, cpuPct=100 * (float(cpu1) - float(cpu0)) / float(hz) / (float(t1) - float(t0)),
         rssMB=int(rss) / 1024, load=[float(load0), float(load1)])
print(json.dumps(r))
PY
  echo "  $name ($alloc) run $number: done (load $(cut -d' ' -f1 /proc/loadavg))" >&2
}

# row <name> <allocator> <run number>
row() {
  local s=$seconds
  case $1 in
    play-60) run "$@" "$s" 60 20 - ;;
    play-300) run "$@" "$s" 300 100 - ;;
    play-1000) run "$@" "$s" 1000 300 - ;;
    one-actor-1000) run "$@" "$s" 1000 300 - --one-actor ;;
    big-class) run "$@" "$s" 1000 300 "$big_class" --seated --slots ;;
    storm) run "$@" "$s" 1000 300 - --storm ;;
    play-3000) run "$@" "$s" 3000 1000 - ;;
    # A whole school's exam day: every company acts about once a second. A
    # class holds at most 1,000 companies (registration refuses the next), so
    # the school's 10,000 streams share 1,000 companies.
    school) run "$@" "$school_seconds" 10000 1000 - --act-every 1000 ;;
    *) echo "unknown row $1" >&2; return 1 ;;
  esac
}

: > "$work/rows.jsonl"
failed=0
# Runs go round the rows (and allocators) in turns, so that a change of the
# machine's load falls on all of them alike rather than on one row's runs.
for i in $(seq 1 "$(( repeats > school_repeats ? repeats : school_repeats ))"); do
  for name in $rows_wanted; do
    if [ "$name" = school ]; then [ "$i" -le "$school_repeats" ] || continue
    else [ "$i" -le "$repeats" ] || continue; fi
    for alloc in $allocators; do
      row "$name" "$alloc" "$i" || failed=1
    done
  done
done

# The runs' figures are kept for summarize.py to be run again on them.
cp "$work/rows.jsonl" "$build/bench-$mode-runs.jsonl"
python3 "$root/bench/summarize.py" "$mode" "$work/rows.jsonl" "$seconds" "$school_seconds" "$cores" \
  "$server_cpus" "$client_cpus" > "$work/section.md"
python3 - "$results" "$work/section.md" "$mode" <<'PY'
import sys, os
path, section, mode = sys.argv[1], open(sys.argv[2]).read(), sys.argv[3]
name = "make bench" if mode == "rows" else "make bench " + mode
start, end = f"<!-- {name}: start -->", f"<!-- {name}: end -->"
text = open(path).read() if os.path.exists(path) else "# Benchmark results\n\n"
block = start + "\n" + section + end
if start in text and end in text:
    text = text[:text.index(start)] + block + text[text.index(end) + len(end):]
else:
    text = text.rstrip("\n") + "\n\n" + block + "\n"
open(path, "w").write(text)
PY
cat "$work/section.md"
exit $failed
