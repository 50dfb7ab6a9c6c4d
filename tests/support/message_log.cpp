// A recorder of the messages that a test's windows and dialog procedures receive,
// with what they answer, and its comparison with a table of expected messages.
#include "message_log.h"

#include <algorithm>

// Records messages by standing in for a window's procedure: RecordingProc logs the arrival, calls
// the original procedure, then fills in the answer and tells the watch. The original procedure is
// kept in a window property, which also marks the window as logged. Windows can be taken over one
// at a time, or by a CBT hook as they are created; dialog procedures are logged by calling them
// through CallDialogProcLogged. All of them feed one log, which MessageLogMatches filters and
// walks beside a table of expectations. The log, the watch and the hook's settings are plain
// statics without a lock, so use them from one thread.
static const wchar_t ORIGINAL_PROC_PROPERTY[] = L"TambriloMessageLogOriginalProc";
static const wchar_t SKIP_BACKGROUND_PROPERTY[] = L"TambriloMessageLogSkipBackground";

static std::vector<LoggedMessage> Log;
static MessageWatch Watch;
static void *WatchContext;

// Consulted for windows logged with LOG_SKIP_BACKGROUND. Such a message is left out of the log but
// still reaches the window's procedure.
static bool IsBackgroundMessage(UINT message)
{
    switch (message) {
    case WM_GETICON:
    case WM_GETOBJECT:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_DEVICECHANGE:
    case WM_TIMECHANGE:
    case 0x031F:    // WM_DWMNCRENDERINGCHANGED
        return true;
    }
    return false;
}

// By index: messages sent during the call append to the log and may move it.
static size_t LogArrival(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Zeroed, so `returned` is false until LogResult runs; an entry seen in that state belongs to
    // a call still in progress.
    LoggedMessage logged = {};
    logged.hWnd = hWnd;
    logged.message = message;
    logged.wParam = wParam;
    logged.lParam = lParam;
    // Copied on arrival, so the entry keeps the values as they were sent even if the handler
    // changes the structure, as it may for WM_WINDOWPOSCHANGING.
    if ((message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED) && lParam != 0)
        logged.windowPos = *reinterpret_cast<const WINDOWPOS *>(lParam);
    Log.push_back(logged);
    return Log.size() - 1;
}

static void LogResult(size_t index, LRESULT result)
{
    Log[index].result = result;
    Log[index].returned = true;
    // The watch receives a reference into the log, which holds until another message is appended.
    // A watch that sends messages to logged windows should copy what it needs first.
    if (Watch != NULL)
        Watch(Log[index], WatchContext);
}

// Null means that the window is not being logged.
static WNDPROC OriginalProc(HWND hWnd)
{
    return reinterpret_cast<WNDPROC>(GetPropW(hWnd, ORIGINAL_PROC_PROPERTY));
}

static LRESULT CALLBACK RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Fetched before anything else, because StopMessageLog removes the property during
    // WM_NCDESTROY while the call below still needs the procedure.
    WNDPROC original = OriginalProc(hWnd);
    bool logged = !(GetPropW(hWnd, SKIP_BACKGROUND_PROPERTY) != NULL && IsBackgroundMessage(message));
    size_t index = logged ? LogArrival(hWnd, message, wParam, lParam) : 0;

    // The last message a window receives, and so the last chance to take the properties off. Its
    // entry is still completed below, as index and original are locals.
    if (message == WM_NCDESTROY)
        StopMessageLog(hWnd);
    // The stored value may be a handle that CallWindowProcW understands and not a plain address,
    // so it is not called directly.
    LRESULT result = original != NULL ? CallWindowProcW(original, hWnd, message, wParam, lParam)
                                      : DefWindowProcW(hWnd, message, wParam, lParam);
    if (logged)
        LogResult(index, result);
    return result;
}

