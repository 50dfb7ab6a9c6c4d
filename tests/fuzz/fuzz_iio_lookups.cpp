// Fuzz target: the IIO lookups on any texts, as the mount-matrix variable, udev's
// record and sysfs give them (three parts apart by a 0x01 byte, "-" for one absent).
#include "iio_lookups.h"
#include "sysfs_values.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string all(reinterpret_cast<const char *>(data), size);
    std::string parts[3];
    size_t at = 0;
    for (int i = 0; i < 3; i++) {
        size_t end = i < 2 ? all.find('\x01', at) : std::string::npos;
        parts[i] = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? all.size() : end + 1;
    }
    const char *texts[3];
    for (int i = 0; i < 3; i++)
        texts[i] = parts[i] == "-" ? NULL : parts[i].c_str();

    double matrix[9];
    MatrixOrigin origin = MATRIX_FROM_NOWHERE;
    BOOL good = PickMountMatrix(texts[0], texts[1], texts[2], matrix, &origin);
    // The first text present is the one that holds.
    static const MatrixOrigin ORIGINS[3] = {MATRIX_FROM_VARIABLE, MATRIX_FROM_UDEV, MATRIX_FROM_SYSFS};
    MatrixOrigin first = MATRIX_FROM_NOWHERE;
    for (int i = 2; i >= 0; i--)
        if (texts[i] != NULL)
            first = ORIGINS[i];
    if (origin != first)
        abort();
    if (good) {
        for (double value : matrix)
            if (!isfinite(value))
                abort();
        if (!MountMatrixUsable(matrix))
            abort();
    }

    SensorPlace place = SENSOR_PLACE_BASE;
    PlaceOrigin from = PickSensorPlace(texts[0], texts[1], texts[2], &place);
    if ((from == PLACE_FROM_NOWHERE) != (place == SENSOR_PLACE_UNKNOWN))
        abort();
    IioFrame(IsHidSensorHub(parts[0].c_str()), place, origin);
    return 0;
}
