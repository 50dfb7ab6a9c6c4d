// sensorcheck: loads Sensor.DLL as TAMBRILO does, says in plain words what it
// finds and what to do, then samples it for a while and judges the readings.
#include "sensorcheck.h"

#include "../bridges/common/bridge_interface.h"

#include <stdarg.h>
#include <strsafe.h>

namespace {

const DWORD SAMPLE_INTERVAL_MS = 100;   // 10 a second, as the program samples
const DWORD DEFAULT_SECONDS = 5;
const DWORD MAX_SECONDS = 3600;
const DWORD TEXT_LIMIT = 2048;
const int WRAP_WIDTH = 79;
const int LABEL_WIDTH = 12;
const DWORD DESCRIPTION_LENGTH = 512;
// Bytes behind the record that a library must leave alone.
const DWORD GUARD_LENGTH = 16;
const BYTE GUARD_BYTE = 0xA5;
// A call into the library that takes longer than this is taken for hung.
const DWORD CALL_LIMIT_MS = 5000;

// What each exit code means, for the help text and the closing line.
struct ExitMeaning {
    CheckExit Code;
    LPCWSTR Text;
};
const ExitMeaning ExitMeanings[] = {
    {CHECK_WORKS, L"the sensor works"},
    {CHECK_TRACE_NOT_WRITTEN, L"the trace file could not be written"},
    {CHECK_BAD_ARGUMENTS, L"bad arguments"},
    {CHECK_NO_LIBRARY, L"no library file at the path"},
    {CHECK_NOT_32BIT_DLL, L"the file is not a 32-bit DLL"},
    {CHECK_DOES_NOT_LOAD, L"Windows does not load the library"},
    {CHECK_NO_EXPORT, L"the library lacks the export ShockproofGetAccelerometerData"},
    {CHECK_NO_SAMPLES, L"every call returned 0: no samples"},
    {CHECK_WRITES_PAST_RECORD, L"the library writes past the 20-byte record"},
    {CHECK_FROZEN, L"the readings are frozen"},
    {CHECK_ZERO_G, L"the zero-g references are implausible"},
    {CHECK_TEMPERATURE, L"the temperature is implausible"},
    {CHECK_OFF_CENTRE, L"at rest, calibrated y is beyond the dead zone"},
    {CHECK_HANGS, L"a call into the library does not return"},
    {CHECK_CRASHES, L"the library crashes"},
};

struct Options {
    DWORD Seconds;
    LPCWSTR RecordPath;     // NULL: no trace
    BOOL Overwrite;         // the trace may replace a file that is there
    BOOL Describe;
    BOOL Help;
};

HANDLE Out;
BOOL OutIsConsole;

// UTF-8 in a file or a pipe, with its line ends as CR LF; the console takes
// the text as it is. A text longer than the buffers is cut.
void WriteText(LPCWSTR text)
{
    DWORD written;
    int length = lstrlenW(text);
    if (OutIsConsole) {
        WriteConsoleW(Out, text, static_cast<DWORD>(length), &written, NULL);
        return;
    }
    const int capacity = (TEXT_LIMIT + LABEL_WIDTH + 2) * 3;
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

void Print(LPCWSTR format, ...)
{
    WCHAR text[TEXT_LIMIT];
    va_list args;
    va_start(args, format);
    StringCchVPrintfW(text, TEXT_LIMIT, format, args);
    va_end(args);
    WriteText(text);
}

// A finding: its label in the margin, the text wrapped at spaces under it.
void Report(LPCWSTR label, LPCWSTR format, ...)
{
    WCHAR text[TEXT_LIMIT];
    va_list args;
    va_start(args, format);
    StringCchVPrintfW(text, TEXT_LIMIT, format, args);
    va_end(args);

    const int room = WRAP_WIDTH - LABEL_WIDTH;
    int length = lstrlenW(text);
    int at = 0;
    BOOL first = TRUE;
    while (first || at < length) {
        int end = at + room;
        if (end >= length) {
            end = length;
        } else {
            // A word longer than the room stays whole and overruns the line.
            int space = end;
            while (space > at && text[space] != L' ')
                space--;
            if (space == at)
                while (space < length && text[space] != L' ')
                    space++;
            end = space;
        }
        WCHAR line[TEXT_LIMIT + LABEL_WIDTH + 2];
        StringCchPrintfW(line, TEXT_LIMIT + LABEL_WIDTH + 2, L"%-*s%.*s\n", LABEL_WIDTH, first ? label : L"",
                         end - at, text + at);
        WriteText(line);
        at = end;
        while (at < length && text[at] == L' ')
            at++;
        first = FALSE;
    }
}

// The system's text for an error code, without its line end.
void SystemText(DWORD code, LPWSTR szText, DWORD cchText)
{
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, szText,
                                  cchText, NULL);
    if (length == 0)
        StringCchCopyW(szText, cchText, L"(the system has no text for it)");
    length = lstrlenW(szText);
    while (length > 0 && (szText[length - 1] == L'\n' || szText[length - 1] == L'\r' || szText[length - 1] == L' '))
        szText[--length] = L'\0';
}

int Finish(CheckExit code);

// What to do when the trace cannot be written, by the system's reason.
void AdviseOnTrace(DWORD error)
{
    Report(L"what to do", error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                              ? L"Make room on the disk that holds the trace, or record it to another one."
                              : L"Name a file in a folder that exists and that you may write to.");
}

// What the main thread is doing inside the library (NULL when it is not in
// there) and since when; read by the watchdog and the crash report.
LPCWSTR volatile InLibrary;
volatile DWORD InLibrarySince;

void Enter(LPCWSTR szWhat)
{
    InLibrarySince = GetTickCount();
    InLibrary = szWhat;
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
            Print(L"\n");
            Report(L"PROBLEM", L"The library's %s has not returned after %lu s. TAMBRILO calls it on its only "
                               L"thread, so its window would freeze.",
                   what, CALL_LIMIT_MS / 1000);
            Report(L"what to do", L"The sensor or its driver does not answer: check that they are present and "
                                  L"running, or install the library that matches this machine.");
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
    Print(L"\n");
    Report(L"PROBLEM", L"The library crashed in its %s (exception 0x%08lX at address %p). TAMBRILO would crash the "
                       L"same way.",
           what, info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress);
    Report(L"what to do", L"Install the library that matches this machine and TAMBRILO's 20-byte record; for a "
                          L"bridge, report the crash with this output.");
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(Finish(CHECK_CRASHES)));
    return EXCEPTION_EXECUTE_HANDLER;
}

