// The readout: takes one sample per paint, draws its ten lines at x = 15, one
// line height apart, and hands the calibrated y to the tilt-follow step.
#include "readout.h"

#include "tilt_follow.h"
#include "../sensor/sensor_link.h"

LONG LineHeight;

// Fallback when the system fixed font's metrics cannot be read: the usual
// height of that font at 96 dpi, so the lines still stand apart.
static const LONG FALLBACK_LINE_HEIGHT = 16;

static const WCHAR *const ReadoutFormats[READOUT_LINE_COUNT] = {
    L"PresentState         [%d] 0:stable non-zero:unstable",
    L"LatestRawAccelDataX  [%d]",
    L"LatestRawAccelDataY  [%d]",
    L"LatestAccelDataX     [%d] (average in 40ms)",
    L"LatestAccelDataY     [%d] (average in 40ms)",
    L"Temperature(\u6E29\u5EA6)    [%d]",   // 温度: temperature
    L"LatestZeroG_X        [%d]",
    L"LatestZeroG_Y        [%d]",
    L"x    [%d]         ",
    L"y    [%d]         ",
};

void MeasureLineHeight(HWND hWnd)
{
    HDC hdc = GetDC(hWnd);
    SelectObject(hdc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICW tm;
    if (GetTextMetricsW(hdc, &tm))
        LineHeight = tm.tmHeight + tm.tmExternalLeading;
    else
        LineHeight = FALLBACK_LINE_HEIGHT;
    ReleaseDC(hWnd, hdc);
}

int FormatReadoutLine(LPWSTR szString, int line, const SensorRecord *sensorData, LONG x, LONG y)
{
    // Unsigned 16-bit fields widen by zero-extension, the temperature by sign.
    int value = 0;
    switch (line) {
    case 1: value = sensorData->PresentState; break;
    case 2: value = sensorData->LatestRawAccelDataX; break;
    case 3: value = sensorData->LatestRawAccelDataY; break;
    case 4: value = sensorData->LatestAccelDataX; break;
    case 5: value = sensorData->LatestAccelDataY; break;
    case 6: value = sensorData->Temperature; break;
    case 7: value = sensorData->LatestZeroG_X; break;
    case 8: value = sensorData->LatestZeroG_Y; break;
    case 9: value = x; break;
    case 10: value = y; break;
    default: szString[0] = L'\0'; return 0;
    }
    return wsprintfW(szString, ReadoutFormats[line - 1], value);
}

void DrawSensorReadout(HWND hWnd, HDC hdc)
{
    LONG step = LineHeight;
    int left = READOUT_LEFT_X;
    int position = READOUT_START_Y;

    if (SensorLink.hSensorDll == NULL)
        return;
    if (SensorLink.pfnGetAccelerometerData == NULL)
        return;

    SensorRecord sensorData;
    if (SensorLink.pfnGetAccelerometerData(&sensorData) == 0)
        return;

    LONG x = static_cast<LONG>(sensorData.LatestAccelDataX) + SensorLink.CalibrationOffsetX;
    LONG y = static_cast<LONG>(sensorData.LatestAccelDataY) + SensorLink.CalibrationOffsetY;

    WCHAR szString[READOUT_TEXT_LENGTH];
    for (int line = 1; line <= READOUT_LINE_COUNT; line++) {
        FormatReadoutLine(szString, line, &sensorData, x, y);
        position += step;
        TextOutW(hdc, left, position, szString, lstrlenW(szString));
    }

    FollowTilt(hWnd, y);
}
