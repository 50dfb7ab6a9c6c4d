// Reading Linux files from inside Wine: under the root that TAMBRILO_SYSFS_ROOT
// names, through \\?\unix\ paths or, where those fail, drive Z:.
#include "linux_files.h"

#include "bridge_advice.h"
#include "bridge_interface.h"
#include "bridge_source.h"
#include "linux_problems.h"

#include <string.h>
#include <strsafe.h>

static const WCHAR UNIX_PREFIX[] = L"\\\\?\\unix";
static const WCHAR DRIVE_Z_PREFIX[] = L"Z:";
// A Windows path: the prefix and the Unix path with its '/' turned around.
static const DWORD WINDOWS_PATH_LENGTH = LINUX_PATH_LENGTH + 16;

static BOOL WindowsPath(const LinuxFiles *files, LPCWSTR prefix, LPCWSTR path, LPWSTR out)
{
    if (FAILED(StringCchPrintfW(out, WINDOWS_PATH_LENGTH, L"%s%s%s", prefix, files->Root, path)))
        return FALSE;
    for (WCHAR *c = out; *c != L'\0'; c++) {
        if (*c == L'/')
            *c = L'\\';
    }
    return TRUE;
}

static BOOL ReachesRoot(LinuxFiles *files, LPCWSTR prefix)
{
    WCHAR path[WINDOWS_PATH_LENGTH];
    if (!WindowsPath(files, prefix, L"/", path))
        return FALSE;
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL FindLinuxFiles(LinuxFiles *files, BridgeProblem *problem)
{
    WCHAR root[LINUX_PATH_LENGTH];
    DWORD length = GetEnvironmentVariableW(SYSFS_ROOT_VARIABLE, root, LINUX_PATH_LENGTH);
    if (length == 0)
        StringCchCopyW(root, LINUX_PATH_LENGTH, L"/");
    if (length >= LINUX_PATH_LENGTH || root[0] != L'/') {
        SayBridgeProblem(problem, &LINUX_ROOT_NOT_ABSOLUTE, SYSFS_ROOT_VARIABLE,
                         static_cast<unsigned long>(LINUX_PATH_LENGTH));
        return FALSE;
    }
    size_t end = lstrlenW(root);
    while (end > 0 && root[end - 1] == L'/')
        root[--end] = L'\0';
    StringCchCopyW(files->Root, LINUX_PATH_LENGTH, root);

    files->Prefix = UNIX_PREFIX;
    if (ReachesRoot(files, UNIX_PREFIX))
        return TRUE;
    files->Prefix = DRIVE_Z_PREFIX;
    if (ReachesRoot(files, DRIVE_Z_PREFIX))
        return TRUE;
    SayBridgeProblem(problem, &LINUX_ROOT_UNREACHABLE, files->Root, UNIX_PREFIX, DRIVE_Z_PREFIX);
    return FALSE;
}

BOOL LinuxFileExists(const LinuxFiles *files, LPCWSTR path)
{
    WCHAR windowsPath[WINDOWS_PATH_LENGTH];
    return WindowsPath(files, files->Prefix, path, windowsPath) &&
           GetFileAttributesW(windowsPath) != INVALID_FILE_ATTRIBUTES;
}

void FullLinuxPath(const LinuxFiles *files, LPCWSTR path, LPWSTR full, DWORD capacity)
{
    StringCchPrintfW(full, capacity, L"%s%s", files->Root, path);
}

void InitialiseSysfsFile(SysfsFile *file)
{
    file->Handle = INVALID_HANDLE_VALUE;
    file->Path[0] = L'\0';
}

BOOL OpenSysfsFile(const LinuxFiles *files, LPCWSTR path, SysfsFile *file, BridgeProblem *problem)
{
    FullLinuxPath(files, path, file->Path, LINUX_PATH_LENGTH);
    WCHAR windowsPath[WINDOWS_PATH_LENGTH];
    if (!WindowsPath(files, files->Prefix, path, windowsPath)) {
        SayBridgeProblem(problem, &LINUX_PATH_TOO_LONG, file->Path);
        return FALSE;
    }
    // Shared in every way: the tree may be rewritten, renamed or removed
    // while the bridge holds it.
    file->Handle = CreateFileW(windowsPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file->Handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // Wine refuses a directory so too: that is no permission to give.
        DWORD attributes = GetFileAttributesW(windowsPath);
        BOOL directory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (error == ERROR_ACCESS_DENIED && !directory) {
            SayBridgeProblem(problem, &LINUX_FILE_DENIED, file->Path, static_cast<unsigned long>(error));
            SetBridgeAdvice(&problem->Advice, BRIDGE_ADVICE_LINUX_PERMISSION, BRIDGE_ADVICE_TEXT_LINUX_PERMISSION,
                            file->Path, file->Path);
            AddBridgeAdviceArgument(&problem->Advice, BRIDGE_ADVICE_ARG_FILE, file->Path);
        } else {
            SayBridgeProblem(problem, &LINUX_FILE_UNOPENED, file->Path, static_cast<unsigned long>(error));
        }
        return FALSE;
    }
    return TRUE;
}

BOOL ReadSysfsText(SysfsFile *file, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem)
{
    // From the start, as sysfs gives a fresh value there; a file without a
    // position (a FIFO) reads on from where it is. Not through an OVERLAPPED
    // offset: with one, Wine posts a completion for every read, a round trip
    // to the wineserver. One byte more than a value may have tells a too
    // long file.
    DWORD got = 0;
    LARGE_INTEGER start = {};
    SetFilePointerEx(file->Handle, start, NULL, FILE_BEGIN);
    if (!ReadFile(file->Handle, text, SYSFS_TEXT_LENGTH, &got, NULL)) {
        DWORD error = GetLastError();
        // The end of an empty file, not a failure.
        if (error != ERROR_HANDLE_EOF) {
            // Wine's word for EBUSY: a driver refuses the read while its device is otherwise in use.
            SayBridgeProblem(problem, error == ERROR_BUSY ? &LINUX_FILE_BUSY : &LINUX_FILE_UNREAD, file->Path,
                             static_cast<unsigned long>(error));
            return FALSE;
        }
        got = 0;
    }
    const BridgeProblemKind *wrong = NULL;
    if (got == 0)
        wrong = &LINUX_FILE_EMPTY;
    else if (got >= SYSFS_TEXT_LENGTH)
        wrong = &LINUX_FILE_TOO_LONG;
    else if (memchr(text, '\0', got) != NULL)
        wrong = &LINUX_FILE_NUL;
    if (wrong != NULL) {
        SayBridgeProblem(problem, wrong, file->Path);
        return FALSE;
    }
    text[got] = '\0';
    return TRUE;
}

void CloseSysfsFile(SysfsFile *file)
{
    // A file never opened may still hold its zero initial value.
    if (file->Handle != INVALID_HANDLE_VALUE && file->Handle != NULL)
        CloseHandle(file->Handle);
    file->Handle = INVALID_HANDLE_VALUE;
}

BOOL SysfsFileGone(SysfsFile *file)
{
    if (file->Handle == INVALID_HANDLE_VALUE || file->Handle == NULL)
        return TRUE;
    // From the open file itself, without a round trip to the wineserver, as
    // opening it again by its name would take.
    FILE_STANDARD_INFO info;
    if (!GetFileInformationByHandleEx(file->Handle, FileStandardInfo, &info, sizeof(info)))
        return TRUE;
    return info.NumberOfLinks == 0 || info.DeletePending;
}

BOOL ReadSysfsFileOnce(const LinuxFiles *files, LPCWSTR path, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem)
{
    SysfsFile file;
    InitialiseSysfsFile(&file);
    if (!OpenSysfsFile(files, path, &file, problem))
        return FALSE;
    BOOL read = ReadSysfsText(&file, text, problem);
    CloseSysfsFile(&file);
    return read;
}
