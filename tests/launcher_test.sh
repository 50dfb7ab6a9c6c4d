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
# No prepared prefix, whether or not the package is installed on this machine
# (prepared_prefix_test.sh tests the users' prefixes linked from one).
export TAMBRILO_PREPARED_PREFIX=$scratch/no-prepared-prefix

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
  # The stub windows of the lock's case, whichever start showed them last.
  [ ! -f "$scratch/stub-xmessage.pids" ] || while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$scratch/stub-xmessage.pids"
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
# Closes, once one shows, every window whose title matches PATTERN, as the
# user closes a window that the launcher left open.
close_windows() {  # close_windows PATTERN
  local id
  window_named "$1" 20 >/dev/null
  for id in $(xdotool search --name "$1" 2>/dev/null); do xdotool windowkill "$id" 2>/dev/null || true; done
}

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
  checked=$(window_named '^TAMBRILO: sensor check$' 120)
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
notice=$(window_named '^TAMBRILO: first start$' 120)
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
# The message box's text, its lines laid out by the launcher joined again.
message_text() {
  iconv -f UTF-16 -t UTF-8 "$data/prefix/drive_c/tambrilo-message.txt" 2>/dev/null | tr -d '\r' | tr '\n' ' ' || true
}
text=$(message_text)
grep -q "no accelerometer under $scratch/empty" <<<"$text" && grep -q '"Simulated Sensor"' <<<"$text" &&
  grep -q '"Check the Sensor"' <<<"$text" && iconv -f UTF-16 -t UTF-8 "$data/prefix/drive_c/tambrilo-message.txt" | grep -qx $'    tambrilo --simulated\r' &&
  pass "the window names the problem and the two ways on" ||
  fail "the no-sensor window's text: $text"
end_wine

# The bridge's problem stands whole in the window, a long path too, on a
# line of its own where it does not fit.
long=$scratch/a-rather-long-folder-name-for-a-fake-sysfs-tree/that-goes-on-for-a-while/and-more
mkdir -p "$long"
TAMBRILO_SYSFS_ROOT=$long start nosensor-long 60
[ -n "$(window_named '^TAMBRILO: no sensor found$' 120)" ] &&
  iconv -f UTF-16 -t UTF-8 "$data/prefix/drive_c/tambrilo-message.txt" | tr -d '\r' | grep -qxF "$long/" &&
  grep -qF "(looked for hdaps, applesmc, lis3lv02d, iio)" <<<"$(message_text)" &&
  pass "the bridge's problem with a long path stands whole in the window" ||
  fail "the no-sensor window with a long path: $(message_text)"
end_wine

# The same in Japanese, where the locale is Japanese.
LANG=ja_JP.UTF-8 TAMBRILO_SYSFS_ROOT=$scratch/empty start nosensor-ja 180
# xdotool matches titles in Latin-1 only: the title's Japanese part, from xprop.
message=$(window_named '^TAMBRILO: ' 120)
[ -z "$message" ] || xprop -id "$message" _NET_WM_NAME | grep -q '"TAMBRILO: センサーが見つかりません"' || message=
text=$(message_text)
if [ -n "$message" ] && grep -q "\[模擬センサーで起動\]" <<<"$text" && said nosensor-ja "センサーが見つかりません"; then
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
window_named '^TAMBRILO: sensor check$' 120 >/dev/null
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

# A prefix that the user moved to another disk and linked back is used where
# it is: --simulated and --check leave the library of the user's own in it
# as it was. A simulated prefix that is a link into the bridge's is refused,
# never removed through.
mkdir -p "$scratch/other-disk"
foreign=$(sha256sum <"$sensor_dll")
mv "$data/prefix" "$scratch/other-disk/prefix"
ln -s "$scratch/other-disk/prefix" "$data/prefix"
rm -rf "$data/simulated"
start linked-simulated 120 --simulated
[ -n "$window" ] && pass "--simulated beside a prefix that is a link" ||
  fail "--simulated beside a linked prefix: $(cat "$scratch/linked-simulated.err")"
end_wine
desktop_check linked-check --seconds 1
[ "$(sha256sum <"$scratch/other-disk/prefix/drive_c/windows/system32/Sensor.DLL")" = "$foreign" ] &&
  [ -s "$scratch/other-disk/prefix/.tambrilo-library" ] && [ -L "$data/prefix" ] &&
  cmp -s "$data/simulated/drive_c/windows/system32/Sensor.DLL" "$simulated_dll" &&
  pass "a linked prefix keeps the user's library through --simulated and --check" ||
  fail "the linked prefix's library: $(head -n 3 "$scratch/linked-check.out")"
