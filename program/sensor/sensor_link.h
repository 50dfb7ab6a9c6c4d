// The program's one connection to Sensor.DLL: loading, the refresh timer,
// calibration from the first sample, the failure text, and release.
#pragma once

#include "sensor_library.h"

struct SensorLinkState {
    HMODULE hSensorDll;                                 // null unless loaded
    PFN_GET_ACCELEROMETER_DATA pfnGetAccelerometerData; // null unless resolved
    LONG CalibrationOffsetX;                            // minus the first sample's zero-g X, or 0
    LONG CalibrationOffsetY;                            // minus the first sample's zero-g Y, or 0
};

// Samples are taken only while both the handle and the entry are set.
extern SensorLinkState SensorLink;

const UINT_PTR REFRESH_TIMER_ID = 32760;
const UINT REFRESH_INTERVAL_MS = 100;

// Text shown once at the next paint, then emptied; terminator included.
const int MESSAGE_LINE_LENGTH = 1024;
extern WCHAR MessageLine[MESSAGE_LINE_LENGTH];
// All of its units to zero.
void EmptyMessageLine(void);

void StartSensorLink(HWND hWnd);
void StopSensorLink(HWND hWnd);
LPWSTR FormatSystemError(LPWSTR szBuff, DWORD cchBuff);
