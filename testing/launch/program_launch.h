// Starting the built programs from another Windows process as the shell starts
// them, and finding their windows; shared by the tests and the benchmarks.
#pragma once

#include <windows.h>

// The full path of a file in the running program's directory (the build's
// bin/); FALSE when it does not fit.
BOOL PathBesideThisProgram(LPCWSTR szName, LPWSTR szPath, DWORD cchPath);

// Starts the program with that show command, in its own directory, with its
// quoted path as the command line.
BOOL LaunchProgram(LPCWSTR szExe, WORD show, PROCESS_INFORMATION *pi);

// A visible top-level window of that process and class, and of that owner
// unless hOwner is NULL; or NULL.
HWND FindTopLevelWindow(DWORD processId, LPCWSTR szClassName, HWND hOwner);
