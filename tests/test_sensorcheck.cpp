// The sensor check: the real sensorcheck.exe against broken libraries at the
// fixed path, its arguments, its trace (round trip, a file that is there, a
// disk that fills up), and its verdicts directly.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <vector>

#include "pe_image.h"
#include "sensorcheck.h"
#include "support/crafted_dll.h"
#include "support/fake_sysfs.h"
#include "support/test_support.h"

namespace {

// What one run of the real program left behind. The tests judge it only by these two values, as a
// user or a script would.
struct CheckRun {
    DWORD ExitCode;
    std::string Output;     // every run of white space as one space
};

// Collapses line ends and the wrapped text's indentation, so that a phrase
// reads the same wherever the check broke its lines.
std::string Flattened(const std::string &text)
{
    // Leading white space is dropped and a single trailing space may remain: "a\r\n   b\r\n"
    // becomes "a b ".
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
    // This exit code stays if the program cannot be started, and it matches none of the codes the
    // tests expect.
    CheckRun run = {0xFFFFFFFF, ""};
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
    HANDLE hRead = NULL, hWrite = NULL;
    if (!CreatePipe(&hRead, &hWrite, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe: error " << GetLastError();
        return run;
    }
    // The pipe was made with both ends inheritable. The child needs only the write end, so the
    // read end is taken out of what it inherits.
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);

    std::wstring exe = BesideThisProgram(L"sensorcheck.exe");
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = hWrite;
    si.hStdError = hWrite;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. Inheritance must be on for the child to receive the pipe handle.
    BOOL started = CreateProcessW(exe.c_str(), &commandLine[0], NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, NULL, &si,
                                  &pi);
    // The parent's copy of the write end has to go before reading starts. While it is open the
    // pipe never breaks, and the loop below would wait out its full time even after the child has
    // ended.
    CloseHandle(hWrite);
    if (!started) {
        ADD_FAILURE() << "starting " << Narrow(exe) << ": error " << GetLastError();
        CloseHandle(hRead);
        return run;
    }

    std::string raw;
    DWORD start = GetTickCount();
    for (;;) {
        // Peeking does not block. A plain ReadFile on an empty pipe would wait for as long as a
        // silent child hangs, and the time limit would never be looked at.
        DWORD available = 0;
        if (!PeekNamedPipe(hRead, NULL, 0, NULL, &available, NULL))
            break;  // the child has ended and the pipe is drained
        if (available > 0) {
            char chunk[4096];
            DWORD got = 0;
            if (!ReadFile(hRead, chunk, sizeof(chunk), &got, NULL))
                break;
            // Output is read as it comes, because a child that fills the pipe's buffer blocks
            // until somebody empties it. The time limit is checked only when nothing is waiting.
            raw.append(chunk, got);
        } else if (GetTickCount() - start >= milliseconds) {
            ADD_FAILURE() << "sensorcheck " << Narrow(arguments) << " still runs after " << milliseconds << " ms";
            // The failure is already recorded above; ending the child keeps it from outliving the
            // test and holding the library file open.
            TerminateProcess(pi.hProcess, 0xDEAD);
            break;
        } else {
            Sleep(10);
        }
    }
    // The pipe can break a moment before the process is gone. Without this wait the exit code
    // could still read as STILL_ACTIVE.
    WaitForSingleObject(pi.hProcess, 10000);
    GetExitCodeProcess(pi.hProcess, &run.ExitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(hRead);
    run.Output = Flattened(raw);
    return run;
}


// A machine at rest as a live sensor reports it: the averages moving by one
// count, the raw values by noise.
SensorRecord Resting(DWORD i, WORD zeroX, WORD zeroY, WORD offsetY, signed char temperature)
{
    // Fields not set below stay 0, PresentState among them.
    SensorRecord record = {};
    record.LatestAccelDataX = static_cast<WORD>(zeroX + i % 2);
    // With zeroY = 500 and offsetY = 6 the average alternates between 506 and 507, so calibrated y
    // is 6 or 7 with a mean of 6.5 over an even number of samples.
    record.LatestAccelDataY = static_cast<WORD>(zeroY + offsetY + i % 2);
    record.LatestRawAccelDataX = static_cast<WORD>(record.LatestAccelDataX + i % 3);
    // The raw Y adds a cycle of five to a cycle of two and so repeats only every ten samples,
    // which is the length of a one-second run.
    record.LatestRawAccelDataY = static_cast<WORD>(record.LatestAccelDataY + i % 5);
    record.Temperature = temperature;
    record.LatestZeroG_X = zeroX;
    record.LatestZeroG_Y = zeroY;
    return record;
}

// The stand-in answers these for one second of samples, then fails.
const DWORD ONE_SECOND_OF_CALLS = 10;
// The same arguments given to RestingRun yield the same ten records in memory, so a verdict can be
// tested with or without the real program.
void QueueResting(WORD zeroX, WORD zeroY, WORD offsetY, signed char temperature)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    // Once the queue is empty the mode answers 0. A check that made more than ten calls would
    // therefore report failed ones.
    ResetStandIn(STANDIN_MODE_FAIL);
    for (DWORD i = 0; i < ONE_SECOND_OF_CALLS; i++) {
        SensorRecord record = Resting(i, zeroX, zeroY, offsetY, temperature);
        ASSERT_TRUE(QueueStandInSample(1, &record));
    }
}

class SensorCheckTest : public InstalledSensorTest {
protected:
    void TearDown() override
    {
        ResetStandIn(STANDIN_MODE_SIMULATE);
        InstalledSensorTest::TearDown();
    }
};

// One library and what the check must say of it. The working libraries use the same type, with
// CHECK_WORKS as their code.
struct BrokenLibrary {
    const char *Name;
    std::function<void()> Install;
    DWORD ExitCode;
    std::vector<std::string> Said;  // phrases the output must hold
};

// Installs the library, samples it for one second and compares the exit code and the phrases. A
// missing phrase is reported without stopping, so one run shows all that is wrong with a case.
void ExpectCheck(const BrokenLibrary &library)
{
    SCOPED_TRACE(library.Name);
    library.Install();
    CheckRun run = RunSensorCheck(L"--seconds 1");
    EXPECT_EQ(library.ExitCode, run.ExitCode) << run.Output;
    for (const std::string &phrase : library.Said)
        EXPECT_NE(std::string::npos, run.Output.find(phrase)) << "missing \"" << phrase << "\" in: " << run.Output;
    char result[32];
    // The code printed in the text must be the one the process ends with.
    wsprintfA(result, "(exit code %lu).", library.ExitCode);
    EXPECT_NE(std::string::npos, run.Output.find(result)) << run.Output;
}

TEST_F(SensorCheckTest, ExplainsEachBrokenLibraryWithItsExitCode)
{
    const std::string path = "C:\\WINDOWS\\system32\\Sensor.DLL";
    // Each case is built to trip one verdict. The off-centre one has zero-g Y 520 and offset 6: Y
    // alternates between 526 and 527, so calibrated y averages 6.5, beyond 3, while a spread of
    // 0.50 still counts as rest. The zero-g case keeps its offset at 0, so calibrated y averages
    // 0.5 and only the reference of 90 is out of range.
    const std::vector<BrokenLibrary> libraries = {
        {"no file", [] { InstallSensorLibrary(SENSOR_MISSING); }, CHECK_NO_LIBRARY,
         {"PROBLEM There is no file at " + path + ".", "(error 126), which TAMBRILO shows",
          "what to do Install the sensor's 32-bit Sensor.DLL, or a TAMBRILO bridge, at exactly " + path}},
        {"a text file renamed", [] { InstallTextAsSensorLibrary("This is not a library.\r\n"); }, CHECK_NOT_32BIT_DLL,
         {"(24 bytes) is not a Windows program file at all", "its first bytes are 54 68 69 73 20 69 73 20",
          "(error 193), which TAMBRILO shows", "something else renamed"}},
        {"an empty file", [] { InstallTextAsSensorLibrary(""); }, CHECK_NOT_32BIT_DLL,
         {"The file at " + path + " is empty (0 bytes)."}},
        {"a program, not a DLL", [] { InstallFileAsSensorLibrary(L"TAMBRILO.exe"); }, CHECK_NOT_32BIT_DLL,
         {"is a 32-bit program (an .exe renamed), not a DLL"}},
        {"its start-up fails", [] { InstallFileAsSensorLibrary(L"SensorFixture_InitFails.dll"); },
         CHECK_DOES_NOT_LOAD,
         {"The file is there:", "a 32-bit DLL", "PROBLEM Windows does not load the library:", "(error 1114)",
          "start-up failed"}},
        {"a DLL it needs is missing", [] { InstallFileAsSensorLibrary(L"SensorFixture_NeedsMissingDll.dll"); },
         CHECK_DOES_NOT_LOAD,
         {"PROBLEM Windows does not load the library:", "(error 126)",
          "It needs SensorFixture_Runtime.dll, which Windows does not find.",
          "reinstall the library with everything it came with"}},
        {"export missing", [] { InstallSensorLibrary(SENSOR_NO_EXPORT); }, CHECK_NO_EXPORT,
         {"has no export named ShockproofGetAccelerometerData", "(error 127), which TAMBRILO shows",
          "exports are: ", ", and more.", "This is not the sensor's library"}},
        {"decorated export only", [] { InstallFileAsSensorLibrary(L"SensorFixture_Decorated.dll"); }, CHECK_NO_EXPORT,
         {"has no export named ShockproofGetAccelerometerData",
          "It exports _ShockproofGetAccelerometerData@4 instead: the same function under the decorated name",
          "EXPORTS ShockproofGetAccelerometerData",
          "/EXPORT:ShockproofGetAccelerometerData=_ShockproofGetAccelerometerData@4"}},
        {"a near name", [] { InstallFileAsSensorLibrary(L"SensorFixture_NearName.dll"); }, CHECK_NO_EXPORT,
         {"It exports ShockProofGetAccelerometerData, which is close but not the same", "case included",
          "export exactly ShockproofGetAccelerometerData"}},
        {"every call failing",
         [] {
             // The library loads and exports the right name, so this case gets as far as sampling
             // and fails only there.
             InstallSensorLibrary(SENSOR_STANDIN);
             ResetStandIn(STANDIN_MODE_FAIL);
         },
         CHECK_NO_SAMPLES, {"10 calls", "10 returned 0 (100.0 %)", "Every one of the 10 calls returned 0"}},
        {"writes past the record", [] { InstallFileAsSensorLibrary(L"SensorFixture_Overrun.dll"); },
         CHECK_WRITES_PAST_RECORD, {"In 10 of 10 calls the library wrote past the 20-byte record"}},
        {"a call that never returns", [] { InstallFileAsSensorLibrary(L"SensorFixture_Hangs.dll"); }, CHECK_HANGS,
         {"PROBLEM The library's sample call (ShockproofGetAccelerometerData) has not returned after 5 s",
          "its window would freeze"}},
        {"a call that crashes", [] { InstallFileAsSensorLibrary(L"SensorFixture_Crashes.dll"); }, CHECK_CRASHES,
         {"PROBLEM The library crashed in its sample call (ShockproofGetAccelerometerData) (exception 0xC0000005 at "
          "address",
          "TAMBRILO would crash the same way"}},
        {"frozen readings",
         [] {
             // Steady mode succeeds with the same record each time. That sets this case apart from
             // the one where calls return 0, and even the raw values do not move.
             InstallSensorLibrary(SENSOR_STANDIN);
             ResetStandIn(STANDIN_MODE_STEADY);
         },
         CHECK_FROZEN,
         {"Not one field changed over 10 samples, not even the raw values", "the library returns a fixed record"}},
        {"implausible zero-g", [] { QueueResting(512, 90, 0, 40); }, CHECK_ZERO_G,
         {"The zero-g references (X 512..512, Y 90..90) lie outside 256..767", "Recalibrate the sensor",
          "ok The readings change", "ok The temperature reads 40..40 C"}},
        {"implausible temperature", [] { QueueResting(512, 512, 0, -30); }, CHECK_TEMPERATURE,
         {"The temperature reads -30..-30 C, outside 5..85 C"}},
        {"calibrated y beyond the dead zone at rest", [] { QueueResting(500, 520, 6, 40); }, CHECK_OFF_CENTRE,
         {"The machine was at rest (averaged X and Y spread 0.50 and 0.50), yet calibrated y averaged +6.5, beyond "
          "the dead zone (|y| < 3): TAMBRILO's window would keep sliding right"}},
    };
    for (const BrokenLibrary &library : libraries)
        ExpectCheck(library);
}

TEST_F(SensorCheckTest, ExplainsA64BitLibrary)
{
#ifdef HAVE_SENSOR_FIXTURE64
    // Windows gives error 193 both for a 64-bit DLL and for a file that is no program at all, so
    // the words have to tell the two apart.
    ExpectCheck({"a 64-bit DLL", [] { InstallFileAsSensorLibrary(L"SensorFixture_64bit.dll"); }, CHECK_NOT_32BIT_DLL,
                 {"is a 64-bit DLL (for x64). TAMBRILO is a 32-bit program", "(error 193), which TAMBRILO shows",
                  "Install the 32-bit (x86) build of the library instead"}});
#else
    GTEST_SKIP() << "the 64-bit fixture is built only with the x86_64 mingw-w64 cross compiler";
#endif
}

// Files made so that reading their tables name by name, or looking for every
// DLL they import, takes minutes to hours: the real program judges each in
// under 2 s more than it takes for an empty file.
TEST_F(SensorCheckTest, JudgesAHostileFileOfUpTo64MBInUnder2Seconds)
{
    // The allowance comes on top of the time for an empty file, so the slowness of the machine in
    // starting a process is not charged to the check.
    const DWORD budgetMs = 2000;
    struct Hostile {
        const char *Name;
        // Called inside the loop, so that only one image of up to 64 MB is in memory at a time.
        std::function<std::vector<BYTE>()> Craft;
        DWORD ExitCode;
        std::string Said;
    };
    // The third case stays exactly at EXPORT_LIMIT, so it passes the plausibility test and its
    // names do get read. It must be quick for another reason, and it ends with CHECK_NO_EXPORT
    // where the others end with CHECK_NOT_32BIT_DLL.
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
    // The empty file gives the baseline: starting the program, judging a file with nothing in it
    // and printing the result.
    InstallTextAsSensorLibrary("");
    DWORD start = GetTickCount();
    RunSensorCheck(L"--seconds 1");
    const DWORD emptyMs = GetTickCount() - start;
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<BYTE> image = c.Craft();
        InstallBytesAsSensorLibrary(image.data(), static_cast<DWORD>(image.size()));
        // The clock starts after crafting and installing, which take time of their own for 64 MB.
        start = GetTickCount();
        // A check that really took minutes is ended after 30 s, so a regression fails the test
        // without blocking it.
        CheckRun run = RunSensorCheck(L"--seconds 1", 30000);
        DWORD elapsedMs = GetTickCount() - start;
        EXPECT_LT(elapsedMs, emptyMs + budgetMs) << "an empty file took " << emptyMs << " ms";
        EXPECT_EQ(c.ExitCode, run.ExitCode) << run.Output;
        EXPECT_NE(std::string::npos, run.Output.find(c.Said)) << run.Output;
    }
}

