// The udev database's record of an accelerometer: read from
// /run/udev/data/c<major>:<minor> under the sysfs root, for its matrix and place.
#pragma once

#include <windows.h>

#include "linux_files.h"

// The most of a database file that is read; a longer one is not used.
const DWORD UDEV_DATA_LENGTH = 16384;

enum UdevState {
    UDEV_NO_NUMBER,             // the device's "dev" file is missing or malformed
    UDEV_NOT_THERE,             // no database file for that number
    UDEV_UNREADABLE,            // it cannot be opened or read
    UDEV_TOO_LONG,              // longer than UDEV_DATA_LENGTH
    UDEV_READ,
};

// What the database holds for an accelerometer; a property not there is empty.
struct UdevSensor {
    UdevState State;
    WCHAR Path[LINUX_PATH_LENGTH];      // the database file as the user would look for it
    char Matrix[SYSFS_TEXT_LENGTH];     // ACCEL_MOUNT_MATRIX
    char Location[SYSFS_TEXT_LENGTH];   // ACCEL_LOCATION
};

// Reads the record of the device in `directory` ("/sys/bus/iio/devices/iio:device0").
// A database missing or unreadable is no error: the state says so.
void ReadUdevSensor(const LinuxFiles *files, LPCWSTR directory, UdevSensor *sensor);
// "read", "not there" and so on, for the description.
LPCWSTR UdevStateText(UdevState state);
