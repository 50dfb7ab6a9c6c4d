// The check's result for a launcher or an installer: the exit codes' names, the
// findings noted as the check goes, the file written whole and moved into place.
#include "check_result.h"

#include "../bridges/common/bridge_interface.h"
#include "../bridges/common/bridge_problem.h"
#include "check_text.h"

#include <strsafe.h>

// Builds a result text of name=value lines from an exit code and the findings of a check, and puts
// it into a file. The Note functions keep the findings in static buffers while the check runs;
// ComposeResult reads those buffers, so a finding noted after it is absent from the text. The
// table ties each code to its message and to the fixed word of the outcome line. Each value passes
// through ResultValue on its way out, which keeps it to a single line.
const ExitMeaning EXIT_MEANINGS[] = {
    {CHECK_WORKS, MSG_EXIT_WORKS, L"works"},
    {CHECK_TRACE_NOT_WRITTEN, MSG_EXIT_TRACE_NOT_WRITTEN, L"trace-not-written"},
    {CHECK_BAD_ARGUMENTS, MSG_EXIT_BAD_ARGUMENTS, L"bad-arguments"},
    {CHECK_NO_LIBRARY, MSG_EXIT_NO_LIBRARY, L"no-library"},
    {CHECK_NOT_32BIT_DLL, MSG_EXIT_NOT_32BIT_DLL, L"not-32bit-dll"},
    {CHECK_DOES_NOT_LOAD, MSG_EXIT_DOES_NOT_LOAD, L"does-not-load"},
    {CHECK_NO_EXPORT, MSG_EXIT_NO_EXPORT, L"no-export"},
    {CHECK_NO_SAMPLES, MSG_EXIT_NO_SAMPLES, L"no-samples"},
    {CHECK_WRITES_PAST_RECORD, MSG_EXIT_WRITES_PAST_RECORD, L"writes-past-record"},
    {CHECK_FROZEN, MSG_EXIT_FROZEN, L"frozen"},
    {CHECK_ZERO_G, MSG_EXIT_ZERO_G, L"zero-g"},
    {CHECK_TEMPERATURE, MSG_EXIT_TEMPERATURE, L"temperature"},
    {CHECK_OFF_CENTRE, MSG_EXIT_OFF_CENTRE, L"off-centre"},
    {CHECK_HANGS, MSG_EXIT_HANGS, L"hangs"},
    {CHECK_CRASHES, MSG_EXIT_CRASHES, L"crashes"},
    {CHECK_AXES_WRONG, MSG_EXIT_AXES_WRONG, L"axes-wrong"},
    {CHECK_TILT_UNSEEN, MSG_EXIT_TILT_UNSEEN, L"tilt-unseen"},
};
const DWORD EXIT_MEANING_COUNT = ARRAYSIZE(EXIT_MEANINGS);

namespace {

const WCHAR FORMAT_LINE[] = L"tambrilo-check 1";

// The findings so far, as they go into the file.
WCHAR Bridge[RESULT_VALUE_LIMIT + 1];
// Static storage starts as zeros, so a finding that was never noted is an empty string and its
// line still appears, as "source=".
WCHAR Source[RESULT_VALUE_LIMIT + 1];
WCHAR Location[RESULT_VALUE_LIMIT + 1];
WCHAR Problem[RESULT_VALUE_LIMIT + 1];
WCHAR Advice[RESULT_VALUE_LIMIT + 1];
WCHAR AdviceKeyLine[RESULT_VALUE_LIMIT + 1];
WCHAR Setting[RESULT_VALUE_LIMIT + 1];

// Appends, so szOut must hold a terminated string on entry. EndWithResult's buffer has room for 16
// lines of RESULT_VALUE_LIMIT + 32 units; the 14 lines here take at most 1036 each: a name of 10,
// "=", 1024 and the line end.
void AddLine(LPWSTR szOut, DWORD cchOut, LPCWSTR name, LPCWSTR value)
{
    WCHAR clean[RESULT_VALUE_LIMIT + 1];
    ResultValue(value, clean, ARRAYSIZE(clean));
    StringCchCatW(szOut, cchOut, name);
    StringCchCatW(szOut, cchOut, L"=");
    StringCchCatW(szOut, cchOut, clean);
    StringCchCatW(szOut, cchOut, L"\n");
}

} // namespace

