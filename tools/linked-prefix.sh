#!/bin/bash
# Makes a test entry's own Wine prefix from a prepared one in hundredths of a
# second, as the launcher makes its simulated sensor's prefix: hard links to
# Wine's files under drive_c/windows, and copies of what Wine or a test writes
# in place (the registry, the update stamp, the .ini files, Sensor.DLL, every
# file outside drive_c/windows), and no update by Wine. The prepared prefix is
# made first when it is not ready; the entry's prefix is made anew on every run.
# Usage: linked-prefix.sh [--win64] FROM TO
set -euo pipefail

here=$(dirname "$(realpath "$0")")

# Copies in place of the links for the files that are not Wine's system files.
own_copies() {  # own_copies FROM TO
  local file relative
  while IFS= read -r -d '' file; do
    relative=${file#"$1"/}
    case $relative in
      drive_c/windows/*/*) case ${relative##*/} in Sensor.DLL | *.ini) ;; *) continue ;; esac ;;
    esac
    cp --remove-destination -p "$file" "$2/$relative"
  done < <(find "$1" -type f -print0)
}

main() {
  local options=()
  if [ "${1:-}" = --win64 ]; then
    options=(--win64)
    shift
  fi
  [ $# -eq 2 ] || { echo "usage: linked-prefix.sh [--win64] FROM TO" >&2; exit 2; }
  local from to
  from=$(realpath -m "$1")
  to=$(realpath -m "$2")
  "$here/wine-prefix.sh" "${options[@]}" "$from"
  # A server left by an earlier run of the entry goes with its prefix.
  [ ! -d "$to" ] || WINEPREFIX="$to" wineserver -k 2>/dev/null || true
  rm -rf "$to" "$to.new"
  mkdir -p "$(dirname "$to")"
  cp -al "$from" "$to.new"
  own_copies "$from" "$to.new"
  # Wine never updates this prefix: an update rewrites Wine's files in place,
  # and so the prepared prefix's and every linked one's.
  echo disable >"$to.new/.update-timestamp"
  mv "$to.new" "$to"
}

main "$@"
