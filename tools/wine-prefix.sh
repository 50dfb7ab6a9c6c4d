#!/bin/bash
# Creates the project's own 32-bit Wine prefix once (or, with --win64, a 64-bit
# one): no mono or gecko, a fixed 800x600 virtual desktop, Japanese fonts
# linked, no crash dialog.
# Usage: wine-prefix.sh [--win64] PREFIX   (reuses PREFIX when it is already prepared)
set -euo pipefail

arch=win32
if [ "${1:-}" = --win64 ]; then
  arch=win64
  shift
fi
prefix=$(realpath -m "$1")
marker="$prefix/.tambrilo-prefix-ready"
[ -f "$marker" ] && exit 0

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$marker" ] && exit 0

export WINEPREFIX="$prefix" WINEARCH=$arch WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
echo "wine-prefix: creating $prefix"
wineboot -i >/dev/null 2>&1
wineserver -w

reg() { wine reg add "$@" /f >/dev/null 2>&1; }
reg 'HKCU\Software\Wine\Explorer' /v Desktop /d Default
reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0

# The menu, the About box and line 6 of the readout carry Japanese text:
# let the UI fonts fall back to IPA Gothic, and stand it in for MS UI Gothic.
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
# Of Wine's own fonts only Marlett, which draws the caption buttons: with
# Wine's Tahoma present, the UI would no longer fall back to a face that has
# Japanese glyphs.
for f in /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf /usr/share/wine/fonts/marlett.ttf; do
  [ -f "$f" ] && ln -sf "$f" "$fonts/"
done
link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "MS Sans Serif" System "Courier New" Fixedsys; do
  reg "$link" /v "$face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic'
done
for face in "MS UI Gothic" "MS Gothic" "MS PGothic"; do
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d IPAGothic
done
wineserver -w

touch "$marker"
echo "wine-prefix: ready"
