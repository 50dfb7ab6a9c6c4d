# Sourced by the tambrilo launcher: its Japanese texts, one function each
# (ja_NAME ARGS), the same names as launcher-texts.en.sh has with en_.
# shellcheck shell=sh

ja_usage() {
    cat <<'EOF'
使い方: tambrilo [--simulated]
        tambrilo --check [センサー チェックのオプション]
        tambrilo --tilt
        tambrilo -h | --help | -V | --version

ノート PC の加速度センサーの値を表示し、傾きに合わせてウィンドウを動かす
TAMBRILO を、Wine 上で Linux ブリッジを使って起動します。

  --simulated   模擬センサーで起動します (ゆっくり左右に揺れるノート PC)
  --check       Linux ブリッジ経由でセンサーを調べます
                (tambrilo --check --help でオプションを表示します)
  --tilt        tambrilo --check --tilt と同じです。画面の指示に従って
                PC を傾け、軸の向きを確かめます (端末が必要です)。
                求めた設定を保存するかどうかを最後に尋ねます
  -h, --help    この説明を表示します
  -V, --version バージョンを表示します

常に使う設定: ブリッジの環境変数 (TAMBRILO_SYSFS_ROOT、
TAMBRILO_SENSOR_SOURCE、TAMBRILO_SENSOR_AXES、TAMBRILO_ACCEL_MOUNT_MATRIX)
を NAME=value の形で ${XDG_CONFIG_HOME:-~/.config}/tambrilo/environment
に書くと、起動のたびに読み込まれます。環境変数のほうが優先されます。
データ: ${XDG_DATA_HOME:-~/.local/share}/tambrilo/ (Wine のプレフィックス。
パッケージが準備したプレフィックスへのリンクなら数 MB、それがなければ
約 600 MB。パッケージを削除しても残ります。詳しくは man tambrilo (英語))
EOF
}

ja_unknown_argument() { printf '不明な引数「%s」が指定されました。' "$1"; }
ja_file_missing() { printf '%s がありません。パッケージを再インストールしてください:' "$1"; }

ja_wine_missing() { printf 'Wine がインストールされていません。次のコマンドでインストールしてください:'; }
ja_wine32_missing() {
    printf '32 ビット版の Wine がインストールされていません。
TAMBRILO は 32 ビットの Windows プログラムなので必要です。
調べた wine: %s
次のコマンドで 32 ビット版の Wine をインストールしてください:' "$1"
}
ja_wine_64bit() { printf '%s (64 ビットのプログラムで、32 ビット用のローダー ../lib/wine/wine がそばにありません)' "$1"; }
ja_wine_script() { printf '%s (%s を実行するスクリプトです)' "$1" "$2"; }
ja_wine_script_none() { printf '%s (32 ビットのプログラムを実行できる wine を名指ししていないスクリプトです)' "$1"; }
ja_wine_other() { printf '%s (プログラムでもスクリプトでもありません)' "$1"; }

ja_wayland_no_x() {
    printf 'この Wayland セッション (%s) には X のディスプレイがありません (DISPLAY が未設定です)。
Wine には Xwayland が必要です。デスクトップの設定で有効にするか、X のセッションで起動してください。' "$1"
}
ja_no_display() {
    printf 'ディスプレイがありません (DISPLAY が未設定です)。
TAMBRILO はウィンドウを表示するプログラムです。グラフィカルなセッションで起動してください (ssh なら ssh -X)。'
}
ja_display_absent() { printf 'ディスプレイ %s に接続できません。X サーバーが動いていないようです (DISPLAY=%s)。' "$1" "$1"; }
ja_check_needs_no_display() { printf 'センサー チェック (tambrilo --check) はディスプレイがなくても実行できます。'; }

