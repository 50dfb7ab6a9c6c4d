// sensorcheck: loads Sensor.DLL as TAMBRILO does, says in plain words what it
// finds and what to do, then samples it for a while and judges the readings.
#include "sensorcheck.h"

#include "../bridges/common/bridge_interface.h"
#include "../sensor/system_helpers.h"
#include "advice_key.h"
#include "check_text.h"
#include "messages.h"
#include "tilt_check.h"

#include <stdarg.h>
#include <strsafe.h>

namespace {

const DWORD SAMPLE_INTERVAL_MS = 100;   // 10 a second, as the program samples
const DWORD DEFAULT_SECONDS = 5;
const DWORD MAX_SECONDS = 3600;
const DWORD TEXT_LIMIT = 2048;
const int LABEL_WIDTH = 12;
// A bridge's description with its source's lines, its problems and its advice.
const DWORD DESCRIPTION_LENGTH = 2048;
// Bytes behind the record that a library must leave alone.
const DWORD GUARD_LENGTH = 16;
const BYTE GUARD_BYTE = 0xA5;
// A call into the library that takes longer than this is taken for hung.
const DWORD CALL_LIMIT_MS = 5000;

// What each exit code means, for the help text and the closing line.
struct ExitMeaning {
    CheckExit Code;
    MessageKey Text;
};
const ExitMeaning ExitMeanings[] = {
    {CHECK_WORKS, MSG_EXIT_WORKS},
    {CHECK_TRACE_NOT_WRITTEN, MSG_EXIT_TRACE_NOT_WRITTEN},
    {CHECK_BAD_ARGUMENTS, MSG_EXIT_BAD_ARGUMENTS},
    {CHECK_NO_LIBRARY, MSG_EXIT_NO_LIBRARY},
    {CHECK_NOT_32BIT_DLL, MSG_EXIT_NOT_32BIT_DLL},
    {CHECK_DOES_NOT_LOAD, MSG_EXIT_DOES_NOT_LOAD},
    {CHECK_NO_EXPORT, MSG_EXIT_NO_EXPORT},
    {CHECK_NO_SAMPLES, MSG_EXIT_NO_SAMPLES},
    {CHECK_WRITES_PAST_RECORD, MSG_EXIT_WRITES_PAST_RECORD},
    {CHECK_FROZEN, MSG_EXIT_FROZEN},
    {CHECK_ZERO_G, MSG_EXIT_ZERO_G},
    {CHECK_TEMPERATURE, MSG_EXIT_TEMPERATURE},
    {CHECK_OFF_CENTRE, MSG_EXIT_OFF_CENTRE},
    {CHECK_HANGS, MSG_EXIT_HANGS},
    {CHECK_CRASHES, MSG_EXIT_CRASHES},
    {CHECK_AXES_WRONG, MSG_EXIT_AXES_WRONG},
    {CHECK_TILT_UNSEEN, MSG_EXIT_TILT_UNSEEN},
};

struct Options {
    DWORD Seconds;
    LPCWSTR RecordPath;     // NULL: no trace
    BOOL Overwrite;         // the trace may replace a file that is there
    BOOL Describe;
    BOOL Help;
    BOOL Tilt;
};

HANDLE Out;
BOOL OutIsConsole;
// Columns a line may take: a column less than the console's, so that a full
// line does not wrap on its own; 80 columns to a file or a pipe.
int WrapWidth = 79;
// What the bridge's description says to do, or empty.
WCHAR Advice[DESCRIPTION_LENGTH];

// UTF-8 in a file or a pipe, with its line ends as CR LF; the console takes
// the text as it is. A text longer than the buffers is cut.
void WriteText(LPCWSTR unwrapped)
{
    DWORD written;
    WCHAR text[2 * TEXT_LIMIT];
    LayOutText(unwrapped, WrapWidth, text, 2 * TEXT_LIMIT);
    int length = lstrlenW(text);
    if (OutIsConsole) {
        WriteConsoleW(Out, text, static_cast<DWORD>(length), &written, NULL);
        return;
    }
    const int capacity = 2 * TEXT_LIMIT * 3;
    char utf8[capacity], bytes[capacity * 2];
    int converted = WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, capacity, NULL, NULL);
    int used = 0;
    for (int i = 0; i < converted; i++) {
        if (utf8[i] == '\n')
            bytes[used++] = '\r';
        bytes[used++] = utf8[i];
    }
    WriteFile(Out, bytes, static_cast<DWORD>(used), &written, NULL);
}

// The keys come as an int: va_start's last named parameter may not be of a
// type that promotes, as an enumeration does.
void Print(int key, ...)
{
    WCHAR text[TEXT_LIMIT];
    va_list args;
    va_start(args, key);
    StringCchVPrintfW(text, TEXT_LIMIT, Say(static_cast<MessageKey>(key)), args);
    va_end(args);
    WriteText(text);
}

// The label in the margin, padded to its width in columns.
void WriteLabel(LPCWSTR label)
{
    WCHAR padded[LABEL_WIDTH + 32];
    PadToColumns(label, LABEL_WIDTH, FALSE, padded, LABEL_WIDTH + 32);
    WriteText(padded);
}

// As many spaces as a line's indent takes, up to the label's width.
LPCWSTR Spaces(int count)
{
    static const WCHAR spaces[] = L"            ";
    int most = static_cast<int>(ARRAYSIZE(spaces)) - 1;
    return spaces + most - (count < most ? (count < 0 ? 0 : count) : most);
}

