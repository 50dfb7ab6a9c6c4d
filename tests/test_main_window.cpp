// The main window procedure and the About box's dialog procedure, driven through
// real windows, dialogs, timers and paints and checked by the messages they log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "shell/shell.h"
#include "support/canvas.h"
#include "support/message_log.h"
#include "support/test_support.h"

namespace {

// ---- The main window under the recorder ------------------------------------

// What the destruction handler of the window left behind, read as soon as it returned.
struct DestructionNote {
    // Stays null until OpenMainWindow fills it in after creation, so a WM_DESTROY that came
    // earlier would not be matched.
    HWND window;
    // Set by the watch itself, so that two false flags below can be told from a destruction that
    // was never seen.
    bool handled;
    // The question is asked by killing the timer, so a timer found here is gone afterwards.
    bool timerLeft;
    bool libraryLoaded;
};

// SetMessageWatch installs this with the fixture's note as context. It runs while the window
// handle is still valid, which KillTimer needs; after DestroyWindow has returned the question
// could no longer be asked of this window.
void NoteWhatTheDestructionLeft(const LoggedMessage &logged, void *context)
{
    DestructionNote *note = static_cast<DestructionNote *>(context);
    if (logged.message != WM_DESTROY || logged.hWnd != note->window)
        return;
    note->handled = true;
    // KillTimer fails for a timer that no longer exists.
    note->timerLeft = KillTimer(logged.hWnd, REFRESH_TIMER_ID) != FALSE;
    // GetModuleHandleW adds no reference, so asking does not itself keep the library loaded.
    note->libraryLoaded = GetModuleHandleW(SENSOR_LIBRARY_PATH) != NULL;
}

// As the program's entry does it, once per process: the class outlives the windows.
bool RegisterClassOnce()
{
    // Zero until a registration succeeds; after a failure it stays zero and the next call tries
    // again.
    static ATOM atom;
    if (atom == 0) {
        HINSTANCE instance = GetModuleHandleW(NULL);
        LoadStringW(instance, IDS_TITLE_TEXT, WindowTitle, WINDOW_TEXT_LENGTH);
        // The tests rely on this global later: OpenMainWindow names the class by it when it starts
        // the log. It is filled only here, so a test that changes it must put it back.
        LoadStringW(instance, IDS_CLASS_TEXT, WindowClassName, WINDOW_TEXT_LENGTH);
        atom = RegisterMainWindowClass(instance);
    }
    return atom != 0;
}

// ---- Acting while a modal box runs its own loop ----------------------------

// Called from a timer, which the box's modal loop dispatches, with the context
// the test gave; a step returns true once nothing is left to do but wait for
// the box to close.
typedef bool (*BoxStep)(HWND box, int call, void *context);

// The end code given to a box that stays open too long, so that no test hangs.
const INT_PTR PROBE_GAVE_UP = 0x7E57;
const DWORD PROBE_LIMIT_MS = 10000;
// Timer identifiers count per window, so this one cannot clash with a timer of the main window.
const UINT_PTR PROBE_TIMER_ID = 1;

// Shared by the test and the timer procedure on one thread. It must stay at its address from
// StartBoxProbe to StopBoxProbe, because the timer window holds a bare pointer to it. The results
// stay readable after the stop, until the next start clears them.
struct BoxProbe {
    BoxStep step;
    void *context;
    HWND timerWindow;   // message-only: it carries the probe to the timer procedure
    DWORD started;
    // The number handed to the step, counted from 0, so that a step can act differently on its
    // first call.
    int calls;
    bool stepsDone;
    // Once true, later ticks neither end the box again nor call the step.
    bool gaveUp;
    HWND box;           // the box the steps saw, or null
};

// Returning FALSE stops the enumeration at the first dialog, so a later window cannot overwrite
// the handle.
BOOL CALLBACK FindDialogWindow(HWND hWnd, LPARAM lParam)
{
    // The dialog class name needs 7 characters with its terminator. A longer class name is cut to
    // 15 characters and so still cannot compare equal.
    wchar_t className[16];
    if (GetClassNameW(hWnd, className, 16) && lstrcmpW(className, L"#32770") == 0) {
        *reinterpret_cast<HWND *>(lParam) = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Looks only at this thread's windows, so dialogs of other programs are not picked up. The handle
// stays null if no dialog is found.
HWND FindOpenBox()
{
    HWND box = NULL;
    EnumThreadWindows(GetCurrentThreadId(), FindDialogWindow, reinterpret_cast<LPARAM>(&box));
    return box;
}

// Runs inside the modal loop of the box, on the test's own thread. A tick either does nothing,
// gives the box up, or calls the step once; the step can therefore spread its work over several
// ticks, with the loop handling messages in between.
void CALLBACK ProbeTick(HWND timerWindow, UINT, UINT_PTR, DWORD)
{
    BoxProbe *probe = reinterpret_cast<BoxProbe *>(GetWindowLongPtrW(timerWindow, GWLP_USERDATA));
    HWND box = FindOpenBox();
    // Ticks before the box exists or after it has gone are skipped, so the time limit also takes
    // effect only while a box is open.
    if (probe == NULL || box == NULL)
        return;
    // The unsigned difference stays right when the tick count wraps: started at 0xFFFFFF00 and
    // read at 0x00000100, it gives 0x200, or 512 ms.
    if (GetTickCount() - probe->started > PROBE_LIMIT_MS) {
        // EndDialog only marks the box for closing, so another tick may still find it; the flag
        // keeps the end code from being set twice.
        if (!probe->gaveUp)
            EndDialog(box, PROBE_GAVE_UP);
        probe->gaveUp = true;
        return;
    }
    // The modal loop shows the box the first time its queue runs empty.
    if (probe->stepsDone || !IsWindowVisible(box))
        return;
    // Stored before the step runs, since the step may end the box. Tests take a null here to mean
    // that no visible box was ever met.
    probe->box = box;
    // The counter moves on before the step runs, but the step gets the old value: 0, then 1, and
    // so on.
    probe->stepsDone = probe->step(box, probe->calls++, probe->context);
}

::testing::AssertionResult StartBoxProbe(BoxProbe *probe, BoxStep step, void *context)
{
    *probe = BoxProbe();
    probe->step = step;
    probe->context = context;
    probe->started = GetTickCount();
    // The window belongs to the calling thread, so its timer messages land in the queue that the
    // modal loop of the box reads. STATIC is a system class and needs no registration.
    probe->timerWindow = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    if (probe->timerWindow == NULL)
        return ::testing::AssertionFailure() << "no window for the probe's timer: error " << GetLastError();
    // The pointer must be in place before the timer starts, since ProbeTick finds its state only
    // through it.
    SetWindowLongPtrW(probe->timerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(probe));
    // The period is 20 ms, but timer messages come only when nothing more urgent is queued, so a
    // step may run later than that.
    if (SetTimer(probe->timerWindow, PROBE_TIMER_ID, 20, ProbeTick) == 0)
        return ::testing::AssertionFailure() << "no probe timer: error " << GetLastError();
    return ::testing::AssertionSuccess();
}

// Must follow a started probe before the same BoxProbe is started again, because the start
// overwrites the window handle. It leaves box, calls and gaveUp alone for the checks that come
// after.
void StopBoxProbe(BoxProbe *probe)
{
    KillTimer(probe->timerWindow, PROBE_TIMER_ID);
    DestroyWindow(probe->timerWindow);
    probe->timerWindow = NULL;
}

bool PressOk(HWND box, int, void *)
{
    // Posted, not sent: the step returns first and the box ends on a later turn of its loop. The
    // button's handle in lParam makes it look like the button's own notification.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    return true;
}

// ---- Main window procedure -------------------------------------------------

bool MessageLineIsAllZero()
{
    // Looks past the first zero, because a line emptied by its terminator alone would still hold
    // old letters behind it.
    for (int i = 0; i < MESSAGE_LINE_LENGTH; i++) {
        if (MessageLine[i] != 0)
            return false;
    }
    return true;
}

class MainWindowTest : public InstalledSensorTest {
protected:
    void SetUp() override
    {
        InstalledSensorTest::SetUp();
        ASSERT_TRUE(RegisterClassOnce());
        ResetSensorLink();
        ResetStandIn(STANDIN_MODE_STEADY);
        // Cleared before the watch is installed, since from then on the callback may write to it.
        destruction = DestructionNote();
        SetMessageWatch(NoteWhatTheDestructionLeft, &destruction);
    }
    void TearDown() override
    {
        // The window goes first, while the watch and the link its destruction handler works on are
        // still in place.
        CloseMainWindow();
        // The watch holds the address of a member of this fixture and must be gone before the
        // fixture is.
        SetMessageWatch(NULL, NULL);
        ResetSensorLink();
        InstalledSensorTest::TearDown();
    }

    // Creates and shows the main window with `install` at the library's path;
    // the log then holds everything from its creation on, so that WM_CREATE and
    // the first paint inside CreateMainWindow are there too.
    HWND OpenMainWindow(SensorInstall install)
    {
        // The library must be in place before the window exists, because the sensor link is set up
        // while WM_CREATE is handled.
        InstallSensorLibrary(install);
        ClearMessageLog();
        // The log is tied to the class name, since the window has no handle yet when its first
        // messages arrive.
        if (!StartMessageLogOnCreation(WindowClassName, LOG_SKIP_BACKGROUND))
            return NULL;
        BOOL created = CreateMainWindow(GetModuleHandleW(NULL), SW_SHOWNORMAL);
        // The handle is kept even if CreateMainWindow reports failure, so that CloseMainWindow can
        // still destroy a window that was made.
        mainWindow = StopMessageLogOnCreation();
        destruction.window = mainWindow;
        return created ? mainWindow : NULL;
    }

    // May be called twice: tests call it at the end of a case and TearDown calls it again, when
    // the handle is already null.
    void CloseMainWindow()
    {
        // A test may have destroyed the window itself, as the quit command does, so the handle is
        // checked first.
        if (mainWindow != NULL && IsWindow(mainWindow))
            DestroyWindow(mainWindow);
        mainWindow = NULL;
        // A quit left in the queue would end the next modal loop at once.
        MSG msg;
        while (PeekMessageW(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    HWND mainWindow = NULL;
    DestructionNote destruction = {};
    BoxProbe probe = {};
};

TEST_F(MainWindowTest, CreationGoesOnWhateverTheLibrary)
{
    const struct { const char *name; SensorInstall install; } cases[] = {
        {"library missing", SENSOR_MISSING},
        {"export missing", SENSOR_NO_EXPORT},
        {"stand-in", SENSOR_STANDIN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND hWnd = OpenMainWindow(c.install);
        ASSERT_NE(nullptr, hWnd);
        EXPECT_TRUE(IsWindowVisible(hWnd));

        const std::vector<LoggedMessage> &log = MessageLog();
        // FirstLogged gives an index into the log; one not below log.size() means the message was
        // never logged.
        size_t create = FirstLogged(hWnd, WM_CREATE);
        ASSERT_LT(create, log.size()) << DescribeMessageLog();
        EXPECT_TRUE(log[create].returned);
        // An answer of -1 to WM_CREATE would have made the creation fail.
        EXPECT_EQ(0, log[create].result);
        // The first paint comes from inside CreateMainWindow, after the show.
        size_t show = FirstLogged(hWnd, WM_SHOWWINDOW);
        size_t paint = FirstLogged(hWnd, WM_PAINT);
        EXPECT_LT(create, show) << DescribeMessageLog();
        EXPECT_LT(show, paint) << DescribeMessageLog();
        // Closes the chain create < show < paint < size, which also proves that the show and the
        // paint were logged at all.
        EXPECT_LT(paint, log.size()) << "painted before CreateMainWindow returned" << DescribeMessageLog();
        RECT update;
        // Nothing is left to paint, so the first paint covered the whole update region.
        EXPECT_FALSE(GetUpdateRect(hWnd, &update, FALSE));
        // The next case would overwrite the handle and leave this window open.
        CloseMainWindow();
    }
}

TEST_F(MainWindowTest, CreationFailsQuietlyWhenTheClassIsNotRegistered)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    WCHAR registered[WINDOW_TEXT_LENGTH];
    // The name is saved because RegisterClassOnce loads it only once per process; left changed, it
    // would break the tests that follow.
    lstrcpynW(registered, WindowClassName, WINDOW_TEXT_LENGTH);
    lstrcpynW(WindowClassName, L"TAMBRILO never registered", WINDOW_TEXT_LENGTH);
    // Cleared so that the value checked below can only come from this call.
    ProgramInstance = NULL;

    BOOL created = CreateMainWindow(GetModuleHandleW(NULL), SW_SHOWNORMAL);

    // Put back before the first check, so that no failing check can leave the wrong name behind.
    lstrcpynW(WindowClassName, registered, WINDOW_TEXT_LENGTH);
    EXPECT_FALSE(created);
    EXPECT_EQ(GetModuleHandleW(NULL), ProgramInstance) << "the instance is stored before the window is asked for";
    EXPECT_EQ(nullptr, FindWindowW(L"TAMBRILO never registered", NULL));
    EXPECT_EQ(nullptr, SensorLink.hSensorDll) << "no WM_CREATE, so no sensor link";
    EXPECT_EQ(0, StandInCalls());
}

TEST_F(MainWindowTest, FailureTextIsDrawnOnceAtTheMessageLinePlace)
{
    const struct { const char *name; SensorInstall install; DWORD error; } cases[] = {
        {"library missing", SENSOR_MISSING, ERROR_MOD_NOT_FOUND},
        {"export missing", SENSOR_NO_EXPORT, ERROR_PROC_NOT_FOUND},
    };
    // WM_PAINT stands first because WM_ERASEBKGND is sent from inside it, when BeginPaint finds
    // the background marked for erasing.
    const ExpectedMessage erasingPaint[] = {
        {WM_PAINT, MSG_RESULT, 0, 0, 0},
        {WM_ERASEBKGND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Left from before the window: the creation must empty all of it.
        for (int i = 0; i < MESSAGE_LINE_LENGTH - 1; i++)
            MessageLine[i] = L'J';
        HWND hWnd = OpenMainWindow(c.install);
        ASSERT_NE(nullptr, hWnd);
        RECT window, desktop;
        GetWindowRect(hWnd, &window);
        GetClientRect(GetDesktopWindow(), &desktop);
        ASSERT_TRUE(window.left >= 0 && window.top >= 0 && window.right <= desktop.right &&
                    window.bottom <= desktop.bottom)
            << "the whole window is on the desktop, so its pixels can be read back";

        RECT client;
        GetClientRect(hWnd, &client);
        Canvas shown(client.right, client.bottom, RGB(0, 0, 0));
        // The class's background, and on it the text as a device context in its
        // default state draws it (system font, black on white, opaque), as a
        // window's paint device context comes.
        Canvas blank(client.right, client.bottom, GetSysColor(COLOR_WINDOW));
        Canvas withText(client.right, client.bottom, GetSysColor(COLOR_WINDOW));
        ASSERT_TRUE(shown.Ready() && blank.Ready() && withText.Ready());
        // The system's text ends in CR LF, and the link adds a line feed: none
        // of them may show as a glyph.
        const std::wstring text = SystemErrorText(c.error);
        // Makes sure that the two characters cut off on the next line really are the line end.
        ASSERT_EQ(L"\r\n", text.substr(text.size() - 2));
        const std::wstring letters = text.substr(0, text.size() - 2);
        TextOutW(withText.dc, MESSAGE_LINE_X, MESSAGE_LINE_Y, letters.c_str(), static_cast<int>(letters.size()));
        // If the text left no mark on the reference, the comparison with the window would prove
        // nothing.
        ASSERT_FALSE(SamePixels(blank, withText)) << "the reference shows the text";

        shown.CopyClientArea(hWnd);
        EXPECT_TRUE(SamePixels(shown, withText));
        SIZE extent;
        GetTextExtentPoint32W(withText.dc, letters.c_str(), static_cast<int>(letters.size()), &extent);
        // The difference from the blank canvas is what was drawn. In opaque mode even an empty
        // glyph box for CR or LF would widen it past the text's extent.
        EXPECT_LE(Difference(shown, blank).right, MESSAGE_LINE_X + extent.cx)
            << "nothing is drawn to the right of the last letter";
        EXPECT_TRUE(MessageLineIsAllZero()) << "the first paint empties the whole message line";

        ClearMessageLog();
        InvalidateRect(hWnd, NULL, TRUE);
        // Sends WM_PAINT directly to the procedure, so the log is complete when the call returns.
        UpdateWindow(hWnd);
        EXPECT_TRUE(MessageLogMatches(hWnd, erasingPaint, MATCH_ALL_MESSAGES));
        shown.CopyClientArea(hWnd);
        // The message line is empty by now, so erasing takes the text away and the paint does not
        // bring it back.
        EXPECT_TRUE(SamePixels(shown, blank));
        CloseMainWindow();
    }
}

TEST_F(MainWindowTest, TimerMessageInvalidatesTheClientAreaWithoutErasing)
{
    HWND hWnd = OpenMainWindow(SENSOR_MISSING);
    ASSERT_NE(nullptr, hWnd);
    RECT client;
    GetClientRect(hWnd, &client);
    // An 8 by 8 square in the middle: with a client area of 200 by 100 it runs from 100,50 to
    // 108,58, and the pixel read later is 104,54, well inside.
    const RECT mark = {client.right / 2, client.bottom / 2, client.right / 2 + 8, client.bottom / 2 + 8};

    // The reaction must not depend on the identifier, so values other than the refresh timer's are
    // sent too.
    const UINT_PTR timerIds[] = {0, 1, REFRESH_TIMER_ID, ~static_cast<UINT_PTR>(0)};
    for (UINT_PTR id : timerIds) {
        SCOPED_TRACE(testing::Message() << "timer " << id);
        RECT update;
        // An update region left from earlier would make the check after the timer message pass by
        // itself.
        ASSERT_FALSE(GetUpdateRect(hWnd, &update, FALSE));
        // A mark that an erase would wipe out.
        HDC hdc = GetDC(hWnd);
        FillRect(hdc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ClearMessageLog();

        EXPECT_EQ(0, SendMessageW(hWnd, WM_TIMER, id, 0));
        // With TRUE, GetUpdateRect erases at once what is marked for erasing.
        EXPECT_TRUE(GetUpdateRect(hWnd, &update, TRUE));
        EXPECT_TRUE(EqualRect(&client, &update)) << "update rectangle " << update.left << "," << update.top << ","
                                                 << update.right << "," << update.bottom;
        UpdateWindow(hWnd);

        // No WM_ERASEBKGND may appear between or after these two, since the whole log is matched.
        const ExpectedMessage tickAndPaint[] = {
            {WM_TIMER, MSG_WPARAM | MSG_RESULT, id, 0, 0},
            {WM_PAINT, MSG_RESULT, 0, 0, 0},
        };
        EXPECT_TRUE(MessageLogMatches(hWnd, tickAndPaint, MATCH_ALL_MESSAGES));
        EXPECT_EQ(RGB(0, 0, 0), GetPixel(hdc, mark.left + 4, mark.top + 4)) << "the mark survives the paint";
        ReleaseDC(hWnd, hdc);
    }
}

struct AboutBoxSighting {
    HWND mainWindow;
    HWND owner;
    bool ownerEnabled;
    bool active;
    std::wstring caption;
};

// A probe step that reads the window state while the box is open, then closes it. The order
// matters, because the owner is enabled again once the box ends.
bool InspectAndCloseAboutBox(HWND box, int call, void *context)
{
    AboutBoxSighting *sighting = static_cast<AboutBoxSighting *>(context);
    sighting->owner = GetWindow(box, GW_OWNER);
    // The system disables the owner of a modal box, so an enabled main window would mean the box
    // was not modal.
    sighting->ownerEnabled = IsWindowEnabled(sighting->mainWindow) != FALSE;
    sighting->active = GetActiveWindow() == box;
    wchar_t caption[100] = L"";
    GetWindowTextW(box, caption, 100);
    sighting->caption = caption;
    return PressOk(box, call, NULL);
}

TEST_F(MainWindowTest, AboutCommandRunsTheModalBoxOwnedByTheWindow)
{
    HWND hWnd = OpenMainWindow(SENSOR_MISSING);
    ASSERT_NE(nullptr, hWnd);
    // バージョン情報: version information
    const std::wstring caption = L"\u30D0\u30FC\u30B8\u30E7\u30F3\u60C5\u5831 TAMBRILO";

    // The low word of wParam holds the command, the high word its source: 0 for a menu, 1 for an
    // accelerator. Both must open the box.
    const struct { const char *name; WORD notification; } cases[] = {
        {"from the menu", 0},
        {"from a shortcut", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessageLog();
        AboutBoxSighting sighting = {};
        sighting.mainWindow = hWnd;
        ASSERT_TRUE(StartBoxProbe(&probe, InspectAndCloseAboutBox, &sighting));
        // Does not return until the box is closed, so the probe has to be running before the
        // command is sent.
        LRESULT result = SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDM_SHOW_VERSION, c.notification), 0);
        // Stopped before the checks, since a failed ASSERT leaves the function and the sighting,
        // which the probe points to, with it.
        StopBoxProbe(&probe);

        ASSERT_NE(nullptr, probe.box) << "a box was open while the command ran";
        EXPECT_FALSE(probe.gaveUp);
        EXPECT_EQ(0, result);
        EXPECT_FALSE(IsWindow(probe.box)) << "the command returns once the box is closed";
        EXPECT_EQ(hWnd, sighting.owner);
        EXPECT_FALSE(sighting.ownerEnabled) << "the box is modal";
        EXPECT_TRUE(sighting.active);
        EXPECT_EQ(Narrow(caption), Narrow(sighting.caption));
        EXPECT_TRUE(IsWindowEnabled(hWnd));
        ASSERT_FALSE(MessageLog().empty());
        // The command's own entry comes first, as the box's messages arise while it is still being
        // handled.
        EXPECT_EQ(static_cast<UINT>(WM_COMMAND), MessageLog()[0].message) << DescribeMessageLog();
    }
}

bool LogHoldsRefreshTick()
{
    for (const LoggedMessage &m : MessageLog()) {
        // The tick must also have been answered, so one that is still being handled does not
        // count.
        if (m.message == WM_TIMER && m.wParam == REFRESH_TIMER_ID && m.returned)
            return true;
    }
    return false;
}

TEST_F(MainWindowTest, QuitCommandDestroysTheWindowReleasesTheLinkAndPostsQuit)
{
    const struct { const char *name; WORD notification; } cases[] = {
        {"from the menu", 0},
        {"with notification code 1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND hWnd = OpenMainWindow(SENSOR_STANDIN);
        ASSERT_NE(nullptr, hWnd);
        // Without a live timer before the command, finding none afterwards would prove nothing;
        // the library check on the next line serves the same end.
        ASSERT_TRUE(PumpUntil(5000, LogHoldsRefreshTick)) << "the refresh timer runs" << DescribeMessageLog();
        ASSERT_NE(nullptr, GetModuleHandleW(SENSOR_LIBRARY_PATH));
        ClearMessageLog();
        // Cleared again so that only the destruction caused by this command can set it.
        destruction.handled = false;

        EXPECT_EQ(0, SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDM_QUIT, c.notification), 0));

        EXPECT_FALSE(IsWindow(hWnd));
        const std::vector<LoggedMessage> &log = MessageLog();
        size_t destroy = FirstLogged(hWnd, WM_DESTROY);
        ASSERT_LT(destroy, log.size()) << DescribeMessageLog();
        EXPECT_EQ(static_cast<UINT>(WM_COMMAND), log[0].message) << "destroyed inside the command"
                                                                << DescribeMessageLog();
        EXPECT_EQ(0, log[destroy].result);
        EXPECT_TRUE(destruction.handled);
        EXPECT_FALSE(destruction.timerLeft) << "the destruction kills the refresh timer";
        EXPECT_FALSE(destruction.libraryLoaded) << "the destruction releases the library";
        EXPECT_EQ(nullptr, SensorLink.hSensorDll);

        MSG quit;
        // Taken out of the queue, so that it cannot end the message loop of the next case.
        ASSERT_TRUE(PeekMessageW(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(0u, quit.wParam);
        CloseMainWindow();
    }
}

TEST_F(MainWindowTest, OtherCommandsGoToTheDefaultHandling)
{
    HWND hWnd = OpenMainWindow(SENSOR_MISSING);
    ASSERT_NE(nullptr, hWnd);
    RECT before;
    GetWindowRect(hWnd, &before);
    HMENU menu = GetMenu(hWnd);

    // Only the low word names the command. The last two entries put valid identifiers into the
    // high word, where they must have no effect.
    const struct { const char *name; WPARAM wParam; } cases[] = {
        {"id 0", MAKEWPARAM(0, 0)},
        {"IDOK", MAKEWPARAM(IDOK, 0)},
        {"IDCANCEL", MAKEWPARAM(IDCANCEL, 1)},
        {"the About box's template number", MAKEWPARAM(IDD_VERSION_BOX, 0)},
        {"just past the quit command", MAKEWPARAM(IDM_QUIT + 1, 0)},
        {"the menu's number", MAKEWPARAM(IDR_MAIN_MENU, 1)},
        {"0xFFFF", MAKEWPARAM(0xFFFF, 0)},
        {"About only in the high word", MAKEWPARAM(0, IDM_SHOW_VERSION)},
        {"quit only in the high word", MAKEWPARAM(0, IDM_QUIT)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessageLog();
        // A safeguard: should a box open after all, PressOk closes it and SendMessageW returns,
        // and probe.box then shows what happened.
        ASSERT_TRUE(StartBoxProbe(&probe, PressOk, NULL));
        LRESULT result = SendMessageW(hWnd, WM_COMMAND, c.wParam, 0);
        StopBoxProbe(&probe);

        EXPECT_EQ(0, result);
        const ExpectedMessage answeredAlone[] = {
            {WM_COMMAND, MSG_WPARAM | MSG_RESULT, c.wParam, 0, 0},
        };
        EXPECT_TRUE(MessageLogMatches(hWnd, answeredAlone, MATCH_ALL_MESSAGES));
        EXPECT_EQ(nullptr, probe.box) << "no box opened";
        ASSERT_TRUE(IsWindow(hWnd));
        RECT after;
        GetWindowRect(hWnd, &after);
        EXPECT_TRUE(EqualRect(&before, &after));
        EXPECT_TRUE(IsWindowVisible(hWnd));
        EXPECT_TRUE(IsWindowEnabled(hWnd));
        EXPECT_EQ(menu, GetMenu(hWnd));
        MSG quit;
        // Only looks, without removing; the default handling must not have asked the program to
        // end.
        EXPECT_FALSE(PeekMessageW(&quit, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    }
}

// With the box open, the tilt moves the main window on every refresh tick.
const WORD TILT_Y = 4;
// 5 * 4 = 20 pixels to the right of the starting place before Esc is sent.
const LONG SLIDE_BEFORE_ESC = 5 * TILT_Y;

struct TiltWatch {
    HWND mainWindow;
    LONG startLeft;
    LONG lastLeft;
    HWND otherActive;       // first window other than the box seen active, or null
    HWND otherForeground;   // the same for the foreground
    bool escSent;
};

// Returns false tick after tick until the window has moved far enough, checking the activation and
// foreground each time. If the window never moves, the probe's time limit ends the box.
bool WatchTheBoxWhileTheWindowSlides(HWND box, int call, void *context)
{
    TiltWatch *watch = static_cast<TiltWatch *>(context);
    RECT rect;
    GetWindowRect(watch->mainWindow, &rect);
    if (call == 0)
        watch->startLeft = rect.left;
    watch->lastLeft = rect.left;
    HWND active = GetActiveWindow();
    HWND foreground = GetForegroundWindow();
    // Only the first deviation is kept. No active window at all is noted as the desktop, because a
    // null would read as nothing seen.
    if (active != box && watch->otherActive == NULL)
        watch->otherActive = active != NULL ? active : GetDesktopWindow();
    if (foreground != box && watch->otherForeground == NULL)
        watch->otherForeground = foreground != NULL ? foreground : GetDesktopWindow();
    if (rect.left - watch->startLeft < SLIDE_BEFORE_ESC)
        return false;

    // Real keyboard input goes to whichever window has the keyboard, so the box closes only if it
    // still holds it. A message sent to the box would not show that.
    INPUT keys[2] = {};
    keys[0].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_ESCAPE;
    keys[1] = keys[0];
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    watch->escSent = true;
    return true;
}

TEST_F(MainWindowTest, AboutBoxKeepsTheKeyboardWhileTheTiltMovesTheWindow)
{
    HWND hWnd = OpenMainWindow(SENSOR_STANDIN);
    ASSERT_NE(nullptr, hWnd);
    SensorRecord steady;
    ASSERT_TRUE(GetStandInSteadySample(&steady));
    // The offset is the negated zero value, so a sample at rest adds up to 0. With a zero value of
    // 500, the tilted sample below is 504, and 504 - 500 leaves TILT_Y.
    ASSERT_EQ(-static_cast<LONG>(steady.LatestZeroG_Y), SensorLink.CalibrationOffsetY);
    // Room to slide right.
    SetWindowPos(hWnd, NULL, 20, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The box takes the activation and the foreground over from the main window.
    ASSERT_EQ(hWnd, GetActiveWindow());
    ASSERT_EQ(hWnd, GetForegroundWindow());

    steady.LatestAccelDataY = static_cast<WORD>(steady.LatestZeroG_Y + TILT_Y);
    // Changed only after the creation, so the calibration was taken from the untilted sample.
    SetStandInSteadySample(&steady);
    TiltWatch watch = {};
    watch.mainWindow = hWnd;
    ASSERT_TRUE(StartBoxProbe(&probe, WatchTheBoxWhileTheWindowSlides, &watch));
    // The box is run directly because the About command answers 0 and would hide the end code that
    // tells Esc from OK.
    INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_VERSION_BOX), hWnd, VersionBoxProc, 0);
    StopBoxProbe(&probe);
    // Ends the tilt before the checks, so the window stops sliding even if one of them leaves the
    // test.
    ResetStandIn(STANDIN_MODE_STEADY);

    ASSERT_NE(nullptr, probe.box);
    EXPECT_GE(watch.lastLeft - watch.startLeft, SLIDE_BEFORE_ESC) << "the main window slid behind the box";
    EXPECT_EQ(nullptr, watch.otherActive) << "the box stays the active window";
    EXPECT_EQ(nullptr, watch.otherForeground) << "the box stays the foreground window";
    EXPECT_TRUE(watch.escSent);
    EXPECT_EQ(IDCANCEL, result) << "Esc closes the box";
}

// ---- The About box's dialog procedure --------------------------------------

// Logs what VersionBoxProc answers to the dialog manager; the dialog manager's
// other traffic with the box is not the procedure's business.
INT_PTR CALLBACK RecordingBoxProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG || message == WM_COMMAND)
        return CallDialogProcLogged(VersionBoxProc, hDlg, message, wParam, lParam);
    // Other messages are passed on unlogged, so the tests can match the whole log against the
    // initialisation and the commands alone.
    return VersionBoxProc(hDlg, message, wParam, lParam);
}

// Fixture for the dialog procedure alone: a plain window owns the box, so no main window or sensor
// link takes part.
class VersionBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = CreatePlainWindow(60, 60, 300, 200);
        ASSERT_NE(nullptr, owner);
        ClearMessageLog();
    }
    void TearDown() override { DestroyWindow(owner); }

    // The box's end code, or 0 when the probe could not be started.
    INT_PTR RunBox(BoxStep step, void *context)
    {
        ::testing::AssertionResult started = StartBoxProbe(&probe, step, context);
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded here and the early return is written out.
        EXPECT_TRUE(started);
        if (!started) {
            StopBoxProbe(&probe);
            return 0;
        }
        // Blocks until the box ends, so the step must bring that about; otherwise the result is
        // PROBE_GAVE_UP after the time limit.
        INT_PTR result = DialogBoxParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_VERSION_BOX), owner,
                                         RecordingBoxProc, 0);
        StopBoxProbe(&probe);
        return result;
    }

    HWND owner = NULL;
    BoxProbe probe = {};
};

// The control that has the focus once the box is up, while the box still exists.
struct FocusSighting {
    bool inBox;
    int id;
};

bool NoteFocusAndPressOk(HWND box, int call, void *context)
{
    FocusSighting *focusSighting = static_cast<FocusSighting *>(context);
    HWND focus = GetFocus();
    focusSighting->inBox = focus != NULL && IsChild(box, focus);
    focusSighting->id = GetDlgCtrlID(focus);
    return PressOk(box, call, NULL);
}

TEST_F(VersionBoxTest, InitialisationLeavesTheFocusToTheOkButton)
{
    FocusSighting focus = {false, 0};
    EXPECT_EQ(IDOK, RunBox(NoteFocusAndPressOk, &focus));
    ASSERT_NE(nullptr, probe.box);
    // TRUE from WM_INITDIALOG tells the dialog manager to set the focus itself; FALSE would mean
    // that the procedure had set it.
    const ExpectedMessage initAndOk[] = {
        {WM_INITDIALOG, MSG_RESULT, 0, 0, TRUE},
        {WM_COMMAND, MSG_WPARAM | MSG_RESULT, MAKEWPARAM(IDOK, BN_CLICKED), 0, TRUE},
    };
    EXPECT_TRUE(MessageLogMatches(NULL, initAndOk, MATCH_ALL_MESSAGES));
    EXPECT_TRUE(focus.inBox);
    EXPECT_EQ(IDOK, focus.id);
}

enum BoxInput { SEND_COMMAND, KEY_TO_OK_BUTTON, CLICK_OK, CLOSE_BOX };

struct BoxEndCase {
    const char *name;
    BoxInput input;
    WPARAM wParam;      // the command, or the key
    INT_PTR result;
};

// The high word must not matter: IDOK is 1, so the third entry sends 0xFFFF0001, whose low word is
// still 1.
const BoxEndCase boxEndCases[] = {
    {"IDOK from the button", SEND_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), IDOK},
    {"IDOK from a shortcut", SEND_COMMAND, MAKEWPARAM(IDOK, 1), IDOK},
    {"IDOK with every high bit", SEND_COMMAND, MAKEWPARAM(IDOK, 0xFFFF), IDOK},
    {"IDCANCEL", SEND_COMMAND, MAKEWPARAM(IDCANCEL, 0), IDCANCEL},
    {"IDCANCEL from a shortcut", SEND_COMMAND, MAKEWPARAM(IDCANCEL, 1), IDCANCEL},
    {"IDCANCEL with high word 0x8000", SEND_COMMAND, MAKEWPARAM(IDCANCEL, 0x8000), IDCANCEL},
    {"Enter", KEY_TO_OK_BUTTON, VK_RETURN, IDOK},
    {"Esc", KEY_TO_OK_BUTTON, VK_ESCAPE, IDCANCEL},
    {"a click on OK", CLICK_OK, 0, IDOK},
    {"the close box", CLOSE_BOX, 0, IDCANCEL},
};
bool EndAsTheCaseSays(HWND box, int, void *context)
{
    const BoxEndCase *endCase = static_cast<const BoxEndCase *>(context);
    HWND ok = GetDlgItem(box, IDOK);
    switch (endCase->input) {
    case SEND_COMMAND:
        SendMessageW(box, WM_COMMAND, endCase->wParam, 0);
        break;
    case KEY_TO_OK_BUTTON:
        // Posted so that the modal loop fetches it and treats it as a dialog key. Sent straight to
        // the button, it would bypass that translation. The 1 is the repeat count.
        PostMessageW(ok, WM_KEYDOWN, endCase->wParam, 1);
        break;
    case CLICK_OK:
        SendMessageW(ok, BM_CLICK, 0, 0);
        break;
    case CLOSE_BOX:
        // Takes the same way as the system menu: the dialog's default handling turns the close
        // into an IDCANCEL command.
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    return true;
}

TEST_F(VersionBoxTest, OkAndCancelEndTheBoxWithTheirIdentifier)
{
    for (const BoxEndCase &c : boxEndCases) {
        SCOPED_TRACE(c.name);
        ClearMessageLog();
        // A copy, because the step's context is a pointer to non-const data.
        BoxEndCase endCase = c;
        EXPECT_EQ(c.result, RunBox(EndAsTheCaseSays, &endCase));
        ASSERT_NE(nullptr, probe.box);
        EXPECT_FALSE(IsWindow(probe.box));
        // Keys, clicks and the close box reach the procedure as the dialog
        // manager words the command; only sent commands are known exactly.
        const ExpectedMessage initAndEnd[] = {
            {WM_INITDIALOG, MSG_RESULT, 0, 0, TRUE},
            {WM_COMMAND, (c.input == SEND_COMMAND ? MSG_WPARAM : 0u) | MSG_RESULT, c.wParam, 0, TRUE},
        };
        EXPECT_TRUE(MessageLogMatches(NULL, initAndEnd, MATCH_ALL_MESSAGES));
        // The guard keeps back() from being called on an empty log. The low word is checked here
        // for keys and clicks too, whose wParam the match above leaves open.
        if (!MessageLog().empty()) {
            EXPECT_EQ(static_cast<WORD>(c.result), LOWORD(MessageLog().back().wParam));
        }
    }
}

// A command the box must not end on, and whether it stayed open after it.
struct OtherCommand {
    WPARAM wParam;
    bool stayedOpen;
};

// Works over two ticks: the command goes out on the first, and the box is looked at on the next.
// In between the modal loop turns, so a box that had been ended would be gone and the second call
// would not come.
bool SendOtherCommandThenOk(HWND box, int call, void *context)
{
    OtherCommand *command = static_cast<OtherCommand *>(context);
    if (call == 0) {
        SendMessageW(box, WM_COMMAND, command->wParam, 0);
        return false;
    }
    command->stayedOpen = IsWindowVisible(box) != FALSE;
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
}

TEST_F(VersionBoxTest, OtherIdentifiersLeaveTheBoxOpen)
{
    // The last entry is 1 + 256 = 257, whose low byte equals IDOK; a comparison of fewer than 16
    // bits would close the box.
    const struct { const char *name; WPARAM wParam; } cases[] = {
        {"id 0", MAKEWPARAM(0, 0)},
        {"id 3", MAKEWPARAM(3, BN_CLICKED)},
        {"IDC_STATIC", MAKEWPARAM(0xFFFF, 0)},
        {"the About command", MAKEWPARAM(IDM_SHOW_VERSION, 1)},
        {"IDOK only in the high word", MAKEWPARAM(0, IDOK)},
        {"IDCANCEL only in the high word", MAKEWPARAM(0, IDCANCEL)},
        {"IDOK plus 256", MAKEWPARAM(IDOK + 0x100, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessageLog();
        // Starts as false, so a box that closed before the second tick fails the check.
        OtherCommand command = {c.wParam, false};
        EXPECT_EQ(IDOK, RunBox(SendOtherCommandThenOk, &command));
        EXPECT_TRUE(command.stayedOpen);
        // FALSE tells the dialog manager that the procedure did not handle the command; only the
        // final IDOK is answered with TRUE.
        const ExpectedMessage answers[] = {
            {WM_INITDIALOG, MSG_RESULT, 0, 0, TRUE},
            {WM_COMMAND, MSG_WPARAM | MSG_RESULT, c.wParam, 0, FALSE},
            {WM_COMMAND, MSG_WPARAM | MSG_RESULT, MAKEWPARAM(IDOK, BN_CLICKED), 0, TRUE},
        };
        EXPECT_TRUE(MessageLogMatches(NULL, answers, MATCH_ALL_MESSAGES));
    }
}

} // namespace
