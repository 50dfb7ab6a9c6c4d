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
# The screen as the terminal shows it, a line it wrapped as two.
raw_screen() { term capture-pane -p -t "$1" -S -300; }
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

# run_end NAME: keeps the screen of the run in the terminal NAME and ends the
# terminal; a run that has not ended fails its case (whose end shows the screen).
run_end() {
  screen "$1" > "$scratch/$1.screen"
  raw_screen "$1" > "$scratch/$1.raw"
  term kill-session -t "$1"
  [ -s "$scratch/$1.rc" ] || { fail "$1: the run did not end"; return 1; }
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
  term new-session -d -s "$name" -x "${columns:-100}" -y "${rows:-60}" \
    "env TAMBRILO_SYSFS_ROOT='$tree' $* wine '$bin/sensorcheck.exe' --tilt --lang $lang; echo \$? > '$scratch/$name.rc'; sleep 600"
  local step
  for step in 1 2 3; do
    wait_for "$name" "^$step\. " && pose "${poses[step - 1]}" &&
      wait_below "$name" "$step" "${seen[step - 1]}" || { run_end "$name"; return 1; }
    term send-keys -t "$name" Enter
  done
  wait_ended "$name"
  run_end "$name"
}

# check_run NAME ARGUMENTS...: the plain check in an 80x24 terminal, as a new
# user's is, on the tree in $run_tree; its screens and exit code as tilt_run's.
check_run() {
  local name=$1
  shift
  rm -f "$scratch/$name.rc"
  term new-session -d -s "$name" -x 80 -y 24 \
    "env TAMBRILO_SYSFS_ROOT='$run_tree' wine '$bin/sensorcheck.exe' $*; echo \$? > '$scratch/$name.rc'; sleep 600"
  wait_ended "$name"
  run_end "$name"
}

# The rows of a screen in console columns (a wide character two), a row
# that the console filled to its edge (80 columns unless given) joined with
# the next: the lines that the console wrapped, whole again. With "wrapped"
# first, only those.
console_rows() {
  local only=
  [ "$1" != wrapped ] || { only=1; shift; }
  python3 -c '
import sys, unicodedata
width = lambda row: sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in row)
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")
line, joined = "", 0
for row in rows:
    line += row
    joined += 1
    if width(row) < int(sys.argv[2]):
        if not sys.argv[3] or joined > 1:
            print(line)
        line, joined = "", 0
' "$1" "${2:-80}" "$only"
}

# laid_out NAME PATTERN COUNT: no line of the run reached the console's edge
# (the check writes 79 columns at most; a full row is a line that the console
# wrapped) but a command wider than the line, which stands unbroken at the
# margin; and each live line (PATTERN, grep -E) was written over in place: at
# most COUNT of them stay on the screen.
laid_out() {
  local name=$1 pattern=$2 count=$3 wrapped kept
  wrapped=$(console_rows wrapped "$scratch/$name.raw" | grep -cvE '^(WINEPREFIX=|echo [0-9.]+ \| sudo tee )' || true)
  [ "$wrapped" = 0 ] && pass "$name: every line within 80 columns but long commands" ||
    fail "$name: $wrapped lines wrapped by the console"
  kept=$(grep -cE -- "$pattern" "$scratch/$name.raw" || true)
  [ "$kept" -le "$count" ] && pass "$name: $kept live lines kept (of at most $count)" ||
    fail "$name: $kept live lines kept, not at most $count"
}

