#!/bin/sh
# tambrilo: starts TAMBRILO.exe under Wine in a 32-bit prefix of the user's own,
# on the Linux bridge (the machine's accelerometer) or on the simulated sensor.
set -eu

version=@VERSION@
# The prefix that a message box through Wine may use, once it is ready; the
# process of the last window shown, and of the first start's notice.
wine_ready=
dialog_pid=
notice=
# The bridge's variables that the settings file may set (docs/bridges.md).
bridge_variables='TAMBRILO_SYSFS_ROOT TAMBRILO_SENSOR_SOURCE TAMBRILO_SENSOR_AXES TAMBRILO_ACCEL_MOUNT_MATRIX'

# Japanese where the locale of messages is Japanese, English otherwise.
choose_language() {
    case "${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}" in
        ja*) lang=ja ;;
        *) lang=en ;;
    esac
}
# t NAME ARGS...: the text NAME of the catalogues, in the user's language;
# $(in_english COMMAND...): what COMMAND prints in English (a text made of
# other texts too), in the subshell of a command substitution.
t() {
    text_name=$1
    shift
    "${lang}_$text_name" "$@"
}
in_english() {
    lang=en
    "$@"
}

# Messages go to the terminal, a line each, and are kept in both languages for
# the window that stop shows.
told=
told_en=
say() {
    said=$(t "$@")
    printf '%s\n' "$said" | sed 's/^/tambrilo: /' >&2
    told="$told$said
"
    told_en="$told_en$(in_english t "$@")
"
}
# An indented line under the last message: a command to type.
show() {
    printf '    %s\n' "$1" >&2
    told="$told    $1
"
    told_en="$told_en    $1
"
}
told_text() {
    if [ "$lang" = en ]; then printf '%s' "$told_en"; else printf '%s' "$told"; fi | sed 's/^[a-z]/\U&/' | lay_out 44
}

# Started from a desktop's menu, no terminal shows what the launcher says: it
# says it in a window as well.
on_desktop() {
    ! [ -t 0 ] && ! [ -t 1 ] && ! [ -t 2 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]
}

# The first of zenity, kdialog, Wine's message box (once the prefix is ready)
# and xmessage that is there.
dialog_tool() {
    if command -v zenity >/dev/null 2>&1; then echo zenity
    elif command -v kdialog >/dev/null 2>&1; then echo kdialog
    elif [ -n "$wine_ready" ] && [ -n "${DISPLAY:-}" ]; then echo wine
    elif command -v xmessage >/dev/null 2>&1 && [ -n "${DISPLAY:-}" ]; then echo xmessage
    fi
}

# dialog KIND TITLE COMMAND...: shows what COMMAND prints (in the user's
# language: `t NAME` for a text of the catalogues) under the catalogue's
# title TITLE in a window of its own (KIND info, warning, error, or text for
# a long text), and does not wait for it; its process is $dialog_pid.
# Nothing without a desktop. The window never holds the launcher's lock
# (descriptor 9).
dialog() {
    dialog_pid=
    on_desktop || return 0
    dialog_kind=$1
    dialog_title=$2
    shift 2
    dialog_with=$(dialog_tool)
    [ -n "$dialog_with" ] || return 0
    title=$(t "$dialog_title")
    text=$("$@")
    # xmessage draws its text as Latin-1: English where the user's cannot
    # be drawn so, and what is left (a path's letters) as near as Latin-1 has.
    if [ "$dialog_with" = xmessage ] && ! latin1_only "$title$text"; then
        title=$(in_english t "$dialog_title")
        text=$(in_english "$@")
    fi
    case $dialog_with in
        zenity) zenity_dialog ;;
        kdialog) kdialog_dialog ;;
        wine) wine_dialog ;;
        xmessage) xmessage_dialog ;;
    esac >/dev/null 2>&1 </dev/null 9>&-
    dialog_pid=$!
}
latin1_only() { ! printf '%s' "$1" | LC_ALL=C grep -q '[^ -~	]'; }

