// Registers the fake Windows Sensor API as the in-process server of the
// classes that a Sensor API client creates, and removes it again.
#include "fake_sensor_control.h"

#include <objbase.h>
#include <portabledevicetypes.h>
#include <sensorsapi.h>
#include <strsafe.h>

// The classes the fake serves: the manager, and the property bag that
// ISensor::SetProperties takes, which Wine does not provide either.
static const CLSID *const FakeClasses[] = {&CLSID_SensorManager, &CLSID_PortableDeviceValues};

// Under HKEY_CLASSES_ROOT: Wine 8 reads the classes only from the machine's
// part (HKCU\Software\Classes is not merged in), where Windows writes them too
// unless the user has a key of their own there.
static void ClassKeyName(const CLSID &clsid, LPWSTR szKey, DWORD cchKey)
{
    WCHAR szClsid[40];
    StringFromGUID2(clsid, szClsid, 40);
    StringCchPrintfW(szKey, cchKey, L"CLSID\\%s", szClsid);
}

static BOOL SetText(HKEY hKey, LPCWSTR szName, LPCWSTR szValue)
{
    DWORD cb = static_cast<DWORD>((lstrlenW(szValue) + 1) * sizeof(WCHAR));
    return RegSetValueExW(hKey, szName, 0, REG_SZ, reinterpret_cast<const BYTE *>(szValue), cb) ==
           ERROR_SUCCESS;
}

BOOL RegisterFakeSensorApi(LPCWSTR dllPath)
{
    for (const CLSID *clsid : FakeClasses) {
        WCHAR szKey[128];
        ClassKeyName(*clsid, szKey, 128);
        StringCchCatW(szKey, 128, L"\\InprocServer32");
        HKEY hKey;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, szKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &hKey, NULL) !=
            ERROR_SUCCESS)
            return FALSE;
        BOOL written = SetText(hKey, NULL, dllPath) && SetText(hKey, L"ThreadingModel", L"Both");
        RegCloseKey(hKey);
        if (!written)
            return FALSE;
    }
    return TRUE;
}

void UnregisterFakeSensorApi(void)
{
    for (const CLSID *clsid : FakeClasses) {
        WCHAR szKey[128];
        ClassKeyName(*clsid, szKey, 128);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, szKey);
        RegDeleteKeyW(HKEY_CLASSES_ROOT, szKey);
    }
}
