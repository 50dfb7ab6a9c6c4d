// End-to-end tests: the real TAMBRILO.exe, started as a user starts it, driven by
// X key and mouse events and the stand-in's channel, and watched from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/readout_oracle.h"
#include "support/running_program.h"
#include "support/screen_capture.h"
#include "support/test_support.h"
#include "support/x_input.h"

namespace {

bool SameRect(const RECT &a, const RECT &b)
{
    return EqualRect(&a, &b) != FALSE;
}

// A steady sample at rest: zero-g 512 on both axes, so x = y = 0.
SensorRecord AtRest()
{
    SensorRecord record;
    InitialiseSteadySample(&record);
    return record;
}

SensorRecord Tilted(LONG x, LONG y)
{
    SensorRecord record = AtRest();
    record.LatestAccelDataX = static_cast<WORD>(record.LatestZeroG_X + x);
    record.LatestAccelDataY = static_cast<WORD>(record.LatestZeroG_Y + y);
    return record;
}

void SetSteadySample(const SensorRecord &record)
{
    ASSERT_NE(nullptr, OpenStandInControl());
    SetStandInSteadySample(&record);
}

// Queues the samples in one go, so that the program takes them on consecutive
// paints, each answered with `result`; returns the call count that the last
// of them completes.
LONG QueueSamples(const std::vector<SensorRecord> &records, LONG result = 1)
{
    LONG calls = 0;
    EXPECT_TRUE(QueueStandInSamples(result, records.data(), static_cast<DWORD>(records.size()), &calls));
    return calls + static_cast<LONG>(records.size());
}

// Waits for the call after `calls`: the paint that took sample number `calls`
// has then finished, and with it its move.
bool WaitForCallsPast(LONG calls)
{
    return PumpUntil(SAMPLES_BOUND_MS, [&] { return StandInCalls() > calls; });
}

// ---- Keyboard and mouse ----

TEST_F(EndToEndTest, KeysOpenAndCloseTheAboutBox)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    wchar_t title[32] = L"";
    GetWindowTextW(p.hWnd, title, 32);
    EXPECT_EQ("TAMBRILO", Narrow(title));

    struct KeyCase {
        const char *open;       // xdotool key names, pressed one after another
        const char *close;
    };
    const KeyCase cases[] = {
        {"alt+slash", "Return"},
        {"alt+shift+slash", "Escape"},
        {"alt h a", "Return"},
        {"alt+slash", "Escape"},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(std::string(c.open) + ", then " + c.close);
        ASSERT_TRUE(InFront(p.hWnd));
        ASSERT_TRUE(PressKeys(p.pi.dwProcessId, p.pi.dwThreadId, c.open));
        HWND box = WaitForAboutBox(p);
        ASSERT_NE(nullptr, box) << "the About box opens";
        wchar_t caption[64] = L"";
        GetWindowTextW(box, caption, 64);
        EXPECT_EQ(Narrow(L"\u30D0\u30FC\u30B8\u30E7\u30F3\u60C5\u5831 TAMBRILO"), Narrow(caption));
        EXPECT_FALSE(IsWindowEnabled(p.hWnd)) << "the box is modal";
        // The box's place is taken from the top-left of the main window's
        // client area, not centred.
        RECT boxRect = WindowRect(box);
        RECT client = ClientOnScreen(p.hWnd);
        POINT origin = {client.left, client.top};
        EXPECT_TRUE(PtInRect(&boxRect, origin))
            << "box " << DescribeRect(boxRect) << ", client area " << DescribeRect(client);
        EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return GetForegroundWindow() == box; }));

        Xdotool(std::string("key ") + c.close);
        EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return !IsWindow(box); })) << "the box closes";
        EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return IsWindowEnabled(p.hWnd) != FALSE; }));
        EXPECT_TRUE(Running(p));
    }
}

