#!/bin/bash
# Sets up what is missing, builds, and starts TAMBRILO.exe under Wine with the
# simulated sensor or the machine's real one: on the user's display, or on a
# private Xvfb when there is none.
#
# Usage: tools/run.sh [--sensor linux] [--screenshots DIR]
#          (no option)        on $DISPLAY; without one: take a screenshot,
#                             say where it is, and quit the program
#          --sensor linux     the Linux bridge as Sensor.DLL instead of the
#                             simulated sensor: the kernel's accelerometer, or
#                             the tree under TAMBRILO_SYSFS_ROOT (see README.md)
#          --screenshots DIR  write DIR/main-window.png and DIR/about-box.png
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"

usage() {
  echo "usage: $0 [--sensor linux] [--screenshots DIR]" >&2
  exit 2
}
shots=
sensor=simulated
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshots)
      [ $# -ge 2 ] || usage
      shots=$(realpath -m "$2")
      shift 2 ;;
    --sensor)
      [ $# -ge 2 ] && [ "$2" = linux ] || usage
      sensor=linux
      shift 2 ;;
    *) usage ;;
  esac
done

"$root/tools/setup.sh"
# shellcheck source=tools/prefix-lock.sh
. "$root/tools/prefix-lock.sh"
hold_prefix "$build" run
# Only what this run starts or puts at the path: the program, the prefix with
# the tests' stand-in installed as Sensor.DLL (which it puts back at the end),
# and the shipped simulated sensor or the bridge with the sensor check that
# prints its description.
targets=(TAMBRILO wineprefix)
if [ "$sensor" = linux ]; then targets+=(SensorBridgeLinux sensorcheck); else targets+=(SimulatedSensor); fi
TAMBRILO_BUILD_DIR="$build" "$root/tools/build.sh" "${targets[@]}"

# wine-run.sh sets up Wine's environment for the program; wineserver below
# needs only the prefix.
export WINEPREFIX="$build/wineprefix"
exe="$build/bin/TAMBRILO.exe"
IFS=x read -r desktop_width desktop_height <"$root/tools/desktop-size"
library="$WINEPREFIX/drive_c/windows/system32/Sensor.DLL"

# The simulated sensor as the package ships it, or the bridge, replaces the
# stand-in for this run; the stand-in goes back at the end, as the tests expect
# it there.
restore_library() {
  cp "$build/bin/SensorStandIn.dll" "$library"
}
# With the bridge, its own description, from the call that the program's start
# makes: what it reads, or what it looked for and why nothing qualified.
install_library() {
  if [ "$sensor" != linux ]; then
    cp "$build/bin/SimulatedSensor.dll" "$library"
  else
    cp "$build/bin/SensorBridgeLinux.dll" "$library"
    echo "run: the Linux bridge is Sensor.DLL for this run (sysfs root ${TAMBRILO_SYSFS_ROOT:-/}); it says:"
    local status=0
    "$root/tools/wine-run.sh" "$WINEPREFIX" "$build/bin/sensorcheck.exe" --describe | tr -d '\r' | sed 's/^/  /' ||
      status=$?
    if [ "$status" -ne 0 ]; then
      echo "run: it has no sample to give, so the window stays empty; for the whole check:" \
           "WINEPREFIX=$WINEPREFIX wine $build/bin/sensorcheck.exe (see docs/sensorcheck.md)"
    fi
  fi
}

if [ -z "$shots" ] && [ -n "${DISPLAY:-}" ]; then
  echo "run: starting TAMBRILO.exe on $DISPLAY"
  trap restore_library EXIT
  install_library
  "$root/tools/wine-run.sh" "$WINEPREFIX" "$exe"
  exit 0
fi

# Every program of a prefix shares one Wine desktop, on the display of the
# first: a copy started for the private display must be the first. A server
# that is only lingering after its last program ends by itself.
if wineserver -k0 2>/dev/null && ! timeout 15 wineserver -w; then
  echo "run: Wine is still running in $WINEPREFIX (TAMBRILO, or the tests);" \
       "close it or wait for it to end, then try again" >&2
  exit 1