zenity_dialog() {
    if [ "$dialog_kind" = text ]; then
        printf '%s\n' "$text" | write_new "$data/dialog.txt"
        # In a fixed-width font, as the check lines up its columns.
        zenity --text-info --title="$title" --filename="$data/dialog.txt" --font=Monospace --width=760 --height=560 &
    else
        # zenity reads escapes such as \n in its text, even without markup.
        zenity --"$dialog_kind" --title="$title" --text="$(printf '%s' "$text" | sed 's/\\/\\\\/g')" --no-markup --no-wrap &
    fi
}
kdialog_dialog() {
    case $dialog_kind in
        text) printf '%s\n' "$text" | write_new "$data/dialog.txt"; kdialog --title "$title" --textbox "$data/dialog.txt" 760 560 & ;;
        info) kdialog --title "$title" --msgbox "$text" & ;;
        warning) kdialog --title "$title" --sorry "$text" & ;;
        *) kdialog --title "$title" --error "$text" & ;;
    esac
}
# Wine's own message box (VBScript's MsgBox), its title and text read from a
# file in the prefix's C: drive, in UTF-16 with a byte order mark, as
# Windows' programs read text in any locale; drawn in Wine's Tahoma, which
# has the backslash and the underscore.
wine_dialog() {
    case $dialog_kind in info | text) icon=64 ;; warning) icon=48 ;; *) icon=16 ;; esac
    printf '%s\n' "$title" "$text" | sed 's/$/\r/' | utf16 | write_new "$wine_ready/drive_c/tambrilo-message.txt"
    printf '%s\r\n' 'Set text = CreateObject("Scripting.FileSystemObject").OpenTextFile("C:\tambrilo-message.txt", 1, False, -1)' \
        'title = text.ReadLine' "MsgBox text.ReadAll, $icon, title" | write_new "$wine_ready/drive_c/tambrilo-message.vbs"
    WINEPREFIX=$wine_ready wine wscript.exe 'C:\tambrilo-message.vbs' &
}
xmessage_dialog() {
    printf '%s\n' "$text" | iconv -f UTF-8 -t ISO-8859-1//TRANSLIT | xmessage -title "$title" -center -file - &
}
# lay_out WIDTH: standard input's lines wrapped at spaces (and between two
# Japanese characters, of two columns each) within WIDTH columns, for the
# windows; a command with its arguments is never cut, and a longer one
# stands on a line of its own.
lay_out() {
    LC_ALL=C awk -v width="$1" '
        function cols(s,   n, i, c) {
            n = 0
            for (i = 1; i <= length(s); i++) {
                c = substr(s, i, 1)
                if (c < "\200") n++
                else if (c >= "\300") n += 2
            }
            return n
        }
        function command(t) {
            sub(/^\(/, "", t)
            return t ~ /^(modprobe|chmod|echo|sudo|tambrilo)$/
        }
        {
            s = $0
            indent = s
            sub(/[^ ].*/, "", indent)
            n = 0; space = 0; i = length(indent) + 1; L = length(s)
            while (i <= L) {
                c = substr(s, i, 1)
                if (c == " ") { space = 1; i++; continue }
                j = i + 1
                if (c < "\200") {
                    while (j <= L && (d = substr(s, j, 1)) != " " && d < "\200") j++
                } else {
                    while (j <= L && (d = substr(s, j, 1)) >= "\200" && d < "\300") j++
                }
                t = substr(s, i, j - i)
                i = j
                # Japanese punctuation never begins a line.
                if (n > 0 && !space && (t == "\343\200\202" || t == "\343\200\201" || t == "\357\274\211" || t == "\343\200\215")) {
                    tok[n] = tok[n] t
                    continue
                }
                n++; tok[n] = t; sp[n] = space; space = 0
            }
            # A command and its arguments are one piece, up to a comma, a
            # bracket, "or" or a Japanese word.
            m = 0
            for (k = 1; k <= n; k++) {
                m++; unit[m] = tok[k]; usp[m] = sp[k]
                if (!command(tok[k])) continue
                while (k < n && unit[m] !~ /[,;)]$/ && tok[k + 1] != "or" && tok[k + 1] < "\200" && tok[k + 1] !~ /^\(/ && sp[k + 1]) {
                    k++
                    unit[m] = unit[m] " " tok[k]
                }
            }
            line = indent
            for (k = 1; k <= m; k++) {
                piece = (usp[k] && line != indent ? " " : "") unit[k]
                if (line != indent && cols(line piece) > width) {
                    print line
                    line = indent unit[k]
                } else {
                    line = line piece
                }
            }
            print line
        }'
}
utf16() { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE; }

# write_new FILE: standard input into FILE, through a new file beside it
# that is renamed into place, so that no link at FILE is written through.
write_new() {
    new_file=$(mktemp "$1.XXXXXX") || return 1
    if cat >"$new_file" && mv -f "$new_file" "$1"; then return 0; fi
    rm -f "$new_file"
    return 1
}

# stop [STATUS]: says the last messages in a window too, and exits.
stop() {
    dialog error title_cannot_start told_text
    exit "${1:-1}"
}

check_files() {
    for file in TAMBRILO.exe sensorcheck.exe SensorBridgeLinux.dll SimulatedSensor.dll japanese-fonts.sh wine-boot.sh; do
        if [ ! -f "$lib/$file" ]; then
            say file_missing "$lib/$file"
            show "sudo apt install --reinstall tambrilo"
            stop 1
        fi
    done
}

# judge_wine FILE: whether the wine FILE runs 32-bit programs; if not,
# wine_judged says which file was judged and why. TAMBRILO is a 32-bit
# program: Wine must have its 32-bit loader. Debian's and Ubuntu's wine32:i386
# puts it in ../lib/wine beside the wine that PATH finds (whose /usr/bin/wine
# is a script that runs it); WineHQ's packages put their 32-bit wine itself in
# /opt/wine-*/bin. A link is judged where it leads; a script, by the wines it
# runs: those it names by their full paths, else the next wine on PATH.
judge_wine() {
    judge_depth=${2:-0}
    real=$(readlink -f "$1") || real=$1
    case $(od -An -tx1 -N5 "$real" 2>/dev/null | tr -d ' \n') in
        7f454c4601) return 0 ;;
        7f454c4602)
            [ -x "$(dirname "$real")/../lib/wine/wine" ] && return 0
            wine_judged=$(t wine_64bit "$1")
            return 1 ;;
        2321*) ;;
        *) wine_judged=$(t wine_other "$1"); return 1 ;;
    esac
    [ -x "$(dirname "$real")/../lib/wine/wine" ] && return 0
    runs=$(grep -o '/[-A-Za-z0-9_./+]*/wine[0-9]*\>' "$real" | sort -u) || runs=
    [ -n "$runs" ] || runs=$(next_on_path wine "$(dirname "$1")")
    if [ "$judge_depth" -lt 4 ]; then
        for run in $runs; do
            if [ -x "$run" ] && [ "$(readlink -f "$run")" != "$real" ] &&
                (judge_wine "$run" $((judge_depth + 1))); then
                return 0
            fi
        done
    fi
    if [ -n "$runs" ]; then
        wine_judged=$(t wine_script "$1" "$(printf '%s\n' "$runs" | paste -sd ' ')")
    else
        wine_judged=$(t wine_script_none "$1")
    fi
    return 1
}
# next_on_path NAME DIR: the NAME that PATH finds after the one in DIR.
next_on_path() {
    past=
    IFS=:
    for dir in $PATH; do
        if [ -n "$past" ] && [ -x "$dir/$1" ]; then
            unset IFS
            echo "$dir/$1"
            return
        fi
        [ "$dir" != "$2" ] || past=yes
    done
    unset IFS
}

