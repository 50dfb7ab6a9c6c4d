// What the Linux bridge looks up for an IIO accelerometer, as pure functions:
// its place, which mount matrix holds, its frame, its files, its machine axes.
#include "iio_lookups.h"

#include "sysfs_values.h"

#include <math.h>
#include <strsafe.h>

// Turns texts and numbers already read from an IIO device into what a driver needs to interpret
// its readings, keeping no state between calls. PickMountMatrix comes before IioFrame, which
// chooses the frame by the origin it reports. A raw reading in g then goes through
// ApplyMountMatrix, ToKernelFrame and MachineAxes, the last with a turn that HingeTurn took from a
// rest reading in the kernel's frame.
static const WCHAR AXIS_LETTERS[] = L"xyz";

// The text is the word, with blanks and a newline after it or none.
static BOOL IsWord(const char *text, const char *word)
{
    // A text shorter than the word fails at its own terminator, so nothing past its end is read.
    for (; *word != '\0'; text++, word++) {
        if (*text != *word)
            return FALSE;
    }
    for (; *text != '\0'; text++) {
        if (*text != '\n' && *text != ' ' && *text != '\t')
            return FALSE;
    }
    return TRUE;
}

SensorPlace ParseSensorPlace(const char *text)
{
    static const char *const BASE[] = {"accel-base", "base"};
    static const char *const DISPLAY[] = {"accel-display", "display", "lid"};
    for (const char *word : BASE) {
        if (IsWord(text, word))
            return SENSOR_PLACE_BASE;
    }
    for (const char *word : DISPLAY) {
        if (IsWord(text, word))
            return SENSOR_PLACE_DISPLAY;
    }
    return SENSOR_PLACE_UNKNOWN;
}

PlaceOrigin PickSensorPlace(const char *udev, const char *label, const char *location, SensorPlace *place)
{
    const char *const texts[3] = {udev, label, location};
    static const PlaceOrigin ORIGINS[3] = {PLACE_FROM_UDEV, PLACE_FROM_LABEL, PLACE_FROM_LOCATION};
    // A text that is present but names no place does not end the search, unlike in
    // PickMountMatrix, where the first one present decides.
    for (int i = 0; i < 3; i++) {
        if (texts[i] == NULL)
            continue;
        *place = ParseSensorPlace(texts[i]);
        if (*place != SENSOR_PLACE_UNKNOWN)
            return ORIGINS[i];
    }
    *place = SENSOR_PLACE_UNKNOWN;
    return PLACE_FROM_NOWHERE;
}

int PlacePreference(SensorPlace place)
{
    return place == SENSOR_PLACE_BASE ? 0 : (place == SENSOR_PLACE_DISPLAY ? 1 : 2);
}

BOOL PickMountMatrix(const char *variable, const char *udev, const char *sysfs, double matrix[9],
                     MatrixOrigin *origin)
{
    const char *const texts[3] = {variable, udev, sysfs};
    static const MatrixOrigin ORIGINS[3] = {MATRIX_FROM_VARIABLE, MATRIX_FROM_UDEV, MATRIX_FROM_SYSFS};
    for (int i = 0; i < 3; i++) {
        if (texts[i] == NULL)
            continue;
        *origin = ORIGINS[i];
        // Parsed into a local first, so a refused text leaves the caller's matrix as it was, with
        // only the origin set.
        double parsed[9];
        if (!ParseMountMatrix(texts[i], parsed) || !MountMatrixUsable(parsed))
            return FALSE;
        CopyMemory(matrix, parsed, sizeof(parsed));
        return TRUE;
    }
    static const double IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CopyMemory(matrix, IDENTITY, sizeof(IDENTITY));
    *origin = MATRIX_FROM_NOWHERE;
    return TRUE;
}

void ApplyMountMatrix(const double matrix[9], const double in[3], double out[3])
{
    // The matrix is stored row by row. `in` and `out` must be different arrays, since out[0] is
    // written before the later rows read in[0].
    for (int row = 0; row < 3; row++)
        out[row] = matrix[3 * row] * in[0] + matrix[3 * row + 1] * in[1] + matrix[3 * row + 2] * in[2];
}

void IioAttributeNames(LPCWSTR attribute, int axis, WCHAR names[3][IIO_NAME_LENGTH])
{
    StringCchPrintfW(names[0], IIO_NAME_LENGTH, L"in_accel_%c_%s", AXIS_LETTERS[axis], attribute);
    StringCchPrintfW(names[1], IIO_NAME_LENGTH, L"in_accel_%s", attribute);
    StringCchCopyW(names[2], IIO_NAME_LENGTH, attribute);
}

double IioCountsPerG(double scale)
{
    return STANDARD_GRAVITY / scale;
}

BOOL IioScaleUsable(double scale)
{
    // The test above 0 comes first and keeps the division from a zero scale. A scale of 0.00980665
    // gives 1000 counts a g and passes; 9.80665 gives 1 and fails.
    return scale > 0.0 && IioCountsPerG(scale) >= IIO_FEWEST_COUNTS_A_G && IioCountsPerG(scale) <= IIO_MOST_COUNTS_A_G;
}

BOOL IioOffsetUsable(double offset, double scale)
{
    return fabs(offset * scale / STANDARD_GRAVITY) <= IIO_WIDEST_OFFSET_G;
}

// A display whose y and z carry less than this at rest stands on its side.
static const double LEAST_HINGE_G = 0.5;

BOOL IsHidSensorHub(const char *name)
{
    return IsWord(name, "accel_3d");
}

SensorFrame IioFrame(BOOL hidHub, SensorPlace place, MatrixOrigin origin)
{
    if (origin == MATRIX_FROM_VARIABLE)
        return SENSOR_FRAME_KERNEL;
    // A sensor without a known place is treated as a display's here.
    if (origin == MATRIX_FROM_UDEV)
        return place == SENSOR_PLACE_BASE ? SENSOR_FRAME_GRAVITY_CLOSED_LID : SENSOR_FRAME_GRAVITY;
    return hidHub ? SENSOR_FRAME_GRAVITY : SENSOR_FRAME_KERNEL;
}

void ToKernelFrame(SensorFrame frame, const double in[3], double out[3])
{
    // Indexed by the SensorFrame value, so the rows must stay in the enum's order.
    static const double SIGNS[3][3] = {{1, 1, 1}, {-1, -1, -1}, {-1, 1, 1}};
    for (int axis = 0; axis < 3; axis++)
        out[axis] = SIGNS[frame][axis] * in[axis];
}

void HingeTurn(const double rest[3], double turn[2])
{
    // Dividing by the length makes a pure turn even when the rest reading is not exactly 1 g. A
    // display upright at rest, y 1 and z 0, gives cosine 0 and sine 1, and MachineAxes then puts
    // that y on the machine's Z as 1.
    double length = sqrt(rest[1] * rest[1] + rest[2] * rest[2]);
    turn[0] = length < LEAST_HINGE_G ? 1.0 : rest[2] / length;
    turn[1] = length < LEAST_HINGE_G ? 0.0 : rest[1] / length;
}

void MachineAxes(const double force[3], const double turn[2], double machine[3])
{
    machine[0] = turn[0] * force[1] - turn[1] * force[2];
    machine[1] = -force[0];
    machine[2] = turn[1] * force[1] + turn[0] * force[2];
}