// Searches by Code instead of indexing, so the rows may stand in any order and the codes may have
// gaps.
const ExitMeaning *ExitMeaningOf(CheckExit code)
{
    for (const ExitMeaning &meaning : EXIT_MEANINGS)
        if (meaning.Code == code)
            return &meaning;
    return NULL;
}

void SayExitMeaning(CheckExit code, LPWSTR szText, DWORD cchText)
{
    const ExitMeaning *meaning = ExitMeaningOf(code);
    WCHAR szExport[64];
    Widen(SENSOR_EXPORT_NAME, szExport, 64);
    // The message itself is the format and the export's name its one argument, so a message may
    // hold at most one %s, and a literal percent sign must be doubled.
    StringCchPrintfW(szText, cchText, meaning != NULL ? Say(meaning->Text) : L"", szExport);
}

LPCWSTR ResultPathOf(int argc, wchar_t **argv)
{
    // Stopping at i + 1 < argc means a --result that comes last has no file and is passed over.
    // The first one with a name that is not empty wins; the pointer returned is argv's own.
    for (int i = 1; i + 1 < argc; i++)
        if (lstrcmpW(argv[i], L"--result") == 0 && argv[i + 1][0] != L'\0')
            return argv[i + 1];
    return NULL;
}

void NoteResultDescription(const BridgeWords *words)
{
    // Indexed by words->Location, so the order must follow its values, and it must be 0, 1 or 2.
    const LPCWSTR places[] = {L"", BRIDGE_LOCATION_BASE, BRIDGE_LOCATION_DISPLAY};
    ResultValue(words->Name, Bridge, ARRAYSIZE(Bridge));
    ResultValue(words->Source, Source, ARRAYSIZE(Source));
    ResultValue(places[words->Location], Location, ARRAYSIZE(Location));
    ResultValue(words->Problem, Problem, ARRAYSIZE(Problem));
    ResultValue(words->KeyLine, AdviceKeyLine, ARRAYSIZE(AdviceKeyLine));
}

void NoteResultAdvice(LPCWSTR advice)
{
    // A value is one line: a command that the console shows on a line of its
    // own runs on in the sentence, as in the bridge's own advice line.
    WCHAR sentence[RESULT_VALUE_LIMIT + 1];
    BridgeAdviceSentence(advice, sentence, ARRAYSIZE(sentence));
    // The space goes only between sentences: "A" and then "B" give "A B".
    if (Advice[0] != L'\0')
        StringCchCatW(Advice, ARRAYSIZE(Advice), L" ");
    StringCchCatW(Advice, ARRAYSIZE(Advice), sentence);
}

void NoteResultSetting(LPCWSTR name, LPCWSTR value)
{
    // Kept raw, since AddLine cleans it later. Only the last setting stays, and its line has two
    // equals signs, as "setting=rate=5", so a reader must split at the first.
    StringCchPrintfW(Setting, ARRAYSIZE(Setting), L"%s=%s", name, value);
}

void ResultValue(LPCWSTR text, LPWSTR szOut, DWORD cchOut)
{
    DWORD used = 0;
    // Comparing used + 1 with cchOut leaves room for the terminator, and a cchOut of 0 does not
    // wrap around: with 4, "abcdef" gives "abc".
    for (LPCWSTR c = text; *c != L'\0' && used + 1 < cchOut && used < RESULT_VALUE_LIMIT; c++) {
        // A high surrogate at the limit would be cut from its pair.
        if (IS_HIGH_SURROGATE(*c) && used + 1 == RESULT_VALUE_LIMIT)
            break;
        // One unit for one unit, and a line feed becomes "?" too. A second pass changes nothing,
        // so the noted findings can go through AddLine again.
        szOut[used++] = ChangesTheTerminal(*c) ? L'?' : *c;
    }
    if (cchOut > 0)
        szOut[used] = L'\0';
}

