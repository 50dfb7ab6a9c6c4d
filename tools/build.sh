#!/bin/bash
# Configures and builds TAMBRILO with the mingw-w64 cross toolchain.
# Usage: tools/build.sh [BUILD_DIR]
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${1:-$root/build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j "$(nproc)"
