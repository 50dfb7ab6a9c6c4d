#!/bin/bash
# Sets up what is missing and makes the release from a Release build: in the
# build's dist/, the portable zip, the installer, the Debian package and their
# checksums. Usage: tools/package.sh
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }

"$root/tools/setup.sh"
# tools/build.sh configures a Release build; the build's dist target makes
# the artefacts from the release's list of files (packaging/release.cmake).
TAMBRILO_BUILD_DIR="$build" "$root/tools/build.sh"
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
  echo "package: $build is not a Release build" >&2
  exit 1
fi
version=$(head -n 1 "$root/VERSION")
for artefact in "TAMBRILO-$version-win32.zip" "TAMBRILO-$version-setup.exe" "tambrilo_${version}_all.deb" SHA256SUMS; do
  echo "package: $build/dist/$artefact"
done
