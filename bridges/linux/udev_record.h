// The udev database's record of a device, parsed: the sysfs "dev" file's
// device number that names it, and its "E:NAME=value" property lines.
#pragma once

#include <windows.h>

// A sysfs "dev" file's "major:minor" ("243:1\n"), as decimal numbers.
BOOL ParseDeviceNumber(const char *text, DWORD *major, DWORD *minor);
// The value of the property `name` in `length` bytes of a database file:
// the first line "E:<name>=<value>", the value up to the line's end; FALSE
// when there is none, or its value holds a NUL or does not fit `capacity`.
BOOL FindUdevProperty(const char *data, DWORD length, const char *name, char *value, DWORD capacity);
