#!/bin/bash
# The Debian package's launcher as a user meets it: the package unpacked into a
# scratch root, a scratch HOME, a private Xvfb display, and an hdaps tree
# written in the driver's format as the sensor. Runs with no standard input
# are started as a desktop starts them, with no terminal; runs in tmux have one.
# Screenshots of the windows it shows go to SCRATCH-shots/. Nothing that
# another program of the machine may change meanwhile is read: the display,
# HOME and the XDG folders, PATH, the fonts, the prefixes and the folders
# through which Wine finds its servers are the test's own.
# Usage: launcher_test.sh DEB SCRATCH
set -euo pipefail

here=$(dirname "$(realpath "$0")")
[ $# -eq 2 ] || { echo "usage: $0 DEB SCRATCH" >&2; exit 2; }
deb=$(realpath "$1") scratch=$(realpath -m "$2")
shots=$scratch-shots
rm -rf "$scratch" "$shots"
# shellcheck source=tools/wine-server-folder.sh
. "$here/../tools/wine-server-folder.sh"
own_wine_server_folder "$scratch/tmp" "$0" "$@"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

mkdir -p "$scratch/home" "$scratch/empty" "$shots"
dpkg-deb -x "$deb" "$scratch/root"
tambrilo=$scratch/root/usr/bin/tambrilo
bridge=$scratch/root/usr/lib/tambrilo/SensorBridgeLinux.dll
simulated_dll=$scratch/root/usr/lib/tambrilo/SimulatedSensor.dll
data=$scratch/home/.local/share/tambrilo
sensor_dll=$data/prefix/drive_c/windows/system32/Sensor.DLL

# The windows come from Wine's message box (or xmessage) whichever desktop
# tools this machine has: a PATH of this machine's commands but zenity and
# kdialog (its wine a link, as a ~/bin of the user's may hold), and one without
# Wine.
mkdir -p "$scratch/bin" "$scratch/no-wine-bin"
for command in /usr/bin/*; do
  case ${command##*/} in
    zenity | kdialog) ;;
    wine*) ln -s "$command" "$scratch/bin/" ;;
    *) ln -s "$command" "$scratch/bin/" && ln -s "$command" "$scratch/no-wine-bin/" ;;
  esac
done
export PATH=$scratch/bin:/usr/sbin:/sbin

# Only what a user's session has: none of the test run's Wine variables, and
# the XDG folders by their defaults under the test's HOME.
unset WINEPREFIX WINEARCH WINEDLLOVERRIDES WINEDEBUG WINESERVER WINELOADER TAMBRILO_SENSOR_SOURCE \
  TAMBRILO_SENSOR_AXES TAMBRILO_ACCEL_MOUNT_MATRIX
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR XDG_DATA_DIRS XDG_CONFIG_DIRS
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS LC_ALL LC_MESSAGES
export HOME=$scratch/home LANG=C.UTF-8

