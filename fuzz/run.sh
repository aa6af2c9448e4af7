#!/usr/bin/env bash
# Runs every fuzz harness for a bounded time, all at once, each on a working
# corpus that starts from the committed seeds (fuzz/corpus/<name>/) and grows
# across runs in the harnesses' folder. A crash, hang, leak or sanitizer report
# fails the run and leaves the input that caused it in <build>/artifacts/.
#   fuzz/run.sh <folder of the built harnesses> [seconds per harness]
set -uo pipefail
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/artifacts"

declare -A dicts=([requests]=requests.dict [class_file]=class_file.dict)
pids=()
names=()
for harness in requests class_file clean_text; do
  work="$build/corpus/$harness"
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/artifacts/$harness-")
  [ -n "${dicts[$harness]:-}" ] && args+=(-dict="$here/${dicts[$harness]}")
  "$build/${harness}_fuzz" "${args[@]}" "$work" "$here/corpus/$harness" > "$build/$harness.log" 2>&1 &
  pids+=($!)
  names+=("$harness")
done

failed=0
for i in "${!pids[@]}"; do
  harness=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -a '^stat::number_of_executed_units' "$build/$harness.log" | awk '{print $2}')
    echo "fuzz $harness: ${runs:-?} inputs in ${seconds} s, no findings"
  else
    failed=1
    echo "fuzz $harness: FINDING (log $build/$harness.log)"
    grep -a -A30 -E '==ERROR|runtime error|ALARM|deadly signal' "$build/$harness.log" | head -60
  fi
done
exit $failed