ja_home_unset() { printf 'HOME が設定されていません。'; }
ja_data_bad_character() {
    printf 'データ フォルダーのパス (%s から) に、Wine がパスに使えない文字 (" \\ * ? < > | または改行などの制御文字) が含まれています: %s' "$1" "$2"
}
ja_data_unwritable() { printf 'データ フォルダー %s に書き込めません。' "$1"; }
ja_data_not_owned() {
    printf 'データ フォルダー %s の所有者は %s で、あなたではありません。
TAMBRILO は自分のフォルダーにしか書き込みません。' "$1" "$2"
}
ja_data_advice() {
    printf 'XDG_DATA_HOME に、書き込みができ、特殊な文字を含まない自分のフォルダーを指定してください。例:'
}
ja_data_advice_plain() {
    printf 'XDG_DATA_HOME に、書き込みができ、上の文字を含まない自分のフォルダーを指定してください。'
}
ja_link_dangling() { printf '%s は %s へのリンクですが、リンク先は自分のフォルダーではありません。TAMBRILO はこれに手を付けません。' "$1" "$2"; }
ja_link_inside() { printf '%s は %s の中へのリンクです。TAMBRILO はこれに手を付けません。' "$1" "$2"; }
ja_link_remove() { printf '作り直すには、リンクを削除してください: rm %s' "$1"; }

ja_preparing() { printf 'Wine のプレフィックス %s を準備しています (初回のみ、15 秒ほどかかります)。' "$1"; }
ja_remaking() { printf 'Wine のプレフィックス %s に必要なファイルがありません (%s)。作り直します (15 秒ほどかかります)。' "$1" "$2"; }
ja_remaking_update() { printf 'Wine のプレフィックス %s を、このバージョンに合わせて作り直します (15 秒ほどかかります)。' "$1"; }
# The simulated sensor's prefix, made again of links in a moment.
ja_remaking_simulated() { printf 'Wine のプレフィックス %s に必要なファイルがありません (%s)。作り直します。' "$1" "$2"; }
ja_remaking_simulated_update() { printf 'Wine のプレフィックス %s を、このバージョンに合わせて作り直します。' "$1"; }
ja_prepared_link_failed() { printf 'Wine のプレフィックス %s を %s から作れませんでした (詳しくは %s.log)。' "$1" "$2" "$1"; }
ja_remaking_cut_short() { printf '前回の起動がプレフィックスの作成中に中断されたため、Wine のプレフィックス %s を作り直します (15 秒ほどかかります)。' "$1"; }
ja_repair_lacks() { printf 'Wine のプレフィックス %s に必要なファイルがありません (%s)。' "$1" "$2"; }
ja_repair_update() { printf 'このバージョンに合わせて、Wine のプレフィックス %s を作り直します。' "$1"; }
ja_repair_cut_short() { printf '前回の起動が、Wine のプレフィックス %s の作成中に中断されました。' "$1"; }
ja_prepared() { printf 'プレフィックスの準備ができました。'; }
ja_prefix_failed() { printf 'Wine がプレフィックスを作れませんでした (詳しくは %s)。Wine の報告 (英語): %s' "$2" "$1"; }
ja_font_missing() { printf '%s がありません。ダイアログが別のフォントで表示されます (sudo apt install %s でインストールしてください)。' "$1" "$2"; }
ja_japanese_font_missing() { printf '%s がありません。日本語の文字が四角で表示されます (sudo apt install %s でインストールしてください)。' "$1" "$2"; }
ja_simulated_failed() { printf 'プレフィックス %s を作れませんでした (詳しくは %s)。' "$1" "$2"; }
ja_keeping_own() { printf 'パッケージのものではない Sensor.DLL は残します: %s' "$1"; }
ja_updating() { printf 'プレフィックスの %s を更新しています。' "$1"; }
ja_place_failed() { printf '%s を %s に置けませんでした。' "$1" "$2"; }
ja_already_starting() { printf 'TAMBRILO を起動しています。先に起動したほうが Wine を準備しており、準備ができるとウィンドウが表示されます。'; }