void ComposeResult(CheckExit code, LPCWSTR verdict, LPCWSTR language, LPWSTR szOut, DWORD cchOut)
{
    const ExitMeaning *meaning = ExitMeaningOf(code);
    WCHAR szExit[16], szFile[MAX_PATH];
    StringCchPrintfW(szExit, 16, L"%d", code);
    WhereTheLibraryIs(szFile, MAX_PATH);
    // AddLine only appends, so whatever the buffer held before has to go first.
    szOut[0] = L'\0';
    AddLine(szOut, cchOut, L"format", FORMAT_LINE);
    AddLine(szOut, cchOut, L"exit", szExit);
    // A code outside the table gives an empty outcome; the exit line still carries its number.
    AddLine(szOut, cchOut, L"outcome", meaning != NULL ? meaning->Name : L"");
    AddLine(szOut, cchOut, L"verdict", verdict);
    AddLine(szOut, cchOut, L"language", language);
    AddLine(szOut, cchOut, L"library", SENSOR_LIBRARY_PATH);
    AddLine(szOut, cchOut, L"file", szFile);
    AddLine(szOut, cchOut, L"bridge", Bridge);
    AddLine(szOut, cchOut, L"source", Source);
    AddLine(szOut, cchOut, L"location", Location);
    AddLine(szOut, cchOut, L"problem", Problem);
    AddLine(szOut, cchOut, L"advice", Advice);
    AddLine(szOut, cchOut, L"advice-key", AdviceKeyLine);
    AddLine(szOut, cchOut, L"setting", Setting);
}

BOOL WriteResultFile(LPCWSTR path, LPCWSTR text, DWORD *error)
{
    // The path r.txt in process 1234 gives r.txt.1234.new. It lies in the target's own directory,
    // so the move below stays on one volume, as it must without MOVEFILE_COPY_ALLOWED.
    WCHAR szNew[MAX_PATH + 32];
    // A name of this process's own, so that two checks at once do not share one.
    if (FAILED(StringCchPrintfW(szNew, ARRAYSIZE(szNew), L"%s.%lu.new", path, GetCurrentProcessId()))) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return FALSE;
    }
    int length = lstrlenW(text);
    // A UTF-16 unit takes at most three bytes in UTF-8, so a text of up to 16 *
    // (RESULT_VALUE_LIMIT + 32) units fits.
    const int capacity = 16 * (RESULT_VALUE_LIMIT + 32) * 3;
    static char utf8[capacity];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, capacity, NULL, NULL);
    HANDLE hFile = CreateFileW(szNew, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return FALSE;
    }
    DWORD written = 0;
    BOOL whole = WriteFile(hFile, utf8, static_cast<DWORD>(bytes), &written, NULL) &&
                 written == static_cast<DWORD>(bytes);
    *error = whole ? ERROR_SUCCESS : GetLastError();
    // A short write can succeed without setting an error; the caller needs a code that names a
    // failure.
    if (!whole && *error == ERROR_SUCCESS)
        *error = ERROR_WRITE_FAULT;
    // Opened without sharing, the file could be neither moved nor deleted while this handle is
    // open.
    CloseHandle(hFile);
    if (whole && MoveFileExW(szNew, path, MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    // Read before DeleteFileW, which may set an error of its own; a failed write keeps the code
    // found above.
    if (whole)
        *error = GetLastError();
    DeleteFileW(szNew);
    return FALSE;
}

void WhereTheLibraryIs(LPWSTR szPath, DWORD cchPath)
{
    // Set first, so that the early return below leaves a usable path.
    StringCchCopyW(szPath, cchPath, SENSOR_LIBRARY_PATH);
    BOOL wow64 = FALSE;
    WCHAR szWindows[MAX_PATH];
    UINT length = GetWindowsDirectoryW(szWindows, MAX_PATH);
    // GetWindowsDirectoryW returns 0 on failure and the size it needs when the buffer is too
    // small, hence both tests on length.
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64 || length == 0 || length >= MAX_PATH)
        return;
    StringCchPrintfW(szPath, cchPath, L"%s\\SysWOW64\\Sensor.DLL", szWindows);
}
