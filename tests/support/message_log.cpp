// A recorder of the messages that a test's windows receive, put in front of
// their window procedures, and its comparison with a table of expected messages.
#include "message_log.h"

#include <algorithm>

static const wchar_t ORIGINAL_PROC_PROPERTY[] = L"TambriloMessageLogOriginalProc";

static std::vector<LoggedMessage> Log;

static WNDPROC OriginalProc(HWND hWnd)
{
    return reinterpret_cast<WNDPROC>(GetPropW(hWnd, ORIGINAL_PROC_PROPERTY));
}

static LRESULT CALLBACK RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = OriginalProc(hWnd);

    LoggedMessage logged = {};
    logged.hWnd = hWnd;
    logged.message = message;
    logged.wParam = wParam;
    logged.lParam = lParam;
    if ((message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED) && lParam != 0)
        logged.windowPos = *reinterpret_cast<const WINDOWPOS *>(lParam);
    // By index: messages sent during the call append to the log and may move it.
    size_t index = Log.size();
    Log.push_back(logged);

    if (message == WM_NCDESTROY)
        StopMessageLog(hWnd);
    LRESULT result = original != NULL ? CallWindowProcW(original, hWnd, message, wParam, lParam)
                                      : DefWindowProcW(hWnd, message, wParam, lParam);
    Log[index].result = result;
    return result;
}

bool StartMessageLog(HWND hWnd)
{
    if (OriginalProc(hWnd) != NULL)
        return false;
    // The property is set first: the recorder may be called as soon as it is in place.
    LONG_PTR current = GetWindowLongPtrW(hWnd, GWLP_WNDPROC);
    if (current == 0 || !SetPropW(hWnd, ORIGINAL_PROC_PROPERTY, reinterpret_cast<HANDLE>(current)))
        return false;
    if (SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)) == 0) {
        RemovePropW(hWnd, ORIGINAL_PROC_PROPERTY);
        return false;
    }
    return true;
}

void StopMessageLog(HWND hWnd)
{
    WNDPROC original = OriginalProc(hWnd);
    if (original == NULL)
        return;
    SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(hWnd, ORIGINAL_PROC_PROPERTY);
}

void ClearMessageLog()
{
    Log.clear();
}

const std::vector<LoggedMessage> &MessageLog()
{
    return Log;
}

std::vector<LoggedMessage> LoggedMessagesOf(HWND hWnd, UINT message)
{
    std::vector<LoggedMessage> found;
    for (const LoggedMessage &logged : Log) {
        if ((hWnd == NULL || logged.hWnd == hWnd) && (message == 0 || logged.message == message))
            found.push_back(logged);
    }
    return found;
}

static std::string MessageName(UINT message)
{
#define NAMED(m) {m, #m}
    static const struct { UINT message; const char *name; } names[] = {
        NAMED(WM_CREATE), NAMED(WM_DESTROY), NAMED(WM_MOVE), NAMED(WM_SIZE), NAMED(WM_ACTIVATE),
        NAMED(WM_SETFOCUS), NAMED(WM_KILLFOCUS), NAMED(WM_ENABLE), NAMED(WM_SETTEXT), NAMED(WM_GETTEXT),
        NAMED(WM_GETTEXTLENGTH), NAMED(WM_PAINT), NAMED(WM_CLOSE), NAMED(WM_QUIT), NAMED(WM_ERASEBKGND),
        NAMED(WM_SHOWWINDOW), NAMED(WM_ACTIVATEAPP), NAMED(WM_CANCELMODE), NAMED(WM_SETCURSOR),
        NAMED(WM_MOUSEACTIVATE), NAMED(WM_CHILDACTIVATE), NAMED(WM_GETMINMAXINFO),
        NAMED(WM_WINDOWPOSCHANGING), NAMED(WM_WINDOWPOSCHANGED), NAMED(WM_STYLECHANGING),
        NAMED(WM_STYLECHANGED), NAMED(WM_GETICON), NAMED(WM_SETICON), NAMED(WM_NCCREATE),
        NAMED(WM_NCDESTROY), NAMED(WM_NCCALCSIZE), NAMED(WM_NCHITTEST), NAMED(WM_NCPAINT),
        NAMED(WM_NCACTIVATE), NAMED(WM_GETDLGCODE), NAMED(WM_KEYDOWN), NAMED(WM_KEYUP), NAMED(WM_CHAR),
        NAMED(WM_SYSKEYDOWN), NAMED(WM_SYSKEYUP), NAMED(WM_SYSCHAR), NAMED(WM_INITDIALOG),
        NAMED(WM_COMMAND), NAMED(WM_SYSCOMMAND), NAMED(WM_TIMER), NAMED(WM_INITMENU),
        NAMED(WM_INITMENUPOPUP), NAMED(WM_MENUSELECT), NAMED(WM_ENTERIDLE), NAMED(WM_UNINITMENUPOPUP),
        NAMED(WM_CTLCOLORDLG), NAMED(WM_CTLCOLORSTATIC), NAMED(WM_CTLCOLORBTN),
        NAMED(WM_ENTERMENULOOP), NAMED(WM_EXITMENULOOP), NAMED(WM_CAPTURECHANGED), NAMED(WM_MOVING),
        NAMED(WM_ENTERSIZEMOVE), NAMED(WM_EXITSIZEMOVE), NAMED(WM_IME_SETCONTEXT), NAMED(WM_IME_NOTIFY),
    };
#undef NAMED
    for (const auto &n : names) {
        if (n.message == message)
            return n.name;
    }
    char hex[16];
    wsprintfA(hex, "message 0x%04X", message);
    return hex;
}

