// End-to-end tests: the real TAMBRILO.exe, started as a user starts it, driven by
// X key and mouse events and the stand-in's channel, and watched from outside;
// and the soak, minutes of an erratic sensor with the program's footprint kept.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "support/canvas.h"
#include "support/test_support.h"

namespace {

// The program's fixed geometry, as the user sees it on the 800x600 desktop.
const int DESKTOP_WIDTH = 800;
const int DESKTOP_HEIGHT = 600;
const int WINDOW_WIDTH = 400;
const int WINDOW_HEIGHT = 300;

// Generous bounds: Wine on a loaded machine can be slow to start a program.
const DWORD START_BOUND_MS = 20000;
const DWORD EFFECT_BOUND_MS = 10000;
const DWORD SAMPLES_BOUND_MS = 60000;  // a queue of up to a few hundred samples, 10 a second

const char XDOTOOL[] = "/usr/bin/xdotool";

bool RunningUnderWineWithXdotool()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == NULL || GetProcAddress(ntdll, "wine_get_version") == NULL)
        return false;
    // Wine maps the Unix root to drive Z:.
    return GetFileAttributesW(L"Z:\\usr\\bin\\xdotool") != INVALID_FILE_ATTRIBUTES;
}

// Starts xdotool on the X display that Wine draws on; one call's events are
// sent in order. For a Unix program Wine hands back no process handle and
// leaves garbage in the thread handle, so nothing is waited for or closed
// here (closing that garbage once closed this process's stdout): callers wait
// for the effect instead.
void Xdotool(const std::string &arguments)
{
    std::string command = std::string(XDOTOOL) + " " + arguments;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        << command << ": error " << GetLastError();
}

const wchar_t DIALOG_CLASS[] = L"#32770";
const wchar_t POPUP_MENU_CLASS[] = L"#32768";

bool SameRect(const RECT &a, const RECT &b)
{
    return EqualRect(&a, &b) != FALSE;
}

std::string Describe(const RECT &rect)
{
    char text[96];
    wsprintfA(text, "(%ld, %ld)-(%ld, %ld)", rect.left, rect.top, rect.right, rect.bottom);
    return text;
}

LRESULT HitTest(HWND hWnd, POINT point)
{
    DWORD_PTR result = HTNOWHERE;
    SendMessageTimeoutW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y), SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

// Moves the X pointer and waits until Wine reports it there: the Wine desktop
// sits at the X screen's top-left, so both use the same coordinates. Wine
// learns of the pointer only from motion over its windows, and its desktop may
// still be starting; so each try passes a pixel beside the goal first.
bool MovePointer(POINT point)
{
    std::string beside = std::to_string(point.x > 0 ? point.x - 1 : point.x + 1) + " " + std::to_string(point.y);
    std::string goal = std::to_string(point.x) + " " + std::to_string(point.y);
    DWORD start = GetTickCount();
    do {
        Xdotool("mousemove " + beside + " mousemove " + goal);
        if (PumpUntil(1000, [&] {
                POINT now;
                return GetCursorPos(&now) && now.x == point.x && now.y == point.y;
            }))
            return true;
    } while (GetTickCount() - start < EFFECT_BOUND_MS);
    return false;
}

void Click(POINT point)
{
    ASSERT_TRUE(MovePointer(point)) << "the pointer reaches (" << point.x << ", " << point.y << ")";
    Xdotool("click 1");
}

// Walks from `from` in steps of `step` until the window answers `area` to the
// hit test, and gives the middle of that run; the program's own hit testing
// says where its caption and close box are.
bool FindArea(HWND hWnd, POINT from, POINT step, LRESULT area, POINT *found)
{
    POINT at = from;
    int i = 0;
    for (; i < 120 && HitTest(hWnd, at) != area; i++)
        at = {at.x + step.x, at.y + step.y};
    if (i == 120)
        return false;
    POINT first = at;
    while (HitTest(hWnd, at) == area)
        at = {at.x + step.x, at.y + step.y};
    *found = {(first.x + at.x - step.x) / 2, (first.y + at.y - step.y) / 2};
    return true;
}

