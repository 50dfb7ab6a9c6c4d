#!/bin/bash
# Makes the release zip and the installer from the build's list of release files.
# Usage: make-dist.sh LIST VERSION ZIP SETUP EPOCH_FILE   (the build runs it; see tools/package.sh)
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
[ $# -eq 5 ] || { echo "usage: $0 LIST VERSION ZIP SETUP EPOCH_FILE" >&2; exit 2; }
list=$1 version=$2 zip=$3 setup=$4
epoch=$(cat "$5")

# The fixed path at which the program loads the library, exactly as the program
# has it: the installer's bridge component respects nothing else.
library=$(sed -n 's/^const WCHAR SENSOR_LIBRARY_PATH\[\] = L"\(.*\)";$/\1/p' "$root/program/sensor/sensor_library.h" |
          sed 's/\\\\/\\/g')
if [ -z "$library" ]; then
  echo "make-dist: no SENSOR_LIBRARY_PATH in sensor/sensor_library.h" >&2
  exit 1
fi

mkdir -p "$(dirname "$zip")" "$(dirname "$setup")"
stage=$(mktemp -d "$(dirname "$zip")/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/files"

# The installer's list: one macro call for each file, which the script expands
# once for installing, once for uninstalling, and so on.
names=()
while IFS=$'\t' read -r kind name source key title title_ja text text_ja; do
  cp "$source" "$stage/files/$name"
  names+=("$name")
  case $kind in
    file) echo "!insertmacro RELEASE_FILE \"$name\"" ;;
    bridge) echo "!insertmacro RELEASE_BRIDGE \"$name\" $key \"$title\" \"$title_ja\" \"$text\" \"$text_ja\"" ;;
    *) echo "make-dist: unknown kind '$kind' in $list" >&2; exit 1 ;;
  esac >> "$stage/release-files.nsh"
done < "$list"

rm -f "$zip" "$setup"
# Both archives keep each file's mode and time: the release's, not this
# machine's umask and clock.
chmod 0644 "$stage/files/"*
touch -d "@$epoch" "$stage/files/"*
# Flat, without directory entries or extra attributes: exactly the list.
(cd "$stage/files" && zip -q -X -D "$zip" "${names[@]}")
makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$stage/files" -DRELEASE_FILES="$stage/release-files.nsh" \
  -DLIBRARY_PATH="$library" -DOUTFILE="$setup" "$root/packaging/tambrilo.nsi"
echo "make-dist: $zip"
echo "make-dist: $setup"
