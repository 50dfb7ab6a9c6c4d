#!/bin/bash
# The users' prefixes linked from the one that the package prepares for the
# machine: the package unpacked into a scratch root, its maintainer scripts'
# preparation run into a scratch folder (TAMBRILO_PREPARED_PREFIX names it to
# the launcher), two users as two scratch HOMEs, a private Xvfb display and an
# hdaps tree written in the driver's format as the sensor.
# Usage: prepared_prefix_test.sh DEB SCRATCH
set -euo pipefail

here=$(dirname "$(realpath "$0")")
[ $# -eq 2 ] || { echo "usage: $0 DEB SCRATCH" >&2; exit 2; }

# Wine's own files are read-only to the whole test, in a mount namespace of
# its own: it runs as root, whom their modes do not stop, and a fault that let
# Wine update a linked prefix would write through its links into them.
if [ -z "${PREPARED_PREFIX_TEST_NAMESPACE:-}" ]; then
  unshare -m --propagation private true 2>/dev/null ||
    { echo "FAILED: no mount namespace (unshare -m) to keep Wine's files read-only"; exit 1; }
  exec unshare -m --propagation private env PREPARED_PREFIX_TEST_NAMESPACE=1 "$0" "$@"
fi
for folder in /usr/lib/wine /usr/lib/i386-linux-gnu/wine /usr/share/wine /opt/wine-stable /opt/wine-staging \
  /opt/wine-devel; do
  [ ! -d "$folder" ] || mount --bind -o ro "$folder" "$folder"
done
deb=$(realpath "$1") scratch=$(realpath -m "$2")

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch/alice" "$scratch/bob"
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"
tambrilo=$scratch/root/usr/bin/tambrilo
lib=$scratch/root/usr/lib/tambrilo
bridge=$lib/SensorBridgeLinux.dll
export TAMBRILO_PREPARED_PREFIX=$scratch/var/prefix

# Only what a user's session has: none of the test run's Wine variables.
unset WINEPREFIX WINEARCH XDG_DATA_HOME XDG_CONFIG_HOME TAMBRILO_SENSOR_SOURCE TAMBRILO_SENSOR_AXES
unset TAMBRILO_ACCEL_MOUNT_MATRIX WAYLAND_DISPLAY LC_ALL LC_MESSAGES
export LANG=C.UTF-8

# The hdaps driver's files, the position rewritten in place every 50 ms with
# a count or two of noise, as the driver's file changes.
hdaps=$scratch/tree/sys/devices/platform/hdaps
mkdir -p "$hdaps"
echo '(500,512)' >"$hdaps/calibrate"
echo '(500,512)' >"$hdaps/position"
echo 40 >"$hdaps/temp1"
(
  while :; do
    for noise in 0 1 2; do
      printf '(50%d,51%d)\n' "$noise" "$noise" | dd of="$hdaps/position" conv=notrunc status=none
      sleep 0.05
    done
  done
) &
writer=$!
export TAMBRILO_SYSFS_ROOT=$scratch/tree

# shellcheck source=tools/xvfb.sh
. "$here/../tools/xvfb.sh"
start_private_display
data() { echo "$scratch/$1/.local/share/tambrilo"; }
end_wine() {
  local user prefix
  for user in alice bob; do
    for prefix in "$(data "$user")"/prefix "$(data "$user")"/simulated; do
      [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    done
  done
}
cleanup() {
  end_wine
  kill "$writer" 2>/dev/null || true
  stop_private_display
}
trap cleanup EXIT

# The preparation as the maintainer scripts run it, into the scratch folder.
prepare() {  # prepare NAME
  sh -c '. "$1/wine-boot.sh" && . "$1/prepared-prefix.sh" && make_prepared_prefix "$1" "$2"' \
    sh "$lib" "$TAMBRILO_PREPARED_PREFIX" >"$scratch/$1.log" 2>&1
}
grep -q 'make_prepared_prefix /usr/lib/tambrilo' "$scratch/control/postinst" &&
  grep -qx 'interest-noawait /usr/lib/i386-linux-gnu/wine' "$scratch/control/triggers" &&
  pass "the package prepares the prefix at its installation and when Wine's files change" ||
  fail "the maintainer scripts: $(cat "$scratch/control/postinst" "$scratch/control/triggers")"
begun=$(date +%s%N)
if prepare prepare; then
  pass "the preparation made $TAMBRILO_PREPARED_PREFIX ($(( ($(date +%s%N) - begun) / 1000000 )) ms)"
else
  fail "the preparation: $(tail -n 5 "$scratch/prepare.log")"
fi
prepared_folder=$(dirname "$(readlink -f "$TAMBRILO_PREPARED_PREFIX")")
# The machine keeps Wine's files once: the prepared prefix links its copies
# of them to Wine's own.
wine_file=$(readlink "$TAMBRILO_PREPARED_PREFIX/drive_c/windows/system32/kernel32.dll" || true)
case $wine_file in
  */i386-windows/kernel32.dll) [ -f "$wine_file" ] || wine_file= ;;
  *) wine_file= ;;
