#!/usr/bin/env bash
# Installs the Debian packages the build needs, calling apt-get only for the
# ones not yet installed, so running it again is quick and changes nothing.
#   scripts/install-deps.sh            packages for the Linux build and tests
#   scripts/install-deps.sh windows    adds the MinGW-w64 cross compilers (64 and 32 bit),
#                                      Wine, and Wine's 32-bit half where the machine
#                                      can run 32-bit programs at all
#   scripts/install-deps.sh fuzz       adds clang and its libFuzzer and sanitizer runtimes
#   scripts/install-deps.sh thread-safety  the same: the thread-safety analysis runs on the
#                                      fuzz harnesses' build
set -euo pipefail

# libmimalloc-dev: the heap the Linux server links (CMakeLists.txt).
# fonts-wqy-microhei: a Chinese font for the pages drawn in headless Chromium,
# so that their layout checks and screenshots see real text widths.
packages=(g++ cmake ninja-build make pkg-config libboost-dev nlohmann-json3-dev libssl-dev zlib1g-dev
          libgtest-dev python3 chromium fonts-wqy-microhei zbar-tools librsvg2-bin curl iproute2 python3-docx
          libxlsxwriter-dev python3-openpyxl libreoffice-calc-nogui libmimalloc-dev)
# dpkg-dev unpacks the libxlsxwriter source package that the Windows builds
# cross-compile (scripts/build-xlsxwriter.sh).
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine64 unzip dpkg-dev)
fi
if [ "${1:-}" = fuzz ] || [ "${1:-}" = thread-safety ]; then
  packages+=(clang libclang-rt-14-dev)
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Whether this machine runs 32-bit x86 programs: a 93-byte 32-bit Linux program
# that only exits. Some virtual machines have no 32-bit mode, and there Wine's
# 32-bit half cannot start (its loader is a 32-bit Linux program).
runs_32bit() {
  local probe
  probe=$(mktemp)
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' > "$probe"
  chmod +x "$probe"
  local status=0
  "$probe" 2>/dev/null || status=1
  rm -f "$probe"
  return $status
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
wine32=()
if [ "${1:-}" = windows ] && ! installed wine32:i386 && runs_32bit; then
  wine32=(wine32:i386)
fi
# Node.js runs the page checks; any installed node with npm will do.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && [ ${#wine32[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]} ${wine32[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
if [ ${#wine32[@]} -gt 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" "${wine32[@]}"
