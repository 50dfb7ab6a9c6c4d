// Reading Linux files from inside Wine: under the root that TAMBRILO_SYSFS_ROOT
// names, through \\?\unix\ paths or, where those fail, drive Z:.
#pragma once

#include <windows.h>

#include "bridge_problem.h"

const WCHAR SYSFS_ROOT_VARIABLE[] = L"TAMBRILO_SYSFS_ROOT";
// A Unix path, terminator included; the Windows form adds a short prefix.
const DWORD LINUX_PATH_LENGTH = 512;
// The longest value text read, terminator included; a longer file is no value.
const DWORD SYSFS_TEXT_LENGTH = 256;

struct LinuxFiles {
    WCHAR Root[LINUX_PATH_LENGTH];  // Unix path without its final '/'; empty for "/"
    LPCWSTR Prefix;                 // L"\\\\?\\unix" or L"Z:"
};

// Takes the root from the environment and finds a way to it; FALSE with a
// problem text when the root is no absolute path or cannot be reached.
BOOL FindLinuxFiles(LinuxFiles *files, BridgeProblem *problem);
// `path` is absolute as on the machine ("/sys/..."); it is looked for under the root.
BOOL LinuxFileExists(const LinuxFiles *files, LPCWSTR path);
// "/tmp/tree/sys/..." as the user would look for it.
void FullLinuxPath(const LinuxFiles *files, LPCWSTR path, LPWSTR full, DWORD capacity);

struct SysfsFile {
    HANDLE Handle;                  // INVALID_HANDLE_VALUE while closed
    WCHAR Path[LINUX_PATH_LENGTH];  // as FullLinuxPath gives it, for problem texts
};

void InitialiseSysfsFile(SysfsFile *file);
BOOL OpenSysfsFile(const LinuxFiles *files, LPCWSTR path, SysfsFile *file, BridgeProblem *problem);
// The file's text from its start, as a fresh read of a sysfs file gives the
// current value; FALSE for an empty or too long text and for NUL bytes.
BOOL ReadSysfsText(SysfsFile *file, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem);
void CloseSysfsFile(SysfsFile *file);
// TRUE when the open file was removed or replaced since it was opened (its
// name no longer leads to it), or is not open: then it is to be opened again.
BOOL SysfsFileGone(SysfsFile *file);
// Open, read, close.
BOOL ReadSysfsFileOnce(const LinuxFiles *files, LPCWSTR path, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem);
