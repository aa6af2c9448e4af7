#!/usr/bin/env bash
# The Windows programs under Wine set to Windows 7, as a teacher would use them:
#   - the release package holds what the README lists;
#   - each program's resources (name, version, manifest, icon) as Windows reads them;
#   - started from a shortcut line with a Chinese data folder with a space and a
#     trailing backslash-quote followed by more options, a class made by the
#     Linux build is found and the options after the folder count: its student
#     logs in with a PIN hashed on Linux; pages, a registration, the event
#     stream, a grade book that reads in openpyxl and a clean Ctrl+C save follow;
#   - with all eleven ports taken the start fails and says why;
#   - another web program on the start port is not handed over to;
#   - a login sheet held open by another program is refused without a leftover;
#   - the market generator draws the same numbers as on Linux;
#   - the data folder's lock file: a second program on the folder (another
#     port) hands over to the first and ends;
#   - a second start with another data folder on the first one's port serves
#     its own class on the next port and says so;
#   - a classroom screen page keeps the display on while it is connected;
#   - a data folder with a name Windows refuses: the reason in Chinese;
#   - the program in a read-only folder (no -data): the banner's red warning
#     that the data folder cannot be made there, and the console's save error
#     from the first second.
# The 32-bit program runs only where this machine can run 32-bit code.
#   tests/windows/run.sh X64_EXE X86_EXE DIST_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe64=$(realpath "$1")
exe32=$(realpath "$2")
dist=$(realpath "$3")
here="$root/tests/windows"
linux_bin="$root/build/qintara"
work=$(mktemp -d /tmp/qintara-wine.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$work/home"
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
app_name="局域网Qintara教学仿真软件"
folder="课堂 数据"  # the class folder, as D:\课堂 数据
pids=()
passed=0
failed=0

cleanup() {
  exec 2>/dev/null  # no job notices for the helpers ended here
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # check DESCRIPTION COMMAND...: one counted expectation
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "windows: FAILED: $what"
  fi
}
contains() { grep -qF -- "$2" "$1" 2>/dev/null; }
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }
# The Python that has openpyxl (Debian's python3-openpyxl): the one on PATH or the system's.
openpyxl_python=$(python3 -c 'import openpyxl' 2>/dev/null && echo python3 || echo /usr/bin/python3)
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
health_of() { curl -s -m 2 "http://127.0.0.1:$1/api/health"; }
wait_health() {
  for _ in $(seq 1 120); do
    health_of "$1" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}
interrupt_and_wait() {  # Ctrl+C for the program with this Linux process id
  kill -INT "$1" || return 1
  for _ in $(seq 1 60); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.25; done
  return 1
}
register() {  # register PORT ACTION PERSON COMPANY PIN -> reply
  curl -s -X POST "http://127.0.0.1:$1/api/register" -H 'Content-Type: application/json' \
    -d "{\"action\":\"$2\",\"personName\":\"$3\",\"compName\":\"$4\",\"pin\":\"$5\"}"
}
ok_of() { json 'd["ok"]' <<<"$1"; }

# --- Tools -------------------------------------------------------------------
make -C "$root" build >/dev/null  # the Linux build writes the shared class
mkdir -p "$HOME/Desktop" "$work/d" "$work/tools"
cxx_flags=(-std=c++20 -O2 -static -municode)
x86_64-w64-mingw32-g++-posix "${cxx_flags[@]}" -o "$work/tools/exact_command_line.exe" "$here/exact_command_line.cpp"
x86_64-w64-mingw32-g++-posix "${cxx_flags[@]}" -o "$work/tools/resource_probe.exe" "$here/resource_probe.cpp" -lversion
x86_64-w64-mingw32-g++-posix "${cxx_flags[@]}" -o "$work/tools/hold_open.exe" "$here/hold_open.cpp"
for triple in x86_64 i686; do
  "$triple-w64-mingw32-g++-posix" -std=c++20 -O2 -static -I"$root/src" -o "$work/tools/rng_vector_$triple.exe" \
    "$here/rng_vector_main.cpp"
done

"$wine64" wineboot -i >/dev/null 2>&1
"$wine64" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win7 /f >/dev/null 2>&1
wineserver -w
ln -sfn "$work/d" "$WINEPREFIX/dosdevices/d:"
arches=(x64)
if "$wine32" --version >/dev/null 2>&1; then
  arches+=(x86)
else
  echo "windows: this machine cannot run 32-bit programs; the x86 program is only built and packaged here"