find_wine() {
    wine_judged=
    wine=$(command -v wine) || wine=
    any_wine=$wine
    if [ -n "$wine" ] && judge_wine "$wine"; then return 0; fi
    first_judged=$wine_judged
    for dir in /opt/wine-stable/bin /opt/wine-staging/bin /opt/wine-devel/bin; do
        [ -x "$dir/wine" ] || [ -x "$dir/wine64" ] || continue
        [ -n "$any_wine" ] || any_wine=$dir/wine
        if [ -x "$dir/wine" ] && judge_wine "$dir/wine"; then
            PATH=$dir:$PATH
            export PATH
            return 0
        fi
        first_judged=${first_judged:-$wine_judged}
    done
    if [ -z "$any_wine" ]; then
        say wine_missing
        show "sudo apt install wine"
        stop 3
    fi
    say wine32_missing "$first_judged"
    show "sudo dpkg --add-architecture i386"
    show "sudo apt update"
    case $any_wine in
        /opt/wine-*/bin/*) package=${any_wine#/opt/}; show "sudo apt install ${package%%/*}-i386:i386" ;;
        *) show "sudo apt install wine32:i386" ;;
    esac
    stop 3
}

# The window needs an X display (Xwayland in a Wayland session); the check
# needs none.
check_display() {
    if [ -z "${DISPLAY:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
        no_display wayland_no_x "$WAYLAND_DISPLAY"
    elif [ -z "${DISPLAY:-}" ]; then
        no_display no_display
    fi
    # A local display :N is a socket, in /tmp/.X11-unix or abstract.
    case $DISPLAY in
        :[0-9]*)
            number=${DISPLAY#:}
            number=${number%%.*}
            if [ ! -S "/tmp/.X11-unix/X$number" ] && ! grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix 2>/dev/null; then
                no_display display_absent "$DISPLAY"
            fi ;;
    esac
}
no_display() {
    say "$@"
    say check_needs_no_display
    stop 4
}

# The data folder: $XDG_DATA_HOME/tambrilo (the XDG base directory rules:
# a relative one is ignored), a folder of the user's own, never a link's.
find_data_folder() {
    if [ -z "${HOME:-}" ]; then
        say home_unset
        stop 1
    fi
    case "${XDG_DATA_HOME:-}" in
        /*) data=$XDG_DATA_HOME/tambrilo; data_from=XDG_DATA_HOME ;;
        *) data=$HOME/.local/share/tambrilo; data_from=HOME ;;
    esac
    # Windows' paths cannot hold these characters, and Wine cannot make a
    # prefix under a folder whose name has one.
    case $data in
        *[\"\\*?\<\>\|]* | *[[:cntrl:]]*) data_unusable data_bad_character "$data_from" "$data" ;;
    esac
    mkdir -p "$data" 2>/dev/null || data_unusable data_unwritable "$data"
    data=$(cd -P "$data" && pwd) || data_unusable data_unwritable "$data"
    # Another account's folder, or one in a folder that another account may
    # change, may hold links planted for the launcher to write through.
    [ -O "$data" ] || data_unusable data_not_owned "$data" "$(owner_of "$data")"
    parent=$(dirname "$data")
    [ -O "$parent" ] || [ "$(stat -c %u "$parent")" = 0 ] || data_unusable data_not_owned "$parent" "$(owner_of "$parent")"
    (: >>"$data/.lock") 2>/dev/null || data_unusable data_unwritable "$data"
}
owner_of() {
    owner=$(stat -c %U "$1")
    [ "$owner" != UNKNOWN ] || owner="uid $(stat -c %u "$1")"
    echo "$owner"
}
# Exit status 5: the data folder cannot serve.
data_unusable() {
    say "$@"
    advised=$HOME/tambrilo-data
    case $advised in
        *[\"\\*?\<\>\|]* | *[[:cntrl:]]*) say data_advice_plain ;;
        *) say data_advice; show "XDG_DATA_HOME=$advised tambrilo" ;;
    esac
    stop 5
}

# The settings that last: NAME=value lines of the bridge's variables in
# $XDG_CONFIG_HOME/tambrilo/environment (blank lines and # comments aside),
# exported for Wine at every start; a variable set in the environment
# already stays as it is. The check names the file in its advice.
read_settings() {
    case "${XDG_CONFIG_HOME:-}" in
        /*) settings_file=$XDG_CONFIG_HOME/tambrilo/environment ;;
        *) settings_file=$HOME/.config/tambrilo/environment ;;
    esac
    TAMBRILO_SETTINGS_FILE=$settings_file
    export TAMBRILO_SETTINGS_FILE
    [ -f "$settings_file" ] || return 0
    from_environment=
    for name in $bridge_variables; do
        eval "[ -z \"\${$name+set}\" ]" || from_environment="$from_environment $name"
    done
    line_number=0
    while IFS= read -r line || [ -n "$line" ]; do
        line_number=$((line_number + 1))
        case $line in '' | '#'*) continue ;; esac
        name=${line%%=*}
        case " $bridge_variables " in
            *" $name "*) ;;
            *) bad_setting "$line" ;;
        esac
        case $line in *=*) ;; *) bad_setting "$line" ;; esac
        case ${line#*=} in *[[:cntrl:]]*) bad_setting "$line" ;; esac
        case " $from_environment " in *" $name "*) continue ;; esac
        # shellcheck disable=SC2163 # the NAME=value line, its NAME one of ours
        export "$line"
    done <"$settings_file"
}
bad_setting() {
    say settings_bad_line "$settings_file" "$line_number" "$1"
    say settings_mend
    stop 6
}

# offer_setting RESULT: after --tilt on a console, offers to save the setting
# that the check worked out in the settings file, in place of a line of the
# same variable.
offer_setting() {
    setting=$(result_value setting "$1")
    [ -n "$setting" ] && [ -t 0 ] && [ -t 1 ] || return 0
    t settings_offer "$setting" "$settings_file" >&2
    read -r answer || answer=
    case $answer in
        y | Y | yes | Yes) ;;
        *) say settings_not_saved; return 0 ;;
    esac
    if mkdir -p "$(dirname "$settings_file")" &&
        { [ ! -f "$settings_file" ] || grep -v "^${setting%%=*}=" "$settings_file" || true
          printf '%s\n' "$setting"; } | write_new "$settings_file"; then
        say settings_saved "$setting" "$settings_file"
    else
        say settings_save_failed "$settings_file"
    fi
}

# result_value NAME FILE: a value of the check's result (docs/bridges.md),
# empty when the check wrote none.
result_value() {
    sed -n "s/^$1=//p" "$2" 2>/dev/null | head -n 1
}
# The Windows path of a file of the data folder, through Wine's Z: drive.
windows_path() { printf 'Z:%s' "$1" | tr / "\\\\"; }

# prefix_folder PATH: folder is PATH, or where a link there leads; a link
# that leads to no folder of the user's is said, and stops the start.
prefix_folder() {
    folder=$1
    [ -L "$1" ] || return 0
    folder=$(readlink -f "$1") || folder=
    if [ -z "$folder" ] || [ ! -d "$folder" ] || [ ! -O "$folder" ]; then
        say link_dangling "$1" "$(readlink "$1")"
        say link_remove "$1"
        stop 1
    fi
}

# One prefix holds Wine and the bridge; the simulated sensor runs in a second
# prefix made of hard links to the first's files, so that both take the disk
# space of one. Each has its log beside it. A prefix that the user moved and
# linked back is used where it is.
choose_prefixes() {
    prefix_folder "$data/prefix"
    bridge_prefix=$folder
    prefix_folder "$data/simulated"
    simulated=$folder
    # The simulated prefix is removed and made again: never one that is, or
    # holds, or lies in the bridge's.
    case "$simulated/" in
        "$bridge_prefix/"*) say link_inside "$data/simulated" "$bridge_prefix"; say link_remove "$data/simulated"; stop 1 ;;
    esac
    case "$bridge_prefix/" in
        "$simulated/"*) say link_inside "$data/prefix" "$simulated"; say link_remove "$data/prefix"; stop 1 ;;
    esac
    if [ "$mode" = simulated ]; then
        prefix=$simulated
        library_file=SimulatedSensor.dll
    else
        prefix=$bridge_prefix
        library_file=SensorBridgeLinux.dll
    fi
}

# First start or repair: a line on the terminal, a window on the desktop,
# and a line when done.
notice_shown() {
    [ -z "$notice" ] || kill "$notice" 2>/dev/null || true
    notice=
}

# Ends the Wine server of a prefix, if it has one running.
end_server() {
    [ ! -d "$1" ] || WINEPREFIX=$1 wineserver -k 2>/dev/null || true
}

# Makes the bridge's prefix by the recipe, or makes it again when it lacks
# what the program needs or an update changed the recipe; a Sensor.DLL in it
# and the record of ours outlive that. The simulated sensor's prefix, made
# of its files, is made again after it. The one step that makes a prefix is
# make_bridge_prefix.
make_main() {
    WINEPREFIX=$bridge_prefix
    # The prefix linked from the one that the package prepared for the
    # machine, where there is one that serves; the lock stays the launcher's.
    if [ -f "$lib/prepared-prefix.sh" ]; then
        # shellcheck source=packaging/prepared-prefix.sh
        . "$lib/prepared-prefix.sh"
        link_prepared_prefix "$lib" "$bridge_prefix" "$simulated" 9>&- && return 0
    fi
    tambrilo_prefix_ready "$lib" && return 0
    if [ -f "$bridge_prefix/.tambrilo-prefix-ready" ]; then
        lacks=$(wine_prefix_lacks)
        if [ -n "$lacks" ]; then
            say remaking "$bridge_prefix" "${lacks# }"
            dialog info title_repair repair_window repair_lacks "$bridge_prefix" "${lacks# }"
        else
            say remaking_update "$bridge_prefix"
            dialog info title_repair repair_window repair_update "$bridge_prefix"
        fi
    elif [ -d "$bridge_prefix.kept" ]; then
        say remaking_cut_short "$bridge_prefix"
        dialog info title_repair repair_window repair_cut_short "$bridge_prefix"
    else
        say preparing "$bridge_prefix"
        dialog info title_first_start t window_first_start
    fi
    notice=$dialog_pid
    : >"$data/.preparing"
    end_server "$simulated"
    rm -rf "$simulated"
    log=$(mktemp "$data/prefix.log.XXXXXX")
    made=0
    make_bridge_prefix >"$log" 2>&1 || made=$?
    mv -f "$log" "$data/prefix.log"
    rm -f "$data/.preparing"
    if [ "$made" != 0 ]; then
        notice_shown
        say prefix_failed "$prefix_failure" "$data/prefix.log"
        return 1
    fi
    printf '%s\n' "$prefix_missing_fonts" | while IFS='|' read -r font package; do
        case $package in
            '') ;;
            "$japanese_font_package") say japanese_font_missing "$font" "$package" ;;
            *) say font_missing "$font" "$package" ;;
        esac
    done
    notice_shown
    printf 'tambrilo: %s\n' "$(t prepared)" >&2
}
repair_window() { t window_repair "$(t "$@" | lay_out 44)"; }

# The prefix $WINEPREFIX made by the recipe, its Sensor.DLL and our record
# kept; its Wine output on standard output. Made without a display, Wine
# shows none of its own windows ("The Wine configuration is being updated")
# over the launcher's.
make_bridge_prefix() {
    shown_on=${DISPLAY:-}
    unset DISPLAY
    prepared=0
    prepare_tambrilo_prefix "$lib" "" drive_c/windows/system32/Sensor.DLL .tambrilo-library || prepared=$?
    if [ -n "$shown_on" ]; then
        DISPLAY=$shown_on
        export DISPLAY
    fi
    return "$prepared"
}

# The simulated sensor's prefix: hard links to the bridge's prefix's files,
# but its own copies of the files that Wine rewrites in place or renames (the
# registry, the update stamp, the .ini files) and of the library.
make_simulated() {
    if [ -d "$simulated" ] && cmp -s "$bridge_prefix/.tambrilo-prefix-ready" "$simulated/.tambrilo-prefix-ready" &&
        [ -z "$(WINEPREFIX=$simulated wine_prefix_lacks)" ]; then
        return 0
    fi
    if [ -d "$simulated" ]; then
        lacks=$(WINEPREFIX=$simulated wine_prefix_lacks)
        if [ -n "$lacks" ]; then say remaking_simulated "$simulated" "${lacks# }"
        else say remaking_simulated_update "$simulated"; fi
    fi
    end_server "$simulated"
    rm -rf "$simulated" "$simulated.new"
    log=$(mktemp "$data/simulated.log.XXXXXX")
    made=0
    link_prefix "$bridge_prefix" "$simulated.new" 2>"$log" || made=$?
    mv -f "$log" "$data/simulated.log"
    if [ "$made" != 0 ]; then
        say simulated_failed "$simulated" "$data/simulated.log"
        return 1
    fi
    mv "$simulated.new" "$simulated"
}
# link_prefix FROM TO: TO a new folder of hard links to FROM's files. The
# library and the record are removed from TO only once it is sure to be a
# new folder of its own, not FROM itself.
link_prefix() {
    cp -al "$1" "$2" || return 1
    if [ ! -d "$2" ] || [ -L "$2" ] || [ "$(stat -c %d.%i "$1")" = "$(stat -c %d.%i "$2")" ]; then
        echo "tambrilo: $2 is not a new folder" >&2
        return 1
    fi
    rm -f "$2/.tambrilo-library" "$2/drive_c/windows/system32/Sensor.DLL" || return 1
    for file in "$1"/*.reg "$1"/.update-timestamp "$1"/.tambrilo-prefix-ready "$1"/drive_c/windows/*.ini; do
        [ ! -f "$file" ] || cp --remove-destination "$file" "$2/${file#"$1"/}" || return 1
    done
}

# Puts the package's library at the program's fixed path. A library there that
# the package did not put there (its checksum is not the one recorded) is the
# user's and stays. The record follows the library: a start that ends between
# the two finds the package's library in place and writes the record then.
place_library() {
    library=$prefix/drive_c/windows/system32/Sensor.DLL
    record=$prefix/.tambrilo-library
    ours=$(sha256sum <"$lib/$library_file") || return 1
    if [ -f "$library" ]; then
        there=$(sha256sum <"$library") || return 1
        if [ "$there" = "$ours" ]; then
            [ "$(cat "$record" 2>/dev/null)" = "$ours" ] || write_record
            return
        fi
        if [ "$there" != "$(cat "$record" 2>/dev/null)" ]; then
            say keeping_own "$library"
            return 0
        fi
        say updating "$library_file"
    fi
    cp "$lib/$library_file" "$library.new" && mv "$library.new" "$library" && write_record
}
write_record() {
    printf '%s\n' "$ours" | write_new "$record"
}

# The first run of a user's prefix can race a second start from the menu: the
# lock (descriptor 9, which no child gets) is held while the prefixes are
# made. A start of the program while another makes them says so and ends.
prepare_prefixes() {
    exec 9>>"$data/.lock"
    if ! flock -n 9; then
        if [ -e "$data/.preparing" ] && [ "$mode" != check ]; then
            say already_starting
            dialog info title_starting t window_starting
            exit 0
        fi
        flock 9
    fi
    prepare_locked 9>&- || stop 1
    flock -u 9
    exec 9>&-
    wine_ready=$bridge_prefix
}
prepare_locked() {
    make_main || return 1
    WINEPREFIX=$prefix
    [ "$mode" != simulated ] || make_simulated || return 1
    place_library || { say place_failed "$library_file" "$prefix"; return 1; }
}

# The check: on a terminal, the check has it as its console (--tilt then
# offers to save its setting); elsewhere its CR LF line ends become LF, as
# the check writes (unbuffered), and from a desktop its result shows in a
# window, the verdict first.
run_check() {
    result=$data/check-result.txt
    rm -f "$result"
    if [ -t 1 ]; then
        status=0
        wine "$lib/sensorcheck.exe" "$@" --result "$(windows_path "$result")" || status=$?
        case " $* " in *" --tilt "*) offer_setting "$result" ;; esac
        exit "$status"
    fi
    output=$(mktemp "$data/check.txt.XXXXXX")
    # From the menu, a window says that the check runs until its result shows.
    dialog info title_checking t window_checking
    notice=$dialog_pid
    exec 4>&1
    status=$( { { checked=0; wine "$lib/sensorcheck.exe" "$@" --result "$(windows_path "$result")" 3>&- 4>&- || checked=$?
                  echo "$checked" >&3; } |
                 stdbuf -o0 tr -d '\r' | tee "$output" >&4; } 3>&1)
    exec 4>&-
    mv -f "$output" "$data/check.txt"
    notice_shown
    dialog text title_check window_check
    exit "${status:-1}"
}
# Wine's message box, which has no scroll bar, shows the verdict and what to
# do, and where the whole check is.
window_check() {
    verdict=$(result_value verdict "$result" | lay_out 44)
    advice=$(result_value advice "$result" | lay_out 44)
    if [ -z "$verdict" ]; then
        cat "$data/check.txt"
    elif [ "$dialog_with" = wine ]; then
        t window_check_top "$verdict" "$advice" "$data/check.txt"
    else
        t window_check_top "$verdict" "$advice" below
        cat "$data/check.txt"
    fi
}

# Never on no sensor without a word: the bridge's first call, then its own
# description of what it looked for, and from a desktop a window with the
# check's verdict, the bridge's problem and what to do, from its result.
check_sensor() {
    result=$data/sensor-result.txt
    rm -f "$result"
    output=$(mktemp "$data/sensor.txt.XXXXXX")
    described=0
    wine "$lib/sensorcheck.exe" --describe --result "$(windows_path "$result")" >"$output" 2>&1 || described=$?
    tr -d '\r' <"$output" | write_new "$data/sensor.txt"
    rm -f "$output"
    [ "$described" != 0 ] || return 0
    say no_sensor
    cat "$data/sensor.txt" >&2
    say no_sensor_simulated
    say no_sensor_check
    dialog warning title_no_sensor t window_no_sensor "$(result_value verdict "$result" | lay_out 44)" \
        "$(result_value problem "$result" | lay_out 44)" "$(result_value advice "$result" | lay_out 44)"
}

main() {
    choose_language
    mode=sensor
    case "${1:-}" in
        -h | --help) t usage; exit 0 ;;
        -V | --version) echo "tambrilo $version"; exit 0 ;;
        --simulated) mode=simulated; shift ;;
        --check) mode=check; shift ;;
        --tilt) mode=check; shift; set -- --tilt "$@" ;;
    esac
    if [ "$mode" != check ] && [ $# -gt 0 ]; then
        say unknown_argument "$1"
        t usage >&2
        exit 2
    fi
    check_files
    find_wine
    [ "$mode" = check ] || check_display
    find_data_folder
    read_settings
    choose_prefixes
    # The prefix's recipe and Wine's variables, shared with the project's
    # tools: no Mono or Gecko prompts, no menu entries or file associations
    # made for Wine's own programs, the launcher's own prefix and
    # architecture, always.
    # shellcheck source=packaging/wine-boot.sh
    . "$lib/wine-boot.sh"
    tambrilo_wine_environment "$prefix"
    # The check's usage names the command that runs it.
    export TAMBRILO_CHECK_COMMAND="tambrilo --check"
    prepare_prefixes
    WINEPREFIX=$prefix
    [ "$mode" != check ] || run_check "$@"
    [ "$mode" != sensor ] || check_sensor
    exec wine "$lib/TAMBRILO.exe"
}

# The program files, found from this script's own place: the installed
# /usr/bin/tambrilo and an unpacked package alike.
self=$(readlink -f "$0") || self=$0
lib=$(dirname "$self")/../lib/tambrilo
# shellcheck source=packaging/launcher-texts.en.sh
. "$lib/launcher-texts.en.sh"
# shellcheck source=packaging/launcher-texts.ja.sh
. "$lib/launcher-texts.ja.sh"
main "$@"
