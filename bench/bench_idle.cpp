// Holds TAMBRILO.exe open and left alone while tools/bench.sh counts its
// threads' wake-ups from the Linux side, and tells it the samples taken.
#include "bench_support.h"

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

// Says "ready" once the program waits for input; answers each line with
// "samples N", the count so far; after a line "minimize" minimizes the
// program's window, which then takes no samples; after a line "close" closes
// the program and says "closed" or "not-closed".
int main(void)
{
    if (OpenStandInControl() == NULL)
        return 1;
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
    printf("%s\n", closed ? "closed" : "not-closed");
    return closed ? 0 : 1;
}
