#!/bin/bash
# Runs a Windows program under Wine in the project's prefix (with --win64, in a
# 64-bit prefix); ctest's emulator. Usage: wine-run.sh [--win64] [--from PREPARED] PREFIX PROGRAM [ARGS...]
# With --from, PREFIX is the entry's own, linked anew from the prepared prefix
# (tools/linked-prefix.sh), with a Wine server of its own for the run.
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
prepared=
if [ "${1:-}" = --from ]; then
  prepared=$2
  shift 2
fi
prefix=$(realpath -m "$1")
shift
if [ -n "$prepared" ]; then
  "$here/linked-prefix.sh" "${prefix_options[@]}" "$prepared" "$prefix"
else
  "$here/wine-prefix.sh" "${prefix_options[@]}" "$prefix"
fi

# shellcheck source=packaging/wine-boot.sh
. "$here/../packaging/wine-boot.sh"
tambrilo_wine_environment "$prefix" "$arch"

# Wine's services start with the first program that a server runs and keep its
# output open for as long as they live: an own prefix's server and services are
# started here with no output, so that the entry ends with its program, and
# the server is ended with the run.
# shellcheck disable=SC2317 # the exit trap runs it
end_run() {
  [ -z "$prepared" ] || wineserver -k 2>/dev/null || true
  stop_private_display
}
# shellcheck source=tools/xvfb.sh
. "$here/xvfb.sh"
trap end_run EXIT
if [ -n "$prepared" ]; then
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot </dev/null >/dev/null 2>&1
fi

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

start_private_display
program=$(realpath "$1")
shift
# The program is started from Windows code, which reads the Unix root as Z:.
status=0
run_wine "$(dirname "$program")/desktop_run.exe" "$TAMBRILO_DESKTOP" "$(cat "$here/desktop-size")" \
  "Z:${program//\//\\}" "$@" || status=$?
exit "$status"
