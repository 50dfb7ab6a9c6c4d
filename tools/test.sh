#!/bin/bash
# Sets up what is missing, builds, and runs every test under Wine, each test
# program on a private Xvfb display of its own; a full run (no arguments) then
# also builds everything with clang and runs the tests labelled pure there.
# Usage: tools/test.sh [ctest arguments...]
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
# The second compiler's build, with a Wine prefix of its own.
clang_build="$build/clang"

"$root/tools/setup.sh"
# shellcheck source=tools/prefix-lock.sh
. "$root/tools/prefix-lock.sh"
hold_prefix "$build" test
TAMBRILO_BUILD_DIR="$build" "$root/tools/build.sh"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# The soak runs two minutes here; tools/soak.sh runs it for the full five or
# for as long as it is asked to.
export TAMBRILO_SOAK_SECONDS="${TAMBRILO_SOAK_SECONDS:-120}"
# The tests' prefix, the soak's and the 64-bit one beside it, the clang build's.
end_wine() {
  local prefix
  for prefix in "$build"/wineprefix*/ "$clang_build"/wineprefix*/; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
}
trap end_wine EXIT
end_wine
# Wine's services start with the first program that a server runs and keep
# its output open for as long as they live, so that ctest would wait for the
# server's end to finish that entry. Start them here, with no output, in a
# server that stays up until the end of the run.
serve_prefix() {
  (
    # shellcheck source=packaging/wine-boot.sh
    . "$root/packaging/wine-boot.sh"
    tambrilo_wine_environment "$1"
    wineserver -p
    wineboot </dev/null >/dev/null 2>&1
  )
}
# shellcheck disable=SC2031 # the recipe sets it for serve_prefix alone
serve_prefix "$WINEPREFIX"

# Every entry has a timeout of its own but the soak, which gets its length and
# ten minutes more.
status=0
(cd "$build" && ctest --output-on-failure --timeout $((TAMBRILO_SOAK_SECONDS + 600)) -j "$(nproc)" "$@") ||
  status=$?
[ $# -eq 0 ] || exit $status

# Code that only GCC accepts fails here; the tests that need neither a display
# of their own nor the installed library show that clang's build behaves the same.
echo "test: building with clang in $clang_build"
TAMBRILO_BUILD_DIR="$clang_build" "$root/tools/build.sh" --clang
serve_prefix "$clang_build/wineprefix"
(cd "$clang_build" && ctest --output-on-failure --timeout 900 -j "$(nproc)" -L pure) || status=$?
exit $status