TEST_F(SensorCheckTest, SaysAWorkingSensorWorks)
{
    // The two cases cover both ways to work: a moving machine, where the readings merely have to
    // change, and a resting one, where calibrated y is judged as well and must average inside the
    // dead zone.
    const std::vector<BrokenLibrary> working = {
        {"the simulated laptop",
         [] {
             InstallSensorLibrary(SENSOR_STANDIN);
             ResetStandIn(STANDIN_MODE_SIMULATE);
         },
         CHECK_WORKS,
         {"ok The file is there:", "ok Windows loads it, and it exports ShockproofGetAccelerometerData.",
          "10 calls in ", "0 returned 0 (0.0 %)", "ok The readings change", "Result: the sensor works"}},
        {"a described bridge at rest", [] { InstallFileAsSensorLibrary(L"SensorFixture_Described.dll"); },
         CHECK_WORKS,
         {"bridge It describes itself: \"fixture bridge: reads a resting machine; no error yet\"",
          "At rest, calibrated y averaged +0.5: inside the dead zone"}},
    };
    for (const BrokenLibrary &library : working)
        ExpectCheck(library);
}

// --describe makes the first call and prints a bridge's words after it,
// without sampling.
TEST_F(SensorCheckTest, DescribesTheLibraryAfterItsFirstCall)
{
    struct Described {
        const char *Name;
        void (*Install)();
        // The first call alone decides the code: a non-zero result gives CHECK_WORKS, a zero
        // result CHECK_NO_SAMPLES.
        CheckExit ExitCode;
        std::vector<std::string> Said;
    };
    const Described cases[] = {
        {"a described bridge", [] { InstallFileAsSensorLibrary(L"SensorFixture_Described.dll"); }, CHECK_WORKS,
         {"fixture bridge: reads a resting machine; no error yet"}},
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
         {"source: none found under ", "readings: 0", "last problem: no accelerometer under "}},
    };
    // An empty tree makes the Linux bridge find nothing, even on a machine that does have an
    // accelerometer.
    FakeTree empty;
    ASSERT_TRUE(MakeFakeTree(&empty));
    // The child gets a copy of this process's environment when it starts, so the variable has to
    // be set before the first run.
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(empty).c_str());
    for (const Described &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Install();
        CheckRun run = RunSensorCheck(L"--describe");
        EXPECT_EQ(static_cast<DWORD>(c.ExitCode), run.ExitCode) << run.Output;
        for (const std::string &phrase : c.Said)
            EXPECT_NE(std::string::npos, run.Output.find(phrase)) << "missing \"" << phrase << "\" in: " << run.Output;
        EXPECT_EQ(std::string::npos, run.Output.find("Sampling")) << "nothing is sampled";
    }
    // Passing NULL deletes the variable, so that later checks do not look into a tree that is
    // about to be removed.
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
    RemoveTreePath(empty, "");
}