// A finding: its label in the margin, the text wrapped under it to the width
// in columns.
void ReportText(LPCWSTR label, LPCWSTR text)
{
    const int room = WrapWidth - LABEL_WIDTH;
    int length = lstrlenW(text);
    int at = 0;
    BOOL first = TRUE;
    while (first || at < length) {
        int end = LineEnd(text, length, at, room);
        if (first)
            WriteLabel(label);
        else
            WriteText(Spaces(OutdentFor(text, length, at, room, WrapWidth, LABEL_WIDTH)));
        WCHAR line[TEXT_LIMIT + 2];
        StringCchPrintfW(line, TEXT_LIMIT + 2, L"%.*s\n", end - at, text + at);
        WriteText(line);
        at = end;
        while (at < length && text[at] == L' ')
            at++;
        first = FALSE;
    }
}

void Report(MessageKey label, int key, ...)
{
    WCHAR text[TEXT_LIMIT];
    va_list args;
    va_start(args, key);
    StringCchVPrintfW(text, TEXT_LIMIT, Say(static_cast<MessageKey>(key)), args);
    va_end(args);
    ReportText(label == MESSAGE_COUNT ? L"" : Say(label), text);
}

// What to do: the bridge's own advice where it gave one, else the check's.
void ReportWhatToDo(MessageKey key)
{
    if (Advice[0] != L'\0')
        ReportText(Say(MSG_LABEL_WHAT_TO_DO), Advice);
    else
        Report(MSG_LABEL_WHAT_TO_DO, key);
    Advice[0] = L'\0';
}

// The system's text for an error code, without its line end.
void SystemText(DWORD code, LPWSTR szText, DWORD cchText)
{
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, szText,
                                  cchText, NULL);
    if (length == 0)
        StringCchCopyW(szText, cchText, Say(MSG_NO_SYSTEM_TEXT));
    // The path is the file that most errors here are about.
    TidySystemText(szText, cchText, SENSOR_LIBRARY_PATH);
}

int Finish(CheckExit code);

// A line that goes on with the finding above it.
const MessageKey NO_LABEL = MESSAGE_COUNT;

// What to do when the trace cannot be written, by the system's reason.
void AdviseOnTrace(DWORD error)
{
    Report(MSG_LABEL_WHAT_TO_DO, error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? MSG_TRACE_DISK_ADVICE
                                                                                              : MSG_TRACE_FOLDER_ADVICE);
}

// What the main thread is doing inside the library (NULL when it is not in
// there) and since when; read by the watchdog and the crash report.
LPCWSTR volatile InLibrary;
volatile DWORD InLibrarySince;

void Enter(MessageKey what)
{
    InLibrarySince = GetTickCount();
    InLibrary = Say(what);
}

void Leave(void)
{
    InLibrary = NULL;
}

// Ends the check with its verdict when a call into the library does not
// return: the main thread cannot be got back from it.
DWORD WINAPI Watchdog(LPVOID)
{
    for (;;) {
        Sleep(100);
        LPCWSTR what = InLibrary;
        if (what != NULL && GetTickCount() - InLibrarySince > CALL_LIMIT_MS) {
            WriteText(L"\n");
            Report(MSG_LABEL_PROBLEM, MSG_HANGS, what, CALL_LIMIT_MS / 1000);
            ReportWhatToDo(MSG_HANGS_ADVICE);
            // Not ExitProcess: that would call into the hung library again.
            TerminateProcess(GetCurrentProcess(), static_cast<UINT>(Finish(CHECK_HANGS)));
        }
    }
}

// A fault inside the library ends the check with its verdict; one elsewhere is
// the check's own and goes on to the system.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS *info)
{
    LPCWSTR what = InLibrary;
    if (what == NULL)
        return EXCEPTION_CONTINUE_SEARCH;
    WriteText(L"\n");
    Report(MSG_LABEL_PROBLEM, MSG_CRASHES, what, info->ExceptionRecord->ExceptionCode,
           info->ExceptionRecord->ExceptionAddress);
    Report(MSG_LABEL_WHAT_TO_DO, MSG_CRASHES_ADVICE);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(Finish(CHECK_CRASHES)));
    return EXCEPTION_EXECUTE_HANDLER;
}

HMODULE LoadTheLibrary(void)
{
    Enter(MSG_IN_START_UP);
    HMODULE hDll = LoadLibraryW(SENSOR_LIBRARY_PATH);
    DWORD error = GetLastError();
    Leave();
    SetLastError(error);
    return hDll;
}

void ReleaseTheLibrary(HMODULE hDll)
{
    Enter(MSG_IN_RELEASE);
    FreeLibrary(hDll);
    Leave();
}

// What Windows says to LoadLibraryW of the path, which TAMBRILO shows; a
// library that loads after all is released at once.
void ReportWindowsAnswer(void)
{
    HMODULE hDll = LoadTheLibrary();
    DWORD error = GetLastError();
    if (hDll != NULL) {
        ReleaseTheLibrary(hDll);
        return;
    }
    WCHAR szText[512];
    SystemText(error, szText, 512);
    Report(NO_LABEL, MSG_WINDOWS_ANSWERS, szText, error);
}

void Widen(const char *text, LPWSTR szWide, DWORD cchWide)
{
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, szWide, static_cast<int>(cchWide)) == 0)
        szWide[0] = L'\0';
}

