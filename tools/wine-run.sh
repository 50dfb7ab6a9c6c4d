#!/bin/bash
# Runs a Windows program under Wine in the project's prefix; ctest's emulator.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
set -euo pipefail

here=$(dirname "$(realpath "$0")")
prefix=$(realpath -m "$1")
shift
"$here/wine-prefix.sh" "$prefix"

if [ -z "${DISPLAY:-}" ]; then
  echo "wine-run: no DISPLAY; run the tests through tools/test.sh, which starts Xvfb" >&2
  exit 2
fi

export WINEPREFIX="$prefix" WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
exec wine "$@"
