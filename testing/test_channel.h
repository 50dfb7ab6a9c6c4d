// The name that a test process gives its doubles' channels: the stand-in's and
// the fake Sensor API's shared memory, so that processes side by side keep apart.
#pragma once

#include <windows.h>
#include <strsafe.h>

// Set in a test process's environment, and inherited by the programs it starts.
#define TEST_CHANNEL_VARIABLE L"TAMBRILO_SENSOR_CHANNEL"
// Without it: one channel for the whole session (tools/run.sh, the package's
// simulated sensor).
#define TEST_DEFAULT_CHANNEL L"TambriloSensorStandIn"

// "Local\<channel><suffix>", the channel's name as the environment gives it.
inline void TestChannelObjectName(LPWSTR szName, DWORD cchName, LPCWSTR szSuffix)
{
    WCHAR szChannel[128];
    DWORD length = GetEnvironmentVariableW(TEST_CHANNEL_VARIABLE, szChannel, 128);
    if (length == 0 || length >= 128)
        lstrcpynW(szChannel, TEST_DEFAULT_CHANNEL, 128);
    StringCchPrintfW(szName, cchName, L"Local\\%s%s", szChannel, szSuffix);
}
