// The kernel's accelerometer drivers that the Linux bridge reads: which one
// TAMBRILO_SENSOR_SOURCE asks for, and how IIO devices are chosen and turned.
#pragma once

#include <windows.h>

const WCHAR SENSOR_SOURCE_VARIABLE[] = L"TAMBRILO_SENSOR_SOURCE";
const WCHAR MOUNT_MATRIX_VARIABLE[] = L"TAMBRILO_ACCEL_MOUNT_MATRIX";
// IIO devices are looked for as iio:device0 up to this number, exclusive.
const int IIO_DEVICE_LIMIT = 32;

enum LinuxSourceKind {
    LINUX_SOURCE_AUTO,          // the first found: hdaps, applesmc, lis3lv02d, then IIO
    LINUX_SOURCE_HDAPS,
    LINUX_SOURCE_APPLESMC,
    LINUX_SOURCE_LIS3LV02D,
    LINUX_SOURCE_IIO,
};

struct LinuxSourceChoice {
    LinuxSourceKind Kind;
    int IioDevice;              // the N of iio:deviceN, or -1 for any
};

// "auto", "hdaps", "applesmc", "lis3lv02d", "iio" or "iio:deviceN"; FALSE otherwise.
BOOL ParseSourceChoice(LPCWSTR text, LinuxSourceChoice *choice);

// Preference among several IIO accelerometers, lower first: the keyboard half
// moves with the machine, the display may be folded back.
int IioPreference(const char *label);

// out = matrix * in, as the kernel's mount matrix turns the sensor's axes
// into the machine's.
void ApplyMountMatrix(const double matrix[9], const double in[3], double out[3]);