ja_settings_bad_line() {
    printf '設定ファイル %s の %s 行目は、ブリッジの環境変数 (TAMBRILO_SYSFS_ROOT、TAMBRILO_SENSOR_SOURCE、TAMBRILO_SENSOR_AXES、TAMBRILO_ACCEL_MOUNT_MATRIX) の NAME=value の行ではありません: %s' "$1" "$2" "$3"
}
ja_settings_mend() { printf 'その行を直すか削除してから、TAMBRILO をもう一度起動してください。'; }
ja_settings_offer() { printf '%s を %s に保存して、TAMBRILO の起動のたびに使いますか? [y/N] ' "$1" "$2"; }
ja_settings_saved() { printf '%s を %s に保存しました。起動のたびにここから読み込まれます。' "$1" "$2"; }
ja_settings_not_saved() { printf '保存しませんでした。この設定は、環境変数として設定した場合にだけ使われます。'; }
ja_settings_save_failed() { printf '%s に書き込めませんでした。' "$1"; }

ja_no_sensor() { printf 'センサーが見つかりません。Linux ブリッジから TAMBRILO に値が届きません。ブリッジの説明:'; }
ja_no_sensor_simulated() { printf '模擬センサーで TAMBRILO を試すには: tambrilo --simulated'; }
ja_no_sensor_check() { printf '原因を調べるには: tambrilo --check'; }

ja_title_cannot_start() { printf 'TAMBRILO を起動できません'; }
ja_title_first_start() { printf 'TAMBRILO: 初回の起動'; }
ja_title_repair() { printf 'TAMBRILO: Wine の準備'; }
ja_title_starting() { printf 'TAMBRILO を起動しています'; }
ja_title_no_sensor() { printf 'TAMBRILO: センサーが見つかりません'; }
ja_title_check() { printf 'TAMBRILO: センサー チェック'; }
ja_title_checking() { printf 'TAMBRILO: センサーをチェックしています'; }

# The windows' texts, laid out by hand in lines of at most 44 columns (a
# Japanese character takes two), each command on a line of its own.
ja_window_first_start() {
    printf '初回の起動に向けて Wine を準備しています。
15 秒ほどで TAMBRILO のウィンドウが
表示されます。'
}
ja_window_repair() {
    printf 'Wine をもう一度準備しています:
%s
15 秒ほどで TAMBRILO のウィンドウが
表示されます。' "$1"
}
ja_window_checking() {
    printf 'センサーをチェックしています。6 秒ほどで
結果が表示されます。'
}
ja_window_starting() {
    printf 'TAMBRILO を起動しています。
先に起動したほうが Wine を準備しています。
準備ができるとウィンドウが表示されます。'
}
ja_window_no_sensor() {
    printf 'TAMBRILO は加速度センサーを
見つけられませんでした。
Linux ブリッジから値が届かないため、
ウィンドウは動きません。
'
    [ -z "$1" ] || printf '\nチェックの結果:\n%s\n' "$1"
    [ -z "$3" ] || printf '\n対処方法:\n%s\n' "$3"
    [ -z "$2" ] || printf '\nブリッジからの報告 (英語):\n%s\n' "$2"
    printf '
次のどちらかをお試しください。

・模擬センサーで試す: メニューの TAMBRILO
  を右クリックして [模擬センサーで起動] を
  選択します。端末では:
    tambrilo --simulated

・原因と対処方法を調べる: 同じメニューの
  [センサーをチェック] を選択します。
  端末では:
    tambrilo --check'
}
ja_window_check_top() {
    printf 'チェックの結果:\n%s\n' "$1"
    [ -z "$2" ] || printf '\n対処方法:\n%s\n' "$2"
    if [ "$3" = below ]; then
        printf '\nチェックの全体 (実行したとおり):\n\n'
    else
        printf '\nチェックの全体 (実行したとおり) は\n次のファイルにあります:\n%s\n' "$3"
    fi
}