HMODULE LoadTheLibrary(void)
{
    Enter(L"start-up (LoadLibraryW)");
    HMODULE hDll = LoadLibraryW(SENSOR_LIBRARY_PATH);
    DWORD error = GetLastError();
    Leave();
    SetLastError(error);
    return hDll;
}

void ReleaseTheLibrary(HMODULE hDll)
{
    Enter(L"release (FreeLibrary)");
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
    Report(L"", L"Windows answers TAMBRILO's request for it with \"%s\" (error %lu), which TAMBRILO shows; it takes "
                L"no samples.",
           szText, error);
}

void Widen(const char *text, LPWSTR szWide, DWORD cchWide)
{
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, szWide, static_cast<int>(cchWide)) == 0)
        szWide[0] = L'\0';
}

void Usage(void)
{
    Print(L"Usage: sensorcheck [--seconds N] [--record FILE] [--overwrite]\n"
          L"       sensorcheck --describe\n"
          L"       sensorcheck --help\n\n"
          L"Loads %s as TAMBRILO does and says what it\n"
          L"finds, then samples it 10 times a second for N seconds (%lu unless given;\n"
          L"1 to %lu) and judges the readings.\n\n"
          L"  --seconds N     sample for N seconds\n"
          L"  --record FILE   write every sample to FILE, a CSV trace that the\n"
          L"                  Sensor.DLL stand-in replays (TAMBRILO_SENSOR_REPLAY=FILE)\n"
          L"                  and tools/plot_trace.py draws; a FILE that is there\n"
          L"                  already is refused (exit code 2)\n"
          L"  --overwrite     let --record replace a FILE that is there\n"
          L"  --describe      call the library once, as TAMBRILO does first, and print\n"
          L"                  a bridge's own description instead of sampling\n\n"
          L"Exit codes (the lowest that applies):\n",
          SENSOR_LIBRARY_PATH, DEFAULT_SECONDS, MAX_SECONDS);
    for (const ExitMeaning &meaning : ExitMeanings)
        Print(L"  %2d  %s\n", meaning.Code, meaning.Text);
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
    for (int i = 1; i < argc; i++) {
        LPCWSTR argument = argv[i];
        if (lstrcmpW(argument, L"--help") == 0 || lstrcmpW(argument, L"-h") == 0 || lstrcmpW(argument, L"/?") == 0) {
            options->Help = TRUE;
        } else if (lstrcmpW(argument, L"--describe") == 0) {
            options->Describe = TRUE;
        } else if (lstrcmpW(argument, L"--seconds") == 0 && i + 1 < argc) {
            if (!ParseSeconds(argv[++i], &options->Seconds)) {
                Print(L"sensorcheck: --seconds takes a whole number from 1 to %lu, not \"%s\"\n\n", MAX_SECONDS,
                      argv[i]);
                return FALSE;
            }
        } else if (lstrcmpW(argument, L"--record") == 0 && i + 1 < argc && argv[i + 1][0] != L'\0') {
            options->RecordPath = argv[++i];
        } else if (lstrcmpW(argument, L"--overwrite") == 0) {
            options->Overwrite = TRUE;
        } else {
            Print(L"sensorcheck: %s \"%s\"\n\n",
                  lstrcmpW(argument, L"--seconds") == 0 || lstrcmpW(argument, L"--record") == 0
                      ? L"a value is missing after"
                      : L"unknown argument",
                  argument);
            return FALSE;
        }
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
        Print(L"sensorcheck: %s is a folder; --record takes the name of a file for the trace.\n",
              options->RecordPath);
        return FALSE;
    }
    if (options->Overwrite)
        return TRUE;
    Print(L"sensorcheck: %s is there already, and --record does not replace a file; name another file, or add "
          L"--overwrite to replace it with the trace.\n",
          options->RecordPath);
    return FALSE;
}