# The fonts that fontconfig offers Wine: the recipe's Japanese font and
# Wine's own, no others, with a cache of the test's own; a font package
# installed or removed meanwhile changes nothing here.
# shellcheck source=packaging/japanese-fonts.sh
. "$scratch/root/usr/lib/tambrilo/japanese-fonts.sh"
mkdir -p "$scratch/fonts"
for font in $japanese_font_files /usr/share/wine/fonts/*.ttf; do
  [ ! -f "$font" ] || ln -s "$font" "$scratch/fonts/"
done
cat >"$scratch/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$scratch/fonts</dir>
  <cachedir>$scratch/fontconfig-cache</cachedir>
</fontconfig>
EOF
export FONTCONFIG_FILE=$scratch/fonts.conf

# The hdaps driver's files: rest (500,512) at 40 C, the position rewritten in
# place every 50 ms, as the driver's file changes under an open handle, with a
# count or two of noise (a period that the check's 10 samples a second do not
# alias), at the tilt that the file tilt holds (three digits: same length).
tree=$scratch/tree
hdaps=$tree/sys/devices/platform/hdaps
mkdir -p "$hdaps"
echo '(500,512)' >"$hdaps/calibrate"
echo '(500,512)' >"$hdaps/position"
echo 40 >"$hdaps/temp1"
echo 512 >"$scratch/tilt"
(
  while :; do
    y=$(cat "$scratch/tilt")
    for noise in 0 1 2; do
      printf '(50%d,%d)\n' "$noise" $((y + noise)) | dd of="$hdaps/position" conv=notrunc status=none
      sleep 0.05
    done
  done
) &
writer=$!

# shellcheck source=tools/xvfb.sh
. "$here/../tools/xvfb.sh"
start_private_display
end_wine() {
  local prefix
  for prefix in "$data"/prefix "$data"/simulated; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
}
cleanup() {
  end_wine
  kill "$writer" 2>/dev/null || true
  [ -z "${notice:-}" ] || kill "$notice" 2>/dev/null || true
  tmux -L "launcher-$$" kill-server 2>/dev/null || true
  stop_private_display
}
trap cleanup EXIT

# A visible window whose title matches PATTERN within SECONDS, or nothing.
# xdotool's own waiting (--sync) ends at the first X error, which a window
# that goes while it looks gives: a loaded machine's first start, whose
# notice comes and goes, ended the wait long before its deadline.
window_named() {  # window_named PATTERN SECONDS
  local deadline=$((SECONDS + $2)) found
  while :; do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -z "$found" ] || { echo "$found"; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 0
    sleep 0.2
  done
}
shot() { import -window root "$shots/$1.png"; }

# Starts the launcher in the background as a desktop does (no terminal), with
# its output in $scratch/NAME.out and .err, and sets `window` to the program's
# window (empty when none shows in SECONDS).
start() {  # start NAME SECONDS [ARGS...]
  local name=$1 seconds=$2
  shift 2
  "$tambrilo" "$@" </dev/null >"$scratch/$name.out" 2>"$scratch/$name.err" &
  window=$(window_named '^TAMBRILO$' "$seconds")
}
# Runs the check as the desktop's action does, with its output in
# $scratch/NAME.out and its exit status in check_status, and waits for the
# window with its result (its id in `checked`), which the launcher starts and
# leaves open, before ending Wine. The launcher is $launcher, else the package's.
desktop_check() {  # desktop_check NAME ARGS...
  local name=$1
  shift
  check_status=0
  "${launcher:-$tambrilo}" --check "$@" </dev/null >"$scratch/$name.out" 2>&1 || check_status=$?
  checked=$(window_named 'TAMBRILO sensor check' 120)
  [ -z "$checked" ] || shot "$name"
  end_wine
}
window_x() { xdotool getwindowgeometry "$window" | awk -F'[ ,]+' '/Position/ { print $3 }'; }
said() { grep -q -- "$2" "$scratch/$1.err"; }

# What a run left, for a failure: the launcher's last lines, and Wine's in the
# prefixes' logs, which a later run overwrites: a copy of each stays as
# NAME.prefix.log and NAME.simulated.log.
keep_logs() {  # keep_logs NAME
  local log
  for log in prefix simulated; do
    [ ! -f "$data/$log.log" ] || cp "$data/$log.log" "$scratch/$1.$log.log"
  done
}
seen() {  # seen NAME
  local file
  keep_logs "$1"
  for file in "$scratch/$1.err" "$scratch/$1.out" "$scratch/$1.prefix.log" "$scratch/$1.simulated.log"; do
    [ -s "$file" ] || continue
    echo "--- the last lines of ${file##*/}:"
    tail -n 12 "$file"
  done
}

# The first run makes the prefix, puts the bridge in it and shows the window,
# which slides right when the right side goes down. Meanwhile a window says
# that the first start takes a while, and goes when the prefix is ready.
export TAMBRILO_SYSFS_ROOT=$tree
"$tambrilo" </dev/null >"$scratch/first.out" 2>"$scratch/first.err" &
notice=$(window_named '^TAMBRILO: first start$' 30)
if [ -n "$notice" ]; then
  shot first-start
  pass "the first start says so in a window"
else
  fail "no window about the first start"
fi
window=$(window_named '^TAMBRILO$' 300)
if [ -n "$window" ]; then pass "the first run shows the window"; else fail "no window on the first run"; seen first; fi
[ -n "$notice" ] && xdotool getwindowname "$notice" >/dev/null 2>&1 &&
  fail "the first start's window stays after the prefix is ready"
notice=
said first "preparing the Wine prefix .* about 15 seconds" && said first "the prefix is ready" &&
  pass "the first start says so on the terminal, and when it is done" || fail "the first start: $(cat "$scratch/first.err")"
