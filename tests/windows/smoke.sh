#!/usr/bin/env bash
# Smoke test of the Windows build under Wine: start, health, pages, a
# registration, a re-login with a PIN hashed by the Linux build, one
# event-stream message, and a clean Ctrl+C save. Also checks that the market
# generator draws the same numbers on Windows as on Linux.
#   tests/windows/smoke.sh build-windows/qintara.exe
set -euo pipefail
exe=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
linux_bin="$root/build/qintara"
work=$(mktemp -d /tmp/qintara-wine.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows smoke: FAILED: $*"; [ -f "$work/wine.out" ] && tail -20 "$work/wine.out"; exit 1; }
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_health() {
  for _ in $(seq 1 120); do
    curl -s -m 2 "http://127.0.0.1:$1/api/health" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}

make -C "$root" build >/dev/null  # the Linux build writes the shared class
wineboot -i >/dev/null 2>&1 || true

# 1. A class written by the Linux build, with a member whose PIN is hashed there.
data="$work/data"
port=$(free_port)
"$linux_bin" -no-browser -port "$port" -data "$data" > "$work/linux.out" 2>&1 &
lpid=$!; pids+=("$lpid")
wait_health "$port" || fail "the Linux server did not start"
curl -s -X POST "http://127.0.0.1:$port/api/register" -H 'Content-Type: application/json' \
  -d '{"action":"create_solo","personName":"张三","compName":"跨平台公司","pin":"4321"}' > "$work/reg.json"
[ "$(json 'd["ok"]' < "$work/reg.json")" = "True" ] || fail "Linux registration: $(cat "$work/reg.json")"
kill -INT "$lpid"; wait "$lpid" || true

# 2. The Windows build on the same data folder.
port=$(free_port)
wdata=$(winepath -w "$data")
wine "$exe" -no-browser -port "$port" -data "$wdata" > "$work/wine.out" 2>&1 &
wpid=$!; pids+=("$wpid")
wait_health "$port" || fail "qintara.exe did not answer /api/health"
base="http://127.0.0.1:$port"
[ "$(curl -s "$base/api/health" | json 'd["version"]')" = "V2.0" ] || fail "health"
# Read whole answers first: with pipefail, `curl | grep -q` fails whenever
# grep stops reading before curl has written everything.
page=$(curl -s "$base/")
grep -q '<html' <<<"$page" || fail "student page"
[ "$(curl -s -o /dev/null -w '%{http_code}' "$base/teacher")" = 200 ] || fail "teacher page"

relogin=$(curl -s -X POST "$base/api/register" -H 'Content-Type: application/json' \
  -d '{"action":"relogin","personName":"张三","compName":"跨平台公司","pin":"4321"}')
[ "$(echo "$relogin" | json 'd["ok"]')" = "True" ] || fail "re-login with a PIN hashed on Linux: $relogin"
reg=$(curl -s -X POST "$base/api/register" -H 'Content-Type: application/json' \
  -d '{"action":"create_solo","personName":"李四","compName":"视窗公司","pin":"1234"}')
[ "$(echo "$reg" | json 'd["ok"]')" = "True" ] || fail "registration: $reg"
token=$(echo "$reg" | json 'd["token"]')

stream=$(curl -s -N -m 3 "$base/events?token=$token" || true)
grep -q '^retry: 2000' <<<"$stream" || fail "event stream retry line"
grep -q '^data: {' <<<"$stream" || fail "event stream message"

kill -INT "$wpid"
for _ in $(seq 1 40); do kill -0 "$wpid" 2>/dev/null || break; sleep 0.25; done
grep -q '正在保存课堂存档并安全退出' "$work/wine.out" || fail "no save message on Ctrl+C"
python3 - "$data" <<'PY' || fail "the class file lacks the Windows registration"
import json, os, sys
data = sys.argv[1]
cid = open(os.path.join(data, "active_class.txt"), encoding="utf-8").read().strip()
game = json.load(open(os.path.join(data, "classes", cid + ".json"), encoding="utf-8"))
names = [c["name"] for c in game["companies"]]
assert names == ["跨平台公司", "视窗公司"], names
PY

# 3. The market generator's fixed-seed vector (the generator is header-only).
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -I"$root/src" -o "$work/rng_vector.exe" \
  "$root/tests/windows/rng_vector_main.cpp"
wine "$work/rng_vector.exe" | tr -d '\r' > "$work/rng.txt"
diff -u "$root/tests/windows/rng_vector_expected.txt" "$work/rng.txt" || fail "generator differs on Windows"

echo "windows smoke: 1 passed, 0 failed"
