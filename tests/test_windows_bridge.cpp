// The Windows bridge, loaded by its build path, over the fake Sensor API reached
// through real COM activation: readings in g to records, the accelerometer it
// picks, the report interval it asks for, and its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../bridges/common/bridge_interface.h"
#include "support/debug_output.h"
#include "support/fake_sensor_support.h"
#include "support/test_support.h"

#include <sensorsapi.h>

namespace {

const wchar_t BRIDGE_FILE[] = L"SensorBridgeWindows.dll";
const wchar_t AXES_VARIABLE[] = L"TAMBRILO_SENSOR_AXES";
// The sampler looks again for a sensor every half second; a new one, or one
// back, is in use within this, with a loaded machine's margin.
const DWORD SETTLE_MS = 15000;

std::string Show(const SensorRecord &r)
{
    char text[160];
    wsprintfA(text, "state %ld raw (%u, %u) average (%u, %u) zero-g (%u, %u) temperature %d", r.PresentState,
              r.LatestRawAccelDataX, r.LatestRawAccelDataY, r.LatestAccelDataX, r.LatestAccelDataY,
              r.LatestZeroG_X, r.LatestZeroG_Y, r.Temperature);
    return text;
}

class WindowsBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FakeSensorApiAllowed())
            GTEST_SKIP() << "registers a fake Sensor API, which only Wine lacks; run it through tools/test.sh";
        ASSERT_TRUE(UseFakeSensorApi());
        SetEnvironmentVariableW(AXES_VARIABLE, NULL);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        Unload();
        SetEnvironmentVariableW(AXES_VARIABLE, NULL);
        EXPECT_EQ(0, FakeSensorPermissionRequests()) << "the bridge never opens a permission prompt";
        // Nothing of the Sensor API can call into the library while it unloads.
        EXPECT_EQ(0, FakeSensorSinksSet()) << "the bridge sets no event sink";
    }

    void Load()
    {
        ASSERT_TRUE(LoadSensorLibrary(BesideThisProgram(BRIDGE_FILE).c_str(), &hDll, &sample));
        describe = LibraryEntry<PFN_TAMBRILO_SENSOR_DESCRIBE>(hDll, SENSOR_DESCRIBE_EXPORT_NAME);
        ASSERT_NE(nullptr, describe);
    }
    // Released as the program releases it; without calls the sampler ends,
    // and with it the library and every COM object it held.
    void Unload()
    {
        if (hDll == NULL)
            return;
        FreeLibrary(hDll);
        hDll = NULL;
        sample = NULL;
        describe = NULL;
        EXPECT_TRUE(PumpUntil(5000, [] { return GetModuleHandleW(BRIDGE_FILE) == NULL; }))
            << "the sampler ended and the library unloaded";
        EXPECT_TRUE(PumpUntil(2000, [] { return FakeSensorLiveObjects() == 0; }))
            << FakeSensorLiveObjects() << " objects of the fake are still alive";
    }

    LONG Take(SensorRecord *record)
    {
        FillMemory(record, sizeof(*record), 0xCD);
        return sample(record);
    }
    std::string Description()
    {
        wchar_t text[BRIDGE_DESCRIPTION_LENGTH];
        describe(text, BRIDGE_DESCRIPTION_LENGTH);
        return Narrow(text);
    }
    // Samples as the program does until the answer is the wanted one.
    bool SampleUntil(DWORD milliseconds, const std::function<bool(LONG, const SensorRecord &)> &done,
                     SensorRecord *last = NULL)
    {
        SensorRecord record;
        LONG result = 0;
        bool reached = PumpUntil(milliseconds, [&] {
            result = Take(&record);
            return done(result, record);
        });
        if (last != NULL)
            *last = record;
        return reached;
    }
    // Samples until the description holds the text.
    ::testing::AssertionResult DescriptionShows(const std::string &text)
    {
        if (SampleUntil(SETTLE_MS, [&](LONG, const SensorRecord &) {
                return Description().find(text) != std::string::npos;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << text << "\" in:\n" << Description();
    }
    // A still reading of these counts on the record's X and Y.
    ::testing::AssertionResult Settles(WORD x, WORD y)
    {
        SensorRecord record;
        if (SampleUntil(SETTLE_MS,
                        [&](LONG result, const SensorRecord &r) {
                            return result == 1 && r.PresentState == 0 && r.LatestRawAccelDataX == x &&
                                   r.LatestRawAccelDataY == y && r.LatestAccelDataX == x &&
                                   r.LatestAccelDataY == y;
                        },
                        &record))
            return ::testing::AssertionSuccess() << Show(record);
        return ::testing::AssertionFailure() << "last record: " << Show(record);
    }

    HMODULE hDll = NULL;
    PFN_GET_ACCELEROMETER_DATA sample = NULL;
    PFN_TAMBRILO_SENSOR_DESCRIBE describe = NULL;
};

TEST_F(WindowsBridgeTest, ReadingsInGBecomeRecordsOnTheMachinesAxes)
{
    AddFakeSensor(0, L"Accelerometer", L"Base", 10);
    SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R8);
    Load();
    SensorRecord record;
    ASSERT_EQ(1, Take(&record)) << "the first call waits for the first reading";
    EXPECT_EQ(512, record.LatestAccelDataX);
    EXPECT_EQ(512, record.LatestAccelDataY);
    EXPECT_EQ(512, record.LatestZeroG_X) << "the Sensor API has no rest of its own";
    EXPECT_EQ(512, record.LatestZeroG_Y);
    EXPECT_EQ(0, record.Temperature) << "nor a temperature";

    // The Sensor API reports gravity on the sensor's axes: x to the right, y
    // away from the user, -1 g on z when the machine lies flat.
    const struct {
        const char *what;
        double x, y, z;
        VARTYPE type;
        WORD recordX, recordY;
    } rows[] = {
        {"right side lowered", 0.5, 0.0, -0.866, VT_R4, 512, 590},
        {"left side lowered", -1.0, 0.0, 0.0, VT_R8, 512, 356},
        {"front edge lowered", 0.0, -0.5, -0.866, VT_R8, 590, 512},
        {"back edge lowered, left side lowered", -0.25, 0.25, -0.9, VT_R4, 473, 473},
        {"a float's own value: 0.1f is a little more than 0.1", 0.1, 0.0, -1.0, VT_R4, 512, 528},
        {"far past both ends of the range", -500.0, -500.0, 0.0, VT_R8, 65535, 0},
        {"flat again", 0.0, 0.0, -1.0, VT_R4, 512, 512},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        SetFakeSensorReading(0, row.x, row.y, row.z, row.type);
        EXPECT_TRUE(Settles(row.recordX, row.recordY));
    }
    EXPECT_NE(std::string::npos, Description().find("source: Windows Sensor API")) << Description();
    // What the source can know: no temperature, no step said, and reports
    // that may hold still while the machine does.
    EXPECT_NE(std::string::npos,
              Description().find("\\ntemperature: none\\nresolution: 0\\nat rest: may hold still\\naxes: "))
        << Description();
}

TEST_F(WindowsBridgeTest, TheAxesVariableTakesTheMachinesAxesIncludingZ)
{
    AddFakeSensor(0, L"Accelerometer", L"Base", 10);
    // The machine: front edge lowered by 0.5 g, right side by 0.25 g, 1 g up.
    SetFakeSensorReading(0, 0.25, -0.5, -1.0, VT_R8);
    const struct {
        const wchar_t *axes;
        WORD recordX, recordY;
    } rows[] = {{L"x,z", 590, 668}, {L"-y,x", 473, 590}};
    for (const auto &row : rows) {
        SCOPED_TRACE(Narrow(row.axes));
        SetEnvironmentVariableW(AXES_VARIABLE, row.axes);
        Load();
        EXPECT_TRUE(Settles(row.recordX, row.recordY));
        Unload();
    }
}

TEST_F(WindowsBridgeTest, ASensorThatKeepsItsFasterIntervalIsReadAtItsRateAndAveraged)
{
    AddFakeSensor(0, L"Accelerometer", L"Base", 10);
    SetFakeSensorFailure(FAKE_CALL_SET_INTERVAL, E_ACCESSDENIED);
    Load();
    ASSERT_TRUE(Settles(512, 512));
    EXPECT_TRUE(DescriptionShows("report interval: 100 ms asked, refused (0x80070005); 10 ms now"));
    EXPECT_TRUE(DescriptionShows("rate: 100 Hz"));
    // A report every 10 ms, the right side lowered and raised by 0.5 g in turn.
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(QueueFakeSensorReading(0, i % 2 == 0 ? 0.5 : -0.5, 0.0, -0.866, VT_R8));
    bool averagedBetween = false;
    double sum = 0.0;
    int count = 0;
    SampleUntil(5000, [&](LONG result, const SensorRecord &r) {
        if (result == 1 && (r.LatestRawAccelDataY == 590 || r.LatestRawAccelDataY == 434)) {
            averagedBetween |= r.LatestAccelDataY > 434 && r.LatestAccelDataY < 590;
            sum += r.LatestAccelDataY;
            count++;
        }
        return FakeSensorSlotNow(0).Head == FakeSensorSlotNow(0).Tail;
    });
    ASSERT_GT(count, 0);
    EXPECT_TRUE(averagedBetween) << "an average lies between the two raw values";
    EXPECT_NEAR(512.0, sum / count, 20.0) << "the averages stay around the middle";
}

TEST_F(WindowsBridgeTest, AsksForAReportAtTheProgramsPaceButNotBelowTheMinimum)
{
    Load();
    const struct {
        ULONG minimum;
        ULONG asked;
    } rows[] = {{4, 100}, {100, 100}, {250, 250}, {0, 100}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.minimum);
        // A new arrival: the sensor in use leaves, and the bridge finds this one.
        AddFakeSensor(0, L"Accelerometer", L"Base", row.minimum);
        char said[96];
        wsprintfA(said, "report interval: %lu ms asked (minimum %lu ms), %lu ms now", row.asked, row.minimum,
                  row.asked);
        EXPECT_TRUE(DescriptionShows(said));
        FakeSensorSlot slot = FakeSensorSlotNow(0);
        EXPECT_EQ(1u, slot.IntervalRequests);
        EXPECT_EQ(row.asked, slot.RequestedInterval);
        EXPECT_EQ(row.asked, slot.CurrentInterval);
        EXPECT_TRUE(Settles(512, 512));
    }
}

