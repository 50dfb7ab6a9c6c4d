// The simulated Sensor.DLL that the Debian package ships: the stand-in's rocking
// laptop sample for sample, the trace that the environment names, and no
// control channel, so that nothing a test can switch on reaches a user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/debug_output.h"
#include "support/test_support.h"
#include "trace_format.h"

namespace {

std::wstring TempPath(const wchar_t *name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"tambrilo_simulated_" + name;
}

// A trace file of samples whose averaged Y is given, 250 ms apart; `cut` leaves
// the last line without its line end, as a write that failed leaves it.
std::wstring WriteTrace(const wchar_t *name, const std::vector<WORD> &ys, LONG result, bool cut)
{
    // One buffer serves the header and then each sample, so its text must be copied into `bytes`
    // before the next call overwrites it.
    char line[TRACE_LINE_LIMIT + 2];
    // The formatter's return value is the byte count, and the call has filled `line` before the
    // string constructor reads it.
    std::string bytes(line, FormatTraceHeader(line, sizeof(line)));
    for (size_t i = 0; i < ys.size(); i++) {
        TraceSample sample = {};
        sample.Milliseconds = static_cast<DWORD>(250 * i);
        sample.Result = result;
        InitialiseSteadySample(&sample.Record);
        sample.Record.LatestAccelDataY = ys[i];
        bytes.append(line, FormatTraceSample(&sample, line, sizeof(line)));
    }
    // Only the end of the last sample is lost; the lines before it stay whole.
    if (cut)
        bytes.resize(bytes.size() - 4);
    std::wstring path = TempPath(name);
    // CREATE_ALWAYS empties a file of the same name left by an earlier run. The share mode is 0,
    // so the handle must be closed before a library can open the trace.
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, hFile) << "error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL));
    CloseHandle(hFile);
    return path;
}

// Owns both library handles and the trace files, so a test that stops at a failed ASSERT still
// gives them back through TearDown.
class SimulatedSensorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStandIn(STANDIN_MODE_SIMULATE);
        // NULL deletes the variable, so a value inherited from the shell cannot turn a rocking
        // test into a replay.
        SetEnvironmentVariableW(SIMULATED_REPLAY_VARIABLE, NULL);
    }
    void TearDown() override
    {
        // The libraries go before the files, since Windows refuses to delete a file that is open
        // without delete sharing.
        Unload(&hSimulated);
        Unload(&hStandIn);
        SetEnvironmentVariableW(SIMULATED_REPLAY_VARIABLE, NULL);
        ResetStandIn(STANDIN_MODE_SIMULATE);
        for (const std::wstring &path : written)
            DeleteFileW(path.c_str());
    }
    // A fresh copy of the library in this process, its state from the start.
    void Load(const wchar_t *name, HMODULE *hDll, PFN_GET_ACCELEROMETER_DATA *sample)
    {
        // Loading a module that is still in the process only raises its reference count and keeps
        // its static data, so the old copy has to go first.
        Unload(hDll);
        ASSERT_TRUE(LoadSensorLibrary(BesideThisProgram(name).c_str(), hDll, sample));
    }
    void LoadSimulated()
    {
        Load(L"SimulatedSensor.dll", &hSimulated, &simulated);
    }
    static void Unload(HMODULE *hDll)
    {
        // Clearing the handle makes a second call harmless, as when TearDown follows a Load that
        // failed.
        if (*hDll != NULL)
            FreeLibrary(*hDll);
        *hDll = NULL;
    }
    // Notes the path for deletion in TearDown.
    std::wstring Trace(const wchar_t *name, const std::vector<WORD> &ys, LONG result = 1, bool cut = false)
    {
        written.push_back(WriteTrace(name, ys, result, cut));
        return written.back();
    }

    HMODULE hSimulated = NULL, hStandIn = NULL;
    // Each pointer is good only while its library stays loaded; Load replaces both together.
    PFN_GET_ACCELEROMETER_DATA simulated = NULL, standIn = NULL;
    std::vector<std::wstring> written;
};

TEST_F(SimulatedSensorTest, RocksSampleForSampleAsTheStandInsSimulation)
{
    LoadSimulated();
    Load(L"SensorStandIn.dll", &hStandIn, &standIn);
    LONG low = 0, high = 0;
    SensorRecord first = {};
    for (int step = 0; step < 600; step++) {
        SCOPED_TRACE(step);
        SensorRecord mine, theirs;
        // The two fills differ, so a byte that both libraries leave unwritten shows up in memcmp
        // as 0xCD against 0x5A.
        FillMemory(&mine, sizeof(mine), 0xCD);
        FillMemory(&theirs, sizeof(theirs), 0x5A);
        ASSERT_EQ(1, simulated(&mine));
        ASSERT_EQ(1, standIn(&theirs));
        ASSERT_EQ(0, memcmp(&mine, &theirs, sizeof(mine))) << "y " << mine.LatestAccelDataY << " and "
                                                           << theirs.LatestAccelDataY;
        if (step == 0)
            first = mine;
        // The swing is signed and measured from the first sample's zero: 590 against a zero of 600
        // would count as -10.
        LONG y = static_cast<LONG>(mine.LatestAccelDataY) - first.LatestZeroG_Y;
        low = y < low ? y : low;
        high = y > high ? y : high;
    }
    EXPECT_LE(low, -9);
    EXPECT_GE(high, 9) << "a minute of rocking swings y both ways past the dead zone";
}

