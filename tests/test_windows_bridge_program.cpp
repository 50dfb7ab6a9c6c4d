// The real TAMBRILO.exe on the Windows Sensor API bridge at the fixed path, over
// the fake Sensor API: calibrated at its start, following a tilt, letting go when idle.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/fake_sensor_support.h"
#include "support/readout_oracle.h"
#include "support/running_program.h"
#include "support/screen_capture.h"
#include "support/test_support.h"

#include <sensorsapi.h>

namespace {

class WindowsBridgeEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(UseFakeSensorApi());
        AddFakeSensor(0, L"Accelerometer", L"Base", 10);
        SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R8);
        // EndToEndTest's TearDown puts the stand-in back.
        InstallSensorLibrary(SENSOR_BRIDGE_WINDOWS);
    }

    // Lets `milliseconds` pass and says whether the window's left edge stayed.
    bool StaysAt(HWND hWnd, LONG left, DWORD milliseconds)
    {
        return !PumpUntil(milliseconds, [&] { return WindowRect(hWnd).left != left; });
    }
};

// The ten lines of a machine at rest on a calibrated program: x and y are 0.
std::vector<std::wstring> RestLines()
{
    SensorRecord rest = {};
    rest.LatestRawAccelDataX = rest.LatestRawAccelDataY = 512;
    rest.LatestAccelDataX = rest.LatestAccelDataY = 512;
    rest.LatestZeroG_X = rest.LatestZeroG_Y = 512;
    return ReadoutLines(rest, 0, 0);
}

TEST_F(WindowsBridgeEndToEndTest, CalibratesAtItsStartThroughASensorsFirstSecond)
{
    const struct {
        const char *what;
        DWORD initialising;         // ms after the first connection
        DWORD noData;               // ms after each connection
    } rows[] = {
        {"initialising for 250 ms", 250, 0},
        {"no data for 50 ms", 0, 50},
        {"initialising for 100 ms, no data for 300 ms", 100, 300},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ResetFakeSensorApi();
        AddFakeSensor(0, L"Accelerometer", L"Base", 10);
        SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R8);
        if (row.initialising > 0) {
            SetFakeSensorState(0, SENSOR_STATE_INITIALIZING);
            ScheduleFakeSensorState(0, SENSOR_STATE_READY, row.initialising);
        }
        SetFakeSensorNoDataAfterConnect(0, row.noData);
        Program &p = Start();
        ASSERT_NE(nullptr, p.hWnd);
        Place(p.hWnd, 200, 50);
        EXPECT_TRUE(ScreenShows(p.hWnd, ReadoutAt(RestLines()), "calibrated at rest"));
        EXPECT_TRUE(StaysAt(p.hWnd, 200, 1000)) << DescribeRect(WindowRect(p.hWnd));
        EXPECT_EQ(1u, FakeSensorSlotNow(0).Connections) << "one connection, kept";
        // Closed once the bridge let go of the fake's objects, which count over
        // all processes: one that ends holding them leaves them counted.
        ShowWindow(p.hWnd, SW_MINIMIZE);
        EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [] { return FakeSensorLiveObjects() == 0; }));
        PostMessageW(p.hWnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(EndsWithZero(p));
    }
}

TEST_F(WindowsBridgeEndToEndTest, CalibratesAtRestFollowsTheTiltAndLetsGoWhenTheCallsStop)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    Place(p.hWnd, 200, 50);

    // The start calibrated from a real reading: at rest x and y are 0 and the
    // window stays where it is.
    EXPECT_TRUE(ScreenShows(p.hWnd, ReadoutAt(RestLines()), "bridge at rest"));
    EXPECT_TRUE(StaysAt(p.hWnd, 200, 1000));
    EXPECT_EQ(2u, ThreadsOfProcess(p.pi.dwProcessId)) << "the program's thread and the bridge's sampler";
    EXPECT_GT(FakeSensorLiveObjects(), 0);

    // The right side lowered by 0.05 g (8 counts): 8 pixels right a refresh;
    // level again, it stops; the left side lowered, it comes back.
    SetFakeSensorReading(0, 0.05, 0.0, -1.0, VT_R4);
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return WindowRect(p.hWnd).left >= 280; }))
        << DescribeRect(WindowRect(p.hWnd));
    EXPECT_EQ(0, (WindowRect(p.hWnd).left - 200) % 8) << DescribeRect(WindowRect(p.hWnd));
    SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R4);
    PumpMessages(500);
    LONG stopped = WindowRect(p.hWnd).left;
    EXPECT_TRUE(StaysAt(p.hWnd, stopped, 1000));
    SetFakeSensorReading(0, -0.05, 0.0, -1.0, VT_R8);
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return WindowRect(p.hWnd).left <= stopped - 80; }))
        << DescribeRect(WindowRect(p.hWnd));
    SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R8);
    EXPECT_EQ(50, WindowRect(p.hWnd).top);

    // Minimised, the program paints nothing and so samples nothing: the
    // bridge's sampler ends and lets go of every object of the Sensor API.
    ShowWindow(p.hWnd, SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [] { return FakeSensorLiveObjects() == 0; }))
        << FakeSensorLiveObjects() << " objects of the fake alive";
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return ThreadsOfProcess(p.pi.dwProcessId) == 1u; }))
        << ThreadsOfProcess(p.pi.dwProcessId) << " threads";
    // Shown again, it samples again through a new sampler.
    ShowWindow(p.hWnd, SW_RESTORE);
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [] { return FakeSensorLiveObjects() > 0; }));
    EXPECT_EQ(2u, ThreadsOfProcess(p.pi.dwProcessId));
    EXPECT_EQ(0, FakeSensorPermissionRequests()) << "no permission prompt";

    PostMessageW(p.hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(EndsWithZero(p));
}

} // namespace
