# Sourced: one command at a time on a build's Wine prefix (test, run, bench,
# soak), since each of them ends every Wine program of the prefix when it ends.
# hold_prefix BUILD_DIR NAME takes the lock, waiting with a message when
# another command holds it; the lock is let go when the script exits.

hold_prefix() {
  mkdir -p "$1"
  exec 7>"$1/wineprefix.in-use"
  if ! flock -n 7; then
    echo "$2: another command (test, run, bench or soak) is using the Wine prefix in $1;" \
         "waiting for it to end" >&2
    flock 7
    echo "$2: the prefix is free; going on" >&2
  fi
}