// The middle of the caption bar, a little right of the icon, or (-1, -1).
POINT CaptionPoint(HWND hWnd)
{
    RECT rect = WindowRect(hWnd);
    POINT middle = {-1, -1};
    if (!FindArea(hWnd, {rect.left + 60, rect.top}, {0, 1}, HTCAPTION, &middle))
        return {-1, -1};
    return middle;
}

POINT CloseBoxPoint(HWND hWnd)
{
    RECT rect = WindowRect(hWnd);
    POINT caption = CaptionPoint(hWnd);
    POINT close = {-1, -1};
    if (caption.y < 0 || !FindArea(hWnd, {rect.right - 1, caption.y}, {-1, 0}, HTCLOSE, &close))
        return {-1, -1};
    return close;
}

// ---- Screen pixels ----

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;  // 0x00RRGGBB, top row first
};

// Draws through `draw` on a canvas that keeps a fresh device context's
// attributes (system font, black on white, opaque), and keeps its pixels.
template <typename Draw>
Picture Render(int width, int height, Draw draw)
{
    Picture picture;
    if (width <= 0 || height <= 0)
        return picture;
    Canvas canvas(width, height, RGB(0xFF, 0xFF, 0xFF));
    if (!canvas.Ready())
        return picture;
    draw(canvas.dc);
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            picture.pixels.push_back(canvas.Pixel(x, y));
    }
    return picture;
}

// What the screen shows in a rectangle of screen coordinates.
Picture CaptureScreen(const RECT &rect)
{
    return Render(rect.right - rect.left, rect.bottom - rect.top, [&](HDC hdc) {
        HDC screen = GetDC(NULL);
        BitBlt(hdc, 0, 0, rect.right - rect.left, rect.bottom - rect.top, screen, rect.left, rect.top, SRCCOPY);
        ReleaseDC(NULL, screen);
    });
}

struct TextAt {
    int x, y;
    std::wstring text;
};

// The client area as the program should have painted it: the class's window
// background, then each text with TextOutW at its place.
Picture Expected(int width, int height, const std::vector<TextAt> &texts)
{
    return Render(width, height, [&](HDC hdc) {
        RECT all = {0, 0, width, height};
        FillRect(hdc, &all, GetSysColorBrush(COLOR_WINDOW));
        for (const TextAt &t : texts)
            TextOutW(hdc, t.x, t.y, t.text.c_str(), static_cast<int>(t.text.size()));
    });
}

RECT ClientOnScreen(HWND hWnd)
{
    RECT client = {};
    GetClientRect(hWnd, &client);
    MapWindowPoints(hWnd, NULL, reinterpret_cast<POINT *>(&client), 2);
    return client;
}

