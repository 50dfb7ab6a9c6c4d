#!/bin/bash
# The Debian package's launcher as a user meets it: the package unpacked into a
# scratch root, a scratch HOME, a private Xvfb display, and an hdaps tree
# written in the driver's format as the sensor. Usage: launcher_test.sh DEB SCRATCH
set -euo pipefail

here=$(dirname "$(realpath "$0")")
[ $# -eq 2 ] || { echo "usage: $0 DEB SCRATCH" >&2; exit 2; }
deb=$(realpath "$1") scratch=$(realpath -m "$2")

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/empty"
dpkg-deb -x "$deb" "$scratch/root"
tambrilo=$scratch/root/usr/bin/tambrilo
bridge=$scratch/root/usr/lib/tambrilo/SensorBridgeLinux.dll
standin=$scratch/root/usr/lib/tambrilo/SensorStandIn.dll
data=$scratch/home/.local/share/tambrilo
sensor_dll=$data/prefix/drive_c/windows/system32/Sensor.DLL

# Only what a user's session has: none of the test run's Wine variables.
unset WINEPREFIX WINEARCH XDG_DATA_HOME TAMBRILO_SENSOR_SOURCE TAMBRILO_SENSOR_AXES TAMBRILO_ACCEL_MOUNT_MATRIX
export HOME=$scratch/home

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
  stop_private_display
}
trap cleanup EXIT

# Starts the launcher in the background with its errors in $scratch/NAME.err,
# and sets `window` to the program's window (empty when none shows in SECONDS).
start() {  # start NAME SECONDS [ARGS...]
  local name=$1 seconds=$2
  shift 2
  "$tambrilo" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" &
  window=$({ timeout "$seconds" xdotool search --sync --onlyvisible --name '^TAMBRILO$' 2>/dev/null || true; } |
           head -n 1)
}
window_x() { xdotool getwindowgeometry "$window" | awk -F'[ ,]+' '/Position/ { print $3 }'; }
said() { grep -q -- "$2" "$scratch/$1.err"; }

# The first run makes the prefix, puts the bridge in it and shows the window,
# which slides right when the right side goes down.
export TAMBRILO_SYSFS_ROOT=$tree
start first 120
if [ -n "$window" ]; then pass "the first run shows the window"; else fail "no window on the first run"; fi
[ -f "$data/prefix/.tambrilo-prefix-ready" ] && pass "the first run made the prefix" || fail "no prefix in $data"
cmp -s "$sensor_dll" "$bridge" && pass "the bridge is Sensor.DLL in the prefix" || fail "Sensor.DLL is not the bridge"
grep -q '"MS UI Gothic"="IPAGothic"' "$data/prefix/user.reg" && pass "the prefix has the Japanese font" ||
  fail "no IPA Gothic in the prefix's registry"
said first "no sensor found" && fail "the first run says no sensor: $(cat "$scratch/first.err")"
if [ -n "$window" ]; then
  before=$(window_x)
  echo 530 >"$scratch/tilt.new" && mv "$scratch/tilt.new" "$scratch/tilt"
  moved=
  for _ in $(seq 1 50); do
    sleep 0.1
    [ "$(window_x)" -gt "$before" ] && { moved=yes; break; }
  done
  [ -n "$moved" ] && pass "the window follows the tree's tilt" || fail "the window stayed at x $before"
  echo 512 >"$scratch/tilt.new" && mv "$scratch/tilt.new" "$scratch/tilt"
fi
end_wine

# The second run reuses the prefix.
marker=$(stat -c %Y.%i "$data/prefix/.tambrilo-prefix-ready")
start second 60
[ -n "$window" ] && pass "the second run shows the window" || fail "no window on the second run"
said second "preparing the Wine prefix" && fail "the second run made the prefix again"
[ "$(stat -c %Y.%i "$data/prefix/.tambrilo-prefix-ready")" = "$marker" ] && pass "the second run reuses the prefix" ||
  fail "the prefix was made anew"
end_wine