LPCWSTR MachineName(WORD machine)
{
    switch (machine) {
    case IMAGE_FILE_MACHINE_AMD64: return L"x64";
    case IMAGE_FILE_MACHINE_IA64: return L"Itanium";
    case IMAGE_FILE_MACHINE_ARM64: return L"ARM64";
    default: return L"a 64-bit processor";
    }
}

// Where a 32-bit program under 64-bit Windows finds what 64-bit programs see
// as System32.
void ReportNative64BitFolder(void)
{
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        return;
    WCHAR szWindows[MAX_PATH], szNative[MAX_PATH];
    UINT length = GetWindowsDirectoryW(szWindows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH ||
        FAILED(StringCchPrintfW(szNative, MAX_PATH, L"%s\\Sysnative\\Sensor.DLL", szWindows)))
        return;
    if (GetFileAttributesW(szNative) == INVALID_FILE_ATTRIBUTES) {
        Report(L"note", L"This is 64-bit Windows, where %s is %s\\SysWOW64 for a 32-bit program such as TAMBRILO; "
                        L"the 64-bit %s\\System32 holds no Sensor.DLL either.",
               SENSOR_LIBRARY_PATH, szWindows, szWindows);
        return;
    }
    LibraryFile native;
    BOOL read = InspectLibraryFile(szNative, &native);
    Report(L"note", L"A Sensor.DLL%s sits in %s\\System32, the 64-bit system folder, instead. On 64-bit Windows a "
                    L"32-bit program such as TAMBRILO sees %s\\SysWOW64 under the name system32.",
           read && native.Kind == IMAGE_64BIT ? L" (a 64-bit one)" : (read && native.Kind == IMAGE_DLL32 ? L" (a 32-bit one)" : L""),
           szWindows, szWindows);
    Report(L"what to do", L"Put the 32-bit Sensor.DLL in %s\\SysWOW64.", szWindows);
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
            Report(L"PROBLEM", L"There is no file at %s.", SENSOR_LIBRARY_PATH);
            ReportWindowsAnswer();
            ReportNative64BitFolder();
            Report(L"what to do", L"Install the sensor's 32-bit Sensor.DLL, or a TAMBRILO bridge, at exactly %s: "
                                  L"TAMBRILO looks for it nowhere else.",
                   SENSOR_LIBRARY_PATH);
            return CHECK_NO_LIBRARY;
        }
        Report(L"note", L"The file at %s cannot be read here: \"%s\" (error %lu). Loading it is tried all the same.",
               SENSOR_LIBRARY_PATH, szText, file->Error);
        return CHECK_WORKS;
    }

    if (file->Implausible != NULL) {
        WCHAR szCount[32];
        GroupedNumber(file->ImplausibleCount, szCount, 32);
        // Not loaded, not even to hear Windows' answer: loading such a file can take minutes.
        Report(L"PROBLEM", L"The file at %s is not a plausible sensor library: %s %s. The check does not load it.",
               SENSOR_LIBRARY_PATH, szCount, file->Implausible);
        Report(L"what to do", L"The file is damaged, or something else renamed. Replace it with the sensor's 32-bit "
                              L"Sensor.DLL or a TAMBRILO bridge.");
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
            Report(L"PROBLEM", L"The file at %s is empty (0 bytes).", SENSOR_LIBRARY_PATH);
        else
            Report(L"PROBLEM", L"The file at %s (%lu bytes) is not a Windows program file at all: it lacks the MZ and "
                               L"PE headers that every DLL begins with (its first bytes are %s).",
                   SENSOR_LIBRARY_PATH, file->Size, szStart);
        ReportWindowsAnswer();
        Report(L"what to do", L"The file is damaged, or something else renamed. Replace it with the sensor's 32-bit "
                              L"Sensor.DLL or a TAMBRILO bridge.");
        return CHECK_NOT_32BIT_DLL;
    }
    case IMAGE_64BIT:
        Report(L"PROBLEM", L"The file at %s is a 64-bit DLL (for %s). TAMBRILO is a 32-bit program, and a 32-bit "
                           L"program can load only a 32-bit DLL.",
               SENSOR_LIBRARY_PATH, MachineName(file->Machine));
        ReportWindowsAnswer();
        Report(L"what to do", L"Install the 32-bit (x86) build of the library instead. On 64-bit Windows it "
                              L"belongs in C:\\Windows\\SysWOW64, the folder a 32-bit program sees as system32.");
        return CHECK_NOT_32BIT_DLL;
    case IMAGE_OTHER_MACHINE:
        Report(L"PROBLEM", L"The file at %s is built for another processor (machine 0x%04X), not for x86.",
               SENSOR_LIBRARY_PATH, file->Machine);
        ReportWindowsAnswer();
        Report(L"what to do", L"Install the 32-bit x86 build of the library.");
        return CHECK_NOT_32BIT_DLL;
    case IMAGE_NOT_DLL:
        Report(L"PROBLEM", L"The file at %s is a 32-bit program (an .exe renamed), not a DLL.", SENSOR_LIBRARY_PATH);
        ReportWindowsAnswer();
        Report(L"what to do", L"Replace it with the sensor's 32-bit Sensor.DLL or a TAMBRILO bridge.");
        return CHECK_NOT_32BIT_DLL;
    case IMAGE_DLL32:
        break;
    }
    Report(L"ok", L"The file is there: %lu bytes, a 32-bit DLL.", file->Size);
    return CHECK_WORKS;
}

