#!/bin/bash
# Runs the tests that wait for windows, dialogs, prompts, prefixes and files
# (the launcher's, the tilt check's, the end-to-end, main-window, font and
# release tests) round after round on a machine made hostile: beside busy
# loops on half its cores, beside a whole test run in a second clone, and
# while a login session comes and goes (/run/user/UID made and removed, in a
# mount namespace of this script's own, so that no other program sees it).
# Prints each round's result and time, and a line of figures for each
# condition; fails when a round fails.
# Usage: tools/stress.sh [--rounds N] [CONDITION...]   (busy, clone, login; all three unless named)
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
entries='^(package_launcher|sensorcheck_tilt|test_end_to_end|test_end_to_end_win64|test_main_window|'
entries+='test_prefix_fonts|test_prefix_fonts_ja|test_release_win32|test_release_win64|test_release_ja)$'
log="$build/stress"
rounds=3
helpers=()

end_helpers() {
  local pid
  for pid in "${helpers[@]}"; do
    kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
  done
  for pid in "${helpers[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  helpers=()
  # Wine's servers leave their process group: the second run's go by their prefixes.
  local prefix
  for prefix in "$clone"/build/wineprefix*/ "$clone"/build/prefixes/*/; do
    [ ! -d "$prefix" ] || TMPDIR="$clone/build/tmp" WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
}
trap end_helpers EXIT

# Starts a command in a process group of its own, to be ended with the condition.
beside() {
  setsid "$@" &
  helpers+=("$!")
}

busy_loops() {
  for _ in $(seq 1 $(($(nproc) / 2))); do
    beside bash -c 'while :; do :; done'
  done
}

clone="$build/stress-clone"

# A second clone of this commit, its whole test run started again whenever it ends.
second_run() {
  [ -d "$clone/.git" ] || git clone -q "$root" "$clone"
  git -C "$clone" fetch -q "$root" HEAD && git -C "$clone" checkout -q --detach FETCH_HEAD
  beside bash -c "cd '$clone' && while :; do tools/test.sh >'$log/clone-run.log' 2>&1 || true; done"
}

# A login session's runtime folder, there for 3 s, gone for 3 s, in this
# script's namespace; the rounds run in it.
login_session() {
  local runtime
  runtime="/run/user/$(id -u)"
  beside bash -c "while :; do mkdir -p '$runtime'; sleep 3; rm -rf '$runtime'; sleep 3; done"
}

# round CONDITION N: one run of the entries; their output in the log folder.
round() {
  local out="$log/$1-$2.log" start status=0
  start=$SECONDS
  TAMBRILO_BUILD_DIR="$build" "$root/tools/test.sh" -R "$entries" >"$out" 2>&1 || status=$?
  local took=$((SECONDS - start)) summary
  summary=$(grep -E "tests passed" "$out" || echo "no summary")
  printf 'stress: %-5s round %d: %s, %d s, load %s\n' "$1" "$2" "$summary" "$took" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
  [ "$status" -eq 0 ] || { grep -E "^ *[0-9]+ - |FAILED" "$out" | head -n 20; return 1; }
}

condition() {
  local name=$1 n failed=0
  case $name in
    busy) busy_loops ;;
    clone) second_run ;;
    login) login_session ;;
    *) echo "stress: no condition '$name' (busy, clone, login)" >&2; return 2 ;;
  esac
  for n in $(seq 1 "$rounds"); do
    round "$name" "$n" || failed=$((failed + 1))
  done
  end_helpers
  echo "stress: $name: $((rounds - failed)) of $rounds rounds green"
  [ "$failed" -eq 0 ]
}

main() {
  if [ "${1:-}" = --rounds ]; then
    rounds=$2
    shift 2
  fi
  local conditions=("$@") status=0 name
  [ ${#conditions[@]} -gt 0 ] || conditions=(busy clone login)
  mkdir -p "$log"
  # The login's folder comes and goes in a namespace of this script's own.
  if [[ " ${conditions[*]} " == *" login "* ]] && [ -z "${TAMBRILO_STRESS_NAMESPACE:-}" ]; then
    TAMBRILO_STRESS_NAMESPACE=yes exec unshare -m --propagation private "$0" --rounds "$rounds" "${conditions[@]}"
  fi
  [ -z "${TAMBRILO_STRESS_NAMESPACE:-}" ] || mount -t tmpfs -o mode=0755 tambrilo-stress /run/user
  TAMBRILO_BUILD_DIR="$build" "$root/tools/build.sh" >"$log/build.log"
  echo "stress: $(nproc) cores; the entries: $entries"
  for name in "${conditions[@]}"; do
    condition "$name" || status=1
  done
  exit "$status"
}

main "$@"