fi
loader_of() { if [ "$1" = x86 ]; then echo "$wine32"; else echo "$wine64"; fi; }
exe_of() { if [ "$1" = x86 ]; then echo "$exe32"; else echo "$exe64"; fi; }

# --- The release package -----------------------------------------------------
zip_file=$(ls "$dist"/qintara-*-windows.zip 2>/dev/null | head -1)
check "make dist wrote the zip" test -f "$zip_file"
unzip -Z1 "$zip_file" | sort > "$work/zip.txt"
printf '%s\n' qintara-x64.exe qintara-x86.exe 使用说明.txt | sort > "$work/expected.txt"
check "the zip holds the two programs and 使用说明.txt: $(tr '\n' ' ' < "$work/zip.txt")" \
  diff -q "$work/expected.txt" "$work/zip.txt"
while read -r name; do check "README lists $name" contains "$root/README.md" "$name"; done < "$work/zip.txt"
unzip -q "$zip_file" -d "$work/unzipped"
for arch in x64 x86; do
  check "the packaged $arch program is stripped" \
    test "$(stat -c %s "$work/unzipped/qintara-$arch.exe")" -lt "$(stat -c %s "$(exe_of "$arch")")"
done
file "$work/unzipped/qintara-x64.exe" | grep -q 'PE32+ executable.*x86-64' ; check "qintara-x64.exe is 64-bit" test $? -eq 0
file "$work/unzipped/qintara-x86.exe" | grep -q 'PE32 executable.*Intel 80386' ; check "qintara-x86.exe is 32-bit" test $? -eq 0
check "使用说明.txt mentions -data D:\\erp_data" contains "$work/unzipped/使用说明.txt" '-data D:\erp_data'

# Wine offers every newer function whatever version it plays, so a program that
# imports one missing from Windows 7 would start here and not on the teacher's PC.
for arch in x64 x86; do
  triple=$([ "$arch" = x86 ] && echo i686 || echo x86_64)
  newer=$("$triple-w64-mingw32-objdump" -p "$(exe_of "$arch")" |
    grep -owE 'GetSystemTimePreciseAsFileTime|WaitOnAddress|WakeByAddress(All|Single)|CreateFile2|GetCurrentThreadStackLimits|SetThreadDescription|GetThreadDescription|PrefetchVirtualMemory|SetDefaultDllDirectories|AddDllDirectory' |
    sort -u | tr '\n' ' ')
  check "$arch: imports nothing newer than Windows 7: $newer" test -z "$newer"
done

# --- A class made by the Linux build, in D:\课堂 数据 -------------------------
data="$work/d/$folder"
port=$(free_port)
"$linux_bin" -no-browser -port "$port" -data "$data" > "$work/linux.out" 2>&1 &
lpid=$!
pids+=("$lpid")
check "the Linux server starts" wait_health "$port"
check "registration on Linux" test "$(ok_of "$(register "$port" create_solo 张三 跨平台公司 4321)")" = True
kill -INT "$lpid"
wait "$lpid"

