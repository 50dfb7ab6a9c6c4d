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
// space or a Japanese phrase's end, else between two characters where a
// Japanese line may break (never before 、。」 or after 「), inside a katakana
// word only when the word is longer than the line. A Latin word longer than
// the room stays whole. The next line starts past the spaces.
int LineEnd(LPCWSTR text, int length, int at, int columns);
// The indent of a line that goes on under `indent` with `room` columns: less
// when what starts at `at` is one word too long for the room (a path, a
// command, which stays whole to be copied), so that it still fits in `columns`.
int OutdentFor(LPCWSTR text, int length, int at, int room, int columns, int indent);
// The text with each of its lines (ended by \n) that is wider than `columns`
// wrapped as LineEnd says, its further lines indented under the first one's
// text; lines that fit stay as they are. Cut to the room of szOut.
void LayOutText(LPCWSTR text, int columns, LPWSTR szOut, DWORD cchOut);
// The system's text for an error as the check quotes it: without its line
// end and a final 。 (the quotation closes it), with %1 as `insert` (the
// file the error is about) and any other insert as "…".
void TidySystemText(LPWSTR szText, DWORD cchText, LPCWSTR insert);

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
