#!/bin/bash
# Runs a Windows program under Wine in the project's prefix (with --win64, in a
# 64-bit prefix); ctest's emulator.
# Usage: wine-run.sh [--win64] PREFIX PROGRAM [ARGS...]
set -euo pipefail

here=$(dirname "$(realpath "$0")")
arch=win32
prefix_options=()
if [ "${1:-}" = --win64 ]; then
  arch=win64
  prefix_options=(--win64)
  shift
fi
prefix=$(realpath -m "$1")
shift
"$here/wine-prefix.sh" "${prefix_options[@]}" "$prefix"

if [ -z "${DISPLAY:-}" ]; then
  echo "wine-run: no DISPLAY; run the tests through tools/test.sh, which starts Xvfb" >&2
  exit 2
fi

export WINEPREFIX="$prefix" WINEARCH=$arch
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
exec wine "$@"