# --- Each program from a shortcut line -----------------------------------------
companies=(跨平台公司)
for arch in "${arches[@]}"; do
  loader=$(loader_of "$arch")
  exe=$(exe_of "$arch")
  "$loader" "$work/tools/resource_probe.exe" "$(winepath -w "$exe")" | tr -d '\r' > "$work/res-$arch.txt"
  check "$arch: Wine reports Windows 7" contains "$work/res-$arch.txt" "os 6.1"
  check "$arch: product name" contains "$work/res-$arch.txt" "product $app_name"
  check "$arch: product version" contains "$work/res-$arch.txt" "version V2.0"
  check "$arch: manifest with Windows 7, 8, 8.1 and 10/11" contains "$work/res-$arch.txt" "manifest 4"
  check "$arch: icon" grep -qE '^icon [1-9]' "$work/res-$arch.txt"

  port=$(free_port)
  # What a shortcut's target line holds when the folder was typed with a
  # trailing backslash: the usual rule reads the \" as a quote character and
  # the options after it as part of the folder.
  printf '"%s" -data "D:\\%s\\" -no-browser -port %s' "$(winepath -w "$exe")" "$folder" "$port" > "$work/line-$arch.txt"
  out="$work/shortcut-$arch.out"
  "$loader" "$work/tools/exact_command_line.exe" "$(winepath -w "$work/line-$arch.txt")" < /dev/null > "$out" 2>&1 &
  pids+=($!)
  if wait_health "$port"; then
    health=$(health_of "$port")
    check "$arch: health names the program" test "$(json 'd["app"]' <<<"$health")" = "$app_name"
    check "$arch: health names the version" test "$(json 'd["version"]' <<<"$health")" = V2.0
    check "$arch: banner shows the folder without the stray quote" grep -qxF "  Data Directory  : D:\\$folder" "$out"
    check "$arch: no stray folder beside the class folder" test "$(ls "$work/d")" = "$folder"
    reply=$(register "$port" relogin 张三 跨平台公司 4321)
    check "$arch: the Linux class's student logs in: $reply" test "$(ok_of "$reply")" = True
  else
    check "$arch: starts from a shortcut line and answers /api/health" false
    tail -20 "$out"
  fi
  wineserver -k  # a program started by another one cannot be sent Ctrl+C from here
  wineserver -w

  # Started directly, the program takes Ctrl+C.
  port=$(free_port)
  out="$work/serve-$arch.out"
  "$loader" "$exe" -no-browser -port "$port" -data "D:\\$folder" < /dev/null > "$out" 2>&1 &
  server=$!
  pids+=("$server")
  if ! wait_health "$port"; then
    check "$arch: starts and answers /api/health" false
    tail -20 "$out"
    continue
  fi
  base="http://127.0.0.1:$port"
  page=$(curl -s "$base/")
  check "$arch: student page" grep -q '<html' <<<"$page"
  check "$arch: teacher page" test "$(curl -s -o /dev/null -w '%{http_code}' "$base/teacher")" = 200
  company="视窗公司$arch"
  reply=$(register "$port" create_solo "李四$arch" "$company" 1234)
  check "$arch: registration: $reply" test "$(ok_of "$reply")" = True
  companies+=("$company")
  token=$(json 'd.get("token","")' <<<"$reply")
  stream=$(curl -s -N -m 3 "$base/events?token=$token")
  check "$arch: event stream retry line" grep -q '^retry: 2000' <<<"$stream"
  check "$arch: event stream message" grep -q '^data: {' <<<"$stream"
  # The grade book the Windows program writes reads in openpyxl.
  curl -s -o "$work/grades-$arch.xlsx" "$base/api/teacher/gradebook.xlsx"
  check "$arch: the grade book reads in openpyxl" "$openpyxl_python" - "$work/grades-$arch.xlsx" "李四$arch" "$company" <<'PY'
import sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
assert book.sheetnames == ['成绩', '企业', '报表核验', '课堂记录', '总评权重'], book.sheetnames
rows = list(book['成绩'].iter_rows(values_only=True))
assert rows[0][:5] == ('学号', '姓名', '企业', '角色', '综合得分'), rows[0]
mine = [r for r in rows[1:] if r[1] == sys.argv[2] and r[2] == sys.argv[3]]
assert len(mine) == 1 and isinstance(mine[0][4], int), rows
assert str(book['成绩']['Q2'].value).startswith('=IF('), book['成绩']['Q2'].value
PY
  check "$arch: ends on Ctrl+C" interrupt_and_wait "$server"
  check "$arch: save message on Ctrl+C" contains "$out" "正在保存课堂存档并安全退出"
  check "$arch: the class file holds every company" python3 - "$data" "${companies[@]}" <<'PY'
import json, os, sys
data, expected = sys.argv[1], sys.argv[2:]
cid = open(os.path.join(data, "active_class.txt"), encoding="utf-8").read().strip()
game = json.load(open(os.path.join(data, "classes", cid + ".json"), encoding="utf-8"))
names = [c["name"] for c in game["companies"]]
assert names == expected, names
PY
  triple=$([ "$arch" = x86 ] && echo i686 || echo x86_64)
  "$loader" "$work/tools/rng_vector_$triple.exe" | tr -d '\r' > "$work/rng-$arch.txt"
  check "$arch: the market generator draws as on Linux" diff -u "$here/rng_vector_expected.txt" "$work/rng-$arch.txt"
done

# --- All eleven ports taken ----------------------------------------------------
# Eleven consecutive ports held by listeners that never answer.
python3 - "$work/held" <<'PY' &
import socket, sys, time
for base in range(20000, 60000, 97):
    held = []
    try:
        for p in range(base, base + 11):
            s = socket.socket()
            s.bind(("0.0.0.0", p))
            s.listen()
            held.append(s)
        break
    except OSError:
        for s in held:
            s.close()
with open(sys.argv[1], "w") as f:
    f.write(str(base))
