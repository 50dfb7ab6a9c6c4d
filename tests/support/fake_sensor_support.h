// The tests' use of the fake Windows Sensor API: registered for the current
// user while a test program runs, removed again when it ends.
#pragma once

#include "fake_sensor_control.h"

// Registers bin/FakeSensorApi.dll under CLSID_SensorManager (and the property
// bag's class) and starts from a reset channel: no sensors, no failures.
// Returns false when the registry refused.
bool UseFakeSensorApi();
