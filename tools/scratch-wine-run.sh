#!/bin/bash
# Runs a Windows program in a fresh Wine prefix (with --win64, a 64-bit one), and
# removes the prefix afterwards: for tests that install into the machine, away
# from the prefixes that the other tests share.
# Usage: scratch-wine-run.sh [--win64] PREFIX PROGRAM [ARGS...]
set -euo pipefail

here=$(dirname "$(realpath "$0")")
options=()
if [ "${1:-}" = --win64 ]; then
  options=(--win64)
  shift
fi
prefix=$(realpath -m "$1")
shift

remove() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix" "$prefix.lock"
}
remove
trap remove EXIT
"$here/wine-run.sh" "${options[@]}" "$prefix" "$@"