esac
[ -n "$wine_file" ] &&
  pass "the prepared prefix links Wine's own files ($(du -sm "$prepared_folder" | cut -f1) MB)" ||
  fail "the prepared prefix's kernel32.dll: $(ls -l "$TAMBRILO_PREPARED_PREFIX/drive_c/windows/system32/kernel32.dll")"
[ -z "$(find "$prepared_folder" -type l -lname "$prepared_folder/home*")" ] && [ ! -e "$prepared_folder/home" ] &&
  pass "nothing in the prepared prefix leads into the preparation's HOME" ||
  fail "links into the preparation's HOME: $(find "$prepared_folder" -type l -lname "$prepared_folder/home*")"

# Runs the launcher as USER (a HOME of its own) with no terminal and no
# display (the check needs none, and shows its result in no window then), with
# its output in $scratch/NAME.out and .err and its exit status in status.
run() {  # run USER NAME ARGS...
  local user=$1 name=$2
  shift 2
  status=0
  HOME=$scratch/$user env -u DISPLAY "$tambrilo" "$@" </dev/null >"$scratch/$name.out" 2>"$scratch/$name.err" ||
    status=$?
}
window_named() {  # window_named PATTERN SECONDS
  { timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null || true; } | head -n 1
}
said() { grep -q -- "$2" "$scratch/$1.err"; }

# Each user's first check: its result at once, the prefix linked and not made
# nor updated by Wine, a few megabytes in the user's data folder, its own
# registry and profile.
for user in alice bob; do
  begun=$(date +%s%N)
  run "$user" "first-$user" --check --seconds 1
  took=$(( ($(date +%s%N) - begun) / 1000000 ))
  prefix=$(data "$user")/prefix
  size=$(du -sm "$(data "$user")" | cut -f1)
  if [ $status -eq 0 ] && grep -q "Result: the sensor works" "$scratch/first-$user.out" &&
     ! said "first-$user" "preparing the Wine prefix" && ! said "first-$user" "has been updated" && [ "$size" -le 30 ]; then
    pass "$user's first check, on a linked prefix: $took ms, $size MB in the data folder"
  else
    fail "$user's first check (exit $status, $took ms, $size MB): $(cat "$scratch/first-$user.out" "$scratch/first-$user.err")"
  fi
  [ -L "$prefix/drive_c/windows/system32/kernel32.dll" ] && [ ! -L "$prefix/system.reg" ] &&
    [ -d "$prefix/drive_c/users/tambrilo/AppData" ] && [ "$(readlink "$prefix/drive_c/users/tambrilo/Desktop")" = "$scratch/$user" ] &&
    cmp -s "$prefix/drive_c/windows/system32/Sensor.DLL" "$bridge" &&
    pass "$user's prefix: Wine's files linked, the registry, profile and bridge its own" ||
    fail "$user's prefix: $(ls -l "$prefix" "$prefix/drive_c/users/tambrilo")"
  end_wine
done
[ "$(stat -c %i "$(data alice)/prefix/user.reg")" != "$(stat -c %i "$(data bob)/prefix/user.reg")" ] &&
  pass "each user has a registry of their own" || fail "alice and bob share user.reg"

# Starts the launcher as USER in the background, as a desktop does, and sets
# `window` to the program's window (empty when none shows in SECONDS).
start() {  # start USER NAME SECONDS [ARGS...]
  local user=$1 name=$2 seconds=$3
  shift 3
  HOME=$scratch/$user "$tambrilo" "$@" </dev/null >"$scratch/$name.out" 2>"$scratch/$name.err" &
  window=$(window_named '^TAMBRILO$' "$seconds")
}

# The program and the simulated sensor: their windows, and no window about a
# first start; the simulated sensor's prefix is made of the bridge's.
start alice program 60
[ -n "$window" ] && [ -z "$(window_named '^TAMBRILO: first start$' 1)" ] && ! said program "preparing" &&
  pass "the program's window shows on a linked prefix" || fail "no window: $(cat "$scratch/program.err")"
end_wine
start bob simulated 60 --simulated
simulated=$(data bob)/simulated
[ -n "$window" ] && cmp -s "$simulated/drive_c/windows/system32/Sensor.DLL" "$lib/SimulatedSensor.dll" &&
  [ "$(du -sm "$(data bob)" | cut -f1)" -le 30 ] &&
  pass "--simulated shows the window on a prefix linked from the prepared one ($(du -sm "$(data bob)" | cut -f1) MB for both)" ||
  fail "--simulated: $(cat "$scratch/simulated.err")"
end_wine

