#!/bin/bash
# Runs a Windows program in a fresh Wine prefix (with --win64, a 64-bit one),
# linked from a prepared one and removed afterwards: for tests that install
# into the machine, away from the prefixes that the other tests share.
# Usage: scratch-wine-run.sh [--win64] PREPARED PREFIX PROGRAM [ARGS...]
set -euo pipefail

here=$(dirname "$(realpath "$0")")
options=()
if [ "${1:-}" = --win64 ]; then
  options=(--win64)
  shift
fi
[ $# -ge 3 ] || { echo "usage: scratch-wine-run.sh [--win64] PREPARED PREFIX PROGRAM [ARGS...]" >&2; exit 2; }
prepared=$1
prefix=$(realpath -m "$2")
shift 2

remove() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix" "$prefix.lock"
}
remove
trap remove EXIT
# Links in place of a prefix of its own: a few MB on the disk rather than
# Wine's 600 MB (1.3 GB for a 64-bit one), and no wineboot.
"$here/linked-prefix.sh" "${options[@]}" "$prepared" "$prefix"
# The stand-in that the build puts at the fixed path is the prepared prefix's:
# the release meets a system with no library there, as a user's is.
rm -f "$prefix/drive_c/windows/system32/Sensor.DLL" "$prefix/drive_c/windows/syswow64/Sensor.DLL"
"$here/wine-run.sh" "${options[@]}" "$prefix" "$@"
