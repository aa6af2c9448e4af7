#!/usr/bin/env bash
# Page checks of the built-in web pages:
#   bash tests/browser/run.sh --install               installs the npm packages the checks use
#   bash tests/browser/run.sh <qintara binary> [FILE...]
# The second form installs them too when needed, then runs the given
# tests/browser/*.test.js files (all of them when none is given) with Node,
# one after the other, as
#   QINTARA_BINARY=<binary> node <file> <binary>
# CTest runs each file as a test of its own, side by side, after one install.
# Files written with node:test are counted check by check; any other file
# counts as one check, passed when it exits with 0. The last line gives the
# totals.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

fail() { echo "browser page checks: $*"; echo "browser page checks: 0 passed, 1 failed"; exit 1; }

command -v node >/dev/null 2>&1 || fail "node is missing (scripts/install-deps.sh installs it)"
command -v npm >/dev/null 2>&1 || fail "npm is missing (it comes with node)"

# npm ci only when the lock file changed since the last install; one install
# at a time, the others wait for it (the lock is taken on the lock file).
install_packages() {
  local stamp="$here/node_modules/.qintara-lock" want
  want="$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)"
  exec 9<"$here/package-lock.json"
  flock 9
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) || fail "npm ci failed"
    echo "$want" > "$stamp"
  fi
  exec 9<&-
}

install_packages
if [ "${1:-}" = --install ]; then
  echo "browser page checks: npm packages installed"
  exit 0
fi

binary="${1:-}"
if [ -n "$binary" ] && [ -e "$binary" ]; then
  binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
fi
shift
files=("$@")
[ ${#files[@]} -gt 0 ] || files=("$here"/*.test.js)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0; failed=0; skipped=0; failed_files=()
count() { grep -E "^# $1 [0-9]+$" "$2" | tail -1 | awk '{print $3}'; }

for file in "${files[@]}"; do
  [ -e "$file" ] || fail "no such test file: $file"
  name="$(basename "$file")"
  echo "=== $name"
  tap="$work/$name.tap"
  QINTARA_BINARY="$binary" node --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=tap --test-reporter-destination="$tap" "$file" "$binary" 2>&1
  status=$?
  if [ -s "$tap" ] && grep -qE '^# tests [0-9]+$' "$tap"; then
    p=$(count pass "$tap"); f=$(count fail "$tap"); s=$(count skipped "$tap"); c=$(count cancelled "$tap")
    f=$(( ${f:-0} + ${c:-0} ))
    if [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
    passed=$(( passed + ${p:-0} )); failed=$(( failed + f )); skipped=$(( skipped + ${s:-0} ))
  elif [ "$status" -ne 0 ]; then
    failed=$(( failed + 1 ))
  else
    passed=$(( passed + 1 ))
  fi
  if [ "$status" -ne 0 ]; then failed_files+=("$name"); fi
done

[ ${#failed_files[@]} -gt 0 ] && echo "failed files: ${failed_files[*]}"
echo "browser page checks: ${passed} passed, ${failed} failed, ${skipped} skipped"
[ "$failed" -eq 0 ] && [ ${#failed_files[@]} -eq 0 ]
