#!/bin/sh
# tambrilo: starts TAMBRILO.exe under Wine in a 32-bit prefix of the user's own,
# on the Linux bridge (the machine's accelerometer) or on the simulated sensor.
set -u

version=@VERSION@

# Japanese where the locale of messages is Japanese, English otherwise.
case "${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}" in
    ja*) ja=yes ;;
    *) ja= ;;
esac
# t ENGLISH JAPANESE: the text in the user's language.
t() { if [ -n "$ja" ]; then printf '%s' "$2"; else printf '%s' "$1"; fi; }

usage() {
    if [ -n "$ja" ]; then
        cat <<'EOF'
使い方: tambrilo [--simulated]
        tambrilo --check [センサーチェックのオプション]
        tambrilo --tilt
        tambrilo -h | --help | -V | --version

ノートパソコンの加速度センサーの値を表示し、傾きに合わせてウィンドウを動かす
TAMBRILO を、Wine 上で Linux ブリッジを使って起動します。

  --simulated   模擬センサーで起動します（ゆっくり左右に揺れるノートパソコン）
  --check       Linux ブリッジ経由でセンサーを調べます
                （tambrilo --check --help でオプションを表示します）
  --tilt        tambrilo --check --tilt と同じです。画面の指示に従って
                パソコンを傾け、軸の向きを確かめます（端末が必要です）
  -h, --help    この説明を表示します
  -V, --version バージョンを表示します

ブリッジの環境変数（TAMBRILO_SYSFS_ROOT、TAMBRILO_SENSOR_SOURCE、
TAMBRILO_SENSOR_AXES、TAMBRILO_ACCEL_MOUNT_MATRIX）はそのまま渡されます。
データ: ${XDG_DATA_HOME:-~/.local/share}/tambrilo/（Wine のプレフィックス、
約 600 MB。パッケージを削除しても残ります。詳しくは man tambrilo）
EOF
        return
    fi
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
                 the prompts ask, to check the axes (needs a terminal)
  -h, --help     show this text
  -V, --version  show the version

The bridge's variables (TAMBRILO_SYSFS_ROOT, TAMBRILO_SENSOR_SOURCE,
TAMBRILO_SENSOR_AXES, TAMBRILO_ACCEL_MOUNT_MATRIX) pass through to it.
Data: ${XDG_DATA_HOME:-~/.local/share}/tambrilo/ (the Wine prefix, about
600 MB, which stays when the package is removed; see man tambrilo).
EOF
}

# Started from a desktop's menu, no terminal shows what the launcher says: it
# says it in a window as well.
if [ -t 0 ] || [ -t 1 ] || [ -t 2 ]; then desktop=; else desktop=yes; fi
told=
say() {
    printf 'tambrilo: %s\n' "$*" >&2
    told="$told$*
"
}
# An indented line under the last message: a command to type.
show() {
    printf '    %s\n' "$*" >&2
    told="$told    $*
"
}

mode=sensor
case "${1:-}" in
    -h | --help) usage; exit 0 ;;
    -V | --version) echo "tambrilo $version"; exit 0 ;;
    --simulated) mode=simulated; shift ;;
    --check) mode=check; shift ;;
    --tilt) mode=check; shift; set -- --tilt "$@" ;;
esac
if [ "$mode" != check ] && [ $# -gt 0 ]; then
    say "$(t "unknown argument '$1'" "不明な引数です: '$1'")"
    usage >&2
    exit 2
fi

# The program files, found from this script's own place: the installed
# /usr/bin/tambrilo and an unpacked package alike.
self=$(readlink -f "$0") || self=$0
lib=$(dirname "$self")/../lib/tambrilo

# The prefix that a message box through Wine may use, once it is ready.
wine_ready=

# dialog KIND TITLE TEXT: shows TEXT (KIND info, warning or error) or the file
# TEXT (KIND text) in a window of its own, with the first of zenity, kdialog,
# a message box through Wine and xmessage that is there, and does not wait for
# it; its process is $dialog_pid. Nothing without a desktop.
dialog_pid=
dialog() {
    dialog_pid=
    [ -n "$desktop" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 0
    if command -v zenity >/dev/null 2>&1; then
        case $1 in
            text) zenity --text-info --title="$2" --filename="$3" --width=760 --height=520 & ;;
            *) zenity --"$1" --title="$2" --text="$3" --no-markup & ;;
        esac
    elif command -v kdialog >/dev/null 2>&1; then
        case $1 in
            text) kdialog --title "$2" --textbox "$3" 760 520 & ;;
            info) kdialog --title "$2" --msgbox "$3" & ;;
            warning) kdialog --title "$2" --sorry "$3" & ;;
            *) kdialog --title "$2" --error "$3" & ;;
        esac
    elif [ -n "$wine_ready" ] && [ -n "${DISPLAY:-}" ]; then
        wine_dialog "$@"
    elif command -v xmessage >/dev/null 2>&1 && [ -n "${DISPLAY:-}" ]; then
        case $1 in
            text) xmessage -title "$2" -center -file "$3" & ;;
            info) printf '%s\n' "$3" | xmessage -title "$2" -file - & ;;
            *) printf '%s\n' "$3" | xmessage -title "$2" -center -file - & ;;
        esac
    else
        return 0
    fi >/dev/null 2>&1 </dev/null
    dialog_pid=$!
}

