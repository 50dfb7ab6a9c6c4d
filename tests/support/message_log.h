// A recorder of the messages that a test's windows receive, put in front of
// their window procedures, and its comparison with a table of expected messages.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct LoggedMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // A copy of what lParam points to, for the messages whose lParam is only
    // valid during the call: the WINDOWPOS of WM_WINDOWPOSCHANGING/CHANGED.
    WINDOWPOS windowPos;
    LRESULT result;             // what the window procedure returned
};

// Puts the recorder in front of the window's procedure (GWLP_WNDPROC), which
// it then calls with CallWindowProcW; the recorder takes itself off again when
// the window is destroyed. Returns false if the window already has one or the
// subclassing fails.
bool StartMessageLog(HWND hWnd);
// Puts the window's own procedure back; the entries logged so far stay.
void StopMessageLog(HWND hWnd);

void ClearMessageLog();
const std::vector<LoggedMessage> &MessageLog();
// The logged messages of one window; message 0 stands for every kind.
std::vector<LoggedMessage> LoggedMessagesOf(HWND hWnd, UINT message = 0);

// "WM_WINDOWPOSCHANGING (x 103, y 50, flags 0x15)", for failure output.
std::string DescribeMessage(const LoggedMessage &logged);

// ExpectedMessage flags.
const unsigned MSG_OPTIONAL = 0x01;     // may be missing from the log
const unsigned MSG_WPARAM = 0x02;       // wParam must equal
const unsigned MSG_LPARAM = 0x04;       // lParam must equal
const unsigned MSG_POS_FLAGS = 0x08;    // the WINDOWPOS flags include posFlags
const unsigned MSG_POS_XY = 0x10;       // the WINDOWPOS x and y equal

struct ExpectedMessage {
    UINT message;
    unsigned flags;             // the MSG_ flags above
    WPARAM wParam;
    LPARAM lParam;
    UINT posFlags;
    int x, y;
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
