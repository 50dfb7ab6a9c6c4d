#!/bin/bash
# Brings a Debian 12 machine to the state that building and testing TAMBRILO
# need, or with --release to what building the release alone needs.
# Idempotent: installs only what is missing and says what it installs.
# Usage: tools/setup.sh [--release]
set -euo pipefail

# One line per group: what it is for, then its packages. "release": what
# building the release needs (tools/package.sh); "develop": what the tests,
# the second compiler, the fuzz targets, the benchmarks and the developer's
# tools need besides.
package_table='
release cmake ninja-build
release g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
# the installer, the zip, the Debian package and its icons
release nsis zip dpkg-dev python3
develop gcc-mingw-w64-x86-64-posix
develop clang lld
# the fuzz targets: the libFuzzer and sanitizer runtimes of clang, and the
# 32-bit C and C++ libraries for their -m32 build
develop libclang-rt-14-dev libc6-dev-i386 lib32stdc++-12-dev lib32gcc-12-dev linux-libc-dev:i386
develop googletest locales
develop wine wine32:i386 wine64
develop xvfb xauth xdotool x11-utils imagemagick tmux
# the dialogs that the launcher finds on GNOME and KDE desktops, in its test
develop zenity kdialog
develop unzip lintian desktop-file-utils appstream man-db
develop fonts-ipafont-gothic fonts-wine
develop python3-matplotlib
# the fake sysfs that the Linux bridge is tested on, a FUSE file system in Python
develop fuse3 python3-fusepy
'

usage() { echo "usage: $0 [--release]" >&2; exit 2; }
sets="release develop"
case "${1:-}" in
  "") ;;
  --release) sets=release ;;
  *) usage ;;
esac
[ $# -le 1 ] || usage
packages=()
for set in $sets; do
  # shellcheck disable=SC2207 # package names hold no spaces or globs
  packages+=($(awk -v set="$set" '$1 == set { $1 = ""; print }' <<<"$package_table"))
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [[ " ${packages[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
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