// A list of names from the file, with a word for the ones left out.
void WidenList(const char *list, BOOL cut, LPWSTR szWide, DWORD cchWide)
{
    Widen(list, szWide, cchWide);
    if (cut)
        StringCchCatW(szWide, cchWide, Say(MSG_AND_MORE));
}

// The names that --lang takes, as one text: ja|en.
void LanguageNames(LPWSTR szNames, DWORD cchNames)
{
    szNames[0] = L'\0';
    for (DWORD i = 0; i < MESSAGE_TABLE_COUNT; i++) {
        if (i > 0)
            StringCchCatW(szNames, cchNames, L"|");
        StringCchCatW(szNames, cchNames, MESSAGE_TABLES[i]->Name);
    }
}

void Usage(void)
{
    WCHAR szNames[32];
    LanguageNames(szNames, 32);
    Print(MSG_USAGE, szNames, SENSOR_LIBRARY_PATH, DEFAULT_SECONDS, MAX_SECONDS, szNames);
    for (const ExitMeaning &meaning : ExitMeanings) {
        WCHAR line[TEXT_LIMIT];
        StringCchPrintfW(line, TEXT_LIMIT, L"  %2d  %s\n", meaning.Code, Say(meaning.Text));
        WriteText(line);
    }
}

BOOL ParseSeconds(LPCWSTR text, DWORD *seconds)
{
    DWORD value = 0;
    if (text[0] == L'\0')
        return FALSE;
    for (LPCWSTR c = text; *c != L'\0'; c++) {
        if (*c < L'0' || *c > L'9' || value > MAX_SECONDS)
            return FALSE;
        value = value * 10 + static_cast<DWORD>(*c - L'0');
    }
    *seconds = value;
    return value >= 1 && value <= MAX_SECONDS;
}

BOOL ParseArguments(int argc, wchar_t **argv, Options *options)
{
    options->Seconds = DEFAULT_SECONDS;
    options->RecordPath = NULL;
    options->Overwrite = FALSE;
    options->Describe = FALSE;
    options->Help = FALSE;
    options->Tilt = FALSE;
    LPCWSTR notWithTilt = NULL;
    for (int i = 1; i < argc; i++) {
        LPCWSTR argument = argv[i];
        if (lstrcmpW(argument, L"--help") == 0 || lstrcmpW(argument, L"-h") == 0 || lstrcmpW(argument, L"/?") == 0) {
            options->Help = TRUE;
        } else if (lstrcmpW(argument, L"--tilt") == 0) {
            options->Tilt = TRUE;
        } else if (lstrcmpW(argument, L"--describe") == 0) {
            options->Describe = TRUE;
        } else if (lstrcmpW(argument, L"--seconds") == 0 && i + 1 < argc) {
            if (!ParseSeconds(argv[++i], &options->Seconds)) {
                Print(MSG_BAD_SECONDS, MAX_SECONDS, argv[i]);
                return FALSE;
            }
        } else if (lstrcmpW(argument, L"--record") == 0 && i + 1 < argc && argv[i + 1][0] != L'\0') {
            options->RecordPath = argv[++i];
        } else if (lstrcmpW(argument, L"--overwrite") == 0) {
            options->Overwrite = TRUE;
        } else if (lstrcmpW(argument, L"--lang") == 0 && i + 1 < argc) {
            // Chosen before any word is said, in ChooseLanguage.
            i++;
        } else {
            BOOL valueMissing = lstrcmpW(argument, L"--seconds") == 0 || lstrcmpW(argument, L"--record") == 0 ||
                                lstrcmpW(argument, L"--lang") == 0;
            Print(valueMissing ? MSG_VALUE_MISSING : MSG_UNKNOWN_ARGUMENT, argument);
            return FALSE;
        }
        if (notWithTilt == NULL && lstrcmpW(argument, L"--tilt") != 0 && lstrcmpW(argument, L"--lang") != 0)
            notWithTilt = argument;
    }
    if (options->Tilt && !options->Help && notWithTilt != NULL) {
        Print(MSG_TILT_ALONE, notWithTilt);
        return FALSE;
    }
    return TRUE;
}

// A trace never silently takes the place of a file that is there; a folder it cannot take at all.
BOOL RecordPathIsFree(const Options *options)
{
    DWORD attributes = GetFileAttributesW(options->RecordPath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Print(MSG_RECORD_IS_A_FOLDER, options->RecordPath);
        return FALSE;
    }
    if (options->Overwrite)
        return TRUE;
    Print(MSG_RECORD_IS_THERE, options->RecordPath);
    return FALSE;
}

LPCWSTR MachineName(WORD machine)
{
    switch (machine) {
    case IMAGE_FILE_MACHINE_AMD64: return L"x64";
    case IMAGE_FILE_MACHINE_IA64: return L"Itanium";
    case IMAGE_FILE_MACHINE_ARM64: return L"ARM64";
    default: return Say(MSG_SOME_64BIT_PROCESSOR);
    }
}