TEST_F(SensorCheckTest, PrintsAStatisticsRowPerField)
{
    // Averaged X alternates between 510 and 511: mean 510.50, spread 0.50. Raw Y runs 511, 513,
    // 513, 515, 515, 512, 512, 514, 514, 516: the sum of 5135 gives the mean 513.50, and squared
    // deviations of 22.5 over 10 samples give a variance of 2.25 and a spread of 1.50. The spread
    // is thus the standard deviation, divided by the number of samples.
    QueueResting(510, 511, 0, 40);
    CheckRun run = RunSensorCheck(L"--seconds 1");
    EXPECT_EQ(static_cast<DWORD>(CHECK_WORKS), run.ExitCode) << run.Output;
    // The program's columns are padded, but Flattened has reduced each gap to one space, so a row
    // can be searched for as plain text.
    for (const char *row : {"field min max mean spread", "PresentState 0 0 0.00 0.00",
                            "LatestAccelDataX 510 511 510.50 0.50", "LatestRawAccelDataY 511 516 513.50 1.50",
                            "Temperature 40 40 40.00 0.00", "LatestZeroG_Y 511 511 511.00 0.00",
                            "calibrated y 0 1 0.50 0.50"})
        EXPECT_NE(std::string::npos, run.Output.find(row)) << row << " in: " << run.Output;
}

