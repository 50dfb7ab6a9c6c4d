// The Linux bridge's platform drivers of the hard-disk protection kind (hdaps,
// applesmc, lis3lv02d): one "position" file each, told apart by a data table.
#include "linux_device.h"
#include "linux_drivers.h"
#include "slow_devices.h"
#include "sysfs_values.h"

#include <strsafe.h>

// An inverted hdaps axis reads about -512 where the plain one reads +512: both
// its readings and its rest move up by this, so that their differences stay.
static const LONG HDAPS_INVERTED_SHIFT = 1024;

struct PlatformSource {
    LPCWSTR Directory;
    int AxisCount;              // values in "position"
    double UnitsPerG;           // 0: the values are counts already
    BOOL HasCalibrate;          // "calibrate" holds the rest as "(x,y)"
    LPCWSTR TemperatureFile;    // or NULL
    double TemperatureDivisor;  // to degrees Celsius
    LPCWSTR RateFile;           // or NULL
    DWORD DefaultRateHz;
    // The machine's X, Y and Z from the driver's axes: which (0 = x, 1 = y,
    // 2 = z) and with which sign.
    int FrameAxis[3];
    int FrameSign[3];
};

// hdaps counts like the classic sensors and on their axes. applesmc reads
// about 256 per g, lis3lv02d in mg; both on the axes of the kernel's frame
// (x to the right, y away from the user, z up, +1 g up at rest).
static const PlatformSource HDAPS = {L"/sys/devices/platform/hdaps", 2, 0.0, TRUE, L"temp1", 1.0,
                                     L"sampling_rate", 20, {0, 1, 2}, {1, 1, 1}};
static const PlatformSource APPLESMC = {L"/sys/devices/platform/applesmc.768", 3, 256.0, TRUE, L"temp1_input",
                                        1000.0, NULL, 20, {1, 0, 2}, {1, -1, 1}};
static const PlatformSource LIS3LV02D = {L"/sys/devices/platform/lis3lv02d", 3, 1000.0, FALSE, NULL, 1.0,
                                         L"rate", 100, {1, 0, 2}, {1, -1, 1}};

// The open driver, owned by the sampler thread.
static const LinuxDriver *Driver;
static const PlatformSource *Platform;
static LONG Shift[2];                   // hdaps only
static BOOL HasRest;
static WCHAR RateAdvice[RATE_ADVICE_LENGTH];
static double Rest[2];                  // on the machine's axes, in the source's unit
static BOOL HasTemperature;
static double Temperature;

static LPCWSTR TupleForm(int count)
{
    return count == 2 ? L"\"(x,y)\"" : L"\"(x,y,z)\"";
}

static BOOL ReadTuple(LPCWSTR name, LONG *values, int count, LPWSTR problem)
{
    char text[SYSFS_TEXT_LENGTH];
    if (!ReadDeviceText(name, text, problem))
        return FALSE;
    if (!ParseSysfsTuple(text, values, count)) {
        DeviceFileMalformed(name, TupleForm(count), problem);
        return FALSE;
    }
    return TRUE;
}

// A driver's value in the source's unit: counts for hdaps, g for the others.
static double InUnit(LONG value, int axis)
{
    if (Platform->UnitsPerG == 0.0)
        return static_cast<double>(value) + Shift[axis];
    return value / Platform->UnitsPerG;
}

// At the opening, the rest and temperature that the files hold; at each
// refresh after it, a file gone for a moment keeps its last value, so that
// zero-g does not jump while the position reads on.
static BOOL Refresh(BOOL opening, LPWSTR problem)
{
    if (opening)
        HasRest = HasTemperature = FALSE;
    if (Platform->HasCalibrate && DeviceFileExists(L"calibrate")) {
        LONG rest[2];
        if (!ReadTuple(L"calibrate", rest, 2, problem))
            return FALSE;
        for (int axis = 0; axis < 2; axis++) {
            int from = Platform->FrameAxis[axis];
            Rest[axis] = Platform->FrameSign[axis] * InUnit(rest[from], from);
        }
        HasRest = TRUE;
    }
    if (Platform->TemperatureFile != NULL && DeviceFileExists(Platform->TemperatureFile)) {
        double value;
        if (!ReadDeviceDecimal(Platform->TemperatureFile, &value, problem))
            return FALSE;
        Temperature = value / Platform->TemperatureDivisor;
        HasTemperature = TRUE;
    }
    return TRUE;
}

