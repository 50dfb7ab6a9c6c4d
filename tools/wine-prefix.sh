#!/bin/bash
# Makes the project's own 32-bit Wine prefix (or, with --win64, a 64-bit one)
# by the users' recipe (packaging/wine-boot.sh), with what the tools add: a
# fixed virtual desktop (tools/desktop-size) and no crash dialog.
# Usage: wine-prefix.sh [--win64] PREFIX   (reuses PREFIX when it is already prepared)
set -euo pipefail

here=$(dirname "$(realpath "$0")")
recipe=$(realpath "$here/../packaging")
arch=win32
if [ "${1:-}" = --win64 ]; then
  arch=win64
  shift
fi
prefix=$(realpath -m "$1")
# shellcheck source=packaging/wine-boot.sh
. "$recipe/wine-boot.sh"
tambrilo_wine_environment "$prefix" "$arch"
settings="HKCU\\Software\\Wine\\Explorer|Desktop|REG_SZ|Default
HKCU\\Software\\Wine\\Explorer\\Desktops|Default|REG_SZ|$(cat "$here/desktop-size")
HKCU\\Software\\Wine\\WineDbg|ShowCrashDialog|REG_DWORD|0"
tambrilo_prefix_ready "$recipe" "$settings" && exit 0

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
tambrilo_prefix_ready "$recipe" "$settings" && exit 0

echo "wine-prefix: preparing $prefix"
if ! prepare_tambrilo_prefix "$recipe" "$settings" >"$prefix.log" 2>&1; then
  echo "wine-prefix: Wine could not make $prefix: $prefix_failure; see $prefix.log" >&2
  exit 1
fi
if [ -n "$prefix_notes" ]; then
  printf '%s\n' "$prefix_notes" "tools/setup.sh installs what is missing" | sed 's/^/wine-prefix: /' >&2
fi
echo "wine-prefix: ready"