TEST_F(SensorCheckTest, RefusesBadArgumentsWithItsUsage)
{
    // 0 and 3601 lie just outside the accepted 1 to 3600, and "2x" begins with a valid number, so
    // a parser that stops at the first letter would let it through.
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
        EXPECT_NE(std::string::npos, run.Output.find("Usage: sensorcheck [--seconds N] [--record FILE]"))
            << run.Output;
        // The refusal has to come before the library is sampled; otherwise a typing error would
        // cost a whole run.
        EXPECT_EQ(std::string::npos, run.Output.find("Sampling")) << "nothing is sampled";
    }
}

TEST_F(SensorCheckTest, HelpListsEveryExitCode)
{
    CheckRun run = RunSensorCheck(L"--help");
    EXPECT_EQ(static_cast<DWORD>(CHECK_WORKS), run.ExitCode);
    // The numbers are written out here and not taken from the constants, so renumbering an exit
    // code breaks this test. Scripts that read the codes depend on them.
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

// GetTempPathW ends its result with a backslash, so the name can follow directly. The name is the
// same in each run, so a file left by an earlier run may still be there.
std::wstring TempPath(const wchar_t *name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"tambrilo_check_" + name;
}

TEST_F(SensorCheckTest, ATraceThatCannotBeWrittenIsAProblemOfItsOwn)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_SIMULATE);
    // The sensor itself works here, so the trace is the only thing that can decide the exit code.
    // Error 3 is Windows' code for a path that does not exist.
    CheckRun run = RunSensorCheck(L"--seconds 1 --record \"C:\\no such folder\\trace.csv\"");
    EXPECT_EQ(static_cast<DWORD>(CHECK_TRACE_NOT_WRITTEN), run.ExitCode) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("The trace C:\\no such folder\\trace.csv cannot be written"))
        << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("(error 3)")) << run.Output;
    // The second half needs the Linux file system, which Wine shows as drive Z:.
    if (!RunningUnderWine())
        return;
    // Linux's /dev/full fails every write as a full disk does.
    run = RunSensorCheck(L"--seconds 1 --overwrite --record Z:\\dev\\full");
    EXPECT_EQ(static_cast<DWORD>(CHECK_TRACE_NOT_WRITTEN), run.ExitCode) << run.Output;
    char disk[64];
    // The expected number comes from the Windows constant, so the failed Linux write must arrive
    // as the disk-full error and not merely as some error.
    wsprintfA(disk, "(error %lu)", static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_NE(std::string::npos, run.Output.find(disk)) << run.Output;
}

