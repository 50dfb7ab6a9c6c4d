// Holds TAMBRILO.exe open and left alone while tools/bench.sh counts its
// threads' wake-ups or CPU time from the Linux side, and tells it the samples
// taken; with --sensor-api, over the fake Sensor API for the Windows bridge.
#include "bench_support.h"

#include "fake_sensor_control.h"
#include "program_launch.h"
#include "standin_control.h"

#include <stdio.h>

// One line from stdin, without its end; FALSE at the end of the input.
static BOOL ReadLine(char *szLine, DWORD cchLine)
{
    HANDLE hInput = GetStdHandle(STD_INPUT_HANDLE);
    DWORD length = 0;
    char c;
    DWORD read;
    while (ReadFile(hInput, &c, 1, &read, NULL) && read == 1) {
        if (c == '\n') {
            szLine[length] = '\0';
            return TRUE;
        }
        if (length + 1 < cchLine)
            szLine[length++] = c;
    }
    szLine[length] = '\0';
    return length > 0;
}

// The fake Sensor API registered, with one accelerometer at rest in the base,
// as the Windows bridge at the fixed path finds it.
static BOOL OfferFakeSensorApi(void)
{
    WCHAR szServer[MAX_PATH];
    if (OpenFakeSensorControl() == NULL || !PathBesideThisProgram(L"FakeSensorApi.dll", szServer, MAX_PATH))
        return FALSE;
    ResetFakeSensorApi();
    AddFakeSensor(0, L"Accelerometer", L"Base", 10);
    SetFakeSensorReading(0, 0.0, 0.0, -1.0, VT_R8);
    return RegisterFakeSensorApi(szServer);
}

// Says "ready" once the program waits for input; answers each line with
// "samples N", the stand-in's count so far; after a line "minimize" minimizes
// the program's window, which then takes no samples; after a line "close"
// closes the program and says "closed" or "not-closed".
int main(int argc, char **argv)
{
    BOOL sensorApi = argc == 2 && lstrcmpA(argv[1], "--sensor-api") == 0;
    if (OpenStandInControl() == NULL || (sensorApi && !OfferFakeSensorApi())) {
        printf("failed\n");
        return 1;
    }
    ResetStandIn(STANDIN_MODE_STEADY);
    StartedProgram program;
    if (!StartAndWaitForIdle(L"TAMBRILO.exe", &program) || WaitForMainWindow(&program, L"TAMBRILO") == NULL) {
        printf("failed\n");
        CloseProgram(&program);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char szLine[16];
    while (ReadLine(szLine, sizeof(szLine))) {
        printf("samples %ld\n", StandInCalls());
        fflush(stdout);
        if (lstrcmpA(szLine, "close") == 0)
            break;
        if (lstrcmpA(szLine, "minimize") == 0)
            ShowWindow(program.hWnd, SW_MINIMIZE);
    }
    BOOL closed = CloseProgram(&program);
    if (sensorApi)
        UnregisterFakeSensorApi();
    printf("%s\n", closed ? "closed" : "not-closed");
    return closed ? 0 : 1;
}