time.sleep(120)
PY
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/held" ] && break; sleep 0.2; done
start=$(cat "$work/held")
out="$work/busy.out"
timeout 90 "$wine64" "$exe64" -no-browser -port "$start" -data 'D:\busy' < /dev/null > "$out" 2>&1
status=$?
check "busy ports: exit status 1 (was $status)" test "$status" -eq 1
check "busy ports: the reason is printed" contains "$out" "启动失败：端口 $start～$((start + 10)) 均被占用"
check "busy ports: and logged" contains "$work/d/busy/server.log" "启动失败：端口 $start～$((start + 10)) 均被占用"
# The same start in a console window of its own, as after a double-click: the
# reason shows in the console, which then waits for Enter before it closes.
out="$work/busy-console.out"
(
  for _ in $(seq 1 300); do contains "$out" "按回车键退出" && break; sleep 0.2; done
  date +%s > "$work/prompt-seen"
  sleep 2
  printf '\r'
) | timeout 90 script -qec "$wine64 '$exe64' -no-browser -port $start -data 'D:\\busy'" /dev/null > "$out" 2>&1
status=$?
ended=$(date +%s)
sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' "$out" | tr -d '\r' > "$work/busy-console.txt"
check "console window: exit status 1 after Enter (was $status)" test "$status" -eq 1
check "console window: the reason is shown" contains "$work/busy-console.txt" "启动失败：端口 $start～$((start + 10)) 均被占用"
check "console window: 按回车键退出" contains "$work/busy-console.txt" "按回车键退出"
check "console window: stays open until Enter" test "$ended" -ge "$(( $(cat "$work/prompt-seen") + 2 ))"
kill "${pids[-1]}" 2>/dev/null

