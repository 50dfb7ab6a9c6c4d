// The device that the Linux bridge has open: its directory under the sysfs root,
// its data files and the files it read, shared by the drivers of every kind.
#include "linux_device.h"

#include "bridge_source.h"
#include "linux_problems.h"
#include "slow_devices.h"
#include "sysfs_values.h"

#include <strsafe.h>

// Holds the one open device in statics, so that drivers can name files relative to its directory.
// FindDeviceFiles must fill the root and SetDeviceDirectory the directory before a file is looked
// up. Values that change seldom are read by opening and closing their file each time, while the
// data files stay open from OpenDeviceData on and are renewed by ReopenDeviceData. Names reach the
// description only through NoteDeviceFile.
static const DWORD FILE_LIST_LENGTH = 320;

// Owned by the sampler thread, as every driver's state is.
static LinuxFiles Files;
static WCHAR Directory[LINUX_PATH_LENGTH];
static WCHAR FileList[FILE_LIST_LENGTH];
// Starts zeroed: closing and SysfsFileGone both take a NULL handle as a file not open, so no
// set-up is needed.
static SysfsFile Data[DEVICE_DATA_LIMIT];
// Borrowed from the caller and read again at each reopening, so the array must outlive the open
// device.
static LPCWSTR const *DataNames;
static int DataCount;

void ResetDevice(void)
{
    CloseDeviceData();
    // With a count of 0 a reopening does nothing, so the old DataNames is not read. The root in
    // Files is kept.
    DataCount = 0;
    Directory[0] = L'\0';
    FileList[0] = L'\0';
}

BOOL FindDeviceFiles(BridgeProblem *problem)
{
    return FindLinuxFiles(&Files, problem);
}

const LinuxFiles *DeviceFiles(void)
{
    return &Files;
}

void SetDeviceDirectory(LPCWSTR directory)
{
    StringCchCopyW(Directory, LINUX_PATH_LENGTH, directory);
}

LPCWSTR DeviceDirectory(void)
{
    return Directory;
}

static void InDirectory(LPCWSTR name, LPWSTR path)
{
    // The result is still without the root, which the linux_files functions put in front
    // themselves.
    StringCchPrintfW(path, LINUX_PATH_LENGTH, L"%s/%s", Directory, name);
}

void FullDevicePath(LPCWSTR name, LPWSTR full, DWORD capacity)
{
    WCHAR path[LINUX_PATH_LENGTH];
    InDirectory(name, path);
    FullLinuxPath(&Files, path, full, capacity);
}

void NoteDeviceFile(LPCWSTR name)
{
    // Compares whole entries, not parts of the list: with "in_accel_scale" noted, "scale" is still
    // added.
    for (LPCWSTR at = FileList; *at != L'\0';) {
        LPCWSTR end = at;
        while (*end != L'\0' && *end != L',')
            end++;
        if (CompareStringW(LOCALE_INVARIANT, 0, at, static_cast<int>(end - at), name, -1) == CSTR_EQUAL)
            return;
        // Steps over the comma and the blank that the append below puts between names.
        at = *end == L',' ? end + 2 : end;
    }
    if (FileList[0] != L'\0')
        StringCchCatW(FileList, FILE_LIST_LENGTH, L", ");
    StringCchCatW(FileList, FILE_LIST_LENGTH, name);
}

LPCWSTR NotedDeviceFiles(void)
{
    return FileList;
}

BOOL DeviceFileExists(LPCWSTR name)
{
    WCHAR path[LINUX_PATH_LENGTH];
    InDirectory(name, path);
    return LinuxFileExists(&Files, path);
}

LPCWSTR FirstDeviceFile(LPCWSTR const *names, int count)
{
    for (int i = 0; i < count; i++) {
        if (DeviceFileExists(names[i]))
            return names[i];
    }
    return NULL;
}

BOOL ReadDeviceText(LPCWSTR name, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem)
{
    WCHAR path[LINUX_PATH_LENGTH];
    InDirectory(name, path);
    return ReadSysfsFileOnce(&Files, path, text, problem);
}

