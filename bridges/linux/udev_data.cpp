// The udev database's record of a device (/run/udev/data/c<major>:<minor>,
// one "E:NAME=value" line a property): parsing it, and reading a sensor's.
#include "udev_data.h"

#include "bridge_source.h"

#include <string.h>
#include <strsafe.h>

// Linux device numbers: 12 bits of major, 20 of minor.
static const DWORD MAJOR_LIMIT = 1u << 12;
static const DWORD MINOR_LIMIT = 1u << 20;
static const WCHAR UDEV_DATA[] = L"/run/udev/data";

// Read on the sampler thread only.
static char Data[UDEV_DATA_LENGTH];

// Decimal digits below the limit; returns the text after them, or NULL.
static const char *ReadNumber(const char *at, DWORD limit, DWORD *value)
{
    DWORD number = 0;
    const char *start = at;
    for (; *at >= '0' && *at <= '9'; at++) {
        number = number * 10 + static_cast<DWORD>(*at - '0');
        if (number >= limit)
            return NULL;
    }
    if (at == start)
        return NULL;
    *value = number;
    return at;
}

BOOL ParseDeviceNumber(const char *text, DWORD *major, DWORD *minor)
{
    DWORD first;
    DWORD second;
    const char *at = ReadNumber(text, MAJOR_LIMIT, &first);
    if (at == NULL || *at != ':')
        return FALSE;
    at = ReadNumber(at + 1, MINOR_LIMIT, &second);
    if (at == NULL)
        return FALSE;
    if (*at == '\n')
        at++;
    if (*at != '\0')
        return FALSE;
    *major = first;
    *minor = second;
    return TRUE;
}

BOOL FindUdevProperty(const char *data, DWORD length, const char *name, char *value, DWORD capacity)
{
    DWORD nameLength = static_cast<DWORD>(lstrlenA(name));
    for (DWORD line = 0; line < length;) {
        DWORD end = line;
        while (end < length && data[end] != '\n')
            end++;
        // "E:" + name + "=" at the line's start.
        const char *at = data + line;
        DWORD size = end - line;
        if (size >= nameLength + 3 && at[0] == 'E' && at[1] == ':' && at[2 + nameLength] == '=' &&
            CompareStringA(LOCALE_INVARIANT, 0, at + 2, static_cast<int>(nameLength), name,
                           static_cast<int>(nameLength)) == CSTR_EQUAL) {
            DWORD valueLength = size - nameLength - 3;
            const char *start = at + nameLength + 3;
            if (valueLength >= capacity || memchr(start, '\0', valueLength) != NULL)
                return FALSE;
            CopyMemory(value, start, valueLength);
            value[valueLength] = '\0';
            return TRUE;
        }
        line = end + 1;
    }
    return FALSE;
}

// The file's whole text into Data; its length, or -1 when it cannot be read
// or is longer than the buffer.
static int ReadWhole(const LinuxFiles *files, LPCWSTR path, UdevState *state)
{
    SysfsFile file;
    InitialiseSysfsFile(&file);
    WCHAR problem[BRIDGE_PROBLEM_LENGTH];
    if (!OpenSysfsFile(files, path, &file, problem)) {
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
    WCHAR problem[BRIDGE_PROBLEM_LENGTH];
    DWORD major;
    DWORD minor;
    if (!ReadSysfsFileOnce(files, path, text, problem) || !ParseDeviceNumber(text, &major, &minor))
        return;
    StringCchPrintfW(path, LINUX_PATH_LENGTH, L"%s/c%lu:%lu", UDEV_DATA, static_cast<unsigned long>(major),
                     static_cast<unsigned long>(minor));
    FullLinuxPath(files, path, sensor->Path, LINUX_PATH_LENGTH);
    int length = ReadWhole(files, path, &sensor->State);
    if (length < 0)
        return;
    if (!FindUdevProperty(Data, static_cast<DWORD>(length), "ACCEL_MOUNT_MATRIX", sensor->Matrix, SYSFS_TEXT_LENGTH))
        sensor->Matrix[0] = '\0';
    if (!FindUdevProperty(Data, static_cast<DWORD>(length), "ACCEL_LOCATION", sensor->Location, SYSFS_TEXT_LENGTH))
        sensor->Location[0] = '\0';
}

LPCWSTR UdevStateText(UdevState state)
{
    static LPCWSTR const TEXTS[] = {L"no device number", L"not there", L"cannot be read", L"too long to be read",
                                    L"read"};
    return TEXTS[state];
}
