// The sensor link: loads Sensor.DLL when the main window is created, starts the
// refresh timer, calibrates from the first sample, and releases it all at the end.
#include "sensor_link.h"

#include "sensor_rules.h"
#include "system_helpers.h"

#include <strsafe.h>

SensorLinkState SensorLink;
WCHAR MessageLine[MESSAGE_LINE_LENGTH];

void EmptyMessageLine(void)
{
    ZeroMemory(MessageLine, sizeof(MessageLine));
}

// Appends are bounded: a text that does not fit is cut at the limit, and the
// line stays terminated.
static void AppendToMessageLine(LPCWSTR szText)
{
    StringCchCatW(MessageLine, MESSAGE_LINE_LENGTH, szText);
}

void StartSensorLink(HWND hWnd)
{
    SensorLink.pfnGetAccelerometerData = NULL;
    SensorLink.hSensorDll = LoadLibraryW(SENSOR_LIBRARY_PATH);
    if (SensorLink.hSensorDll != NULL)
        SensorLink.pfnGetAccelerometerData =
            ResolveExport<PFN_GET_ACCELEROMETER_DATA>(SensorLink.hSensorDll, SENSOR_EXPORT_NAME);

    if (SensorLink.pfnGetAccelerometerData != NULL) {
        SetTimer(hWnd, REFRESH_TIMER_ID, REFRESH_INTERVAL_MS, NULL);

        SensorRecord sensorData;
        if (SensorLink.pfnGetAccelerometerData(&sensorData) != 0)
            TakeCalibration(&sensorData, &SensorLink.CalibrationOffsetX, &SensorLink.CalibrationOffsetY);
    } else {
        // Nothing may run between the failed call and FormatSystemError:
        // it reads that call's last error.
        WCHAR szBuff[MESSAGE_LINE_LENGTH];
        AppendToMessageLine(FormatSystemError(szBuff, MESSAGE_LINE_LENGTH));
        AppendToMessageLine(L"\n");
    }
}

void StopSensorLink(HWND hWnd)
{
    KillTimer(hWnd, REFRESH_TIMER_ID);
    if (SensorLink.hSensorDll != NULL) {
        FreeLibrary(SensorLink.hSensorDll);
        // The entry pointed into the released module.
        SensorLink.hSensorDll = NULL;
        SensorLink.pfnGetAccelerometerData = NULL;
    }
}

LPWSTR FormatSystemError(LPWSTR szBuff, DWORD cchBuff)
{
    FormatSystemText(GetLastError(), szBuff, cchBuff);
    return szBuff;
}
