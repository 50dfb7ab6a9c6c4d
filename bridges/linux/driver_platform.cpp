// The Linux bridge's platform drivers of the hard-disk protection kind (hdaps,
// applesmc, lis3lv02d): one "position" file each, told apart by a data table.
#include "bridge_advice.h"
#include "linux_device.h"
#include "linux_drivers.h"
#include "linux_problems.h"
#include "slow_devices.h"
#include "sysfs_values.h"

#include <strsafe.h>

// An inverted hdaps axis reads about -512 where the plain one reads +512: both
// its readings and its rest move up by this, so that their differences stay.
static const LONG HDAPS_INVERTED_SHIFT = 1024;

// The machine's X, Y and Z from the driver's axes: which (0 = x, 1 = y,
// 2 = z) and with which sign.
struct PlatformFrame {
    int Axis[3];
    int Sign[3];
};

struct PlatformSource {
    LPCWSTR Directory;
    int AxisCount;              // values in "position"
    BridgeUnit Unit;            // the counts of the classic sensors, or g
    double StepsPerUnit;        // the driver's steps in one count or one g
    BOOL HasCalibrate;          // "calibrate" holds the rest as "(x,y)"
    LPCWSTR TemperatureFile;    // or NULL
    double TemperatureDivisor;  // to degrees Celsius
    LPCWSTR RateFile;           // or NULL
    DWORD DefaultRateHz;
    PlatformFrame Frame;
};

// hdaps counts like the classic sensors and on their axes. applesmc reads
// about 256 per g, lis3lv02d in mg; both on the axes of the kernel's frame
// (x to the right, y away from the user, z up, +1 g up at rest).
static const PlatformFrame SAME_AXES = {{0, 1, 2}, {1, 1, 1}};
static const PlatformFrame KERNEL_AXES = {{1, 0, 2}, {1, -1, 1}};
static const PlatformSource HDAPS = {
    /* Directory */ L"/sys/devices/platform/hdaps",
    /* AxisCount */ 2,
    /* Unit, StepsPerUnit */ BRIDGE_UNIT_COUNTS, 1.0,
    /* HasCalibrate */ TRUE,
    /* TemperatureFile, TemperatureDivisor */ L"temp1", 1.0,
    /* RateFile, DefaultRateHz */ L"sampling_rate", 20,
    /* Frame */ SAME_AXES,
};
static const PlatformSource APPLESMC = {
    /* Directory */ L"/sys/devices/platform/applesmc.768",
    /* AxisCount */ 3,
    /* Unit, StepsPerUnit */ BRIDGE_UNIT_G, 256.0,
    /* HasCalibrate */ TRUE,
    /* TemperatureFile, TemperatureDivisor */ L"temp1_input", 1000.0,
    /* RateFile, DefaultRateHz */ NULL, 20,
    /* Frame */ KERNEL_AXES,
};
static const PlatformSource LIS3LV02D = {
    /* Directory */ L"/sys/devices/platform/lis3lv02d",
    /* AxisCount */ 3,
    /* Unit, StepsPerUnit */ BRIDGE_UNIT_G, 1000.0,
    /* HasCalibrate */ FALSE,
    /* TemperatureFile, TemperatureDivisor */ NULL, 1.0,
    /* RateFile, DefaultRateHz */ L"rate", 100,
    /* Frame */ KERNEL_AXES,
};

// The open driver, owned by the sampler thread: made anew at each opening.
struct PlatformOpen {
    const LinuxDriver *Driver;
    const PlatformSource *Source;
    LONG Shift[2];                      // hdaps only
    BOOL HasRest;
    BridgeAdvice RateAdvice;
    double Rest[2];                     // on the machine's axes, in the source's unit
    BOOL HasTemperature;
    double Temperature;
};
static PlatformOpen Platform;

static LPCWSTR TupleForm(int count)
{
    return count == 2 ? L"\"(x,y)\"" : L"\"(x,y,z)\"";
}

static BOOL ReadTuple(LPCWSTR name, LONG *values, int count, BridgeProblem *problem)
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
    return (static_cast<double>(value) + Platform.Shift[axis]) / Platform.Source->StepsPerUnit;
}

// At the opening, the rest and temperature that the files hold; at each
// refresh after it, a file gone for a moment keeps its last value, so that
// zero-g does not jump while the position reads on.
static BOOL Refresh(BridgeProblem *problem)
{
    if (Platform.Source->HasCalibrate && DeviceFileExists(L"calibrate")) {
        LONG rest[2];
        if (!ReadTuple(L"calibrate", rest, 2, problem))
            return FALSE;
        for (int axis = 0; axis < 2; axis++) {
            int from = Platform.Source->Frame.Axis[axis];
            Platform.Rest[axis] = Platform.Source->Frame.Sign[axis] * InUnit(rest[from], from);
        }
        Platform.HasRest = TRUE;
    }
    if (Platform.Source->TemperatureFile != NULL && DeviceFileExists(Platform.Source->TemperatureFile)) {
        double value;
        if (!ReadDeviceDecimal(Platform.Source->TemperatureFile, &value, problem))
            return FALSE;
        Platform.Temperature = value / Platform.Source->TemperatureDivisor;
        Platform.HasTemperature = TRUE;
    }
    return TRUE;
}