void SaveBitmap(const std::string &file, const Picture &picture)
{
    BITMAPFILEHEADER bf = {};
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof(bi);
    bi.biWidth = picture.width;
    bi.biHeight = -picture.height;
    bi.biPlanes = 1;
    bi.biBitCount = 32;
    bi.biCompression = BI_RGB;
    DWORD size = static_cast<DWORD>(picture.pixels.size() * sizeof(DWORD));
    bf.bfType = 0x4D42;
    bf.bfOffBits = sizeof(bf) + sizeof(bi);
    bf.bfSize = bf.bfOffBits + size;
    HANDLE file_ = CreateFileA(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file_ == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(file_, &bf, sizeof(bf), &written, NULL);
    WriteFile(file_, &bi, sizeof(bi), &written, NULL);
    WriteFile(file_, picture.pixels.data(), size, &written, NULL);
    CloseHandle(file_);
}

struct ScreenComparison {
    int differing = -1;         // -1: nothing compared yet
    int compared = 0;
    Picture screen;
};

// Compares the window's client area on screen with `expected`, pixel by pixel,
// leaving out what lies off the desktop (the screen cannot be read there) and
// inside `hidden` (screen coordinates; another window in front).
ScreenComparison CompareClient(HWND hWnd, const Picture &expected, const RECT *hidden)
{
    ScreenComparison result;
    RECT client = ClientOnScreen(hWnd);
    if (client.right - client.left != expected.width || client.bottom - client.top != expected.height)
        return result;
    RECT desktop = {0, 0, DESKTOP_WIDTH, DESKTOP_HEIGHT};
    RECT visible;
    if (!IntersectRect(&visible, &client, &desktop))
        return result;
    result.screen = CaptureScreen(visible);
    if (result.screen.pixels.empty())
        return result;
    result.differing = 0;
    for (int row = 0; row < result.screen.height; row++) {
        for (int column = 0; column < result.screen.width; column++) {
            POINT at = {visible.left + column, visible.top + row};
            if (hidden != NULL && PtInRect(hidden, at))
                continue;
            result.compared++;
            size_t seen = static_cast<size_t>(row) * result.screen.width + column;
            size_t wanted = static_cast<size_t>(at.y - client.top) * expected.width + (at.x - client.left);
            if (result.screen.pixels[seen] != expected.pixels[wanted])
                result.differing++;
        }
    }
    return result;
}

// Waits until the screen shows the expected client area; on a mismatch saves
// both pictures beside the test's working directory for a look.
::testing::AssertionResult ScreenShows(HWND hWnd, const Picture &expected, const char *what,
                                       const RECT *hidden = NULL)
{
    ScreenComparison last;
    if (PumpUntil(EFFECT_BOUND_MS, [&] {
            last = CompareClient(hWnd, expected, hidden);
            return last.differing == 0 && last.compared > 0;
        }))
        return ::testing::AssertionSuccess() << what;
    std::string base = std::string("end_to_end-") + what;
    for (char &c : base)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '_';
    SaveBitmap(base + "-screen.bmp", last.screen);
    SaveBitmap(base + "-expected.bmp", expected);
    return ::testing::AssertionFailure()
           << what << ": " << last.differing << " of " << last.compared << " pixels differ (client "
           << Describe(ClientOnScreen(hWnd)) << "); see " << base << "-*.bmp";
}

// ---- The readout as the user should read it ----

// Ten lines at x = 15, the first one line height below 20.
std::vector<TextAt> ReadoutAt(const std::vector<std::wstring> &lines)
{
    std::vector<TextAt> texts;
    int step = static_cast<int>(SystemFixedFontLineHeight());
    for (int k = 1; k <= static_cast<int>(lines.size()); k++)
        texts.push_back({15, 20 + k * step, lines[k - 1]});
    return texts;
}

std::wstring Number(LONG value)
{
    wchar_t text[16];
    wsprintfW(text, L"%ld", value);
    return text;
}

// The expected lines, spelled out, for a sample and its calibrated x and y.
std::vector<std::wstring> ReadoutLines(const SensorRecord &r, LONG x, LONG y)
{
    return {
        L"PresentState         [" + Number(r.PresentState) + L"] 0:stable non-zero:unstable",
        L"LatestRawAccelDataX  [" + Number(r.LatestRawAccelDataX) + L"]",
        L"LatestRawAccelDataY  [" + Number(r.LatestRawAccelDataY) + L"]",
        L"LatestAccelDataX     [" + Number(r.LatestAccelDataX) + L"] (average in 40ms)",
        L"LatestAccelDataY     [" + Number(r.LatestAccelDataY) + L"] (average in 40ms)",
        L"Temperature(\u6E29\u5EA6)    [" + Number(r.Temperature) + L"]",
        L"LatestZeroG_X        [" + Number(r.LatestZeroG_X) + L"]",
        L"LatestZeroG_Y        [" + Number(r.LatestZeroG_Y) + L"]",
        L"x    [" + Number(x) + L"]         ",
        L"y    [" + Number(y) + L"]         ",
    };
}

Picture ExpectedReadout(HWND hWnd, const std::vector<std::wstring> &lines)
{
    RECT client = ClientOnScreen(hWnd);
    return Expected(client.right - client.left, client.bottom - client.top, ReadoutAt(lines));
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
    StandInControl *control = OpenStandInControl();
    ASSERT_NE(nullptr, control);
    LockStandIn();
    control->Steady = record;
    UnlockStandIn();
}

// Queues the samples in one go, so that the program takes them on consecutive
// paints, each answered with `result`; returns the call count that the last
// of them completes.
LONG QueueSamples(const std::vector<SensorRecord> &records, LONG result = 1)
{
    StandInControl *control = OpenStandInControl();
    EXPECT_NE(nullptr, control);
    if (control == NULL)
        return 0;
    LockStandIn();
    LONG calls = control->Calls;
    for (const SensorRecord &record : records)
        EXPECT_TRUE(QueueStandInSample(result, &record));
    UnlockStandIn();
    return calls + static_cast<LONG>(records.size());
}

// Waits for the call after `calls`: the paint that took sample number `calls`
// has then finished, and with it its move.
bool WaitForCallsPast(LONG calls)
{
    return PumpUntil(SAMPLES_BOUND_MS, [&] { return StandInCalls() > calls; });
}

DWORD QueuedSamples()
{
    StandInControl *control = OpenStandInControl();
    if (control == NULL)
        return 0;
    LockStandIn();
    DWORD queued = control->Tail - control->Head;
    UnlockStandIn();
    return queued;
}

// ---- The program ----

struct Program {
    PROCESS_INFORMATION pi = {};
    HWND hWnd = NULL;           // its main window
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RunningUnderWineWithXdotool())
            GTEST_SKIP() << "drives the program with xdotool on the X display of Wine; run it through tools/test.sh";
        wchar_t name[128] = L"";
        GetEnvironmentVariableW(STANDIN_CHANNEL_VARIABLE, name, 128);
        channel = name;
        // Has Wine start its desktop, on which the pointer is moved next.
        GetDesktopWindow();
        InstallSensorLibrary(SENSOR_STANDIN);
        ResetStandIn(STANDIN_MODE_STEADY);
        // Out of the way of every window, and off what the tests compare.
        POINT corner = {DESKTOP_WIDTH - 1, DESKTOP_HEIGHT - 1};
        ASSERT_TRUE(MovePointer(corner)) << "xdotool moves the pointer on Wine's desktop";
    }

    void TearDown() override
    {
        // One failure must not leave a copy running into the next test.
        for (Program &p : programs) {
            if (p.pi.hProcess == NULL)
                continue;
            if (WaitForSingleObject(p.pi.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(p.pi.hProcess, 1);
                WaitForSingleObject(p.pi.hProcess, 10000);
            }
            CloseHandle(p.pi.hProcess);
            CloseHandle(p.pi.hThread);
        }
        programs.clear();
        if (!channel.empty())
            UseChannel(channel);
        InstallSensorLibrary(SENSOR_STANDIN);
    }

    // Starts TAMBRILO.exe as the shell would, with the given show command, and
    // waits for its main window.
    Program &Start(WORD show = SW_SHOWNORMAL)
    {
        programs.emplace_back();
        Program &p = programs.back();
        std::wstring exe = BesideThisProgram(L"TAMBRILO.exe");
        if (!LaunchProgram(exe.c_str(), show, &p.pi)) {
            ADD_FAILURE() << "starting " << Narrow(exe) << ": error " << GetLastError();
            p.pi = PROCESS_INFORMATION();
            return p;
        }
        WaitForInputIdle(p.pi.hProcess, START_BOUND_MS);
        PumpUntil(START_BOUND_MS, [&] {
            p.hWnd = FindTopLevelWindow(p.pi.dwProcessId, L"TAMBRILO", NULL);
            return p.hWnd != NULL;
        });
        return p;
    }

    // The program's window in front with the keyboard, after a click on its
    // client area, where a click does nothing else. Being the foreground
    // window is not enough: after a box closes, Wine can leave the X focus on
    // its desktop, and keys typed then are lost.
    ::testing::AssertionResult InFront(HWND hWnd)
    {
        RECT client = ClientOnScreen(hWnd);
        // Two clicks in a row never land on the same spot, so never make a double click.
        static int clicks;
        POINT spot = {client.right - 20 - 10 * (clicks++ % 2), client.bottom - 10};
        if (spot.x >= DESKTOP_WIDTH)
            spot.x = (client.left + DESKTOP_WIDTH) / 2;
        if (HitTest(hWnd, spot) != HTCLIENT)
            return ::testing::AssertionFailure() << "no client area at " << spot.x << ", " << spot.y;
        Click(spot);
        if (PumpUntil(EFFECT_BOUND_MS, [&] { return GetForegroundWindow() == hWnd; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window does not come to the front";
    }

    ::testing::AssertionResult EndsWithZero(Program &p)
    {
        if (WaitForSingleObject(p.pi.hProcess, START_BOUND_MS) != WAIT_OBJECT_0)
            return ::testing::AssertionFailure() << "the program is still running";
        DWORD code = 1;
        GetExitCodeProcess(p.pi.hProcess, &code);
        if (code != 0)
            return ::testing::AssertionFailure() << "exit code " << code;
        if (IsWindow(p.hWnd))
            return ::testing::AssertionFailure() << "the main window outlived the process";
        return ::testing::AssertionSuccess();
    }

    bool Running(const Program &p) { return WaitForSingleObject(p.pi.hProcess, 0) == WAIT_TIMEOUT; }

    HWND AboutBox(const Program &p) { return FindTopLevelWindow(p.pi.dwProcessId, DIALOG_CLASS, p.hWnd); }

    HWND WaitForAboutBox(const Program &p)
    {
        HWND box = NULL;
        PumpUntil(EFFECT_BOUND_MS, [&] { return (box = AboutBox(p)) != NULL; });
        return box;
    }

    // Makes the stand-in channel of that name the one this process controls; a
    // program started afterwards inherits the name and so uses it too.
    StandInControl *UseChannel(const std::wstring &name)
    {
        CloseStandInControl();
        SetEnvironmentVariableW(STANDIN_CHANNEL_VARIABLE, name.c_str());
        return OpenStandInControl();
    }

    // Puts the main window at a known place from outside, as any program may.
    void Place(HWND hWnd, int left, int top)
    {
        SetWindowPos(hWnd, NULL, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] {
            RECT rect = WindowRect(hWnd);
            return rect.left == left && rect.top == top;
        }));
    }

    std::deque<Program> programs;
    std::wstring channel;
};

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
        Xdotool(std::string("key ") + c.open);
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
            << "box " << Describe(boxRect) << ", client area " << Describe(client);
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
        Xdotool("key Escape Escape");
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
            Xdotool(std::string("key ") + c.keys);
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
    EXPECT_TRUE(ScreenShows(p.hWnd, ExpectedReadout(p.hWnd, lines), "steady readout"));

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
    RECT client = ClientOnScreen(p.hWnd);
    EXPECT_TRUE(ScreenShows(p.hWnd, Expected(client.right - client.left, client.bottom - client.top, both),
                            "readout drawn over the last one"));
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

        std::wstring text = SystemErrorText(c.error);
        ASSERT_GT(text.size(), 1u);
        RECT client = ClientOnScreen(p.hWnd);
        Picture message = Expected(client.right - client.left, client.bottom - client.top,
                                   {{10, 10, text + L"\n"}});
        EXPECT_TRUE(ScreenShows(p.hWnd, message, c.name));
        EXPECT_EQ(c.loads, OpenStandInControl()->Loads);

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
        })) << "resized to " << Describe(WindowRect(p.hWnd));
        POINT park = {DESKTOP_WIDTH - 1, DESKTOP_HEIGHT - 1};
        ASSERT_TRUE(MovePointer(park));
        client = ClientOnScreen(p.hWnd);
        Picture blank = Expected(client.right - client.left, client.bottom - client.top, {});
        EXPECT_TRUE(ScreenShows(p.hWnd, blank, (std::string(c.name) + " after resize").c_str()));

        ASSERT_TRUE(InFront(p.hWnd));
        Xdotool("key alt+F4");
        EXPECT_TRUE(EndsWithZero(p));
        StandInControl *control = OpenStandInControl();
        EXPECT_EQ(0, control->Calls) << "no sample is ever taken";
        EXPECT_EQ(c.loads, control->Unloads) << "a loaded library is released at the exit";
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
    EXPECT_TRUE(ScreenShows(p.hWnd, ExpectedReadout(p.hWnd, ReadoutLines(rest, 555, 0)),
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
    EXPECT_GT(QueuedSamples(), 0u) << "the box closed while the window was sliding";
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return WindowRect(p.hWnd).left >= leftAtClose + 9; }))
        << "and the slide goes on after it";
    ASSERT_TRUE(WaitForCallsPast(last));
    EXPECT_EQ(90 + 300, WindowRect(p.hWnd).left);
    EXPECT_TRUE(ScreenShows(p.hWnd, ExpectedReadout(p.hWnd, ReadoutLines(rest, 555, 0)), "readout after the box"));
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
        StandInControl *control = UseChannel(channel + copies[i].suffix);
        ASSERT_NE(nullptr, control);
        ResetStandIn(STANDIN_MODE_STEADY);
        samples[i] = Tilted(0, copies[i].y);
        samples[i].Temperature = copies[i].temperature;
        SetSteadySample(samples[i]);
        // The first sample calibrates; a steady tilt needs the zero-g at rest.
        started[i] = &Start();
        ASSERT_NE(nullptr, started[i]->hWnd);
        EXPECT_EQ(1u, control->Loads);
    }
    EXPECT_NE(started[0]->hWnd, started[1]->hWnd);
    EXPECT_NE(started[0]->pi.dwProcessId, started[1]->pi.dwProcessId);

    // Each slides its own way until it stops: one past the right edge, the
    // other at 0; side by side, neither covers the other.
    HWND right = started[0]->hWnd, left = started[1]->hWnd;
    EXPECT_TRUE(PumpUntil(START_BOUND_MS, [&] { return WindowRect(right).right > DESKTOP_WIDTH; }))
        << Describe(WindowRect(right));
    EXPECT_TRUE(PumpUntil(START_BOUND_MS, [&] { return WindowRect(left).left == 0; })) << Describe(WindowRect(left));
    EXPECT_LE(WindowRect(right).right, DESKTOP_WIDTH + 8);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i == 0 ? "the copy on the right" : "the copy on the left");
        HWND hWnd = started[i]->hWnd;
        EXPECT_TRUE(ScreenShows(hWnd, ExpectedReadout(hWnd, ReadoutLines(samples[i], 0, copies[i].y)),
                                i == 0 ? "copy on the right" : "copy on the left"));
    }

    // Closing one leaves the other running on its own link.
    UseChannel(channel + copies[0].suffix);
    ASSERT_TRUE(InFront(right));
    Xdotool("key alt+F4");
    EXPECT_TRUE(EndsWithZero(*started[0]));
    EXPECT_EQ(1u, OpenStandInControl()->Unloads);

    StandInControl *other = UseChannel(channel + copies[1].suffix);
    LONG calls = StandInCalls();
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return StandInCalls() > calls + 5; })) << "still sampling";
    EXPECT_EQ(0u, other->Unloads);
    ASSERT_TRUE(InFront(left));
    Xdotool("key alt+F4");
    EXPECT_TRUE(EndsWithZero(*started[1]));
    EXPECT_EQ(1u, other->Unloads);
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