# --- Another web program on the start port ------------------------------------
port=$(free_port)
python3 - "$port" <<'PY' &
import http.server, sys
class Other(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'{"ok":true,"app":"another program","version":"V2.0"}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Other).serve_forever()
PY
pids+=($!)
for _ in $(seq 1 100); do health_of "$port" >/dev/null && break; sleep 0.2; done
out="$work/foreign.out"
"$wine64" "$exe64" -no-browser -port "$port" -data "D:\\$folder" < /dev/null > "$out" 2>&1 &
pids+=($!)
next=$((port + 1))
check "another program on the port: serves on the next port" wait_health "$next"
check "another program on the port: not handed over to" test "$(grep -c '检测到服务已在端口' "$out")" -eq 0
check "another program on the port: the banner names the next port" contains "$out" "Teacher Console : http://127.0.0.1:$next/teacher"
check "another program on the port: the new port is this program" \
  test "$(health_of "$next" | json 'd["app"]')" = "$app_name"

# --- A login sheet held open by another program ---------------------------------
csrf=$(curl -s -N -m 3 "http://127.0.0.1:$next/events?role=teacher" | sed -n 's/^data: //p' | head -1 | json 'd["csrf"]')
teacher() {
  curl -s -X POST "http://127.0.0.1:$next/api/teacher" -H 'Content-Type: application/json' \
    -H "X-CSRF-Token: $csrf" -d "{\"cmd\":\"$1\"}"
}
reply=$(teacher export_login_docx)
check "login sheet written: $reply" test "$(ok_of "$reply")" = True
sheet=$(winepath -u "$(json 'd["path"]' <<<"$reply")" 2>/dev/null)
"$wine64" "$work/tools/hold_open.exe" "$(winepath -w "$sheet")" 60 > "$work/hold.out" 2>&1 &
pids+=($!)
holder=$!
for _ in $(seq 1 100); do contains "$work/hold.out" held && break; sleep 0.2; done
reply=$(teacher export_login_docx)
check "login sheet held open: the teacher is told to close it: $reply" \
  test "$(json 'd["msg"]' <<<"$reply")" = "生成 Word 文档失败：文件正被其他程序（如 Word）占用，请关闭后重新生成"
check "login sheet held open: no temporary file left" test -z "$(ls "$(dirname "$sheet")" | grep '\.tmp$')"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
reply=$(teacher export_login_docx)
check "login sheet written again once closed: $reply" test "$(ok_of "$reply")" = True

# --- One program per data folder ---------------------------------------------
check "the data folder holds the lock file" test -f "$data/qintara.lock"
second=$(free_port)
out="$work/second.out"
timeout 60 "$wine64" "$exe64" -no-browser -port "$second" -data "D:\\$folder" < /dev/null > "$out" 2>&1
status=$?
check "a second program on the folder: exit status 0 (was $status)" test "$status" -eq 0
check "a second program on the folder: hands over to the first" contains "$out" "检测到服务已在端口 $next 运行"
check "a second program on the folder: serves nothing" test -z "$(health_of "$second")"
check "the first program still serves" test "$(health_of "$next" | json 'd["app"]')" = "$app_name"

# --- A second start with another data folder -----------------------------------
out="$work/other-folder.out"
"$wine64" "$exe64" -no-browser -port "$next" -data 'D:\另一个班' < /dev/null > "$out" 2>&1 &
pids+=($!)
for _ in $(seq 1 120); do contains "$out" "Teacher Console" && break; sleep 0.5; done
own=$(sed -n 's|.*Teacher Console : http://127.0.0.1:\([0-9]*\)/teacher.*|\1|p' "$out" | head -1)
check "another folder: serves on a port of its own (${own:-none})" test -n "$own" -a "${own:-0}" != "$next"
check "another folder: not handed over to the first" test "$(grep -c '检测到服务已在端口' "$out")" -eq 0
check "another folder: says so" \
  contains "$out" "端口 $next 上已有另一个 Qintara 程序在使用数据目录 D:\\$folder，本程序改用端口 $own 和自己的数据目录 D:\\另一个班。"
check "another folder: serves its own folder" test "$(health_of "${own:-0}" | json 'd.get("dataDir")')" = 'D:\另一个班'
check "the first program still serves its class" test "$(health_of "$next" | json 'd["dataDir"]')" = "D:\\$folder"

# --- The display stays on while a classroom screen page is connected ---------------
curl -s -N -m 4 "http://127.0.0.1:$next/events?role=screen" > /dev/null
check "screen page: the display is kept on" contains "$data/server.log" "课堂大屏已连接：保持显示器常亮"
for _ in $(seq 1 20); do contains "$data/server.log" "课堂大屏均已断开" && break; sleep 0.5; done
check "screen page gone: the display may switch off again" contains "$data/server.log" "课堂大屏均已断开：显示器可按系统设置关闭"
wineserver -k 2>/dev/null
wineserver -w

# --- A data folder with a name Windows refuses ----------------------------------
port=$(free_port)
out="$work/bad-name.out"
"$wine64" "$exe64" -no-browser -port "$port" -data 'D:\课堂|数据' < /dev/null > "$out" 2>&1 &
pids+=($!)
if wait_health "$port"; then
  check "a folder name Windows refuses: the reason in Chinese" \
    contains "$out" '数据目录不可写：无法在此处创建数据目录：文件夹名称无效（路径中不能有 " * ? < > | 等字符）'
  check "a folder name Windows refuses: no error code for the teacher" test "$(grep -c '错误代码' "$out")" -eq 0
else
  check "a folder name Windows refuses: starts and answers /api/health" false
  tail -20 "$out"
fi
wineserver -k 2>/dev/null
wineserver -w

# --- The program in a read-only folder ----------------------------------------
# What a teacher gets who runs the program from a write-protected stick or
# from Program Files: the data folder beside it cannot be made.
readonly_dir="$work/readonly"
mkdir -p "$readonly_dir/src"
cp "$exe64" "$readonly_dir/src/qintara.exe"
mkdir -p "$readonly_dir/mnt"
if mount --bind "$readonly_dir/src" "$readonly_dir/mnt" 2>/dev/null && mount -o remount,bind,ro "$readonly_dir/mnt" 2>/dev/null; then
  port=$(free_port)
  out="$work/readonly.out"
  "$wine64" "$readonly_dir/mnt/qintara.exe" -no-browser -port "$port" < /dev/null > "$out" 2>&1 &
  pids+=($!)
  if wait_health "$port"; then
    check "read-only folder: the banner says the data folder cannot be made there" \
      contains "$out" "数据目录不可写：无法在此处创建数据目录："
    check "read-only folder: and what to do" contains "$out" '本节课的数据将无法保存！请用 -data 指定可写目录，例如 D:\erp_data'
    doc=$(curl -s -N -m 3 "http://127.0.0.1:$port/events?role=teacher" | sed -n 's/^data: //p' | head -1)
    check "read-only folder: the console's save error from the first second" \
      test -n "$(json 'd.get("saveError","")' <<<"$doc")"
  else
    check "read-only folder: starts and answers /api/health" false
    tail -20 "$out"
  fi
  wineserver -k 2>/dev/null
  wineserver -w
  umount "$readonly_dir/mnt"
else
  echo "windows: cannot mount a read-only folder here (needs root); the read-only folder checks are skipped"
fi

echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