TEST_F(WindowsBridgeTest, PrefersTheAccelerometerThatSaysItIsInTheBase)
{
    Load();
    const struct {
        const wchar_t *name[2];
        const wchar_t *description[2];
        int chosen;
    } rows[] = {
        {{L"Lid accelerometer", L"Accelerometer"}, {L"Display", L"Base"}, 1},
        {{L"Accelerometer", L"Accelerometer"}, {L"", L"Keyboard base"}, 1},
        {{L"Accelerometer", L"Lid accelerometer"}, {L"", L"Screen"}, 0},
        {{L"Accelerometer 1", L"Accelerometer 2"}, {L"", L""}, 0},
        {{L"Solid accelerometer", L"Display accelerometer"}, {L"Valid", L"Lid"}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(Narrow(row.name[row.chosen]) + " (" + Narrow(row.description[row.chosen]) + ")");
        // Both arrive anew: whichever was in use has left.
        ResetFakeSensorApi();
        for (DWORD slot = 0; slot < 2; slot++) {
            AddFakeSensor(slot, row.name[slot], row.description[slot], 10);
            SetFakeSensorReading(slot, slot == 0 ? 0.5 : -0.5, 0.0, -0.866, VT_R8);
        }
        std::string inUse = "in use: \"" + Narrow(row.name[row.chosen]) + "\" (" +
                            Narrow(row.description[row.chosen]) + ")";
        EXPECT_TRUE(DescriptionShows(inUse));
        EXPECT_TRUE(DescriptionShows("accelerometers found: 2"));
        EXPECT_TRUE(Settles(512, row.chosen == 0 ? 590 : 434));
    }
}

// A base sensor in error gives way to a lid sensor that is ready: chosen
// over it at the start, and taken in its place when it falls into error
// while sampling, within the few seconds that a stuck sensor is kept.
TEST_F(WindowsBridgeTest, AnAccelerometerInErrorGivesWayToOneThatIsReady)
{
    const struct {
        const char *what;
        bool errorFirst;            // the base is in error before the first call
    } rows[] = {{"in error at the start", true}, {"falling into error while sampling", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(UseFakeSensorApi());
        AddFakeSensor(0, L"Accelerometer", L"Base", 10);
        SetFakeSensorReading(0, 0.5, 0.0, -0.866, VT_R8);
        AddFakeSensor(1, L"Accelerometer", L"Lid", 10);
        SetFakeSensorReading(1, -0.5, 0.0, -0.866, VT_R8);
        if (row.errorFirst)
            SetFakeSensorState(0, SENSOR_STATE_ERROR);
        Load();
        if (!row.errorFirst) {
            ASSERT_TRUE(Settles(512, 590)) << "the base's readings while it is ready";
            SetFakeSensorState(0, SENSOR_STATE_ERROR);
        }
        SensorRecord record;
        EXPECT_TRUE(SampleUntil(8000,
                                [](LONG result, const SensorRecord &r) {
                                    return result == 1 && r.LatestRawAccelDataY == 434 && r.LatestAccelDataY == 434;
                                },
                                &record))
            << Show(record) << "\n" << Description();
        EXPECT_NE(std::string::npos, Description().find("in use: \"Accelerometer\" (Lid)")) << Description();
        EXPECT_NE(std::string::npos, Description().find("\"Accelerometer\" (Base): in error")) << Description();
        Unload();
    }
}

// ---- The first second of a sensor ----

// A sensor at rest in the base, as every failure row starts from.
void AddRestingSensor()
{
    AddFakeSensor(0, L"Accelerometer", L"Base", 10);
    SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R8);
}

TEST_F(WindowsBridgeTest, TheFirstCallWaitsForASensorOnItsWayToReadyButNotForOneThatWillNotBe)
{
    const struct {
        const char *what;
        DWORD initialising;         // ms after the first connection
        DWORD noData;               // ms after each connection
        DWORD state;                // the state it then takes
        LONG result;                // of the first call
        DWORD least, most;          // how long the first call takes, ms
    } rows[] = {
        // At least what it waits for; at most that and a loaded machine's
        // 350 ms, which for a sensor that will not be ready stays below the
        // 490 ms that waiting out the first reading's 500 ms takes.
        {"ready at once", 0, 0, SENSOR_STATE_READY, 1, 0, 350},
        {"initialising for 100 ms", 100, 0, SENSOR_STATE_READY, 1, 95, 450},
        {"initialising for 250 ms", 250, 0, SENSOR_STATE_READY, 1, 245, 600},
        {"initialising for 600 ms: the wait ends first", 600, 0, SENSOR_STATE_READY, 0, 490, 850},
        {"no data for 50 ms", 0, 50, SENSOR_STATE_READY, 1, 45, 400},
        {"initialising for 100 ms, no data for 300 ms", 100, 300, SENSOR_STATE_READY, 1, 295, 650},
        {"not available", 0, 0, SENSOR_STATE_NOT_AVAILABLE, 0, 0, 350},
        {"denied to the user", 0, 0, SENSOR_STATE_ACCESS_DENIED, 0, 0, 350},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ResetFakeSensorApi();
        AddRestingSensor();
        if (row.initialising > 0) {
            SetFakeSensorState(0, SENSOR_STATE_INITIALIZING);
            ScheduleFakeSensorState(0, row.state, row.initialising);
        } else {
            SetFakeSensorState(0, row.state);
        }
        SetFakeSensorNoDataAfterConnect(0, row.noData);
        Load();
        SensorRecord record;
        DWORD start = GetTickCount();
        LONG result = Take(&record);
        DWORD took = GetTickCount() - start;
        EXPECT_EQ(row.result, result);
        EXPECT_GE(took, row.least);
        EXPECT_LE(took, row.most);
        if (result == 1) {
            EXPECT_EQ(512, record.LatestAccelDataY) << "a real reading";
        }
        if (row.state == SENSOR_STATE_READY) {
            EXPECT_TRUE(Settles(512, 512));
            EXPECT_EQ(1u, FakeSensorSlotNow(0).Connections) << "a sensor not ready yet is not dropped";
        }
        Unload();
    }
}

// ---- Failures: a zero result, each problem said once, and recovery ----

void RegisterAgain()
{
    RegisterFakeSensorApi(BesideThisProgram(L"FakeSensorApi.dll").c_str());
}

struct FailureRow {
    const char *what;
    void (*make)();
    void (*mend)();
    std::vector<const char *> said;     // the bridge's diagnostics, in order, each once
    const char *advice = NULL;          // the start of its description's advice line, where it knows the fix
    const char *key = NULL;             // the start of the advice key line after it
};

class WindowsBridgeFailureTest : public WindowsBridgeTest {
protected:
    void SetUp() override
    {
        WindowsBridgeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(StartDebugOutputCapture());
    }

    // The description's last problem line.
    std::string LastProblem()
    {
        std::string text = Description();
        size_t start = text.find("last problem: ");
        if (start == std::string::npos)
            return "";
        return text.substr(start, text.find('\n', start) - start);
    }

    // What the bridge said since the last call.
    std::vector<std::string> BridgeSaid()
    {
        std::vector<std::string> said;
        for (const std::string &line : TakeDebugOutput())
            if (line.rfind("SensorBridgeWindows: ", 0) == 0)
                said.push_back(line);
        return said;
    }

    // The failure made: zero results that leave the record alone, for longer
    // than the bridge takes to look for its sensor again; then each problem
    // said once, the last one in the description, and samples again once mended.
    void ExpectFailureAndRecovery(const FailureRow &row)
    {
        SensorRecord record;
        EXPECT_TRUE(SampleUntil(SETTLE_MS, [](LONG result, const SensorRecord &) { return result == 0; }))
            << "the export answers 0";
        SensorRecord marked;
        FillMemory(&marked, sizeof(marked), 0xCD);
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 1200) {
            EXPECT_EQ(0, Take(&record));
            EXPECT_EQ(0, memcmp(&record, &marked, sizeof(record))) << "the record is left alone";
            Sleep(20);
        }
        std::vector<std::string> said = BridgeSaid();
        ASSERT_EQ(row.said.size(), said.size()) << testing::PrintToString(said);
        for (size_t i = 0; i < said.size(); i++)
            EXPECT_NE(std::string::npos, said[i].find(row.said[i])) << said[i];
        EXPECT_NE(std::string::npos, LastProblem().find(row.said.back())) << Description();
        // Its own line: Narrow shows the line end as \n.
        std::string described = Description();
        size_t advice = described.find("\\nadvice: ");
        if (row.advice == NULL) {
            EXPECT_EQ(std::string::npos, advice) << described;
            EXPECT_EQ(std::string::npos, described.find("advice key: ")) << described;
        } else {
            EXPECT_NE(std::string::npos, described.find(std::string("\\nadvice: ") + row.advice)) << described;
            // The key on the line right after the sentence.
            size_t key = described.find("\\n", advice + 2);
            ASSERT_NE(std::string::npos, key) << described;
            EXPECT_EQ(std::string("\\nadvice key: ") + row.key,
                      described.substr(key, strlen("\\nadvice key: ") + strlen(row.key)))
                << described;
        }

        row.mend();
        EXPECT_TRUE(Settles(512, 512)) << "samples again once mended";
        EXPECT_TRUE(BridgeSaid().empty()) << "recovery says nothing";
    }
};

