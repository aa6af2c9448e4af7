#!/usr/bin/env bash
# The negative-compile test of the lock contracts: every case of
# violations.cpp must fail to compile with the analysis on, with the
# diagnostic named after `expect:` on its line, and the case that keeps the
# contract must compile. Run from the repository's top folder.
set -euo pipefail
cd "$(dirname "$0")/../.."

file=tests/thread_safety/violations.cpp
flags=(-std=c++20 -fsyntax-only -Isrc -Wthread-safety -Wthread-safety-beta -Werror)
failed=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

if ! clang++ "${flags[@]}" -DVIOLATION=0 "$file" 2>"$out"; then
  echo "the case that keeps the lock contract does not compile:"; cat "$out"; exit 1
fi
cases=$(sed -n 's/^#elif VIOLATION == \([0-9]*\)  \/\/ expect: \(-W[a-z-]*\)$/\1 \2/p' "$file")
if [ -z "$cases" ]; then echo "no cases found in $file"; exit 1; fi
while read -r n expected; do
  if clang++ "${flags[@]}" -DVIOLATION="$n" "$file" 2>"$out"; then
    echo "violation $n compiled: the analysis did not catch it"; failed=1
  elif ! grep -q -- "error:.*\[-Werror,$expected\]" "$out"; then
    echo "violation $n failed without $expected:"; cat "$out"; failed=1
  else
    echo "violation $n refused: $(grep -m1 'error:' "$out" | sed 's/.*error: //')"
  fi
done <<<"$cases"
exit "$failed"
