#!/usr/bin/env bash
# Installs the Debian packages the build needs, calling apt-get only for the
# ones not yet installed, so running it again is quick and changes nothing.
#   scripts/install-deps.sh            packages for the Linux build and tests
#   scripts/install-deps.sh windows    adds the MinGW-w64 cross compiler and Wine
#   scripts/install-deps.sh fuzz       adds clang and its libFuzzer runtime
set -euo pipefail

# fonts-wqy-microhei: a Chinese font for the pages drawn in headless Chromium,
# so that their layout checks and screenshots see real text widths.
packages=(g++ cmake make pkg-config libboost-dev nlohmann-json3-dev libssl-dev zlib1g-dev
          libgtest-dev python3 chromium fonts-wqy-microhei zbar-tools librsvg2-bin curl iproute2 python3-docx)
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64)
fi
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js runs the page checks; any installed node with npm will do.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