[ -f "$data/prefix/.tambrilo-prefix-ready" ] && pass "the first run made the prefix" ||
  { fail "no prefix in $data"; seen first; }
cmp -s "$sensor_dll" "$bridge" && pass "the bridge is Sensor.DLL in the prefix" || fail "Sensor.DLL is not the bridge"
grep -q '"MS UI Gothic"="IPAGothic"' "$data/prefix/user.reg" && pass "the prefix has the Japanese font" ||
  fail "no IPA Gothic in the prefix's registry"
said first "no sensor found" && fail "the first run says no sensor: $(cat "$scratch/first.err")"
if [ -n "$window" ]; then
  # The desktop entry's StartupWMClass is the class of the program's window.
  class=$(sed -n 's/^StartupWMClass=//p' "$scratch/root/usr/share/applications/org.tambrilo.Tambrilo.desktop")
  xprop -id "$window" WM_CLASS | grep -q "\"$class\"" && pass "StartupWMClass is the window's class ($class)" ||
    fail "StartupWMClass $class; the window's: $(xprop -id "$window" WM_CLASS)"
  before=$(window_x)
  echo 530 >"$scratch/tilt.new" && mv "$scratch/tilt.new" "$scratch/tilt"
  moved=
  deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
    [ "$(window_x)" -gt "$before" ] && { moved=yes; break; }
  done
  [ -n "$moved" ] && pass "the window follows the tree's tilt" || fail "the window stayed at x $before"
  echo 512 >"$scratch/tilt.new" && mv "$scratch/tilt.new" "$scratch/tilt"
fi
end_wine
keep_logs first

# The second run reuses the prefix.
marker=$(stat -c %Y.%i "$data/prefix/.tambrilo-prefix-ready")
start second 180
[ -n "$window" ] && pass "the second run shows the window" || { fail "no window on the second run"; seen second; }
said second "preparing the Wine prefix" && fail "the second run made the prefix again"
[ "$(stat -c %Y.%i "$data/prefix/.tambrilo-prefix-ready")" = "$marker" ] && pass "the second run reuses the prefix" ||
  fail "the prefix was made anew"
end_wine

# No sensor: said, with the bridge's own description, and --simulated offered;
# the program starts all the same, and a second window, in front of it, says
# what the bridge found and the two ways on.
TAMBRILO_SYSFS_ROOT=$scratch/empty start nosensor 180
[ -n "$window" ] && pass "without a sensor the window still shows" ||
  { fail "no window without a sensor"; seen nosensor; }
# The description stands as sensorcheck prints it: a line each, indented.
if said nosensor "no sensor found" && grep -q "^ *last problem: no accelerometer" "$scratch/nosensor.err" &&
   said nosensor "tambrilo --simulated"; then
  pass "without a sensor it says so, with the bridge's description"
else
  fail "the no-sensor message: $(cat "$scratch/nosensor.err")"
fi
message=$(window_named '^TAMBRILO: no sensor found$' 120)
if [ -n "$message" ] && [ "$message" != "$window" ]; then
  sleep 1
  shot no-sensor
  pass "without a sensor, from a desktop, a second window says so"
else
  fail "no window with the no-sensor message"
fi
text=$(iconv -f UTF-16 -t UTF-8 "$data/prefix/drive_c/tambrilo-message.txt" 2>/dev/null | tr -d "\r" || true)
grep -q "no accelerometer under $scratch/empty" <<<"$text" && grep -q '"Simulated Sensor"' <<<"$text" &&
  grep -q '"Check the Sensor"' <<<"$text" && pass "the window names the problem and the two ways on" ||
  fail "the no-sensor window's text: $text"
end_wine

# The same in Japanese, where the locale is Japanese.
LANG=ja_JP.UTF-8 TAMBRILO_SYSFS_ROOT=$scratch/empty start nosensor-ja 180
# xdotool matches titles in Latin-1 only: the title's Japanese part, from xprop.
message=$(window_named '^TAMBRILO: ' 120)
[ -z "$message" ] || xprop -id "$message" _NET_WM_NAME | grep -q '"TAMBRILO: センサーが見つかりません"' || message=
text=$(iconv -f UTF-16 -t UTF-8 "$data/prefix/drive_c/tambrilo-message.txt" 2>/dev/null | tr -d '\r' || true)
if [ -n "$message" ] && grep -q "「模擬センサーで起動」" <<<"$text" && said nosensor-ja "センサーが見つかりません"; then
  sleep 1
  shot no-sensor-ja
  pass "without a sensor, in Japanese: the window and the terminal's text"