# whole NAME LINE...: each command on a line of its own, whole.
whole() {
  local name=$1 line
  shift
  for line in "$@"; do
    console_rows "$scratch/$name.raw" | sed 's/^ *//; s/ *$//' | grep -qxF -- "$line" &&
      pass "$name: \"$line\" whole on its line" || fail "$name: \"$line\" not whole on a line of its own"
  done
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

# A case's checks begin; at their end the screens of its runs are shown
# where any of them failed.
begin_case() {
  failures_before=$failures
}
end_case() {
  [ "$failures" -eq "$failures_before" ] || show_screens "$@"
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
begin_case
if tilt_run right en 500,512 "x +0, y +0" 500,560 "x +0, y +48" 545,512 "x +45, y +0"; then
  expect right 0 "level: x +0, y +0, the window stays put — centred" \
    "right side lower: y +48, the window slides right — right" \
    "front edge lower: x +45, the window stays put — right" \
    "The axes are right" "(exit code 0)"
  grep -q "TAMBRILO_SENSOR_AXES=" "$scratch/right.screen" && fail "right: a setting is offered" || pass "right: no setting"
fi
end_case right

# x reversed: the front edge lower makes x fall. The setting printed, applied,
# makes the same machine right.
begin_case
if tilt_run x_reversed en 500,512 "x +0, y +0" 500,560 "x +0, y +48" 455,512 "x -45, y +0"; then
  expect x_reversed 15 "right side lower: y +48, the window slides right — right" \
    "front edge lower: x -45, the window stays put — reversed" \
    "The front-back tilt reads reversed" \
    "  export TAMBRILO_SENSOR_AXES=-x,y" "(exit code 15)"
  setting=$(printed_setting x_reversed)
  [ "$setting" = "TAMBRILO_SENSOR_AXES=-x,y" ] && pass "x_reversed: prints $setting" ||
    fail "x_reversed: prints '$setting'"
  if [ -n "$setting" ] && tilt_run x_reversed_set en 500,512 "x +0, y +0" 500,560 "x +0, y +48" 455,512 \
    "x +45, y +0" "$setting"; then
    expect x_reversed_set 0 "axes: -x,y" \
      "right side lower: y +48, the window slides right — right" \
      "front edge lower: x +45, the window stays put — right" "(exit code 0)"
  fi
fi
end_case x_reversed x_reversed_set

# x and y swapped: the right side lower moves x, the front edge lower y.
begin_case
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
  fi
fi
end_case swapped swapped_set

# A tilt too small to tell: said, and no setting guessed.
begin_case
if tilt_run too_small en 500,512 "x +0, y +0" 500,520 "x +0, y +8" 545,512 "x +45, y +0"; then
  expect too_small 16 "right side lower: x +0, y +8, the window slides right — too small to tell" \
    "The check could not tell the axes" "(exit code 16)"
  grep -q "TAMBRILO_SENSOR_AXES=" "$scratch/too_small.screen" && fail "too_small: a setting is offered" ||
    pass "too_small: no setting"
fi
end_case too_small

# A machine that never comes to rest at the second step: the time-out is said
# as such, and nothing is guessed from it. The driver's file is rewritten in
# place, as the kernel's reads give a new value each time.
begin_case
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
run_end unsettled
expect unsettled 16 "the readings did not settle within 15 s" "— not settled" "The check could not tell the axes" \
  "(exit code 16)"
end_case unsettled

# In Japanese, the same steps and the same fix.
begin_case
if tilt_run japanese ja 500,512 "x +0, y +0" 500,560 "x +0, y +48" 455,512 "x -45, y +0"; then
  expect japanese 15 "手前の辺 (自分に近い側) を下げて" "右側を下げたとき: y +48 → ウィンドウは右へ動きます (正しい向きです)" \
    "手前の辺を下げたとき: x -45 → ウィンドウは動きません (逆向きです)" "前後の傾きが逆向きに読まれています" \
    "(終了コード 15)"
  [ "$(printed_setting japanese)" = "TAMBRILO_SENSOR_AXES=-x,y" ] && pass "japanese: prints the setting" ||
    fail "japanese: prints '$(printed_setting japanese)'"
fi
end_case japanese

# An 80x24 terminal, as a new user's is, in either language: the live reading
# and the settling line rewritten in place, nothing wrapped by the terminal,
# and the setting and its commands each whole on a line of its own.
for lang in en ja; do
  begin_case
  if columns=80 rows=24 tilt_run "small_$lang" "$lang" 500,512 "x +0, y +0" 500,560 "x +0, y +48" 455,512 \
    "x -45, y +0"; then
    expect "small_$lang" 15
    laid_out "small_$lang" 'now: x|waiting for the readings|settled: x|現在の値: x|落ち着くのを待って|落ち着きました' 3
    # The user's own prefix goes with the command.
    whole "small_$lang" "TAMBRILO_SENSOR_AXES=-x,y" "export TAMBRILO_SENSOR_AXES=-x,y" \
      "WINEPREFIX='$prefix' wine reg add \"HKCU\\Environment\" /v TAMBRILO_SENSOR_AXES /d -x,y /f"
  fi
  end_case "small_$lang"
done

# The launcher's settings file and the user's own prefix named in the advice.
begin_case
if columns=80 rows=24 tilt_run settings_file en 500,512 "x +0, y +0" 500,560 "x +0, y +48" 455,512 "x -45, y +0" \
    TAMBRILO_SETTINGS_FILE=/home/user/.config/tambrilo/environment; then
  expect settings_file 15 "TAMBRILO's settings file" "offering to save it"
  whole settings_file /home/user/.config/tambrilo/environment "TAMBRILO_SENSOR_AXES=-x,y"
  grep -q "wine reg add" "$scratch/settings_file.raw" && fail "settings_file: a wine reg add command" ||
    pass "settings_file: no wine reg add command"
fi
end_case settings_file
# A sensor in the lid: level reads a full g on x; the side tilt is judged on
# its own, and the third axis is pointed at.
begin_case
if columns=80 rows=24 tilt_run lid en 344,512 "x -156, y +0" 344,560 "y +48" 344,512 "x -156, y +0"; then
  expect lid 0 "half a g or more" "— not judged" "put z (or -z)" "The left-right tilt is right"
fi
end_case lid

# The plain check at 80x24: its progress line rewritten in place, its advice
# within the width, each command whole on its line; a command wider than the
# line stands unbroken at the margin. The bridge on hdaps, on no device, and
# on a slow IIO device.
run_tree=$tree
pose 500,512
for lang in en ja; do
  begin_case
  if check_run "progress_$lang" --seconds 3 --lang "$lang"; then
    # The fake driver's file holds still: frozen.
    expect "progress_$lang" 9
    laid_out "progress_$lang" ' s: .* of .* calls|秒: .*回' 1
  fi
  end_case "progress_$lang"
done
run_tree="$scratch/empty"
mkdir -p "$run_tree"
for lang in en ja; do
  begin_case
  if check_run "modules_$lang" --describe --lang "$lang"; then
    expect "modules_$lang" 7
    laid_out "modules_$lang" '^$' 100
    whole "modules_$lang" "sudo modprobe hdaps" "sudo modprobe applesmc" "sudo modprobe hp_accel" \
      "sudo modprobe hid_sensor_accel_3d"
  fi
  end_case "modules_$lang"
done
run_tree="$scratch/slow"
slow="$run_tree/sys/bus/iio/devices/iio:device0"
mkdir -p "$slow"
echo bmc150_accel > "$slow/name"
echo 0 > "$slow/in_accel_x_raw"
echo 0 > "$slow/in_accel_y_raw"
echo 1000 > "$slow/in_accel_z_raw"
echo 0.009582 > "$slow/in_accel_scale"
echo 1 > "$slow/sampling_frequency"
echo "1 5 12.5 50" > "$slow/sampling_frequency_available"
for lang in en ja; do
  begin_case
  if check_run "rate_$lang" --describe --lang "$lang"; then
    command="echo 12.5 | sudo tee $slow/sampling_frequency"
    console_rows "$scratch/rate_$lang.raw" | grep -qxF -- "$command" && pass "rate_$lang: the long command unbroken" ||
      fail "rate_$lang: no unbroken \"$command\""
    laid_out "rate_$lang" '^$' 100
  fi
  end_case "rate_$lang"
done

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
grep -q -- '--tilt goes only with --lang and --result, not "--seconds"' "$scratch/alone.out" &&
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
begin_case
if tilt_run other_library en - "x +0, y +0" - "x +0, y +48" - "x -45, y +0" \
    TAMBRILO_SENSOR_CHANNEL=sensorcheck_tilt "TAMBRILO_SENSOR_REPLAY='Z:${trace//\//\\}'"; then
  expect other_library 15 "right side lower: y +48, the window slides right — right" \
    "front edge lower: x -45, the window stays put — reversed" "This library is not a TAMBRILO bridge" \
    "(exit code 15)"
  grep -q "TAMBRILO_SENSOR_AXES=" "$scratch/other_library.screen" && fail "other_library: a setting is offered" ||
    pass "other_library: no setting"
fi
end_case other_library

[ "$failures" -eq 0 ] && echo "tilt check: all passed" || echo "tilt check: $failures failed"
[ "$failures" -eq 0 ]
