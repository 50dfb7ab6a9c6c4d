#!/bin/bash
# Runs the soak at full length: the real program for five minutes (or the
# given number of seconds) of an erratic sensor, with its footprint reported.
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
export TAMBRILO_SOAK_SECONDS="${1:-300}"
exec "$root/tools/test.sh" -R '^test_soak$' --verbose
