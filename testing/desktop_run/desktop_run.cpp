// Runs a program on a Wine desktop of its own and returns its exit code, so that
// test programs running side by side never share windows, focus or input.
// Usage: desktop_run NAME WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
#include <windows.h>
#include <stdio.h>

// The rest of the command line after its first `count` arguments, quoting
// kept, so that the program gets its arguments exactly as they were given.
static LPWSTR SkipArguments(LPWSTR szLine, int count)
{
    for (int i = 0; i < count; i++) {
        BOOL quoted = FALSE;
        while (*szLine != L'\0' && (quoted || (*szLine != L' ' && *szLine != L'\t'))) {
            if (*szLine == L'"')
                quoted = !quoted;
            szLine++;
        }
        while (*szLine == L' ' || *szLine == L'\t')
            szLine++;
    }
    return szLine;
}

int wmain(int argc, wchar_t **argv)
{
    if (argc < 4) {
        fwprintf(stderr, L"usage: desktop_run NAME WIDTHxHEIGHT PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    // Wine's explorer gives a new desktop the size stored under its name.
    HKEY hKey;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", 0, NULL, 0,
                                  KEY_SET_VALUE, NULL, &hKey, NULL);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(hKey, argv[1], 0, REG_SZ, reinterpret_cast<const BYTE *>(argv[2]),
                                static_cast<DWORD>((lstrlenW(argv[2]) + 1) * sizeof(WCHAR)));
        RegCloseKey(hKey);
    }
    if (status != ERROR_SUCCESS) {
        fwprintf(stderr, L"desktop_run: cannot store the size of desktop %ls: error %ld\n", argv[1], status);
        return 2;
    }

    STARTUPINFOW si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    si.lpDesktop = argv[1];
    PROCESS_INFORMATION pi;
    LPWSTR szCommand = SkipArguments(GetCommandLineW(), 3);
    if (!CreateProcessW(NULL, szCommand, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        fwprintf(stderr, L"desktop_run: cannot start %ls: error %lu\n", argv[3], GetLastError());
        return 2;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