fi

# Headless, or screenshots: a private display, driven with xdotool.
# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"
start_private_display
program=
cleanup() {
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
    wineserver -k 2>/dev/null || true
  fi
  stop_private_display
  restore_library
}
trap cleanup EXIT

# Waits (up to 30 s) for a visible window of that exact title; prints its id,
# or nothing.
window() {
  { timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null || true; } | head -n 1
}

# Saves the part of the screen that the given windows cover. The program
# moves its window with the tilt, so a capture counts only when the windows
# stood still during it.
capture() {
  local out=$1 geometry after
  shift
  for _ in $(seq 1 50); do
    geometry=$(bounds "$@")
    import -window root "$out.tmp.png"
    after=$(bounds "$@")
    if [ "$geometry" = "$after" ]; then
      convert "$out.tmp.png" -crop "$geometry" +repage "$out"
      rm -f "$out.tmp.png"
      return 0
    fi
  done
  rm -f "$out.tmp.png"
  echo "run: the windows never stood still for a screenshot" >&2
  return 1
}

# The union of the windows' rectangles as an ImageMagick geometry.
bounds() {
  local id left=100000 top=100000 right=-100000 bottom=-100000 x y w h
  for id in "$@"; do
    read -r x y w h < <(xwininfo -id "$id" | awk '
      /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
      /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
    [ "$x" -lt "$left" ] && left=$x
    [ "$y" -lt "$top" ] && top=$y
    [ $((x + w)) -gt "$right" ] && right=$((x + w))
    [ $((y + h)) -gt "$bottom" ] && bottom=$((y + h))
  done
  # Clipped to the Wine desktop, which sits at the screen's top-left.
  [ "$left" -lt 0 ] && left=0
  [ "$top" -lt 0 ] && top=0
  [ "$right" -gt "$desktop_width" ] && right=$desktop_width
  [ "$bottom" -gt "$desktop_height" ] && bottom=$desktop_height
  echo "$((right - left))x$((bottom - top))+$left+$top"
}

# Waits (up to 30 s) for the program to end and sets `code` to its exit code.
wait_for_exit() {
  for _ in $(seq 1 300); do
    if ! kill -0 "$program" 2>/dev/null; then
      code=0
      wait "$program" || code=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

install_library
"$root/tools/wine-run.sh" "$WINEPREFIX" "$exe" &
program=$!
main=$(window TAMBRILO)
[ -n "$main" ] || { echo "run: the TAMBRILO window did not appear" >&2; exit 1; }
# A couple of seconds of tilt, so that the window has moved.
sleep 2

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  capture "$shots/main-window.png" "$main"
  xdotool key alt+slash
  box=$(window "バージョン情報 TAMBRILO")
  [ -n "$box" ] || { echo "run: the About box did not open" >&2; exit 1; }
  sleep 1
  capture "$shots/about-box.png" "$main" "$box"
  xdotool key Escape
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^バージョン情報 TAMBRILO\$" >/dev/null || break
    sleep 0.1
  done
  echo "run: screenshots in $shots/main-window.png and $shots/about-box.png"
else
  shot="$build/tambrilo.png"
  capture "$shot" "$main"
  echo "run: no display; screenshot of the running program in $shot"
fi

# Quit as a user would: a click into the window gives it the keyboard (after a
# closed box Wine can leave the X focus on its desktop), then Alt, F, X.
xdotool mousemove --window "$main" 300 250 click 1
sleep 0.5
xdotool key alt f x
if wait_for_exit; then
  echo "run: TAMBRILO.exe ended with exit code $code"
else
  echo "run: TAMBRILO.exe did not end; stopping Wine" >&2
  exit 1
fi
timeout 30 wineserver -w || true