end_wine
rm -rf "$data/simulated"
ln -s "$scratch/other-disk/prefix" "$data/simulated"
status=0
"$tambrilo" --simulated </dev/null >"$scratch/simulated-link.out" 2>&1 || status=$?
[ $status -eq 1 ] && grep -qF "$data/simulated is a link into $scratch/other-disk/prefix" "$scratch/simulated-link.out" &&
  [ "$(sha256sum <"$scratch/other-disk/prefix/drive_c/windows/system32/Sensor.DLL")" = "$foreign" ] &&
  [ -s "$scratch/other-disk/prefix/system.reg" ] && pass "a simulated prefix linked to the bridge's is refused" ||
  fail "a simulated prefix linked to the bridge's (exit $status): $(cat "$scratch/simulated-link.out")"
close_windows '^TAMBRILO cannot start$'
rm "$data/simulated" "$data/prefix"
mv "$scratch/other-disk/prefix" "$data/prefix"
rm "$sensor_dll"

# Without the 32-bit Wine: a PATH whose wine is a script that runs only the
# 64-bit loader; the message names the wine judged and why.
mkdir -p "$scratch/wine64-only/bin"
printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$scratch/wine64-only/bin/wine"
chmod +x "$scratch/wine64-only/bin/wine"
status=0
PATH=$scratch/wine64-only/bin:$scratch/no-wine-bin "$tambrilo" </dev/null >"$scratch/nowine32.out" 2>&1 || status=$?
if [ $status -eq 3 ] && grep -q "the 32-bit Wine is not installed" "$scratch/nowine32.out" &&
   grep -qF "The wine judged: $scratch/wine64-only/bin/wine, a script that runs /usr/lib/wine/wine64" "$scratch/nowine32.out" &&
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
  window_named '^TAMBRILO: sensor check$' 120 >/dev/null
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

# A window whose title is TITLE, in any script (xdotool matches titles in
# Latin-1 only: the title from xprop), within SECONDS, or nothing.
window_titled() {  # window_titled TITLE SECONDS
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt $deadline ]; do
    for id in $(xdotool search --onlyvisible --name '^TAMBRILO' 2>/dev/null); do
      xprop -id "$id" _NET_WM_NAME WM_NAME 2>/dev/null | grep -qF "= \"$1\"" && { echo "$id"; return; }
    done
    sleep 0.2
  done
}
# Starts the launcher as the menu does, in a session of its own, with its
# output in $scratch/NAME.err; its process group is $started.
menu_start() {  # menu_start NAME [ARGS...]
  local name=$1
  shift
  setsid "$tambrilo" "$@" </dev/null >"$scratch/$name.out" 2>"$scratch/$name.err" &
  started=$!
}
# Ends what menu_start started, and the Wine server of the prefix PREFIX.
menu_end() {  # menu_end [PREFIX]
  kill -- -"$started" 2>/dev/null || true
  wait "$started" 2>/dev/null || true
  [ -z "${1:-}" ] || [ ! -d "$1" ] || WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  end_wine
}

# The windows that the stopped starts above left open, closed as a user does.
close_windows '^TAMBRILO cannot start$'

# The launcher's lock is never a window's: a window that a failed first
# start leaves open (an xmessage that stays, as a user leaves it) holds no
# descriptor of it, and the next start goes on at once.
mkdir -p "$scratch/stub-bin"
printf '#!/bin/sh\nexit 1\n' >"$scratch/stub-bin/wineboot"
printf '#!/bin/sh\nls -l /proc/$$/fd >>"%s"\necho $$ >>"%s"\nexec sleep 300\n' \
  "$scratch/stub-xmessage.fds" "$scratch/stub-xmessage.pids" >"$scratch/stub-bin/xmessage"
chmod +x "$scratch/stub-bin/wineboot" "$scratch/stub-bin/xmessage"
status=0
XDG_DATA_HOME=$scratch/lock-data PATH=$scratch/stub-bin:$PATH "$tambrilo" --check </dev/null >"$scratch/lock1.out" 2>&1 ||
  status=$?
for _ in $(seq 1 600); do [ -s "$scratch/stub-xmessage.pids" ] && break; sleep 0.1; done
started_at=$SECONDS
status2=0
XDG_DATA_HOME=$scratch/lock-data PATH=$scratch/stub-bin:$PATH timeout 60 "$tambrilo" --check </dev/null \
  >"$scratch/lock2.out" 2>&1 || status2=$?