bool StartMessageLog(HWND hWnd, LogScope scope)
{
    // A second recorder would store RecordingProc as the original and then call itself without
    // end.
    if (OriginalProc(hWnd) != NULL)
        return false;
    // The properties are set first: the recorder may be called as soon as it is in place.
    LONG_PTR current = GetWindowLongPtrW(hWnd, GWLP_WNDPROC);
    if (current == 0 || !SetPropW(hWnd, ORIGINAL_PROC_PROPERTY, reinterpret_cast<HANDLE>(current)))
        return false;
    // The value 1 merely has to be non-null, since GetPropW answers null for a missing property.
    // On failure the first property goes again, or the window would pass for logged.
    if (scope == LOG_SKIP_BACKGROUND && !SetPropW(hWnd, SKIP_BACKGROUND_PROPERTY, reinterpret_cast<HANDLE>(1))) {
        RemovePropW(hWnd, ORIGINAL_PROC_PROPERTY);
        return false;
    }
    // Returns the previous procedure, which was found to be non-null above, so 0 can only mean
    // failure.
    if (SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)) == 0) {
        RemovePropW(hWnd, ORIGINAL_PROC_PROPERTY);
        RemovePropW(hWnd, SKIP_BACKGROUND_PROPERTY);
        return false;
    }
    return true;
}

void StopMessageLog(HWND hWnd)
{
    // Makes the call harmless for a window that is not logged, or a second time.
    WNDPROC original = OriginalProc(hWnd);
    if (original == NULL)
        return;
    // The procedure goes back before the properties go, so the recorder is not left in place
    // without the original it must call.
    SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(hWnd, ORIGINAL_PROC_PROPERTY);
    RemovePropW(hWnd, SKIP_BACKGROUND_PROPERTY);
}

// The settings of the one creation hook that can be active, kept here because a hook procedure has
// no context parameter.
static struct {
    HHOOK hook;
    std::wstring className;
    LogScope scope;
    HWND first;
} Creation;

// HCBT_CREATEWND comes before the window's first message.
static LRESULT CALLBACK LogOnCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        wchar_t className[256];
        // Class names compare without regard to case. The order of the tests matters:
        // StartMessageLog runs for every window of the class, while `first` is set just once, by a
        // window whose logging did start.
        if (GetClassNameW(hWnd, className, 256) && lstrcmpiW(className, Creation.className.c_str()) == 0 &&
            StartMessageLog(hWnd, Creation.scope) && Creation.first == NULL)
            Creation.first = hWnd;
    }
    return CallNextHookEx(Creation.hook, code, wParam, lParam);
}

bool StartMessageLogOnCreation(const wchar_t *className, LogScope scope)
{
    if (Creation.hook != NULL)
        return false;
    // The name is copied, so the caller's string need not outlive this call. The settings are in
    // place before the hook, which reads them.
    Creation.className = className;
    Creation.scope = scope;
    Creation.first = NULL;
    Creation.hook = SetWindowsHookExW(WH_CBT, LogOnCreation, NULL, GetCurrentThreadId());
    return Creation.hook != NULL;
}

// Windows already caught stay logged until they are destroyed or StopMessageLog is called for
// them. The answer may be a window that has been destroyed since.
HWND StopMessageLogOnCreation()
{
    if (Creation.hook != NULL)
        UnhookWindowsHookEx(Creation.hook);
    Creation.hook = NULL;
    return Creation.first;
}

INT_PTR CallDialogProcLogged(DLGPROC proc, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No scope applies here, so background messages are logged too. If the dialog's window is
    // logged as well, one message gives two entries with the same hWnd: the window procedure's
    // first, then this one.
    size_t index = LogArrival(hDlg, message, wParam, lParam);
    INT_PTR result = proc(hDlg, message, wParam, lParam);
    LogResult(index, result);
    return result;
}

void SetMessageWatch(MessageWatch watch, void *context)
{
    Watch = watch;
    WatchContext = context;
}

// Recorders, hook and watch stay in place. Call it between messages: a logged procedure that is
// still running holds the index of its entry.
void ClearMessageLog()
{
    Log.clear();
}

// This is the live log, which grows as messages arrive; LoggedMessagesOf gives a copy that stays
// as it is.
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

// Unlike in LoggedMessagesOf, message 0 is no wildcard here and matches just that number.
size_t FirstLogged(HWND hWnd, UINT message)
{
    size_t i = 0;
    while (i < Log.size() && !((hWnd == NULL || Log[i].hWnd == hWnd) && Log[i].message == message))
        i++;
    return i;
}

