// What the Linux bridge looks up for an IIO accelerometer, as pure functions:
// its place, which mount matrix holds, its frame, its files, its machine axes.
#pragma once

#include <windows.h>

// Where the sensor sits: the keyboard half moves with the machine, the
// display may be folded back.
enum SensorPlace {
    SENSOR_PLACE_UNKNOWN,
    SENSOR_PLACE_BASE,
    SENSOR_PLACE_DISPLAY,
};

enum PlaceOrigin {
    PLACE_FROM_NOWHERE,
    PLACE_FROM_UDEV,            // ACCEL_LOCATION
    PLACE_FROM_LABEL,           // the kernel's "label"
    PLACE_FROM_LOCATION,        // the kernel's "location"
};

// "accel-base", "base" and "accel-display", "display", "lid", with the
// kernel's newline or none; anything else is no place.
SensorPlace ParseSensorPlace(const char *text);
// The first of udev's, the label's and the location's texts that names a
// place (NULL for one that is absent); PLACE_FROM_NOWHERE when none does.
PlaceOrigin PickSensorPlace(const char *udev, const char *label, const char *location, SensorPlace *place);
// Lower first: the base, then the display, then a sensor without a place.
int PlacePreference(SensorPlace place);

enum MatrixOrigin {
    MATRIX_FROM_NOWHERE,        // identity
    MATRIX_FROM_VARIABLE,       // TAMBRILO_ACCEL_MOUNT_MATRIX
    MATRIX_FROM_UDEV,           // ACCEL_MOUNT_MATRIX
    MATRIX_FROM_SYSFS,          // the device's mount matrix file
};

// The first of the variable's, udev's and the sysfs file's texts that is
// present (not NULL) holds; it must be nine numbers, each row about 1 long,
// else FALSE with `origin` naming the one at fault. None present: identity.
BOOL PickMountMatrix(const char *variable, const char *udev, const char *sysfs, double matrix[9],
                     MatrixOrigin *origin);

// out = matrix * in, as a mount matrix turns the sensor's axes into the machine's.
void ApplyMountMatrix(const double matrix[9], const double in[3], double out[3]);

// The longest IIO attribute name, terminator included.
const int IIO_NAME_LENGTH = 40;
// Where an axis' attribute ("scale", "offset") may be, in the order looked
// at: the axis' own ("in_accel_y_scale"), the shared one ("in_accel_scale"),
// the device's ("scale").
void IioAttributeNames(LPCWSTR attribute, int axis, WCHAR names[3][IIO_NAME_LENGTH]);

// m/s^2 in one g.
const double STANDARD_GRAVITY = 9.80665;
// A scale (m/s^2 a raw count) is an accelerometer's where 1 g is this many raw
// counts: fewer make no tilt seen, more than a 32-bit raw value holds make no
// g read. An offset (raw counts) is one where it is at most this many g, the
// widest range of the accelerometers in laptops and tablets.
const double IIO_FEWEST_COUNTS_A_G = 2.0;
const double IIO_MOST_COUNTS_A_G = 1e9;
const double IIO_WIDEST_OFFSET_G = 16.0;
// The raw counts of 1 g at that scale.
double IioCountsPerG(double scale);
// FALSE for a scale of 0 or less, or outside those bounds.
BOOL IioScaleUsable(double scale);
// FALSE where the offset is more than that many g at that scale.
BOOL IioOffsetUsable(double offset, double scale);

// How a sensor's values read once its mount matrix is applied.
enum SensorFrame {
    // The kernel's: the specific force, +1 g up at rest (base flat: z +1 g;
    // display upright: y +1 g), as MEMS chips' drivers give it.
    SENSOR_FRAME_KERNEL,
    // Gravity, as HID sensor hubs and the Windows Sensor API report it and as
    // udev's matrices leave a display's sensor: -1 g on z lying flat.
    SENSOR_FRAME_GRAVITY,
    // Gravity as a closed display would read it (y and z turned round), as
    // udev's matrices leave a sensor in the base.
    SENSOR_FRAME_GRAVITY_CLOSED_LID,
};

// The IIO name of a HID sensor hub's accelerometer ("accel_3d").
BOOL IsHidSensorHub(const char *name);
// The variable's matrix gives the kernel's frame; udev's gives gravity; the
// device's own, or none, leaves the source's: gravity for a hub, else the kernel's.
SensorFrame IioFrame(BOOL hidHub, SensorPlace place, MatrixOrigin origin);
// The reading in the kernel's frame.
void ToKernelFrame(SensorFrame frame, const double in[3], double out[3]);

// The turn about the hinge that takes a display's sensor to the base: from a
// reading at rest (kernel's frame), its cosine and sine; none when the
// display's y and z carry too little of the 1 g to tell.
void HingeTurn(const double rest[3], double turn[2]);
// The machine's X (front edge lower), Y (right side lower) and Z (up) from a
// reading in the kernel's frame, turned about the hinge by `turn` first.
void MachineAxes(const double force[3], const double turn[2], double machine[3]);
