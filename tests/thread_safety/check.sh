#!/usr/bin/env bash
# The negative-compile test of the lock contracts: every case of
# violations.cpp must fail to compile under clang's thread-safety analysis,
# with a thread-safety diagnostic, and the case that keeps the contract must
# compile. Run from the repository's top folder.
set -euo pipefail
cd "$(dirname "$0")/../.."

cases=5
flags=(-std=c++20 -fsyntax-only -Isrc -Wthread-safety -Wthread-safety-beta -Werror)
failed=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

if ! clang++ "${flags[@]}" -DVIOLATION=0 tests/thread_safety/violations.cpp 2>"$out"; then
  echo "the case that keeps the lock contract does not compile:"; cat "$out"; exit 1
fi
for n in $(seq 1 "$cases"); do
  if clang++ "${flags[@]}" -DVIOLATION="$n" tests/thread_safety/violations.cpp 2>"$out"; then
    echo "violation $n compiled: the analysis did not catch it"; failed=1
  elif ! grep -q -- '-Wthread-safety' "$out"; then
    echo "violation $n failed without a thread-safety finding:"; cat "$out"; failed=1
  else
    echo "violation $n refused: $(grep -m1 'error:' "$out" | sed 's/.*error: //')"
  fi
done
exit "$failed"
