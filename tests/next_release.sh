#!/bin/bash
# Makes a later release for the installer's upgrade tests: the build's release
# files under a higher version, each bridge changed in one byte.
# Usage: next_release.sh LIST VERSION FOLDER EPOCH_FILE   (the build runs it)
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
[ $# -eq 4 ] || { echo "usage: $0 LIST VERSION FOLDER EPOCH_FILE" >&2; exit 2; }
list=$1 version=$2 folder=$3 epoch=$4

rm -rf "$folder"
mkdir -p "$folder/files"
while IFS=$'\t' read -r kind name source rest; do
  if [ "$kind" = bridge ]; then
    copy=$folder/files/$name
    cp "$source" "$copy"
    # The low byte of the PE header's time stamp: the library stays loadable.
    header=$(od -An -tu4 -j60 -N4 "$copy" | tr -d ' ')
    at=$((header + 8))
    byte=$(od -An -tu1 -j"$at" -N1 "$copy" | tr -d ' ')
    # shellcheck disable=SC2059
    printf "\\$(printf %03o $(((byte + 1) % 256)))" | dd of="$copy" bs=1 seek="$at" conv=notrunc status=none
    source=$copy
  fi
  printf '%s\t%s\t%s%s\n' "$kind" "$name" "$source" "${rest:+$'\t'$rest}"
done < "$list" > "$folder/release-files.txt"

"$root/packaging/make-dist.sh" "$folder/release-files.txt" "$version" \
  "$folder/TAMBRILO-$version-win32.zip" "$folder/TAMBRILO-$version-setup.exe" "$epoch"