void ReportMissingExport(const LibraryFile *file)
{
    DWORD error = GetLastError();
    WCHAR szText[512];
    SystemText(error, szText, 512);
    WCHAR szExport[64];
    Widen(SENSOR_EXPORT_NAME, szExport, 64);
    Report(L"PROBLEM", L"Windows loads the library, but it has no export named %s: \"%s\" (error %lu), which "
                       L"TAMBRILO shows; it takes no samples.",
           szExport, szText, error);

    WCHAR szName[64];
    if (file->Decorated[0] != '\0') {
        Widen(file->Decorated, szName, 64);
        Report(L"", L"It exports %s instead: the same function under the decorated name that a compiler gives a "
                    L"__stdcall function, which Windows does not match to the plain name.",
               szName);
        Report(L"what to do", L"Rebuild the library so that it exports the plain name: with a .def file "
                              L"(EXPORTS %s) or, with MSVC, /EXPORT:%s=_%s@4.",
               szExport, szExport, szExport);
    } else if (file->Near[0] != '\0') {
        Widen(file->Near, szName, 64);
        Report(L"", L"It exports %s, which is close but not the same: Windows matches export names exactly, case "
                    L"included.",
               szName);
        Report(L"what to do", L"Rebuild it to export exactly %s, or install the sensor's own Sensor.DLL.", szExport);
    } else {
        WCHAR szOthers[160];
        Widen(file->Others, szOthers, 160);
        if (!file->ExportsRead)
            Report(L"", L"Its export directory is damaged.");
        else if (file->ExportCount == 0)
            Report(L"", L"It exports no names at all.");
        else
            Report(L"", L"Its %lu exports are: %s.", file->ExportCount, szOthers);
        Report(L"what to do", L"This is not the sensor's library, or a damaged build of it. Install the sensor's "
                              L"32-bit Sensor.DLL, or a TAMBRILO bridge, at %s.",
               SENSOR_LIBRARY_PATH);
    }
}