TEST_F(EndToEndTest, SlashOrQuestionMarkWithoutAltDoesNothing)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    for (const char *keys : {"slash", "shift+slash"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(InFront(p.hWnd));
        // Alt+H afterwards opens the Help menu only if the main window still
        // has the keyboard, that is, if the key before it opened nothing.
        Xdotool(std::string("key ") + keys + " alt+h");
        EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] {
            return FindTopLevelWindow(p.pi.dwProcessId, POPUP_MENU_CLASS, NULL) != NULL;
        })) << "the Help menu opens after the key";
        EXPECT_EQ(nullptr, AboutBox(p));
        EXPECT_TRUE(PressKeys(p.pi.dwProcessId, p.pi.dwThreadId, "Escape Escape"));
        EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] {
            GUITHREADINFO info = {};
            info.cbSize = sizeof(info);
            GetGUIThreadInfo(p.pi.dwThreadId, &info);
            return FindTopLevelWindow(p.pi.dwProcessId, POPUP_MENU_CLASS, NULL) == NULL &&
                   (info.flags & GUI_INMENUMODE) == 0;
        })) << "Esc, Esc leave the menu";
    }
    EXPECT_TRUE(Running(p));
}

TEST_F(EndToEndTest, MenuQuitAltF4AndTheCloseBoxEndTheProgramWithZero)
{
    struct EndCase {
        const char *name;
        const char *keys;       // NULL: a click on the caption's close box
    };
    const EndCase cases[] = {
        {"Alt, F, X", "alt f x"},
        {"Alt+F4", "alt+F4"},
        {"close box", NULL},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        Program &p = Start();
        ASSERT_NE(nullptr, p.hWnd);
        ASSERT_TRUE(InFront(p.hWnd));
        if (c.keys != NULL) {
            ASSERT_TRUE(PressKeys(p.pi.dwProcessId, p.pi.dwThreadId, c.keys));
        } else {
            POINT close = CloseBoxPoint(p.hWnd);
            ASSERT_EQ(HTCLOSE, HitTest(p.hWnd, close)) << "the close box is at " << close.x << ", " << close.y;
            Click(close);
        }
        EXPECT_TRUE(EndsWithZero(p));
    }
}

// ---- Tilt-follow ----

TEST_F(EndToEndTest, QueuedTiltsSlideTheWindowWithinTheDesktop)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    Place(p.hWnd, 100, 50);

    struct Phase {
        const char *name;
        std::vector<LONG> ys;
        LONG x;                 // the calibrated x of every sample
        LONG result;            // what the sample calls return
        LONG left;              // the left edge after the phase
    };
    const Phase phases[] = {
        {"dead zone; x moves nothing", {2, -2, 1, -1, 0}, 900, 1, 100},
        {"y = 3 moves it 3 right", {3}, 0, 1, 103},
        {"y = -3 moves it 3 left", {-3}, 0, 1, 100},
        {"a failed sample call moves nothing", {50, -50}, 0, 0, 100},
        {"walk left", {-40, -40, -18}, 0, 1, 2},
        {"clamped at 0", {-3}, 0, 1, 0},
        {"no further left", {-3, -50}, 0, 1, 0},
        {"walk right up to the desktop's edge", {200, 200}, 0, 1, 400},
        {"right edge at 800 is not past it", {5}, 0, 1, 405},
        {"refused once the right edge is past", {5, 100}, 0, 1, 405},
        {"left still goes", {-5}, 0, 1, 400},
    };
    for (const Phase &phase : phases) {
        SCOPED_TRACE(phase.name);
        std::vector<SensorRecord> samples;
        for (LONG y : phase.ys)
            samples.push_back(Tilted(phase.x, y));
        ASSERT_TRUE(WaitForCallsPast(QueueSamples(samples, phase.result)));
        RECT rect = WindowRect(p.hWnd);
        EXPECT_EQ(phase.left, rect.left);
        EXPECT_EQ(50, rect.top) << "the window never moves vertically";
        EXPECT_EQ(WINDOW_WIDTH, rect.right - rect.left);
        EXPECT_EQ(WINDOW_HEIGHT, rect.bottom - rect.top);
    }
}

