// The sensor check's output: text to a console or a pipe, findings with their
// label in the margin, the closing line with the exit code's meaning.
#pragma once

#include "check_description.h"
#include "messages.h"
#include "sensorcheck.h"

// The longest text that one call says; a longer one is cut.

// Where the text goes; called once, before anything is said.
void StartOutput(void);
BOOL OutputIsConsole(void);

// UTF-16 to a console, UTF-8 with CR LF elsewhere, each line wrapped to the
// console's width.
void WriteText(LPCWSTR text);
// A line that shows a value as it changes (the sampling's progress, a live
// reading): on a console written over the last one, never wrapped (cut to the
// line), and ended by `keep` so that the next goes below it; elsewhere only a
// kept one is written, as a line of its own.
void ShowLive(LPCWSTR text, BOOL keep);
// A text of the table, its arguments given after the key as an int (va_start's
// last named parameter may not be of a type that promotes, as an enum does).
void Print(int key, ...);

// A line that goes on with the finding above it.
const MessageKey NO_LABEL = MESSAGE_COUNT;
// A finding: its label in the margin, the text wrapped under it; a line of
// the text (after a \n) that begins with a space is a command or a path, set
// whole on a line of its own.
void ReportText(LPCWSTR label, LPCWSTR text);
void Report(MessageKey label, int key, ...);

// What to do: the bridge's own advice where it gave one and no finding took it
// yet (*advice then becomes empty), else the check's own text for the key.
void ReportWhatToDo(LPCWSTR *advice, MessageKey key);
// The check's advice for a finding (its key for the sensor's own library) in
// the terms of the library at the path: a bridge, the Linux bridge.
MessageKey AdviceForLibrary(MessageKey undescribed, LibraryKind kind);

// The system's text for an error code, without its line end.
void SystemText(DWORD code, LPWSTR szText, DWORD cchText);

// The exit codes and what each means, as the usage lists them.
void PrintExitMeanings(void);
// Where the result goes (--result FILE), or NULL for none; before the end.
void WriteResultTo(LPCWSTR path);
// Writes the result where one was asked for; the code to exit with, which is
// CHECK_TRACE_NOT_WRITTEN where the file cannot be written and the check found
// nothing else (the check says why).
int EndWithResult(CheckExit code);
// The result, then the closing line with the code's meaning; returns the code.
int Finish(CheckExit code);
// Started in a console of its own (a double-click), its window's title names
// the tool rather than the program's path.
void NameTheConsoleWindow(void);
// Started in a console of its own (a double-click), the check waits for a key
// before that console closes with it.
void WaitWhereTheConsoleWouldClose(void);