if [ $status -eq 1 ] && [ -s "$scratch/stub-xmessage.fds" ] && ! grep -q '\.lock' "$scratch/stub-xmessage.fds" &&
   [ $status2 -eq 1 ] && [ $((SECONDS - started_at)) -lt 30 ]; then
  pass "a window left open after a failed start holds no lock; the next start goes on"
else
  fail "the lock and the window (exit $status, then $status2): $(cat "$scratch/stub-xmessage.fds" "$scratch/lock2.out")"
fi
while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$scratch/stub-xmessage.pids"

# A second start from the menu while the first prepares the prefix says that
# TAMBRILO is starting, in a window, and shows no second program window.
XDG_DATA_HOME=$scratch/starting-data menu_start starting-first
if [ -n "$(window_titled 'TAMBRILO: first start' 30)" ]; then
  status=0
  XDG_DATA_HOME=$scratch/starting-data "$tambrilo" </dev/null >"$scratch/starting.out" 2>&1 || status=$?
  starting=$(window_titled 'TAMBRILO is starting' 20)
  if [ $status -eq 0 ] && grep -q "TAMBRILO is starting" "$scratch/starting.out" && [ -n "$starting" ]; then
    shot starting
    pass "a second start while the first prepares the prefix says TAMBRILO is starting"
  else
    fail "a second start meanwhile (exit $status): $(cat "$scratch/starting.out")"
  fi
  xdotool windowkill "$starting" 2>/dev/null || true
else
  fail "no first-start window in a new data folder: $(cat "$scratch/starting-first.err")"
fi
menu_end "$scratch/starting-data/tambrilo/prefix"
# A start after one cut short while it made the prefix again says so; it
# does not call itself the first.
mkdir -p "$scratch/cut-data/tambrilo/prefix.kept"
XDG_DATA_HOME=$scratch/cut-data menu_start cut
cut=$(window_titled 'TAMBRILO: preparing Wine' 30)
[ -n "$cut" ] && grep -q "the start before this one was cut short" "$scratch/cut.err" &&
  ! grep -q "first start" "$scratch/cut.err" && pass "after a start cut short: not called the first start" ||
  fail "after a start cut short: $(cat "$scratch/cut.err")"
menu_end "$scratch/cut-data/tambrilo/prefix"

# A data folder of another account's, with a link planted in it for the log
# (the folder that the launcher once advised, in /tmp, as another account
# may make it first): refused with its owner named, nothing written through
# the link, and the folder advised is under the user's home.
other=$scratch/other-tmp/tambrilo-0
mkdir -p "$other/tambrilo"
echo "precious line" >"$scratch/victim.txt"
ln -s "$scratch/victim.txt" "$other/tambrilo/prefix.log"
chown -R -h 12345:12345 "$scratch/other-tmp"
chmod 0777 "$other" "$other/tambrilo"
mkdir -p "$scratch/other-parent"
chown 12345:12345 "$scratch/other-parent"
chmod 0777 "$scratch/other-parent"
while IFS='|' read -r what folder owned; do
  status=0
  XDG_DATA_HOME=$folder "$tambrilo" --check </dev/null >"$scratch/other.out" 2>&1 || status=$?
  if [ $status -eq 5 ] && grep -qF "the data folder $owned belongs to uid 12345, not to you" "$scratch/other.out" &&
     grep -qxF "    XDG_DATA_HOME=$HOME/tambrilo-data tambrilo" "$scratch/other.out" &&
     [ "$(cat "$scratch/victim.txt")" = "precious line" ]; then
    pass "a data folder $what is refused"
  else
    fail "a data folder $what (exit $status): $(cat "$scratch/other.out")"
  fi
done <<EOF_OTHER
of another account's, with a planted link|$other|$other/tambrilo
in a folder of another account's|$scratch/other-parent|$scratch/other-parent
EOF_OTHER
# A data folder that is a link to a folder of the user's own is used where it
# leads.
mkdir -p "$scratch/linked-data"
ln -s "$data" "$scratch/linked-data/tambrilo"
status=0
XDG_DATA_HOME=$scratch/linked-data "$tambrilo" --check --seconds 1 </dev/null >"$scratch/linked-data.out" 2>&1 || status=$?
[ $status -eq 0 ] && ! grep -q "preparing the Wine prefix" "$scratch/linked-data.out" && [ -s "$data/check.txt" ] &&
  [ ! -L "$data/check.txt" ] && pass "a data folder that is a link is used where it leads" ||
  fail "a data folder that is a link (exit $status): $(cat "$scratch/linked-data.out")"