# A damaged prefix is linked anew, keeping the user's own Sensor.DLL.
prefix=$(data bob)/prefix
cp "$lib/SimulatedSensor.dll" "$prefix/drive_c/windows/system32/Sensor.DLL"
rm "$prefix/drive_c/windows/system32/kernel32.dll" "$prefix/system.reg"
run bob repaired --check --seconds 1
if [ $status -eq 0 ] && grep -q "Result: the sensor works" "$scratch/repaired.out" && ! said repaired "preparing" &&
   [ -L "$prefix/drive_c/windows/system32/kernel32.dll" ] && [ -s "$prefix/system.reg" ] &&
   cmp -s "$prefix/drive_c/windows/system32/Sensor.DLL" "$lib/SimulatedSensor.dll" &&
   grep -q "keeping the Sensor.DLL that is not the package's" "$scratch/repaired.err"; then
  pass "a prefix without kernel32.dll and system.reg is linked anew, the user's Sensor.DLL kept"
else
  fail "the damaged prefix (exit $status): $(cat "$scratch/repaired.out" "$scratch/repaired.err")"
fi
rm -f "$prefix/drive_c/windows/system32/Sensor.DLL"
end_wine

# Wine wrote nothing through the links into the prepared prefix (the test
# runs as root, whom the prepared prefix's modes do not stop).
written=$({ find -L "$prepared_folder/prefix/drive_c/windows" -maxdepth 3 -newer "$prepared_folder/prefix/.tambrilo-prepared" \
  -type f 2>&1 || true; } | head -n 3)
[ -z "$written" ] && pass "the users' Wine wrote nothing into the prepared prefix" ||
  fail "written into the prepared prefix: $written"

# A Wine upgrade, as the trigger meets it: the prepared prefix made anew. At
# the next start alice's prefix is linked to the new one, keeping her own
# Sensor.DLL, her setting in the registry and a file in her profile, without
# Wine's update of the prefix; the old preparation is gone.
prefix=$(data alice)/prefix
cp "$lib/SimulatedSensor.dll" "$prefix/drive_c/windows/system32/Sensor.DLL"
echo notes >"$prefix/drive_c/users/tambrilo/AppData/Roaming/notes.txt"
WINEPREFIX=$prefix USER=tambrilo wine reg add 'HKCU\Environment' /v TAMBRILO_SENSOR_AXES /d -x,y /f >/dev/null 2>&1 ||
  fail "could not set a value in alice's registry"
WINEPREFIX=$prefix wineserver -w
old_folder=$prepared_folder
prepare upgrade || fail "the second preparation: $(tail -n 5 "$scratch/upgrade.log")"
prepared_folder=$(dirname "$(readlink -f "$TAMBRILO_PREPARED_PREFIX")")
run alice upgraded --check --seconds 1
if [ $status -eq 0 ] && grep -q "Result: the sensor works" "$scratch/upgraded.out" &&
   grep -q "linking .* anew from .*, keeping the files written in it" "$(data alice)/prefix.log" &&
   cmp -s "$prefix/drive_c/windows/system32/Sensor.DLL" "$lib/SimulatedSensor.dll" &&
   grep -q '^"TAMBRILO_SENSOR_AXES"="-x,y"' "$prefix/user.reg" &&
   [ "$(cat "$prefix/drive_c/users/tambrilo/AppData/Roaming/notes.txt")" = notes ] &&
   cmp -s "$prefix/.tambrilo-prepared" "$TAMBRILO_PREPARED_PREFIX/.tambrilo-prepared"; then
  pass "after the prefix is prepared anew, the user's Sensor.DLL, setting and files stay"
else
  fail "after the prefix is prepared anew (exit $status): $(cat "$scratch/upgraded.out" "$scratch/upgraded.err" "$(data alice)/prefix.log")"
fi
broken=$(find "$prefix/drive_c/windows" -xtype l | head -n 3)
[ "$prepared_folder" != "$old_folder" ] && [ ! -e "$old_folder" ] && [ -z "$broken" ] &&
  ! grep -q "has been updated" "$scratch/upgraded.err" &&
  pass "the old preparation is gone, no link of the user's prefix is broken, and Wine updated nothing" ||
  fail "after the new preparation: broken links $broken; $(cat "$scratch/upgraded.err")"
rm -f "$prefix/drive_c/windows/system32/Sensor.DLL"
end_wine

# A prepared prefix that Wine would update first (its wine.inf changed, the
# trigger not yet run) serves no one: the user's prefix is made the usual way,
# with the user's own name, and Wine's dialog never shows.
echo 1 >"$TAMBRILO_PREPARED_PREFIX/.update-timestamp"
run bob stale --check --seconds 1
if [ $status -eq 0 ] && grep -q "Result: the sensor works" "$scratch/stale.out" && said stale "preparing the Wine prefix" &&
   [ ! -e "$(data bob)/prefix/.tambrilo-prepared" ] && [ ! -L "$(data bob)/prefix/drive_c/windows/system32/kernel32.dll" ]; then
  pass "a prepared prefix that Wine would update first is not used"
else
  fail "a stale prepared prefix (exit $status): $(cat "$scratch/stale.out" "$scratch/stale.err")"
fi
end_wine

if [ $failures -ne 0 ]; then
  echo "prepared_prefix_test: $failures failed; the scratch tree stays in $scratch"
  exit 1
fi
cleanup
rm -rf "$scratch"
