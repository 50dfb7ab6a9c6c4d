#!/bin/bash
# Brings a Debian 12 machine to the state that building and testing TAMBRILO need.
# Idempotent: installs only what is missing and says what it installs.
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  gcc-mingw-w64-x86-64-posix
  clang lld
  # the fuzz targets: clang's libFuzzer and sanitizer runtimes, and the
  # 32-bit C and C++ libraries for their -m32 build
  libclang-rt-14-dev libc6-dev-i386 lib32stdc++-12-dev lib32gcc-12-dev linux-libc-dev:i386
  googletest locales
  wine wine32:i386 wine64
  xvfb xauth xdotool x11-utils imagemagick tmux
  nsis zip unzip
  dpkg-dev lintian desktop-file-utils appstream man-db
  fonts-ipafont-gothic fonts-wine
  python3-matplotlib
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: enabling the i386 architecture (for wine32)"
  as_root dpkg --add-architecture i386
  as_root apt-get update -q
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