// Replaces whatever is at the path and writes the text without its terminating zero, so that
// ReadWholeFile returns exactly the text.
void WriteText(const std::wstring &path, const char *text)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile) << "error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(hFile, text, lstrlenA(text), &written, NULL));
    CloseHandle(hFile);
}

TEST_F(SensorCheckTest, RecordsOverAFileThatIsThereOnlyWhenToldTo)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_SIMULATE);
    std::wstring notes = TempPath(L"notes.txt"), folder = TempPath(L"folder");
    const char *text = "my notes\r\n";
    WriteText(notes, text);
    CreateDirectoryW(folder.c_str(), NULL);
    // The first two cases look for different parts of one refusal, the reason and the remedy. The
    // last shows that --overwrite does not extend to folders.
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
        // Checked after each refusal, because opening the file for writing before refusing would
        // already have emptied it.
        EXPECT_EQ(text, ReadWholeFile(notes));
    }

    // The same path that was refused above is accepted with --overwrite, and the notes give way to
    // the trace.
    CheckRun run = RunSensorCheck(L"--seconds 1 --overwrite --record \"" + notes + L"\"");
    EXPECT_EQ(static_cast<DWORD>(CHECK_WORKS), run.ExitCode) << run.Output;
    Trace trace;
    TraceProblem problem;
    EXPECT_TRUE(LoadTrace(notes.c_str(), &trace, &problem)) << Narrow(problem.Text);
    // One second of sampling at one call per 100 ms. Had any of the notes survived, the file would
    // not hold just these ten samples.
    EXPECT_EQ(10u, trace.Count);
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
    // With unequal counts the loop would index past the end of the shorter trace, so this stops
    // the comparison.
    ASSERT_EQ(recorded.Count, replayed.Count);
    DWORD offSchedule = 0;
    for (DWORD k = 0; k < replayed.Count; k++) {
        SCOPED_TRACE(k);
        // The replay's clock starts at its own first call, so that call's time is subtracted
        // before asking which recorded sample was due.
        DWORD due = TraceSampleAt(&recorded, replayed.Samples[k].Milliseconds - replayed.Samples[0].Milliseconds);
        // The times are unsigned, so the difference is cast to a signed type: recorded at 500 ms
        // and replayed at 520 ms gives -20 and not a huge number.
        LONG apart = static_cast<LONG>(recorded.Samples[k].Milliseconds - replayed.Samples[k].Milliseconds);
        // At 100 ms between samples, 33 ms is a third of an interval. Within it call k must get
        // sample k; beyond it a neighbouring sample may rightly have been due.
        if (apart > -33 && apart < 33)
            EXPECT_EQ(k, due) << "recorded at " << recorded.Samples[k].Milliseconds << " ms, replayed at "
                              << replayed.Samples[k].Milliseconds << " ms";
        else
            offSchedule++;
        // The comparison uses the sample that was due and not sample k, so calls off schedule are
        // still checked for content.
        const TraceSample &want = recorded.Samples[due], &got = replayed.Samples[k];
        EXPECT_EQ(want.Result, got.Result);
        // Going field by field lets a mismatch name the field that differs.
        LONG wantFields[RECORD_FIELD_COUNT], gotFields[RECORD_FIELD_COUNT];
        RecordFieldValues(&want.Record, wantFields);
        RecordFieldValues(&got.Record, gotFields);
        for (DWORD field = 0; field < RECORD_FIELD_COUNT; field++)
            EXPECT_EQ(wantFields[field], gotFields[field]) << RecordFieldName(field);
    }
    // Calls off schedule are reported but do not fail the test, since they depend on how busy the
    // machine is.
    if (offSchedule > 0)
        std::cout << offSchedule << " of " << replayed.Count << " calls ran off schedule on this machine\n";
}

