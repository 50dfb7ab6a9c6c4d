// The sensor check's command line: its language, its options, its usage, and
// the name of the command it is run as.
#pragma once

#include <windows.h>

const DWORD DEFAULT_SECONDS = 5;
const DWORD MAX_SECONDS = 3600;

// The variable through which a launcher tells the check the command that a
// user types for it (e.g. "tambrilo --check"): the usage then names that and
// leaves out the tools of a source tree.
const WCHAR CHECK_COMMAND_VARIABLE[] = L"TAMBRILO_CHECK_COMMAND";

struct Options {
    DWORD Seconds;
    LPCWSTR RecordPath;     // NULL: no trace
    BOOL Overwrite;         // the trace may replace a file that is there
    BOOL Describe;
    BOOL Help;
    BOOL Tilt;              // the guided tilt check, which takes no option but --lang
};

// --lang's table, or the one of the user's language: before any word is said,
// the usage error included. FALSE for a language that no table has.
BOOL ChooseLanguage(int argc, wchar_t **argv);
// FALSE, having said why, for arguments that the check does not take.
BOOL ParseArguments(int argc, wchar_t **argv, Options *options);
void Usage(void);
// --tilt waits for keys: FALSE, having said why, where no console gives them.
BOOL TiltHasAConsole(void);
// A trace never silently takes the place of a file that is there; a folder it
// cannot take at all. FALSE, having said why, when the path is not free.
BOOL RecordPathIsFree(const Options *options);