static int Discover(const LinuxDriver *driver, int, LPWSTR problem)
{
    WCHAR position[LINUX_PATH_LENGTH];
    StringCchPrintfW(position, LINUX_PATH_LENGTH, L"%s/position", driver->Platform->Directory);
    if (LinuxFileExists(DeviceFiles(), position))
        return 0;
    StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH, L"no %s under %s%s", driver->Name, DeviceFiles()->Root,
                     driver->Platform->Directory);
    return -1;
}

static BOOL Open(const LinuxDriver *driver, int, BridgeSourceInfo *info, LPWSTR problem)
{
    Driver = driver;
    Platform = driver->Platform;
    SetDeviceDirectory(Platform->Directory);
    NoteDeviceFile(L"position");
    BOOL calibrated = Platform->HasCalibrate && DeviceFileExists(L"calibrate");
    if (calibrated)
        NoteDeviceFile(L"calibrate");
    if (Platform->TemperatureFile != NULL && DeviceFileExists(Platform->TemperatureFile))
        NoteDeviceFile(Platform->TemperatureFile);

    info->RateHz = Platform->DefaultRateHz;
    RateAdvice[0] = L'\0';
    if (Platform->RateFile != NULL && DeviceFileExists(Platform->RateFile) &&
        !ReadDeviceRate(Platform->RateFile, &info->RateHz, RateAdvice, problem))
        return FALSE;

    // An inverted hdaps axis reads negative: told by the rest where there
    // is one, else by the first reading.
    Shift[0] = Shift[1] = 0;
    if (Platform->UnitsPerG == 0.0) {
        LONG first[2];
        if (!ReadTuple(calibrated ? L"calibrate" : L"position", first, 2, problem))
            return FALSE;
        for (int axis = 0; axis < 2; axis++)
            Shift[axis] = first[axis] < 0 ? HDAPS_INVERTED_SHIFT : 0;
    }
    info->Unit = Platform->UnitsPerG == 0.0 ? BRIDGE_UNIT_COUNTS : BRIDGE_UNIT_G;
    info->AxisCount = static_cast<DWORD>(Platform->AxisCount);
    info->HasRest = calibrated;
    static LPCWSTR const DATA[] = {L"position"};
    return Refresh(TRUE, problem) && OpenDeviceData(DATA, 1, problem);
}

static BridgeRead Read(BOOL refresh, BridgeReading *reading, LPWSTR problem)
{
    if (refresh && !Refresh(FALSE, problem))
        return BRIDGE_READ_FAILED;
    char text[SYSFS_TEXT_LENGTH];
    if (!ReadDeviceData(0, text, problem))
        return BRIDGE_READ_FAILED;
    LONG values[3] = {0, 0, 0};
    if (!ParseSysfsTuple(text, values, Platform->AxisCount)) {
        DeviceFileMalformed(L"position", TupleForm(Platform->AxisCount), problem);
        return BRIDGE_READ_FAILED;
    }
    for (int axis = 0; axis < Platform->AxisCount; axis++) {
        int from = Platform->FrameAxis[axis];
        reading->Value[axis] = Platform->FrameSign[axis] * InUnit(values[from], from);
    }
    reading->HasRest = HasRest;
    reading->Rest[0] = Rest[0];
    reading->Rest[1] = Rest[1];
    reading->HasTemperature = HasTemperature;
    reading->Temperature = Temperature;
    return BRIDGE_READ_GOOD;
}

static void Describe(LPWSTR text, DWORD capacity)
{
    WCHAR lines[RATE_ADVICE_LENGTH + 16] = L"matrix: none";
    AddRateAdvice(RateAdvice, lines, RATE_ADVICE_LENGTH + 16);
    DescribeDevice(Driver->Name, lines, text, capacity);
}

static void Close(void)
{
    CloseDeviceData();
}

extern const LinuxDriver HDAPS_DRIVER = {L"hdaps", &HDAPS, Discover, Open, Read, Describe, Close, L"hdaps",
                                         L"ThinkPads"};
extern const LinuxDriver APPLESMC_DRIVER = {L"applesmc", &APPLESMC, Discover, Open, Read, Describe, Close,
                                            L"applesmc", L"Intel Macs"};
// The lis3lv02d device of a laptop comes with the maker's module: HP's here.
extern const LinuxDriver LIS3LV02D_DRIVER = {L"lis3lv02d", &LIS3LV02D, Discover, Open, Read, Describe, Close,
                                             L"hp_accel", L"HP laptops"};
