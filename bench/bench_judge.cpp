// The sensor check's judging time: sensorcheck.exe started as a user starts it on
// hostile files of up to 64 MB at the fixed path, against an empty file there.
#include "bench_support.h"
#include "program_launch.h"
#include "sensorcheck.h"
#include "crafted_dll.h"

#include <stdio.h>

static const int RUNS = 5;
// What judging any file of up to 64 MB may take beyond judging an empty one.
static const double BUDGET_MS = 2000.0;

static BOOL PutLibrary(const std::vector<BYTE> &bytes)
{
    HANDLE hFile = CreateFileW(SENSOR_LIBRARY_PATH, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    BOOL wrote = hFile != INVALID_HANDLE_VALUE &&
                 (bytes.empty() || WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL)) &&
                 written == bytes.size();
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    return wrote;
}

// One run of sensorcheck.exe on the library file now at the fixed path, from
// just before CreateProcessW to its end, with its output discarded; a negative
// time when it failed.
static double JudgingMs(void)
{
    WCHAR szExe[MAX_PATH], szCommand[MAX_PATH + 16];
    if (!PathBesideThisProgram(L"sensorcheck.exe", szExe, MAX_PATH))
        return -1.0;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
    HANDLE hNull = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               NULL);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = hNull;
    PROCESS_INFORMATION pi;
    wsprintfW(szCommand, L"\"%s\" --seconds 1", szExe);
    double start = MillisecondsNow();
    BOOL started = CreateProcessW(szExe, szCommand, NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, NULL, &si, &pi);
    CloseHandle(hNull);
    if (!started)
        return -1.0;
    DWORD waited = WaitForSingleObject(pi.hProcess, 120000);
    double ms = MillisecondsNow() - start;
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return ms;
}

static double JudgingMs(const std::vector<BYTE> &bytes)
{
    return PutLibrary(bytes) ? JudgingMs() : -1.0;
}

// Each round judges the empty file and then each hostile one: what a hostile
// file takes beyond the empty one is measured within one round, so that what
// changes on the machine meanwhile changes both.
int main(void)
{
    const std::vector<BYTE> hostile[] = {
        CraftImports(20000),
        CraftExportNames(1000000, LIBRARY_SIZE_LIMIT),
        CraftExportNames(EXPORT_LIMIT, LIBRARY_SIZE_LIMIT),
    };
    const int HOSTILE = sizeof(hostile) / sizeof(hostile[0]);
    double floors[RUNS];
    double extra[HOSTILE][RUNS];
    for (int run = 0; run < RUNS; run++) {
        floors[run] = JudgingMs(std::vector<BYTE>());
        for (int k = 0; k < HOSTILE; k++) {
            double ms = JudgingMs(hostile[k]);
            if (ms < 0.0 || floors[run] < 0.0) {
                fprintf(stderr, "bench_judge: sensorcheck.exe could not be run on the library file\n");
                return 1;
            }
            extra[k][run] = ms - floors[run];
        }
    }
    // The slowest file is the one whose rounds' median is highest.
    int slowest = 0;
    double medians[HOSTILE];
    for (int k = 0; k < HOSTILE; k++) {
        double sorted[RUNS];
        for (int run = 0; run < RUNS; run++)
            sorted[run] = extra[k][run];
        medians[k] = Median(sorted, RUNS);
        if (medians[k] > medians[slowest])
            slowest = k;
    }
    char against[48], target[48];
    sprintf(against, "%.0f empty", Median(floors, RUNS));
    sprintf(target, "<= %.0f ms more", BUDGET_MS);
    PrintRounds("sensorcheck, slowest hostile file of up to 64 MB (ms more than empty)", against, BUDGET_MS,
                BUDGET_MS, target, extra[slowest], RUNS);
    return 0;
}
