#!/bin/bash
# Takes a picture of each page of the installer and the uninstaller, in English
# and in Japanese, for docs/installing.md: the setup run in a fresh 32-bit Wine
# prefix on a private Xvfb display, walked through with the keyboard; and its
# components page in a 64-bit prefix.
# Usage: installer-screenshots.sh SETUP OUTDIR   (after tools/package.sh or a build)
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
[ $# -eq 2 ] || { echo "usage: $0 SETUP OUTDIR" >&2; exit 2; }
setup=$(realpath "$1")
out=$(realpath -m "$2")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
mkdir -p "$out"

# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"
# shellcheck source=packaging/wine-boot.sh
. "$root/packaging/wine-boot.sh"
start_private_display
prefix=
finish() {
  [ -z "$prefix" ] || { WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix" "$prefix.lock"; }
  stop_private_display
}
trap finish EXIT

# The Wine desktop, cut to what differs from its background: the dialog.
shoot() {  # shoot NAME
  sleep 2
  import -window root -crop "$(cat "$root/tools/desktop-size")+0+0" "$out/.whole.png"
  convert "$out/.whole.png" -trim +repage "$out/$1.png"
  rm -f "$out/.whole.png"
  echo "installer-screenshots: $out/$1.png"
}
# Rests the mouse at a point of the dialog (as the pictures show it), for the
# components page's description of the component under it.
hover() {  # hover X Y
  local offset
  import -window root -crop "$(cat "$root/tools/desktop-size")+0+0" "$out/.whole.png"
  offset=$(convert "$out/.whole.png" -trim -format '%X %Y' info: | tr -d +)
  rm -f "$out/.whole.png"
  # shellcheck disable=SC2086 # two numbers
  set -- $(( ${offset% *} + $1 )) $(( ${offset#* } + $2 ))
  xdotool mousemove "$1" "$2"
}
press() {  # press KEY...: to the Wine desktop, which passes them to the dialog
  xdotool key --delay 300 "$@"
}
wait_for_process_end() {  # wait_for_process_end NAME
  local i
  for i in $(seq 1 60); do
    pgrep -f -u "$(id -u)" -- "$1" >/dev/null || return 0
    sleep 1
  done
}

for language in en ja; do
  if [ $language = ja ]; then
    export LANG=ja_JP.UTF-8 LOCPATH="$build/locale"
  else
    export LANG=C.UTF-8
    unset LOCPATH
  fi
  export LC_ALL= LC_MESSAGES=
  prefix="$build/scratch/installer-screenshots-$language"
  rm -rf "$prefix"
  "$root/tools/wine-prefix.sh" "$prefix" >/dev/null
  tambrilo_wine_environment "$prefix"

  wine "$setup" &
  running=$!
  sleep 6
  shoot "setup-$language-1-welcome"
  press Return
  sleep 2
  # The Linux bridge's line, lower in Japanese, whose lines are taller.
  hover 300 "$([ $language = ja ] && echo 201 || echo 190)"
  shoot "setup-$language-2-components"
  xdotool mousemove 0 0
  press Return
  shoot "setup-$language-3-folder"
  press Return
  sleep 8
  shoot "setup-$language-4-installed"
  # Show details.
  press alt+d
  shoot "setup-$language-4b-details"
  press Return
  shoot "setup-$language-5-finish"
  # Unticks "Run TAMBRILO" (the first box has the focus) and "Check the
  # sensor", which the sensor check without a sensor ticked, then Finish.
  press space Tab space Return
  wait "$running" || true

  # Again, with a library of someone else's at the fixed path.
  wine cmd /c copy /y 'C:\windows\system32\version.dll' 'C:\windows\system32\Sensor.DLL' >/dev/null
  wine "$setup" &
  running=$!
  sleep 6
  press Return
  shoot "setup-$language-6-components-library-there"
  press Escape
  sleep 1
  press Return
  wait "$running" || true

  # The uninstaller while TAMBRILO runs: its question, Cancel, and then OK.
  wine 'C:\Program Files\TAMBRILO\TAMBRILO.exe' &
  sleep 4
  wine 'C:\Program Files\TAMBRILO\uninstall.exe' &
  running=$!
  sleep 6
  shoot "uninstall-$language-1-confirm"
  press Return
  sleep 3
  shoot "uninstall-$language-2-running"
  press Escape
  sleep 3
  press alt+d
  shoot "uninstall-$language-3-kept-running"
  press Return
  wait "$running" || true
  wait_for_process_end Au_.exe
  wine 'C:\Program Files\TAMBRILO\uninstall.exe' &
  running=$!
  sleep 6
  press Return
  sleep 3
  press Return
  sleep 6
  shoot "uninstall-$language-4-done"
  press Return
  wait "$running" || true
  wait_for_process_end Au_.exe
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix" "$prefix.lock"
  prefix=
done

# On 64-bit Windows the components page names the folder where the library
# really is, SysWOW64.
export LANG=C.UTF-8
unset LOCPATH
prefix="$build/scratch/installer-screenshots-en64"
rm -rf "$prefix"
"$root/tools/wine-prefix.sh" --win64 "$prefix" >/dev/null
tambrilo_wine_environment "$prefix" win64
wine "$setup" &
running=$!
sleep 6
press Return
shoot "setup-en-7-components-64-bit"
press Escape
sleep 1
press Return
wait "$running" || true
