// Starting the built programs from another Windows process as the shell starts
// them, and finding their windows; shared by the tests and the benchmarks.
#include "program_launch.h"

#include <strsafe.h>
#include <wchar.h>

// Builds paths next to the running program, starts a program in its own directory, and finds a
// process's visible window. LaunchProgram fills in the process ID that FindTopLevelWindow takes.
// The search looks once and does not wait, so a window not shown yet gives NULL.
BOOL PathBesideThisProgram(LPCWSTR szName, LPWSTR szPath, DWORD cchPath)
{
    DWORD length = GetModuleFileNameW(NULL, szPath, cchPath);
    if (length == 0 || length >= cchPath)
        return FALSE;
    DWORD dirLength = length;
    while (dirLength > 0 && szPath[dirLength - 1] != L'\\' && szPath[dirLength - 1] != L'/')
        dirLength--;
    szPath[dirLength] = L'\0';
    return SUCCEEDED(StringCchCatW(szPath, cchPath, szName));
}

BOOL LaunchProgram(LPCWSTR szExe, WORD show, PROCESS_INFORMATION *pi)
{
    WCHAR szDir[MAX_PATH];
    // Room for the two quotes around the longest path that fits szDir. It is an array because
    // CreateProcessW may write to its command line.
    WCHAR szCommand[MAX_PATH + 2];
    if (FAILED(StringCchCopyW(szDir, MAX_PATH, szExe)) ||
        FAILED(StringCchPrintfW(szCommand, MAX_PATH + 2, L"\"%s\"", szExe)))
        return FALSE;
    WCHAR *slash = wcsrchr(szDir, L'\\');
    if (slash != NULL)
        *slash = L'\0';

    STARTUPINFOW si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show;
    ZeroMemory(pi, sizeof(*pi));
    // A path without a backslash passes NULL, so the program starts in the caller's current
    // directory. On success the caller must close both handles in pi.
    return CreateProcessW(szExe, szCommand, NULL, NULL, FALSE, 0, NULL, slash != NULL ? szDir : NULL,
                          &si, pi);
}

struct WindowQuery {
    DWORD processId;
    LPCWSTR szClassName;
    HWND hOwner;
    HWND hFound;
};

static BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM lParam)
{
    WindowQuery *query = reinterpret_cast<WindowQuery *>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(hWnd, &processId);
    WCHAR szClassName[64] = L"";
    GetClassNameW(hWnd, szClassName, 64);
    if (processId == query->processId && lstrcmpiW(szClassName, query->szClassName) == 0 &&
        IsWindowVisible(hWnd) && (query->hOwner == NULL || GetWindow(hWnd, GW_OWNER) == query->hOwner)) {
        query->hFound = hWnd;
        // Ends the enumeration at the first match. EnumWindows then returns FALSE as well, so only
        // hFound tells the outcome.
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevelWindow(DWORD processId, LPCWSTR szClassName, HWND hOwner)
{
    WindowQuery query = {processId, szClassName, hOwner, NULL};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
    return query.hFound;
}
