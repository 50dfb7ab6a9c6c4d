#!/bin/bash
# Runs a Windows program under Wine in the project's prefix (with --win64, in a
# 64-bit prefix); ctest's emulator. Usage: wine-run.sh [--win64] PREFIX PROGRAM [ARGS...]
# With TAMBRILO_DESKTOP set (each ctest entry sets its own), the program runs
# on a Wine desktop of that name on a private Xvfb display of its own, so that
# test programs side by side share no screen, windows, focus or keyboard.
# With TAMBRILO_FILE_SIZE_LIMIT set (KiB), the program can grow no file past
# that size: the kernel cuts short the write that crosses it and fails the
# next, as a disk that fills up does (the trace writer's tests use it).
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

# shellcheck source=packaging/wine-boot.sh
. "$here/../packaging/wine-boot.sh"
tambrilo_wine_environment "$prefix" "$arch"

run_wine() {
  if [ -z "${TAMBRILO_FILE_SIZE_LIMIT:-}" ]; then
    wine "$@"
    return
  fi
  # A server that the limited program started would write the registry under
  # the limit too: one is started here unless one runs.
  wineserver -p 10 2>/dev/null || true
  # Ignored, SIGXFSZ leaves the write failing (EFBIG) instead of ending the program.
  (trap '' XFSZ; ulimit -f "$TAMBRILO_FILE_SIZE_LIMIT"; exec wine "$@")
}

if [ -z "${TAMBRILO_DESKTOP:-}" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    echo "wine-run: no DISPLAY; run the tests through tools/test.sh" >&2
    exit 2
  fi
  status=0
  run_wine "$@" || status=$?
  exit "$status"
fi

# shellcheck source=tools/xvfb.sh
. "$here/xvfb.sh"
start_private_display
trap stop_private_display EXIT
program=$(realpath "$1")
shift
# The program is started from Windows code, which reads the Unix root as Z:.
status=0
run_wine "$(dirname "$program")/desktop_run.exe" "$TAMBRILO_DESKTOP" "$(cat "$here/desktop-size")" \
  "Z:${program//\//\\}" "$@" || status=$?
exit "$status"