static int Discover(const LinuxDriver *driver, int, BridgeProblem *problem)
{
    WCHAR position[LINUX_PATH_LENGTH];
    StringCchPrintfW(position, LINUX_PATH_LENGTH, L"%s/position", driver->Platform->Directory);
    if (LinuxFileExists(DeviceFiles(), position))
        return 0;
    SayBridgeProblem(problem, &LINUX_NO_PLATFORM_DEVICE, driver->Name, DeviceFiles()->Root,
                     driver->Platform->Directory);
    return -1;
}

static BOOL Open(const LinuxDriver *driver, int, BridgeSourceInfo *info, BridgeProblem *problem)
{
    ZeroMemory(&Platform, sizeof(Platform));
    Platform.Driver = driver;
    Platform.Source = driver->Platform;
    SetDeviceDirectory(Platform.Source->Directory);
    NoteDeviceFile(L"position");
    BOOL calibrated = Platform.Source->HasCalibrate && DeviceFileExists(L"calibrate");
    if (calibrated)
        NoteDeviceFile(L"calibrate");
    if (Platform.Source->TemperatureFile != NULL && DeviceFileExists(Platform.Source->TemperatureFile))
        NoteDeviceFile(Platform.Source->TemperatureFile);

    info->RateHz = Platform.Source->DefaultRateHz;
    if (Platform.Source->RateFile != NULL && DeviceFileExists(Platform.Source->RateFile) &&
        !ReadDeviceRate(Platform.Source->RateFile, &info->RateHz, &Platform.RateAdvice, problem))
        return FALSE;

    // An inverted hdaps axis reads negative: told by the rest where there
    // is one, else by the first reading.
    if (Platform.Source->Unit == BRIDGE_UNIT_COUNTS) {
        LONG first[2];
        if (!ReadTuple(calibrated ? L"calibrate" : L"position", first, 2, problem))
            return FALSE;
        for (int axis = 0; axis < 2; axis++)
            Platform.Shift[axis] = first[axis] < 0 ? HDAPS_INVERTED_SHIFT : 0;
    }
    info->Unit = Platform.Source->Unit;
    info->AxisCount = static_cast<DWORD>(Platform.Source->AxisCount);
    info->HasRest = calibrated;
    // The driver hands out the chip's raw steps, noise and all.
    info->Resolution = 1.0 / Platform.Source->StepsPerUnit;
    info->MayHoldStill = FALSE;
    static LPCWSTR const DATA[] = {L"position"};
    if (!Refresh(problem) || !OpenDeviceData(DATA, 1, problem))
        return FALSE;
    info->HasTemperature = Platform.HasTemperature;
    return TRUE;
}

static BridgeRead Read(BOOL refresh, BridgeReading *reading, BridgeProblem *problem)
{
    if (refresh && !Refresh(problem))
        return BRIDGE_READ_FAILED;
    char text[SYSFS_TEXT_LENGTH];
    if (!ReadDeviceData(0, text, problem))
        return BRIDGE_READ_FAILED;
    LONG values[3] = {0, 0, 0};
    if (!ParseSysfsTuple(text, values, Platform.Source->AxisCount)) {
        DeviceFileMalformed(L"position", TupleForm(Platform.Source->AxisCount), problem);
        return BRIDGE_READ_FAILED;
    }
    for (int axis = 0; axis < Platform.Source->AxisCount; axis++) {
        int from = Platform.Source->Frame.Axis[axis];
        reading->Value[axis] = Platform.Source->Frame.Sign[axis] * InUnit(values[from], from);
    }
    reading->HasRest = Platform.HasRest;
    reading->Rest[0] = Platform.Rest[0];
    reading->Rest[1] = Platform.Rest[1];
    reading->HasTemperature = Platform.HasTemperature;
    reading->Temperature = Platform.Temperature;
    return BRIDGE_READ_GOOD;
}

static void Describe(LPWSTR text, DWORD capacity, BridgeAdvice *advice)
{
    DescribeDevice(Platform.Driver->Name, L"matrix: none", text, capacity);
    *advice = Platform.RateAdvice;
}

static void Close(void)
{
    CloseDeviceData();
}

extern const LinuxDriver HDAPS_DRIVER = {L"hdaps", &HDAPS, Discover, Open, Read, Describe, Close, L"hdaps",
                                         BRIDGE_CHIPS_HDAPS};
extern const LinuxDriver APPLESMC_DRIVER = {L"applesmc", &APPLESMC, Discover, Open, Read, Describe, Close,
                                            L"applesmc", BRIDGE_CHIPS_APPLESMC};
// The lis3lv02d platform device is made by the ACPI driver of the chips'
// hard-disk protection, hp_accel.
extern const LinuxDriver LIS3LV02D_DRIVER = {L"lis3lv02d", &LIS3LV02D, Discover, Open, Read, Describe, Close,
                                             L"hp_accel", BRIDGE_CHIPS_HP_ACCEL};
