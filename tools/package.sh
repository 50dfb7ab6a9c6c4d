#!/bin/bash
# Sets up what building the release needs and makes it from a Release build of
# only what ships: in the build's dist/, the portable zip, the installer, the
# Debian package and their checksums. A new build folder is configured without
# the tests; in a developer's build the tests stay, and are not built here.
# Usage: tools/package.sh
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }

"$root/tools/setup.sh" --release
# The dist target makes the artefacts from the release's list of files
# (packaging/release.cmake) and builds the program files that they carry.
TAMBRILO_BUILD_DIR="$build" "$root/tools/build.sh" --release dist
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
  echo "package: $build is not a Release build" >&2
  exit 1
fi
# The artefacts are those that the checksums list, and the list itself.
awk -v dist="$build/dist" '{ print "package: " dist "/" $2 }' "$build/dist/SHA256SUMS"
echo "package: $build/dist/SHA256SUMS"
