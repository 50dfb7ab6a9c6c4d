#!/bin/bash
# Sets up what is missing, builds, and runs every test under Wine on a private
# Xvfb display. Usage: tools/test.sh [ctest arguments...]
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"

"$root/tools/setup.sh"
"$root/tools/build.sh" "$build"

# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"
start_private_display

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# The soak runs two minutes here; tools/soak.sh runs it for the full five.
export TAMBRILO_SOAK_SECONDS="${TAMBRILO_SOAK_SECONDS:-120}"
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_private_display
}
trap cleanup EXIT
wineserver -k 2>/dev/null || true

cd "$build"
ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