# Wine's own message box (VBScript's MsgBox), its title and text read from a
# file in the prefix's C: drive, or Notepad for a long text; in UTF-16 with a
# byte order mark, as Windows' programs read text in any locale.
wine_dialog() {
    if [ "$1" = text ]; then
        sed 's/$/\r/' "$3" | utf16 >"$wine_ready/drive_c/TAMBRILO sensor check.txt"
        wine notepad.exe 'C:\TAMBRILO sensor check.txt' &
        return
    fi
    case $1 in info) icon=64 ;; warning) icon=48 ;; *) icon=16 ;; esac
    printf '%s\n' "$2" "$3" | sed 's/$/\r/' | utf16 >"$wine_ready/drive_c/tambrilo-message.txt"
    printf '%s\r\n' 'Set text = CreateObject("Scripting.FileSystemObject").OpenTextFile("C:\tambrilo-message.txt", 1, False, -1)' \
        'title = text.ReadLine' "MsgBox text.ReadAll, $icon, title" >"$wine_ready/drive_c/tambrilo-message.vbs"
    wine wscript.exe 'C:\tambrilo-message.vbs' &
}
utf16() { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE; }

# stop [STATUS]: says the last messages in a window too, and exits.
stop() {
    dialog error "$(t "TAMBRILO cannot start" "TAMBRILO を起動できません")" "$(printf '%s' "$told" | sed 's/^[a-z]/\U&/')"
    exit "${1:-1}"
}

for file in TAMBRILO.exe sensorcheck.exe SensorBridgeLinux.dll SimulatedSensor.dll japanese-fonts.sh wine-boot.sh; do
    if [ ! -f "$lib/$file" ]; then
        say "$(t "$lib/$file is missing; reinstall the package:" \
                 "$lib/$file がありません。パッケージを再インストールしてください:")"
        show "sudo apt install --reinstall tambrilo"
        stop 1
    fi
done

# TAMBRILO is a 32-bit program: Wine must have its 32-bit loader. Debian's and
# Ubuntu's wine32:i386 puts it in ../lib/wine beside the wine that PATH finds;
# WineHQ's packages put their 32-bit wine itself in /opt/wine-*/bin, which
# PATH often lacks.
# A wine that PATH finds through a link is judged where the link leads.
is_wine32() {
    real=$(readlink -f "$1") || real=$1
    [ -x "$(dirname "$real")/../lib/wine/wine" ] && return 0
    [ "$(od -An -tx1 -N5 "$real" 2>/dev/null | tr -d ' \n')" = 7f454c4601 ]
}
wine=$(command -v wine) || wine=
any_wine=$wine
if [ -z "$wine" ] || ! is_wine32 "$wine"; then
    wine=
    for dir in /opt/wine-stable/bin /opt/wine-staging/bin /opt/wine-devel/bin; do
        [ -x "$dir/wine" ] || [ -x "$dir/wine64" ] || continue
        [ -n "$any_wine" ] || any_wine=$dir/wine
        if [ -x "$dir/wine" ] && is_wine32 "$dir/wine"; then
            wine=$dir/wine
            PATH=$dir:$PATH
            export PATH
            break
        fi
    done
fi
if [ -z "$any_wine" ]; then
    say "$(t "Wine is not installed. Install it with:" "Wine がインストールされていません。次のコマンドでインストールしてください:")"
    show "sudo apt install wine"
    stop 3
