#!/bin/bash
# Creates the project's own 32-bit Wine prefix once (or, with --win64, a 64-bit
# one): no mono or gecko, a fixed virtual desktop (tools/desktop-size),
# Japanese fonts linked, no crash dialog.
# Usage: wine-prefix.sh [--win64] PREFIX   (reuses PREFIX when it is already prepared)
set -euo pipefail

here=$(dirname "$(realpath "$0")")
arch=win32
if [ "${1:-}" = --win64 ]; then
  arch=win64
  shift
fi
prefix=$(realpath -m "$1")
# A prefix made by an older version of this script, or for another desktop
# size, is made anew.
version="tambrilo-prefix 2, $arch, desktop $(cat "$here/desktop-size")"
marker="$prefix/.tambrilo-prefix-ready"
ready() { [ -f "$marker" ] && [ "$(cat "$marker")" = "$version" ]; }
ready && exit 0

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
ready && exit 0

step="starting"
trap 'echo "wine-prefix: failed while $step (exit $?); see $prefix.log" >&2' ERR
exec 8>"$prefix.log"

export WINEPREFIX="$prefix" WINEARCH=$arch WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -d "$prefix" ]; then
  echo "wine-prefix: $prefix was made by another version; making it anew"
  step="removing the old prefix"
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
echo "wine-prefix: creating $prefix"
step="creating the prefix (wineboot)"
# shellcheck source=packaging/wine-boot.sh
. "$here/../packaging/wine-boot.sh"
if ! boot_wine_prefix >&8; then
  echo "wine-prefix: Wine could not make $prefix: $boot_failure; see $prefix.log" >&2
  exit 1
fi

reg() { step="setting $*"; wine reg add "$@" /f >&8 2>&1; }
reg 'HKCU\Software\Wine\Explorer' /v Desktop /d Default
reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$(cat "$here/desktop-size")"
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0

# The menu, the About box and line 6 of the readout carry Japanese text:
# let the UI fonts fall back to IPA Gothic, and stand it in for MS UI Gothic.
step="linking the fonts"
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
# Of Wine's own fonts only Marlett, which draws the caption buttons: with
# Wine's Tahoma present, the UI would no longer fall back to a face that has
# Japanese glyphs.
# shellcheck source=packaging/japanese-fonts.sh
. "$here/../packaging/japanese-fonts.sh"
# shellcheck disable=SC2086 # a list of paths without spaces
for f in $japanese_font_files /usr/share/wine/fonts/marlett.ttf; do
  if [ ! -f "$f" ]; then
    echo "wine-prefix: $f is missing (tools/setup.sh installs it)" >&2
    exit 1
  fi
  ln -sf "$f" "$fonts/"
done
while IFS='|' read -r key name type value; do
  reg "$key" /v "$name" /t "$type" /d "$value"
done < <(japanese_font_registry)
step="waiting for Wine to write the registry"
wineserver -w

echo "$version" > "$marker"
echo "wine-prefix: ready"
