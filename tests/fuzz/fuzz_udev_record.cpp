// Fuzz target: the udev record's parsing on any bytes, as a database file and a
// sysfs "dev" file give them; a value found is one line's, without NUL, in its room.
#include "udev_record.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    // The same bytes as a record of exactly their length, as the bridge reads one.
    static const char *const NAMES[] = {"ACCEL_MOUNT_MATRIX", "ACCEL_LOCATION", ""};
    static const DWORD ROOMS[] = {1, 5, 256};
    for (const char *name : NAMES) {
        for (DWORD room : ROOMS) {
            std::string record(bytes, size);
            char value[256];
            memset(value, 'x', sizeof(value));
            if (!FindUdevProperty(record.data(), static_cast<DWORD>(record.size()), name, value, room))
                continue;
            size_t length = strnlen(value, room);
            if (length >= room || memchr(value, '\n', length) != NULL ||
                record.find(std::string("E:") + name + "=" + value) == std::string::npos)
                abort();
        }
    }
    std::string text(bytes, size);
    DWORD major = 0;
    DWORD minor = 0;
    if (ParseDeviceNumber(text.c_str(), &major, &minor) && (major >= 4096 || minor >= 1048576))
        abort();
    return 0;
}
