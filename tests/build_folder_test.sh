#!/bin/bash
# tools/build.sh on a build folder as a developer meets it: a folder keeps the
# compiler it was configured with (asked for the other one, build.sh says so
# and stops), and a folder configured without the tests for the release gets
# them back from a build without --release. Usage: build_folder_test.sh SCRATCH
set -euo pipefail

here=$(dirname "$(realpath "$0")")
[ $# -eq 1 ] || { echo "usage: $0 SCRATCH" >&2; exit 2; }
scratch=$(realpath -m "$1")
build_sh=$here/../tools/build.sh
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch"
export TAMBRILO_BUILD_DIR=$scratch/build
cache=$TAMBRILO_BUILD_DIR/CMakeCache.txt
toolchain() { sed -n 's|^CMAKE_TOOLCHAIN_FILE:[A-Z]*=.*/cmake/\(.*\)\.cmake$|\1|p' "$cache"; }
# The release's time stamp is the smallest target: configuring is what is tested.
target=release_epoch

if "$build_sh" --release "$target" >"$scratch/release.log" 2>&1; then
  pass "a new folder is configured for the release"
else
  fail "configuring for the release: $(tail -n 5 "$scratch/release.log")"
fi
grep -qx 'BUILD_TESTING:BOOL=OFF' "$cache" && pass "the release's folder has no tests" ||
  fail "the release's folder has the tests"

status=0
"$build_sh" --clang "$target" >"$scratch/clang.log" 2>&1 || status=$?
[ "$status" = 2 ] && pass "--clang on a GCC folder stops with status 2" ||
  fail "--clang on a GCC folder ended with status $status"
grep -q "is a GCC build; a clang build needs a folder of its own: TAMBRILO_BUILD_DIR=.*/build/clang" \
  "$scratch/clang.log" && pass "it names the folder for clang" || fail "it said: $(cat "$scratch/clang.log")"
[ "$(toolchain)" = i686-w64-mingw32 ] && pass "the folder still builds with GCC" ||
  fail "the folder's toolchain is now $(toolchain)"

if "$build_sh" "$target" >"$scratch/develop.log" 2>&1; then
  pass "a build without --release goes on in the release's folder"
else
  fail "building without --release: $(tail -n 5 "$scratch/develop.log")"
fi
grep -qx 'BUILD_TESTING:BOOL=ON' "$cache" && pass "the folder has its tests back" ||
  fail "the folder has no tests after a build without --release"

rm -rf "$scratch"
[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
