#!/usr/bin/env bash
# Runs the classroom benchmarks and writes their section of bench/RESULTS.md
# (the text between the "make bench" markers; the rest of the file is kept).
#   bench/run.sh            (make bench)
#   SECONDS_PER_RUN=30 bench/run.sh
#   BENCH_ROWS="play-1000 storm" bench/run.sh     (some rows only)
#   LOADGEN_FLAGS=--plain bench/run.sh            (streams that do not ask for gzip)
#   BENCH_BUILD=<folder with built binaries> BENCH_RESULTS=<file> bench/run.sh
#                           (measure binaries built elsewhere, e.g. an older version)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${SECONDS_PER_RUN:-20}
rows_wanted=${BENCH_ROWS:-"play-60 play-300 play-1000 one-actor-1000 big-class storm play-3000"}
results=${BENCH_RESULTS:-$root/bench/RESULTS.md}
if [ -z "${BENCH_BUILD:-}" ]; then
  cmake --build "$root/build" -j 4 --target qintara qintara_loadgen qintara_big_class >/dev/null
fi
build=${BENCH_BUILD:-$root/build}
bin="$build/qintara"
gen="$build/qintara_loadgen"
big="$build/qintara_big_class"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

work=$(mktemp -d /tmp/qintara-bench.XXXXXX)
trap 'kill -9 $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# The big class is written once and copied for each run that uses it.
big_class="$build/bench-big-class"
if [ ! -f "$big_class/classes/bigclass.json" ]; then
  rm -rf "$big_class"
  "$big" "$big_class" 300 >/dev/null
fi

# run <row name> <streams> <companies> <data folder to copy or -> [loadgen flags...]
run() {
  local name=$1 streams=$2 companies=$3 from=$4
  shift 4
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  rm -rf "$work/data"
  if [ "$from" != - ]; then cp -r "$from" "$work/data"; fi
  : > "$work/stats.txt"
  QINTARA_LOAD_STATS="$work/stats.txt" "$bin" -no-browser -port "$port" -data "$work/data" > "$work/server.out" 2>&1 &
  local spid=$!
  for _ in $(seq 1 300); do curl -s -m 1 "http://127.0.0.1:$port/api/health" >/dev/null && break; sleep 0.1; done
  local load0 cpu0 t0 t1 cpu1 rss_kb
  load0=$(cut -d' ' -f1 /proc/loadavg)
  cpu0=$(awk '{print $14+$15}' /proc/$spid/stat)
  t0=$(date +%s.%N)
  "$gen" --port "$port" --companies "$companies" --streams "$streams" --seconds "$seconds" "$@" ${LOADGEN_FLAGS:-} > "$work/result.json"
  t1=$(date +%s.%N)
  cpu1=$(awk '{print $14+$15}' /proc/$spid/stat)
  rss_kb=$(awk '/VmHWM/{print $2}' /proc/$spid/status)
  kill -INT "$spid"; wait "$spid" || true
  python3 - "$name" "$work/result.json" "$work/stats.txt" "$cpu0" "$cpu1" "$t0" "$t1" "$rss_kb" "$(getconf CLK_TCK)" "$load0" \
    "$(cut -d' ' -f1 /proc/loadavg)" >> "$work/rows.jsonl" <<'PY'
import json, sys
name, result, stats, cpu0, cpu1, t0, t1, rss, hz, load0, load1 = sys.argv[1:]
r = json.load(open(result))
ticks, ticks_bytes, firsts, cmds = [], [], [], {}
for line in open(stats):
    f = line.split()
    if not f: continue
    if f[0] == "tick": ticks.append(float(f[1])); ticks_bytes.append(int(f[2]))
    elif f[0] == "first": firsts.append(float(f[1]))
    elif f[0] == "cmd": cmds.setdefault(f[1], []).append(float(f[2]))
r.update(name=name, ticks=ticks, tickBytes=ticks_bytes, firstLocks=firsts, commandLocks=cmds,
         cpuPct=100 * (float(cpu1) - float(cpu0)) / float(hz) / (float(t1) - float(t0)),
         rssMB=int(rss) / 1024, load=[float(load0), float(load1)])
print(json.dumps(r))
PY
  echo "  $name done (load $(cut -d' ' -f1 /proc/loadavg))" >&2
}

: > "$work/rows.jsonl"
for row in $rows_wanted; do
  case $row in
    play-60) run "$row" 60 20 - ;;
    play-300) run "$row" 300 100 - ;;
    play-1000) run "$row" 1000 300 - ;;
    one-actor-1000) run "$row" 1000 300 - --one-actor ;;
    big-class) run "$row" 1000 300 "$big_class" --seated --slots ;;
    storm) run "$row" 1000 300 - --storm ;;
    play-3000) run "$row" 3000 1000 - ;;
  esac
done

python3 "$root/bench/summarize.py" "$work/rows.jsonl" "$seconds" "$(nproc)" > "$work/section.md"
python3 - "$results" "$work/section.md" <<'PY'
import sys, os
path, section = sys.argv[1], open(sys.argv[2]).read()
start, end = "<!-- make bench: start -->", "<!-- make bench: end -->"
text = open(path).read() if os.path.exists(path) else "# Benchmark results\n\n"
block = start + "\n" + section + end
if start in text and end in text:
    text = text[:text.index(start)] + block + text[text.index(end) + len(end):]
else:
    text = text.rstrip("\n") + "\n\n" + block + "\n"
open(path, "w").write(text)
PY
cat "$work/section.md"
