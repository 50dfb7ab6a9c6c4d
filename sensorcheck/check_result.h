// The check's result for a launcher or an installer: one name=value line each,
// written whole into the file that --result names (docs/sensorcheck.md).
#pragma once

#include "check_description.h"
#include "messages.h"
#include "sensorcheck.h"

// What each exit code means, for the usage and the closing line, and its name
// in the result's outcome line.
struct ExitMeaning {
    CheckExit Code;
    MessageKey Text;
    LPCWSTR Name;
};
extern const ExitMeaning EXIT_MEANINGS[];
extern const DWORD EXIT_MEANING_COUNT;
// NULL for a code that the table does not hold.
const ExitMeaning *ExitMeaningOf(CheckExit code);
// The code's meaning in the language of Say, the export's name in it; empty
// for a code that the table does not hold.
void SayExitMeaning(CheckExit code, LPWSTR szText, DWORD cchText);

// The longest value of a result line, in UTF-16 units (a longer one is cut,
// never inside a surrogate pair).
const DWORD RESULT_VALUE_LIMIT = 1024;

// Where a launcher asks for the result: --result FILE anywhere on the command
// line, looked for before the arguments are judged so that bad ones give a
// result too; NULL when it is not given.
LPCWSTR ResultPathOf(int argc, wchar_t **argv);

// The findings as the check makes them; the last description read wins, the
// advice texts are joined in the order said.
void NoteResultDescription(const BridgeWords *words);
void NoteResultAdvice(LPCWSTR advice);
void NoteResultSetting(LPCWSTR name, LPCWSTR value);

// The value as a result line holds it: each character that is a control or
// that would act on a terminal as "?", cut to RESULT_VALUE_LIMIT.
void ResultValue(LPCWSTR text, LPWSTR szOut, DWORD cchOut);
// The whole result as its lines (LF ends) for the code, the closing line's
// meaning and the language spoken.
void ComposeResult(CheckExit code, LPCWSTR verdict, LPCWSTR language, LPWSTR szOut, DWORD cchOut);
// Writes the result to a new file beside `path`, then moves it into place;
// FALSE, with the system's error in *error, when it cannot.
BOOL WriteResultFile(LPCWSTR path, LPCWSTR text, DWORD *error);

// Where the file that the program opens really is for the user: on 64-bit
// Windows in SysWOW64 (what a 32-bit program sees as system32), else the path.
void WhereTheLibraryIs(LPWSTR szPath, DWORD cchPath);