void DeviceFileMalformed(LPCWSTR name, LPCWSTR wanted, BridgeProblem *problem)
{
    WCHAR full[LINUX_PATH_LENGTH];
    FullDevicePath(name, full, LINUX_PATH_LENGTH);
    SayBridgeProblem(problem, &LINUX_FILE_MALFORMED, full, wanted);
}

BOOL ReadDeviceDecimal(LPCWSTR name, double *value, BridgeProblem *problem)
{
    char text[SYSFS_TEXT_LENGTH];
    if (!ReadDeviceText(name, text, problem))
        return FALSE;
    if (!ParseSysfsDecimal(text, value)) {
        DeviceFileMalformed(name, L"a number", problem);
        return FALSE;
    }
    return TRUE;
}

BOOL OpenDeviceData(LPCWSTR const *names, int count, BridgeProblem *problem)
{
    // The reopening skips files that are still good, so without this the previous device's handles
    // would stay in use under the new names.
    CloseDeviceData();
    DataNames = names;
    DataCount = count < DEVICE_DATA_LIMIT ? count : DEVICE_DATA_LIMIT;
    return ReopenDeviceData(problem);
}

BOOL ReopenDeviceData(BridgeProblem *problem)
{
    for (int i = 0; i < DataCount; i++) {
        if (!SysfsFileGone(&Data[i]))
            continue;
        // Frees the handle of a removed file before the opening overwrites it; for a slot never
        // opened this does nothing.
        CloseSysfsFile(&Data[i]);
        WCHAR path[LINUX_PATH_LENGTH];
        InDirectory(DataNames[i], path);
        if (!OpenSysfsFile(&Files, path, &Data[i], problem)) {
            // All or none: after one failure every file is closed, but the names and count remain,
            // so a later call tries them all again.
            CloseDeviceData();
            return FALSE;
        }
    }
    return TRUE;
}

BOOL ReadDeviceData(int index, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem)
{
    return ReadSysfsText(&Data[index], text, problem);
}

void CloseDeviceData(void)
{
    // Goes through every slot whatever DataCount says, so a device with fewer files leaves none of
    // its predecessor's open. Closing twice is harmless, as the first marks the handle invalid.
    for (int i = 0; i < DEVICE_DATA_LIMIT; i++)
        CloseSysfsFile(&Data[i]);
}

void DescribeDevice(LPCWSTR title, LPCWSTR lines, LPWSTR text, DWORD capacity)
{
    WCHAR full[LINUX_PATH_LENGTH];
    FullLinuxPath(&Files, Directory, full, LINUX_PATH_LENGTH);
    StringCchPrintfW(text, capacity, L"source: %s at %s (through %s)\nfiles: %s\n%s", title, full, Files.Prefix,
                     FileList[0] != L'\0' ? FileList : L"none", lines);
}

BOOL ReadDeviceRate(LPCWSTR name, DWORD *rateHz, BridgeAdvice *advice, BridgeProblem *problem)
{
    // Noted before the read, so the description lists the file even when reading it fails.
    NoteDeviceFile(name);
    double rate;
    if (!ReadDeviceDecimal(name, &rate, problem))
        return FALSE;
    *rateHz = DeviceRateFrom(rate);
    // Cleared before the early return, so a fast enough device does not keep advice from an
    // earlier call.
    ClearBridgeAdvice(advice);
    if (*rateHz >= BRIDGE_LOWEST_RATE_HZ)
        return TRUE;
    WCHAR available[64];
    StringCchPrintfW(available, 64, L"%s_available", name);
    char text[SYSFS_TEXT_LENGTH];
    // The rate itself is already read, so trouble with the list of rates must not reach the
    // caller's problem or fail the call.
    BridgeProblem ignored;
    double raiseTo = BRIDGE_LOWEST_RATE_HZ;
    // Without a list of its own, or with one that reads wrong, the advice names the lowest rate.
    if (DeviceFileExists(available) && ReadDeviceText(available, text, &ignored) &&
        ChooseRaisedRate(text, BRIDGE_LOWEST_RATE_HZ, &raiseTo))
        NoteDeviceFile(available);
    WCHAR path[LINUX_PATH_LENGTH];
    FullDevicePath(name, path, LINUX_PATH_LENGTH);
    FormatRateAdvice(*rateHz, path, raiseTo, advice);
    return TRUE;
}
