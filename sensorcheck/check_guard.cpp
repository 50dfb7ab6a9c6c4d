// The guard around the calls into the library: the watchdog and crash report
// that end the check, the record's guard bytes, the description's fenced buffer.
#include "check_guard.h"

#include "check_output.h"

#include <strsafe.h>

namespace {

// A call into the library that takes longer than this is taken for hung.
const DWORD CALL_LIMIT_MS = 5000;
// Bytes behind the record that a library must leave alone.
const DWORD GUARD_LENGTH = 16;
const BYTE GUARD_BYTE = 0xA5;

// What the main thread is doing inside the library (NULL when it is not in
// there), since when, and the bridge's words of the moment; read by the
// watchdog and the crash report.
LPCWSTR volatile InLibrary;
volatile DWORD InLibrarySince;
const BridgeWords *volatile InLibraryWords;

LibraryKind KindOf(const BridgeWords *words)
{
    return words != NULL ? words->Kind : LIBRARY_UNDESCRIBED;
}

// The description's buffer, its last unit just before a page that may not be
// touched (and one before it); set up at the first description.
LPWSTR DescriptionBuffer;
const BYTE *NoAccessAfter;
DWORD PageSize;

struct GuardedRecord {
    SensorRecord Record;
    BYTE Guard[GUARD_LENGTH];
};

// Ends the check with its verdict when a call into the library does not
// return: the main thread cannot be got back from it.
DWORD WINAPI Watchdog(LPVOID)
{
    for (;;) {
        Sleep(100);
        LPCWSTR what = InLibrary;
        if (what != NULL && GetTickCount() - InLibrarySince > CALL_LIMIT_MS) {
            const BridgeWords *words = InLibraryWords;
            LPCWSTR advice = words != NULL ? words->Advice : L"";
            WriteText(L"\n");
            Report(MSG_LABEL_PROBLEM, MSG_HANGS, what, CALL_LIMIT_MS / 1000);
            ReportWhatToDo(&advice, AdviceForLibrary(MSG_HANGS_ADVICE, KindOf(words)));
            // Not ExitProcess: that would call into the hung library again.
            TerminateProcess(GetCurrentProcess(), static_cast<UINT>(Finish(CHECK_HANGS)));
        }
    }
}

// Whether a fault touched the page after the description's buffer.
BOOL PastTheDescription(const EXCEPTION_RECORD *record)
{
    if (NoAccessAfter == NULL || record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION ||
        record->NumberParameters < 2)
        return FALSE;
    const BYTE *address = reinterpret_cast<const BYTE *>(record->ExceptionInformation[1]);
    return address >= NoAccessAfter && address < NoAccessAfter + PageSize;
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
    if (PastTheDescription(info->ExceptionRecord)) {
        Report(NO_LABEL, MSG_DESCRIPTION_OVERRUN, BRIDGE_DESCRIPTION_LENGTH);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_DESCRIPTION_OVERRUN_ADVICE);
    } else {
        Report(MSG_LABEL_WHAT_TO_DO, AdviceForLibrary(MSG_CRASHES_ADVICE, KindOf(InLibraryWords)));
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(Finish(CHECK_CRASHES)));
    return EXCEPTION_EXECUTE_HANDLER;
}

// Pages for the buffer with one that may not be touched on either side, the
// buffer's end at the second one's start; NULL when the system gives none.
LPWSTR GuardedDescriptionBuffer(void)
{
    if (DescriptionBuffer != NULL)
        return DescriptionBuffer;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    PageSize = system.dwPageSize;
    const DWORD bytes = BRIDGE_DESCRIPTION_LENGTH * sizeof(WCHAR);
    const DWORD room = (bytes + PageSize - 1) / PageSize * PageSize;
    BYTE *base = static_cast<BYTE *>(VirtualAlloc(NULL, room + 2 * PageSize, MEM_RESERVE | MEM_COMMIT,
                                                  PAGE_READWRITE));
    DWORD old;
    if (base == NULL || !VirtualProtect(base, PageSize, PAGE_NOACCESS, &old) ||
        !VirtualProtect(base + PageSize + room, PageSize, PAGE_NOACCESS, &old))
        return NULL;
    NoAccessAfter = base + PageSize + room;
    DescriptionBuffer = reinterpret_cast<LPWSTR>(base + PageSize + room - bytes);
    return DescriptionBuffer;
}

} // namespace

void StartGuard(void)
{
    SetUnhandledExceptionFilter(ReportCrash);
    HANDLE hWatchdog = CreateThread(NULL, 0, Watchdog, NULL, 0, NULL);
    if (hWatchdog != NULL)
        CloseHandle(hWatchdog);
}

void Enter(MessageKey what, const BridgeWords *words)
{
    // Written only while no call is in the library, read only while one is.
    static WCHAR text[160];
    WCHAR name[64];
    if (MultiByteToWideChar(CP_ACP, 0, what == MSG_IN_DESCRIPTION ? SENSOR_DESCRIBE_EXPORT_NAME : SENSOR_EXPORT_NAME,
                            -1, name, 64) == 0)
        name[0] = L'\0';
    StringCchPrintfW(text, 160, Say(what), name);
    InLibrarySince = GetTickCount();
    InLibraryWords = words;
    InLibrary = text;
}

void Leave(void)
{
    InLibrary = NULL;
}

HMODULE LoadTheLibrary(void)
{
    Enter(MSG_IN_START_UP, NULL);
    HMODULE hDll = LoadLibraryW(SENSOR_LIBRARY_PATH);
    DWORD error = GetLastError();
    Leave();
    SetLastError(error);
    return hDll;
}

void ReleaseTheLibrary(HMODULE hDll)
{
    Enter(MSG_IN_RELEASE, NULL);
    FreeLibrary(hDll);
    Leave();
}

void Describe(PFN_TAMBRILO_SENSOR_DESCRIBE describe, LPWSTR szText)
{
    szText[0] = L'\0';
    LPWSTR buffer = GuardedDescriptionBuffer();
    if (buffer == NULL)
        return;
    ZeroMemory(buffer, BRIDGE_DESCRIPTION_LENGTH * sizeof(WCHAR));
    Enter(MSG_IN_DESCRIPTION, NULL);
    DWORD length = describe(buffer, BRIDGE_DESCRIPTION_LENGTH);
    Leave();
    if (length >= BRIDGE_DESCRIPTION_LENGTH)
        length = BRIDGE_DESCRIPTION_LENGTH - 1;
    CopyMemory(szText, buffer, length * sizeof(WCHAR));
    szText[length] = L'\0';
}

LONG TakeOneSample(PFN_GET_ACCELEROMETER_DATA sample, SensorRecord *record, const BridgeWords *words,
                   BOOL *overran)
{
    GuardedRecord guarded;
    ZeroMemory(&guarded.Record, sizeof(guarded.Record));
    FillMemory(guarded.Guard, GUARD_LENGTH, GUARD_BYTE);
    Enter(MSG_IN_SAMPLE_CALL, words);
    LONG result = sample(&guarded.Record);
    Leave();
    *record = guarded.Record;
    *overran = FALSE;
    for (DWORD i = 0; i < GUARD_LENGTH; i++)
        *overran = *overran || guarded.Guard[i] != GUARD_BYTE;
    return result;
}
