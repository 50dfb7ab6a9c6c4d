// The real TAMBRILO.exe on the Linux bridge at the fixed path, reading a fake
// sysfs tree: calibrated at its start, following a tilt, responsive when a read
// blocks, and on a slow device whose reads wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fake_sysfs.h"
#include "support/readout_oracle.h"
#include "support/running_program.h"
#include "support/screen_capture.h"
#include "support/test_support.h"
#include "support/x_input.h"

namespace {

// Pumps until the window has kept its left edge for `quietMs`; gives that edge.
bool ComesToRest(HWND hWnd, DWORD quietMs, LONG *left)
{
    return PumpUntil(EFFECT_BOUND_MS, [&] {
        LONG before = WindowRect(hWnd).left;
        PumpMessages(quietMs);
        *left = WindowRect(hWnd).left;
        return *left == before;
    });
}

// The program on the bridge, which reads a fake hdaps tree that TAMBRILO.exe
// finds through the environment it inherits; the stand-in is put back after.
class LinuxBridgeTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(MakeFakeTree(&tree));
        ASSERT_TRUE(WriteTreeFile(tree, HDAPS + "calibrate", "(500,512)\n"));
        ASSERT_TRUE(WriteTreeFile(tree, HDAPS + "temp1", "40\n"));
        ASSERT_TRUE(WriteTreeFile(tree, HDAPS + "position", "(500,512)\n"));
        SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(tree).c_str());
        InstallSensorLibrary(SENSOR_BRIDGE_LINUX);
    }

    void TearDown() override
    {
        EndToEndTest::TearDown();
        SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
        SetEnvironmentVariableW(L"TAMBRILO_SENSOR_SOURCE", NULL);
        if (!tree.windows.empty())
            RemoveTreePath(tree, "");
    }

    // Tilts the fake machine: the averaged Y becomes 512 + y.
    void TiltY(LONG y)
    {
        ASSERT_TRUE(WriteTreeFile(tree, HDAPS + "position", "(500," + std::to_string(512 + y) + ")\n"));
    }

    // At rest, calibrated on it: the readout shows x = y = 0.
    ::testing::AssertionResult ShowsRest(HWND hWnd)
    {
        SensorRecord rest = {};
        rest.LatestRawAccelDataX = rest.LatestAccelDataX = rest.LatestZeroG_X = 500;
        rest.LatestRawAccelDataY = rest.LatestAccelDataY = rest.LatestZeroG_Y = 512;
        rest.Temperature = 40;
        return ScreenShows(hWnd, ReadoutAt(ReadoutLines(rest, 0, 0)), "bridge at rest");
    }

    // Waits until the window's left edge satisfies `done`.
    template <typename Predicate>
    bool LeftComesTo(HWND hWnd, Predicate done)
    {
        return PumpUntil(EFFECT_BOUND_MS, [&] { return done(WindowRect(hWnd).left); });
    }

    const std::string HDAPS = "/sys/devices/platform/hdaps/";
    FakeTree tree;
};

TEST_F(LinuxBridgeTest, StartedAtRestItIsCalibratedAndFollowsAScriptedTilt)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    Place(p.hWnd, 200, 50);
    EXPECT_TRUE(ShowsRest(p.hWnd));
    PumpMessages(1000);
    EXPECT_EQ(200, WindowRect(p.hWnd).left) << "at rest the window stays put";

    // 10 counts lower on the right: 10 pixels right every tick.
    TiltY(10);
    EXPECT_TRUE(LeftComesTo(p.hWnd, [](LONG left) { return left >= 250; })) << WindowRect(p.hWnd).left;
    TiltY(0);
    LONG stopped = 0;
    EXPECT_TRUE(ComesToRest(p.hWnd, 400, &stopped)) << "level again, the window stops";
    EXPECT_EQ(0, (stopped - 200) % 10) << "it moved in steps of y = 10, left at " << stopped;
    EXPECT_EQ(50, WindowRect(p.hWnd).top);

    TiltY(-5);
    EXPECT_TRUE(LeftComesTo(p.hWnd, [&](LONG left) { return left <= stopped - 30; })) << WindowRect(p.hWnd).left;
    TiltY(2);
    LONG now = WindowRect(p.hWnd).left;
    PumpMessages(500);
    EXPECT_LE(WindowRect(p.hWnd).left, now) << "a tilt inside the dead zone does not move it right";

    ASSERT_TRUE(InFront(p.hWnd));
    Xdotool("key alt+F4");
    EXPECT_TRUE(EndsWithZero(p));
}