else
  fail "without a sensor, in Japanese: $text $(cat "$scratch/nosensor-ja.err")"
  seen nosensor-ja
fi
end_wine

# From a terminal the same run says it there, and shows no second window.
tmux -L "launcher-$$" new-session -d -x 160 -y 50 \
  "env TAMBRILO_SYSFS_ROOT=$scratch/empty $tambrilo 2>$scratch/terminal.err; tmux -L launcher-$$ wait-for -S ran"
window=$(window_named '^TAMBRILO$' 180)
[ -n "$window" ] && said terminal "no sensor found" && [ -z "$(window_named '^TAMBRILO: no sensor found$' 3)" ] &&
  pass "from a terminal, the no-sensor message stays on the terminal" ||
  fail "from a terminal: $(cat "$scratch/terminal.err")"
end_wine
timeout 120 tmux -L "launcher-$$" wait-for ran 2>/dev/null || true

# --check runs the check on the bridge, with its arguments; to a pipe its lines
# end in LF, and its exit status is the check's.
desktop_check check --seconds 1
if [ $check_status -eq 0 ] && grep -q "Result: the sensor works" "$scratch/check.out" &&
   grep -q "^bridge " "$scratch/check.out" && grep -q "^ \+SensorBridgeLinux" "$scratch/check.out"; then
  pass "--check runs sensorcheck on the bridge"
else
  fail "--check (exit $check_status): $(cat "$scratch/check.out")"
fi
if [ "$(tr -dc '\r' <"$scratch/check.out" | wc -c)" -eq 0 ]; then pass "--check writes no CR"
else fail "--check writes CR: $(grep -c $'\r' "$scratch/check.out") lines"; fi
# From a desktop, the check's result shows in a window.
if [ -n "$checked" ]; then pass "from a desktop, the check's result shows in a window"
else fail "no window with the check's result"; fi
# Through the launcher's pipe the check's lines come as it writes them: the
# first long before the 3 seconds of sampling end.
begun=$(date +%s%N)
"$tambrilo" --check --seconds 3 </dev/null 2>/dev/null | while IFS= read -r line; do
  echo "$(( ($(date +%s%N) - begun) / 1000000 )) $line"
done >"$scratch/live.out"
window_named 'TAMBRILO sensor check' 120 >/dev/null
first=$(head -n 1 "$scratch/live.out" | cut -d' ' -f1) last=$(tail -n 1 "$scratch/live.out" | cut -d' ' -f1)
[ -n "$first" ] && [ $((last - first)) -ge 2500 ] && pass "--check's output comes live (first line at $first ms, last at $last ms)" ||
  fail "--check's output came at once (first line at $first ms, last at $last ms)"
end_wine
TAMBRILO_SYSFS_ROOT=$scratch/empty desktop_check nocheck --seconds 1
[ $check_status -eq 7 ] && grep -q "^Result: every call returned 0" "$scratch/nocheck.out" &&
  pass "--check gives the check's exit status" || fail "--check without a sensor: exit $check_status"

# A Sensor.DLL of the user's own stays; the package's older bridge is updated.
cp "$simulated_dll" "$sensor_dll"
desktop_check own --seconds 1
if cmp -s "$sensor_dll" "$simulated_dll" && grep -q "keeping the Sensor.DLL that is not the package's" "$scratch/own.out"; then
  pass "a Sensor.DLL of the user's own is kept"
else
  fail "the user's own Sensor.DLL: $(head -n 3 "$scratch/own.out")"
fi
printf 'an older bridge' >"$sensor_dll"
sha256sum <"$sensor_dll" >"$data/prefix/.tambrilo-library"
desktop_check update --seconds 1
cmp -s "$sensor_dll" "$bridge" && grep -q "updating SensorBridgeLinux.dll" "$scratch/update.out" &&
  pass "a newer package updates the bridge" || fail "the older bridge was not updated"

