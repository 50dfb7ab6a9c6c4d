#!/bin/bash
# Configures and builds TAMBRILO with the mingw-w64 cross toolchain, or with
# clang and lld for the same target, in TAMBRILO_BUILD_DIR (build/ unless set):
# every target, or only those named. Usage: tools/build.sh [--clang] [TARGET...]
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
toolchain=i686-w64-mingw32
if [ "${1:-}" = --clang ]; then
  toolchain=i686-w64-mingw32-clang
  shift
fi
build="${TAMBRILO_BUILD_DIR:-$root/build}"

# A configure that failed leaves a cache without build.ninja; configure again
# then, and drop a failed cache so that the next run does not trip over it.
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$build/build.ninja" ]; then
  rm -f "$build/CMakeCache.txt"
  if ! cmake -S "$root" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release; then
    rm -f "$build/CMakeCache.txt"
    echo "build: configuring $build failed (see above)" >&2
    exit 1
  fi
fi
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