// Where a 32-bit program under 64-bit Windows finds what 64-bit programs see
// as System32; TRUE when it said what to do about a library found there.
BOOL ReportNative64BitFolder(void)
{
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        return FALSE;
    WCHAR szWindows[MAX_PATH], szNative[MAX_PATH];
    UINT length = GetWindowsDirectoryW(szWindows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH ||
        FAILED(StringCchPrintfW(szNative, MAX_PATH, L"%s\\Sysnative\\Sensor.DLL", szWindows)))
        return FALSE;
    if (GetFileAttributesW(szNative) == INVALID_FILE_ATTRIBUTES) {
        Report(MSG_LABEL_NOTE, MSG_NO_NATIVE_LIBRARY_EITHER, SENSOR_LIBRARY_PATH, szWindows, szWindows);
        return FALSE;
    }
    LibraryFile native;
    BOOL read = InspectLibraryFile(szNative, &native);
    LPCWSTR kind = L"";
    if (read && native.Kind == IMAGE_64BIT)
        kind = Say(MSG_A_64BIT_ONE);
    else if (read && native.Kind == IMAGE_DLL32)
        kind = Say(MSG_A_32BIT_ONE);
    Report(MSG_LABEL_NOTE, MSG_NATIVE_LIBRARY_INSTEAD, kind, szWindows, szWindows);
    Report(MSG_LABEL_WHAT_TO_DO, MSG_NATIVE_LIBRARY_ADVICE, szWindows);
    return TRUE;
}

// A count with its thousands apart by commas, as in "20,000".
void GroupedNumber(ULONGLONG number, LPWSTR szText, DWORD cchText)
{
    WCHAR reversed[32];
    int length = 0;
    do {
        if (length % 4 == 3)
            reversed[length++] = L',';
        reversed[length++] = static_cast<WCHAR>(L'0' + number % 10);
        number /= 10;
    } while (number != 0);
    DWORD at = 0;
    while (length > 0 && at + 1 < cchText)
        szText[at++] = reversed[--length];
    szText[at] = L'\0';
}

// The file on the disk, before Windows loads it, read once into *file for the
// later steps; CHECK_WORKS when loading it is worth a try.
CheckExit CheckLibraryFile(LibraryFile *file)
{
    if (!InspectLibraryFile(SENSOR_LIBRARY_PATH, file)) {
        WCHAR szText[512];
        SystemText(file->Error, szText, 512);
        if (file->Error == ERROR_FILE_NOT_FOUND || file->Error == ERROR_PATH_NOT_FOUND) {
            Report(MSG_LABEL_PROBLEM, MSG_NO_FILE, SENSOR_LIBRARY_PATH);
            ReportWindowsAnswer();
            // One way to put it right: the 64-bit folder's, where it has the library.
            if (!ReportNative64BitFolder())
                Report(MSG_LABEL_WHAT_TO_DO, MSG_NO_FILE_ADVICE, SENSOR_LIBRARY_PATH);
            return CHECK_NO_LIBRARY;
        }
        Report(MSG_LABEL_NOTE, MSG_FILE_UNREADABLE, SENSOR_LIBRARY_PATH, szText, file->Error);
        return CHECK_WORKS;
    }

    if (file->Implausible != PLAUSIBLE) {
        // In ImplausiblePart's order.
        const MessageKey parts[] = {MESSAGE_COUNT, MSG_PART_BYTES, MSG_PART_SECTIONS, MSG_PART_IMPORTED_DLLS,
                                    MSG_PART_EXPORTED_NAMES};
        WCHAR szCount[32];
        GroupedNumber(file->ImplausibleCount, szCount, 32);
        // Not loaded, not even to hear Windows' answer: loading such a file can take minutes.
        Report(MSG_LABEL_PROBLEM, MSG_FILE_IMPLAUSIBLE, SENSOR_LIBRARY_PATH, szCount, Say(parts[file->Implausible]));
        Report(MSG_LABEL_WHAT_TO_DO, MSG_FILE_NOT_PE_ADVICE);
        return CHECK_NOT_32BIT_DLL;
    }
    switch (file->Kind) {
    case IMAGE_NOT_PE: {
        WCHAR szStart[64] = L"";
        for (DWORD i = 0; i < file->StartLength; i++) {
            size_t used = lstrlenW(szStart);
            StringCchPrintfW(szStart + used, 64 - used, i == 0 ? L"%02X" : L" %02X", file->Start[i]);
        }
        if (file->Size == 0)
            Report(MSG_LABEL_PROBLEM, MSG_FILE_EMPTY, SENSOR_LIBRARY_PATH);
        else
            Report(MSG_LABEL_PROBLEM, MSG_FILE_NOT_PE, SENSOR_LIBRARY_PATH, file->Size, szStart);
        ReportWindowsAnswer();
        Report(MSG_LABEL_WHAT_TO_DO, MSG_FILE_NOT_PE_ADVICE);
        return CHECK_NOT_32BIT_DLL;
    }
    case IMAGE_64BIT:
        Report(MSG_LABEL_PROBLEM, MSG_FILE_64BIT, SENSOR_LIBRARY_PATH, MachineName(file->Machine));
        ReportWindowsAnswer();
        Report(MSG_LABEL_WHAT_TO_DO, MSG_FILE_64BIT_ADVICE);
        return CHECK_NOT_32BIT_DLL;
    case IMAGE_OTHER_MACHINE:
        Report(MSG_LABEL_PROBLEM, MSG_FILE_OTHER_MACHINE, SENSOR_LIBRARY_PATH, file->Machine);
        ReportWindowsAnswer();
        Report(MSG_LABEL_WHAT_TO_DO, MSG_FILE_OTHER_MACHINE_ADVICE);
        return CHECK_NOT_32BIT_DLL;
    case IMAGE_NOT_DLL:
        Report(MSG_LABEL_PROBLEM, MSG_FILE_NOT_DLL, SENSOR_LIBRARY_PATH);
        ReportWindowsAnswer();
        Report(MSG_LABEL_WHAT_TO_DO, MSG_FILE_NOT_DLL_ADVICE);
        return CHECK_NOT_32BIT_DLL;
    case IMAGE_DLL32:
        break;
    }
    WCHAR szSize[32];
    GroupedNumber(file->Size, szSize, 32);
    Report(MSG_LABEL_OK, MSG_FILE_OK, szSize);
    return CHECK_WORKS;
}