# An update that ended after the new bridge was in place but before its record
# was written: the next start writes the record, and the package after it still
# updates its bridge (a package that differs by a byte).
printf 'an older bridge' | sha256sum >"$data/prefix/.tambrilo-library"
desktop_check mend --seconds 1
cp -a "$scratch/root" "$scratch/root-next"
printf '\0' >>"$scratch/root-next/usr/lib/tambrilo/SensorBridgeLinux.dll"
launcher=$scratch/root-next/usr/bin/tambrilo desktop_check next --seconds 1
cmp -s "$sensor_dll" "$scratch/root-next/usr/lib/tambrilo/SensorBridgeLinux.dll" &&
  grep -q "updating SensorBridgeLinux.dll" "$scratch/next.out" &&
  pass "after an update cut short before its record, the next package still updates the bridge" ||
  fail "the bridge after an update cut short: $(cat "$scratch/next.out" | head -n 3)"
cp "$bridge" "$sensor_dll"
sha256sum <"$bridge" >"$data/prefix/.tambrilo-library"

# --simulated: the simulated sensor, in a prefix that shares the bridge's
# prefix's files; the bridge's stays as it is, and each has its own log.
start simulated 180 --simulated
[ -n "$window" ] && pass "--simulated shows the window" || { fail "no window with --simulated"; seen simulated; }
cmp -s "$data/simulated/drive_c/windows/system32/Sensor.DLL" "$simulated_dll" && cmp -s "$sensor_dll" "$bridge" &&
  pass "--simulated runs on the simulated sensor; the bridge stays in its prefix" || fail "the libraries after --simulated"
end_wine
kernel32=drive_c/windows/system32/kernel32.dll
one=$(du -sm "$data/prefix" | cut -f1) both=$(du -sm "$data" | cut -f1)
if [ "$(stat -c %i "$data/prefix/$kernel32")" = "$(stat -c %i "$data/simulated/$kernel32")" ] &&
   [ "$both" -le $((one + one / 20)) ]; then
  pass "both modes keep one prefix's files on the disk ($one MB for the bridge's, $both MB for both)"
else
  fail "both modes take $both MB, the bridge's prefix alone $one MB"
fi
[ -s "$data/prefix.log" ] && [ -f "$data/simulated.log" ] && pass "a log for each prefix" ||
  fail "the logs: $(ls "$data")"
# A second simulated run reuses its prefix.
marker=$(stat -c %Y.%i "$data/simulated/.tambrilo-prefix-ready")
start simulated-again 180 --simulated
[ -n "$window" ] && [ "$(stat -c %Y.%i "$data/simulated/.tambrilo-prefix-ready")" = "$marker" ] &&
  pass "a second --simulated reuses its prefix" || { fail "the second --simulated"; seen simulated-again; }
end_wine
# The simulated sensor's prefix, when it lacks Wine's files, is linked anew.
rm "$data/simulated/system.reg"
start simulated-repaired 180 --simulated
[ -n "$window" ] && said simulated-repaired "simulated lacks system.reg; making it again" &&
  [ -s "$data/simulated/system.reg" ] && [ -s "$data/prefix/system.reg" ] &&
  pass "a simulated sensor's prefix without system.reg runs again" ||
  { fail "the simulated sensor's prefix without system.reg"; seen simulated-repaired; }
end_wine

# A prefix that lost Wine's files is made again, with the same result as
# before; a Sensor.DLL of the user's own in it stays.
cp "$simulated_dll" "$sensor_dll"
rm "$data/prefix/$kernel32" "$data/prefix/system.reg"
start repaired 300
[ -n "$window" ] && pass "a prefix without kernel32.dll and system.reg runs again" ||
  { fail "no window after the damage"; seen repaired; }
said repaired "lacks drive_c/windows/system32/kernel32.dll system.reg; making it again" &&
  pass "it says what the prefix lacked" || fail "the repair's message: $(cat "$scratch/repaired.err")"
[ -s "$data/prefix/$kernel32" ] && [ -s "$data/prefix/system.reg" ] && cmp -s "$sensor_dll" "$simulated_dll" &&
  grep -q '"MS UI Gothic"="IPAGothic"' "$data/prefix/user.reg" &&
  pass "the prefix made again has Wine's files, the font and the user's Sensor.DLL" ||
  { fail "the prefix made again"; seen repaired; }