# No sensor: said, with the bridge's own description, and --simulated offered;
# the program starts all the same.
TAMBRILO_SYSFS_ROOT=$scratch/empty start nosensor 60
[ -n "$window" ] && pass "without a sensor the window still shows" || fail "no window without a sensor"
# The description stands as sensorcheck prints it: a line each, indented.
if said nosensor "no sensor found" && grep -q "^ *last problem: no accelerometer" "$scratch/nosensor.err" &&
   said nosensor "tambrilo --simulated"; then
  pass "without a sensor it says so, with the bridge's description"
else
  fail "the no-sensor message: $(cat "$scratch/nosensor.err")"
fi
end_wine

# --check runs sensorcheck on the bridge, with its arguments.
check_status=0
"$tambrilo" --check --seconds 1 >"$scratch/check.out" 2>&1 || check_status=$?
if [ $check_status -eq 0 ] && grep -q "Result: the sensor works" "$scratch/check.out" &&
   grep -q "^bridge " "$scratch/check.out" && grep -q "^ \+SensorBridgeLinux" "$scratch/check.out"; then
  pass "--check runs sensorcheck on the bridge"
else
  fail "--check (exit $check_status): $(cat "$scratch/check.out")"
fi

# A Sensor.DLL of the user's own stays; the package's older bridge is updated.
cp "$standin" "$sensor_dll"
"$tambrilo" --check --seconds 1 >"$scratch/own.out" 2>&1 || true
if cmp -s "$sensor_dll" "$standin" && grep -q "keeping the Sensor.DLL that is not the package's" "$scratch/own.out"; then
  pass "a Sensor.DLL of the user's own is kept"
else
  fail "the user's own Sensor.DLL: $(head -n 3 "$scratch/own.out")"
fi
printf 'an older bridge' >"$sensor_dll"
sha256sum <"$sensor_dll" >"$data/prefix/.tambrilo-library"
"$tambrilo" --check --seconds 1 >"$scratch/update.out" 2>&1 || true
cmp -s "$sensor_dll" "$bridge" && grep -q "updating SensorBridgeLinux.dll" "$scratch/update.out" &&
  pass "a newer package updates the bridge" || fail "the older bridge was not updated"
end_wine

# --simulated: the stand-in, in a prefix of its own; the bridge's stays as it is.
start simulated 120 --simulated
[ -n "$window" ] && pass "--simulated shows the window" || fail "no window with --simulated"
cmp -s "$data/simulated/drive_c/windows/system32/Sensor.DLL" "$standin" && cmp -s "$sensor_dll" "$bridge" &&
  pass "--simulated runs on the stand-in, in its own prefix" || fail "the libraries after --simulated"
end_wine

# Without the 32-bit Wine: a PATH whose wine has no 32-bit loader beside it.
mkdir -p "$scratch/wine64-only/bin"
for command in wine wineboot wineserver; do ln -s "$(command -v $command)" "$scratch/wine64-only/bin/$command"; done
status=0
PATH=$scratch/wine64-only/bin:/usr/bin:/bin "$tambrilo" >"$scratch/nowine32.out" 2>&1 || status=$?
if [ $status -eq 3 ] && grep -q "the 32-bit Wine is not installed" "$scratch/nowine32.out" &&
   grep -qx "    sudo dpkg --add-architecture i386" "$scratch/nowine32.out" &&
   grep -qx "    sudo apt update" "$scratch/nowine32.out" &&
   grep -qx "    sudo apt install wine32:i386" "$scratch/nowine32.out"; then
  pass "without the 32-bit Wine it prints the commands that install it"
else
  fail "without the 32-bit Wine (exit $status): $(cat "$scratch/nowine32.out")"
fi

# --help, --version, and a bad argument.
version=$(dpkg-deb -f "$deb" Version)
[ "$("$tambrilo" --version)" = "tambrilo $version" ] && pass "--version" || fail "--version"
"$tambrilo" --help | grep -q "^Usage: tambrilo \[--simulated\]" && pass "--help" || fail "--help"
status=0
"$tambrilo" --bogus >/dev/null 2>"$scratch/bogus.err" || status=$?
[ $status -eq 2 ] && said bogus "unknown argument '--bogus'" && pass "a bad argument" || fail "a bad argument"

if [ $failures -ne 0 ]; then
  echo "launcher_test: $failures failed; the scratch tree stays in $scratch"
  exit 1
fi
cleanup
rm -rf "$scratch"
