#!/bin/bash
# sensorcheck --tilt as a person runs it: the real sensorcheck.exe under Wine in
# a terminal (tmux), the Linux bridge at the fixed path reading a fake hdaps
# tree; as each prompt appears the machine is tilted (the driver's position
# file written anew) and Enter pressed, and the screen is read as it shows.
# It runs in a prefix of its own, linked anew from the prepared one.
# Usage: tilt_check_test.sh BIN PREPARED PREFIX SCRATCH
set -euo pipefail

bin=$(realpath "$1")
prefix=$(realpath -m "$3")
scratch=$(realpath -m "$4")
root=$(dirname "$(dirname "$(realpath "$0")")")
"$root/tools/linked-prefix.sh" "$2" "$prefix"
rm -rf "$scratch"
mkdir -p "$scratch"

# shellcheck source=packaging/wine-boot.sh
. "$root/packaging/wine-boot.sh"
tambrilo_wine_environment "$prefix"
# A UTF-8 terminal, as a desktop's is: the check's dash and its Japanese.
export LC_ALL=C.UTF-8
library="$prefix/drive_c/windows/system32/Sensor.DLL"
socket="$scratch/tmux.socket"
term() { tmux -u -S "$socket" "$@"; }
cleanup() {
  term kill-server 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
# The prefix's server and Wine's services, started with no output: the
# services would keep the entry's output open for as long as they live.
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
cp "$bin/SensorBridgeLinux.dll" "$library"

tree="$scratch/tree"
hdaps="$tree/sys/devices/platform/hdaps"
mkdir -p "$hdaps"
echo '(500,512)' > "$hdaps/calibrate"
# The machine's pose: the driver's (x,y), written in one step as the driver's
# file changes; "-" for a library that is not reading the tree.
pose() {
  [ "$1" != - ] || return 0
  echo "($1)" > "$tree/position.new"
  mv "$tree/position.new" "$hdaps/position"
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

screen() { term capture-pane -p -J -t "$1" -S -300; }
# How long a screen may take to show what is waited for: the check's start
# under Wine on a loaded machine included.
bound=120
# Waits until the terminal shows a line that matches the pattern (grep -E).
wait_for() {
  local name=$1 pattern=$2 deadline=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screen "$name" | grep -qE "$pattern" && return 0
    sleep 0.2
  done
  echo "--- $name: no line matching '$pattern' in $bound s; the screen:"
  screen "$name"
  return 1
}

# Waits until the lines below step N's prompt show the text (the live readings).
wait_below() {
  local name=$1 step=$2 text=$3 deadline=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screen "$name" | sed -n "/^$step\. /,\$p" | grep -qF -- "$text" && return 0
    sleep 0.2
  done
  echo "--- $name: no \"$text\" under step $step in $bound s; the screen:"
  screen "$name"
  return 1
}

# Waits until the run has written its exit code.
wait_ended() {
  local deadline=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$deadline" ] && [ ! -s "$scratch/$1.rc" ]; do
    sleep 0.2
  done
}

# tilt_run NAME LANG LEVEL SEEN SIDE SEEN FRONT SEEN [VARIABLE=VALUE...]: one
# check, the machine held level, then with its right side lower, then its
# front edge lower, each pose the driver's (x,y); at each step, as a person
# does, it waits for the live readings to show the pose (SEEN, "x +0, y +48"),
# then presses Enter. Leaves the screen in NAME.screen, the exit code in NAME.rc.
tilt_run() {
  local name=$1 lang=$2
  local poses=("$3" "$5" "$7") seen=("$4" "$6" "$8")
  shift 8
  pose "${poses[0]}"
  term new-session -d -s "$name" -x 100 -y 60 \
    "env TAMBRILO_SYSFS_ROOT='$tree' $* wine '$bin/sensorcheck.exe' --tilt --lang $lang; echo \$? > '$scratch/$name.rc'; sleep 600"
  local step
  for step in 1 2 3; do
    wait_for "$name" "^$step\. " || return 1
    pose "${poses[step - 1]}"
    wait_below "$name" "$step" "${seen[step - 1]}" || return 1
    term send-keys -t "$name" Enter
  done
  wait_ended "$name"
  screen "$name" > "$scratch/$name.screen"
  term kill-session -t "$name"
  [ -s "$scratch/$name.rc" ] || { echo "--- $name did not end:"; cat "$scratch/$name.screen"; return 1; }
}

# expect NAME CODE TEXT...: the run's exit code, and each text on its screen.
expect() {
  local name=$1 code=$2
  shift 2
  local rc
  rc=$(cat "$scratch/$name.rc" 2>/dev/null || echo none)
  [ "$rc" = "$code" ] && pass "$name: exit code $code" || fail "$name: exit code $rc, not $code"
  local text
  for text in "$@"; do
    grep -qF -- "$text" "$scratch/$name.screen" && pass "$name: \"$text\"" || fail "$name: no \"$text\""
  done
}

# The setting that the check printed on a line of its own, as VARIABLE=VALUE.
printed_setting() {
  grep -E '^ +TAMBRILO_SENSOR_AXES=[^ ]+ *$' "$scratch/$1.screen" | head -n 1 | tr -d ' '
}

# The screens of a case whose checks failed.
show_screens() {
  local name
  for name in "$@"; do
    [ -f "$scratch/$name.screen" ] && { echo "--- $name's screen:"; cat "$scratch/$name.screen"; }
  done
  return 0
}

# A right machine: the right side lower makes y grow, the front edge lower x.
failures_before=$failures
if tilt_run right en 500,512 "x +0, y +0" 500,560 "x +0, y +48" 545,512 "x +45, y +0"; then
  expect right 0 "level: x +0, y +0, the window stays put — centred" \
    "right side lower: y +48, the window slides right — right" \
    "front edge lower: x +45, the window stays put — right" \
    "The axes are right" "(exit code 0)"
  grep -q "TAMBRILO_SENSOR_AXES=" "$scratch/right.screen" && fail "right: a setting is offered" || pass "right: no setting"
else
  fail "right: the run did not end"
fi
[ "$failures" -eq "$failures_before" ] || show_screens right

# x reversed: the front edge lower makes x fall. The setting printed, applied,
# makes the same machine right.
failures_before=$failures
if tilt_run x_reversed en 500,512 "x +0, y +0" 500,560 "x +0, y +48" 455,512 "x -45, y +0"; then
  expect x_reversed 15 "right side lower: y +48, the window slides right — right" \
    "front edge lower: x -45, the window stays put — reversed" \
    "The front-back tilt reads reversed" \
    "            export TAMBRILO_SENSOR_AXES=-x,y" \
    'wine reg add "HKCU\Environment" /v TAMBRILO_SENSOR_AXES /d -x,y /f' "(exit code 15)"
  setting=$(printed_setting x_reversed)
  [ "$setting" = "TAMBRILO_SENSOR_AXES=-x,y" ] && pass "x_reversed: prints $setting" ||
    fail "x_reversed: prints '$setting'"
  if [ -n "$setting" ] && tilt_run x_reversed_set en 500,512 "x +0, y +0" 500,560 "x +0, y +48" 455,512 \
    "x +45, y +0" "$setting"; then
    expect x_reversed_set 0 "axes: -x,y (TAMBRILO_SENSOR_AXES)" \
      "right side lower: y +48, the window slides right — right" \
      "front edge lower: x +45, the window stays put — right" "(exit code 0)"
  else
    fail "x_reversed: the run with the setting did not end"
  fi
else
  fail "x_reversed: the run did not end"
fi
[ "$failures" -eq "$failures_before" ] || show_screens x_reversed x_reversed_set

# x and y swapped: the right side lower moves x, the front edge lower y.
failures_before=$failures
if tilt_run swapped en 500,512 "x +0, y +0" 548,512 "x +48, y +0" 500,557 "x +0, y +45"; then
  expect swapped 15 "right side lower: x +48, the window stays put — swapped: the tilt reads on x" \
    "front edge lower: y +45, the window slides right — swapped: the tilt reads on y" \
    "The two tilts read on each other's axis" "(exit code 15)"
  setting=$(printed_setting swapped)
  [ "$setting" = "TAMBRILO_SENSOR_AXES=y,x" ] && pass "swapped: prints $setting" || fail "swapped: prints '$setting'"
  if [ -n "$setting" ] && tilt_run swapped_set en 500,512 "x +0, y +0" 548,512 "x +0, y +48" 500,557 \
    "x +45, y +0" "$setting"; then
    expect swapped_set 0 "right side lower: y +48, the window slides right — right" \
      "front edge lower: x +45, the window stays put — right" "(exit code 0)"
  else
    fail "swapped: the run with the setting did not end"
  fi
else
  fail "swapped: the run did not end"
fi
[ "$failures" -eq "$failures_before" ] || show_screens swapped swapped_set

# A tilt too small to tell: said, and no setting guessed.
failures_before=$failures
if tilt_run too_small en 500,512 "x +0, y +0" 500,520 "x +0, y +8" 545,512 "x +45, y +0"; then
  expect too_small 16 "right side lower: x +0, y +8, the window slides right — too small to tell" \
    "The check could not tell the axes" "(exit code 16)"
  grep -q "TAMBRILO_SENSOR_AXES=" "$scratch/too_small.screen" && fail "too_small: a setting is offered" ||
    pass "too_small: no setting"
else
  fail "too_small: the run did not end"
fi
[ "$failures" -eq "$failures_before" ] || show_screens too_small

# A machine that never comes to rest at the second step: the time-out is said
# as such, and nothing is guessed from it. The driver's file is rewritten in
# place, as the kernel's reads give a new value each time.
failures_before=$failures
# It wobbles until the check has moved on, however long that takes.
wobble() {
  local i=0
  while :; do
    i=$((i + 1))
    printf '(500,%s)\n' $((i % 2 ? 560 : 540)) | dd of="$hdaps/position" conv=notrunc status=none
    sleep 0.15
  done
}
pose 500,512
term new-session -d -s unsettled -x 100 -y 60 \
  "env TAMBRILO_SYSFS_ROOT='$tree' wine '$bin/sensorcheck.exe' --tilt --lang en; echo \$? > '$scratch/unsettled.rc'; sleep 600"
wobbler=
if wait_for unsettled '^1\. ' && wait_below unsettled 1 "x +0, y +0"; then
  term send-keys -t unsettled Enter
  if wait_for unsettled '^2\. '; then
    wobble &
    wobbler=$!
    wait_below unsettled 2 "y +" && term send-keys -t unsettled Enter
    if wait_for unsettled '^3\. '; then
      kill "$wobbler" 2>/dev/null || true
      wait "$wobbler" 2>/dev/null || true
      wobbler=
      pose 545,512
      wait_below unsettled 3 "x +45, y +0" && term send-keys -t unsettled Enter
    fi
  fi
fi
[ -z "$wobbler" ] || kill "$wobbler" 2>/dev/null || true
wait_ended unsettled
screen unsettled > "$scratch/unsettled.screen"
term kill-session -t unsettled
expect unsettled 16 "the readings did not settle within 15 s" "— not settled" "The check could not tell the axes" \
  "(exit code 16)"
[ "$failures" -eq "$failures_before" ] || show_screens unsettled

# In Japanese, the same steps and the same fix.
failures_before=$failures
if tilt_run japanese ja 500,512 "x +0, y +0" 500,560 "x +0, y +48" 455,512 "x -45, y +0"; then
  expect japanese 15 "手前の辺 (自分に近い側) を下げて" "右側を下げたとき: y +48、ウィンドウは右へ動きます ― 正しい向きです" \
    "手前の辺を下げたとき: x -45、ウィンドウは動きません ― 逆向きです" "前後の傾きが逆向きに読まれています" \
    "(終了コード 15)"
  [ "$(printed_setting japanese)" = "TAMBRILO_SENSOR_AXES=-x,y" ] && pass "japanese: prints the setting" ||
    fail "japanese: prints '$(printed_setting japanese)'"
else
  fail "japanese: the run did not end"
fi
[ "$failures" -eq "$failures_before" ] || show_screens japanese

# From a pipe no key can be pressed: it says that it needs a console, and exits 2.
pose 500,512
rc=0
printf '\n\n\n' | TAMBRILO_SYSFS_ROOT="$tree" wine "$bin/sensorcheck.exe" --tilt --lang en \
  > "$scratch/pipe.out" 2> "$scratch/pipe.err" || rc=$?
[ "$rc" = 2 ] && pass "pipe: exit code 2" || fail "pipe: exit code $rc, not 2"
grep -q "needs a console" "$scratch/pipe.out" && pass "pipe: says it needs a console" ||
  { fail "pipe: does not say it needs a console"; cat "$scratch/pipe.out"; }
grep -q "Put the machine" "$scratch/pipe.out" && fail "pipe: prompts all the same" || pass "pipe: no prompt"

# --tilt goes with --lang alone; the usage names it and its exit codes.
rc=0
wine "$bin/sensorcheck.exe" --tilt --seconds 5 --lang en < /dev/null > "$scratch/alone.out" 2>&1 || rc=$?
[ "$rc" = 2 ] && pass "--tilt --seconds: exit code 2" || fail "--tilt --seconds: exit code $rc, not 2"
grep -q -- '--tilt takes no other option than --lang, not "--seconds"' "$scratch/alone.out" &&
  pass "--tilt --seconds: said" || { fail "--tilt --seconds: not said"; cat "$scratch/alone.out"; }
wine "$bin/sensorcheck.exe" --help --lang en < /dev/null > "$scratch/help.out" 2>&1 || true
for text in "sensorcheck --tilt" "  --tilt          check the axes by hand" \
    "15  --tilt: the axes are reversed or swapped" "16  --tilt: no clear tilt was seen"; do
  grep -qF -- "$text" "$scratch/help.out" && pass "--help: \"$text\"" || fail "--help: no \"$text\""
done

# A library that is no TAMBRILO bridge (the stand-in, replaying a machine
# whose front-back axis is reversed): what is wrong is said, and that the
# library's own settings must fix it; no variable of the bridges is offered.
trace="$scratch/reversed.csv"
{
  echo "# TAMBRILO sensor trace 1: ms,result,PresentState,LatestRawAccelDataX,LatestRawAccelDataY,LatestAccelDataX,LatestAccelDataY,Temperature,LatestZeroG_X,LatestZeroG_Y"
  for ms in $(seq 0 100 40000); do
    x=512 y=512
    [ "$ms" -lt 8000 ] || y=560
    [ "$ms" -lt 16000 ] || { x=467 y=512; }
    echo "$ms,1,0,$x,$y,$x,$y,38,512,512"
  done
} > "$trace"
cp "$bin/SensorStandIn.dll" "$library"
failures_before=$failures
if tilt_run other_library en - "x +0, y +0" - "x +0, y +48" - "x -45, y +0" \
    TAMBRILO_SENSOR_CHANNEL=sensorcheck_tilt "TAMBRILO_SENSOR_REPLAY='Z:${trace//\//\\}'"; then
  expect other_library 15 "right side lower: y +48, the window slides right — right" \
    "front edge lower: x -45, the window stays put — reversed" "This library is not a TAMBRILO bridge" \
    "(exit code 15)"
  grep -q "TAMBRILO_SENSOR_AXES=" "$scratch/other_library.screen" && fail "other_library: a setting is offered" ||
    pass "other_library: no setting"
else
  fail "other_library: the run did not end"
fi
[ "$failures" -eq "$failures_before" ] || show_screens other_library

[ "$failures" -eq 0 ] && echo "tilt check: all passed" || echo "tilt check: $failures failed"
[ "$failures" -eq 0 ]
