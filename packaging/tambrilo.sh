#!/bin/sh
# tambrilo: starts TAMBRILO.exe under Wine in a 32-bit prefix of the user's own,
# on the Linux bridge (the machine's accelerometer) or on the simulated sensor.
set -u

version=@VERSION@
usage() {
    cat <<EOF
Usage: tambrilo [--simulated]
       tambrilo --check [SENSORCHECK OPTIONS]
       tambrilo --help | --version

Starts TAMBRILO, which shows the readings of the laptop's accelerometer and
slides its window with the tilt, under Wine on the Linux bridge.

  --simulated  on the simulated sensor instead: a laptop slowly rocked
               from side to side
  --check      run sensorcheck on the Linux bridge (sensorcheck --help
               lists its options)
  --help       show this text
  --version    show the version

The bridge's variables (TAMBRILO_SYSFS_ROOT, TAMBRILO_SENSOR_SOURCE,
TAMBRILO_SENSOR_AXES, TAMBRILO_ACCEL_MOUNT_MATRIX) pass through to it.
Files: \${XDG_DATA_HOME:-~/.local/share}/tambrilo/ (the Wine prefixes).
EOF
}

say() { printf 'tambrilo: %s\n' "$*" >&2; }

mode=sensor
case "${1:-}" in
    --help) usage; exit 0 ;;
    --version) echo "tambrilo $version"; exit 0 ;;
    --simulated) mode=simulated; shift ;;
    --check) mode=check; shift ;;
esac
if [ "$mode" != check ] && [ $# -gt 0 ]; then
    say "unknown argument '$1'"
    usage >&2
    exit 2
fi

# The program files, found from this script's own place: the installed
# /usr/bin/tambrilo and an unpacked package alike.
self=$(readlink -f "$0") || self=$0
lib=$(dirname "$self")/../lib/tambrilo
for file in TAMBRILO.exe sensorcheck.exe SensorBridgeLinux.dll SensorStandIn.dll japanese-fonts.sh wine-boot.sh; do
    if [ ! -f "$lib/$file" ]; then
        say "$lib/$file is missing; reinstall the package (sudo apt install --reinstall tambrilo)"
        exit 1
    fi
done

# TAMBRILO is a 32-bit program: Wine must have its 32-bit loader, which on
# Debian is a package of the i386 architecture that the package cannot depend on.
# It lies where Debian's wine puts it, beside the wine that PATH finds.
wine=$(command -v wine) || wine=
if [ -z "$wine" ]; then
    say "Wine is not installed. Install it with:"
    printf '    sudo apt install wine\n' >&2
    exit 3
fi
if [ ! -x "$(dirname "$wine")/../lib/wine/wine" ]; then
    say "the 32-bit Wine is not installed; TAMBRILO is a 32-bit Windows program and needs it. Install it with:"
    printf '    sudo dpkg --add-architecture i386\n    sudo apt update\n    sudo apt install wine32:i386\n' >&2
    exit 3
fi

if [ -z "${HOME:-}" ]; then
    say "HOME is not set"
    exit 1
fi
# The XDG base directory rules: a relative XDG_DATA_HOME is to be ignored.
case "${XDG_DATA_HOME:-}" in
    /*) data=$XDG_DATA_HOME/tambrilo ;;
    *) data=$HOME/.local/share/tambrilo ;;
esac
# The bridge's prefix, and one for the simulated sensor, so that neither
# run touches the other's Sensor.DLL.
if [ "$mode" = simulated ]; then
    prefix=$data/simulated
    library_file=SensorStandIn.dll
else
    prefix=$data/prefix
    library_file=SensorBridgeLinux.dll
fi

# The prefix's recipe and Wine's variables, shared with the project's tools.
# shellcheck source=packaging/wine-boot.sh
. "$lib/wine-boot.sh"
tambrilo_wine_environment "$prefix"

# Made the first time, and again when it lacks what Wine needs or an update
# changed the recipe; a Sensor.DLL in it and the record of ours outlive that.
make_prefix() {
    tambrilo_prefix_ready "$lib" && return 0
    say "preparing the Wine prefix $prefix (the first time only)"
    if ! prepare_tambrilo_prefix "$lib" "" drive_c/windows/system32/Sensor.DLL .tambrilo-library \
        >"$data/wineboot.log" 2>&1; then
        say "Wine could not make the prefix: $prefix_failure; see $data/wineboot.log"
        return 1
    fi
    [ -z "$prefix_notes" ] || printf '%s\n' "$prefix_notes" | while IFS= read -r note; do say "$note"; done
}

# Puts the package's library at the program's fixed path. A library there that
# the package did not put there (its checksum is not the one recorded) is the
# user's and stays.
place_library() {
    library=$prefix/drive_c/windows/system32/Sensor.DLL
    record=$prefix/.tambrilo-library
    ours=$(sha256sum <"$lib/$library_file") || return 1
    if [ -f "$library" ]; then
        there=$(sha256sum <"$library") || return 1
        [ "$there" = "$ours" ] && return 0
        if [ "$there" != "$(cat "$record" 2>/dev/null)" ]; then
            say "keeping the Sensor.DLL that is not the package's: $library"
            return 0
        fi
        say "updating $library_file in the prefix"
    fi
    cp "$lib/$library_file" "$library.new" && mv "$library.new" "$library" &&
        printf '%s\n' "$ours" >"$record"
}

# The first run of a user's prefix can race a second start from the menu.
mkdir -p "$data" || exit 1
exec 9>"$data/.lock"
flock 9
make_prefix || exit 1
place_library || { say "could not put $library_file into $prefix"; exit 1; }
flock -u 9
exec 9>&-

if [ "$mode" = check ]; then
    exec wine "$lib/sensorcheck.exe" "$@"
fi

# Never on no sensor without a word: the bridge's first call, then its own
# description of what it looked for.
if [ "$mode" = sensor ]; then
    if ! wine "$lib/sensorcheck.exe" --describe >"$data/sensor.txt" 2>&1; then
        say "no sensor found: the Linux bridge gives TAMBRILO no readings. What it says:"
        tr -d '\r' <"$data/sensor.txt" >&2
        say "to see TAMBRILO on the simulated sensor instead: tambrilo --simulated"
    fi
fi
exec wine "$lib/TAMBRILO.exe"
