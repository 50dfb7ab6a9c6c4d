// What the benchmarks share: the clock, medians, the rows of the one table that
// tools/bench.sh prints, and a built program started, waited for and closed.
#include "bench_support.h"

#include "program_launch.h"

#include <stdio.h>
#include <stdlib.h>

// Generous: Wine on a loaded machine can be slow to start a program.
static const DWORD START_BOUND_MS = 30000;

double MillisecondsNow(void)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // Worked out in doubles, so fractions of a millisecond survive: at a frequency of 10,000,000,
    // 25,000 ticks give 2.5.
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

static int CompareDoubles(const void *a, const void *b)
{
    double x = *static_cast<const double *>(a);
    double y = *static_cast<const double *>(b);
    // Compared rather than subtracted: as an int, the difference of 0.3 and 0.7 would be 0 and the
    // two would pass for equal.
    return x < y ? -1 : (x > y ? 1 : 0);
}

double Median(double *values, int count)
{
    if (count <= 0)
        return 0.0;
    qsort(values, static_cast<size_t>(count), sizeof(double), CompareDoubles);
    // Of 5 sorted values this is index 2; of 4, the mean of indexes 1 and 2 below.
    if (count % 2 == 1)
        return values[count / 2];
    return (values[count / 2 - 1] + values[count / 2]) / 2.0;
}

void PrintRow(const char *what, const char *value, const char *against, const char *ratio,
              const char *target, const char *met)
{
    // In column order. A NULL still prints its tab, so the fields after it keep their columns.
    const char *fields[6] = {what, value, against, ratio, target, met};
    for (int i = 0; i < 6; i++)
        printf("%s%s", fields[i] != NULL ? fields[i] : "", i < 5 ? "\t" : "\n");
    // The rows reach the table while the next figure is measured.
    fflush(stdout);
}

void PrintRounds(const char *what, const char *against, double scale, double limit, const char *target,
                 const double *values, int count)
{
    printf("rounds\t%s\t%s\t%g\t%g\t%s\t", what, against != NULL ? against : "", scale, limit,
           target != NULL ? target : "");
    // The figures share the last field, apart by spaces instead of tabs, so their number doesn't
    // change the number of fields.
    for (int i = 0; i < count; i++)
        printf("%s%.3f", i > 0 ? " " : "", values[i]);
    printf("\n");
    fflush(stdout);
}

void PrintComparison(const char *what, double value, double floor, const char *target, double lowest,
                     double highest)
{
    char szValue[32];
    char szFloor[32];
    char szRatio[32];
    double ratio = floor > 0.0 ? value / floor : 0.0;
    sprintf(szValue, "%.2f", value);
    sprintf(szFloor, "%.2f", floor);
    sprintf(szRatio, "%.3f", ratio);
    // The unrounded ratio is judged: 1.0504 prints as 1.050 yet misses a highest of 1.05.
    PrintRow(what, szValue, szFloor, szRatio, target, ratio >= lowest && ratio <= highest ? "yes" : "NO");
}

void PumpMessages(void)
{
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

BOOL StartAndWaitForIdle(LPCWSTR szName, StartedProgram *program)
{
    // When no path is found, hProcess stays NULL, which CloseProgram answers with FALSE.
    ZeroMemory(program, sizeof(*program));
    WCHAR szExe[MAX_PATH];
    if (!PathBesideThisProgram(szName, szExe, MAX_PATH))
        return FALSE;
    double start = MillisecondsNow();
    if (!LaunchProgram(szExe, SW_SHOWNORMAL, &program->pi))
        return FALSE;
    program->idleWait = WaitForInputIdle(program->pi.hProcess, START_BOUND_MS);
    program->startToIdleMs = MillisecondsNow() - start;
    // After a timeout the program still runs and its handles are open, so CloseProgram is due even
    // when this is FALSE.
    return program->idleWait == 0;
}

HWND WaitForMainWindow(StartedProgram *program, LPCWSTR szClassName)
{
    // The unsigned difference of tick counts stays right when the count wraps around to 0.
    DWORD start = GetTickCount();
    while ((program->hWnd = FindTopLevelWindow(program->pi.dwProcessId, szClassName, NULL)) == NULL &&
           GetTickCount() - start < START_BOUND_MS)
        Sleep(10);
    return program->hWnd;
}

// Without a window found by WaitForMainWindow, no WM_CLOSE is posted: a program that doesn't end
// by itself is waited for up to the whole bound, then terminated.
BOOL CloseProgram(StartedProgram *program)
{
    if (program->pi.hProcess == NULL)
        return FALSE;
    if (program->hWnd != NULL)
        PostMessageW(program->hWnd, WM_CLOSE, 0, 0);
    BOOL ended = WaitForSingleObject(program->pi.hProcess, START_BOUND_MS) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(program->pi.hProcess, 1);
    // Starts as a failure, so an exit code that can't be read doesn't count as 0.
    DWORD code = 1;
    GetExitCodeProcess(program->pi.hProcess, &code);
    CloseHandle(program->pi.hProcess);
    CloseHandle(program->pi.hThread);
    // A second close then finds no process instead of closed handles. The times go too, so callers
    // copy startToIdleMs first.
    ZeroMemory(program, sizeof(*program));
    return ended && code == 0;
}