// The bridge's own words, always terminated whatever the count it returns.
void Describe(PFN_TAMBRILO_SENSOR_DESCRIBE describe, LPWSTR szText)
{
    ZeroMemory(szText, DESCRIPTION_LENGTH * sizeof(WCHAR));
    Enter(L"description (TambriloSensorDescribe)");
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
        StringCchCopyW(szLast, 48, L"no sample yet");
    if (OutIsConsole)
        Print(L"\r  %lu.%lu s: %lu of %lu calls, %lu returned 0, %s      ", elapsed / 1000, elapsed % 1000 / 100,
              call, calls, summary->ZeroResults, szLast);
    else if (call % 10 == 0 || call == calls)
        Print(L"  %lu.%lu s: %lu of %lu calls, %lu returned 0, %s\n", elapsed / 1000, elapsed % 1000 / 100, call,
              calls, summary->ZeroResults, szLast);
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
        Enter(L"sample call (ShockproofGetAccelerometerData)");
        taken.Result = sample(&guarded.Record);
        Leave();
        taken.Record = guarded.Record;
        last = taken.Milliseconds;

        BOOL overran = FALSE;
        for (DWORD i = 0; i < GUARD_LENGTH; i++)
            overran = overran || guarded.Guard[i] != GUARD_BYTE;
        AddSample(summary, taken.Result, &guarded.Record, overran);
        if (taken.Result != 0) {
            x = static_cast<LONG>(guarded.Record.LatestAccelDataX) - summary->First.LatestZeroG_X;
            y = static_cast<LONG>(guarded.Record.LatestAccelDataY) - summary->First.LatestZeroG_Y;
        }
        if (hTrace != INVALID_HANDLE_VALUE && traced && !WriteTraceSample(hTrace, &taken)) {
            DWORD error = GetLastError();
            WCHAR szText[512];
            SystemText(error, szText, 512);
            if (OutIsConsole)
                Print(L"\n");
            Report(L"PROBLEM", L"Writing the trace failed after %lu samples: \"%s\" (error %lu). The trace keeps "
                               L"those samples, every line whole; sampling goes on.",
                   call, szText, error);
            AdviseOnTrace(error);
            traced = FALSE;
        }
        ShowProgress(call + 1, calls, last, summary, x, y);
    }
    if (OutIsConsole)
        Print(L"\n");
    *span = last;
    return traced;
}

