// The sensor check's verdicts on the library file: missing, not a 32-bit DLL
// (one row per kind of file), not loaded by Windows, without the export.
#include "check_reports.h"

#include "check_guard.h"
#include "check_output.h"
#include "check_result.h"
#include "check_text.h"

#include <strsafe.h>

namespace {

// The path as the user is told it: on 64-bit Windows with the file that it
// really names in SysWOW64 beside it.
LPCWSTR UserPath(void)
{
    static WCHAR szPath[2 * MAX_PATH + 64];
    WCHAR szReal[MAX_PATH];
    WhereTheLibraryIs(szReal, MAX_PATH);
    if (lstrcmpiW(szReal, SENSOR_LIBRARY_PATH) == 0)
        return SENSOR_LIBRARY_PATH;
    StringCchPrintfW(szPath, ARRAYSIZE(szPath), Say(MSG_PATH_ON_64BIT), SENSOR_LIBRARY_PATH, szReal);
    return szPath;
}

// A bridge that sits beside the check, the one for this system (the Linux
// bridge under Wine), with the command that puts it at the path.
void ReportBridgeBeside(void)
{
    WCHAR szFolder[MAX_PATH], szBridge[MAX_PATH + 32], szReal[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, szFolder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    while (length > 0 && szFolder[length - 1] != L'\\')
        length--;
    if (length == 0)
        return;
    szFolder[length - 1] = L'\0';
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    BOOL wine = ntdll != NULL && GetProcAddress(ntdll, "wine_get_version") != NULL;
    LPCWSTR name = wine ? L"SensorBridgeLinux.dll" : L"SensorBridgeWindows.dll";
    if (FAILED(StringCchPrintfW(szBridge, ARRAYSIZE(szBridge), L"%s\\%s", szFolder, name)) ||
        GetFileAttributesW(szBridge) == INVALID_FILE_ATTRIBUTES)
        return;
    WhereTheLibraryIs(szReal, MAX_PATH);
    WCHAR szShown[MAX_PATH];
    PrintableLine(szFolder, lstrlenW(szFolder), szShown, MAX_PATH);
    Report(NO_LABEL, MSG_BRIDGE_BESIDE, name, szShown, name, szReal);
}

// A list of names from the file, with a word for the ones left out.
void WidenList(const char *list, BOOL cut, LPWSTR szWide, DWORD cchWide)
{
    Widen(list, szWide, cchWide);
    if (cut)
        StringCchCatW(szWide, cchWide, Say(MSG_AND_MORE));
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

void SayNotProgramFile(const LibraryFile *file)
{
    WCHAR szStart[64] = L"";
    for (DWORD i = 0; i < file->StartLength; i++) {
        size_t used = lstrlenW(szStart);
        StringCchPrintfW(szStart + used, 64 - used, i == 0 ? L"%02X" : L" %02X", file->Start[i]);
    }
    if (file->Size == 0)
        Report(MSG_LABEL_PROBLEM, MSG_FILE_EMPTY, UserPath());
    else
        Report(MSG_LABEL_PROBLEM, MSG_FILE_NOT_PE, UserPath(), file->Size, szStart);
}

// A file of a kind that the program cannot load: what it is, what Windows
// answers, what to do; each ends the check with CHECK_NOT_32BIT_DLL.
struct WrongKind {
    ImageKind Kind;
    void (*SayWhatItIs)(const LibraryFile *file);
    MessageKey Advice;
};
const WrongKind WRONG_KINDS[] = {
    {IMAGE_NOT_PE, SayNotProgramFile, MSG_FILE_NOT_PE_ADVICE},
    {IMAGE_64BIT,
     [](const LibraryFile *file) {
         Report(MSG_LABEL_PROBLEM, MSG_FILE_64BIT, UserPath(), MachineName(file->Machine));
     },
     MSG_FILE_64BIT_ADVICE},
    {IMAGE_OTHER_MACHINE,
     [](const LibraryFile *file) {
         Report(MSG_LABEL_PROBLEM, MSG_FILE_OTHER_MACHINE, UserPath(), file->Machine);
     },
     MSG_FILE_OTHER_MACHINE_ADVICE},
    {IMAGE_NOT_DLL, [](const LibraryFile *) { Report(MSG_LABEL_PROBLEM, MSG_FILE_NOT_DLL, UserPath()); },
     MSG_FILE_NOT_DLL_ADVICE},
};

} // namespace

CheckExit CheckLibraryFile(LibraryFile *file)
{
    if (!InspectLibraryFile(SENSOR_LIBRARY_PATH, file)) {
        if (file->Error == ERROR_FILE_NOT_FOUND || file->Error == ERROR_PATH_NOT_FOUND) {
            Report(MSG_LABEL_PROBLEM, MSG_NO_FILE, UserPath());
            ReportWindowsAnswer();
            // One way to put it right: the 64-bit folder's, where it has the library.
            if (!ReportNative64BitFolder()) {
                Report(MSG_LABEL_WHAT_TO_DO, MSG_NO_FILE_ADVICE, UserPath());
                ReportBridgeBeside();
            }
            return CHECK_NO_LIBRARY;
        }
        WCHAR szText[512];
        SystemText(file->Error, szText, 512);
        Report(MSG_LABEL_NOTE, MSG_FILE_UNREADABLE, UserPath(), szText, file->Error);
        return CHECK_WORKS;
    }

    if (file->Implausible != PLAUSIBLE) {
        // In ImplausiblePart's order.
        const MessageKey parts[] = {MESSAGE_COUNT, MSG_PART_BYTES, MSG_PART_SECTIONS, MSG_PART_IMPORTED_DLLS,
                                    MSG_PART_EXPORTED_NAMES};
        WCHAR szCount[32];
        GroupedNumber(file->ImplausibleCount, szCount, 32);
        // Not loaded, not even to hear Windows' answer: loading such a file can take minutes.
        Report(MSG_LABEL_PROBLEM, MSG_FILE_IMPLAUSIBLE, UserPath(), szCount, Say(parts[file->Implausible]));
        Report(MSG_LABEL_WHAT_TO_DO, MSG_FILE_NOT_PE_ADVICE);
        return CHECK_NOT_32BIT_DLL;
    }
    for (const WrongKind &wrong : WRONG_KINDS) {
        if (wrong.Kind != file->Kind)
            continue;
        wrong.SayWhatItIs(file);
        ReportWindowsAnswer();
        Report(MSG_LABEL_WHAT_TO_DO, wrong.Advice);
        ReportBridgeBeside();
        return CHECK_NOT_32BIT_DLL;
    }
    WCHAR szSize[32];
    GroupedNumber(file->Size, szSize, 32);
    Report(MSG_LABEL_OK, MSG_FILE_OK, szSize);
    return CHECK_WORKS;
}

void ReportDoesNotLoad(const LibraryFile *file)
{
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
        Report(MSG_LABEL_WHAT_TO_DO, MSG_NOT_SENSOR_LIBRARY_ADVICE, UserPath());
        ReportBridgeBeside();
    }
}
