// Fuzz target: the sysfs file parsers on any text: integers, decimals, and
// tuples of each length; an accepted integer or tuple reads back the same.
#include "sysfs_values.h"

#include <math.h>
#include <stdint.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    char again[64];
    LONG value, readBack;
    if (ParseSysfsInteger(text.c_str(), &value)) {
        snprintf(again, sizeof(again), "%d\n", static_cast<int>(value));
        if (!ParseSysfsInteger(again, &readBack) || readBack != value)
            abort();
    }
    double decimal;
    if (ParseSysfsDecimal(text.c_str(), &decimal) && !isfinite(decimal))
        abort();
    for (int count = 0; count <= 4; count++) {
        LONG values[4], readValues[4];
        if (!ParseSysfsTuple(text.c_str(), values, count))
            continue;
        if (count < 1 || count > 3)
            abort();
        int used = snprintf(again, sizeof(again), "(%d", static_cast<int>(values[0]));
        for (int i = 1; i < count; i++)
            used += snprintf(again + used, sizeof(again) - used, ",%d", static_cast<int>(values[i]));
        snprintf(again + used, sizeof(again) - used, ")\n");
        if (!ParseSysfsTuple(again, readValues, count) || memcmp(values, readValues, count * sizeof(LONG)) != 0)
            abort();
    }
    return 0;
}