void PrintStatistics(const SampleSummary *summary, DWORD span)
{
    Print(L"\n%lu calls", summary->Calls);
    if (summary->Calls >= 2 && span > 0) {
        DWORD rate = static_cast<DWORD>((summary->Calls - 1) * 10000ULL / span);
        Print(L" in %lu.%lu s: %lu.%lu calls/s", span / 1000, span % 1000 / 100, rate / 10, rate % 10);
    }
    DWORD share = summary->Calls == 0 ? 0 : static_cast<DWORD>(summary->ZeroResults * 1000ULL / summary->Calls);
    Print(L"; %lu returned 0 (%lu.%lu %%).\n", summary->ZeroResults, share / 10, share % 10);
    if (summary->Samples == 0)
        return;

    Print(L"\n%-22s %8s %8s %10s %9s\n", L"field", L"min", L"max", L"mean", L"spread");
    for (DWORD i = 0; i < RECORD_FIELD_COUNT; i++) {
        WCHAR szName[32];
        Widen(RecordFieldName(i), szName, 32);
        const FieldSummary *field = &summary->Field[i];
        Print(L"%-22s %8ld %8ld %10.2f %9.2f\n", szName, field->Min, field->Max, SummaryMean(summary, field),
              SummarySpread(summary, field));
    }
    const FieldSummary *calibrated[2] = {&summary->CalibratedX, &summary->CalibratedY};
    LPCWSTR names[2] = {L"calibrated x", L"calibrated y"};
    for (int i = 0; i < 2; i++)
        Print(L"%-22s %8ld %8ld %10.2f %9.2f\n", names[i], calibrated[i]->Min, calibrated[i]->Max,
              SummaryMean(summary, calibrated[i]), SummarySpread(summary, calibrated[i]));
    Print(L"(calibrated: averaged minus the first sample's zero-g, as TAMBRILO shows it)\n\n");
}

void ReportVerdicts(const SampleSummary *summary, DWORD problems)
{
    auto has = [problems](CheckExit code) { return (problems & (1u << code)) != 0; };
    if (has(CHECK_WRITES_PAST_RECORD)) {
        Report(L"PROBLEM", L"In %lu of %lu calls the library wrote past the 20-byte record it was given. TAMBRILO "
                           L"keeps that record among its own data, which such a library overwrites.",
               summary->Overruns, summary->Calls);
        Report(L"what to do", L"The library expects another record layout: install the one that fills TAMBRILO's "
                              L"20-byte record, or fix the bridge.");
    }
    if (has(CHECK_NO_SAMPLES)) {
        Report(L"PROBLEM", L"Every one of the %lu calls returned 0: the library is there but gives no readings, "
                           L"and TAMBRILO's window stays blank.",
               summary->Calls);
        Report(L"what to do", L"Check that the sensor is present and its driver or service runs; a TAMBRILO "
                              L"bridge's description above says which source it reads.");
        return;
    }

    const FieldSummary *zeroX = &summary->Field[FIELD_ZERO_G_X], *zeroY = &summary->Field[FIELD_ZERO_G_Y];
    const FieldSummary *temperature = &summary->Field[FIELD_TEMPERATURE];
    if (has(CHECK_FROZEN)) {
        Report(L"PROBLEM", L"Not one field changed over %lu samples, not even the raw values, which a live "
                           L"sensor's noise always moves: the library returns a fixed record.",
               summary->Samples);
        Report(L"what to do", L"Check that the sensor's driver runs and updates its readings; a bridge may read a "
                              L"source that has stopped. Tilting the machine during the check must move them.");
    } else if (summary->Samples >= 2) {
        Report(L"ok", L"The readings change from sample to sample.");
    }
    if (has(CHECK_ZERO_G)) {
        Report(L"PROBLEM", L"The zero-g references (X %ld..%ld, Y %ld..%ld) lie outside %ld..%ld, the middle of the "
                           L"sensor's range where it reads at rest. TAMBRILO subtracts them, so its calibrated x and y "
                           L"will be far off.",
               zeroX->Min, zeroX->Max, zeroY->Min, zeroY->Max, ZERO_G_LOW, ZERO_G_HIGH);
        Report(L"what to do", L"Recalibrate the sensor with its own utility; for a bridge, check how it scales its "
                              L"source to the sensor's 10-bit range.");
    } else {
        Report(L"ok", L"The zero-g references (X %ld..%ld, Y %ld..%ld) lie within %ld..%ld.", zeroX->Min,
               zeroX->Max, zeroY->Min, zeroY->Max, ZERO_G_LOW, ZERO_G_HIGH);
    }
    if (has(CHECK_TEMPERATURE)) {
        Report(L"PROBLEM", L"The temperature reads %ld..%ld C, outside %ld..%ld C: the field is not filled, or the "
                           L"record's layout is not the one TAMBRILO reads.",
               temperature->Min, temperature->Max, TEMPERATURE_LOW, TEMPERATURE_HIGH);
        Report(L"what to do", L"Install the sensor's own library for this machine; for a bridge, check its "
                              L"temperature source.");
    } else {
        Report(L"ok", L"The temperature reads %ld..%ld C, within %ld..%ld C.", temperature->Min, temperature->Max,
               TEMPERATURE_LOW, TEMPERATURE_HIGH);
    }
    double y = SummaryMean(summary, &summary->CalibratedY);
    if (has(CHECK_OFF_CENTRE)) {
        Report(L"PROBLEM", L"The machine was at rest (averaged X and Y spread %.2f and %.2f), yet calibrated y "
                           L"averaged %+.1f, beyond the dead zone (|y| < %ld): TAMBRILO's window would keep sliding "
                           L"%s on its own.",
               SummarySpread(summary, &summary->Field[FIELD_ACCEL_X]),
               SummarySpread(summary, &summary->Field[FIELD_ACCEL_Y]), y, DEAD_ZONE, y > 0 ? L"right" : L"left");
        Report(L"what to do", L"Start TAMBRILO (and this check) with the machine level and still: both calibrate on "
                              L"the first sample. If it was level, the sensor's zero-g Y does not match its level "
                              L"reading: recalibrate it.");
    } else if (SummaryAtRest(summary)) {
        Report(L"ok", L"At rest, calibrated y averaged %+.1f: inside the dead zone, so the window stays put.", y);
    } else {
        Report(L"note", L"The machine moved during the check (averaged Y spread %.1f), so its rest position is not "
                        L"judged; check again with the machine still to judge it.",
               SummarySpread(summary, &summary->Field[FIELD_ACCEL_Y]));
    }
}

