# Sourced by the tambrilo launcher: its English texts, one function each
# (en_NAME ARGS), the same names as launcher-texts.ja.sh has with ja_.
# shellcheck shell=sh

en_usage() {
    cat <<'EOF'
Usage: tambrilo [--simulated]
       tambrilo --check [CHECK OPTIONS]
       tambrilo --tilt
       tambrilo -h | --help | -V | --version

Starts TAMBRILO, which shows the readings of the laptop's accelerometer and
slides its window with the tilt, under Wine on the Linux bridge.

  --simulated    on the simulated sensor instead: a laptop slowly rocked
                 from side to side
  --check        check the sensor through the Linux bridge
                 (tambrilo --check --help lists the check's options)
  --tilt         the same as tambrilo --check --tilt: tilt the machine as
                 the prompts ask, to check the axes (needs a terminal); it
                 offers to save the setting that it works out
  -h, --help     show this text
  -V, --version  show the version

Settings that last: NAME=value lines of the bridge's variables
(TAMBRILO_SYSFS_ROOT, TAMBRILO_SENSOR_SOURCE, TAMBRILO_SENSOR_AXES,
TAMBRILO_ACCEL_MOUNT_MATRIX), read at every start from
    ${XDG_CONFIG_HOME:-~/.config}/tambrilo/environment
The same variables in the environment come first.
Data: ${XDG_DATA_HOME:-~/.local/share}/tambrilo/ (the Wine prefix: a few
MB linked from the one the package prepared, or about 600 MB without it;
it stays when the package is removed; see man tambrilo).
EOF
}

en_unknown_argument() { printf "unknown argument '%s'" "$1"; }
en_file_missing() { printf '%s is missing; reinstall the package:' "$1"; }

en_wine_missing() { printf 'Wine is not installed. Install it with:'; }
en_wine32_missing() {
    printf 'the 32-bit Wine is not installed; TAMBRILO is a 32-bit Windows program and needs it.
The wine judged: %s
Install the 32-bit Wine with:' "$1"
}
# The reasons why a wine was judged not to run 32-bit programs.
en_wine_64bit() { printf '%s, a 64-bit program without the 32-bit loader ../lib/wine/wine beside it' "$1"; }
en_wine_script() { printf '%s, a script that runs %s' "$1" "$2"; }
en_wine_script_none() { printf '%s, a script that names no wine that runs 32-bit programs' "$1"; }
en_wine_other() { printf '%s, which is neither a program nor a script' "$1"; }

en_wayland_no_x() {
    printf 'this Wayland session (%s) has no X display (DISPLAY is not set).
Wine needs Xwayland, which the desktop starts for X programs: enable it, or start TAMBRILO in an X session.' "$1"
}
en_no_display() {
    printf 'no display: DISPLAY is not set. TAMBRILO shows a window: start it in a graphical session (over ssh: ssh -X).'
}
en_display_absent() { printf 'the display %s is not there: no X server listens on it (DISPLAY=%s)' "$1" "$1"; }
en_check_needs_no_display() { printf 'the sensor check needs no display: tambrilo --check'; }

en_home_unset() { printf 'HOME is not set'; }
en_data_bad_character() {
    printf "the data folder's path, from %s, holds a character that Wine cannot use in a path (one of \" \\\\ * ? < > | or a control character such as a line break): %s" "$1" "$2"
}
en_data_unwritable() { printf 'cannot write to the data folder %s' "$1"; }
en_data_not_owned() {
    printf 'the data folder %s belongs to %s, not to you: TAMBRILO writes only in folders of your own' "$1" "$2"
}
en_data_advice() {
    printf 'set XDG_DATA_HOME to a folder of your own that you can write, with a plain path, such as:'
}
en_data_advice_plain() {
    printf 'set XDG_DATA_HOME to a folder of your own that you can write, with a path that holds none of those characters'
}
en_link_dangling() { printf '%s is a link to %s, which is not a folder of yours; TAMBRILO leaves it alone' "$1" "$2"; }
en_link_inside() { printf '%s is a link into %s; TAMBRILO leaves it alone' "$1" "$2"; }
en_link_remove() { printf 'to have it made anew, remove the link: rm %s' "$1"; }

en_preparing() { printf 'preparing the Wine prefix %s (the first start only, about 15 seconds)' "$1"; }
en_remaking() { printf 'the Wine prefix %s lacks %s; making it again (about 15 seconds)' "$1" "$2"; }
en_remaking_update() { printf 'making the Wine prefix %s again, for this version (about 15 seconds)' "$1"; }
# The simulated sensor's prefix, made again of links in a moment.
en_remaking_simulated() { printf 'the Wine prefix %s lacks %s; making it again' "$1" "$2"; }
en_remaking_simulated_update() { printf 'making the Wine prefix %s again, for this version' "$1"; }
en_prepared_link_failed() { printf 'could not link the Wine prefix %s from %s; see %s.log' "$1" "$2" "$1"; }
en_remaking_cut_short() { printf 'making the Wine prefix %s again: the start before this one was cut short while making it (about 15 seconds)' "$1"; }
# Why a repair's window says that Wine is prepared again.
en_repair_lacks() { printf 'the Wine prefix %s lacks %s.' "$1" "$2"; }
en_repair_update() { printf 'this version makes the Wine prefix %s anew.' "$1"; }
en_repair_cut_short() { printf 'the start before this one was cut short while it made the Wine prefix %s.' "$1"; }
en_prepared() { printf 'the prefix is ready'; }
en_prefix_failed() { printf 'Wine could not make the prefix: %s; see %s' "$1" "$2"; }
en_font_missing() { printf '%s is missing: the dialogs are drawn in another font (sudo apt install %s)' "$1" "$2"; }
en_japanese_font_missing() { printf '%s is missing: the Japanese text shows as boxes (sudo apt install %s)' "$1" "$2"; }
en_simulated_failed() { printf 'could not make the prefix %s; see %s' "$1" "$2"; }
en_keeping_own() { printf "keeping the Sensor.DLL that is not the package's: %s" "$1"; }
en_updating() { printf 'updating %s in the prefix' "$1"; }
en_place_failed() { printf 'could not put %s into %s' "$1" "$2"; }
en_already_starting() { printf 'TAMBRILO is starting: a start before this one is preparing Wine, and its window comes when that is done'; }

en_settings_bad_line() {
    printf 'the settings file %s, line %s, is not a NAME=value line of the bridge'"'"'s variables (TAMBRILO_SYSFS_ROOT, TAMBRILO_SENSOR_SOURCE, TAMBRILO_SENSOR_AXES, TAMBRILO_ACCEL_MOUNT_MATRIX): %s' "$1" "$2" "$3"
}
en_settings_mend() { printf 'mend or remove that line, then start TAMBRILO again'; }
en_settings_offer() { printf 'Save %s in %s, for every start of TAMBRILO? [y/N] ' "$1" "$2"; }
en_settings_saved() { printf 'saved %s in %s: every start reads it from there' "$1" "$2"; }
en_settings_not_saved() { printf 'not saved; the setting holds only where it is exported'; }
en_settings_save_failed() { printf 'could not write %s' "$1"; }

en_no_sensor() { printf 'no sensor found: the Linux bridge gives TAMBRILO no readings. What it says:'; }
en_no_sensor_simulated() { printf 'to see TAMBRILO on the simulated sensor instead: tambrilo --simulated'; }
en_no_sensor_check() { printf 'to find out why: tambrilo --check'; }

en_title_cannot_start() { printf 'TAMBRILO cannot start'; }
en_title_first_start() { printf 'TAMBRILO: first start'; }
en_title_repair() { printf 'TAMBRILO: preparing Wine'; }
en_title_starting() { printf 'TAMBRILO is starting'; }
en_title_no_sensor() { printf 'TAMBRILO: no sensor found'; }
en_title_check() { printf 'TAMBRILO: sensor check'; }
en_title_checking() { printf 'TAMBRILO: checking the sensor'; }

# The windows' texts, laid out by hand in lines of at most 44 columns, which
# every dialog shows as they are (Wine's message box wraps longer ones),
# each command on a line of its own.
en_window_first_start() {
    printf 'TAMBRILO is preparing Wine for its first
start. This takes about 15 seconds; the
window comes next.'
}
en_window_repair() {
    printf 'TAMBRILO is preparing Wine again:
%s
This takes about 15 seconds; the window
comes next.' "$1"
}
en_window_checking() {
    printf 'TAMBRILO is checking the sensor, which
takes about 6 seconds; the result comes
next.'
}
en_window_starting() {
    printf 'TAMBRILO is starting.
A start before this one is preparing Wine;
its window comes when that is done.'
}
# The "no sensor found" window: the check's verdict, the bridge's problem and
# what to do (each may be empty, each laid out already), then the two ways on.
en_window_no_sensor() {
    printf 'TAMBRILO found no accelerometer: the Linux
bridge gives it no readings, so its window
stays where it is.
'
    [ -z "$1" ] || printf '\nThe check says:\n%s\n' "$1"
    [ -z "$2" ] || printf '\nThe bridge says:\n%s\n' "$2"
    [ -z "$3" ] || printf '\nWhat to do:\n%s\n' "$3"
    printf '
To see TAMBRILO on the simulated sensor,
choose "Simulated Sensor" in the menu
entry of TAMBRILO (right-click it), or
type in a terminal:
    tambrilo --simulated

To find out why, and what to do, choose
"Check the Sensor" there, or type:
    tambrilo --check'
}
# The top of the check's result window: its verdict and what to do (laid out
# already), then the whole check (WHERE: below, or the file that holds it).
en_window_check_top() {
    printf 'The check says:\n%s\n' "$1"
    [ -z "$2" ] || printf '\nWhat to do:\n%s\n' "$2"
    if [ "$3" = below ]; then
        printf '\nThe whole check, as it ran:\n\n'
    else
        printf '\nThe whole check, as it ran, is in\n%s\n' "$3"
    fi
}
