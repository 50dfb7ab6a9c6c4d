// The kinds of accelerometer driver that the Linux bridge reads, one entry each
// in one table: how each is found, opened, read, described and closed.
#pragma once

#include <windows.h>

#include "bridge_source.h"

struct PlatformSource;

struct LinuxDriver {
    LPCWSTR Name;                       // as TAMBRILO_SENSOR_SOURCE names it
    const PlatformSource *Platform;     // a platform driver's data, else NULL
    // The device of this kind that is there, from the one asked for (its
    // number, or -1 for any); -1 with a problem text when there is none.
    int (*Discover)(const LinuxDriver *driver, int wanted, BridgeProblem *problem);
    // Opens that device under the shared state (linux_device.h), reads what
    // changes seldom and says what the sampler needs.
    BOOL (*Open)(const LinuxDriver *driver, int device, BridgeSourceInfo *info, BridgeProblem *problem);
    // One reading on the machine's axes; `refresh` asks to read again what
    // changes seldom (rest, temperature), after the data files were opened again.
    BridgeRead (*Read)(BOOL refresh, BridgeReading *reading, BridgeProblem *problem);
    // "source: ..." and the lines after it, after an open that got as far as
    // a device, and the advice for the device as it is (a slow one's rate).
    void (*Describe)(LPWSTR text, DWORD capacity, BridgeAdvice *advice);
    void (*Close)(void);
    // For the advice when no device is there: the kernel module that makes
    // one, and the chips it makes one for.
    LPCWSTR Module;
    LPCWSTR Chips;
};

extern const LinuxDriver HDAPS_DRIVER;
extern const LinuxDriver APPLESMC_DRIVER;
extern const LinuxDriver LIS3LV02D_DRIVER;
extern const LinuxDriver IIO_DRIVER;
