#!/usr/bin/env bash
# Cross-compiles libxlsxwriter for Windows from its Debian source package,
# once: the result stays in the given folder and later builds reuse it.
#   scripts/build-xlsxwriter.sh <toolchain: x86_64 or i686> <install folder>
# The source comes through `apt-get source` with a deb-src entry in a sources
# folder of the build's own (build-windows/apt), passed to apt with
# -o Dir::Etc::SourceParts=..., so the system's package lists stay as they
# are. The library is built static with its bundled minizip, against the
# MinGW zlib of libz-mingw-w64-dev.
set -euo pipefail

toolchain=$1
prefix=$2
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build-windows"
[ -f "$prefix/lib/libxlsxwriter.a" ] && [ -f "$prefix/include/xlsxwriter.h" ] && exit 0

# The Debian release and mirror of this machine's own package sources.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror=$(grep -hs -m1 '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' || true)
[ -n "$mirror" ] || mirror=$(grep -hs -m1 '^deb ' /etc/apt/sources.list | awk '{print $2}' || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

source_dir=$(ls -d "$work"/xlsxwriter-src/libxlsxwriter-*/ 2>/dev/null | head -n1 || true)
if [ -z "$source_dir" ]; then
  apt_dir="$work/apt"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/xlsxwriter-src"
  cat > "$apt_dir/sources.list.d/debian-src.sources" <<SOURCES
Types: deb-src
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt_options=(-o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o Dir::Etc::SourceList=/dev/null
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
  echo "Fetching the libxlsxwriter source package ($suite)"
  apt-get -qq "${apt_options[@]}" update
  (cd "$work/xlsxwriter-src" && apt-get -qq "${apt_options[@]}" source libxlsxwriter)
  source_dir=$(ls -d "$work"/xlsxwriter-src/libxlsxwriter-*/ | head -n1)
fi

build="$work/xlsxwriter-build-$toolchain"
echo "Building libxlsxwriter for $toolchain Windows from $(basename "$source_dir")"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$toolchain.cmake" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" > "$work/xlsxwriter-$toolchain.log" 2>&1 \
  || { cat "$work/xlsxwriter-$toolchain.log"; exit 1; }
cmake --build "$build" -j "${JOBS:-2}" --target install >> "$work/xlsxwriter-$toolchain.log" 2>&1 \
  || { tail -40 "$work/xlsxwriter-$toolchain.log"; exit 1; }
