// What the benchmarks share: the clock, medians, the rows of the one table that
// tools/bench.sh prints, and a built program started, waited for and closed.
#pragma once

#include <windows.h>

// Milliseconds on the performance counter, from an arbitrary origin.
double MillisecondsNow(void);

// Sorts the values in place.
double Median(double *values, int count);

// One row of the table, as tab-separated fields on stdout; tools/bench.sh lines
// the columns up. NULL leaves a field empty.
void PrintRow(const char *what, const char *value, const char *against, const char *ratio,
              const char *target, const char *met);

// A cost found as the difference of two runs, one figure per round of runs
// taken in turns: tools/bench.sh makes it a row whose value is the upper end of
// the rounds (median plus spread, never below zero), and judges that against
// limit; the ratio column is that upper end over scale.
void PrintRounds(const char *what, const char *against, double scale, double limit, const char *target,
                 const double *values, int count);

// A median against its floor's and their ratio, which meets the target when it
// lies from lowest to highest.
void PrintComparison(const char *what, double value, double floor, const char *target, double lowest,
                     double highest);

// Answers the program's own messages (none are expected) without waiting.
void PumpMessages(void);

struct StartedProgram {
    PROCESS_INFORMATION pi;
    HWND hWnd;              // its main window, once found
    DWORD idleWait;         // what WaitForInputIdle answered
    double startToIdleMs;   // from just before CreateProcessW to its first wait for input
};

// Starts a program of the build's bin/ as the shell would, and waits until it
// first waits for input.
BOOL StartAndWaitForIdle(LPCWSTR szName, StartedProgram *program);

// Waits for the program's visible top-level window of that class.
HWND WaitForMainWindow(StartedProgram *program, LPCWSTR szClassName);

// Posts WM_CLOSE to its window and waits for its end; FALSE when it did not end
// in time, or with another exit code than 0.
BOOL CloseProgram(StartedProgram *program);