// ---- Soak ----

// Minutes of ticks, counted from inside the program by the stand-in's census.
class SoakTest : public EndToEndTest {
protected:
    ::testing::AssertionResult Census(ResourceCensus *census)
    {
        if (TakeStandInCensus(EFFECT_BOUND_MS, census))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no sample call came to take the census";
    }

    // Not hung: it takes a sent message within the bound.
    bool Answers(HWND hWnd)
    {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, EFFECT_BOUND_MS, &result) != 0;
    }
};

// The full soak is five minutes; TAMBRILO_SOAK_SECONDS makes it shorter or longer.
DWORD SoakSeconds()
{
    char text[16] = "";
    DWORD length = GetEnvironmentVariableA("TAMBRILO_SOAK_SECONDS", text, sizeof(text));
    int seconds = length > 0 && length < sizeof(text) ? atoi(text) : 0;
    return seconds > 0 ? static_cast<DWORD>(seconds) : 300;
}

void Report(const char *when, LONG calls, const ResourceCensus &c)
{
    printf("soak %-7s after %6ld sample calls: %lu GDI objects, %lu USER objects, %lu private bytes, "
           "%lu heap blocks of %lu bytes\n",
           when, calls, c.GdiObjects, c.UserObjects, c.PrivateBytes, c.HeapBlocks, c.HeapBytes);
    fflush(stdout);
}