TEST_F(SimulatedSensorTest, AnswersNoControlChannel)
{
    SensorRecord queued;
    InitialiseSteadySample(&queued);
    queued.LatestAccelDataY = 999;
    // Queued before the load with a result of 7 and a Y of 999, so an answer taken from the queue
    // would fail both checks in the loop.
    ASSERT_TRUE(QueueStandInSample(7, &queued));
    SetStandInLeak(1);
    LoadSimulated();
    for (int i = 0; i < 20; i++) {
        SensorRecord record;
        EXPECT_EQ(1, simulated(&record));
        EXPECT_NE(999, record.LatestAccelDataY);
    }
    EXPECT_EQ(1u, StandInQueuedSamples()) << "the queued sample is still there";
    EXPECT_EQ(0, StandInCalls());
    EXPECT_EQ(0u, StandInLoads());
    EXPECT_EQ(0, simulated(NULL)) << "a null record";
}

TEST_F(SimulatedSensorTest, ReplaysTheTraceThatTheEnvironmentNamesInRealTimeAndLoops)
{
    // The result 5 tells a replay from rocking, which answers 1.
    std::wstring path = Trace(L"three.csv", {600, 601, 602}, 5);
    ASSERT_TRUE(SetEnvironmentVariableW(SIMULATED_REPLAY_VARIABLE, path.c_str()));
    LoadSimulated();
    std::vector<WORD> seen;
    // Unsigned subtraction keeps the elapsed time right even if the tick count wraps to zero
    // during the loop.
    DWORD start = GetTickCount();
    // A late wake-up on a loaded machine has a good 100 ms to spare.
    while (GetTickCount() - start < 1000) {
        SensorRecord record;
        ASSERT_EQ(5, simulated(&record)) << "the result as recorded";
        // Repeated polls of one sample collapse into one entry. With 600, 601 and 602 due at 0,
        // 250 and 500 ms, the rest of the second is left for the return to 600.
        if (seen.empty() || seen.back() != record.LatestAccelDataY)
            seen.push_back(record.LatestAccelDataY);
        Sleep(20);
    }
    // Must stop the test when short, because the next check reads four elements.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<WORD>({600, 601, 602, 600}), std::vector<WORD>(seen.begin(), seen.begin() + 4))
        << "in order, then from the start again";
}

TEST_F(SimulatedSensorTest, RefusesATraceItCannotReadAndRocksInstead)
{
    LoadSimulated();
    SensorRecord rocking;
    // The first rocking sample after a fresh load is the yardstick for the refused cases, so the
    // variable must still be unset here.
    ASSERT_EQ(1, simulated(&rocking));
    ASSERT_TRUE(StartDebugOutputCapture());
    // Drops whatever was captured so far, so that the first case counts only its own message.
    TakeDebugOutput();

    // Only the name is built; no file is created.
    std::wstring bad = TempPath(L"missing.csv");
    std::wstring cut = Trace(L"cut.csv", {644, 655}, 1, true);
    const struct {
        const char *Name;
        std::wstring Path;
        WORD Y;                 // the first averaged Y it answers
        // The start of the message after the common prefix; "replay: " cannot match a refusal,
        // which goes on with "replay refused: ".
        const char *Said;
    } cases[] = {
        {"missing", bad, rocking.LatestAccelDataY, "replay refused: "},
        {"cut last line", cut, 644, "replay: "},
        {"too long", std::wstring(MAX_PATH + 10, L'a'), rocking.LatestAccelDataY,
         "replay refused: TAMBRILO_SENSOR_REPLAY: the path is too long; simulating instead"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(SetEnvironmentVariableW(SIMULATED_REPLAY_VARIABLE, c.Path.c_str()));
        // The variable is set first, then a fresh copy is loaded, so no case inherits the trace or
        // state of the one before.
        LoadSimulated();
        SensorRecord record;
        EXPECT_EQ(1, simulated(&record));
        EXPECT_EQ(c.Y, record.LatestAccelDataY);
        std::vector<std::string> said = TakeDebugOutput();
        // Exactly one message may come from the load and the first sample together; stopping here
        // also guards `said[0]`.
        ASSERT_EQ(1u, said.size());
        EXPECT_EQ(0u, said[0].find(std::string("simulated Sensor.DLL: ") + c.Said)) << said[0];
    }
}

} // namespace
