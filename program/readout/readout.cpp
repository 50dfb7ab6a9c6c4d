// The readout: takes one sample per paint, draws its ten lines at x = 15, one
// line height apart, and hands the calibrated y to the tilt-follow step.
#include "readout.h"

#include "tilt_follow.h"
#include "../sensor/record_fields.h"
#include "../sensor/sensor_link.h"
#include "../sensor/sensor_rules.h"

LONG LineHeight;

// Fallback when the system fixed font's metrics cannot be read: the usual
// height of that font at 96 dpi, so the lines still stand apart.
static const LONG FALLBACK_LINE_HEIGHT = 16;

// The calibrated x and y, after the record's fields.
enum ReadoutValue { READOUT_X = RECORD_FIELD_COUNT, READOUT_Y, READOUT_VALUE_COUNT };

// Each line's format and the value that it shows.
struct ReadoutLine {
    const WCHAR *Format;
    int Value;          // a RecordField, READOUT_X or READOUT_Y
};

static const ReadoutLine ReadoutLines[READOUT_LINE_COUNT] = {
    {L"PresentState         [%d] 0:stable non-zero:unstable", FIELD_PRESENT_STATE},
    {L"LatestRawAccelDataX  [%d]", FIELD_RAW_X},
    {L"LatestRawAccelDataY  [%d]", FIELD_RAW_Y},
    {L"LatestAccelDataX     [%d] (average in 40ms)", FIELD_ACCEL_X},
    {L"LatestAccelDataY     [%d] (average in 40ms)", FIELD_ACCEL_Y},
    {L"Temperature(\u6E29\u5EA6)    [%d]", FIELD_TEMPERATURE},   // 温度: temperature
    {L"LatestZeroG_X        [%d]", FIELD_ZERO_G_X},
    {L"LatestZeroG_Y        [%d]", FIELD_ZERO_G_Y},
    {L"x    [%d]         ", READOUT_X},
    {L"y    [%d]         ", READOUT_Y},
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
    if (line < 1 || line > READOUT_LINE_COUNT) {
        szString[0] = L'\0';
        return 0;
    }
    LONG values[READOUT_VALUE_COUNT];
    RecordFieldValues(sensorData, values);
    values[READOUT_X] = x;
    values[READOUT_Y] = y;
    return wsprintfW(szString, ReadoutLines[line - 1].Format, values[ReadoutLines[line - 1].Value]);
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

    LONG x, y;
    CalibrateSample(&sensorData, SensorLink.CalibrationOffsetX, SensorLink.CalibrationOffsetY, &x, &y);

    WCHAR szString[READOUT_TEXT_LENGTH];
    for (int line = 1; line <= READOUT_LINE_COUNT; line++) {
        FormatReadoutLine(szString, line, &sensorData, x, y);
        position += step;
        TextOutW(hdc, left, position, szString, lstrlenW(szString));
    }

    FollowTilt(hWnd, y);
}
