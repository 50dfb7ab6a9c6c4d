// The device that the Linux bridge has open: its directory under the sysfs root,
// its data files and the files it read, shared by the drivers of every kind.
#pragma once

#include <windows.h>

#include "linux_files.h"

// The most data files a device reads for one reading: x, y and z.
const int DEVICE_DATA_LIMIT = 3;

// Forgets the device: no directory, no files noted, data files closed.
void ResetDevice(void);
// Finds the sysfs root; FALSE with a problem text when it cannot be reached.
BOOL FindDeviceFiles(BridgeProblem *problem);
const LinuxFiles *DeviceFiles(void);

// The device's directory, as on the machine ("/sys/devices/platform/hdaps").
void SetDeviceDirectory(LPCWSTR directory);
LPCWSTR DeviceDirectory(void);
// The directory as the user would look for it, under the root.
void FullDevicePath(LPCWSTR name, LPWSTR full, DWORD capacity);

// Notes a file of the device for the description, each once, in the order first used.
void NoteDeviceFile(LPCWSTR name);
// The files noted, apart by ", "; empty when none.
LPCWSTR NotedDeviceFiles(void);

BOOL DeviceFileExists(LPCWSTR name);
// The first of the names that exists in the directory, or NULL.
LPCWSTR FirstDeviceFile(LPCWSTR const *names, int count);
BOOL ReadDeviceText(LPCWSTR name, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem);
BOOL ReadDeviceDecimal(LPCWSTR name, double *value, BridgeProblem *problem);
// "<path> does not hold <wanted>".
void DeviceFileMalformed(LPCWSTR name, LPCWSTR wanted, BridgeProblem *problem);

// The files read at every reading, kept open between readings; the names
// stay the caller's. The reopening opens again those that were removed or
// replaced meanwhile (SysfsFileGone).
BOOL OpenDeviceData(LPCWSTR const *names, int count, BridgeProblem *problem);
BOOL ReopenDeviceData(BridgeProblem *problem);
BOOL ReadDeviceData(int index, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem);
void CloseDeviceData(void);

// Reads the device's rate file `name` (noting it) into *rateHz, as
// DeviceRateFrom gives it, and for a slow device the advice to raise it,
// naming a rate from `name`_available where the device has that file; FALSE
// with a problem when the file holds no number.
BOOL ReadDeviceRate(LPCWSTR name, DWORD *rateHz, BridgeAdvice *advice, BridgeProblem *problem);

// "source: <title> at <directory> (through <prefix>)", the files noted, then
// the driver's own lines.
void DescribeDevice(LPCWSTR title, LPCWSTR lines, LPWSTR text, DWORD capacity);
