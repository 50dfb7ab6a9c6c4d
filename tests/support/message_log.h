// A recorder of the messages that a test's windows and dialog procedures receive,
// with what they answer, and its comparison with a table of expected messages.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// One call of a logged procedure. The log holds the calls in the order they
// began: a message sent from inside a handler comes after the one that handler
// is working on, whatever the order in which they return.
struct LoggedMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // A copy of what lParam points to, for the messages whose lParam is only
    // valid during the call: the WINDOWPOS of WM_WINDOWPOSCHANGING/CHANGED.
    WINDOWPOS windowPos;
    bool returned;              // the procedure has returned, so `result` holds its answer
    LRESULT result;
};

enum LogScope {
    LOG_EVERY_MESSAGE,
    // Not the messages the system sends at its own pace (pointer position,
    // accessibility, input method, device changes): they tell nothing about
    // the code under test.
    LOG_SKIP_BACKGROUND,
};

// Puts the recorder in front of the window's procedure (GWLP_WNDPROC), which
// it then calls with CallWindowProcW; the recorder takes itself off again when
// the window is destroyed. Returns false if the window already has one or the
// subclassing fails.
bool StartMessageLog(HWND hWnd, LogScope scope = LOG_EVERY_MESSAGE);
// Puts the window's own procedure back; the entries logged so far stay.
void StopMessageLog(HWND hWnd);

// Until StopMessageLogOnCreation, every window of the class that this thread
// creates is logged from its first message on, so that WM_NCCREATE, WM_CREATE
// and whatever the creating call sends after them are in the log too.
bool StartMessageLogOnCreation(const wchar_t *className, LogScope scope);
// Takes the creation hook off; returns the first window it caught, or null.
HWND StopMessageLogOnCreation();

// For a dialog procedure, whose answer goes to the dialog manager and never
// comes out of the window procedure: calls `proc` and logs the call with what
// it returned. A test's own dialog procedure calls it with the one under test.
INT_PTR CallDialogProcLogged(DLGPROC proc, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Called with each entry as soon as its procedure has returned, and with the
// context given here: for what the handler left behind, which the next
// message may change. Null for none.
typedef void (*MessageWatch)(const LoggedMessage &logged, void *context);
void SetMessageWatch(MessageWatch watch, void *context);

void ClearMessageLog();
const std::vector<LoggedMessage> &MessageLog();
// The logged messages of one window (every window for a null hWnd); message 0
// stands for every kind.
std::vector<LoggedMessage> LoggedMessagesOf(HWND hWnd, UINT message = 0);
// Index in MessageLog() of the first `message` logged for the window (any
// window for a null hWnd), or MessageLog().size().
size_t FirstLogged(HWND hWnd, UINT message);

// "WM_WINDOWPOSCHANGING (x 103, y 50, flags 0x15) -> 0", for failure output.
std::string DescribeMessage(const LoggedMessage &logged);
// The whole log, an entry a line.
std::string DescribeMessageLog();

// ExpectedMessage flags: which of its values must match.
const unsigned MSG_WPARAM = 0x01;       // wParam must equal
const unsigned MSG_LPARAM = 0x02;       // lParam must equal
const unsigned MSG_RESULT = 0x04;       // the procedure has returned `result`
const unsigned MSG_POS_FLAGS = 0x08;    // the WINDOWPOS flags include pos.flags
const unsigned MSG_POS_XY = 0x10;       // the WINDOWPOS x and y equal pos.x and pos.y

struct ExpectedWindowPos {
    UINT flags;
    int x, y;
};

// An entry of a table of expected messages; what a table leaves out is zero.
struct ExpectedMessage {
    UINT message;
    unsigned flags = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    ExpectedWindowPos pos = {};
    const char *optionalBecause = nullptr;  // why the entry may be missing; null: it must be there
};

enum MessageMatch {
    MATCH_ALL_MESSAGES,         // every logged message must stand in the table
    MATCH_LISTED_MESSAGES,      // logged messages of kinds the table never names are skipped
};

// Compares the log of one window (every window for a null hWnd), in order,
// with the table; optional entries may be skipped. An empty table (count 0)
// with MATCH_ALL_MESSAGES says that the window had no message at all.
::testing::AssertionResult MessageLogMatches(HWND hWnd, const ExpectedMessage *expected, size_t count,
                                             MessageMatch match);
template <size_t N>
::testing::AssertionResult MessageLogMatches(HWND hWnd, const ExpectedMessage (&expected)[N], MessageMatch match)
{
    return MessageLogMatches(hWnd, expected, N, match);
}