end_wine
rm "$sensor_dll"

# Without the 32-bit Wine: a PATH whose wine (Debian's script, copied) has no
# 32-bit loader beside it.
mkdir -p "$scratch/wine64-only/bin"
cp /usr/bin/wine "$scratch/wine64-only/bin/wine"
status=0
PATH=$scratch/wine64-only/bin:$scratch/no-wine-bin "$tambrilo" </dev/null >"$scratch/nowine32.out" 2>&1 || status=$?
if [ $status -eq 3 ] && grep -q "the 32-bit Wine is not installed" "$scratch/nowine32.out" &&
   grep -qx "    sudo dpkg --add-architecture i386" "$scratch/nowine32.out" &&
   grep -qx "    sudo apt update" "$scratch/nowine32.out" &&
   grep -qx "    sudo apt install wine32:i386" "$scratch/nowine32.out"; then
  pass "without the 32-bit Wine it prints the commands that install it"
else
  fail "without the 32-bit Wine (exit $status): $(cat "$scratch/nowine32.out")"
fi
# From a desktop, in a window as well.
stopped=$(window_named '^TAMBRILO cannot start$' 120)
if [ -n "$stopped" ]; then
  shot no-wine32
  pass "without the 32-bit Wine, from a desktop, a window says so"
  xdotool windowkill "$stopped" 2>/dev/null || true
else
  fail "no window without the 32-bit Wine"
fi

# WineHQ's Wine, in /opt/wine-stable/bin, found when PATH has no wine; and no
# Wine at all. /opt is a scratch one, in a mount namespace of the test's own.
if unshare -m --propagation private true 2>/dev/null; then
  cat >"$scratch/winehq.sh" <<EOF
set -e
mount -t tmpfs tmpfs /opt
status=0
PATH=$scratch/no-wine-bin "$tambrilo" --check --seconds 1 </dev/null >"$scratch/nowine.out" 2>&1 || status=\$?
echo "\$status" >"$scratch/nowine.status"
mkdir -p /opt/wine-stable/bin
ln -s /usr/lib/wine/wine /opt/wine-stable/bin/wine
ln -s /usr/lib/wine/wineserver32 /opt/wine-stable/bin/wineserver
PATH=$scratch/no-wine-bin "$tambrilo" --check --seconds 1 </dev/null >"$scratch/winehq.out" 2>&1
EOF
  status=0
  unshare -m --propagation private bash "$scratch/winehq.sh" || status=$?
  window_named 'TAMBRILO sensor check' 120 >/dev/null
  [ $status -eq 0 ] && grep -q "Result: the sensor works" "$scratch/winehq.out" &&
    pass "WineHQ's Wine in /opt/wine-stable/bin serves when PATH has none" ||
    fail "with WineHQ's Wine (exit $status): $(cat "$scratch/winehq.out")"
  [ "$(cat "$scratch/nowine.status")" = 3 ] && grep -q "Wine is not installed" "$scratch/nowine.out" &&
    grep -qx "    sudo apt install wine" "$scratch/nowine.out" && pass "without Wine it says how to install it" ||
    fail "without Wine: $(cat "$scratch/nowine.out")"
  end_wine
else
  fail "no mount namespace for the WineHQ layout (unshare -m)"
fi

# No display: a message that names it and a non-zero exit, before any prefix;
# the check needs none.
while IFS='|' read -r what variables expected; do
  status=0
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY $variables "$tambrilo" >"$scratch/nodisplay.out" 2>&1 || status=$?
  if [ $status -eq 4 ] && grep -q -- "$expected" "$scratch/nodisplay.out"; then pass "no display: $what"
  else fail "no display, $what (exit $status): $(cat "$scratch/nodisplay.out")"; fi
done <<'EOF'
DISPLAY not set||DISPLAY is not set
a Wayland session without Xwayland|WAYLAND_DISPLAY=wayland-0|this Wayland session (wayland-0) has no X display
a display that is not there|DISPLAY=:87|the display :87 is not there
EOF
env -u DISPLAY "$tambrilo" --check --seconds 1 >"$scratch/check-nodisplay.out" 2>&1 &&
  pass "--check runs without a display" || fail "--check without a display: $(cat "$scratch/check-nodisplay.out")"
end_wine