void ReportMissingExport(const LibraryFile *file)
{
    DWORD error = GetLastError();
    WCHAR szText[512];
    SystemText(error, szText, 512);
    WCHAR szExport[64];
    Widen(SENSOR_EXPORT_NAME, szExport, 64);
    Report(MSG_LABEL_PROBLEM, MSG_NO_EXPORT, szExport, szText, error);

    WCHAR szName[64];
    if (file->Decorated[0] != '\0') {
        Widen(file->Decorated, szName, 64);
        Report(NO_LABEL, MSG_DECORATED_EXPORT, szName);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_DECORATED_EXPORT_ADVICE, szExport, szExport, szExport);
    } else if (file->Near[0] != '\0') {
        Widen(file->Near, szName, 64);
        Report(NO_LABEL, MSG_NEAR_EXPORT, szName);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_NEAR_EXPORT_ADVICE, szExport);
    } else {
        WCHAR szOthers[200];
        WidenList(file->Others, file->OthersCut, szOthers, 200);
        if (!file->ExportsRead)
            Report(NO_LABEL, MSG_EXPORTS_DAMAGED);
        else if (file->ExportCount == 0)
            Report(NO_LABEL, MSG_NO_EXPORTS);
        else
            Report(NO_LABEL, MSG_EXPORT_LIST, file->ExportCount, szOthers);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_NOT_SENSOR_LIBRARY_ADVICE, SENSOR_LIBRARY_PATH);
    }
}

// The bridge's own words, always terminated whatever the count it returns.
void Describe(PFN_TAMBRILO_SENSOR_DESCRIBE describe, LPWSTR szText)
{
    ZeroMemory(szText, DESCRIPTION_LENGTH * sizeof(WCHAR));
    Enter(MSG_IN_DESCRIPTION);
    DWORD length = describe(szText, DESCRIPTION_LENGTH);
    Leave();
    szText[length < DESCRIPTION_LENGTH ? length : DESCRIPTION_LENGTH - 1] = L'\0';
}

struct GuardedRecord {
    SensorRecord Record;
    BYTE Guard[GUARD_LENGTH];
};

// One line rewritten in place on a console; elsewhere a plain line each second.
void ShowProgress(DWORD call, DWORD calls, DWORD elapsed, const SampleSummary *summary, LONG x, LONG y)
{
    WCHAR szLast[48];
    if (summary->Samples > 0)
        StringCchPrintfW(szLast, 48, L"x %+ld, y %+ld", x, y);
    else
        StringCchCopyW(szLast, 48, Say(MSG_NO_SAMPLE_YET));
    if (!OutIsConsole && call % 10 != 0 && call != calls)
        return;
    if (OutIsConsole)
        WriteText(L"\r");
    Print(MSG_PROGRESS, elapsed / 1000, elapsed % 1000 / 100, call, calls, summary->ZeroResults, szLast);
    WriteText(OutIsConsole ? L"      " : L"\n");
}