// ---- What the window shows ----

TEST_F(EndToEndTest, ASteadySampleShowsTheTenLinesAtTheirPlaces)
{
    SensorRecord sample = AtRest();
    sample.PresentState = -1;
    sample.LatestRawAccelDataX = 65535;
    sample.LatestRawAccelDataY = 0;
    sample.LatestAccelDataX = 488;
    sample.LatestAccelDataY = 601;
    sample.Temperature = static_cast<signed char>(0xE7);
    sample.LatestZeroG_X = 500;
    sample.LatestZeroG_Y = 600;
    SetSteadySample(sample);

    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    std::vector<std::wstring> lines = ReadoutLines(sample, -12, 1);
    EXPECT_EQ("PresentState         [-1] 0:stable non-zero:unstable", Narrow(lines[0]));
    EXPECT_EQ("Temperature(\\u6E29\\u5EA6)    [-25]", Narrow(lines[5]));
    EXPECT_TRUE(ScreenShows(p.hWnd, ReadoutAt(lines), "steady readout"));

    // A refresh draws over the last one without erasing it: where a text got
    // shorter, the end of the old one stays visible, except on the x and y
    // lines, whose trailing blanks cover it.
    SensorRecord later = sample;
    later.LatestRawAccelDataX = 7;
    later.LatestAccelDataX = 501;
    SetSteadySample(later);
    std::vector<TextAt> both = ReadoutAt(lines);
    for (const TextAt &t : ReadoutAt(ReadoutLines(later, 1, 1)))
        both.push_back(t);
    EXPECT_TRUE(ScreenShows(p.hWnd, both, "readout drawn over the last one"));
}

struct MissingCase {
    const char *name;
    SensorInstall install;
    DWORD error;
    DWORD loads;            // the stand-in's attaches, and releases at exit
};

class MissingLibraryTest : public EndToEndTest {
protected:
    // The system's text for the failure, once, and then a window that shows
    // nothing and takes no sample until it closes.
    void ExpectReportedOnceAndNothingSampled(const MissingCase &c)
    {
        SCOPED_TRACE(c.name);
        ResetStandIn(STANDIN_MODE_STEADY);
        InstallSensorLibrary(c.install);
        Program &p = Start();
        ASSERT_NE(nullptr, p.hWnd);

        // Drawn without the line end that the system's text and the link add.
        std::wstring text = SystemErrorText(c.error);
        ASSERT_EQ(L"\r\n", text.substr(text.size() - 2));
        EXPECT_TRUE(ScreenShows(p.hWnd, {{10, 10, text.substr(0, text.size() - 2)}}, c.name));
        EXPECT_EQ(c.loads, StandInLoads());

        // A resize from the frame's corner repaints the whole client area.
        RECT frame = WindowRect(p.hWnd);
        POINT corner = {frame.right - 2, frame.bottom - 2};
        ASSERT_EQ(HTBOTTOMRIGHT, HitTest(p.hWnd, corner));
        ASSERT_TRUE(MovePointer(corner));
        // One call, so that the press, the drag and the release stay in order.
        Xdotool("mousedown 1 mousemove " + std::to_string(corner.x + 40) + " " + std::to_string(corner.y + 30) +
                " mouseup 1");
        EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] {
            RECT now = WindowRect(p.hWnd);
            return now.right == frame.right + 40 && now.bottom == frame.bottom + 30;
        })) << "resized to " << DescribeRect(WindowRect(p.hWnd));
        POINT park = {DESKTOP_WIDTH - 1, DESKTOP_HEIGHT - 1};
        ASSERT_TRUE(MovePointer(park));
        EXPECT_TRUE(ScreenShows(p.hWnd, {}, (std::string(c.name) + " after resize").c_str()));

        ASSERT_TRUE(InFront(p.hWnd));
        Xdotool("key alt+F4");
        EXPECT_TRUE(EndsWithZero(p));
        EXPECT_EQ(0, StandInCalls()) << "no sample is ever taken";
        EXPECT_EQ(c.loads, StandInUnloads()) << "a loaded library is released at the exit";
        InstallSensorLibrary(SENSOR_STANDIN);
    }
};

