#!/bin/bash
# Configures and builds TAMBRILO with the mingw-w64 cross toolchain, or with
# clang and lld for the same target. Usage: tools/build.sh [--clang] [BUILD_DIR]
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
toolchain=i686-w64-mingw32
if [ "${1:-}" = --clang ]; then
  toolchain=i686-w64-mingw32-clang
  shift
fi
build="${1:-$root/build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j "$(nproc)"