static std::string MessageName(UINT message)
{
// The # operator takes the name as written, so the number and its text cannot drift apart.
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
        NAMED(WM_SYNCPAINT), NAMED(WM_GETOBJECT),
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
        // The casts keep the low 32 bits, so a 64-bit handle or pointer is shown by its lower
        // half.
        wsprintfA(detail, " (wParam 0x%lX, lParam 0x%lX)", static_cast<unsigned long>(logged.wParam),
                  static_cast<unsigned long>(logged.lParam));
    }
    std::string text = MessageName(logged.message) + detail;
    // A call still in progress is printed without an arrow, which tells it from one that answered
    // 0.
    if (logged.returned) {
        wsprintfA(detail, " -> %ld", static_cast<long>(logged.result));
        text += detail;
    }
    return text;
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
    if (expected.flags & MSG_RESULT) {
        wsprintfA(detail, ", result %ld", static_cast<long>(expected.result));
        text += detail;
    }
    if (expected.flags & MSG_POS_XY) {
        wsprintfA(detail, ", x %d, y %d", expected.pos.x, expected.pos.y);
        text += detail;
    }
    if (expected.flags & MSG_POS_FLAGS) {
        wsprintfA(detail, ", flags including 0x%X", expected.pos.flags);
        text += detail;
    }
    if (expected.optionalBecause != nullptr)
        text += std::string(" (optional: ") + expected.optionalBecause + ")";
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
    // An unfinished call holds result 0, so without the test of `returned` it would pass for an
    // answer of 0.
    if ((expected.flags & MSG_RESULT) && (!logged.returned || expected.result != logged.result))
        return false;
    // Extra flags are allowed: expecting 0x3, a logged 0x17 matches as 0x17 & 0x3 = 0x3, while
    // 0x15 gives 0x1 and fails.
    if ((expected.flags & MSG_POS_FLAGS) && (logged.windowPos.flags & expected.pos.flags) != expected.pos.flags)
        return false;
    if ((expected.flags & MSG_POS_XY) && (logged.windowPos.x != expected.pos.x || logged.windowPos.y != expected.pos.y))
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

std::string DescribeMessageLog()
{
    return DescribeLog(Log);
}

::testing::AssertionResult MessageLogMatches(HWND hWnd, const ExpectedMessage *expected, size_t count,
                                             MessageMatch match)
{
    std::vector<LoggedMessage> logged;
    for (const LoggedMessage &entry : LoggedMessagesOf(hWnd)) {
        // Looks at the kind of message alone. A listed kind with other values is thus kept, and
        // can fail the comparison instead of being skipped.
        bool listed = std::any_of(expected, expected + count,
                                  [&](const ExpectedMessage &e) { return e.message == entry.message; });
        if (match == MATCH_ALL_MESSAGES || listed)
            logged.push_back(entry);
    }

    // Index of the first logged message not yet matched. With a table A, B (optional), C and a log
    // A, C: A matches, B does not match C and is passed over, C matches, and next ends at 2. There
    // is no going back: an optional entry that fits takes the message, even if a later required
    // entry would fit it too.
    size_t next = 0;
    for (size_t i = 0; i < count; i++) {
        if (next < logged.size() && Matches(expected[i], logged[next])) {
            next++;
            continue;
        }
        if (expected[i].optionalBecause != nullptr)
            continue;
        return ::testing::AssertionFailure()
               << "expected entry " << i << ": " << DescribeExpected(expected[i]) << "\n"
               << (next < logged.size() ? "got " + DescribeMessage(logged[next]) : std::string("got nothing more"))
               << "\nthe messages compared:" << DescribeLog(logged);
    }
    // The table is used up but messages remain, so even a table whose entries all matched fails
    // here.
    if (next < logged.size()) {
        return ::testing::AssertionFailure()
               << "unexpected " << DescribeMessage(logged[next]) << " after the table's end"
               << "\nthe messages compared:" << DescribeLog(logged);
    }
    return ::testing::AssertionSuccess();
}