TEST_F(MissingLibraryTest, AMissingLibraryOrExportIsReportedOnceAndNothingIsSampled)
{
    const MissingCase cases[] = {
        {"library missing", SENSOR_MISSING, ERROR_MOD_NOT_FOUND, 0},
        {"export missing", SENSOR_NO_EXPORT, ERROR_PROC_NOT_FOUND, 1},
    };
    for (const MissingCase &c : cases)
        ExpectReportedOnceAndNothingSampled(c);
}

// On 64-bit Windows the fixed path leads a 32-bit program into SysWOW64: a
// library in the 64-bit system32 is not there for it.
TEST_F(MissingLibraryTest, OnSixtyFourBitWindowsALibraryOnlyInTheNativeSystem32IsNotFound)
{
    if (NativeSystemLibraryPath().empty())
        GTEST_SKIP() << "32-bit Windows has one system folder; tools/test.sh runs this in a 64-bit prefix too";
    ExpectReportedOnceAndNothingSampled(
        {"32-bit library only in the 64-bit system32", SENSOR_ONLY_IN_NATIVE_SYSTEM, ERROR_MOD_NOT_FOUND, 0});
}

// ---- The About box and the refresh going on behind it ----

TEST_F(EndToEndTest, BehindTheAboutBoxTheReadoutAndTheSlideGoOn)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    Place(p.hWnd, 0, 100);
    ASSERT_TRUE(InFront(p.hWnd));
    Xdotool("key alt+slash");
    HWND box = WaitForAboutBox(p);
    ASSERT_NE(nullptr, box);
    const RECT boxRect = WindowRect(box);

    // Thirty steps right, each with another x, then a steady sample at rest
    // that none of them showed.
    std::vector<SensorRecord> steps;
    for (LONG i = 0; i < 30; i++)
        steps.push_back(Tilted(100 + i, 3));
    SensorRecord rest = Tilted(555, 0);
    SetSteadySample(rest);
    ASSERT_TRUE(WaitForCallsPast(QueueSamples(steps)));
    EXPECT_EQ(90, WindowRect(p.hWnd).left) << "the main window slid while the box was open";
    EXPECT_TRUE(SameRect(boxRect, WindowRect(box))) << "the box stays where it opened";
    EXPECT_EQ(box, GetForegroundWindow());
    EXPECT_TRUE(ScreenShows(p.hWnd, ReadoutAt(ReadoutLines(rest, 555, 0)),
                            "readout behind the box", &boxRect));

    // Esc while the window is still sliding.
    steps.clear();
    for (LONG i = 0; i < 100; i++)
        steps.push_back(Tilted(100 + i, 3));
    LONG last = QueueSamples(steps);
    ASSERT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return WindowRect(p.hWnd).left >= 90 + 9; }));
    Xdotool("key Escape");
    ASSERT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return !IsWindow(box); })) << "Esc closes the box";
    LONG leftAtClose = WindowRect(p.hWnd).left;
    EXPECT_GT(StandInQueuedSamples(), 0u) << "the box closed while the window was sliding";
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return WindowRect(p.hWnd).left >= leftAtClose + 9; }))
        << "and the slide goes on after it";
    ASSERT_TRUE(WaitForCallsPast(last));
    EXPECT_EQ(90 + 300, WindowRect(p.hWnd).left);
    EXPECT_TRUE(ScreenShows(p.hWnd, ReadoutAt(ReadoutLines(rest, 555, 0)), "readout after the box"));
}

// ---- Several copies, and the show command ----

