#!/bin/bash
# Configures and builds TAMBRILO with the mingw-w64 cross toolchain, or with
# clang and lld for the same target, in TAMBRILO_BUILD_DIR (build/ unless set):
# every target, or only those named. A folder keeps the compiler it was first
# configured with. --release configures a new folder without the tests, for
# making the release alone (tools/package.sh); a folder configured so gets its
# tests back from a build without --release.
# Usage: tools/build.sh [--clang] [--release] [TARGET...]
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
toolchain=i686-w64-mingw32
testing=ON
while [ $# -gt 0 ]; do
  case "$1" in
    --clang) toolchain=i686-w64-mingw32-clang; shift ;;
    --release) testing=OFF; shift ;;
    *) break ;;
  esac
done
build="${TAMBRILO_BUILD_DIR:-$root/build}"
cache="$build/CMakeCache.txt"
# A compiler's name, and the folder that the tools build it in by default.
compiler_of() { if [ "$1" = i686-w64-mingw32-clang ]; then echo clang; else echo GCC; fi; }
folder_for() { if [ "$1" = i686-w64-mingw32-clang ]; then echo "$root/build/clang"; else echo "$root/build"; fi; }

configure() {
  if ! cmake -S "$root" -B "$build" -G Ninja "$@"; then
    rm -f "$cache"
    echo "build: configuring $build failed (see above)" >&2
    exit 1
  fi
}

# A configure that failed leaves a cache without build.ninja; configure again
# then, and drop a failed cache so that the next run does not trip over it.
if [ ! -f "$cache" ] || [ ! -f "$build/build.ninja" ]; then
  rm -f "$cache"
  configure -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING="$testing"
else
  # CMake cannot change a folder's compiler: asked for the other one, say so
  # rather than build with the one it has.
  configured=$(sed -n 's|^CMAKE_TOOLCHAIN_FILE:[A-Z]*=.*/cmake/\(.*\)\.cmake$|\1|p' "$cache")
  if [ "$configured" != "$toolchain" ]; then
    echo "build: $build is a $(compiler_of "$configured") build; a $(compiler_of "$toolchain") build needs" \
         "a folder of its own: TAMBRILO_BUILD_DIR=$(folder_for "$toolchain") (or remove $build)" >&2
    exit 2
  fi
  if [ "$testing" = ON ] && grep -qx 'BUILD_TESTING:BOOL=OFF' "$cache"; then
    configure -DBUILD_TESTING=ON
  fi
fi
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
