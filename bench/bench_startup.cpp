// Start-up: from just before CreateProcessW to the first paint of TAMBRILO.exe,
// against the minimal Win32 window program, the two started in turn.
#include "bench_support.h"
#include "minimal_window.h"

#include "standin_control.h"

#include <stdio.h>

static const int RUNS = 21;
// At the first wait for input: the calibration sample, then the first paint's.
static const LONG SAMPLES_AT_FIRST_PAINT = 2;

struct StartedKind {
    LPCWSTR szExe;
    LPCWSTR szClassName;
    double startToIdleMs[RUNS];
};

enum { TAMBRILO_PROGRAM, MINIMAL_PROGRAM, PROGRAM_COUNT };

static StartedKind Programs[PROGRAM_COUNT] = {
    {L"TAMBRILO.exe", L"TAMBRILO", {}},
    {L"minimal_window.exe", MINIMAL_WINDOW_CLASS, {}},
};

// One start to the first wait for input and a close; the stand-in's count of
// samples when the wait ended, or -1 when the start failed.
static LONG StartOnce(StartedKind *kind, double *startToIdleMs)
{
    ResetStandIn(STANDIN_MODE_STEADY);
    StartedProgram program;
    BOOL idle = StartAndWaitForIdle(kind->szExe, &program);
    LONG calls = StandInCalls();
    *startToIdleMs = program.startToIdleMs;
    if (!idle) {
        fprintf(stderr, "bench_startup: %ls did not reach its message loop (wait answered %lu)\n", kind->szExe,
                program.idleWait);
        calls = -1;
    }
    WaitForMainWindow(&program, kind->szClassName);
    if (!CloseProgram(&program)) {
        fprintf(stderr, "bench_startup: %ls did not end with 0 after WM_CLOSE\n", kind->szExe);
        calls = -1;
    }
    return calls;
}

int main(void)
{
    if (OpenStandInControl() == NULL) {
        fprintf(stderr, "bench_startup: no stand-in channel\n");
        return 1;
    }
    // One start of each first, uncounted: the files are then in the cache.
    double ignored;
    for (int k = 0; k < PROGRAM_COUNT; k++)
        StartOnce(&Programs[k], &ignored);

    int atFirstPaint = 0;
    int failed = 0;
    for (int run = 0; run < RUNS; run++) {
        for (int i = 0; i < PROGRAM_COUNT; i++) {
            int k = (run + i) % PROGRAM_COUNT;
            LONG calls = StartOnce(&Programs[k], &Programs[k].startToIdleMs[run]);
            if (calls < 0)
                failed++;
            else if (k == TAMBRILO_PROGRAM && calls == SAMPLES_AT_FIRST_PAINT)
                atFirstPaint++;
        }
    }

    PrintComparison("start-up to first paint (ms): TAMBRILO vs minimal",
                    Median(Programs[TAMBRILO_PROGRAM].startToIdleMs, RUNS),
                    Median(Programs[MINIMAL_PROGRAM].startToIdleMs, RUNS), "<= 1.15", 0.0, 1.15);
    char szSeen[32];
    char szRuns[32];
    sprintf(szSeen, "%d of %d", atFirstPaint, RUNS);
    sprintf(szRuns, "%d of %d", RUNS, RUNS);
    PrintRow("  runs ended just after the first paint (2 samples)", szSeen, NULL, NULL, szRuns,
             atFirstPaint == RUNS && failed == 0 ? "yes" : "NO");
    return 0;
}