std::string DescribeMessage(const LoggedMessage &logged)
{
    char detail[160];
    if (logged.message == WM_WINDOWPOSCHANGING || logged.message == WM_WINDOWPOSCHANGED) {
        const WINDOWPOS &pos = logged.windowPos;
        wsprintfA(detail, " (x %d, y %d, cx %d, cy %d, flags 0x%X)", pos.x, pos.y, pos.cx, pos.cy, pos.flags);
    } else {
        wsprintfA(detail, " (wParam 0x%lX, lParam 0x%lX)", static_cast<unsigned long>(logged.wParam),
                  static_cast<unsigned long>(logged.lParam));
    }
    return MessageName(logged.message) + detail;
}

static std::string DescribeExpected(const ExpectedMessage &expected)
{
    std::string text = MessageName(expected.message);
    char detail[64];
    if (expected.flags & MSG_WPARAM) {
        wsprintfA(detail, ", wParam 0x%lX", static_cast<unsigned long>(expected.wParam));
        text += detail;
    }
    if (expected.flags & MSG_LPARAM) {
        wsprintfA(detail, ", lParam 0x%lX", static_cast<unsigned long>(expected.lParam));
        text += detail;
    }
    if (expected.flags & MSG_POS_XY) {
        wsprintfA(detail, ", x %d, y %d", expected.x, expected.y);
        text += detail;
    }
    if (expected.flags & MSG_POS_FLAGS) {
        wsprintfA(detail, ", flags including 0x%X", expected.posFlags);
        text += detail;
    }
    if (expected.flags & MSG_OPTIONAL)
        text += " (optional)";
    return text;
}

static bool Matches(const ExpectedMessage &expected, const LoggedMessage &logged)
{
    if (expected.message != logged.message)
        return false;
    if ((expected.flags & MSG_WPARAM) && expected.wParam != logged.wParam)
        return false;
    if ((expected.flags & MSG_LPARAM) && expected.lParam != logged.lParam)
        return false;
    if ((expected.flags & MSG_POS_FLAGS) && (logged.windowPos.flags & expected.posFlags) != expected.posFlags)
        return false;
    if ((expected.flags & MSG_POS_XY) && (logged.windowPos.x != expected.x || logged.windowPos.y != expected.y))
        return false;
    return true;
}

static std::string DescribeLog(const std::vector<LoggedMessage> &logged)
{
    std::string text;
    for (size_t i = 0; i < logged.size(); i++)
        text += "\n  " + std::to_string(i) + ": " + DescribeMessage(logged[i]);
    return logged.empty() ? "\n  (nothing)" : text;
}

::testing::AssertionResult MessageLogMatches(HWND hWnd, const ExpectedMessage *expected, size_t count,
                                             MessageMatch match)
{
    std::vector<LoggedMessage> logged;
    for (const LoggedMessage &entry : LoggedMessagesOf(hWnd)) {
        bool listed = std::any_of(expected, expected + count,
                                  [&](const ExpectedMessage &e) { return e.message == entry.message; });
        if (match == MATCH_ALL_MESSAGES || listed)
            logged.push_back(entry);
    }

    size_t next = 0;
    for (size_t i = 0; i < count; i++) {
        if (next < logged.size() && Matches(expected[i], logged[next])) {
            next++;
            continue;
        }
        if (expected[i].flags & MSG_OPTIONAL)
            continue;
        return ::testing::AssertionFailure()
               << "expected entry " << i << ": " << DescribeExpected(expected[i]) << "\n"
               << (next < logged.size() ? "got " + DescribeMessage(logged[next]) : std::string("got nothing more"))
               << "\nthe messages compared:" << DescribeLog(logged);
    }
    if (next < logged.size()) {
        return ::testing::AssertionFailure()
               << "unexpected " << DescribeMessage(logged[next]) << " after the table's end"
               << "\nthe messages compared:" << DescribeLog(logged);
    }
    return ::testing::AssertionSuccess();
}
