// The sensor check's texts in Japanese, by key, in the words of the program's
// own Japanese menu and About box; each takes the English text's arguments.
#include "messages.h"

namespace {

const Message TEXTS[] = {
    {MSG_LABEL_PROBLEM, L"問題"},
    {MSG_LABEL_OK, L"OK"},
    {MSG_LABEL_NOTE, L"注意"},
    {MSG_LABEL_WHAT_TO_DO, L"対処"},
    {MSG_LABEL_BRIDGE, L"ブリッジ"},
    {MSG_LABEL_TRACE, L"トレース"},

    {MSG_EXIT_WORKS, L"センサーは正常に動作しています"},
    {MSG_EXIT_TRACE_NOT_WRITTEN, L"トレース ファイルを書き込めませんでした"},
    {MSG_EXIT_BAD_ARGUMENTS, L"引数が正しくありません"},
    {MSG_EXIT_NO_LIBRARY, L"所定のパスにライブラリ ファイルがありません"},
    {MSG_EXIT_NOT_32BIT_DLL, L"ファイルが 32 ビット DLL ではありません"},
    {MSG_EXIT_DOES_NOT_LOAD, L"Windows がライブラリを読み込みません"},
    {MSG_EXIT_NO_EXPORT, L"ライブラリにエクスポート ShockproofGetAccelerometerData がありません"},
    {MSG_EXIT_NO_SAMPLES, L"すべての呼び出しが 0 を返しました (サンプルなし)"},
    {MSG_EXIT_WRITES_PAST_RECORD, L"ライブラリが 20 バイトのレコードを越えて書き込みます"},
    {MSG_EXIT_FROZEN, L"読み取り値が止まっています"},
    {MSG_EXIT_ZERO_G, L"ゼロ G 基準値がありえない値です"},
    {MSG_EXIT_TEMPERATURE, L"温度がありえない値です"},
    {MSG_EXIT_OFF_CENTRE, L"静止時に補正後の y が不感帯を超えています"},
    {MSG_EXIT_HANGS, L"ライブラリの呼び出しが戻りません"},
    {MSG_EXIT_CRASHES, L"ライブラリがクラッシュします"},

    {MSG_USAGE, L"使い方: %s [--seconds N] [--record FILE] [--overwrite] [--lang %s]\n"
                L"        %s --describe\n"
                L"        %s --help\n\n"
                L"%s を TAMBRILO と同じように読み込んで、\n"
                L"見つかったことを報告します。続いて 1 秒に 10 回、N 秒間 (指定がなければ %lu 秒、\n"
                L"1 ～ %lu 秒) サンプルを取り、読み取り値を判定します。\n\n"
                L"  --seconds N     N 秒間サンプルを取る\n"
                L"%s"
                L"  --overwrite     すでにある FILE を --record のトレースで置き換える\n"
                L"  --describe      サンプリングの代わりに、TAMBRILO の最初の呼び出しと同じく\n"
                L"                  ライブラリを一度呼び出し、ブリッジ自身の説明を表示する\n"
                L"  --lang %s    この言語で表示する (指定がなければ Windows の表示言語)\n\n"
                L"終了コード (当てはまるもののうち最も小さい値):\n"},
    {MSG_USAGE_RECORD_IN_A_TREE, L"  --record FILE   すべてのサンプルを FILE に書き込む。CSV 形式のトレースで、\n"
                                 L"                  Sensor.DLL の代替品が再生し (TAMBRILO_SENSOR_REPLAY=FILE)、\n"
                                 L"                  tools/plot_trace.py がグラフにする。すでにある FILE には\n"
                                 L"                  書き込まない (終了コード 2)\n"},
    {MSG_USAGE_RECORD, L"  --record FILE   すべてのサンプルを FILE に書き込む (問い合わせに添える CSV 形式の\n"
                       L"                  トレース)。すでにある FILE には書き込まない (終了コード 2)\n"},
    {MSG_BAD_SECONDS, L"%s: --seconds には 1 から %lu までの整数を指定してください (\"%s\" は使えません)\n\n"},
    {MSG_BAD_LANGUAGE, L"%s: --lang には %s のいずれかを指定してください (\"%s\" は使えません)\n\n"},
    {MSG_VALUE_MISSING, L"%s: \"%s\" の後に値がありません\n\n"},
    {MSG_UNKNOWN_ARGUMENT, L"%s: 不明な引数 \"%s\"\n\n"},

    {MSG_HEADER, L"TAMBRILO センサー チェック: %s\n\n"},
    {MSG_RESULT, L"\n結果: %s (終了コード %d)。\n"},
    {MSG_PRESS_A_KEY, L"\nキーを押すとこのウィンドウを閉じます。\n"},
    {MSG_NO_SYSTEM_TEXT, L"(システムにこのエラーの説明がありません)"},
    {MSG_WINDOWS_ANSWERS, L"TAMBRILO がこのライブラリを求めると、Windows は \"%s\" (エラー %lu) と答えます。"
                          L"TAMBRILO はこれを表示するだけで、サンプルを取りません。"},

    {MSG_IN_START_UP, L"起動処理 (LoadLibraryW)"},
    {MSG_IN_RELEASE, L"解放処理 (FreeLibrary)"},
    {MSG_IN_DESCRIPTION, L"説明の取得 (TambriloSensorDescribe)"},
    {MSG_IN_SAMPLE_CALL, L"サンプルの取得 (ShockproofGetAccelerometerData)"},
    {MSG_HANGS, L"ライブラリの%sが %lu 秒たっても戻りません。TAMBRILO はこれを唯一のスレッドで呼び出すので、"
                L"ウィンドウが固まってしまいます。"},
    {MSG_HANGS_ADVICE, L"センサーまたはそのドライバーが応答していません。両方が存在して動作していることを確認するか、"
                       L"このマシンに合ったライブラリをインストールしてください。"},
    {MSG_HANGS_ADVICE_BRIDGE, L"ブリッジが読み取るソース (上の説明にあるもの) が応答していません。そのドライバーが"
                              L"動作していることを確認し、動作していればこの出力を添えて報告してください。"},
    {MSG_HANGS_ADVICE_LINUX, L"ブリッジが読み取る /sys のファイルが応答しないので、ドライバーが止まっています。"
                             L"root でそのモジュールを読み込み直す (modprobe -r の後に modprobe) か、"
                             L"マシンを再起動してください。"},
    {MSG_CRASHES, L"ライブラリが%sの途中でクラッシュしました (例外 0x%08lX、アドレス %p)。"
                  L"TAMBRILO も同じようにクラッシュします。"},
    {MSG_CRASHES_ADVICE, L"このマシンと TAMBRILO の 20 バイトのレコードに合ったライブラリをインストールしてください。"
                         L"ブリッジの場合は、この出力を添えてクラッシュを報告してください。"},

    {MSG_CRASHES_ADVICE_BRIDGE, L"ブリッジはソースがどうであってもクラッシュしてはいけません。この出力を添えて"
                                L"クラッシュを報告してください。"},
    {MSG_DESCRIPTION_OVERRUN, L"説明のために渡された %lu 文字の領域を越えて書き込みました。"},

    {MSG_SOME_64BIT_PROCESSOR, L"64 ビット プロセッサ"},
    {MSG_NO_NATIVE_LIBRARY_EITHER, L"これは 64 ビット版の Windows です。TAMBRILO のような 32 ビット プログラムにとって、"
                                   L"%s は %s\\SysWOW64 のことです。64 ビットの %s\\System32 にも "
                                   L"Sensor.DLL はありません。"},
    {MSG_NATIVE_LIBRARY_INSTEAD, L"Sensor.DLL%s が、代わりに 64 ビットのシステム フォルダー %s\\System32 にあります。"
                                 L"64 ビット版の Windows では、TAMBRILO のような 32 ビット プログラムには "
                                 L"%s\\SysWOW64 が system32 という名前で見えます。"},
    {MSG_A_64BIT_ONE, L" (64 ビット版)"},
    {MSG_A_32BIT_ONE, L" (32 ビット版)"},
    {MSG_NATIVE_LIBRARY_ADVICE, L"32 ビット版の Sensor.DLL を %s\\SysWOW64 に置いてください。"},

    {MSG_NO_FILE, L"%s にファイルがありません。"},
    {MSG_NO_FILE_ADVICE, L"センサーの 32 ビット版 Sensor.DLL か TAMBRILO のブリッジを、ちょうど %s に"
                         L"インストールしてください。TAMBRILO はほかの場所を探しません。"},
    {MSG_FILE_UNREADABLE, L"%s のファイルをここでは読み取れません: \"%s\" (エラー %lu)。"
                          L"それでも読み込みは試みます。"},
    {MSG_FILE_EMPTY, L"%s のファイルは空です (0 バイト)。"},
    {MSG_FILE_NOT_PE, L"%s のファイル (%lu バイト) は Windows のプログラム ファイルではありません。"
                      L"どの DLL も先頭に持つ MZ ヘッダーと PE ヘッダーがありません (先頭のバイトは %s)。"},
    {MSG_FILE_NOT_PE_ADVICE, L"ファイルが壊れているか、別のファイルの名前を変えたものです。"
                             L"センサーの 32 ビット版 Sensor.DLL か TAMBRILO のブリッジに置き換えてください。"},
    {MSG_FILE_64BIT, L"%s のファイルは 64 ビット DLL (%s 用) です。TAMBRILO は 32 ビット プログラムで、"
                     L"32 ビット プログラムが読み込めるのは 32 ビット DLL だけです。"},
    {MSG_FILE_64BIT_ADVICE, L"代わりに、ライブラリの 32 ビット (x86) 版をインストールしてください。"
                            L"64 ビット版の Windows では、32 ビット プログラムから system32 として見えるフォルダー "
                            L"C:\\Windows\\SysWOW64 に置きます。"},
    {MSG_FILE_OTHER_MACHINE, L"%s のファイルは x86 用ではなく、別のプロセッサ用 (machine 0x%04X) に"
                             L"ビルドされています。"},
    {MSG_FILE_OTHER_MACHINE_ADVICE, L"ライブラリの 32 ビット x86 版をインストールしてください。"},
    {MSG_FILE_NOT_DLL, L"%s のファイルは DLL ではなく、32 ビットのプログラム (名前を変えた .exe) です。"},
    {MSG_FILE_NOT_DLL_ADVICE, L"センサーの 32 ビット版 Sensor.DLL か TAMBRILO のブリッジに置き換えてください。"},
    {MSG_FILE_OK, L"ファイルがあります: %lu バイトの 32 ビット DLL です。"},
    // The count comes first: each part carries its counter word.
    {MSG_FILE_IMPLAUSIBLE, L"%s のファイルはセンサー ライブラリとしてありえません: %s %s。"
                           L"このチェックでは読み込みません。"},
    {MSG_PART_BYTES, L"バイト"},
    {MSG_PART_SECTIONS, L"個のセクション"},
    {MSG_PART_IMPORTED_DLLS, L"個のインポート DLL"},
    {MSG_PART_EXPORTED_NAMES, L"個のエクスポート名"},

    {MSG_DOES_NOT_LOAD, L"Windows がライブラリを読み込みません: \"%s\" (エラー %lu)。"
                        L"TAMBRILO はこれを表示するだけで、サンプルを取りません。"},
    {MSG_NEEDS_MISSING_DLLS, L"このライブラリには %s が必要ですが、Windows はそれを見つけられません。"},
    {MSG_MISSING_DLL_ADVICE, L"ライブラリが必要とする DLL がありません。ライブラリを付属のものすべてと一緒に"
                             L"インストールし直してください (上に挙がったランタイムは、システム フォルダーの"
                             L"ライブラリと同じ場所に置きます)。"},
    {MSG_START_UP_ADVICE, L"ライブラリ自身の起動処理が失敗したか、ライブラリが壊れています。"
                          L"インストールし直して、センサーとそのドライバーが存在することを確認してください。"},
    {MSG_AND_MORE, L" ほか"},

    {MSG_NO_EXPORT, L"Windows はライブラリを読み込みますが、%s という名前のエクスポートがありません: "
                    L"\"%s\" (エラー %lu)。TAMBRILO はこれを表示するだけで、サンプルを取りません。"},
    {MSG_DECORATED_EXPORT, L"代わりに %s をエクスポートしています。コンパイラーが __stdcall 関数に付ける修飾名の"
                           L"同じ関数ですが、Windows はこれを修飾のない名前とは一致させません。"},
    {MSG_DECORATED_EXPORT_ADVICE, L"修飾のない名前をエクスポートするように、ライブラリをビルドし直してください。"
                                  L".def ファイル (EXPORTS %s) か、MSVC なら /EXPORT:%s=_%s@4 を使います。"},
    {MSG_NEAR_EXPORT, L"%s をエクスポートしていますが、似ているだけで同じ名前ではありません。"
                      L"Windows はエクスポート名を、大文字と小文字の違いも含めて完全に一致させます。"},
    {MSG_NEAR_EXPORT_ADVICE, L"ちょうど %s をエクスポートするようにビルドし直すか、センサー自身の Sensor.DLL を"
                             L"インストールしてください。"},
    {MSG_EXPORTS_DAMAGED, L"エクスポート ディレクトリが壊れています。"},
    {MSG_NO_EXPORTS, L"名前を 1 つもエクスポートしていません。"},
    {MSG_EXPORT_LIST, L"エクスポートは次の %lu 個です: %s。"},
    {MSG_NOT_SENSOR_LIBRARY_ADVICE, L"これはセンサーのライブラリではないか、その壊れたビルドです。"
                                    L"センサーの 32 ビット版 Sensor.DLL か TAMBRILO のブリッジを %s に"
                                    L"インストールしてください。"},
    {MSG_LOADS, L"Windows はこれを読み込みます。%s もエクスポートしています。"},

    {MSG_DESCRIBES_ITSELF, L"ブリッジ自身による説明:"},
    {MSG_DESCRIBES_AFTER_SAMPLING, L"サンプリング後の説明:"},
    {MSG_FIRST_CALL_SAMPLED, L"最初の呼び出しでサンプルが得られました。"},
    {MSG_FIRST_CALL_RETURNED_0, L"最初の呼び出しが 0 を返しました。サンプルがないので、TAMBRILO のウィンドウは"
                                L"空白のままです。"},

    {MSG_TRACE_CANNOT_BE_WRITTEN, L"トレース %s を書き込めません: \"%s\" (エラー %lu)。"},
    {MSG_TRACE_FOLDER_ADVICE, L"存在していて、書き込みが許されたフォルダーにあるファイルを指定してください。"},
    {MSG_TRACE_DISK_ADVICE, L"トレースを置くディスクの空き領域を増やすか、別のディスクに記録してください。"},
    {MSG_TRACE_WRITE_FAILED, L"%lu 個のサンプルの後で、トレースの書き込みに失敗しました: \"%s\" (エラー %lu)。"
                             L"トレースにはそこまでのサンプルが、どの行も欠けずに残ります。サンプリングは続けます。"},
    {MSG_RECORD_IS_A_FOLDER, L"%s: %s はフォルダーです。--record にはトレースを書き込むファイルの名前を"
                             L"指定してください。\n"},
    {MSG_RECORD_IS_THERE, L"%s: %s はすでにあります。--record は既存のファイルを置き換えません。"
                          L"別のファイル名を指定するか、--overwrite を付けてトレースで置き換えてください。\n"},
    {MSG_TRACE_WRITTEN, L"%lu 個のサンプルを %s に書き込みました。"},

    {MSG_SAMPLING, L"\n1 秒に 10 回、%lu 秒間サンプルを取ります%s:\n"},
    {MSG_SAMPLING_RECORDED, L" (トレースを記録)"},
    {MSG_PROGRESS, L"  %lu.%lu 秒: 呼び出し %lu/%lu 回、0 を返したのは %lu 回、%s"},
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
    {MSG_CALIBRATED_NOTE, L"(補正後: 平均値から最初のサンプルのゼロ G 基準値を引いた値で、TAMBRILO の表示と\n"
                            L"同じです)\n\n"},

    {MSG_OVERRUNS, L"%lu 回の呼び出し (全 %lu 回中) で、ライブラリは渡された 20 バイトのレコードを越えて"
                   L"書き込みました。TAMBRILO はこのレコードを自分のデータの中に置いているので、"
                   L"このようなライブラリはそのデータを上書きしてしまいます。"},
    {MSG_OVERRUNS_ADVICE, L"ライブラリは別のレコード形式を前提にしています。TAMBRILO の 20 バイトのレコードを"
                          L"埋めるライブラリをインストールするか、ブリッジを直してください。"},
    {MSG_NO_SAMPLES, L"%lu 回の呼び出しがすべて 0 を返しました。ライブラリはありますが読み取り値を返さないので、"
                     L"TAMBRILO のウィンドウは空白のままです。"},
    {MSG_NO_SAMPLES_ADVICE, L"センサーが存在し、そのドライバーまたはサービスが動作していることを確認してください。"
                            L"TAMBRILO のブリッジなら、上の説明に読み取り元が書かれています。"},
    {MSG_NO_SAMPLES_ADVICE_LINUX, L"加速度センサーのドライバーが読み込まれていること (lsmod) と、このユーザーが "
                                  L"/sys のそのファイルを読めることを確認してください。ブリッジが探した場所は"
                                  L"上の説明にあります。"},
    {MSG_FROZEN, L"%lu 個のサンプルを通して、どの項目も変わりませんでした。動いているセンサーならノイズで必ず揺れる"
                 L"生の値さえ変わらないので、ライブラリは固定のレコードを返しています。"},
    {MSG_FROZEN_ADVICE, L"センサーのドライバーが動作し、読み取り値を更新していることを確認してください。"
                        L"ブリッジが止まった読み取り元を読んでいることもあります。チェック中にマシンを傾ければ、"
                        L"値は動くはずです。"},
    {MSG_FROZEN_ADVICE_BRIDGE, L"ブリッジが読み取るソース (上の説明にあるもの) が止まっています。そのドライバーが"
                               L"動作していることを確認してください。チェック中にマシンを傾ければ、読み取り値は"
                               L"変わるはずです。"},
    {MSG_FROZEN_ADVICE_LINUX, L"/sys のドライバーのファイルが変わらなくなっています。上の説明にあるソースの"
                              L"ファイルを、間でマシンを傾けながら 2 回読んでください。同じままなら、root で"
                              L"ドライバーのモジュールを読み込み直してください (modprobe -r の後に modprobe)。"},
    {MSG_STAYED_STILL, L"読み取り値は変わりませんでした。マシンが静止していたためです。このソースは静止時に"
                       L"値を保つか、ノイズがレコードの 1 カウントより細かいので、%lu 個のサンプルが同じでも"
                       L"異常ではありません。"},
    {MSG_READINGS_CHANGE, L"読み取り値はサンプルごとに変わっています。"},
    {MSG_ZERO_G_OUTSIDE, L"ゼロ G 基準値 (X %ld..%ld、Y %ld..%ld) が、センサーが静止時に示す範囲の中央 %ld..%ld から"
                         L"外れています。TAMBRILO はこの値を差し引くので、補正後の x と y が大きくずれます。"},
    {MSG_ZERO_G_ADVICE, L"センサー付属のユーティリティでセンサーを調整し直してください。ブリッジの場合は、"
                        L"読み取り元の値をセンサーの 10 ビットの範囲にどう換算しているかを確認してください。"},
    {MSG_ZERO_G_ADVICE_BRIDGE, L"ブリッジはソースの値をセンサーの 10 ビットの範囲に換算しています。上の説明にある"
                               L"ソースを確認し、この出力を添えて報告してください。"},
    {MSG_ZERO_G_WITHIN, L"ゼロ G 基準値 (X %ld..%ld、Y %ld..%ld) は %ld..%ld の範囲内です。"},
    {MSG_TEMPERATURE_OUTSIDE, L"温度が %ld..%ld 度で、%ld..%ld 度の範囲外です。この項目が埋められていないか、"
                              L"レコードの形式が TAMBRILO の読む形式と違います。"},
    {MSG_TEMPERATURE_ADVICE, L"このマシン用の、センサー自身のライブラリをインストールしてください。"
                             L"ブリッジの場合は、温度の読み取り元を確認してください。"},
    {MSG_TEMPERATURE_ADVICE_BRIDGE, L"ブリッジはソースの温度を読み取ったまま渡しています。上の説明にあるソースを"
                                    L"確認し、この出力を添えて報告してください。"},
    {MSG_TEMPERATURE_ADVICE_LINUX, L"Linux ブリッジはドライバーの温度を読み取ったまま渡しています。/sys にある"
                                   L"ドライバー自身のファイル (hdaps なら temp1) と比べ、この出力を添えて報告して"
                                   L"ください。"},
    {MSG_NO_TEMPERATURE, L"温度なし: このセンサーには温度がなく、レコードのこの項目は 0 のままです。"},
    {MSG_TEMPERATURE_WITHIN, L"温度は %ld..%ld 度で、%ld..%ld 度の範囲内です。"},
    {MSG_OFF_CENTRE, L"マシンは静止していました (平均化した X と Y の標準偏差は %.2f と %.2f) が、補正後の y の平均は "
                     L"%+.1f で、不感帯 (|y| < %ld) を超えています。TAMBRILO のウィンドウはひとりでに%sへ"
                     L"動き続けます。"},
    {MSG_TO_THE_RIGHT, L"右"},
    {MSG_TO_THE_LEFT, L"左"},
    {MSG_OFF_CENTRE_ADVICE, L"マシンを水平にして動かさずに、TAMBRILO (とこのチェック) を起動してください。"
                            L"どちらも最初のサンプルで補正します。水平だったのなら、センサーのゼロ G の Y が"
                            L"水平時の読み取り値と合っていないので、センサーを調整し直してください。"},
    {MSG_CENTRED, L"静止時の補正後の y の平均は %+.1f で、不感帯の内側なので、ウィンドウは動きません。"},
    {MSG_MOVED, L"チェック中にマシンが動いた (平均化した Y の標準偏差 %.1f) ので、静止時の位置は判定していません。"
                L"判定するには、マシンを動かさずにもう一度チェックしてください。"},
};

} // namespace

const MessageTable JAPANESE_MESSAGES = {L"ja", LANG_JAPANESE, TEXTS, ARRAYSIZE(TEXTS)};