TEST_F(EndToEndTest, TwoCopiesRunSideBySideEachWithItsOwnLink)
{
    struct Copy {
        const wchar_t *suffix;
        LONG y;                 // the steady tilt that its own stand-in reports
        signed char temperature;
    };
    const Copy copies[2] = {{L".right", 8, 11}, {L".left", -8, 22}};
    Program *started[2] = {};
    SensorRecord samples[2];
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(nullptr, UseChannel(channel + copies[i].suffix));
        ResetStandIn(STANDIN_MODE_STEADY);
        samples[i] = Tilted(0, copies[i].y);
        samples[i].Temperature = copies[i].temperature;
        SetSteadySample(samples[i]);
        // The first sample calibrates; a steady tilt needs the zero-g at rest.
        started[i] = &Start();
        ASSERT_NE(nullptr, started[i]->hWnd);
        EXPECT_EQ(1u, StandInLoads());
    }
    EXPECT_NE(started[0]->hWnd, started[1]->hWnd);
    EXPECT_NE(started[0]->pi.dwProcessId, started[1]->pi.dwProcessId);

    // Each slides its own way until it stops: one past the right edge, the
    // other at 0; side by side, neither covers the other.
    HWND right = started[0]->hWnd, left = started[1]->hWnd;
    EXPECT_TRUE(PumpUntil(START_BOUND_MS, [&] { return WindowRect(right).right > DESKTOP_WIDTH; }))
        << DescribeRect(WindowRect(right));
    EXPECT_TRUE(PumpUntil(START_BOUND_MS, [&] { return WindowRect(left).left == 0; })) << DescribeRect(WindowRect(left));
    EXPECT_LE(WindowRect(right).right, DESKTOP_WIDTH + 8);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i == 0 ? "the copy on the right" : "the copy on the left");
        HWND hWnd = started[i]->hWnd;
        EXPECT_TRUE(ScreenShows(hWnd, ReadoutAt(ReadoutLines(samples[i], 0, copies[i].y)),
                                i == 0 ? "copy on the right" : "copy on the left"));
    }

    // Closing one leaves the other running on its own link.
    UseChannel(channel + copies[0].suffix);
    ASSERT_TRUE(InFront(right));
    Xdotool("key alt+F4");
    EXPECT_TRUE(EndsWithZero(*started[0]));
    EXPECT_EQ(1u, StandInUnloads());

    UseChannel(channel + copies[1].suffix);
    LONG calls = StandInCalls();
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return StandInCalls() > calls + 5; })) << "still sampling";
    EXPECT_EQ(0u, StandInUnloads());
    ASSERT_TRUE(InFront(left));
    Xdotool("key alt+F4");
    EXPECT_TRUE(EndsWithZero(*started[1]));
    EXPECT_EQ(1u, StandInUnloads());
}

TEST_F(EndToEndTest, TheStartUpShowCommandIsHonoured)
{
    struct ShowCase {
        const char *name;
        WORD show;
        bool minimised, maximised;
    };
    const ShowCase cases[] = {
        {"minimised", SW_SHOWMINIMIZED, true, false},
        {"maximised", SW_SHOWMAXIMIZED, false, true},
        {"normal", SW_SHOWNORMAL, false, false},
    };
    for (const ShowCase &c : cases) {
        SCOPED_TRACE(c.name);
        Program &p = Start(c.show);
        ASSERT_NE(nullptr, p.hWnd);
        EXPECT_EQ(c.minimised, IsIconic(p.hWnd) != FALSE);
        EXPECT_EQ(c.maximised, IsZoomed(p.hWnd) != FALSE);
        if (!c.minimised && !c.maximised) {
            RECT rect = WindowRect(p.hWnd);
            EXPECT_EQ(WINDOW_WIDTH, rect.right - rect.left);
            EXPECT_EQ(WINDOW_HEIGHT, rect.bottom - rect.top);
        }
        // The window menu's Close, as the taskbar would send it.
        PostMessageW(p.hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(EndsWithZero(p));
    }
}

} // namespace