end_wine

# A wine of the user's own first on PATH, a script that runs the system's, is
# the one that runs.
mkdir -p "$scratch/wrapper-bin"
# shellcheck disable=SC2016 # the wrapper's own variables
printf '#!/bin/sh\necho "$0" >>"%s"\nexec /usr/bin/wine "$@"\n' "$scratch/wrapper.ran" >"$scratch/wrapper-bin/wine"
chmod +x "$scratch/wrapper-bin/wine"
status=0
PATH=$scratch/wrapper-bin:$PATH "$tambrilo" --check --seconds 1 </dev/null >"$scratch/wrapper.out" 2>&1 || status=$?
[ $status -eq 0 ] && grep -q "Result: the sensor works" "$scratch/wrapper.out" && [ -s "$scratch/wrapper.ran" ] &&
  pass "a wine wrapper script first on PATH runs the check" ||
  fail "a wine wrapper script (exit $status): $(cat "$scratch/wrapper.out")"
end_wine

# The settings that last: a line in the settings file reaches a start from
# the menu with no new login (the session's environment without it); the
# axes it sets reverse the window's slide: the left side lower slides it
# right. A line that is not one of the bridge's variables is refused with
# its number.
mkdir -p "$scratch/config/tambrilo"
printf '# the axes, from tambrilo --tilt\nTAMBRILO_SENSOR_AXES=x,-y\n' >"$scratch/config/tambrilo/environment"
XDG_CONFIG_HOME=$scratch/config start settings 60
if [ -n "$window" ]; then
  before=$(window_x)
  echo 494 >"$scratch/tilt.new" && mv "$scratch/tilt.new" "$scratch/tilt"
  moved=
  for _ in $(seq 1 50); do
    sleep 0.1
    [ "$(window_x)" -gt "$before" ] && { moved=yes; break; }
  done
  echo 512 >"$scratch/tilt.new" && mv "$scratch/tilt.new" "$scratch/tilt"
  [ -n "$moved" ] && pass "the settings file's axes reach a start from the menu" ||
    fail "with TAMBRILO_SENSOR_AXES=x,-y in the settings file the left side lower left the window at x $before"
else
  fail "no window with a settings file: $(cat "$scratch/settings.err")"
fi
end_wine
printf 'TAMBRILO_SENSOR_AXES=x,-y\nPATH=/somewhere/else\n' >"$scratch/config/tambrilo/environment"
status=0
XDG_CONFIG_HOME=$scratch/config "$tambrilo" --check </dev/null >"$scratch/settings-bad.out" 2>&1 || status=$?
[ $status -eq 6 ] && grep -qF "the settings file $scratch/config/tambrilo/environment, line 2, is not a NAME=value line" \
  "$scratch/settings-bad.out" && grep -qF "PATH=/somewhere/else" "$scratch/settings-bad.out" &&
  pass "a line of the settings file that is not a bridge's variable is refused with its number" ||
  fail "a bad line in the settings file (exit $status): $(cat "$scratch/settings-bad.out")"
close_windows '^TAMBRILO cannot start$'
rm -rf "$scratch/config"

# tambrilo --tilt on a terminal offers to save the setting that it worked
# out; saved, it reaches the next start from the menu. The machine: a tree
# whose y reads reversed (the right side lower makes y fall), each pose the
# driver's position written anew; at each step, as a person does, the test
# waits for its prompt, puts the machine in place, waits for the live
# readings to show the pose, then presses Enter.
tilt_tree=$scratch/tilt-tree
mkdir -p "$tilt_tree/sys/devices/platform/hdaps"
echo '(500,512)' >"$tilt_tree/sys/devices/platform/hdaps/calibrate"
echo 40 >"$tilt_tree/sys/devices/platform/hdaps/temp1"
pose() {
  echo "($1)" >"$tilt_tree/position.new"
  mv "$tilt_tree/position.new" "$tilt_tree/sys/devices/platform/hdaps/position"
}
term() { tmux -L "launcher-$$" "$@"; }
screen_of() { term capture-pane -p -J -t tilt -S -300; }
wait_screen() {  # wait_screen -E|-F PATTERN: a line of the screen that matches
  local _
  for _ in $(seq 1 300); do
    screen_of | grep -q "$1" -- "$2" && return 0
    sleep 0.2
  done
  return 1
}
pose 500,512
term new-session -d -s tilt -x 100 -y 60 \
  "env TAMBRILO_SYSFS_ROOT=$tilt_tree XDG_CONFIG_HOME=$scratch/tilt-config $tambrilo --tilt; echo \$? >$scratch/tilt.rc; sleep 600"