// Calls the export 10 times a second on a fixed schedule, each time with a
// fresh zeroed record and guard bytes behind it; FALSE when the trace stopped
// being written.
BOOL TakeSamples(PFN_GET_ACCELEROMETER_DATA sample, DWORD seconds, HANDLE hTrace, SampleSummary *summary,
                 DWORD *span)
{
    const DWORD calls = seconds * (1000 / SAMPLE_INTERVAL_MS);
    BOOL traced = TRUE;
    // Wine's tick count lags the time by up to a tick; the performance counter does not.
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    auto elapsed = [&]() {
        QueryPerformanceCounter(&now);
        return static_cast<DWORD>((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
    };
    DWORD last = 0;
    LONG x = 0, y = 0;
    StartSummary(summary);
    for (DWORD call = 0; call < calls; call++) {
        LONG wait = static_cast<LONG>(call * SAMPLE_INTERVAL_MS - elapsed());
        if (wait > 0)
            Sleep(static_cast<DWORD>(wait));

        GuardedRecord guarded;
        ZeroMemory(&guarded.Record, sizeof(guarded.Record));
        FillMemory(guarded.Guard, GUARD_LENGTH, GUARD_BYTE);
        TraceSample taken;
        taken.Milliseconds = elapsed();
        Enter(MSG_IN_SAMPLE_CALL);
        taken.Result = sample(&guarded.Record);
        Leave();
        taken.Record = guarded.Record;
        last = taken.Milliseconds;

        BOOL overran = FALSE;
        for (DWORD i = 0; i < GUARD_LENGTH; i++)
            overran = overran || guarded.Guard[i] != GUARD_BYTE;
        AddSample(summary, taken.Result, &guarded.Record, overran);
        if (taken.Result != 0) {
            LONG offsetX, offsetY;
            TakeCalibration(&summary->First, &offsetX, &offsetY);
            CalibrateSample(&guarded.Record, offsetX, offsetY, &x, &y);
        }
        if (hTrace != INVALID_HANDLE_VALUE && traced && !WriteTraceSample(hTrace, &taken)) {
            DWORD error = GetLastError();
            WCHAR szText[512];
            SystemText(error, szText, 512);
            if (OutIsConsole)
                WriteText(L"\n");
            Report(MSG_LABEL_PROBLEM, MSG_TRACE_WRITE_FAILED, call, szText, error);
            AdviseOnTrace(error);
            traced = FALSE;
        }
        ShowProgress(call + 1, calls, last, summary, x, y);
    }
    if (OutIsConsole)
        WriteText(L"\n");
    *span = last;
    return traced;
}

// One row of the statistics, its name padded to the column in console columns.
void PrintRow(LPCWSTR name, LONG min, LONG max, double mean, double spread)
{
    WCHAR padded[64], row[TEXT_LIMIT];
    PadToColumns(name, 22, FALSE, padded, 64);
    StringCchPrintfW(row, TEXT_LIMIT, L"%s %8ld %8ld %10.2f %9.2f\n", padded, min, max, mean, spread);
    WriteText(row);
}

void PrintStatistics(const SampleSummary *summary, DWORD span)
{
    Print(MSG_STATISTICS_CALLS, summary->Calls);
    if (summary->Calls >= 2 && span > 0) {
        DWORD rate = static_cast<DWORD>((summary->Calls - 1) * 10000ULL / span);
        Print(MSG_STATISTICS_RATE, span / 1000, span % 1000 / 100, rate / 10, rate % 10);
    }
    DWORD share = summary->Calls == 0 ? 0 : static_cast<DWORD>(summary->ZeroResults * 1000ULL / summary->Calls);
    Print(MSG_STATISTICS_ZERO_RESULTS, summary->ZeroResults, share / 10, share % 10);
    if (summary->Samples == 0)
        return;

    const struct {
        MessageKey Name;
        int Columns;
    } heads[] = {{MSG_COLUMN_FIELD, 22}, {MSG_COLUMN_MIN, 9}, {MSG_COLUMN_MAX, 9}, {MSG_COLUMN_MEAN, 11},
                 {MSG_COLUMN_SPREAD, 10}};
    WriteText(L"\n");
    for (const auto &head : heads) {
        WCHAR padded[64];
        PadToColumns(Say(head.Name), head.Columns, head.Name != MSG_COLUMN_FIELD, padded, 64);
        WriteText(padded);
    }
    WriteText(L"\n");
    for (DWORD i = 0; i < RECORD_FIELD_COUNT; i++) {
        WCHAR szName[32];
        Widen(RecordFieldName(i), szName, 32);
        const FieldSummary *field = &summary->Field[i];
        PrintRow(szName, field->Min, field->Max, SummaryMean(summary, field), SummarySpread(summary, field));
    }
    const FieldSummary *calibrated[2] = {&summary->CalibratedX, &summary->CalibratedY};
    const MessageKey names[2] = {MSG_CALIBRATED_X, MSG_CALIBRATED_Y};
    for (int i = 0; i < 2; i++)
        PrintRow(Say(names[i]), calibrated[i]->Min, calibrated[i]->Max, SummaryMean(summary, calibrated[i]),
                 SummarySpread(summary, calibrated[i]));
    Print(MSG_CALIBRATED_NOTE);
}

void ReportVerdicts(const SampleSummary *summary, DWORD problems)
{
    auto has = [problems](CheckExit code) { return (problems & (1u << code)) != 0; };
    if (has(CHECK_WRITES_PAST_RECORD)) {
        Report(MSG_LABEL_PROBLEM, MSG_OVERRUNS, summary->Overruns, summary->Calls);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_OVERRUNS_ADVICE);
    }
    if (has(CHECK_NO_SAMPLES)) {
        Report(MSG_LABEL_PROBLEM, MSG_NO_SAMPLES, summary->Calls);
        ReportWhatToDo(MSG_NO_SAMPLES_ADVICE);
        return;
    }

    const FieldSummary *zeroX = &summary->Field[FIELD_ZERO_G_X], *zeroY = &summary->Field[FIELD_ZERO_G_Y];
    const FieldSummary *temperature = &summary->Field[FIELD_TEMPERATURE];
    if (has(CHECK_FROZEN)) {
        Report(MSG_LABEL_PROBLEM, MSG_FROZEN, summary->Samples);
        ReportWhatToDo(MSG_FROZEN_ADVICE);
    } else if (summary->Samples >= 2) {
        Report(MSG_LABEL_OK, MSG_READINGS_CHANGE);
    }
    if (has(CHECK_ZERO_G)) {
        Report(MSG_LABEL_PROBLEM, MSG_ZERO_G_OUTSIDE, zeroX->Min, zeroX->Max, zeroY->Min, zeroY->Max, ZERO_G_LOW,
               ZERO_G_HIGH);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_ZERO_G_ADVICE);
    } else {
        Report(MSG_LABEL_OK, MSG_ZERO_G_WITHIN, zeroX->Min, zeroX->Max, zeroY->Min, zeroY->Max, ZERO_G_LOW,
               ZERO_G_HIGH);
    }
    if (has(CHECK_TEMPERATURE)) {
        Report(MSG_LABEL_PROBLEM, MSG_TEMPERATURE_OUTSIDE, temperature->Min, temperature->Max, TEMPERATURE_LOW,
               TEMPERATURE_HIGH);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_TEMPERATURE_ADVICE);
    } else {
        Report(MSG_LABEL_OK, MSG_TEMPERATURE_WITHIN, temperature->Min, temperature->Max, TEMPERATURE_LOW,
               TEMPERATURE_HIGH);
    }
    double y = SummaryMean(summary, &summary->CalibratedY);
    if (has(CHECK_OFF_CENTRE)) {
        Report(MSG_LABEL_PROBLEM, MSG_OFF_CENTRE, SummarySpread(summary, &summary->Field[FIELD_ACCEL_X]),
               SummarySpread(summary, &summary->Field[FIELD_ACCEL_Y]), y, TILT_DEAD_ZONE + 1,
               Say(y > 0 ? MSG_TO_THE_RIGHT : MSG_TO_THE_LEFT));
        Report(MSG_LABEL_WHAT_TO_DO, MSG_OFF_CENTRE_ADVICE);
    } else if (SummaryAtRest(summary)) {
        Report(MSG_LABEL_OK, MSG_CENTRED, y);
    } else {
        Report(MSG_LABEL_NOTE, MSG_MOVED, SummarySpread(summary, &summary->Field[FIELD_ACCEL_Y]));
    }
    // Advice that no verdict took is the bridge's own word on its source.
    if (Advice[0] != L'\0')
        ReportWhatToDo(MSG_NO_SAMPLES_ADVICE);
}

