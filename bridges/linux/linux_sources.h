// The Linux bridge's sources: the table of driver kinds, which one
// TAMBRILO_SENSOR_SOURCE asks for, and the source that the sampler reads.
#pragma once

#include <windows.h>

#include "linux_drivers.h"
#include "source_choice.h"

const WCHAR SENSOR_SOURCE_VARIABLE[] = L"TAMBRILO_SENSOR_SOURCE";
const WCHAR MOUNT_MATRIX_VARIABLE[] = L"TAMBRILO_ACCEL_MOUNT_MATRIX";

// The kinds in the order that "auto" tries them.
extern const LinuxDriver *const LINUX_DRIVERS[];
extern const int LINUX_DRIVER_COUNT;

struct LinuxSourceChoice {
    const LinuxDriver *Driver;  // NULL for "auto": the first kind found
    int Device;                 // the N of iio:deviceN, or -1 for any
};

// "auto", a kind's name ("hdaps", "iio") or "iio:deviceN"; FALSE otherwise.
BOOL ParseSourceChoice(LPCWSTR text, LinuxSourceChoice *choice);