// What the soak trusts has to see a leak: the stand-in leaks a brush and a
// page of heap on every call inside the running program.
TEST_F(SoakTest, TheCensusOfTheRunningProgramSeesADeliberateLeak)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    ResourceCensus before, after;
    ASSERT_TRUE(Census(&before));
    LONG calls = StandInCalls();
    SetStandInLeak(1);
    ASSERT_TRUE(PumpUntil(SAMPLES_BOUND_MS, [&] { return StandInCalls() >= calls + 100; }));
    SetStandInLeak(0);
    ASSERT_TRUE(Census(&after));
    Report("unleaked", calls, before);
    Report("leaked", StandInCalls(), after);
    EXPECT_GE(after.GdiObjects, before.GdiObjects + 100);
    EXPECT_GE(after.HeapBlocks, before.HeapBlocks + 100);
    EXPECT_GE(after.PrivateBytes, before.PrivateBytes + 100 * 4096 / 2);
    PostMessageW(p.hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(EndsWithZero(p));
}

TEST_F(SoakTest, AnErraticSensorForMinutesLeavesTheProgramWholeAndItsFootprintFlat)
{
    const DWORD seconds = SoakSeconds();
    // From the first minute on, or from half-way through a shorter soak.
    const DWORD settledAfter = seconds >= 120 ? 60 : seconds / 2;
    ResetStandIn(STANDIN_MODE_ERRATIC);
    OpenStandInControl()->Seed = 20261218;
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    const RECT startRect = WindowRect(p.hWnd);

    ResourceCensus settled = {}, last = {};
    LONG settledCalls = 0;
    bool haveSettled = false, out = false;
    int thrownOut = 0, broughtBack = 0;
    DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < seconds * 1000; elapsed = GetTickCount() - start) {
        ASSERT_TRUE(Running(p)) << "after " << elapsed << " ms";
        ASSERT_TRUE(IsWindow(p.hWnd)) << "after " << elapsed << " ms";
        ASSERT_TRUE(Answers(p.hWnd)) << "hung after " << elapsed << " ms";
        RECT rect = WindowRect(p.hWnd);
        ASSERT_EQ(startRect.top, rect.top) << "after " << elapsed << " ms";
        ASSERT_EQ(WINDOW_WIDTH, rect.right - rect.left);
        ASSERT_EQ(WINDOW_HEIGHT, rect.bottom - rect.top);
        ASSERT_GE(rect.left, 0);
        if (!out && rect.left >= DESKTOP_WIDTH) {
            out = true;
            thrownOut++;
        } else if (out && rect.left == 0) {
            out = false;
            broughtBack++;
        }
        if (!haveSettled && elapsed >= settledAfter * 1000) {
            ASSERT_TRUE(Census(&settled));
            settledCalls = StandInCalls();
            Report("settled", settledCalls, settled);
            haveSettled = true;
        }
        PumpMessages(200);
    }
    ASSERT_TRUE(Census(&last));
    LONG calls = StandInCalls();
    Report("end", calls, last);
    printf("soak window thrown off the desktop to the right %d times, back at the left stop %d times\n",
           thrownOut, broughtBack);

    // Liveness, not speed: a loaded machine may delay ticks, never stop them.
    EXPECT_GE(calls, static_cast<LONG>(seconds) * 5) << "the ticks went on all along";
    EXPECT_GE(thrownOut, 2) << "thrown off the desktop to the right";
    EXPECT_GE(broughtBack, 2) << "and back to the left stop with negative tilts";
    EXPECT_EQ(settled.GdiObjects, last.GdiObjects);
    EXPECT_EQ(settled.UserObjects, last.UserObjects);
    EXPECT_EQ(settled.HeapBlocks, last.HeapBlocks);
    EXPECT_LE(last.PrivateBytes, settled.PrivateBytes + 64 * 1024)
        << "a leak of one page every hundred ticks would show";

    // Still a program the user can work: back on the desktop, its menu opens
    // the About box, and Alt, F, X ends it with 0.
    SetStandInMode(STANDIN_MODE_FAIL);
    Place(p.hWnd, 100, startRect.top);
    ASSERT_TRUE(InFront(p.hWnd));
    Xdotool("key alt h a");
    HWND box = WaitForAboutBox(p);
    ASSERT_NE(nullptr, box) << "the Help menu's About command opens the box";
    Xdotool("key Escape");
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return !IsWindow(box); }));
    ASSERT_TRUE(InFront(p.hWnd));
    Xdotool("key alt f x");
    EXPECT_TRUE(EndsWithZero(p));
}

} // namespace
