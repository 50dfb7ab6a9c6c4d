// The udev database's record of an accelerometer: read from
// /run/udev/data/c<major>:<minor> under the sysfs root, for its matrix and place.
#include "udev_data.h"

#include "bridge_source.h"
#include "udev_record.h"

#include <strsafe.h>

// Goes from a device's sysfs directory to its udev record: ReadUdevSensor takes the number from
// the "dev" file, ReadWhole loads the matching database file into the shared Data buffer, and the
// two properties are copied out into the caller's UdevSensor. Each call overwrites Data, so
// nothing may keep a pointer into it.
static const WCHAR UDEV_DATA[] = L"/run/udev/data";

// Read on the sampler thread only.
static char Data[UDEV_DATA_LENGTH];

// The file's whole text into Data; its length, or -1 when it cannot be read
// or is longer than the buffer.
static int ReadWhole(const LinuxFiles *files, LPCWSTR path, UdevState *state)
{
    SysfsFile file;
    InitialiseSysfsFile(&file);
    BridgeProblem problem;
    // The problem text is dropped; only the state tells a missing file from one that would not
    // open.
    if (!OpenSysfsFile(files, path, &file, &problem)) {
        *state = LinuxFileExists(files, path) ? UDEV_UNREADABLE : UDEV_NOT_THERE;
        return -1;
    }
    DWORD total = 0;
    *state = UDEV_READ;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Handle, Data + total, UDEV_DATA_LENGTH - total, &got, NULL)) {
            *state = UDEV_UNREADABLE;
            break;
        }
        total += got;
        if (got == 0)
            break;
        // A full buffer counts as too long, so at most 16383 bytes are accepted. Without this stop
        // the next read would ask for 0 bytes and look like the file's end.
        if (total == UDEV_DATA_LENGTH) {
            *state = UDEV_TOO_LONG;
            break;
        }
    }
    CloseSysfsFile(&file);
    return *state == UDEV_READ ? static_cast<int>(total) : -1;
}

void ReadUdevSensor(const LinuxFiles *files, LPCWSTR directory, UdevSensor *sensor)
{
    sensor->State = UDEV_NO_NUMBER;
    sensor->Path[0] = L'\0';
    sensor->Matrix[0] = '\0';
    sensor->Location[0] = '\0';
    WCHAR path[LINUX_PATH_LENGTH];
    StringCchPrintfW(path, LINUX_PATH_LENGTH, L"%s/dev", directory);
    char text[SYSFS_TEXT_LENGTH];
    BridgeProblem problem;
    DWORD major;
    DWORD minor;
    if (!ReadSysfsFileOnce(files, path, text, &problem) || !ParseDeviceNumber(text, &major, &minor))
        return;
    StringCchPrintfW(path, LINUX_PATH_LENGTH, L"%s/c%lu:%lu", UDEV_DATA, static_cast<unsigned long>(major),
                     static_cast<unsigned long>(minor));
    // Set before the file is read, so the path can be shown even when the record is missing or
    // unreadable.
    FullLinuxPath(files, path, sensor->Path, LINUX_PATH_LENGTH);
    int length = ReadWhole(files, path, &sensor->State);
    if (length < 0)
        return;
    // Data gets no terminator, so the search depends on the length passed.
    if (!FindUdevProperty(Data, static_cast<DWORD>(length), "ACCEL_MOUNT_MATRIX", sensor->Matrix, SYSFS_TEXT_LENGTH))
        sensor->Matrix[0] = '\0';
    if (!FindUdevProperty(Data, static_cast<DWORD>(length), "ACCEL_LOCATION", sensor->Location, SYSFS_TEXT_LENGTH))
        sensor->Location[0] = '\0';
}

LPCWSTR UdevStateText(UdevState state)
{
    // The texts stand in the order of UdevState, which indexes them; a new state needs its text at
    // the same place.
    static LPCWSTR const TEXTS[] = {L"no device number", L"not there", L"cannot be read", L"too long to be read",
                                    L"read"};
    return TEXTS[state];
}
