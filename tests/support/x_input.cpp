// The X input driver of the end-to-end tests: xdotool started from inside Wine,
// and the program's own hit testing asked where to point.
#include "support/x_input.h"

#include <sstream>
#include <vector>

#include "support/test_support.h"

namespace {

const char XDOTOOL[] = "/usr/bin/xdotool";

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

// A pixel beside a point, on the screen.
POINT Beside(POINT point)
{
    return {point.x > 0 ? point.x - 1 : point.x + 1, point.y};
}

std::string XdotoolPoint(POINT point)
{
    return std::to_string(point.x) + " " + std::to_string(point.y);
}

// How far into its menu the program is: 0 not in it, 1 the menu bar's menu
// mode, 2 a menu open.
int MenuDepth(DWORD processId, DWORD threadId)
{
    if (FindTopLevelWindow(processId, POPUP_MENU_CLASS, NULL) != NULL)
        return 2;
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(threadId, &info) && (info.flags & GUI_INMENUMODE) != 0 ? 1 : 0;
}

} // namespace

const wchar_t POPUP_MENU_CLASS[] = L"#32768";

::testing::AssertionResult PressKeys(DWORD processId, DWORD threadId, const std::string &keys)
{
    std::vector<std::string> names;
    std::istringstream words(keys);
    for (std::string name; words >> name;)
        names.push_back(name);
    for (size_t i = 0; i < names.size(); i++) {
        int depth = MenuDepth(processId, threadId);
        Xdotool("key " + names[i]);
        if (i + 1 < names.size() &&
            !PumpUntil(EFFECT_BOUND_MS, [&] { return MenuDepth(processId, threadId) != depth; }))
            return ::testing::AssertionFailure() << "the menu shows no effect of " << names[i] << " in " << keys;
    }
    // The modifiers are up again before anything else is pressed, as a
    // person's hand leaves them: a loaded Wine may still hold Alt down when
    // the next key comes, which then reads as Alt and that key.
    if (!PumpUntil(EFFECT_BOUND_MS, [] {
            return GetAsyncKeyState(VK_MENU) >= 0 && GetAsyncKeyState(VK_SHIFT) >= 0 &&
                   GetAsyncKeyState(VK_CONTROL) >= 0;
        }))
        return ::testing::AssertionFailure() << "a modifier stays down after " << keys;
    return ::testing::AssertionSuccess();
}

bool RunningUnderWineWithXdotool()
{
    if (!RunningUnderWine())
        return false;
    // Wine maps the Unix root to drive Z:.
    return GetFileAttributesW(L"Z:\\usr\\bin\\xdotool") != INVALID_FILE_ATTRIBUTES;
}

// For a Unix program Wine hands back no process handle and leaves garbage in
// the thread handle, so nothing is waited for or closed here (closing that
// garbage once closed this process's stdout).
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

LRESULT HitTest(HWND hWnd, POINT point)
{
    DWORD_PTR result = HTNOWHERE;
    SendMessageTimeoutW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y), SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

// The Wine desktop sits at the X screen's top-left, so both use the same
// coordinates. Wine learns of the pointer only from motion over its windows,
// and its desktop may still be starting; so each try passes a pixel beside
// the goal first.
bool MovePointer(POINT point)
{
    std::string beside = XdotoolPoint(Beside(point));
    std::string goal = XdotoolPoint(point);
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

// Each xdotool runs on its own, so a key typed next could reach X before
// the click. xdotool does one command's steps in order and Wine takes X's
// events in order: once Wine sees the pointer step aside after the click,
// the click is in the program's queue, ahead of whatever comes next.
void Click(POINT point)
{
    ASSERT_TRUE(MovePointer(point)) << "the pointer reaches (" << point.x << ", " << point.y << ")";
    POINT aside = Beside(point);
    Xdotool("click 1 mousemove " + XdotoolPoint(aside));
    ASSERT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] {
        POINT now;
        return GetCursorPos(&now) && now.x == aside.x && now.y == aside.y;
    })) << "the click at (" << point.x << ", " << point.y << ") reaches Wine";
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

// Being the foreground window is not enough: after a box closes, Wine can
// leave the X focus on its desktop, and keys typed then are lost.
::testing::AssertionResult InFront(HWND hWnd)
{
    RECT client = ClientOnScreen(hWnd);
    // Two clicks in a row never land on the same spot, so never make a double click.
    static int clicks;
    POINT spot = {client.right - 20 - 10 * (clicks++ % 2), client.bottom - 10};
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    if (spot.x >= screenWidth)
        spot.x = (client.left + screenWidth) / 2;
    if (HitTest(hWnd, spot) != HTCLIENT)
        return ::testing::AssertionFailure() << "no client area at " << spot.x << ", " << spot.y;
    Click(spot);
    if (PumpUntil(EFFECT_BOUND_MS, [&] { return GetForegroundWindow() == hWnd; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window does not come to the front";
}