// A HID sensor hub in the display, as on many convertibles: it reports
// gravity on the display's axes (y about -1 g upright), and udev names its
// place. Lowered on the right, the window slides right, as on every source.
TEST_F(LinuxBridgeTest, AHidSensorHubInTheDisplaySlidesTheWindowDownhill)
{
    const std::string device = "/sys/bus/iio/devices/iio:device0/";
    const std::pair<std::string, std::string> files[] = {
        {device + "name", "accel_3d\n"},
        {device + "in_accel_scale", "0.009806650\n"},
        {device + "dev", "243:0\n"},
        {"/run/udev/data/c243:0", "E:ACCEL_LOCATION=display\n"},
        {device + "in_accel_x_raw", "0\n"},
        {device + "in_accel_y_raw", "-1000\n"},
        {device + "in_accel_z_raw", "0\n"},
    };
    for (const auto &file : files)
        ASSERT_TRUE(WriteTreeFile(tree, file.first, file.second)) << file.first;
    SetEnvironmentVariableW(L"TAMBRILO_SENSOR_SOURCE", L"iio");
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    Place(p.hWnd, 200, 50);
    PumpMessages(1000);
    EXPECT_EQ(200, WindowRect(p.hWnd).left) << "at rest the window stays put";

    // The right side lower by 0.3 g: gravity (0.3, -0.954, 0) on the display.
    ASSERT_TRUE(WriteTreeFiles(tree, {{device + "in_accel_x_raw", "300\n"}, {device + "in_accel_y_raw", "-954\n"}}));
    EXPECT_TRUE(LeftComesTo(p.hWnd, [](LONG left) { return left >= 300; })) << WindowRect(p.hWnd).left;

    ASSERT_TRUE(InFront(p.hWnd));
    Xdotool("key alt+F4");
    EXPECT_TRUE(EndsWithZero(p));
}

TEST_F(LinuxBridgeTest, ABlockingFileLeavesTheProgramResponsiveAndItRecovers)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    Place(p.hWnd, 200, 50);
    EXPECT_TRUE(ShowsRest(p.hWnd));

    // A FIFO at the position, held open by a writer that writes nothing for
    // 4 s: the bridge's read of it blocks until the writer goes.
    std::string position = TreeUnixPath(tree, HDAPS + "position");
    std::wstring opened = TreePath(tree, "/.opened");
    ASSERT_TRUE(StartUnixShell("mkfifo '" + position + ".fifo' && mv -f '" + position + ".fifo' '" + position +
                               "' && exec 3>'" + position + "' && touch '" + TreeUnixPath(tree, "/.opened") +
                               "' && sleep 4"));
    ASSERT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] {
        return GetFileAttributesW(opened.c_str()) != INVALID_FILE_ATTRIBUTES;
    })) << "the bridge opens the FIFO";

    int slow = 0;
    DWORD longest = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 2000;) {
        DWORD sent = GetTickCount();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(p.hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &result))
            slow++;
        longest = std::max(longest, GetTickCount() - sent);
        PumpMessages(50);
    }
    EXPECT_EQ(0, slow) << "sent messages not answered within 100 ms";
    EXPECT_LT(longest, 100u);
    EXPECT_TRUE(Running(p));
    EXPECT_EQ(200, WindowRect(p.hWnd).left) << "no reading, no move";

    // A plain file again, tilted: once the writer has gone, samples resume.
    TiltY(10);
    EXPECT_TRUE(PumpUntil(3 * EFFECT_BOUND_MS, [&] { return WindowRect(p.hWnd).left >= 230; }))
        << WindowRect(p.hWnd).left;

    ASSERT_TRUE(InFront(p.hWnd));
    Xdotool("key alt+F4");
    EXPECT_TRUE(EndsWithZero(p));
}

