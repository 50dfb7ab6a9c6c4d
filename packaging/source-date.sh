#!/bin/sh
# Prints the release's time, SOURCE_DATE_EPOCH: as given, else the time of the
# source's last commit; every time stamp in the release is this one.
set -eu
root=$(dirname "$(readlink -f "$0")")/..
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
elif epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
    echo "$epoch"
else
    echo "source-date: not a git checkout; set SOURCE_DATE_EPOCH to the release's time" >&2
    exit 1
fi
