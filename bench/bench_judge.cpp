// The sensor check's judging time: sensorcheck.exe started as a user starts it on
// hostile files of up to 64 MB at the fixed path, against an empty file there.
#include "bench_support.h"
#include "program_launch.h"
#include "sensorcheck.h"
#include "support/crafted_dll.h"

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

// The median of RUNS runs of sensorcheck.exe on those bytes, from just before
// CreateProcessW to its end, with its output discarded; a negative time when it failed.
static double MedianJudgingMs(const std::vector<BYTE> &bytes)
{
    WCHAR szExe[MAX_PATH], szCommand[MAX_PATH + 16];
    if (!PutLibrary(bytes) || !PathBesideThisProgram(L"sensorcheck.exe", szExe, MAX_PATH))
        return -1.0;
    double times[RUNS];
    for (int run = 0; run < RUNS; run++) {
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
        HANDLE hNull = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                   0, NULL);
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
        times[run] = MillisecondsNow() - start;
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    return Median(times, RUNS);
}

int main(void)
{
    double floor = MedianJudgingMs(std::vector<BYTE>());
    double slowest = 0.0;
    const std::vector<BYTE> hostile[] = {
        CraftImports(20000),
        CraftExportNames(1000000, LIBRARY_SIZE_LIMIT),
        CraftExportNames(EXPORT_LIMIT, LIBRARY_SIZE_LIMIT),
    };
    for (const std::vector<BYTE> &bytes : hostile) {
        double ms = MedianJudgingMs(bytes);
        if (ms < 0.0 || floor < 0.0) {
            fprintf(stderr, "bench_judge: sensorcheck.exe could not be run on the library file\n");
            return 1;
        }
        if (ms > slowest)
            slowest = ms;
    }
    char value[32], against[32], ratio[32], target[48];
    sprintf(value, "%.0f", slowest);
    sprintf(against, "%.0f", floor);
    sprintf(ratio, "%.2f", slowest / floor);
    sprintf(target, "<= floor + %.0f ms", BUDGET_MS);
    PrintRow("sensorcheck, slowest hostile file of up to 64 MB (ms) vs empty", value, against, ratio, target,
             slowest <= floor + BUDGET_MS ? "yes" : "NO");
    return 0;
}
