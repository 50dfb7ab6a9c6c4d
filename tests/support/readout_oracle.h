// The ten readout lines as the user should read them and where they stand,
// worked out apart from the program's formatter, for every test that checks them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "sensor/sensor_library.h"

// The field that line 1 to 8 shows, read from the record's bytes at the
// library's offsets (little-endian): the 32-bit state and the temperature
// signed, the 16-bit values unsigned.
long long ReadoutField(const SensorRecord &record, int line);

// Line 1 to 10 showing `number`: its label, the number in brackets, its tail.
std::wstring ReadoutLineWith(int line, long long number);

// The ten lines of a sample shown with the calibrated x and y, top to bottom.
std::vector<std::wstring> ReadoutLines(const SensorRecord &record, LONG x, LONG y);

// Where TextOutW puts line 1 to 10, for lines `lineHeight` apart.
POINT ReadoutLinePlace(int line, LONG lineHeight);