# A data folder whose path Wine cannot use: said, with the way out, and
# nothing made there.
while IFS='|' read -r what folder; do
  bad=$scratch/bad/$folder
  status=0
  HOME=$bad "$tambrilo" >"$scratch/badhome.out" 2>&1 || status=$?
  if [ $status -eq 5 ] && grep -q "holds a character that Wine cannot use" "$scratch/badhome.out" &&
     grep -q "set XDG_DATA_HOME to a folder" "$scratch/badhome.out" && [ ! -e "$bad/.local/share/tambrilo" ]; then
    pass "a HOME with $what"
  else
    fail "a HOME with $what (exit $status): $(cat "$scratch/badhome.out")"
  fi
done <<'EOF'
a double quote|say "hi"
a backslash|back\slash
an asterisk|star*
a question mark|what?
a pipe|a|b
EOF
status=0
HOME=$scratch/bad/"line
break" "$tambrilo" >"$scratch/badhome.out" 2>&1 || status=$?
[ $status -eq 5 ] && grep -q "such as a line break" "$scratch/badhome.out" && pass "a HOME with a line break" ||
  fail "a HOME with a line break (exit $status): $(cat "$scratch/badhome.out")"
status=0
XDG_DATA_HOME='/tmp/x"y' "$tambrilo" >"$scratch/badhome.out" 2>&1 || status=$?
[ $status -eq 5 ] && grep -q "from XDG_DATA_HOME" "$scratch/badhome.out" && pass "an XDG_DATA_HOME with a quote" ||
  fail "an XDG_DATA_HOME with a quote (exit $status): $(cat "$scratch/badhome.out")"

# A data folder that cannot be written: a message of its own, exit status 5.
mkdir -p "$scratch/readonly/tambrilo"
status=0
unshare -m --propagation private bash -c "mount --bind -o ro '$scratch/readonly' '$scratch/readonly' &&
  XDG_DATA_HOME='$scratch/readonly' '$tambrilo'" >"$scratch/readonly.out" 2>&1 || status=$?
[ $status -eq 5 ] && grep -q "cannot write to the data folder $scratch/readonly/tambrilo" "$scratch/readonly.out" &&
  pass "a read-only data folder" || fail "a read-only data folder (exit $status): $(cat "$scratch/readonly.out")"

# -h, --help, -V, --version, a bad argument, in English and in Japanese as the
# locale's variables choose.
version=$(dpkg-deb -f "$deb" Version)
for option in -V --version; do
  [ "$("$tambrilo" $option)" = "tambrilo $version" ] && pass "$option" || fail "$option"
done
for option in -h --help; do
  "$tambrilo" $option | grep -q "^Usage: tambrilo \[--simulated\]" && pass "$option" || fail "$option"
done
"$tambrilo" --help | grep -q -- "--tilt" && pass "--help names --tilt" || fail "--help names no --tilt"
while IFS='|' read -r variables expected; do
  # shellcheck disable=SC2086
  env $variables "$tambrilo" --help | grep -q "^$expected" && pass "--help with $variables" ||
    fail "--help with $variables: $(env $variables "$tambrilo" --help | head -n 1)"
done <<'EOF'
LANG=ja_JP.UTF-8|使い方: tambrilo \[--simulated\]
LANG=C LC_MESSAGES=ja_JP.UTF-8|使い方: tambrilo
LANG=ja_JP.UTF-8 LC_ALL=C|Usage: tambrilo
LANG=en_US.UTF-8 LC_ALL=ja_JP.UTF-8|使い方: tambrilo
EOF
status=0
"$tambrilo" --bogus >/dev/null 2>"$scratch/bogus.err" || status=$?
[ $status -eq 2 ] && said bogus "unknown argument '--bogus'" && pass "a bad argument" || fail "a bad argument"
status=0
LANG=ja_JP.UTF-8 "$tambrilo" --bogus >/dev/null 2>"$scratch/bogus.err" || status=$?
[ $status -eq 2 ] && said bogus "不明な引数です: '--bogus'" && pass "a bad argument, in Japanese" ||
  fail "a bad argument, in Japanese: $(cat "$scratch/bogus.err")"

if [ $failures -ne 0 ]; then
  echo "launcher_test: $failures failed; the scratch tree stays in $scratch"
  exit 1
fi
cleanup
rm -rf "$scratch"
