// The sensor check's texts in Japanese, by key, in the words of the program's
// own Japanese menu and About box; each takes the English text's arguments.
#include "messages.h"

namespace {

// Pairs each message key with its Japanese wide-character text and passes the whole array on
// through the table object at the end. Many texts are printf-style formats whose conversions have
// no position numbers, so arguments are taken strictly left to right. A reworded sentence must
// therefore keep the order and type of its %s, %lu, %ld and %f conversions, even where Japanese
// would put them elsewhere, and a literal percent sign is written %%. Some entries are fragments
// meant to sit inside another sentence, so a leading space, as in the 64-bit and 32-bit notes,
// belongs to the text.
const Message TEXTS[] = {
    {MSG_LABEL_PROBLEM, L"問題"},
    {MSG_LABEL_OK, L"OK"},
    {MSG_LABEL_NOTE, L"注意"},
    {MSG_LABEL_WHAT_TO_DO, L"対処方法"},
    {MSG_LABEL_BRIDGE, L"ブリッジ"},
    {MSG_LABEL_TRACE, L"トレース"},

    {MSG_EXIT_WORKS, L"センサーは正常に動作しています"},
    {MSG_EXIT_TRACE_NOT_WRITTEN, L"トレース ファイルを書き込めませんでした"},
    {MSG_EXIT_BAD_ARGUMENTS, L"引数が正しくありません"},
    {MSG_EXIT_NO_LIBRARY, L"所定のパスにライブラリ ファイルがありません"},
    {MSG_EXIT_NOT_32BIT_DLL, L"ファイルが 32 ビット DLL ではありません"},
    {MSG_EXIT_DOES_NOT_LOAD, L"Windows でライブラリを読み込めません"},
    {MSG_EXIT_NO_EXPORT, L"エクスポート %s がありません"},
    {MSG_EXIT_NO_SAMPLES, L"すべての呼び出しが 0 を返し、サンプルがありません"},
    {MSG_EXIT_WRITES_PAST_RECORD, L"ライブラリが 20 バイトのレコードを超えて書き込みます"},
    {MSG_EXIT_FROZEN, L"読み取り値が変化しません"},
    {MSG_EXIT_ZERO_G, L"ゼロ G 基準値が異常です"},
    {MSG_EXIT_TEMPERATURE, L"温度の値が異常です"},
    {MSG_EXIT_OFF_CENTRE, L"静止時に補正後の y が不感帯を超えています"},
    {MSG_EXIT_HANGS, L"ライブラリの呼び出しが戻りません"},
    {MSG_EXIT_CRASHES, L"ライブラリがクラッシュしました"},

    {MSG_USAGE, L"使い方: %s [--seconds N] [--record FILE] [--overwrite] [--lang %s]\n"
                L"        %s --describe\n"
                L"        %s --tilt\n"
                L"        %s --help\n\n"
                L"%s を TAMBRILO と同じように読み込んで、調べた結果と対処方法を表示します。続いて 1 秒に 10 回、"
                L"N 秒間 (指定がなければ %lu 秒、1～%lu 秒) サンプリングし、読み取り値を判定します。\n\n"
                L"  --seconds N     N 秒間サンプリングします。\n"
                L"%s"
                L"  --overwrite     --record で既存の FILE をトレースで置き換えます。\n"
                L"  --describe      サンプリングせずに、TAMBRILO の最初の呼び出しと同じようにライブラリを一度呼び出し、"
                L"ライブラリ自身による説明を表示します。\n"
                L"  --tilt          軸の向きを手で確かめます。PC を水平に置いたとき、右側を下げたとき、手前の辺を"
                L"下げたときの値を順に読み取り、ウィンドウがどちらへ動くかと、向きを直す設定を表示します。\n"
                L"  --lang %s    この言語で表示します (指定がなければ Windows の表示言語)。\n"
                L"%s\n"
                L"終了コード (当てはまるもののうち最も小さい値):\n"},
    {MSG_USAGE_RESULT, L"  --result FILE   結果をランチャー向けに FILE にも書き込みます (どの使い方でも指定できます)。"
                       L"1 行に 1 項目ずつ「名前=値」の形式です (exit、outcome、advice など)。\n"},
    {MSG_BAD_SECONDS, L"%s: --seconds には 1～%lu の整数を指定してください (「%s」は使えません)。\n\n"},
    {MSG_BAD_LANGUAGE, L"%s: --lang には %s を指定してください (「%s」は使えません)。\n\n"},
    {MSG_VALUE_MISSING, L"%s: 「%s」の後に値がありません。\n\n"},
    {MSG_UNKNOWN_ARGUMENT, L"%s: 不明な引数「%s」が指定されました。\n\n"},

    {MSG_CONSOLE_TITLE, L"TAMBRILO センサー チェック"},
    {MSG_HEADER, L"TAMBRILO センサー チェック: %s\n\n"},
    {MSG_HEADER_ON_64BIT, L"TAMBRILO センサー チェック: %s\n(この 64 ビット版 Windows では、ファイル %s)\n\n"},
    {MSG_PATH_ON_64BIT, L"%s (この 64 ビット版 Windows では、ファイル %s)"},
    {MSG_BRIDGE_BESIDE, L"TAMBRILO のブリッジ %s が、このチェックと同じフォルダー %s にあります。これを使うには、"
                        L"管理者として開いたコマンド プロンプトで、そのフォルダーから次のコマンドを実行します:"
                        L"\n    copy %s %s"},
    {MSG_RESULT, L"\n結果: %s (終了コード %d)。\n"},
    {MSG_RESULT_NOT_WRITTEN, L"結果ファイル %s を書き込めません: 「%s」(エラー %lu)。"},
    {MSG_NO_SYSTEM_TEXT, L"システムにこのエラーの説明がありません"},
    {MSG_WINDOWS_ANSWERS, L"TAMBRILO がこのライブラリを読み込もうとすると、Windows は「%s」(エラー %lu) を返します。"
                          L"TAMBRILO はこのメッセージを表示するだけで、センサーの値を読み取りません。"},

    {MSG_IN_START_UP, L"読み込みと初期化 (LoadLibraryW)"},
    {MSG_IN_RELEASE, L"解放処理 (FreeLibrary)"},
    {MSG_IN_DESCRIPTION, L"説明の取得 (%s)"},
    {MSG_IN_SAMPLE_CALL, L"サンプルの取得 (%s)"},
    {MSG_HANGS, L"ライブラリの「%s」が %lu 秒たっても戻りません。TAMBRILO はこれを唯一のスレッドで呼び出すので、"
                L"ウィンドウが応答しなくなります。"},
    {MSG_HANGS_ADVICE, L"センサーまたはそのドライバーが応答していません。デバイス マネージャーでセンサーとドライバーが"
                       L"認識され、正常に動作しているか確認するか、この PC に合ったライブラリをインストールしてください。"},
    {MSG_CRASHES, L"ライブラリが「%s」の途中でクラッシュしました (例外 0x%08lX、アドレス %p)。"
                  L"TAMBRILO も同じようにクラッシュします。"},
    {MSG_CRASHES_ADVICE, L"この PC と TAMBRILO の 20 バイトのレコードに合ったライブラリをインストールしてください。"
                         L"ブリッジの場合は、この出力を添えてクラッシュを報告してください。"},

    {MSG_SOME_64BIT_PROCESSOR, L"その他の 64 ビット プロセッサ"},
    {MSG_NO_NATIVE_LIBRARY_EITHER, L"これは 64 ビット版の Windows です。TAMBRILO のような 32 ビット プログラムが "
                                   L"%s を開くと、実際には %s\\SysWOW64 内のファイルが開かれます。64 ビットの "
                                   L"%s\\System32 にも Sensor.DLL はありません。"},
    {MSG_NATIVE_LIBRARY_INSTEAD, L"Sensor.DLL%s は、代わりに 64 ビットのシステム フォルダー %s\\System32 にあります。"
                                 L"64 ビット版の Windows では、TAMBRILO のような 32 ビット プログラムには "
                                 L"%s\\SysWOW64 が system32 という名前で見えます。"},
    {MSG_A_64BIT_ONE, L" (64 ビット版)"},
    {MSG_A_32BIT_ONE, L" (32 ビット版)"},
    {MSG_NATIVE_LIBRARY_ADVICE, L"センサー付属の 32 ビット版 Sensor.DLL を %s\\SysWOW64 に置いてください。"
                                L"TAMBRILO からは、これが system32 の Sensor.DLL として見えます。"},

    {MSG_NO_FILE, L"%s にファイルがありません。"},
    {MSG_NO_FILE_ADVICE, L"センサー付属の 32 ビット版 Sensor.DLL か TAMBRILO のブリッジを、必ず %s に"
                         L"インストールしてください。TAMBRILO はこのパス以外は探しません。"},
    {MSG_FILE_UNREADABLE, L"%s をここでは読み取れません: 「%s」(エラー %lu)。それでも読み込みは試みます。"},
    {MSG_FILE_EMPTY, L"%s は空のファイルです (0 バイト)。"},
    {MSG_FILE_NOT_PE, L"%s (%lu バイト) は Windows のプログラム ファイルではありません。"
                      L"どの DLL も先頭に持つ MZ ヘッダーと PE ヘッダーがありません (先頭のバイトは %s)。"},
    {MSG_FILE_NOT_PE_ADVICE, L"ファイルが壊れているか、別のファイルの名前を変えたものです。"
                             L"センサー付属の 32 ビット版 Sensor.DLL か TAMBRILO のブリッジに置き換えてください。"},
    {MSG_FILE_64BIT, L"%s は 64 ビット DLL (対応プロセッサ: %s) です。TAMBRILO は 32 ビット プログラムで、"
                     L"32 ビット プログラムが読み込めるのは 32 ビット DLL だけです。"},
    {MSG_FILE_64BIT_ADVICE, L"代わりに、ライブラリの 32 ビット (x86) 版をインストールしてください。"
                            L"64 ビット版の Windows では、32 ビット プログラムから system32 として見えるフォルダー "
                            L"C:\\Windows\\SysWOW64 に置きます。"},
    {MSG_FILE_OTHER_MACHINE, L"%s は x86 用ではなく、別のプロセッサ用 (マシン タイプ 0x%04X) に"
                             L"ビルドされています。"},
    {MSG_FILE_OTHER_MACHINE_ADVICE, L"ライブラリの 32 ビット (x86) 版をインストールしてください。"},
    {MSG_FILE_NOT_DLL, L"%s は DLL ではなく、32 ビットのプログラム (名前を変えた .exe) です。"},
    {MSG_FILE_NOT_DLL_ADVICE, L"センサー付属の 32 ビット版 Sensor.DLL か TAMBRILO のブリッジに置き換えてください。"},
    {MSG_FILE_OK, L"ファイルがあります: %s バイトの 32 ビット DLL です。"},
    // The count comes first: each part carries its counter word.
    {MSG_FILE_IMPLAUSIBLE, L"%s はセンサー ライブラリとは考えられません (%s %s)。"
                           L"このチェックでは読み込みません。"},
    {MSG_PART_BYTES, L"バイト"},
    {MSG_PART_SECTIONS, L"個のセクション"},
    {MSG_PART_IMPORTED_DLLS, L"個のインポート DLL"},
    {MSG_PART_EXPORTED_NAMES, L"個のエクスポート名"},

    {MSG_DOES_NOT_LOAD, L"Windows でライブラリを読み込めません: 「%s」(エラー %lu)。"
                        L"TAMBRILO はこのメッセージを表示するだけで、センサーの値を読み取りません。"},
    {MSG_NEEDS_MISSING_DLLS, L"このライブラリには %s が必要ですが、Windows はそれを見つけられません。"},
    {MSG_MISSING_DLL_ADVICE, L"ライブラリが必要とする DLL がありません。ライブラリを、付属のファイル一式と一緒に"
                             L"インストールし直してください (上に表示されたランタイム DLL は、ライブラリと同じ"
                             L"システム フォルダーに置きます)。"},
    {MSG_START_UP_ADVICE, L"ライブラリ自身の初期化処理が失敗したか、ライブラリが壊れています。インストールし直して、"
                          L"デバイス マネージャーでセンサーとそのドライバーが認識されているか確認してください。"},
    {MSG_AND_MORE, L" ほか"},

    {MSG_NO_EXPORT, L"Windows はライブラリを読み込めましたが、%s という名前のエクスポートがありません: "
                    L"「%s」(エラー %lu)。TAMBRILO はこのメッセージを表示するだけで、センサーの値を読み取りません。"},
    {MSG_DECORATED_EXPORT, L"代わりに %s をエクスポートしています。これは同じ関数に、コンパイラが __stdcall 関数に"
                           L"付ける装飾名が付いたもので、Windows は装飾されていない名前と同じものとは見なしません。"},
    {MSG_DECORATED_EXPORT_ADVICE, L"装飾されていない名前をエクスポートするように、ライブラリをビルドし直してください。"
                                  L".def ファイルなら EXPORTS %s、MSVC なら次のリンカー オプションを使います: "
                                  L"/EXPORT:%s=_%s@4"},
    {MSG_NEAR_EXPORT, L"%s をエクスポートしていますが、似ているだけで同じ名前ではありません。"
                      L"Windows はエクスポート名を、大文字と小文字も区別して完全一致で照合します。"},
    {MSG_NEAR_EXPORT_ADVICE, L"名前が正確に %s となるようにエクスポートしてビルドし直すか、センサー付属の "
                             L"32 ビット版 Sensor.DLL をインストールしてください。"},
    {MSG_EXPORTS_DAMAGED, L"エクスポート ディレクトリが壊れています。"},
    {MSG_NO_EXPORTS, L"名前を 1 つもエクスポートしていません。"},
    {MSG_EXPORT_LIST, L"エクスポートは次の %lu 個です: %s。"},
    {MSG_NOT_SENSOR_LIBRARY_ADVICE, L"これはセンサーのライブラリではないか、その壊れたビルドです。"
                                    L"センサー付属の 32 ビット版 Sensor.DLL か TAMBRILO のブリッジを %s に"
                                    L"インストールしてください。"},
    {MSG_LOADS, L"Windows はこのライブラリを読み込めます。%s もエクスポートしています。"},

    {MSG_DESCRIBES_ITSELF, L"ライブラリ自身による説明:"},
    {MSG_DESCRIBES_AFTER_SAMPLING, L"サンプリング後の説明:"},
    {MSG_FIRST_CALL_SAMPLED, L"最初の呼び出しでサンプルが得られました。"},
    {MSG_FIRST_CALL_RETURNED_0, L"最初の呼び出しが 0 を返しました。サンプルがないので、TAMBRILO のウィンドウは"
                                L"空白のままです。"},

    {MSG_TRACE_CANNOT_BE_WRITTEN, L"トレース %s を書き込めません: 「%s」(エラー %lu)。"},
    {MSG_TRACE_FOLDER_ADVICE, L"書き込みのアクセス許可がある既存のフォルダー内のファイルを指定してください。"},
    {MSG_TRACE_DISK_ADVICE, L"トレースを置くディスクの空き領域を増やすか、別のディスクに記録してください。"},
    {MSG_TRACE_WRITE_FAILED, L"%lu 個のサンプルの後で、トレースの書き込みに失敗しました: 「%s」(エラー %lu)。"
                             L"トレースには、そこまでのサンプルが途中で切れた行なしに残ります。サンプリングは続けます。"},
    {MSG_RECORD_IS_A_FOLDER, L"%s: %s はフォルダーです。--record にはトレースを書き込むファイルの名前を"
                             L"指定してください。\n"},
    {MSG_RECORD_IS_THERE, L"%s: %s はすでにあります。--record は既存のファイルを置き換えません。"
                          L"別のファイル名を指定するか、--overwrite を付けてトレースで置き換えてください。\n"},
    {MSG_TRACE_WRITTEN, L"%lu 個のサンプルを %s に書き込みました。"},

    {MSG_SAMPLING, L"\n1 秒に 10 回、%lu 秒間サンプリングします%s:\n"},
    {MSG_SAMPLING_RECORDED, L" (トレースを記録)"},
    {MSG_PROGRESS, L"  %lu.%lu 秒: %lu/%lu 回、0 を返したのは %lu 回、%s"},
    {MSG_NO_SAMPLE_YET, L"サンプルはまだありません"},

    {MSG_STATISTICS_CALLS, L"\n呼び出し %lu 回"},
    {MSG_STATISTICS_RATE, L" (%lu.%lu 秒間、毎秒 %lu.%lu 回)"},
    {MSG_STATISTICS_ZERO_RESULTS, L"、0 を返したのは %lu 回 (%lu.%lu %%)。\n"},
    {MSG_COLUMN_FIELD, L"項目"},
    {MSG_COLUMN_MIN, L"最小"},
    {MSG_COLUMN_MAX, L"最大"},
    {MSG_COLUMN_MEAN, L"平均"},
    {MSG_COLUMN_SPREAD, L"標準偏差"},
    {MSG_CALIBRATED_X, L"補正後の x"},
    {MSG_CALIBRATED_Y, L"補正後の y"},
    // Broken by hand where the phrase ends, as the layout would not.
    {MSG_CALIBRATED_NOTE, L"(補正後: 平均値から最初のサンプルのゼロ G 基準値を引いたもので、\n"
                            L"TAMBRILO の表示と同じです)\n\n"},

    {MSG_OVERRUNS, L"%lu 回の呼び出し (全 %lu 回中) で、ライブラリは渡された 20 バイトのレコードを超えて"
                   L"書き込みました。TAMBRILO はこのレコードを自分のデータの中に置いているので、"
                   L"このようなライブラリはそのデータを上書きしてしまいます。"},
    {MSG_OVERRUNS_ADVICE, L"ライブラリは別のレコード形式を前提にしています。TAMBRILO の 20 バイトのレコードを"
                          L"埋めるライブラリをインストールするか、ブリッジを修正してください。"},
    {MSG_NO_SAMPLES, L"%lu 回の呼び出しがすべて 0 を返しました。ライブラリはありますが読み取り値を返さないので、"
                     L"TAMBRILO のウィンドウは空白のままです。"},
    {MSG_NO_SAMPLES_ADVICE, L"デバイス マネージャーでセンサーが認識され、そのドライバーまたはサービスが動作しているか"
                            L"確認してください。TAMBRILO のブリッジなら、上の説明に読み取り元が書かれています。"},
    {MSG_FROZEN, L"%lu 個のサンプルを通して、どの項目も変わりませんでした。動作中のセンサーならノイズで必ず変動する"
                 L"生の値さえ変わらないため、ライブラリは固定の値を返していると考えられます。"},
    {MSG_FROZEN_ADVICE, L"センサーのドライバーが動作し、読み取り値を更新していることを確認してください。"
                        L"ブリッジが、止まった読み取り元を読んでいることもあります。チェック中に PC を傾ければ、"
                        L"値は変わるはずです。"},
    {MSG_READINGS_CHANGE, L"読み取り値はサンプルごとに変わっています。"},
    {MSG_RANGE, L"%ld～%ld"},
    {MSG_ZERO_G_OUTSIDE, L"ゼロ G 基準値 (X %s、Y %s) が、センサーが静止時に示す範囲の中央 %ld～%ld から"
                         L"外れています。TAMBRILO はこの値を差し引くので、補正後の x と y が大きくずれます。"},
    {MSG_ZERO_G_ADVICE, L"センサー付属のユーティリティでセンサーを調整し直してください。ブリッジの場合は、"
                        L"読み取り元の値をセンサーの 10 ビットの範囲にどう換算しているかを確認してください。"},
    {MSG_ZERO_G_WITHIN, L"ゼロ G 基準値 (X %s、Y %s) は %ld～%ld の範囲内です。"},
    {MSG_TEMPERATURE_OUTSIDE, L"温度が %s °C で、%ld～%ld °C の範囲外です。この項目に値が入っていないか、"
                              L"レコードの形式が TAMBRILO の読む形式と違います。"},
    {MSG_TEMPERATURE_ADVICE, L"この PC 用の、センサー付属のライブラリをインストールしてください。"
                             L"ブリッジの場合は、温度の読み取り元を確認してください。"},
    {MSG_TEMPERATURE_WITHIN, L"温度は %s °C で、%ld～%ld °C の範囲内です。"},
    {MSG_OFF_CENTRE, L"PC は静止していました (平均化した X と Y の標準偏差は %.2f と %.2f) が、補正後の y の平均は "
                     L"%+.1f で、不感帯 (|y| < %ld) を超えています。TAMBRILO のウィンドウはひとりでに%sへ"
                     L"動き続けます。"},
    {MSG_TO_THE_RIGHT, L"右"},
    {MSG_TO_THE_LEFT, L"左"},
    {MSG_OFF_CENTRE_ADVICE, L"PC を水平にして動かさずに、TAMBRILO (とこのチェック) を起動してください。"
                            L"どちらも最初のサンプルで補正します。水平だったのなら、センサーのゼロ G 基準値 (Y) が"
                            L"水平時の読み取り値と合っていないので、センサーを調整し直してください。"},
    {MSG_CENTRED, L"静止時の補正後の y の平均は %+.1f で、不感帯の内側なので、ウィンドウは動きません。"},
    // sensorcheck --tilt
    {MSG_EXIT_AXES_WRONG, L"--tilt: 軸が逆向きか入れ替わっています"},
    {MSG_EXIT_TILT_UNSEEN, L"--tilt: はっきりした傾きを読み取れませんでした"},
    {MSG_TILT_NEEDS_CONSOLE, L"%s: --tilt では手順ごとに PC を傾けて Enter キーを押すので、キーを"
                             L"読み取るコンソールが必要です。入力がパイプかファイルになっているため実行できません。"
                             L"コマンド プロンプトのウィンドウか端末で実行してください。\n"},
    {MSG_TILT_ALONE, L"%s: --tilt と一緒に指定できるのは --lang と --result だけです (「%s」は使えません)。\n\n"},
    {MSG_TILT_INTRO, L"傾きのチェックです。TAMBRILO は補正後の y に応じてウィンドウを動かし、y が正なら右へ動かします。"
                     L"x ではウィンドウは動きません。正しい向きなら、PC の右側を下げると y が、手前の辺を下げると "
                     L"x が大きくなります。各手順で PC を指定の位置にし (動かしている間も現在の値が表示されます)、"
                     L"Enter キーを押して、値が落ち着くまでそのまま動かさないでください。Ctrl+C でチェックを"
                     L"終了します。"},
    {MSG_TILT_PROMPT_LEVEL, L"机などの水平な場所に PC を置き、動かさないでください。それから Enter キーを押してください。"},
    {MSG_TILT_PROMPT_SIDE, L"PC の右側を下げてください。左側を手の幅ほど (5～10 cm) 持ち上げて、そのまま支えてください。"
                           L"それから Enter キーを押してください。"},
    {MSG_TILT_PROMPT_FRONT, L"PC をいったん水平に戻してから、手前の辺 (自分に近い側) を下げてください。"
                            L"奥側を手の幅ほど持ち上げて、そのまま支えてください。それから Enter キーを押してください。"},
    {MSG_TILT_NOW, L"現在の値: x %+ld, y %+ld"},
    {MSG_TILT_SETTLING, L"読み取り値が落ち着くのを待っています: x %+ld, y %+ld"},
    {MSG_TILT_SETTLED, L"落ち着きました: x %+ld, y %+ld"},
    {MSG_TILT_NOT_SETTLED, L"%lu 秒たっても値が落ち着きませんでした (最後: x %+ld, y %+ld)\n"},
    {MSG_TILT_NO_SAMPLES, L"%lu 秒の間、すべての呼び出しが 0 を返しました。傾きを判定するための読み取り値が"
                          L"ありません。"},
    {MSG_TILT_NO_SAMPLES_ADVICE, L"--tilt を付けずに sensorcheck を実行してください。ライブラリが読み取り値を"
                                 L"返さない理由と対処を表示します。"},
    {MSG_TILT_POSE_LEVEL, L"水平"},
    {MSG_TILT_POSE_SIDE, L"右側を下げたとき"},
    {MSG_TILT_POSE_FRONT, L"手前の辺を下げたとき"},
    {MSG_TILT_LINE, L"%s: %s \x2192 %s (%s)\n"},
    {MSG_TILT_WINDOW_STAYS, L"ウィンドウは動きません"},
    {MSG_TILT_WINDOW_RIGHT, L"ウィンドウは右へ動きます"},
    {MSG_TILT_WINDOW_LEFT, L"ウィンドウは左へ動きます"},
    {MSG_TILT_VERDICT_RIGHT, L"正しい向きです"},
    {MSG_TILT_VERDICT_REVERSED, L"逆向きです"},
    {MSG_TILT_VERDICT_SWAPPED, L"入れ替わっています: 傾きが %s に出ています"},
    {MSG_TILT_VERDICT_TOO_SMALL, L"傾きが小さすぎて判定できません (%ld カウント以上必要です)"},
    {MSG_TILT_VERDICT_UNCLEAR, L"両方の軸が動いたため判定できません"},
    {MSG_TILT_VERDICT_UNSETTLED, L"落ち着きませんでした"},
    {MSG_TILT_VERDICT_CENTRED, L"中央です"},
    {MSG_TILT_VERDICT_OFF_CENTRE, L"中央からずれています"},
    {MSG_TILT_OFF_CENTRE_NOTE, L"水平のときの y が %+ld で不感帯を超えているので、ウィンドウはひとりでに動きます。"
                               L"TAMBRILO は最初のサンプルで補正するので、PC を水平にして動かさずに起動して"
                               L"ください (--tilt を付けない sensorcheck でもこの点を判定します)。"},
    {MSG_TILT_ALL_RIGHT, L"軸は正しい向きです。ウィンドウは低い側へ動き、手前の辺を下げると x が大きくなります。"},
    {MSG_TILT_UNSEEN, L"軸の向きを判定できませんでした。傾きが小さすぎたか、はっきりしなかったか、読み取り値が"
                      L"落ち着きませんでした (上記を参照してください)。"},
    {MSG_TILT_UNSEEN_ADVICE, L"もう一度実行してください。各手順では、下げる側の反対側を手の幅ほど (5～10 cm) 持ち上げ、"
                             L"PC が動かないように支えてください。"},
    {MSG_TILT_SAME_AXIS, L"どちらの傾きも %s に出ているので、x と y の入れ替えや符号の変更では直せません。"
                         L"センサーが PC の 3 番目の軸を読んでいる可能性があります (PC を立てている場合や、"
                         L"センサーがディスプレイ側にある場合)。"},
    {MSG_TILT_SAME_AXIS_ADVICE, L"TAMBRILO のブリッジでは、TAMBRILO_SENSOR_AXES に 3 番目の軸を指定できます "
                                L"(PC を立てた場合は x,-z)。Linux ブリッジでは、IIO センサーのマウント行列を "
                                L"TAMBRILO_ACCEL_MOUNT_MATRIX で指定できます。docs/bridges.md を参照してください。"
                                L"ほかのライブラリは、そのライブラリ自身の設定で直す必要があります。"},
    {MSG_TILT_SWAPPED, L"2 つの傾きが互いの軸に入れ替わって読まれています。左右の傾きが x に、前後の傾きが y に"
                       L"出るので、ウィンドウは左右ではなく前後の傾きで動きます。"},
    {MSG_TILT_SIDE_REVERSED, L"左右の傾きが逆向きに読まれています。右側を下げると y が小さくなるので、"
                             L"ウィンドウは持ち上げた側 (高い側) へ動きます。"},
    {MSG_TILT_FRONT_REVERSED, L"前後の傾きが逆向きに読まれています。手前の辺を下げると x が小さくなります。"},
    {MSG_TILT_FIX_OTHER, L"このライブラリは TAMBRILO のブリッジではないので、TAMBRILO の側では軸の向きを変え"
                         L"られません。ライブラリ自身の設定 (ドライバーやコントロール パネル) で正しい向きにしてから、"
                         L"もう一度チェックしてください。"},
    {MSG_TILT_AXES_UNKNOWN, L"ブリッジが使っている軸を示していないので、正確な設定を求められません。軸の設定方法は"
                            L" docs/bridges.md の %s の説明を参照してください。"},
    {MSG_TILT_FIX_SETTING, L"このブリッジは環境変数 %s を読みます。次の設定で TAMBRILO を起動してください "
                           L"(この設定のままこのチェックを実行すると、軸が正しい向きになったことを確認できます):"},
    {MSG_TILT_KEEP_DEBIAN, L"Debian パッケージでこの設定を常に使うには、tambrilo を起動する前に環境変数を設定します。"
                           L"たとえば ~/.profile に次の行を追加します:"},
    {MSG_TILT_KEEP_PREFIX, L"独自の Wine プレフィックスで使う場合は、プレフィックスのレジストリに環境変数を登録します "
                           L"(シェルの環境変数より優先されます):"},
    {MSG_TILT_KEEP_WINDOWS, L"この設定を常に使うには、ユーザー環境変数に設定します ([システムのプロパティ] の [環境変数])。"
                            L"その後に起動したプログラムで有効になります。コマンド プロンプトでは次のように"
                            L"します:"},
    {MSG_MOVED, L"チェック中に PC が動いた (平均化した Y の標準偏差 %.1f) ので、静止時の位置は判定していません。"
                L"判定するには、PC を動かさずにもう一度チェックしてください。"},

    {MSG_TILT_VERDICT_NOT_JUDGED, L"判定していません"},
    {MSG_TILT_SIDE_RIGHT, L"左右の傾きは正しい向きです。ウィンドウは低い側へ動きます。"},
    {MSG_TILT_NOT_FLAT, L"水平に置いたときの %s の値が %+ld で、0.5 G 以上あります。センサーが水平ではありません。"
                        L"センサーがディスプレイ (ふた) に付いているか、PC が立てて置かれています。TAMBRILO は "
                        L"y だけでウィンドウを動かすため、左右の傾きだけを判定しました。"},
    {MSG_TILT_IN_THE_DISPLAY, L"水平に置いたときの %s の値が %+ld で、0.5 G 以上あります。センサーが水平ではありません。"
                              L"ブリッジによると、センサーはディスプレイに付いています。TAMBRILO は y だけでウィンドウを"
                              L"動かすため、左右の傾きだけを判定しました。"},
    {MSG_TILT_NOT_FLAT_FRONT, L"手前の辺の傾きを x に反映させるには、ディスプレイ面に垂直な軸をブリッジに読ませます。"
                              L"%s で重力を読んでいる軸の代わりに z (または -z) を指定するか、IIO センサーの場合は "
                              L"TAMBRILO_ACCEL_MOUNT_MATRIX にマウント行列を指定してください (docs/bridges.md を参照)。"
                              L"確認するには、その設定でこのチェックをもう一度実行します。水平に置いたときの x と y が "
                              L"0 に近く、手前の辺を下げると x が大きくなれば正しい設定です。"},
    {MSG_TILT_KEEP_SETTINGS_FILE, L"この設定を常に使うには、次の TAMBRILO の設定ファイルに、その下の行を追加します "
                                  L"(tambrilo は起動するたびにこのファイルを読みます):"},
    {MSG_TILT_KEEP_SETTINGS_FILE_UNNAMED, L"この設定を常に使うには、TAMBRILO の設定ファイル (TAMBRILO_SETTINGS_FILE "
                                          L"が示すファイル) に次の行を追加します:"},
    {MSG_TILT_KEEP_OFFERED, L"tambrilo --tilt で実行した場合は、チェックの最後にこの設定を保存するかどうかを確認されます。"},
    {MSG_ADVICE_WINDOWS_NO_ACCELEROMETER, L"この PC には加速度センサーがないか、そのドライバーがインストールされて"
                                          L"いません。デバイス マネージャーの [センサー] で確認するか、PC メーカーの"
                                          L"ドライバーをインストールしてください。"},
    {MSG_ADVICE_WINDOWS_NO_SENSOR_API, L"この Windows には、Windows ブリッジが使うセンサー API がありません。"
                                       L"ブリッジの代わりに、加速度センサー付属の 32 ビット版 Sensor.DLL (ドライバーの"
                                       L"メーカーが提供するもの) を %s にインストールしてください。"},
    {MSG_ADVICE_WINDOWS_UNDER_WINE, L"Wine には Windows センサー API がありません。代わりに Linux ブリッジで PC の"
                                    L"加速度センサーを読み取ってください。TAMBRILO のインストール フォルダーにある "
                                    L"SensorBridgeLinux.dll を、このブリッジの代わりに %s にコピーしてください。ほかに "
                                    L"Sensor.DLL がない場合は、セットアップの [センサー ブリッジ] で [Linux の加速度センサー "
                                    L"(Wine 上)] を選択すると、セットアップがこのコピーを行います。"},
    {MSG_ADVICE_WINDOWS_POLICY, L"センサーの使用を許可するよう管理者に依頼してください。グループ ポリシーの "
                                L"[Windows コンポーネント] > [場所とセンサー] > [センサーをオフにする] が有効になって"
                                L"いると、センサーを使えません。"},
    {MSG_ADVICE_WINDOWS_ACCESS_DENIED, L"Windows のプライバシー設定で、このユーザー アカウントにセンサーの使用を"
                                       L"許可してから、TAMBRILO を起動し直してください ([設定] > "
                                       L"[プライバシーとセキュリティ]、Windows 10 では [設定] > [プライバシー]、"
                                       L"Windows 7 では [コントロール パネル] > [位置センサーとその他のセンサー])。"},
    {MSG_ADVICE_LINUX_LOAD_MODULE, L"加速度センサーのドライバーがデバイスを作成していません。この PC のチップに合うドライバー "
                                   L"(%s) を次のいずれかのコマンドで読み込んでから、TAMBRILO を起動し直してください:%s\n"
                                   L"どのドライバーでもデバイスが作成されない場合は、Linux が対応している加速度センサーが"
                                   L"この PC にない可能性があります。"},
    {MSG_ADVICE_LINUX_PERMISSION, L"このユーザーには %s の読み取り権限がありません。次のコマンドですべてのユーザーに読み取りを"
                                  L"許可してから、TAMBRILO を起動し直してください (PC を再起動すると元に戻ります。再起動後も"
                                  L"有効にするには udev ルールを使います):\n    sudo chmod a+r %s"},
    {MSG_ADVICE_LINUX_RAISE_RATE, L"このデバイスのサンプリング レートは %s Hz で、低すぎます。次のコマンドで上げられます "
                                  L"(PC を再起動すると元に戻ります。再起動後も有効にするには udev ルールを使います。"
                                  L"docs/bridges.md を参照してください):\n    echo %s | sudo tee %s"},

    // The check's words by the library at the path and what its source can know.
    {MSG_USAGE_RECORD_IN_A_TREE, L"  --record FILE   すべてのサンプルを FILE に書き込みます。FILE は CSV 形式のトレースで、"
                                 L"模擬センサーで再生でき (TAMBRILO_SENSOR_REPLAY=FILE)、tools/plot_trace.py で"
                                 L"グラフにできます。既存の FILE には書き込みません (終了コード 2)。\n"},
    {MSG_USAGE_RECORD, L"  --record FILE   すべてのサンプルを FILE に書き込みます。FILE は問い合わせに添付できる "
                       L"CSV 形式のトレースです。既存の FILE には書き込みません (終了コード 2)。\n"},
    {MSG_PRESS_A_KEY, L"\nキーを押すとこのウィンドウを閉じます。\n"},
    {MSG_HANGS_ADVICE_BRIDGE, L"ブリッジの読み取り元 (上の説明の「source:」の行にあるもの) が応答していません。そのドライバーが"
                              L"動作していることを確認し、動作していればこの出力を添えて報告してください。"},
    {MSG_HANGS_ADVICE_LINUX, L"ブリッジが読み取る /sys のファイルが応答しないので、ドライバーが止まっています。"
                             L"root 権限でそのモジュールを読み込み直す (modprobe -r の後に modprobe) か、"
                             L"PC を再起動してください。"},
    {MSG_CRASHES_ADVICE_BRIDGE, L"読み取り元の状態にかかわらず、ブリッジがクラッシュするのは不具合です。この出力を添えて"
                                L"報告してください。"},
    {MSG_DESCRIPTION_OVERRUN, L"ライブラリは、説明用に渡された %lu 文字の領域を超えて書き込みました。"},
    {MSG_NO_SAMPLES_ADVICE_LINUX, L"加速度センサーのドライバーが読み込まれていること (lsmod) と、このユーザーが "
                                  L"/sys のそのファイルを読めることを確認してください。ブリッジが探した場所は"
                                  L"上の説明にあります。"},
    {MSG_FROZEN_ADVICE_BRIDGE, L"ブリッジの読み取り元 (上の説明の「source:」の行にあるもの) が止まっています。そのドライバーが"
                               L"動作していることを確認してください。チェック中に PC を傾ければ、読み取り値は"
                               L"変わるはずです。"},
    {MSG_FROZEN_ADVICE_LINUX, L"/sys のドライバーのファイルが変わらなくなっています。上の説明の「source:」の行にある"
                              L"ファイル (hdaps なら position) を cat で表示し、PC を傾けてからもう一度表示して"
                              L"ください。値が同じままなら、root 権限でドライバーのモジュールを読み込み直してください "
                              L"(modprobe -r の後に modprobe)。"},
    {MSG_STAYED_STILL, L"読み取り値は変わりませんでした。PC が静止していたためです。この読み取り元は静止時に"
                       L"値を保つか、ノイズがレコードの 1 カウントより細かいので、%lu 個のサンプルが同じでも"
                       L"異常ではありません。"},
    {MSG_ZERO_G_ADVICE_BRIDGE, L"ブリッジは読み取り元の値をセンサーの 10 ビットの範囲に換算しています。上の説明の"
                               L"「source:」の行にある読み取り元を確認し、この出力を添えて報告してください。"},
    {MSG_TEMPERATURE_ADVICE_BRIDGE, L"ブリッジは読み取り元の温度を読み取ったまま渡しています。上の説明の「source:」の行に"
                                    L"ある読み取り元を確認し、この出力を添えて報告してください。"},
    {MSG_TEMPERATURE_ADVICE_LINUX, L"Linux ブリッジはドライバーの温度を読み取ったまま渡しています。/sys にある"
                                   L"ドライバー自身のファイル (hdaps なら temp1) と比べ、この出力を添えて報告して"
                                   L"ください。"},
    {MSG_NO_TEMPERATURE, L"温度なし: このセンサーは温度を測定しないため、レコードの温度の項目は 0 のままです。"},
    {MSG_ADVICE_MODULE_FOR, L"%s は %s用"},
    {MSG_ADVICE_MODULE_APART, L"、"},
    {MSG_CHIPS_HDAPS, L"hdaps チップ"},
    {MSG_CHIPS_APPLESMC, L"SMC 経由の加速度センサー"},
    {MSG_CHIPS_HP_ACCEL, L"lis3lv02d と lis302dl チップ"},
    {MSG_CHIPS_HID_SENSOR_ACCEL_3D, L"HID センサー ハブの加速度センサー"},
    {MSG_ADVICE_LINUX_PERMISSION_IN_WORDS, L"このユーザーにはデバイスのファイルの読み取り権限がありません。そのファイル名には"
                                           L"シェルが特別に扱う文字が含まれるため、コマンドは表示しません。root 権限で、上の"
                                           L"説明にあるそのファイルの読み取りをすべてのユーザーに許可してから、TAMBRILO を"
                                           L"起動し直してください。"},
    {MSG_ADVICE_LINUX_RAISE_RATE_IN_WORDS, L"このデバイスのサンプリング レートは低すぎます。レートのファイル名にはシェルが特別に"
                                           L"扱う文字が含まれるため、コマンドは表示しません。docs/bridges.md の「Slow devices」"
                                           L"の説明に従ってレートを上げてください。"},
    {MSG_ADVICE_LINUX_DEVICE_BUSY, L"別のプログラムがこの加速度センサーのバッファーからデータを読み取っているため "
                                   L"(%s が 1 です)、ドライバーは TAMBRILO からの読み取りを受け付けません。"
                                   L"デスクトップでは、画面の自動回転がオンのあいだ iio-sensor-proxy がこうして"
                                   L"読み取っています。画面の回転をオフにするか (GNOME ではクイック設定の "
                                   L"[自動回転] をオフにします。KDE Plasma では [システム設定] の [ディスプレイと"
                                   L"モニター] で、内蔵画面の向きを固定します)、次のコマンドでこのサービスを停止して"
                                   L"ください (PC を再起動すると元に戻ります):\n"
                                   L"    sudo systemctl stop iio-sensor-proxy\n"
                                   L"バッファーが止まると、読み取りは自動的に再開します。"},
    {MSG_DESCRIPTION_OVERRUN_ADVICE, L"ブリッジが、渡された容量 (終端文字を含む) を超えて説明を書き込まないように"
                                     L"直してください。TAMBRILO はこの説明を読まないので、サンプルには影響しませんが、"
                                     L"このライブラリはほかにも範囲外に書き込んでいる可能性があります。"},
    {MSG_LANGUAGE_OR, L" または "},
};

} // namespace

// Ties the texts to the language code "ja" and to LANG_JAPANESE, which is a Windows primary
// language identifier and so names no regional variant. ARRAYSIZE takes the count from the array
// at compile time, so adding or removing an entry above needs no change here; it works only while
// TEXTS is a true array, not a pointer. TEXTS has static storage duration and lasts as long as the
// program. A const object at namespace scope has internal linkage by default in C++, so other
// sources can link to this one only if an extern declaration comes before it.
const MessageTable JAPANESE_MESSAGES = {L"ja", LANG_JAPANESE, TEXTS, ARRAYSIZE(TEXTS)};