fi
if [ -z "$wine" ]; then
    say "$(t "the 32-bit Wine is not installed; TAMBRILO is a 32-bit Windows program and needs it. Install it with:" \
             "32 ビット版の Wine がインストールされていません。TAMBRILO は 32 ビットの Windows プログラムなので必要です。次のコマンドでインストールしてください:")"
    show "sudo dpkg --add-architecture i386"
    show "sudo apt update"
    case $any_wine in
        /opt/wine-*/bin/*) package=${any_wine#/opt/}; show "sudo apt install ${package%%/*}-i386:i386" ;;
        *) show "sudo apt install wine32:i386" ;;
    esac
    stop 3
fi

# The window needs an X display (Xwayland in a Wayland session); the check
# needs none.
no_display() {
    say "$1"
    say "$(t "the sensor check needs no display: tambrilo --check" "センサーのチェック (tambrilo --check) はディスプレイがなくても実行できます")"
    stop 4
}
if [ "$mode" != check ]; then
    if [ -z "${DISPLAY:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
        no_display "$(t "this Wayland session ($WAYLAND_DISPLAY) has no X display (DISPLAY is not set): Wine needs Xwayland, which the desktop starts for X programs; enable it, or start TAMBRILO in an X session" \
                        "この Wayland セッション ($WAYLAND_DISPLAY) には X のディスプレイがありません（DISPLAY が未設定です）。Wine には Xwayland が必要です。デスクトップの設定で有効にするか、X のセッションで起動してください")"
    elif [ -z "${DISPLAY:-}" ]; then
        no_display "$(t "no display: DISPLAY is not set. TAMBRILO shows a window; start it in a graphical session (over ssh: ssh -X)" \
                        "ディスプレイがありません（DISPLAY が未設定です）。TAMBRILO はウィンドウを表示するプログラムです。グラフィカルなセッションで起動してください（ssh なら ssh -X）")"
    fi
    # A local display :N is a socket, in /tmp/.X11-unix or abstract.
    case $DISPLAY in
        :[0-9]*)
            number=${DISPLAY#:}
            number=${number%%.*}
            if [ ! -S "/tmp/.X11-unix/X$number" ] && ! grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix 2>/dev/null; then
                no_display "$(t "the display $DISPLAY is not there: no X server listens on it (DISPLAY=$DISPLAY)" \
                                "ディスプレイ $DISPLAY に接続できません。X サーバーが動いていないようです (DISPLAY=$DISPLAY)")"
            fi ;;
    esac
fi

if [ -z "${HOME:-}" ]; then
    say "$(t "HOME is not set" "HOME が設定されていません")"
    stop 1
fi
# The XDG base directory rules: a relative XDG_DATA_HOME is to be ignored.
case "${XDG_DATA_HOME:-}" in
    /*) data=$XDG_DATA_HOME/tambrilo; data_from=XDG_DATA_HOME ;;
    *) data=$HOME/.local/share/tambrilo; data_from=HOME ;;
esac
# Exit status 5: the data folder cannot serve.
data_unusable() {
    say "$1"
    say "$(t "set XDG_DATA_HOME to a folder of your own that you can write, with a plain path, such as:" \
             "XDG_DATA_HOME に、書き込みができ、特殊な文字を含まない自分のフォルダーを指定してください。例:")"
    show "XDG_DATA_HOME=/tmp/tambrilo-$(id -u) tambrilo"
    stop 5
}
# Windows' paths cannot hold these characters, and Wine cannot make a prefix
# under a folder whose name has one.
case $data in
    *[\"\\*?\<\>\|]* | *[[:cntrl:]]*)
        data_unusable "$(t "the data folder's path, from $data_from, holds a character that Wine cannot use in a path (one of \" \\ * ? < > | or a control character such as a line break): $data" \
                           "データフォルダーのパス ($data_from から) に、Wine がパスに使えない文字（\" \\ * ? < > | または改行などの制御文字）が含まれています: $data")" ;;
esac
if ! mkdir -p "$data" 2>/dev/null || ! (: >>"$data/.lock") 2>/dev/null; then
    data_unusable "$(t "cannot write to the data folder $data" "データフォルダー $data に書き込めません")"
fi

# One prefix holds Wine and the bridge; the simulated sensor runs in a second
# prefix made of hard links to the first's files, so that both take the disk
# space of one. Each has its log beside it.
main=$data/prefix
simulated=$data/simulated
if [ "$mode" = simulated ]; then
    prefix=$simulated
    library_file=SimulatedSensor.dll
else
    prefix=$main
    library_file=SensorBridgeLinux.dll
fi

# The prefix's recipe and Wine's variables, shared with the project's tools:
# no Mono or Gecko prompts, no menu entries or file associations made for
# Wine's own programs, the launcher's own prefix and architecture, always.
# shellcheck source=packaging/wine-boot.sh
. "$lib/wine-boot.sh"
tambrilo_wine_environment "$prefix"
# The check's usage names the command that runs it.
export TAMBRILO_CHECK_COMMAND="tambrilo --check"

# First start: a line on the terminal, a window on the desktop, and a line when done.
preparing() {
    say "$(t "preparing the Wine prefix $1 (the first start only, about 15 seconds)" \
             "Wine のプレフィックス $1 を準備しています（初回のみ、15 秒ほどかかります）")"
    dialog info "$(t "TAMBRILO: first start" "TAMBRILO: 初回の起動")" \
        "$(t "TAMBRILO is preparing Wine for its first start. This takes about 15 seconds; the window comes next." \
             "初回の起動に向けて Wine を準備しています。15 秒ほどで TAMBRILO のウィンドウが表示されます。")"
    notice=$dialog_pid
}
prepared() {
    [ -z "$notice" ] || kill "$notice" 2>/dev/null
    printf 'tambrilo: %s\n' "$(t "the prefix is ready" "プレフィックスの準備ができました")" >&2
}

# Ends the Wine server of a prefix, if it has one running.
end_server() {
    [ ! -d "$1" ] || WINEPREFIX=$1 wineserver -k 2>/dev/null
}

# Makes the bridge's prefix (WINEPREFIX) by the recipe, or makes it again when
# it lacks what the program needs or an update changed the recipe; a
# Sensor.DLL in it and the record of ours outlive that. The simulated
# sensor's prefix, made of its files, is made again after it.
make_main() {
    # >>> The prefix linked from the one that the package prepared for the
    # machine, where there is one that serves (prepared-prefix.sh).
    if [ -f "$lib/prepared-prefix.sh" ]; then
        # shellcheck source=packaging/prepared-prefix.sh
        . "$lib/prepared-prefix.sh"
        link_prepared_prefix "$lib" "$main" "$simulated" && return 0
    fi
    # <<<
    tambrilo_prefix_ready "$lib" && return 0
    notice=
    if [ -f "$main/.tambrilo-prefix-ready" ]; then
        lacks=$(wine_prefix_lacks)
        say "$(t "the Wine prefix $main lacks${lacks:- what this version needs}; making it again" \
                 "Wine のプレフィックス $main に必要なものがありません (${lacks# })。作り直します")"
    else
        # Without its mark the prefix is new, or one whose first start did not finish.
        preparing "$main"
    fi
    end_server "$simulated"
    rm -rf "$simulated"
    log=$main.log
    if ! prepare_tambrilo_prefix "$lib" "" drive_c/windows/system32/Sensor.DLL .tambrilo-library >"$log" 2>&1; then
        [ -z "$notice" ] || kill "$notice" 2>/dev/null
        say "$(t "Wine could not make the prefix: $prefix_failure; see $log" \
                 "Wine がプレフィックスを作れませんでした: $prefix_failure（詳しくは $log）")"
        return 1
    fi
    [ -z "$prefix_notes" ] || printf '%s\n' "$prefix_notes" | while IFS= read -r note; do say "$note"; done
    prepared
}

# The simulated sensor's prefix: hard links to the bridge's prefix's files,
# but its own copies of the files that Wine rewrites in place or renames (the
# registry, the update stamp, the .ini files) and of the library.
make_simulated() {
    if [ -d "$simulated" ] && cmp -s "$main/.tambrilo-prefix-ready" "$simulated/.tambrilo-prefix-ready" &&
        [ -z "$(WINEPREFIX=$simulated wine_prefix_lacks)" ]; then
        return 0
    fi
    if [ -d "$simulated" ]; then
        lacks=$(WINEPREFIX=$simulated wine_prefix_lacks)
        say "$(t "the Wine prefix $simulated lacks${lacks:- what this version needs}; making it again" \
                 "Wine のプレフィックス $simulated に必要なものがありません (${lacks# })。作り直します")"
    fi
    end_server "$simulated"
    rm -rf "$simulated" "$simulated.new"
    if ! link_prefix "$main" "$simulated.new" 2>"$simulated.log"; then
        say "$(t "could not make the prefix $simulated; see $simulated.log" \
                 "プレフィックス $simulated を作れませんでした（詳しくは $simulated.log）")"
        return 1
    fi
    mv "$simulated.new" "$simulated"
}
link_prefix() {  # link_prefix FROM TO
    cp -al "$1" "$2" || return 1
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
            say "$(t "keeping the Sensor.DLL that is not the package's: $library" \
                     "パッケージのものではない Sensor.DLL は残します: $library")"
            return 0
        fi
        say "$(t "updating $library_file in the prefix" "プレフィックスの $library_file を更新しています")"
    fi
    cp "$lib/$library_file" "$library.new" && mv "$library.new" "$library" && write_record
}
write_record() {
    printf '%s\n' "$ours" >"$record.new" && mv "$record.new" "$record"
}

# The first run of a user's prefix can race a second start from the menu.
exec 9>>"$data/.lock"
flock 9
WINEPREFIX=$main
make_main || stop 1
WINEPREFIX=$prefix
[ "$mode" != simulated ] || make_simulated || stop 1
place_library || { say "$(t "could not put $library_file into $prefix" "$library_file を $prefix に置けませんでした")"; stop 1; }
flock -u 9
exec 9>&-
wine_ready=$prefix

if [ "$mode" = check ]; then
    # On a terminal, the check has it as its console. Elsewhere its CR LF line
    # ends become LF, as the check writes: unbuffered, and with its status.
    if [ -t 1 ]; then
        exec wine "$lib/sensorcheck.exe" "$@"
    fi
    out=$data/check.txt
    exec 4>&1
    status=$( { { wine "$lib/sensorcheck.exe" "$@" 3>&- 4>&-; echo $? >&3; } | stdbuf -o0 tr -d '\r' |
                 tee "$out" >&4; } 3>&1)
    exec 4>&-
    dialog text "$(t "TAMBRILO: sensor check" "TAMBRILO: センサーのチェック")" "$out"
    exit "${status:-1}"
fi

# Never on no sensor without a word: the bridge's first call, then its own
# description of what it looked for.
if [ "$mode" = sensor ]; then
    if ! wine "$lib/sensorcheck.exe" --describe >"$data/sensor.txt" 2>&1; then
        description=$(tr -d '\r' <"$data/sensor.txt")
        say "$(t "no sensor found: the Linux bridge gives TAMBRILO no readings. What it says:" \
                 "センサーが見つかりません。Linux ブリッジから TAMBRILO に値が届きません。ブリッジの説明:")"
        printf '%s\n' "$description" >&2
        say "$(t "to see TAMBRILO on the simulated sensor instead: tambrilo --simulated" \
                 "模擬センサーで TAMBRILO を試すには: tambrilo --simulated")"
        say "$(t "to find out why: tambrilo --check" "原因を調べるには: tambrilo --check")"
        # The check wraps the line under itself: the lines indented as it is
        # are its own until the next finding's label at the margin.
        problem=$(printf '%s\n' "$description" | awk '
            found && /^ / { sub(/^ +/, ""); text = text " " $0; next }
            found { exit }
            /^ *last problem: / { found = 1; text = $0; sub(/^ *last problem: /, "", text) }
            END { print text }')
        dialog warning "$(t "TAMBRILO: no sensor found" "TAMBRILO: センサーが見つかりません")" "$(t \
"TAMBRILO found no accelerometer: the Linux bridge gives it no readings, so its window stays where it is.
${problem:+The bridge says: $problem
}
Two ways on:
- To see TAMBRILO on the simulated sensor, choose \"Simulated Sensor\" in TAMBRILO's menu entry (right-click it), or type tambrilo --simulated in a terminal.
- To find out why, and what to do, choose \"Check the Sensor\" there, or type tambrilo --check." \
"TAMBRILO は加速度センサーを見つけられませんでした。Linux ブリッジから値が届かないため、ウィンドウは動きません。
${problem:+ブリッジからの報告: $problem
}
次のどちらかをお試しください:
- 模擬センサーで TAMBRILO を見る: メニューの TAMBRILO を右クリックして「模擬センサーで起動」を選ぶか、端末で tambrilo --simulated と入力します。
- 原因と対処を調べる: 同じメニューの「センサーをチェック」を選ぶか、端末で tambrilo --check と入力します。")"
    fi
fi
exec wine "$lib/TAMBRILO.exe"