// The bridge's description as it wrote it, a line each, indented under its
// label; its advice is kept for "what to do", in the check's own words where
// it knows the advice's key.
void ReportDescription(MessageKey heading, LPCWSTR szText)
{
    Report(MSG_LABEL_BRIDGE, heading);
    int at = 0, start, length;
    while (NextDescriptionLine(szText, &at, &start, &length)) {
        if (IsAdviceLine(szText + start, length) || IsAdviceKeyLine(szText + start, length))
            continue;
        WCHAR printable[DESCRIPTION_LENGTH], line[DESCRIPTION_LENGTH + LABEL_WIDTH + 4];
        PrintableLine(szText + start, length, printable, DESCRIPTION_LENGTH);
        StringCchPrintfW(line, ARRAYSIZE(line), L"%*s%s\n", LABEL_WIDTH + 2, L"", printable);
        WriteText(line);
    }
    DescriptionAdvice(szText, Advice, DESCRIPTION_LENGTH);
    AdviceKey key;
    WCHAR own[DESCRIPTION_LENGTH];
    if (DescriptionAdviceKey(szText, &key) && SayAdvice(&key, SENSOR_LIBRARY_PATH, own, DESCRIPTION_LENGTH))
        StringCchCopyW(Advice, DESCRIPTION_LENGTH, own);
}

// --describe: the first call as the program makes it, then the bridge's own
// words as they are, so that a launcher can say why there are no readings.
int DescribeAfterFirstCall(HMODULE hDll, PFN_GET_ACCELEROMETER_DATA sample, PFN_TAMBRILO_SENSOR_DESCRIBE describe)
{
    GuardedRecord guarded;
    ZeroMemory(&guarded.Record, sizeof(guarded.Record));
    Enter(MSG_IN_SAMPLE_CALL);
    BOOL sampled = sample(&guarded.Record) != 0;
    Leave();
    if (describe != NULL) {
        WCHAR szText[DESCRIPTION_LENGTH];
        Describe(describe, szText);
        ReportDescription(MSG_DESCRIBES_ITSELF, szText);
    }
    if (sampled) {
        Report(MSG_LABEL_OK, MSG_FIRST_CALL_SAMPLED);
    } else {
        Report(MSG_LABEL_PROBLEM, MSG_FIRST_CALL_RETURNED_0);
        if (Advice[0] != L'\0')
            ReportWhatToDo(MSG_NO_SAMPLES_ADVICE);
    }
    ReleaseTheLibrary(hDll);
    return Finish(sampled ? CHECK_WORKS : CHECK_NO_SAMPLES);
}

int Finish(CheckExit code)
{
    for (const ExitMeaning &meaning : ExitMeanings)
        if (meaning.Code == code)
            Print(MSG_RESULT, Say(meaning.Text), code);
    return code;
}

