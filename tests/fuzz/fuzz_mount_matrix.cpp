// Fuzz target: the mount-matrix parser on any text, as sysfs files and
// TAMBRILO_ACCEL_MOUNT_MATRIX give it; an accepted matrix holds nine finite numbers.
#include "sysfs_values.h"

#include <math.h>
#include <stdint.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    double matrix[9];
    if (!ParseMountMatrix(text.c_str(), matrix))
        return 0;
    for (double value : matrix)
        if (!isfinite(value))
            abort();
    MountMatrixUsable(matrix);
    return 0;
}