TEST_F(SensorCheckTest, ATraceRecordedReplayedAndRecordedAgainIsTheSame)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_SIMULATE);
    std::wstring first = TempPath(L"first.csv"), second = TempPath(L"second.csv");
    // --record refuses a file that exists, so leftovers of an earlier run must go first.
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
    // Two seconds at one call per 100 ms make the 20 samples looked for below.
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
    if (!UnderFileSizeLimit())
        GTEST_SKIP() << "runs in the entry test_sensorcheck_short_write, which limits the size of a file";
    std::wstring standIn = BesideThisProgram(L"SensorStandIn.dll");
    std::string standInBytes = ReadWholeFile(standIn);
    ASSERT_FALSE(standInBytes.empty()) << Narrow(standIn);
    ASSERT_EQ(standInBytes, ReadWholeFile(SENSOR_LIBRARY_PATH)) << "the stand-in is not at the fixed path";
    // Frozen readings give the run a second problem with code 9, so the exit code shows which of
    // the two wins. The lower one, 1 for the trace, must.
    ResetStandIn(STANDIN_MODE_STEADY);
    std::wstring path = TempPath(L"short_write.csv");
    DeleteFileW(path.c_str());
    CheckRun run = RunSensorCheck(L"--seconds 4 --record \"" + path + L"\"");
    ResetStandIn(STANDIN_MODE_SIMULATE);

    EXPECT_EQ(static_cast<DWORD>(CHECK_TRACE_NOT_WRITTEN), run.ExitCode)
        << "the lowest code, not the frozen readings' 9: " << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("Not one field changed")) << run.Output;
    size_t at = run.Output.find("Writing the trace failed after ");
    ASSERT_NE(std::string::npos, at) << run.Output;
    DWORD samples = 0, error = 0;
    char reason[128] = "";
    // The width 127 leaves room for the terminating zero in reason[128]. An empty reason makes the
    // conversion fail, so a count of 3 also proves that a reason was given.
    ASSERT_EQ(3, sscanf(run.Output.c_str() + at,
                        "Writing the trace failed after %lu samples: \"%127[^\"]\" (error %lu)", &samples, reason,
                        &error))
        << run.Output;
    // The error number and its text must belong to the failed write. If the error were read too
    // late, after another call had reset it, both would speak of success.
    EXPECT_NE(0u, error) << reason;
    EXPECT_STRNE("Success.", reason);
    EXPECT_GT(samples, 0u);
    // Four seconds at ten samples a second would make 40.
    EXPECT_LT(samples, 40u) << "the limit stops the trace before the end of the run";

    Trace trace;
    TraceProblem problem;
    ASSERT_TRUE(LoadTrace(path.c_str(), &trace, &problem)) << Narrow(problem.Text);
    // The number of samples in the message must match what the file holds, so a line that was only
    // partly written has to be taken back.
    EXPECT_EQ(samples, trace.Count) << "every sample before the failure, and no more";
    EXPECT_STREQ(L"", problem.Text) << "no part of a line";
    FreeTrace(&trace);
    DeleteFileW(path.c_str());
}

