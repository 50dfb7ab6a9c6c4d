// The Linux bridge's sources: the table of driver kinds, which one
// TAMBRILO_SENSOR_SOURCE asks for, and the source that the sampler reads.
#include "linux_sources.h"

#include "bridge_advice.h"
#include "bridge_interface.h"
#include "bridge_source.h"
#include "linux_device.h"
#include "linux_problems.h"

#include <strsafe.h>

extern const WCHAR BRIDGE_NAME[] = L"SensorBridgeLinux";

// Rest and temperature change seldom: they are read again this often, when
// the data files that were removed or replaced are opened again too, so that
// a replaced device shows. (A kernel's device gone away fails the next read
// at once.)
static const DWORD REFRESH_MS = 1000;
static const DWORD SOURCE_LINE_LENGTH = LINUX_PATH_LENGTH + 96;
// A device that answers busy is opened again after a wait that doubles from
// the first to the longest: another program may stream it for hours, and
// readings resume soon once it stops.
static const DWORD BUSY_RETRY_FIRST_MS = 500;
static const DWORD BUSY_RETRY_LONGEST_MS = 4000;

extern const LinuxDriver *const LINUX_DRIVERS[] = {&HDAPS_DRIVER, &APPLESMC_DRIVER, &LIS3LV02D_DRIVER, &IIO_DRIVER};
extern const int LINUX_DRIVER_COUNT = ARRAYSIZE(LINUX_DRIVERS);

// The open source, owned by the sampler thread: its driver once one got as
// far as a device, else what was looked for.
static const LinuxDriver *Driver;
static DWORD LastRefresh;
static WCHAR SourceLine[SOURCE_LINE_LENGTH];
static DWORD BusyFailures;          // in a row, since the last good reading

// After a failed open or read: the wait before the next opening, growing
// while the device stays busy.
static void PaceBusyRetries(BridgeProblem *problem)
{
    if (problem->Kind != &LINUX_FILE_BUSY && problem->Kind != &LINUX_DEVICE_STREAMING) {
        BusyFailures = 0;
        return;
    }
    DWORD wait = BUSY_RETRY_FIRST_MS;
    for (DWORD i = 0; i < BusyFailures && wait < BUSY_RETRY_LONGEST_MS; i++)
        wait *= 2;
    problem->RetryAfterMs = wait < BUSY_RETRY_LONGEST_MS ? wait : BUSY_RETRY_LONGEST_MS;
    BusyFailures++;
}

BOOL ParseSourceChoice(LPCWSTR text, LinuxSourceChoice *choice)
{
    choice->Driver = NULL;
    choice->Device = -1;
    LPCWSTR names[ARRAYSIZE(LINUX_DRIVERS)];
    int iioKind = 0;
    for (int i = 0; i < LINUX_DRIVER_COUNT; i++) {
        names[i] = LINUX_DRIVERS[i]->Name;
        if (LINUX_DRIVERS[i] == &IIO_DRIVER)
            iioKind = i;
    }
    int kind = SOURCE_CHOICE_AUTO;
    if (!ParseSourceText(text, names, LINUX_DRIVER_COUNT, iioKind, &kind, &choice->Device))
        return FALSE;
    if (kind != SOURCE_CHOICE_AUTO)
        choice->Driver = LINUX_DRIVERS[kind];
    return TRUE;
}

// The advice for no device of the kind asked for (NULL: any kind): the
// modules to load as root, each with the chips it makes a device for.
static void AdviseModules(const LinuxDriver *wanted, BridgeAdvice *advice)
{
    WCHAR items[320] = L"";
    WCHAR commands[320] = L"";
    WCHAR modules[160] = L"";
    for (int i = 0; i < LINUX_DRIVER_COUNT; i++) {
        const LinuxDriver *driver = LINUX_DRIVERS[i];
        if (wanted != NULL && wanted != driver)
            continue;
        WCHAR item[96];
        StringCchCatW(items, 320, items[0] != L'\0' ? BRIDGE_ADVICE_TEXT_MODULE_APART : L"");
        StringCchPrintfW(item, 96, BRIDGE_ADVICE_TEXT_MODULE_FOR, driver->Module, driver->Chips);
        StringCchCatW(items, 320, item);
        StringCchPrintfW(item, 96, BRIDGE_ADVICE_TEXT_LINUX_LOAD_MODULE_COMMAND, driver->Module);
        StringCchCatW(commands, 320, item);
        StringCchCatW(modules, 160, modules[0] != L'\0' ? L"," : L"");
        StringCchCatW(modules, 160, driver->Module);
    }
    SetBridgeAdvice(advice, BRIDGE_ADVICE_LINUX_LOAD_MODULE, BRIDGE_ADVICE_TEXT_LINUX_LOAD_MODULE, items, commands);
    AddBridgeAdviceArgument(advice, BRIDGE_ADVICE_ARG_MODULES, modules);
}

