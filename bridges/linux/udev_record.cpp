// The udev database's record of a device, parsed: the sysfs "dev" file's
// device number that names it, and its "E:NAME=value" property lines.
#include "udev_record.h"

#include <string.h>

// Linux device numbers: 12 bits of major, 20 of minor.
static const DWORD MAJOR_LIMIT = 1u << 12;
static const DWORD MINOR_LIMIT = 1u << 20;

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
            memcmp(at + 2, name, nameLength) == 0) {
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