tilted=yes
for step in 1,500,512,"x +0, y +0" 2,500,464,"x +0, y -48" 3,545,512,"x +45, y +0"; do
  IFS=, read -r number x y seen <<<"$step"
  wait_screen -E "^$number\. " || { tilted=; break; }
  pose "$x,$y"
  wait_screen -F "now: $seen" || { tilted=; break; }
  term send-keys -t tilt Enter
done
settings=$scratch/tilt-config/tambrilo/environment
if [ -n "$tilted" ] && wait_screen -F "Save TAMBRILO_SENSOR_AXES=x,-y in $settings, for every start of TAMBRILO? [y/N]"; then
  term send-keys -t tilt y Enter
  for _ in $(seq 1 100); do [ -s "$scratch/tilt.rc" ] && break; sleep 0.1; done
  [ "$(cat "$settings" 2>/dev/null)" = TAMBRILO_SENSOR_AXES=x,-y ] && wait_screen -F "saved TAMBRILO_SENSOR_AXES=x,-y in" &&
    pass "--tilt on a terminal saves the setting it worked out, as asked" ||
    fail "--tilt's setting was not saved: $(screen_of | tail -n 8)"
else
  fail "--tilt offered no setting to save: $(screen_of | tail -n 20)"
fi
term kill-session -t tilt 2>/dev/null || true
end_wine
pose 500,464
TAMBRILO_SYSFS_ROOT=$tilt_tree XDG_CONFIG_HOME=$scratch/tilt-config start tilt-saved 60
if [ -n "$window" ]; then
  before=$(window_x)
  moved=
  for _ in $(seq 1 50); do
    sleep 0.1
    [ "$(window_x)" -gt "$before" ] && { moved=yes; break; }
  done
  [ -n "$moved" ] && pass "the saved setting: the right side lower slides the window right, from the menu" ||
    fail "with the saved setting the window stayed at x $before"
else
  fail "no window with the saved setting: $(cat "$scratch/tilt-saved.err")"
fi
end_wine