// The kinds' names in the table's order, apart by ", ".
static void KindNames(LPWSTR names, DWORD capacity)
{
    names[0] = L'\0';
    for (int i = 0; i < LINUX_DRIVER_COUNT; i++) {
        StringCchCatW(names, capacity, i == 0 ? L"" : L", ");
        StringCchCatW(names, capacity, LINUX_DRIVERS[i]->Name);
    }
}

BOOL BridgeOpenSource(BridgeSourceInfo *info, BridgeProblem *problem)
{
    WCHAR kinds[96];
    KindNames(kinds, 96);
    Driver = NULL;
    ResetDevice();
    StringCchCopyW(SourceLine, SOURCE_LINE_LENGTH, L"source: none (see the problem)");
    WCHAR wanted[32];
    DWORD length = GetEnvironmentVariableW(SENSOR_SOURCE_VARIABLE, wanted, 32);
    LinuxSourceChoice choice = {NULL, -1};
    if (length != 0 && (length >= 32 || !ParseSourceChoice(wanted, &choice))) {
        SayBridgeProblem(problem, &LINUX_SOURCE_VARIABLE, SENSOR_SOURCE_VARIABLE, kinds);
        return FALSE;
    }
    if (!FindDeviceFiles(problem))
        return FALSE;
    StringCchPrintfW(SourceLine, SOURCE_LINE_LENGTH, L"source: none found under %s/ (through %s)",
                     DeviceFiles()->Root, DeviceFiles()->Prefix);
    for (int i = 0; i < LINUX_DRIVER_COUNT && Driver == NULL; i++) {
        const LinuxDriver *driver = LINUX_DRIVERS[i];
        if (choice.Driver != NULL && choice.Driver != driver)
            continue;
        int device = driver->Discover(driver, choice.Device, problem);
        if (device < 0)
            continue;
        Driver = driver;
        ZeroMemory(info, sizeof(*info));
        if (!driver->Open(driver, device, info, problem)) {
            driver->Close();
            PaceBusyRetries(problem);
            return FALSE;
        }
    }
    if (Driver == NULL) {
        if (choice.Driver == NULL)
            SayBridgeProblem(problem, &LINUX_NO_ACCELEROMETER, DeviceFiles()->Root, kinds);
        AdviseModules(choice.Driver, &problem->Advice);
        return FALSE;
    }
    LastRefresh = GetTickCount();
    return TRUE;
}

BridgeRead BridgeReadSource(BridgeReading *reading, BridgeProblem *problem)
{
    ZeroMemory(reading, sizeof(*reading));
    BOOL refresh = GetTickCount() - LastRefresh >= REFRESH_MS;
    if (refresh) {
        LastRefresh = GetTickCount();
        if (!ReopenDeviceData(problem))
            return BRIDGE_READ_FAILED;
    }
    BridgeRead read = Driver->Read(refresh, reading, problem);
    if (read == BRIDGE_READ_GOOD)
        BusyFailures = 0;
    else if (read == BRIDGE_READ_FAILED)
        PaceBusyRetries(problem);
    return read;
}

void BridgeCloseSource(void)
{
    if (Driver != NULL)
        Driver->Close();
}

// Each opening reads the device afresh; a display's turn onto the base stays
// with the library, as the program's calibration does.
void BridgeEndSource(void)
{
}

void BridgeDescribeSource(LPWSTR text, DWORD capacity, BridgeAdvice *advice)
{
    ClearBridgeAdvice(advice);
    if (Driver != NULL)
        Driver->Describe(text, capacity, advice);
    else
        StringCchCopyW(text, capacity, SourceLine);
}