TEST_F(WindowsBridgeFailureTest, ProblemsAtTheStart)
{
    const FailureRow rows[] = {
        {"no accelerometer", [] { RemoveFakeSensor(0); }, AddRestingSensor,
         {"the Windows Sensor API has no accelerometer; no samples"},
         "This machine may have no accelerometer, or its driver is not installed: look for it under Sensors in "
         "Device Manager",
         "windows-no-accelerometer\\n"},
        // Under Wine, as the tests run: the Linux bridge, at this library's path.
        {"no Sensor API", UnregisterFakeSensorApi, RegisterAgain,
         {"this system has no Windows Sensor API (its sensor manager is not registered)"},
         "This is Wine, which has no Windows Sensor API: read the machine's accelerometer through the Linux bridge "
         "instead. Copy SensorBridgeLinux.dll from TAMBRILO's installation folder to ",
         "windows-under-wine; file="},
        {"group policy",
         [] { SetFakeSensorFailure(FAKE_CALL_CREATE_MANAGER, HRESULT_FROM_WIN32(ERROR_ACCESS_DISABLED_BY_POLICY)); },
         [] { SetFakeSensorFailure(FAKE_CALL_CREATE_MANAGER, S_OK); },
         {"group policy turns the Windows Sensor API off"},
         "Ask the administrator to allow sensors: the group policy Windows Components > Location and Sensors",
         "windows-policy\\n"},
        {"listing fails", [] { SetFakeSensorFailure(FAKE_CALL_GET_SENSORS, E_FAIL); },
         [] { SetFakeSensorFailure(FAKE_CALL_GET_SENSORS, S_OK); },
         {"could not list its accelerometers (0x80004005"}},
        {"access denied", [] { SetFakeSensorState(0, SENSOR_STATE_ACCESS_DENIED); },
         [] { SetFakeSensorState(0, SENSOR_STATE_READY); },
         {"the accelerometer is denied to this program"},
         "Allow this user account to use the sensor in Windows' privacy settings (Settings > Privacy",
         "windows-access-denied\\n"},
        {"not available", [] { SetFakeSensorState(0, SENSOR_STATE_NOT_AVAILABLE); },
         [] { SetFakeSensorState(0, SENSOR_STATE_READY); }, {"the accelerometer is not available (sensor state 1)"}},
        {"initialising", [] { SetFakeSensorState(0, SENSOR_STATE_INITIALIZING); },
         [] { SetFakeSensorState(0, SENSOR_STATE_READY); }, {"the accelerometer is still initialising"}},
        {"in error", [] { SetFakeSensorState(0, SENSOR_STATE_ERROR); },
         [] { SetFakeSensorState(0, SENSOR_STATE_READY); }, {"the accelerometer is in error (sensor state 5)"}},
        {"values of another type", [] { SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_I4); },
         [] { SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R4); },
         {"gives its X value as variant type 0, not VT_R4 or VT_R8"}},
    };
    for (const FailureRow &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(UseFakeSensorApi());
        AddRestingSensor();
        row.make();
        BridgeSaid();
        Load();
        ExpectFailureAndRecovery(row);
        Unload();
    }
}

