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

# The fonts that Wine's menus need for Japanese text, as the Wine prefix's
# recipe gives them: the installer does the same in a prefix of the user's.
wine_fonts() {
  local key name type data hex face font
  # shellcheck source=packaging/wine-boot.sh
  . "$root/packaging/wine-boot.sh"
  # shellcheck source=packaging/japanese-fonts.sh
  . "$root/packaging/japanese-fonts.sh"
  wine_ui_fonts
  echo "!define JAPANESE_FONT_PACKAGE \"$japanese_font_package\""
  echo "!define WINE_UI_FONT_PACKAGE \"$wine_ui_font_package\""
  echo '!macro WINE_UI_FONTS'
  for font in $wine_ui_font_files; do
    echo "  !insertmacro WINE_UI_FONT \"${font##*/}\""
  done
  echo '!macroend'
  echo '!macro JAPANESE_FONT_VALUES'
  japanese_font_registry | while IFS='|' read -r key name type data; do
    # A REG_MULTI_SZ of one string, as WriteRegMultiStr /REGEDIT5 takes it.
    hex=$(printf '%s\0\0' "$data" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
    echo "  !insertmacro JAPANESE_FONT_VALUE ${key%%\\*} \"${key#*\\}\" \"$name\" $type \"$data\" $hex"
  done
  echo '!macroend'
  face=$(japanese_font_registry | sed -n 's/^[^|]*|[^|]*|REG_MULTI_SZ|[^,]*,//p' | head -n 1)
  [ -n "$face" ] || { echo "make-dist: no linked face in japanese-fonts.sh" >&2; exit 1; }
  echo "!define JAPANESE_FONT_FACE \"$face\""
}
wine_fonts > "$stage/wine-fonts.nsh"

rm -f "$zip" "$setup"
# Both archives keep each file's mode and time: the release's, not this
# machine's umask and clock.
chmod 0644 "$stage/files/"*
touch -d "@$epoch" "$stage/files/"*
# Flat, without directory entries or extra attributes: exactly the list.
(cd "$stage/files" && zip -q -X -D "$zip" "${names[@]}")
makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$stage/files" -DRELEASE_FILES="$stage/release-files.nsh" \
  -DLIBRARY_PATH="$library" -DWINE_FONTS="$stage/wine-fonts.nsh" -DOUTFILE="$setup" "$root/packaging/tambrilo.nsi"
echo "make-dist: $zip"
echo "make-dist: $setup"
