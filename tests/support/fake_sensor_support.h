// The tests' use of the fake Windows Sensor API: registered for the current
// user while a test program runs, removed again when it ends.
#pragma once

#include "fake_sensor_control.h"

// Only under Wine, which has no Sensor API: on Windows the registration would
// take the place of the machine's own.
bool FakeSensorApiAllowed();

// Registers bin/FakeSensorApi.dll under CLSID_SensorManager (and the property
// bag's class) and starts from a reset channel: no sensors, no failures.
// Returns false when the registry refused.
bool UseFakeSensorApi();