// The verdicts on summaries built sample by sample, at their boundaries.
SampleSummary Summarise(const std::vector<SensorRecord> &records)
{
    SampleSummary summary;
    // The summary is uninitialised until this call, so it must come before the first sample.
    StartSummary(&summary);
    // Each record is added as a successful call without an overrun, which leaves the contents of
    // the records to decide the verdict.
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
    struct Case {
        const char *Name;
        std::vector<SensorRecord> Records;
        // A set of bits, one for each exit code, since a run can have several problems at once.
        DWORD Problems;
    };
    auto bit = [](CheckExit code) { return 1u << code; };
    // Limits belong to the plausible range: zero-g 256 and 767 pass where 255 and 768 do not, and
    // temperatures 5 and 85 pass where 4 and 86 do not. For y, offset 2 averages 2.5 and stays
    // inside the dead zone, while offset 3 averages 3.5 and does not. A single sample cannot show
    // a change, so it is not called frozen.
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
        // The whole set is compared, so a case also fails if it raises a problem besides its own.
        EXPECT_EQ(c.Problems, JudgeSamples(&summary));
    }
}

TEST(SampleVerdicts, AMovingMachineIsNotJudgedAtRest)
{
    std::vector<SensorRecord> records = RestingRun(512, 512, 20, 40);
    // Averaged Y climbs from 530 to 566 in steps of 4, with a mean of 548 and a spread of 4 times
    // the square root of 8.25, about 11.49. Calibrated y averages 36, far beyond the dead zone,
    // yet no problem may be raised because the machine is moving.
    for (DWORD i = 0; i < records.size(); i++)
        records[i].LatestAccelDataY = static_cast<WORD>(530 + 4 * i);
    SampleSummary summary = Summarise(records);
    EXPECT_FALSE(SummaryAtRest(&summary));
    EXPECT_EQ(0u, JudgeSamples(&summary));
    EXPECT_NEAR(11.49, SummarySpread(&summary, &summary.Field[FIELD_ACCEL_Y]), 0.01);
    EXPECT_DOUBLE_EQ(36.0, SummaryMean(&summary, &summary.CalibratedY)) << "548 on average minus the zero-g 512";
}

TEST(SampleVerdicts, CountZeroResultsAndOverrunsApartFromTheFields)
{
    SampleSummary summary;
    StartSummary(&summary);
    SensorRecord garbage;
    // If this record were counted, its fields of 0xEEEE would show up as a first or extreme value
    // far from 512.
    FillMemory(&garbage, sizeof(garbage), 0xEE);
    AddSample(&summary, 0, &garbage, FALSE);
    SensorRecord first = Resting(0, 512, 512, 0, 40), second = Resting(1, 512, 512, 0, 40);
    AddSample(&summary, 1, &first, FALSE);
    // -5 is a success like any other non-zero result. The last argument marks the call as having
    // written past the record, and its sample still counts.
    AddSample(&summary, -5, &second, TRUE);
    EXPECT_EQ(3u, summary.Calls);
    EXPECT_EQ(1u, summary.ZeroResults);
    EXPECT_EQ(2u, summary.Samples);
    EXPECT_EQ(1u, summary.Overruns);
    EXPECT_EQ(512, summary.Field[FIELD_ZERO_G_X].Min) << "the zero result's record is not counted";
    // First is the first successful sample and not the first call.
    EXPECT_EQ(512, summary.First.LatestZeroG_Y);
    DWORD problems = JudgeSamples(&summary);
    // The single failed call raises no problem of its own, as there are samples besides it.
    EXPECT_EQ(1u << CHECK_WRITES_PAST_RECORD, problems);
    EXPECT_EQ(CHECK_WRITES_PAST_RECORD, ExitCodeOf(problems));
    // With several problems the lowest code wins: 7 for no samples comes before 12 for off centre.
    EXPECT_EQ(CHECK_NO_SAMPLES, ExitCodeOf((1u << CHECK_OFF_CENTRE) | (1u << CHECK_NO_SAMPLES)));
    EXPECT_EQ(CHECK_WORKS, ExitCodeOf(0));
}

TEST(ExportNames, MatchDecoratedAndNearForms)
{
    // A leading underscore, an @ with digits, or both around the exact name make it decorated. An
    // @ without digits does not, so that name is only near. Near covers a difference in case or a
    // slip of a letter or two: "Acelerometer" with "Dta" lacks two letters and is near, while
    // "AccelData" lacks eight and is not. The empty, very short and overlong names must be handled
    // without being taken for a match.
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
    struct Case {
        const wchar_t *Name;
        ImageKind Kind;
        BOOL HasExport;
        const char *Decorated;
        const char *Near;
    };
    // The files are read from the folder of the test program and need not be at the fixed path.
    // SensorStandIn_NoExport.dll has neither a decorated nor a near name, so both texts must be
    // empty and not merely unset.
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
    // Despite its name, Others lists the exact export and the describing one too.
    EXPECT_STREQ("ShockproofGetAccelerometerData, TambriloSensorDescribe", described.Others);
}