// --describe: the first call as the program makes it, then the bridge's own
// words as they are, so that a launcher can say why there are no readings.
int DescribeAfterFirstCall(HMODULE hDll, PFN_GET_ACCELEROMETER_DATA sample, PFN_TAMBRILO_SENSOR_DESCRIBE describe)
{
    GuardedRecord guarded;
    ZeroMemory(&guarded.Record, sizeof(guarded.Record));
    Enter(L"sample call (ShockproofGetAccelerometerData)");
    BOOL sampled = sample(&guarded.Record) != 0;
    Leave();
    if (describe != NULL) {
        WCHAR szText[DESCRIPTION_LENGTH];
        Describe(describe, szText);
        int length = lstrlenW(szText);
        Report(L"bridge", L"It describes itself:");
        Print(L"%s%s", szText, length > 0 && szText[length - 1] == L'\n' ? L"" : L"\n");
    }
    if (sampled)
        Report(L"ok", L"The first call gave a sample.");
    else
        Report(L"PROBLEM", L"The first call returned 0: no sample, and TAMBRILO's window stays blank.");
    ReleaseTheLibrary(hDll);
    return Finish(sampled ? CHECK_WORKS : CHECK_NO_SAMPLES);
}

int Finish(CheckExit code)
{
    for (const ExitMeaning &meaning : ExitMeanings)
        if (meaning.Code == code)
            Print(L"\nResult: %s (exit code %d).\n", meaning.Text, code);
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
        Report(L"PROBLEM", L"Windows does not load the library: \"%s\" (error %lu), which TAMBRILO shows; it takes "
                           L"no samples.",
               szText, error);
        if (file->Missing[0] != '\0') {
            WCHAR szMissing[160];
            Widen(file->Missing, szMissing, 160);
            Report(L"", L"It needs %s, which Windows does not find.", szMissing);
        }
        Report(L"what to do", error == ERROR_MOD_NOT_FOUND
                                  ? L"A DLL that the library needs is missing: reinstall the library with everything "
                                    L"it came with (a runtime it names above belongs beside it in the system "
                                    L"folder)."
                                  : L"The library's own start-up failed or it is damaged: reinstall it, and check "
                                    L"that its sensor and driver are present.");
        return Finish(CHECK_DOES_NOT_LOAD);
    }
    // Through the generic function type, so that no compiler sees an
    // incompatible function-pointer cast.
    PFN_GET_ACCELEROMETER_DATA sample = reinterpret_cast<PFN_GET_ACCELEROMETER_DATA>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(hDll, SENSOR_EXPORT_NAME)));
    if (sample == NULL) {
        ReportMissingExport(file);
        ReleaseTheLibrary(hDll);
        return Finish(CHECK_NO_EXPORT);
    }
    WCHAR szExport[64];
    Widen(SENSOR_EXPORT_NAME, szExport, 64);
    Report(L"ok", L"Windows loads it, and it exports %s.", szExport);

    PFN_TAMBRILO_SENSOR_DESCRIBE describe = reinterpret_cast<PFN_TAMBRILO_SENSOR_DESCRIBE>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(hDll, SENSOR_DESCRIBE_EXPORT_NAME)));
    if (options->Describe)
        return DescribeAfterFirstCall(hDll, sample, describe);
    WCHAR szBefore[DESCRIPTION_LENGTH], szAfter[DESCRIPTION_LENGTH];
    if (describe != NULL) {
        Describe(describe, szBefore);
        Report(L"bridge", L"It describes itself: \"%s\"", szBefore);
    }

    HANDLE hTrace = INVALID_HANDLE_VALUE;
    if (options->RecordPath != NULL) {
        hTrace = CreateTraceFile(options->RecordPath, options->Overwrite);
        if (hTrace == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            ReleaseTheLibrary(hDll);
            // Made since the check began.
            if (error == ERROR_FILE_EXISTS) {
                Print(L"\n");
                RecordPathIsFree(options);
                return Finish(CHECK_BAD_ARGUMENTS);
            }
            WCHAR szText[512];
            SystemText(error, szText, 512);
            Report(L"PROBLEM", L"The trace %s cannot be written: \"%s\" (error %lu).", options->RecordPath, szText,
                   error);
            AdviseOnTrace(error);
            return Finish(CHECK_TRACE_NOT_WRITTEN);
        }
    }

    Print(L"\nSampling 10 times a second for %lu s%s:\n", options->Seconds,
          hTrace != INVALID_HANDLE_VALUE ? L", recording the trace" : L"");
    SampleSummary summary;
    DWORD span = 0;
    BOOL traced = TakeSamples(sample, options->Seconds, hTrace, &summary, &span);
    if (hTrace != INVALID_HANDLE_VALUE) {
        CloseHandle(hTrace);
        if (traced)
            Report(L"trace", L"%lu samples written to %s.", summary.Calls, options->RecordPath);
    }
    if (describe != NULL) {
        Describe(describe, szAfter);
        if (lstrcmpW(szBefore, szAfter) != 0)
            Report(L"bridge", L"After sampling it says: \"%s\"", szAfter);
    }

    PrintStatistics(&summary, span);
    DWORD problems = JudgeSamples(&summary);
    ReportVerdicts(&summary, problems);
    ReleaseTheLibrary(hDll);
    if (!traced)
        problems |= 1u << CHECK_TRACE_NOT_WRITTEN;
    return Finish(ExitCodeOf(problems));
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    Out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD consoleMode;
    OutIsConsole = GetConsoleMode(Out, &consoleMode);
    SetErrorMode(SEM_FAILCRITICALERRORS);

    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        Usage();
        return CHECK_BAD_ARGUMENTS;
    }
    if (options.Help) {
        Usage();
        return CHECK_WORKS;
    }
    if (options.RecordPath != NULL && !RecordPathIsFree(&options))
        return CHECK_BAD_ARGUMENTS;

    SetUnhandledExceptionFilter(ReportCrash);
    HANDLE hWatchdog = CreateThread(NULL, 0, Watchdog, NULL, 0, NULL);
    if (hWatchdog != NULL)
        CloseHandle(hWatchdog);

    Print(L"TAMBRILO sensor check of %s\n\n", SENSOR_LIBRARY_PATH);
    LibraryFile file;
    CheckExit code = CheckLibraryFile(&file);
    if (code != CHECK_WORKS)
        return Finish(code);
    return CheckLoadedLibrary(&options, &file);
}
