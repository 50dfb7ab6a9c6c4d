// The readout: ten text lines from one sensor sample, drawn on every paint of
// the main window, and the line height that spaces them.
#pragma once

#include <windows.h>
#include "../sensor/sensor_library.h"

const int READOUT_LEFT_X = 15;
const int READOUT_START_Y = 20;
const int READOUT_LINE_COUNT = 10;
const int READOUT_TEXT_LENGTH = 1024;

// The vertical step between readout lines, fixed once at window creation.
extern LONG LineHeight;

void MeasureLineHeight(HWND hWnd);

// Formats line `line` (1 to 10) of a sample whose calibrated values are x, y.
// Returns the length in UTF-16 units, terminator excluded.
int FormatReadoutLine(LPWSTR szString, int line, const SensorRecord *sensorData, LONG x, LONG y);

void DrawSensorReadout(HWND hWnd, HDC hdc);
