// The sensor check's text layout: how many columns a text takes on a console,
// where a wrapped line ends, and a bridge's description line by line.
#pragma once

#include <windows.h>

// Columns on a console: two for a wide character (Japanese and the like), one
// for any other.
int TextColumns(LPCWSTR text, int length);
// Copies text to szOut, padded with spaces to at least `columns`, on the
// right (left-aligned) or on the left.
void PadToColumns(LPCWSTR text, int columns, BOOL alignRight, LPWSTR szOut, DWORD cchOut);

// Where the line that starts at `at` ends so that it fits in `columns`: at a
// space, or between two characters where a Japanese line may break. A word
// longer than the room stays whole. The next line starts past the spaces.
int LineEnd(LPCWSTR text, int length, int at, int columns);

// The next line of a description from `at` (without its line end), and where
// the one after it starts; FALSE past the end.
BOOL NextDescriptionLine(LPCWSTR text, int *at, int *start, int *length);
// The text after "advice: " on the description's advice line (see
// BRIDGE_LINE_ADVICE), without its line end; empty when it has none.
void DescriptionAdvice(LPCWSTR text, LPWSTR szAdvice, DWORD cchAdvice);
BOOL IsAdviceLine(LPCWSTR line, int length);
// A character of a library's text that would act on a terminal rather than
// show: a control (C0, DEL, C1), or a mark that reorders or hides text.
BOOL ChangesTheTerminal(WCHAR c);
// A line of a description as it may go to a console: each character that
// ChangesTheTerminal as "?", so that a library's text cannot move the cursor,
// reorder a line or rewrite what the check said.
void PrintableLine(LPCWSTR line, int length, LPWSTR szOut, DWORD cchOut);
