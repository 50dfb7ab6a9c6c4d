#!/bin/bash
# Sets up what is missing, builds, and runs every test under Wine, each test
# program on a private Xvfb display of its own; a full run (no arguments) then
# also builds everything with clang and runs the tests labelled pure there.
# Usage: tools/test.sh [ctest arguments...]
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
# The second compiler's build, with a Wine prefix of its own.
clang_build="$build/clang"

# The run's Wine servers are found through folders of its own.
# shellcheck source=tools/wine-server-folder.sh
. "$root/tools/wine-server-folder.sh"
own_wine_server_folder "$build/tmp" "$0" "$@"

"$root/tools/setup.sh"

# A full run from a fresh clone holds about 4.4 GB of disk at its most (both
# prepared prefixes, the prefixes that the installer's and the launcher's
# tests make, the builds), a 64-bit prefix alone 1.3 GB. An entry that finds
# the disk full fails in words of its own ("No space left on device" in a tar
# or a git it runs): the run names the disk before it starts and where it fails.
say_room() {  # say_room NEEDED_MB WHAT_IT_MEANS
  local free
  free=$(df -Pm "$build" 2>/dev/null | awk 'NR == 2 { print $4 }')
  [ -n "$free" ] && [ "$free" -lt "$1" ] || return 0
  echo "test: the disk that holds $build has $free MB free: $2" >&2
}
more=$((4500 - $(du -sm "$build" | cut -f1)))
say_room "$more" "the run needs about $more MB more, and entries may fail for want of room"

# Wine's own files as its packages put them: a program that writes through a
# link into them (a prefix of links to Wine's files that Wine then updates)
# breaks every prefix's start, and so every entry.
check_wine_files() {
  local packages damaged
  command -v dpkg-query >/dev/null || return 0
  packages=$(dpkg-query -W -f '${db:Status-Status} ${binary:Package}\n' 'wine*' 'libwine*' 2>/dev/null |
    awk '$1 == "installed" { print $2 }')
  [ -n "$packages" ] || return 0
  # shellcheck disable=SC2086 # one package a word
  damaged=$(dpkg --verify $packages 2>/dev/null | awk '$1 ~ /5/ { print $NF }')
  [ -n "$damaged" ] || return 0
  echo "test: $(wc -l <<<"$damaged") of Wine's own files are not as its packages installed them:" >&2
  head -n 5 <<<"$damaged" | sed 's/^/    /' >&2
  echo "test: put them back with: sudo apt install --reinstall ${packages//$'\n'/ }" >&2
  exit 1
}
check_wine_files
# shellcheck source=tools/prefix-lock.sh
. "$root/tools/prefix-lock.sh"
hold_prefix "$build" test
# The lock is this script's alone: what the build and the entries start (a
# Wine server, a window that a test leaves, a stray child) never holds it.
TAMBRILO_BUILD_DIR="$build" "$root/tools/build.sh" 7>&-

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# The soak runs two minutes here; tools/soak.sh runs it for the full five or
# for as long as it is asked to.
export TAMBRILO_SOAK_SECONDS="${TAMBRILO_SOAK_SECONDS:-120}"
# The prepared prefixes (32-bit and 64-bit) and the entries' own, linked from
# them (tools/linked-prefix.sh), in both builds. No program runs in a prepared
# prefix while ctest links the entries' prefixes from it.
end_wine() {
  local prefix
  for prefix in "$build"/wineprefix*/ "$build"/prefixes/*/ "$clang_build"/wineprefix*/ "$clang_build"/prefixes/*/; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
}
trap end_wine EXIT
end_wine

# Every entry has a timeout of its own but the soak, which gets its length and
# ten minutes more. Most entries spend their time waiting (for a sampler's
# second, a window, a prompt), and each waits for what it needs however long
# it takes: on a machine of few cores more of them run side by side than it
# has cores, at least eight.
jobs=$(nproc)
[ "$jobs" -ge 8 ] || jobs=8
status=0
(cd "$build" && ctest --output-on-failure --timeout $((TAMBRILO_SOAK_SECONDS + 600)) -j "$jobs" "$@") 7>&- ||
  status=$?
[ $status -eq 0 ] || say_room 1500 "an entry that failed may have run out of room"
[ $# -eq 0 ] || exit $status

# Code that only GCC accepts fails here; the tests that need neither a display
# of their own nor the installed library show that clang's build behaves the same.
echo "test: building with clang in $clang_build"
TAMBRILO_BUILD_DIR="$clang_build" "$root/tools/build.sh" --clang 7>&-
(cd "$clang_build" && ctest --output-on-failure --timeout 900 -j "$(nproc)" -L pure) 7>&- ||
  { status=$?; say_room 1500 "an entry that failed may have run out of room"; }
exit $status
