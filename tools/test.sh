#!/bin/bash
# Sets up what is missing, builds, and runs every test under Wine on a private
# Xvfb display; a full run (no arguments) then also builds everything with
# clang and runs the tests labelled pure there. Usage: tools/test.sh [ctest arguments...]
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
# The second compiler's build, with a Wine prefix of its own.
clang_build="$build/clang"

"$root/tools/setup.sh"
"$root/tools/build.sh" "$build"

# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"
start_private_display

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# The soak runs two minutes here; tools/soak.sh runs it for the full five.
export TAMBRILO_SOAK_SECONDS="${TAMBRILO_SOAK_SECONDS:-120}"
# Every prefix that the tests use: the main one, the 64-bit one, the clang build's.
stop_wine() {
  local prefix
  for prefix in "$WINEPREFIX" "$build/wineprefix64" "$clang_build/wineprefix"; do
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
}
cleanup() {
  stop_wine
  stop_private_display
}
trap cleanup EXIT
stop_wine

status=0
(cd "$build" && ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@") || status=$?
[ $# -eq 0 ] || exit $status

# Code that only GCC accepts fails here; the tests that need neither a display
# nor the installed library show that clang's build behaves the same.
echo "test: building with clang in $clang_build"
"$root/tools/build.sh" --clang "$clang_build"
(cd "$clang_build" && ctest --output-on-failure --timeout 900 -j "$(nproc)" -L pure) || status=$?
exit $status