TEST_F(WindowsBridgeFailureTest, ProblemsWhileSampling)
{
    AddRestingSensor();
    Load();
    ASSERT_TRUE(Settles(512, 512));
    const FailureRow rows[] = {
        {"the sensor leaves and comes back", [] { RemoveFakeSensor(0); }, AddRestingSensor,
         {"the accelerometer left (the Sensor API said so)", "the Windows Sensor API has no accelerometer"},
         "This machine may have no accelerometer", "windows-no-accelerometer\\n"},
        {"no reports", [] { SetFakeSensorFailure(FAKE_CALL_GET_DATA, E_FAIL); },
         [] { SetFakeSensorFailure(FAKE_CALL_GET_DATA, S_OK); },
         {"the accelerometer gave no report (0x80004005"}},
        {"access taken away", [] { SetFakeSensorFailure(FAKE_CALL_GET_DATA, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)); },
         [] { SetFakeSensorFailure(FAKE_CALL_GET_DATA, S_OK); }, {"the accelerometer is denied to this program"},
         "Allow this user account to use the sensor in Windows' privacy settings", "windows-access-denied\\n"},
        {"the state changes", [] { SetFakeSensorState(0, SENSOR_STATE_NOT_AVAILABLE); },
         [] { SetFakeSensorState(0, SENSOR_STATE_READY); }, {"the accelerometer is not available"}},
        {"a value that is not a number", [] { SetFakeSensorReading(0, 0.0, 0.0, std::numeric_limits<double>::quiet_NaN(), VT_R8); },
         [] { SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R8); }, {"gives a Z value that is not a number"}},
        {"no values in the reports", [] { SetFakeSensorFailure(FAKE_CALL_GET_VALUE, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)); },
         [] { SetFakeSensorFailure(FAKE_CALL_GET_VALUE, S_OK); }, {"the accelerometer's report has no X value"}},
    };
    for (const FailureRow &row : rows) {
        SCOPED_TRACE(row.what);
        BridgeSaid();
        DWORD connections = FakeSensorSlotNow(0).Connections;
        row.make();
        ExpectFailureAndRecovery(row);
        // A failing report is waited out, then the sensor found again with a
        // growing wait; any other problem is asked about again, not reconnected.
        EXPECT_LE(FakeSensorSlotNow(0).Connections, connections + 2);
    }
    EXPECT_EQ(1, FakeSensorManagersMade()) << "one manager, and one apartment, through all of it";
}