TEST(LibraryFiles, ACutOrDamagedImageIsNoLibrary)
{
    // The stand-in's own bytes cut at every length up to its headers' end, and
    // with its PE signature's offset pointing past the end.
    HANDLE hFile = CreateFileW(BesideThisProgram(L"SensorStandIn.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                               OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    // The buffer is exactly as long as the file, so the offset set to damaged.size() below is the
    // first one past its end.
    std::vector<BYTE> image(GetFileSize(hFile, NULL));
    DWORD got = 0;
    ReadFile(hFile, image.data(), static_cast<DWORD>(image.size()), &got, NULL);
    CloseHandle(hFile);
    ASSERT_EQ(image.size(), got);

    WORD machine;
    for (DWORD size = 0; size < 0x200; size++) {
        // A copy of exactly `size` bytes: the rest of the image does not follow it in memory, so
        // reading on past the cut would not find the bytes that were cut off.
        std::vector<BYTE> cut(image.begin(), image.begin() + size);
        ImageKind kind = JudgeImage(cut.data(), size, &machine);
        // While its headers are incomplete the image is no PE file; once they are whole it is a
        // 32-bit DLL. Any other kind would mean that a field had been judged that is not there.
        EXPECT_TRUE(kind == IMAGE_NOT_PE || kind == IMAGE_DLL32) << size;
        // The names are asked for even when the kind was already refused, since this function has
        // to hold its own bounds on a cut image. The callback ignores what it gets.
        ForEachExportedName(cut.data(), size, [](const char *, void *) {}, NULL);
    }
    std::vector<BYTE> damaged = image;
    IMAGE_DOS_HEADER *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(damaged.data());
    dos->e_lfanew = static_cast<LONG>(damaged.size());
    EXPECT_EQ(IMAGE_NOT_PE, JudgeImage(damaged.data(), static_cast<DWORD>(damaged.size()), &machine));
    // The offset is signed. Taken as unsigned, -8 is 4294967288, and adding 8 or more in 32 bits
    // wraps round to a small number that would pass a simple comparison with the size.
    dos->e_lfanew = -8;
    EXPECT_EQ(IMAGE_NOT_PE, JudgeImage(damaged.data(), static_cast<DWORD>(damaged.size()), &machine));
}

// Each table may be as long as its limit; one more entry, or a byte more than
// the size limit, and the file is no plausible library, whose names are not read.
TEST(LibraryFiles, TablesUpToTheirLimitsArePlausible)
{
    const struct {
        const char *Name;
        std::vector<BYTE> Image;
        // NULL stands for a plausible file; otherwise this names what there is too much of.
        const wchar_t *Implausible;
        ULONGLONG Count;        // of what is implausible
        // An implausible file must report 0 here even where the excess is in its exported names.
        DWORD ExportCount;      // the names read
    } cases[] = {
        {"sections at the limit", CraftDll(1024, SECTION_LIMIT), NULL, 0, 0},
        {"a section more", CraftDll(1024, SECTION_LIMIT + 1), L"sections", SECTION_LIMIT + 1, 0},
        {"imports at the limit", CraftImports(IMPORT_LIMIT), NULL, 0, 0},
        {"an import more", CraftImports(IMPORT_LIMIT + 1), L"imported DLLs", IMPORT_LIMIT + 1, 0},
        {"exports at the limit", CraftExportNames(EXPORT_LIMIT), NULL, 0, EXPORT_LIMIT},
        {"an export more", CraftExportNames(EXPORT_LIMIT + 1), L"exported names", EXPORT_LIMIT + 1, 0},
        {"the size limit", CraftDll(LIBRARY_SIZE_LIMIT), NULL, 0, 0},
        {"a byte more", CraftDll(LIBRARY_SIZE_LIMIT + 1), L"bytes", LIBRARY_SIZE_LIMIT + 1ULL, 0},
    };
    const std::wstring path = TempPath(L"limits.dll");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases use the same path. CREATE_ALWAYS empties the file first, so a long image
        // leaves no tail behind a shorter one.
        HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
        DWORD written = 0;
        WriteFile(hFile, c.Image.data(), static_cast<DWORD>(c.Image.size()), &written, NULL);
        CloseHandle(hFile);
        // A short write would change the size being tested, so the case stops here.
        ASSERT_EQ(c.Image.size(), written);
        LibraryFile file;
        ASSERT_TRUE(InspectLibraryFile(path.c_str(), &file));
        // EXPECT_STREQ takes two NULL pointers as equal, which lets plausible and implausible
        // cases share this line.
        EXPECT_STREQ(c.Implausible, file.Implausible);
        // The count is read only when something was found implausible; for the other cases 0
        // stands in.
        EXPECT_EQ(c.Count, file.Implausible != NULL ? file.ImplausibleCount : 0);
        EXPECT_EQ(c.ExportCount, file.ExportCount);
    }
    DeleteFileW(path.c_str());
}

} // namespace
