// The interface of the closed sensor library Sensor.DLL: the record that its
// export fills, the export's calling form, and where the library is found.
#pragma once

#include <windows.h>
#include <stddef.h>

// One sample, exactly as the library lays it out (little-endian, natural alignment).
struct SensorRecord {
    LONG PresentState;          // 0: stable, non-zero: unstable
    WORD LatestRawAccelDataX;
    WORD LatestRawAccelDataY;
    WORD LatestAccelDataX;      // average over 40 ms
    WORD LatestAccelDataY;      // average over 40 ms
    signed char Temperature;
    BYTE Unused13;              // filled by the library, never read
    WORD LatestZeroG_X;         // X value at zero acceleration
    WORD LatestZeroG_Y;         // Y value at zero acceleration
    BYTE Unused18[2];           // filled by the library, never read
};

static_assert(sizeof(SensorRecord) == 20, "SensorRecord must be 20 bytes");
static_assert(offsetof(SensorRecord, PresentState) == 0, "PresentState offset");
static_assert(offsetof(SensorRecord, LatestRawAccelDataX) == 4, "LatestRawAccelDataX offset");
static_assert(offsetof(SensorRecord, LatestRawAccelDataY) == 6, "LatestRawAccelDataY offset");
static_assert(offsetof(SensorRecord, LatestAccelDataX) == 8, "LatestAccelDataX offset");
static_assert(offsetof(SensorRecord, LatestAccelDataY) == 10, "LatestAccelDataY offset");
static_assert(offsetof(SensorRecord, Temperature) == 12, "Temperature offset");
static_assert(offsetof(SensorRecord, LatestZeroG_X) == 14, "LatestZeroG_X offset");
static_assert(offsetof(SensorRecord, LatestZeroG_Y) == 16, "LatestZeroG_Y offset");

// Fills *record and returns non-zero, or returns zero when there is no sample.
// WINAPI: the library removes the argument from the stack.
typedef LONG (WINAPI *PFN_GET_ACCELEROMETER_DATA)(SensorRecord *record);

// A fixed absolute path: the library is never looked for anywhere else. The
// installer reads it from here, and puts a bridge there only where none is.
const WCHAR SENSOR_LIBRARY_PATH[] = L"C:\\WINDOWS\\system32\\Sensor.DLL";
const char SENSOR_EXPORT_NAME[] = "ShockproofGetAccelerometerData";
