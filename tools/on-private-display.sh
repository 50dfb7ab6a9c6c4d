#!/bin/bash
# Runs a command on a private Xvfb display of its own: the Wine desktop of a
# second prefix never shares a screen, pointer and focus with the main one's.
# Usage: on-private-display.sh COMMAND [ARGS...]
set -euo pipefail

# shellcheck source=tools/xvfb.sh
. "$(dirname "$(realpath "$0")")/xvfb.sh"
start_private_display
trap stop_private_display EXIT
"$@"
