#!/bin/bash
# Sets up what is missing, builds, and runs the benchmarks under Wine on a
# private Xvfb display; prints one table of the figures. Usage: tools/bench.sh
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }
started=$SECONDS

"$root/tools/setup.sh"
# The build also installs the stand-in as Sensor.DLL in the prefix.
"$root/tools/build.sh" "$build"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
bin="$build/bin"
library="$WINEPREFIX/drive_c/windows/system32/Sensor.DLL"
aside="$build/Sensor.DLL.bench-aside"
# Left behind only by a run that was killed outright; the build has just put
# the library back.
rm -f "$aside"
idle_seconds=10
cpu_seconds=8
cpu_rounds=3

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

# Holds TAMBRILO.exe open and alone for idle_seconds (through bench_idle.exe)
# and adds rows of its threads' wake-ups per second, the main thread (the
# process's first) against the samples taken meanwhile, and of the others.
idle_wakeups() {
  local label=$1 target=$2 want=$3 channel="TambriloBench.$$.idle.$4"
  local pid before after first last
  echo "bench: idle wake-ups, $label" >&2
  coproc HOLD { TAMBRILO_SENSOR_CHANNEL="$channel" "$root/tools/wine-run.sh" "$WINEPREFIX" "$bin/bench_idle.exe"; }
  if [ "$(hold_says)" != ready ] || ! pid=$(tambrilo_pid "$channel"); then
    echo "bench: TAMBRILO.exe did not start for the idle count ($label)" >&2
    return 1
  fi
  # Past the first paint and whatever the window's showing brings.
  pause 2
  echo count >&"${HOLD[1]}"
  first=$(hold_says)
  before=$(switches "$pid")
  pause "$idle_seconds"
  after=$(switches "$pid")
  echo close >&"${HOLD[1]}"
  last=$(hold_says)
  if [ "$(hold_says)" != closed ]; then
    echo "bench: TAMBRILO.exe did not close after the idle count ($label)" >&2
    return 1
  fi
  wait "$HOLD_PID" || true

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

# Nanoseconds that the process's threads have spent on a CPU so far.
cpu_ns() {
  local sum=0 run task
  for task in /proc/"$1"/task/*; do
    read -r run _ < "$task/schedstat" 2>/dev/null || continue
    sum=$((sum + run))
  done
  echo "$sum"
}

# Holds TAMBRILO.exe through bench_idle.exe (given the rest of the arguments)
# for cpu_seconds after a pause for its start, and prints the nanoseconds its
# threads spent on a CPU meanwhile and the stand-in's samples taken.
cpu_span() {
  local channel="TambriloBench.$$.cpu.$1" pid before after first last
  shift
  coproc HOLD { TAMBRILO_SENSOR_CHANNEL="$channel" "$root/tools/wine-run.sh" "$WINEPREFIX" "$bin/bench_idle.exe" "$@"; }
  if [ "$(hold_says)" != ready ] || ! pid=$(tambrilo_pid "$channel"); then
    echo "bench: TAMBRILO.exe did not start for the CPU count" >&2
    return 1
  fi
  pause 2
  echo count >&"${HOLD[1]}"
  first=$(hold_says)
  before=$(cpu_ns "$pid")
  pause "$cpu_seconds"
  after=$(cpu_ns "$pid")
  echo close >&"${HOLD[1]}"
  last=$(hold_says)
  if [ "$(hold_says)" != closed ]; then
    echo "bench: TAMBRILO.exe did not close after the CPU count" >&2
    return 1
  fi
  wait "$HOLD_PID" || true
  echo "$((after - before)) $((${last#samples } - ${first#samples }))"
}

# CPU per sample of the program with the Windows bridge at the fixed path,
# over the fake Sensor API, against the stand-in in its steady mode, in turns.
# The stand-in counts the samples; the program takes them on its timer, so
# the bridge's runs take as many a second.
bridge_cpu() {
  local round spans standin bridge
  echo "bench: CPU per sample, Windows bridge and stand-in" >&2
  spans=$(mktemp)
  for round in $(seq "$cpu_rounds"); do
    standin=$(cpu_span "standin.$round")
    cp "$library" "$aside"
    cp "$bin/SensorBridgeWindows.dll" "$library"
    bridge=$(cpu_span "bridge.$round" --sensor-api)
    mv -f "$aside" "$library"
    echo "$standin $bridge" >> "$spans"
  done
  awk -v seconds="$cpu_seconds" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { n++; rate[n] = $2 / seconds; s[n] = $1 / 1000 / $2; b[n] = $3 / 1000 / $2 }
    END {
      sm = median(s, n); bm = median(b, n); ratio = bm / sm
      printf "CPU per sample (us): Windows bridge vs stand-in, steady\t%.1f\t%.1f\t%.3f\t<= 1.10\t%s\n",
             bm, sm, ratio, ratio <= 1.10 ? "yes" : "NO"
      printf "  samples/s taken by the program (the stand-in'"'"'s count)\t%.1f\t\t\t\t\n", median(rate, n)
    }' "$spans" >> "$rows"
  rm -f "$spans"
}

row "measurement" "value" "floor / at start" "ratio" "target" "met"
run_bench bench_paint
run_bench bench_startup
run_bench bench_footprint
mv "$library" "$aside"
idle_wakeups "library missing" 0 none missing
mv "$aside" "$library"
idle_wakeups "library present (proof)" "> 0, 10 ticks/s" some present
bridge_cpu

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