# The windows, one table: each dialog tool that a desktop may have, in each
# language, for each window. "none" is a desktop with neither zenity nor
# kdialog: xmessage before the prefix is ready (a first start, a repair),
# Wine's message box after. xmessage draws only Latin-1: its windows are in
# English in a Japanese locale.
mkdir -p "$scratch/zenity-bin" "$scratch/kdialog-bin"
ln -sf /usr/bin/zenity "$scratch/zenity-bin/"
ln -sf /usr/bin/kdialog "$scratch/kdialog-bin/"
window_cell() {  # window_cell TOOL LANG WINDOW TITLE
  local tool=$1 language=$2 kind=$3 title=$4 cell=$scratch/cells/$1-$2-$3 path=$PATH prefix=
  local name=window-$1-$2-$3
  [ "$tool" = none ] || path=$scratch/$tool-bin:$PATH
  case $kind in
    first-start) mkdir -p "$cell" ;;
    repair) mkdir -p "$cell/tambrilo/prefix" && echo 'tambrilo-prefix 0, win32' >"$cell/tambrilo/prefix/.tambrilo-prefix-ready" ;;
  esac
  case $kind in
    first-start | repair) prefix=$cell/tambrilo/prefix
      PATH=$path LANG=$language XDG_DATA_HOME=$cell menu_start "$name" ;;
    no-sensor) PATH=$path LANG=$language TAMBRILO_SYSFS_ROOT=$scratch/empty menu_start "$name" ;;
    check-result) PATH=$path LANG=$language TAMBRILO_SYSFS_ROOT=$scratch/empty menu_start "$name" --check --seconds 1 ;;
  esac
  local id
  id=$(window_titled "$title" 60)
  if [ -n "$id" ]; then
    sleep 1
    shot "$name"
    pass "windows: $tool, $language, $kind: \"$title\""
  else
    fail "windows: $tool, $language, $kind: no window \"$title\": $(cat "$scratch/$name.err")"
  fi
  xdotool windowkill "$id" 2>/dev/null || true
  menu_end "$prefix"
  # A cell's prefix is half a Wine prefix by now: twelve of them would hold
  # the disk that other tests need. One whose window failed stays to be seen.
  [ -z "$prefix" ] || [ -z "$id" ] || rm -rf "$cell"
  cell_err=$scratch/$name.err
}
while IFS='|' read -r tool language kind title; do
  window_cell "$tool" "$language" "$kind" "$title"
  case $tool-$kind in
    none-no-sensor | none-check-result)
      # Wine's box: the check's verdict, the bridge's problem whole; the
      # check's result with the verdict on its first lines, as the result
      # file says it.
      text=$(iconv -f UTF-16 -t UTF-8 "$data/prefix/drive_c/tambrilo-message.txt" | tr -d '\r')
      if [ "$kind" = no-sensor ]; then
        verdict=$(sed -n 's/^verdict=//p' "$data/sensor-result.txt")
        [ -n "$verdict" ] && grep -qF "${verdict:0:12}" <<<"$text" && grep -qF "$scratch/empty/" <<<"$text"
      else
        verdict=$(sed -n 's/^verdict=//p' "$data/check-result.txt")
        line=$(sed -n 3p <<<"$text")
        [ -n "$verdict" ] && [ "${line:0:12}" = "${verdict:0:12}" ]
      fi && pass "windows: Wine's box, $language, $kind: the verdict, the problem whole" ||
        fail "windows: Wine's box, $language, $kind: $text" ;;
    none-repair)
      # The terminal's lines of a repair in Japanese: each in Japanese, no
      # empty parentheses.
      if [ "$language" = ja_JP.UTF-8 ]; then
        ! grep '^tambrilo:' "$cell_err" | grep -v '[ぁ-んァ-ン一-龥]' | grep -q . && ! grep -qF '()' "$cell_err" &&
          pass "a repair in Japanese: every line in Japanese" || fail "a repair in Japanese: $(cat "$cell_err")"
      fi ;;
  esac
done <<'EOF_WINDOWS'
zenity|C.UTF-8|first-start|TAMBRILO: first start
zenity|C.UTF-8|repair|TAMBRILO: preparing Wine
zenity|C.UTF-8|no-sensor|TAMBRILO: no sensor found
zenity|C.UTF-8|check-result|TAMBRILO: sensor check
zenity|ja_JP.UTF-8|first-start|TAMBRILO: 初回の起動
zenity|ja_JP.UTF-8|repair|TAMBRILO: Wine の準備
zenity|ja_JP.UTF-8|no-sensor|TAMBRILO: センサーが見つかりません
zenity|ja_JP.UTF-8|check-result|TAMBRILO: センサー チェック
kdialog|C.UTF-8|first-start|TAMBRILO: first start
kdialog|C.UTF-8|repair|TAMBRILO: preparing Wine
kdialog|C.UTF-8|no-sensor|TAMBRILO: no sensor found
kdialog|C.UTF-8|check-result|TAMBRILO: sensor check
kdialog|ja_JP.UTF-8|first-start|TAMBRILO: 初回の起動
kdialog|ja_JP.UTF-8|repair|TAMBRILO: Wine の準備
kdialog|ja_JP.UTF-8|no-sensor|TAMBRILO: センサーが見つかりません
kdialog|ja_JP.UTF-8|check-result|TAMBRILO: センサー チェック
none|C.UTF-8|first-start|TAMBRILO: first start
none|C.UTF-8|repair|TAMBRILO: preparing Wine
none|C.UTF-8|no-sensor|TAMBRILO: no sensor found
none|C.UTF-8|check-result|TAMBRILO: sensor check
none|ja_JP.UTF-8|first-start|TAMBRILO: first start
none|ja_JP.UTF-8|repair|TAMBRILO: preparing Wine
none|ja_JP.UTF-8|no-sensor|TAMBRILO: センサーが見つかりません
none|ja_JP.UTF-8|check-result|TAMBRILO: センサー チェック
EOF_WINDOWS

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
[ $status -eq 2 ] && said bogus "不明な引数「--bogus」が指定されました。" && pass "a bad argument, in Japanese" ||
  fail "a bad argument, in Japanese: $(cat "$scratch/bogus.err")"

if [ $failures -ne 0 ]; then
  echo "launcher_test: $failures failed; the scratch tree stays in $scratch"
  exit 1
fi
cleanup
rm -rf "$scratch"
