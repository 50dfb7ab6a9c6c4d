// The sideways move on the real window manager: where a top-level window ends up
// on the 800x600 desktop, the move's messages and flags, and the activation.
#include <gtest/gtest.h>

#include <vector>

#include "readout/tilt_follow.h"
#include "support/message_log.h"
#include "support/test_support.h"

namespace {

const UINT MOVE_FLAGS = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
const int WINDOW_HEIGHT = 300;

LRESULT CALLBACK TiltWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = DefWindowProcW(hWnd, message, wParam, lParam);
    // The system would otherwise cut a window wider than the desktop down to it.
    if (message == WM_GETMINMAXINFO) {
        MINMAXINFO *info = reinterpret_cast<MINMAXINFO *>(lParam);
        info->ptMaxTrackSize.x = 4000;
        info->ptMaxTrackSize.y = 4000;
    }
    return result;
}

// An overlapped window like the program's, shown without taking the activation.
HWND CreateTiltWindow(int left, int top, int width)
{
    RegisterTestWindowClass(L"TambriloTestTiltWindow", TiltWindowProc, 0,
                            static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HWND hWnd = CreateWindowExW(0, L"TambriloTestTiltWindow", L"tilt", WS_OVERLAPPEDWINDOW, left, top, width,
                                WINDOW_HEIGHT, NULL, NULL, GetModuleHandleW(NULL), NULL);
    if (hWnd != NULL)
        ShowWindow(hWnd, SW_SHOWNOACTIVATE);
    PumpMessages(0);
    return hWnd;
}

::testing::AssertionResult StandsAt(HWND hWnd, int left, int top, int width, int height)
{
    RECT rect = WindowRect(hWnd);
    if (rect.left == left && rect.top == top && rect.right - rect.left == width && rect.bottom - rect.top == height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window stands at left " << rect.left << ", top " << rect.top
                                         << ", " << rect.right - rect.left << "x" << rect.bottom - rect.top
                                         << "; expected left " << left << ", top " << top << ", " << width << "x"
                                         << height;
}

// Another window of the test holds the activation throughout, so that a move
// which takes it shows.
class TiltFollowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RECT desktop;
        ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
        ASSERT_EQ(0, desktop.left);
        ASSERT_EQ(0, desktop.top);
        // The cases below are written for an 800x600 desktop.
        ASSERT_EQ(800, DESKTOP_WIDTH);
        ASSERT_EQ(600, DESKTOP_HEIGHT);
        ASSERT_EQ(DESKTOP_WIDTH, desktop.right) << "the desktop the tests run on";
        ASSERT_EQ(DESKTOP_HEIGHT, desktop.bottom);

        hOther = CreatePlainWindow(500, 350, 200, 150);
        ASSERT_NE(nullptr, hOther);
        SetForegroundWindow(hOther);
        PumpMessages(0);
        ASSERT_EQ(hOther, GetActiveWindow());
        ASSERT_EQ(hOther, GetForegroundWindow());
        ClearMessageLog();
    }
    void TearDown() override
    {
        DestroyWindow(hOther);
        ClearMessageLog();
    }
    HWND hOther = NULL;
};

enum MoveOutcome {
    UNTOUCHED,  // no message reaches the window
    STAYS,      // SetWindowPos runs with the window's own left edge
    MOVED,      // SetWindowPos runs and the window goes to the new left edge
};

struct TiltStep {
    LONG y;
    int left;           // the left edge after the step
    MoveOutcome outcome;
};

struct TiltCase {
    const char *name;
    int left, top, width;
    std::vector<TiltStep> steps;    // one after the other, on the same window
};

const TiltCase tiltCases[] = {
    {"y = 2: dead zone", 100, 50, 400, {{2, 100, UNTOUCHED}}},
    {"y = -2: dead zone", 100, 50, 400, {{-2, 100, UNTOUCHED}}},
    {"y = 0, as for any x: dead zone", 100, 50, 400, {{0, 100, UNTOUCHED}}},
    {"y = 3 from 100", 100, 50, 400, {{3, 103, MOVED}}},
    {"y = -3 from 100", 100, 50, 400, {{-3, 97, MOVED}}},
    {"y = -3 from 2: clamped at 0", 2, 50, 400, {{-3, 0, MOVED}}},
    {"y = -3 from 0: called, no move", 0, 50, 400, {{-3, 0, STAYS}}},
    {"y = 5 from -40: clamped at 0", -40, 50, 400, {{5, 0, MOVED}}},
    {"y = -5 from -40: clamped at 0, a jump to the right", -40, 50, 400, {{-5, 0, MOVED}}},
    {"y = 5 from 405: right edge 805 past 800, refused", 405, 50, 400, {{5, 405, STAYS}}},
    {"y = -5 from 405", 405, 50, 400, {{-5, 400, MOVED}}},
    {"y = 5 from 400: right edge at 800 is not past it, then refused", 400, 50, 400,
     {{5, 405, MOVED}, {5, 405, STAYS}}},
    {"y = 200 from 380: one step far past the edge, then refused, then back", 380, 50, 400,
     {{200, 580, MOVED}, {5, 580, STAYS}, {-5, 575, MOVED}}},
    {"stretched from -50 to 850: the right stop undoes the clamp", -50, 50, 900, {{5, -50, STAYS}, {-5, 0, MOVED}}},
    {"top at -20 kept", 100, -20, 400, {{3, 103, MOVED}, {-5, 98, MOVED}}},
};

