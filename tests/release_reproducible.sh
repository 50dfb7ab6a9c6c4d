#!/bin/bash
# Builds what ships again from the same commit in another folder and compares
# the two releases byte for byte: program files, zip, installer, Debian package
# and SHA256SUMS. Usage: release_reproducible.sh SOURCE BUILD SCRATCH
# Exit code 77 (skipped) when the work tree holds changes not committed.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 SOURCE BUILD SCRATCH" >&2; exit 2; }
source=$(realpath "$1") build=$(realpath "$2") scratch=$(realpath -m "$3")
if [ -n "$(git -C "$source" status --porcelain --untracked-files=no)" ]; then
  echo "release_reproducible: $source has changes that are not committed; the build is not of one commit"
  exit 77
fi
SOURCE_DATE_EPOCH=$("$source/packaging/source-date.sh")
export SOURCE_DATE_EPOCH

# Another folder, of another depth, so that no path of the first build can hide.
rm -rf "$scratch"
other=$scratch/another/folder
mkdir -p "$other/src"
git -C "$source" archive HEAD | tar -x -C "$other/src"
cmake -S "$other/src" -B "$other/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$other/src/cmake/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$scratch/configure.log"
cmake --build "$other/build" --target dist -j "$(nproc)" >"$scratch/build.log"

status=0
compare() {
  if cmp -s "$1" "$2"; then
    echo "same: $(basename "$1")"
  else
    echo "DIFFERENT: $1 and $2 ($(cmp -l "$1" "$2" 2>/dev/null | wc -l) bytes differ)"
    status=1
  fi
}
for name in TAMBRILO.exe sensorcheck.exe SensorBridgeLinux.dll SensorBridgeWindows.dll SimulatedSensor.dll; do
  compare "$build/bin/$name" "$other/build/bin/$name"
done
count=0
for artefact in "$build"/dist/*; do
  compare "$artefact" "$other/build/dist/$(basename "$artefact")"
  count=$((count + 1))
done
[ "$count" -ge 4 ] || { echo "release_reproducible: $build/dist holds only $count files"; status=1; }
[ $status -ne 0 ] || rm -rf "$scratch"
exit $status
