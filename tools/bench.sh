#!/bin/bash
# Sets up what is missing, builds, and runs the benchmarks under Wine on a
# private Xvfb display; prints one table of the figures. Usage: tools/bench.sh
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }
started=$SECONDS

"$root/tools/setup.sh"
# shellcheck source=tools/prefix-lock.sh
. "$root/tools/prefix-lock.sh"
hold_prefix "$build" bench
# The build also installs the stand-in as Sensor.DLL in the prefix.
TAMBRILO_BUILD_DIR="$build" "$root/tools/build.sh"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
bin="$build/bin"
library="$WINEPREFIX/drive_c/windows/system32/Sensor.DLL"
aside="$build/Sensor.DLL.bench-aside"
# Left behind only by a run that was killed outright; the build has just put
# the library back.
rm -f "$aside"
idle_seconds=10
# The bridges' CPU is measured in rounds, each one run of every library and of
# the bare wake-up in turn, so that a cost found as the difference of two runs
# is taken from runs side by side in time.
cpu_seconds=5
rounds="${TAMBRILO_BENCH_ROUNDS:-5}"
[[ "$rounds" =~ ^[1-9][0-9]?$ ]] || { echo "bench: TAMBRILO_BENCH_ROUNDS must be 1 to 99, not '$rounds'" >&2; exit 2; }
trees="$build/bench-trees"

# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"
start_private_display
rows=$(mktemp)
cleanup() {
  wineserver -k 2>/dev/null || true
  # The library goes back also when a run failed while it was out.
  if [ -f "$aside" ]; then mv -f "$aside" "$library"; fi
  stop_private_display
  rm -f "$rows"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
wineserver -k 2>/dev/null || true

# The median of a list of numbers split by spaces, for the awk programs below.
awk_median='
  function median(list,   v, n, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }'

# One row of the table: measurement, value, floor or start, ratio, target, met.
row() {
  local IFS=$'\t'
  echo "$*" >> "$rows"
}

# Sleeps in a way that a signal interrupts, so that the clean-up runs at once.
pause() {
  sleep "$1" &
  wait $!
}

# Runs one benchmark program under Wine with a stand-in channel of its own;
# its rows join the table. Waited for in the background, as pause does.
run_bench() {
  echo "bench: $1" >&2
  (TAMBRILO_SENSOR_CHANNEL="TambriloBench.$$.$1" \
     "$root/tools/wine-run.sh" "$WINEPREFIX" "$bin/$1.exe" | tr -d '\r' >> "$rows") &
  wait $!
}

# The Unix process of the TAMBRILO.exe that uses that stand-in channel: the
# channel's name is in the environment that it got from Wine.
tambrilo_pid() {
  local pid
  for pid in $(pgrep -f 'TAMBRILO\.exe' || true); do
    # Processes that ended since pgrep saw them have no environment left.
    if { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qx "TAMBRILO_SENSOR_CHANNEL=$1"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# "TID COUNT" for each thread of the process: how often it went to sleep, and
# so was woken again.
switches() {
  local task
  for task in /proc/"$1"/task/*; do
    echo "${task##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null || echo 0)"
  done
}

# Reads one line of the holding program's answers, without the carriage
# return that Wine's console output adds.
hold_says() {
  local line=
  read -r -t 60 -u "${HOLD[0]}" line || true
  echo "${line%$'\r'}"
}

# Starts bench_idle.exe (given the arguments after the first two) with its own
# stand-in channel, sets pid to its TAMBRILO.exe, and once past the first paint
# and whatever the window's showing brings, first to the samples so far.
hold_start() {
  local what=$1 channel=$2
  shift 2
  coproc HOLD { TAMBRILO_SENSOR_CHANNEL="$channel" "$root/tools/wine-run.sh" "$WINEPREFIX" "$bin/bench_idle.exe" "$@"; }
  if [ "$(hold_says)" != ready ] || ! pid=$(tambrilo_pid "$channel"); then
    echo "bench: TAMBRILO.exe did not start for the $what" >&2
    return 1
  fi
  pause 2
  echo count >&"${HOLD[1]}"
  first=$(hold_says)
}

# Closes the program that hold_start started and waits for its holder.
hold_close() {
  echo close >&"${HOLD[1]}"
  hold_says > /dev/null
  if [ "$(hold_says)" != closed ]; then
    echo "bench: TAMBRILO.exe did not close after the $1" >&2
    return 1
  fi
  wait "$HOLD_PID" || true
}

# Holds TAMBRILO.exe open and alone for idle_seconds (through bench_idle.exe)
# and adds rows of its threads' wake-ups per second, the main thread (the
# process's first) against the samples taken meanwhile, and of the others.
idle_wakeups() {
  local label=$1 target=$2 want=$3 channel="TambriloBench.$$.idle.$4"
  local pid before after first last
  echo "bench: idle wake-ups, $label" >&2
  hold_start "idle count ($label)" "$channel" || return 1
  before=$(switches "$pid")
  pause "$idle_seconds"
  after=$(switches "$pid")
  echo count >&"${HOLD[1]}"
  last=$(hold_says)
  hold_close "idle count ($label)" || return 1

  awk -v pid="$pid" -v seconds="$idle_seconds" -v label="$label" -v target="$target" -v want="$want" \
      -v samples=$((${last#samples } - ${first#samples })) '
    NR == FNR { before[$1] = $2; next }
    { rate = ($2 - before[$1]) / seconds
      if ($1 == pid) main = rate; else { others += rate; count++ } }
    END {
      ok = (want == "none") ? (main == 0) : (main > 0)
      printf "idle wake-ups/s, %s: main thread\t%.1f\t%.1f samples/s\t\t%s\t%s\n",
             label, main, samples / seconds, target, ok ? "yes" : "NO"
      printf "  other threads (%d)\t%.1f\t\t\t\t\n", count, others
    }' <(echo "$before") <(echo "$after") >> "$rows"
}

# Fake sysfs trees for the Linux bridge: hdaps at its mainline rate of 20
# readings a second, and an IIO accelerometer at 50.
make_bench_trees() {
  local hdaps="$trees/hdaps/sys/devices/platform/hdaps" iio="$trees/iio/sys/bus/iio/devices/iio:device0"
  rm -rf "$trees"
  mkdir -p "$hdaps" "$iio"
  printf '(500,512)\n' > "$hdaps/position"
  printf '(500,512)\n' > "$hdaps/calibrate"
  printf '40\n' > "$hdaps/temp1"
  printf '0\n' > "$iio/in_accel_x_raw"
  printf '0\n' > "$iio/in_accel_y_raw"
  printf '1000\n' > "$iio/in_accel_z_raw"
  printf '0.009806650\n' > "$iio/in_accel_scale"
  printf '50\n' > "$iio/sampling_frequency"
}

# Nanoseconds that the process's threads have run so far, then those of its
# main thread alone.
run_ns() {
  local task sum=0 ns
  for task in /proc/"$1"/task/*; do
    ns=$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)
    sum=$((sum + ns))
  done
  echo "$sum $(cut -d' ' -f1 "/proc/$1/task/$1/schedstat")"
}

# Runs TAMBRILO.exe (held by bench_idle.exe, given the arguments after the
# run's name and whether to count it minimized) on the library now at the
# fixed path for cpu_seconds, then, when asked, minimized, so that it takes no
# samples, for idle_seconds; prints "samples ns wakeups-per-s-of-others
# minimized-wakeups others-left main-ns", the others being every thread but
# the main one (the minimized figures "-" when not counted).
cpu_run() {
  local name=$1 minimized=$2 channel="TambriloBench.$$.cpu.$1" pid first last before after ns0 ns1 main0 main1
  local m0='' m1=''
  shift 2
  hold_start "CPU count ($name)" "$channel" "$@" || return 1
  before=$(switches "$pid")
  read -r ns0 main0 < <(run_ns "$pid")
  pause "$cpu_seconds"
  read -r ns1 main1 < <(run_ns "$pid")
  after=$(switches "$pid")
  echo minimize >&"${HOLD[1]}"
  last=$(hold_says)
  if [ "$minimized" = count ]; then
    # The sampler stops 1 s after the last call.
    pause 2
    m0=$(switches "$pid")
    pause "$idle_seconds"
    m1=$(switches "$pid")
  fi
  hold_close "CPU count ($name)" || return 1
  awk -v pid="$pid" -v seconds="$cpu_seconds" -v idle="$idle_seconds" -v ns=$((ns1 - ns0)) -v main=$((main1 - main0)) \
      -v samples=$((${last#samples } - ${first#samples })) -v counted="$([ -n "$m0" ] && echo 1 || echo 0)" '
    FILENAME == ARGV[1] { b[$1] = $2; next }
    FILENAME == ARGV[2] { if ($1 != pid && ($1 in b)) others += ($2 - b[$1]) / seconds; next }
    FILENAME == ARGV[3] { m[$1] = $2; next }
    { if ($1 != pid) { left++; if ($1 in m) minimized += ($2 - m[$1]) / idle } }
    END {
      if (counted) printf "%d %d %.1f %.1f %d %d\n", samples, ns, others, minimized, left, main
      else printf "%d %d %.1f - - %d\n", samples, ns, others, main
    }' <(echo "$before") <(echo "$after") <(echo "$m0") <(echo "$m1")
}

# The bridges against the stand-in: CPU per sample of the whole program, the
# sampler's wake-ups against the device's rate, and none once the calls have
# stopped (counted in the first round). The Windows bridge reads the fake
# Sensor API, in the program's own process, at the 10 reports a second that it
# asks for. Each round runs the stand-in, the bridge on hdaps, on IIO, on the
# fake Sensor API and the bare wake-up, one after the other.
bridge_rows() {
  local round minimized runs=()
  # take NAME COMMAND...: one run's figures, under its name.
  take() {
    local name=$1 figures
    shift
    figures=$("$@") || return 1
    runs+=("$name $figures")
  }
  bare_wake() { "$root/tools/wine-run.sh" "$WINEPREFIX" "$bin/bench_wake.exe" | tr -d '\r'; }
  for round in $(seq 1 "$rounds"); do
    minimized=skip
    [ "$round" != 1 ] || minimized=count
    echo "bench: CPU per sample, round $round of $rounds: stand-in, hdaps, IIO, Sensor API, bare wake-up" >&2
    take standin cpu_run standin "$minimized"
    mv "$library" "$aside"
    cp "$bin/SensorBridgeLinux.dll" "$library"
    TAMBRILO_SYSFS_ROOT="$trees/hdaps" take hdaps cpu_run hdaps "$minimized"
    TAMBRILO_SYSFS_ROOT="$trees/iio" take iio cpu_run iio "$minimized"
    cp "$bin/SensorBridgeWindows.dll" "$library"
    take windows cpu_run windows "$minimized" --sensor-api
    mv -f "$aside" "$library"
    take wake bare_wake
  done
  # The bridge keeps no count of calls; the program's timer takes the same
  # samples a second on either library, counted on the stand-in in each round.
  printf '%s\n' "${runs[@]}" | awk -v seconds="$cpu_seconds" -v rounds="$rounds" "$awk_median"'
    function add(list, x) { return list == "" ? x : list " " x }
    # A row of rounds, which the table judges by their upper end.
    function rounds_row(what, against, scale, limit, target, list) {
      printf "rounds\t%s\t%s\t%g\t%g\t%s\t%s\n", what, against, scale, limit, target, list
    }
    $1 == "standin" { r++; samples[r] = $2; st[r] = $3; next }
    $1 == "wake" { wake = add(wake, $2); next }
    { name[$1] = 1; ns[$1, r] = $3; others[$1, r] = $4; main[$1, r] = $7
      if ($5 != "-") { minimized[$1] = $5; left[$1] = $6 } }
    function cpu(key, label, rate,   i, per, mains, added, alone, wakes, floor, bare, floors) {
      for (i = 1; i <= r; i++) {
        per = add(per, ns[key, i] / 1000 / samples[i])
        mains = add(mains, main[key, i] / 1000 / samples[i])
        floors = add(floors, st[i] / 1000 / samples[i])
        added = add(added, (ns[key, i] - st[i]) / 1000 / (rate * seconds))
        alone = add(alone, (ns[key, i] - main[key, i]) / 1000 / (rate * seconds))
        wakes = add(wakes, others[key, i])
      }
      floor = median(floors)
      bare = median(wake)
      # Figures without a target: a sampler that reads at the device rate
      # under Wine pays at least a wake-up a reading, against about a
      # millisecond of work of the program per sample.
      printf "CPU per sample (us), bridge on %s at %d/s vs stand-in\t%.1f\t%.1f\t%.3f\t\t\n",
             label, rate, median(per), floor, median(per) / floor
      # In the same run, free of what changed on the machine between runs.
      printf "  same run: all threads vs the main thread alone\t%.1f\t%.1f\t%.3f\t\t\n",
             median(per), median(mains), median(per) / median(mains)
      rounds_row("  CPU added per reading (us) vs one bare Sleep wake-up", sprintf("%.1f", bare), bare, 1.5 * bare,
                 "<= 1.5", added)
      # The threads other than the main one, on their own, in the same run.
      rounds_row("    the threads of the bridge alone, per reading", sprintf("%.1f", bare), bare, -1, "", alone)
      # One for the sleep (a read of a file wakes nobody), and the round trips
      # of the refresh, in which the files are opened again.
      rounds_row("  sampler wake-ups/s against the device rate", rate " readings/s", rate, rate + 10,
                 "<= 1 a reading + 10/s", wakes)
      printf "  sampler wake-ups/s once calls stopped (minimized)\t%.1f\t\t\t0\t%s\n", minimized[key],
             minimized[key] == 0 ? "yes" : "NO"
      printf "  bridge threads left once calls stopped\t%d\t\t\t0\t%s\n", left[key], left[key] == 0 ? "yes" : "NO"
    }
    END {
      printf "  stand-in (steady): samples in %d s, median of %d rounds\t%d\t\t\t\t\n", seconds, rounds,
             median(samples_list())
      cpu("hdaps", "hdaps", 20)
      cpu("iio", "IIO", 50)
      cpu("windows", "the Sensor API", 10)
    }
    function samples_list(   i, list) { for (i = 1; i <= r; i++) list = add(list, samples[i]); return list }
  ' >> "$rows"
}

row "measurement" "value" "floor / at start" "ratio" "target" "met"
run_bench bench_paint
run_bench bench_startup
run_bench bench_footprint
mv "$library" "$aside"
idle_wakeups "library missing" 0 none missing
mv "$aside" "$library"
idle_wakeups "library present (proof)" "> 0, 10 ticks/s" some present
make_bench_trees
bridge_rows
# The sensor check writes its hostile files at the fixed path, the stand-in put aside meanwhile.
mv "$library" "$aside"
run_bench bench_judge
mv -f "$aside" "$library"

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "TAMBRILO benchmarks: $cpu, $(nproc) cores, Debian $(cat /etc/debian_version), $(wine --version);" \
     "medians; \"at most\": the upper end of $rounds rounds; took $((SECONDS - started)) s"
# A row of rounds (a cost found as the difference of two runs, one figure a
# round) shows their median and spread (the median distance of the rounds
# from their median, which one disturbed round does not sway) and is judged
# by its upper end, the median plus the spread and never below zero: what a
# user can rely on. "yes" when even the upper end is within the limit, "NO"
# when even the lower end is past it, "noisy" when the spread leaves it open.
awk -F'\t' -v OFS='\t' "$awk_median"'
  function judge(what, against, scale, limit, target, list,   v, n, i, mid, distances, spread, upper, met) {
    mid = median(list)
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) distances = distances " " (v[i] > mid ? v[i] - mid : mid - v[i])
    spread = median(distances)
    upper = mid + spread < 0 ? 0 : mid + spread
    if (limit < 0) met = ""
    else if (upper <= limit) met = "yes"
    else if (mid - spread > limit) met = "NO"
    else met = "noisy"
    return what OFS sprintf("at most %.1f (median %.1f, spread %.1f)", upper, mid, spread) OFS against OFS \
           (scale > 0 ? sprintf("%.2f", upper / scale) : "") OFS target OFS met
  }
  $1 == "rounds" { $0 = judge($2, $3, $4, $5, $6, $7) }
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) }
    if (NF > columns) columns = NF }
  END {
    for (r = 1; r <= NR; r++) {
      line = ""
      for (i = 1; i <= columns; i++) line = line sprintf("%-" width[i] "s  ", cell[r, i])
      sub(/ +$/, "", line)
      print line
    }
  }' "$rows"