// Everything after the file check, with the library loaded as the program loads it.
int CheckLoadedLibrary(const Options *options, const LibraryFile *file)
{
    HMODULE hDll = LoadTheLibrary();
    if (hDll == NULL) {
        DWORD error = GetLastError();
        WCHAR szText[512];
        SystemText(error, szText, 512);
        Report(MSG_LABEL_PROBLEM, MSG_DOES_NOT_LOAD, szText, error);
        if (file->Missing[0] != '\0') {
            WCHAR szMissing[200];
            WidenList(file->Missing, file->MissingCut, szMissing, 200);
            Report(NO_LABEL, MSG_NEEDS_MISSING_DLLS, szMissing);
        }
        Report(MSG_LABEL_WHAT_TO_DO, error == ERROR_MOD_NOT_FOUND ? MSG_MISSING_DLL_ADVICE : MSG_START_UP_ADVICE);
        return Finish(CHECK_DOES_NOT_LOAD);
    }
    PFN_GET_ACCELEROMETER_DATA sample = ResolveExport<PFN_GET_ACCELEROMETER_DATA>(hDll, SENSOR_EXPORT_NAME);
    if (sample == NULL) {
        ReportMissingExport(file);
        ReleaseTheLibrary(hDll);
        return Finish(CHECK_NO_EXPORT);
    }
    WCHAR szExport[64];
    Widen(SENSOR_EXPORT_NAME, szExport, 64);
    Report(MSG_LABEL_OK, MSG_LOADS, szExport);

    PFN_TAMBRILO_SENSOR_DESCRIBE describe =
        ResolveExport<PFN_TAMBRILO_SENSOR_DESCRIBE>(hDll, SENSOR_DESCRIBE_EXPORT_NAME);
    if (options->Describe)
        return DescribeAfterFirstCall(hDll, sample, describe);
    if (options->Tilt) {
        const TiltConsole console = {WriteText, ReportText, Enter, Leave};
        CheckExit code = RunTiltCheck(&console, sample, describe);
        ReleaseTheLibrary(hDll);
        return Finish(code);
    }
    WCHAR szBefore[DESCRIPTION_LENGTH], szAfter[DESCRIPTION_LENGTH];
    if (describe != NULL) {
        Describe(describe, szBefore);
        ReportDescription(MSG_DESCRIBES_ITSELF, szBefore);
    }

    HANDLE hTrace = INVALID_HANDLE_VALUE;
    if (options->RecordPath != NULL) {
        hTrace = CreateTraceFile(options->RecordPath, options->Overwrite);
        if (hTrace == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            ReleaseTheLibrary(hDll);
            // Made since the check began.
            if (error == ERROR_FILE_EXISTS) {
                WriteText(L"\n");
                RecordPathIsFree(options);
                return Finish(CHECK_BAD_ARGUMENTS);
            }
            WCHAR szText[512];
            SystemText(error, szText, 512);
            Report(MSG_LABEL_PROBLEM, MSG_TRACE_CANNOT_BE_WRITTEN, options->RecordPath, szText, error);
            AdviseOnTrace(error);
            return Finish(CHECK_TRACE_NOT_WRITTEN);
        }
    }

    Print(MSG_SAMPLING, options->Seconds, hTrace != INVALID_HANDLE_VALUE ? Say(MSG_SAMPLING_RECORDED) : L"");
    SampleSummary summary;
    DWORD span = 0;
    BOOL traced = TakeSamples(sample, options->Seconds, hTrace, &summary, &span);
    if (hTrace != INVALID_HANDLE_VALUE) {
        CloseHandle(hTrace);
        if (traced)
            Report(MSG_LABEL_TRACE, MSG_TRACE_WRITTEN, summary.Calls, options->RecordPath);
    }
    if (describe != NULL) {
        Describe(describe, szAfter);
        if (lstrcmpW(szBefore, szAfter) != 0)
            ReportDescription(MSG_DESCRIBES_AFTER_SAMPLING, szAfter);
    }

    PrintStatistics(&summary, span);
    DWORD problems = JudgeSamples(&summary);
    ReportVerdicts(&summary, problems);
    ReleaseTheLibrary(hDll);
    if (!traced)
        problems |= 1u << CHECK_TRACE_NOT_WRITTEN;
    return Finish(ExitCodeOf(problems));
}

// --lang's table, or the one of the user's language: before any word is said,
// the usage error included. FALSE for a language that no table has.
BOOL ChooseLanguage(int argc, wchar_t **argv)
{
    const MessageTable *table = MessageTableFor(GetUserDefaultUILanguage());
    LPCWSTR named = NULL;
    for (int i = 1; i + 1 < argc; i++)
        if (lstrcmpW(argv[i], L"--lang") == 0)
            named = argv[++i];
    if (named != NULL && MessageTableNamed(named) != NULL)
        table = MessageTableNamed(named);
    UseMessages(table);
    if (named == NULL || MessageTableNamed(named) != NULL)
        return TRUE;
    WCHAR szNames[32];
    LanguageNames(szNames, 32);
    Print(MSG_BAD_LANGUAGE, szNames, named);
    return FALSE;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    Out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD consoleMode;
    OutIsConsole = GetConsoleMode(Out, &consoleMode);
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (OutIsConsole && GetConsoleScreenBufferInfo(Out, &screen) &&
        screen.srWindow.Right - screen.srWindow.Left > LABEL_WIDTH + 20)
        WrapWidth = screen.srWindow.Right - screen.srWindow.Left;
    SetErrorMode(SEM_FAILCRITICALERRORS);

    Options options;
    if (!ChooseLanguage(argc, argv) || !ParseArguments(argc, argv, &options)) {
        Usage();
        return CHECK_BAD_ARGUMENTS;
    }
    if (options.Help) {
        Usage();
        return CHECK_WORKS;
    }
    if (options.Tilt && !TiltConsoleAttached()) {
        Print(MSG_TILT_NEEDS_CONSOLE);
        return CHECK_BAD_ARGUMENTS;
    }
    if (options.RecordPath != NULL && !RecordPathIsFree(&options))
        return CHECK_BAD_ARGUMENTS;

    SetUnhandledExceptionFilter(ReportCrash);
    HANDLE hWatchdog = CreateThread(NULL, 0, Watchdog, NULL, 0, NULL);
    if (hWatchdog != NULL)
        CloseHandle(hWatchdog);

    Print(MSG_HEADER, SENSOR_LIBRARY_PATH);
    LibraryFile file;
    CheckExit code = CheckLibraryFile(&file);
    if (code != CHECK_WORKS)
        return Finish(code);
    return CheckLoadedLibrary(&options, &file);
}