TEST_F(TiltFollowTest, MovesAsTheTiltAndTheDesktopEdgesSay)
{
    for (const TiltCase &c : tiltCases) {
        SCOPED_TRACE(c.name);
        HWND hWnd = CreateTiltWindow(c.left, c.top, c.width);
        ASSERT_NE(nullptr, hWnd);
        ASSERT_TRUE(StandsAt(hWnd, c.left, c.top, c.width, WINDOW_HEIGHT)) << "placement before the steps";
        ASSERT_TRUE(StartMessageLog(hWnd));

        for (size_t i = 0; i < c.steps.size(); i++) {
            const TiltStep &step = c.steps[i];
            SCOPED_TRACE(::testing::Message() << "step " << i << ", y = " << step.y);
            ClearMessageLog();

            FollowTilt(hWnd, step.y);

            EXPECT_TRUE(StandsAt(hWnd, step.left, c.top, c.width, WINDOW_HEIGHT));
            if (step.outcome == UNTOUCHED) {
                EXPECT_TRUE(MessageLogMatches(hWnd, nullptr, 0, MATCH_ALL_MESSAGES));
            } else {
                // The system adds flags of its own; ours must all be there.
                const ExpectedWindowPos to = {MOVE_FLAGS, step.left, c.top};
                const ExpectedMessage move[] = {
                    {WM_WINDOWPOSCHANGING, MSG_POS_FLAGS | MSG_POS_XY, 0, 0, 0, to},
                    {WM_WINDOWPOSCHANGED, MSG_POS_FLAGS | MSG_POS_XY, 0, 0, 0, to,
                     step.outcome == STAYS ? "a move that changes nothing may end without it" : nullptr},
                };
                EXPECT_TRUE(MessageLogMatches(hWnd, move, MATCH_LISTED_MESSAGES));
            }
            EXPECT_EQ(hOther, GetActiveWindow()) << "the move leaves the activation where it was";
            EXPECT_EQ(hOther, GetForegroundWindow());
        }
        DestroyWindow(hWnd);
    }
}

// As under the modal About box: the program's window disabled, its owned box active.
TEST_F(TiltFollowTest, MoveLeavesTheActivationWithTheBoxOverTheDisabledWindow)
{
    HWND hWnd = CreateTiltWindow(100, 50, 400);
    ASSERT_NE(nullptr, hWnd);
    HWND hBox = CreateWindowExW(WS_EX_DLGMODALFRAME, L"TambriloTestTiltWindow", L"box",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 150, 200, 120, hWnd, NULL,
                                GetModuleHandleW(NULL), NULL);
    ASSERT_NE(nullptr, hBox);
    EnableWindow(hWnd, FALSE);
    SetForegroundWindow(hBox);
    PumpMessages(0);
    ASSERT_EQ(hBox, GetActiveWindow());
    ASSERT_EQ(hBox, GetForegroundWindow());
    ASSERT_TRUE(StartMessageLog(hBox));

    FollowTilt(hWnd, 5);
    PumpMessages(0);

    EXPECT_TRUE(StandsAt(hWnd, 105, 50, 400, WINDOW_HEIGHT));
    EXPECT_EQ(hBox, GetActiveWindow());
    EXPECT_EQ(hBox, GetForegroundWindow());
    EXPECT_EQ(hBox, GetFocus());
    // Not even for a moment: a deactivation and a return would show here.
    for (UINT message : {WM_ACTIVATE, WM_NCACTIVATE, WM_KILLFOCUS}) {
        std::vector<LoggedMessage> got = LoggedMessagesOf(hBox, message);
        EXPECT_TRUE(got.empty()) << "the box got " << DescribeMessage(got.front());
    }

    EnableWindow(hWnd, TRUE);
    DestroyWindow(hBox);
    DestroyWindow(hWnd);
}

// Only the geometry can stand on another desktop than the prefix's.
TEST(TiltedLeft, TakesTheRightStopFromTheDesktopItIsGiven)
{
    struct {
        const char *name;
        RECT rect;
        LONG desktopRight;
        LONG y;
        LONG left;
    } cases[] = {
        {"right edge 1000 within a 1024 desktop: moves", {600, 50, 1000, 350}, 1024, 5, 605},
        {"right edge 1100 past a 1024 desktop: refused", {700, 50, 1100, 350}, 1024, 5, 700},
        {"right edge 700 past a 640 desktop, leftwards: moves", {300, 50, 700, 350}, 640, -5, 295},
        {"the largest calibrated y: no bound on the left edge but the stop", {100, 50, 500, 350}, 800, 65535,
         65635},
        {"the smallest calibrated y: clamped at 0", {100, 50, 500, 350}, 800, -65535, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left, TiltedLeft(&c.rect, c.desktopRight, c.y));
    }
}

} // namespace