// The advice belongs to the problem it mends: a problem without one that
// follows it straight away, with no good reading and no new opening between,
// shows none.
TEST_F(WindowsBridgeFailureTest, AnAdviceGoesWithItsProblem)
{
    AddRestingSensor();
    Load();
    ASSERT_TRUE(Settles(512, 512));
    SetFakeSensorFailure(FAKE_CALL_GET_DATA, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(SampleUntil(SETTLE_MS, [&](LONG, const SensorRecord &) {
        return Description().find("\\nadvice: Allow this user account") != std::string::npos;
    })) << Description();
    SetFakeSensorFailure(FAKE_CALL_GET_DATA, E_FAIL);
    EXPECT_TRUE(SampleUntil(1000, [&](LONG, const SensorRecord &) {
        return LastProblem().find("the accelerometer gave no report") != std::string::npos &&
               Description().find("\\nadvice: ") == std::string::npos;
    })) << Description();
    SetFakeSensorFailure(FAKE_CALL_GET_DATA, S_OK);
    EXPECT_TRUE(Settles(512, 512));
    BridgeSaid();
}

TEST_F(WindowsBridgeFailureTest, AStateChangeRightAfterTheOpeningIsSeenAtTheNextReading)
{
    AddRestingSensor();
    ScheduleFakeSensorState(0, SENSOR_STATE_NOT_AVAILABLE, 30);
    BridgeSaid();
    Load();
    SensorRecord record;
    Take(&record);
    DWORD start = GetTickCount();
    EXPECT_TRUE(SampleUntil(1000, [](LONG result, const SensorRecord &) { return result == 0; }));
    EXPECT_LE(GetTickCount() - start, 300u) << "within a reading or two";
    PumpMessages(300);
    EXPECT_EQ(0, Take(&record));
    std::vector<std::string> said = BridgeSaid();
    ASSERT_EQ(1u, said.size()) << testing::PrintToString(said);
    EXPECT_NE(std::string::npos, said[0].find("the accelerometer is not available (sensor state 1)")) << said[0];
    SetFakeSensorState(0, SENSOR_STATE_READY);
    EXPECT_TRUE(Settles(512, 512));
    EXPECT_EQ(1u, FakeSensorSlotNow(0).Connections) << "asked for its state again, not reconnected";
}

TEST_F(WindowsBridgeFailureTest, ReportsThatStopAreHandedOutOnlyWhileTheirAgeCannotBeTold)
{
    const struct {
        const char *what;
        HRESULT sensitivity;        // the change sensitivity's entry in SetProperties
        const char *described;
        bool stale;                 // the export answers 0 once the reports stop
    } rows[] = {
        {"a sensitivity of 0 taken: a report each interval", S_OK,
         "change sensitivity: 0 g asked and taken; a report no newer than the last is not handed out", true},
        {"refused: an old report may be a machine lying still", E_ACCESSDENIED,
         "change sensitivity: 0 g asked, refused (0x80070005); the latest report is handed out, new or not", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(UseFakeSensorApi());
        AddRestingSensor();
        SetFakeSensorFailure(FAKE_CALL_SET_SENSITIVITY, row.sensitivity);
        Load();
        ASSERT_TRUE(Settles(512, 512));
        EXPECT_TRUE(DescriptionShows(row.described));
        EXPECT_EQ(SUCCEEDED(row.sensitivity) ? 0.0 : FAKE_SENSOR_DEFAULT_SENSITIVITY, FakeSensorSlotNow(0).Sensitivity);
        BridgeSaid();

        StopFakeSensorReports(0, TRUE);
        SensorRecord record;
        bool answeredZero = SampleUntil(1500, [](LONG result, const SensorRecord &) { return result == 0; });
        EXPECT_EQ(row.stale, answeredZero);
        // The export tells a reading too old by itself; the sampler says why at its next reading.
        PumpMessages(300);
        std::vector<std::string> said = BridgeSaid();
        if (row.stale) {
            ASSERT_EQ(1u, said.size()) << testing::PrintToString(said);
            EXPECT_NE(std::string::npos, said[0].find("says it is ready but makes no new reports")) << said[0];
        } else {
            EXPECT_TRUE(said.empty()) << testing::PrintToString(said);
            EXPECT_EQ(1, Take(&record));
        }
        StopFakeSensorReports(0, FALSE);
        SetFakeSensorReading(0, 0.5, 0.0, -0.866, VT_R8);
        EXPECT_TRUE(Settles(512, 590)) << "samples again once reports come";
        EXPECT_EQ(1u, FakeSensorSlotNow(0).Connections);
        Unload();
    }
}

TEST_F(WindowsBridgeFailureTest, ATenSecondOutageMakesFewConnectionsAndOneManager)
{
    AddRestingSensor();
    Load();
    ASSERT_TRUE(Settles(512, 512));
    BridgeSaid();
    SetFakeSensorFailure(FAKE_CALL_GET_DATA, E_FAIL);
    SensorRecord record;
    PumpUntil(10000, [&] {
        Take(&record);
        return false;
    });
    FakeSensorSlot slot = FakeSensorSlotNow(0);
    EXPECT_LE(slot.Connections, 5u) << "found again after a wait that grows";
    EXPECT_GE(slot.Connections, 2u) << "but found again";
    EXPECT_EQ(1, FakeSensorManagersMade());
    std::vector<std::string> said = BridgeSaid();
    ASSERT_EQ(1u, said.size()) << testing::PrintToString(said);
    EXPECT_NE(std::string::npos, said[0].find("the accelerometer gave no report (0x80004005")) << said[0];
    SetFakeSensorFailure(FAKE_CALL_GET_DATA, S_OK);
    EXPECT_TRUE(SampleUntil(5000, [](LONG result, const SensorRecord &) { return result == 1; }))
        << "samples again within the longest wait";
}

}  // namespace
