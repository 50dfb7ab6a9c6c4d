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
cpu_seconds=10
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
# run's name) on the library now at the fixed path for cpu_seconds, then
# minimized, so that it takes no samples, for idle_seconds; prints "samples ns
# wakeups-per-s-of-others minimized-wakeups others-left main-ns", the others
# being every thread but the main one.
cpu_run() {
  local name=$1 channel="TambriloBench.$$.cpu.$1" pid first last before after ns0 ns1 main0 main1 m0 m1
  shift
  hold_start "CPU count ($name)" "$channel" "$@" || return 1
  before=$(switches "$pid")
  read -r ns0 main0 < <(run_ns "$pid")
  pause "$cpu_seconds"
  read -r ns1 main1 < <(run_ns "$pid")
  after=$(switches "$pid")
  echo minimize >&"${HOLD[1]}"
  last=$(hold_says)
  # The sampler stops 1 s after the last call.
  pause 2
  m0=$(switches "$pid")
  pause "$idle_seconds"
  m1=$(switches "$pid")
  hold_close "CPU count ($name)" || return 1
  awk -v pid="$pid" -v seconds="$cpu_seconds" -v idle="$idle_seconds" -v ns=$((ns1 - ns0)) -v main=$((main1 - main0)) \
      -v samples=$((${last#samples } - ${first#samples })) '
    FILENAME == ARGV[1] { b[$1] = $2; next }
    FILENAME == ARGV[2] { if ($1 != pid && ($1 in b)) others += ($2 - b[$1]) / seconds; next }
    FILENAME == ARGV[3] { m[$1] = $2; next }
    { if ($1 != pid) { left++; if ($1 in m) minimized += ($2 - m[$1]) / idle } }
    END { printf "%d %d %.1f %.1f %d %d\n", samples, ns, others, minimized, left, main }' \
    <(echo "$before") <(echo "$after") <(echo "$m0") <(echo "$m1")
}

# The bridges against the stand-in: CPU per sample of the whole program, the
# sampler's wake-ups against the device's rate, and none once the calls have
# stopped. The Windows bridge reads the fake Sensor API, in the program's own
# process, at the 10 reports a second that it asks for.
bridge_rows() {
  local standin hdaps iio windows wake
  echo "bench: CPU per sample, stand-in (steady)" >&2
  read -r -a standin < <(cpu_run standin)
  mv "$library" "$aside"
  cp "$bin/SensorBridgeLinux.dll" "$library"
  echo "bench: CPU per sample, Linux bridge on hdaps" >&2
  read -r -a hdaps < <(TAMBRILO_SYSFS_ROOT="$trees/hdaps" cpu_run hdaps)
  echo "bench: CPU per sample, Linux bridge on IIO" >&2
  read -r -a iio < <(TAMBRILO_SYSFS_ROOT="$trees/iio" cpu_run iio)
  cp "$bin/SensorBridgeWindows.dll" "$library"
  echo "bench: CPU per sample, Windows bridge on the fake Sensor API" >&2
  read -r -a windows < <(cpu_run windows --sensor-api)
  mv -f "$aside" "$library"
  echo "bench: bench_wake" >&2
  wake=$("$root/tools/wine-run.sh" "$WINEPREFIX" "$bin/bench_wake.exe" | tr -d '\r')
  # The bridge keeps no count of calls; the program's timer takes the same
  # samples a second on either library.
  awk -v s="${standin[*]}" -v h="${hdaps[*]}" -v i="${iio[*]}" -v w="${windows[*]}" -v seconds="$cpu_seconds" \
      -v wake="$wake" '
    function cpu(name, run, rate,   f, per, added, alone) {
      split(run, f, " ")
      per = f[2] / 1000 / samples
      # Figures without a target: a sampler that reads at the device rate
      # under Wine pays at least a wake-up a reading, against about a
      # millisecond of work of the program per sample.
      printf "CPU per sample (us), bridge on %s at %d/s vs stand-in\t%.1f\t%.1f\t%.3f\t\t\n",
             name, rate, per, floor, per / floor
      # In the same run, free of what changed on the machine between runs.
      printf "  same run: all threads vs the main thread alone\t%.1f\t%.1f\t%.3f\t\t\n",
             per, f[6] / 1000 / samples, f[2] / f[6]
      added = (f[2] - st[2]) / 1000 / (rate * seconds)
      printf "  CPU added per reading (us) vs one bare Sleep wake-up\t%.1f\t%.1f\t%.2f\t<= 1.5\t%s\n",
             added, wake, added / wake, added / wake <= 1.5 ? "yes" : "NO"
      # The threads other than the main one, on their own.
      alone = (f[2] - f[6]) / 1000 / (rate * seconds)
      printf "    the threads of the bridge alone, per reading\t%.1f\t%.1f\t%.2f\t\t\n", alone, wake, alone / wake
      # One for the sleep (a read of a file wakes nobody), and the round trips
      # of the refresh, in which the files are opened again.
      printf "  sampler wake-ups/s against the device rate\t%.1f\t%d readings/s\t%.2f\t<= 1 a reading + 10/s\t%s\n",
             f[3], rate, f[3] / rate, f[3] <= rate + 10 ? "yes" : "NO"
      printf "  sampler wake-ups/s once calls stopped (minimized)\t%.1f\t\t\t0\t%s\n", f[4], f[4] == 0 ? "yes" : "NO"
      printf "  bridge threads left once calls stopped\t%d\t\t\t0\t%s\n", f[5], f[5] == 0 ? "yes" : "NO"
    }
    BEGIN {
      split(s, st, " ")
      samples = st[1]
      floor = st[2] / 1000 / samples
      printf "  stand-in (steady): samples in %d s\t%d\t\t\t\t\n", seconds, samples
      cpu("hdaps", h, 20)
      cpu("IIO", i, 50)
      cpu("the Sensor API", w, 10)
    }' >> "$rows"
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
     "medians; took $((SECONDS - started)) s"
awk -F'\t' '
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