// The program on an IIO device of one sample a second whose reads wait for it
// (1 mg a step): its y waits from the start, so that the first reading comes
// only after the program's first call; x and z once the bridge has found them.
class SlowDeviceProgramTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(MakeFakeTree(&tree));
        const std::string values = SLOW_DEVICE_VALUES;
        const char *const files[][2] = {
            {"in_accel_x_raw", "0\n"}, {"in_accel_y_raw", "0\n"},       {"in_accel_z_raw", "1000\n"},
            {"in_accel_scale", "0.009806650\n"}, {"sampling_frequency", "1\n"},
        };
        for (const auto &file : files)
            ASSERT_TRUE(WriteTreeFile(tree, IIO0 + file[0], file[1]));
        for (const char *axis : {"x", "y"})
            ASSERT_TRUE(WriteTreeFile(tree, values + "/" + axis, "0\n"));
        ASSERT_TRUE(WriteTreeFile(tree, values + "/z", "1000\n"));
        ASSERT_TRUE(StartSlowDevice(tree, IIO0, 1.0, "y"));
        SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(tree).c_str());
        InstallSensorLibrary(SENSOR_BRIDGE_LINUX);
    }

    void TearDown() override
    {
        EndToEndTest::TearDown();
        SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
        if (!tree.windows.empty()) {
            StopSlowDevice(tree, "y");
            if (allWait)
                StopSlowDevice(tree, "xz");
            RemoveTreePath(tree, "");
        }
    }

    // The right side lower: the sensor's x reads `x` mg less, the machine's
    // calibrated Y grows by about 0.156 a step.
    void TiltRight(int steps)
    {
        ASSERT_TRUE(WriteTreeFile(tree, std::string(SLOW_DEVICE_VALUES) + "/x", std::to_string(-steps) + "\n"));
    }

    ::testing::AssertionResult Shows(HWND hWnd, WORD y, const char *what)
    {
        SensorRecord r = {};
        r.LatestRawAccelDataX = r.LatestAccelDataX = r.LatestZeroG_X = 512;
        r.LatestRawAccelDataY = r.LatestAccelDataY = y;
        r.LatestZeroG_Y = 512;
        return ScreenShows(hWnd, ReadoutAt(ReadoutLines(r, 0, y - 512)), what);
    }

    const std::string IIO0 = "/sys/bus/iio/devices/iio:device0/";
    FakeTree tree;
    bool allWait = false;
};

TEST_F(SlowDeviceProgramTest, ItShowsTheReadingsAndFollowsASlowTilt)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    Place(p.hWnd, 200, 50);
    EXPECT_TRUE(Shows(p.hWnd, 512, "slow device at rest")) << "calibrated on the first call";
    ASSERT_TRUE(StartSlowDevice(tree, IIO0, 1.0, "xz"));
    allWait = true;
    PumpMessages(2000);
    EXPECT_EQ(200, WindowRect(p.hWnd).left) << "at rest the window stays put";

    // A little lower on the right, inside the dead zone: shown, no move.
    TiltRight(13);
    EXPECT_TRUE(Shows(p.hWnd, 514, "slow device tilted by 2"));
    EXPECT_EQ(200, WindowRect(p.hWnd).left);

    // Lower still: y = 5, 5 pixels right every tick, at every tick between
    // the readings too.
    TiltRight(32);
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return WindowRect(p.hWnd).left >= 300; }))
        << WindowRect(p.hWnd).left;
    TiltRight(0);
    LONG stopped = 0;
    EXPECT_TRUE(ComesToRest(p.hWnd, 1500, &stopped)) << "level again, the window stops";
    EXPECT_EQ(0, (stopped - 200) % 5) << "it moved in steps of y = 5, left at " << stopped;

    // The other way: the window slides left.
    TiltRight(-32);
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return WindowRect(p.hWnd).left <= stopped - 50; }))
        << WindowRect(p.hWnd).left;

    ASSERT_TRUE(InFront(p.hWnd));
    Xdotool("key alt+F4");
    EXPECT_TRUE(EndsWithZero(p));
}

} // namespace
