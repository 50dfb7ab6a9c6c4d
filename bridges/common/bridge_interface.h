// What a TAMBRILO bridge exports beside ShockproofGetAccelerometerData: a short
// text that says which source it reads, what went wrong last and what to do.
#pragma once

#include <windows.h>

// Fills text with at most capacity units, terminator included (cut when it does
// not fit; nothing written for capacity 0) and returns the units written
// before the terminator. Safe to call from any thread, before or after samples.
typedef DWORD (WINAPI *PFN_TAMBRILO_SENSOR_DESCRIBE)(LPWSTR text, DWORD capacity);

const char SENSOR_DESCRIBE_EXPORT_NAME[] = "TambriloSensorDescribe";

// The description is lines ended by \n; the one that begins with this, where
// the bridge knows the fix for its problem, says in a sentence what to do.
const WCHAR BRIDGE_ADVICE_PREFIX[] = L"advice: ";
