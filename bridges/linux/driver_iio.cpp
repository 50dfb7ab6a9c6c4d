// The Linux bridge's IIO accelerometers: the chosen device's raw axes, scaled,
// turned by its mount matrix onto the machine's axes, with its temperature.
#include "bridge_advice.h"
#include "bridge_interface.h"
#include "iio_lookups.h"
#include "linux_device.h"
#include "linux_drivers.h"
#include "linux_problems.h"
#include "linux_sources.h"
#include "slow_devices.h"
#include "sysfs_values.h"
#include "udev_data.h"

#include <string.h>
#include <strsafe.h>

static const WCHAR IIO_DEVICES[] = L"/sys/bus/iio/devices/";
static const DWORD DEFAULT_RATE_HZ = 50;
static LPCWSTR const RAW_FILES[3] = {L"in_accel_x_raw", L"in_accel_y_raw", L"in_accel_z_raw"};
static LPCWSTR const MATRIX_FILES[] = {L"mount_matrix", L"in_accel_mount_matrix", L"in_mount_matrix"};
static LPCWSTR const RATE_FILES[] = {L"in_accel_sampling_frequency", L"sampling_frequency"};
static const WCHAR *const PLACE_TITLES[] = {L"", L" (accel-base)", L" (accel-display)"};
static const WCHAR *const PLACE_NAMES[] = {L"none", L"base", L"display"};
static const WCHAR *const FRAME_NAMES[] = {L"kernel", L"gravity", L"gravity, as a closed display"};
static LPCWSTR const BUFFER_ENABLE_FILES[] = {L"buffer/enable", L"buffer0/enable"};
// The open device, owned by the sampler thread: made anew at each opening.
struct IioOpen {
    int Device;                         // the N of iio:deviceN
    UdevSensor Udev;
    SensorPlace Place;
    PlaceOrigin PlaceFrom;
    BOOL HidHub;
    SensorFrame Frame;
    int AxisCount;
    double Scale[3];
    double Offset[3];
    double Matrix[9];
    MatrixOrigin MatrixFrom;
    LPCWSTR MatrixFile;                 // the sysfs file it came from
    BOOL HasTemperature;
    double Temperature;
    BridgeAdvice RateAdvice;
    LONG Raw[3];                        // each axis's latest, kept between readings
    AxisRound Round;
};
static IioOpen Iio;
// Kept while the library is loaded: the device whose hinge turn is known, if
// any, and the turn.
static int TurnedDevice = -1;
static double Turn[2];

static void DeviceDirectoryOf(int device, LPWSTR directory)
{
    StringCchPrintfW(directory, LINUX_PATH_LENGTH, L"%siio:device%d", IIO_DEVICES, device);
}

// The x axis's raw file alone decides; whether there is a z axis is settled later, in Open.
static BOOL IsAccelerometer(int device)
{
    WCHAR path[LINUX_PATH_LENGTH];
    DeviceDirectoryOf(device, path);
    StringCchCatW(path, LINUX_PATH_LENGTH, L"/in_accel_x_raw");
    return LinuxFileExists(DeviceFiles(), path);
}

// A short attribute of the device, or NULL when it cannot be read.
static const char *Attribute(int device, LPCWSTR name, char text[SYSFS_TEXT_LENGTH])
{
    WCHAR path[LINUX_PATH_LENGTH];
    BridgeProblem problem;
    DeviceDirectoryOf(device, path);
    StringCchCatW(path, LINUX_PATH_LENGTH, L"/");
    StringCchCatW(path, LINUX_PATH_LENGTH, name);
    return ReadSysfsFileOnce(DeviceFiles(), path, text, &problem) ? text : NULL;
}

// Where the device sits, by udev's record of it (read into `udev`), its label
// or its location.
static PlaceOrigin PlaceOf(int device, UdevSensor *udev, SensorPlace *place)
{
    WCHAR directory[LINUX_PATH_LENGTH];
    DeviceDirectoryOf(device, directory);
    ReadUdevSensor(DeviceFiles(), directory, udev);
    char label[SYSFS_TEXT_LENGTH];
    char location[SYSFS_TEXT_LENGTH];
    // An empty udev location is passed as absent. A text that names no known place does not end
    // the search either; the next one is tried.
    return PickSensorPlace(udev->Location[0] != '\0' ? udev->Location : NULL, Attribute(device, L"label", label),
                           Attribute(device, L"location", location), place);
}

// The named device, or the preferred one of those present; -1 for none.
static int ChooseDevice(int wanted)
{
    // A device asked for by number is taken or refused, never replaced by another.
    if (wanted >= 0)
        return IsAccelerometer(wanted) ? wanted : -1;
    int best = -1;
    // One more than the worst value of PlacePreference, so that even a sensor without a place is
    // taken when nothing better turns up.
    int bestPreference = 3;
    for (int device = 0; device < IIO_DEVICE_LIMIT; device++) {
        if (!IsAccelerometer(device))
            continue;
        // A local record, so that looking through the candidates leaves the open device's Udev as
        // it is.
        UdevSensor udev;
        SensorPlace place;
        PlaceOf(device, &udev, &place);
        int preference = PlacePreference(place);
        // Strictly less, so the lowest number wins a tie: with a display at 0 and bases at 1 and
        // 2, device 1 is chosen.
        if (preference < bestPreference) {
            best = device;
            bestPreference = preference;
        }
    }
    return best;
}

static int Discover(const LinuxDriver *, int wanted, BridgeProblem *problem)
{
    int device = ChooseDevice(wanted);
    if (device < 0)
        SayBridgeProblem(problem, &LINUX_NO_IIO_DEVICE, DeviceFiles()->Root, IIO_DEVICES,
                         wanted >= 0 ? L" by that number" : L"");
    return device;
}

static const WCHAR MATRIX_FORM[] = L"nine numbers \"a, b, c; d, e, f; g, h, i\" whose rows are each about 1 long";

static BOOL ReadMatrix(BridgeProblem *problem)
{
    char variable[SYSFS_TEXT_LENGTH];
    char sysfs[SYSFS_TEXT_LENGTH];
    const char *fromVariable = NULL;
    const char *fromSysfs = NULL;
    WCHAR wide[SYSFS_TEXT_LENGTH];
    DWORD length = GetEnvironmentVariableW(MOUNT_MATRIX_VARIABLE, wide, SYSFS_TEXT_LENGTH);
    if (length != 0) {
        BOOL fits = length < SYSFS_TEXT_LENGTH &&
                    WideCharToMultiByte(CP_UTF8, 0, wide, -1, variable, SYSFS_TEXT_LENGTH, NULL, NULL) != 0;
        // Too long for any matrix: read as no matrix at all, which fails.
        fromVariable = fits ? variable : "";
    }
    LPCWSTR file = FirstDeviceFile(MATRIX_FILES, 3);
    if (fromVariable == NULL && Iio.Udev.Matrix[0] == '\0' && file != NULL) {
        NoteDeviceFile(file);
        if (!ReadDeviceText(file, sysfs, problem))
            return FALSE;
        fromSysfs = sysfs;
    }
    const char *fromUdev = Iio.Udev.Matrix[0] != '\0' ? Iio.Udev.Matrix : NULL;
    Iio.MatrixFile = file;
    if (PickMountMatrix(fromVariable, fromUdev, fromSysfs, Iio.Matrix, &Iio.MatrixFrom))
        return TRUE;
    if (Iio.MatrixFrom == MATRIX_FROM_VARIABLE)
        SayBridgeProblem(problem, &LINUX_MATRIX_VARIABLE, MOUNT_MATRIX_VARIABLE, MATRIX_FORM);
    else if (Iio.MatrixFrom == MATRIX_FROM_UDEV)
        SayBridgeProblem(problem, &LINUX_MATRIX_UDEV, Iio.Udev.Path, MATRIX_FORM);
    else
        DeviceFileMalformed(file, MATRIX_FORM, problem);
    return FALSE;
}

// The file's decimal, and its text without the kernel's newline, which the
// problems quote: a decimal's digits, as the parse took them.
static BOOL ReadDecimalText(LPCWSTR name, double *value, char text[SYSFS_TEXT_LENGTH], BridgeProblem *problem)
{
    if (!ReadDeviceText(name, text, problem))
        return FALSE;
    if (!ParseSysfsDecimal(text, value)) {
        DeviceFileMalformed(name, L"a number", problem);
        return FALSE;
    }
    size_t end = strlen(text);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ' || text[end - 1] == '\t'))
        text[--end] = '\0';
    return TRUE;
}

// Scales and offsets, read when the device is opened.
static BOOL ReadScales(BridgeProblem *problem)
{
    for (int axis = 0; axis < Iio.AxisCount; axis++) {
        WCHAR scales[3][IIO_NAME_LENGTH];
        WCHAR offsets[3][IIO_NAME_LENGTH];
        IioAttributeNames(L"scale", axis, scales);
        IioAttributeNames(L"offset", axis, offsets);
        LPCWSTR scaleNames[3] = {scales[0], scales[1], scales[2]};
        LPCWSTR offsetNames[3] = {offsets[0], offsets[1], offsets[2]};
        LPCWSTR scale = FirstDeviceFile(scaleNames, 3);
        if (scale == NULL) {
            WCHAR path[LINUX_PATH_LENGTH];
            FullLinuxPath(DeviceFiles(), DeviceDirectory(), path, LINUX_PATH_LENGTH);
            SayBridgeProblem(problem, &LINUX_NO_SCALE, path, RAW_FILES[axis]);
            return FALSE;
        }
        LPCWSTR offset = FirstDeviceFile(offsetNames, 3);
        NoteDeviceFile(scale);
        if (offset != NULL)
            NoteDeviceFile(offset);
        char text[SYSFS_TEXT_LENGTH];
        if (!ReadDecimalText(scale, &Iio.Scale[axis], text, problem))
            return FALSE;
        // 0 makes every reading level, a negative scale turns the axis round;
        // a huge one makes every reading level too, a tiny one the record's end.
        double value = Iio.Scale[axis];
        WCHAR path[LINUX_PATH_LENGTH];
        FullDevicePath(scale, path, LINUX_PATH_LENGTH);
        if (!(value > 0.0)) {
            DeviceFileMalformed(scale, L"a positive scale", problem);
            return FALSE;
        }
        if (!IioScaleUsable(value)) {
            BOOL coarse = IioCountsPerG(value) < IIO_FEWEST_COUNTS_A_G;
            SayBridgeProblem(problem, coarse ? &LINUX_SCALE_TOO_COARSE : &LINUX_SCALE_TOO_FINE, path, text,
                             coarse ? IIO_FEWEST_COUNTS_A_G : IIO_MOST_COUNTS_A_G);
            return FALSE;
        }
        Iio.Offset[axis] = 0.0;
        if (offset != NULL && !ReadDecimalText(offset, &Iio.Offset[axis], text, problem))
            return FALSE;
        if (!IioOffsetUsable(Iio.Offset[axis], value)) {
            FullDevicePath(offset, path, LINUX_PATH_LENGTH);
            SayBridgeProblem(problem, &LINUX_OFFSET_TOO_LARGE, path, text, IIO_WIDEST_OFFSET_G);
            return FALSE;
        }
    }
    return TRUE;
}

// A read refused as busy while the device's buffer streams (buffer0 on newer
// kernels): another program reads the device so, and the advice says which.
static void NameStreamingBuffer(BridgeProblem *problem)
{
    if (problem->Kind != &LINUX_FILE_BUSY)
        return;
    for (LPCWSTR name : BUFFER_ENABLE_FILES) {
        char text[SYSFS_TEXT_LENGTH];
        BridgeProblem ignored;
        LONG enabled = 0;
        if (!ReadDeviceText(name, text, &ignored) || !ParseSysfsInteger(text, &enabled) || enabled != 1)
            continue;
        WCHAR path[LINUX_PATH_LENGTH];
        FullDevicePath(name, path, LINUX_PATH_LENGTH);
        SayBridgeProblem(problem, &LINUX_DEVICE_STREAMING, path);
        SetBridgeAdvice(&problem->Advice, BRIDGE_ADVICE_LINUX_DEVICE_BUSY, BRIDGE_ADVICE_TEXT_LINUX_DEVICE_BUSY, path);
        AddBridgeAdviceArgument(&problem->Advice, BRIDGE_ADVICE_ARG_FILE, path);
        return;
    }
}

// Milli-degrees Celsius, as the IIO temperature channels give them; read at
// the opening (noting the files) and at each refresh.
static BOOL ReadTemperature(BOOL noting, BridgeProblem *problem)
{
    Iio.HasTemperature = FALSE;
    if (DeviceFileExists(L"in_temp_input")) {
        if (noting)
            NoteDeviceFile(L"in_temp_input");
        if (!ReadDeviceDecimal(L"in_temp_input", &Iio.Temperature, problem))
            return FALSE;
        Iio.Temperature /= 1000.0;
        Iio.HasTemperature = TRUE;
    } else if (DeviceFileExists(L"in_temp_raw")) {
        double raw;
        double scale = 1.0;
        double offset = 0.0;
        if (noting)
            NoteDeviceFile(L"in_temp_raw");
        if (!ReadDeviceDecimal(L"in_temp_raw", &raw, problem))
            return FALSE;
        BOOL hasScale = DeviceFileExists(L"in_temp_scale");
        BOOL hasOffset = DeviceFileExists(L"in_temp_offset");
        if (noting && hasScale)
            NoteDeviceFile(L"in_temp_scale");
        if (noting && hasOffset)
            NoteDeviceFile(L"in_temp_offset");
        if (hasScale && !ReadDeviceDecimal(L"in_temp_scale", &scale, problem))
            return FALSE;
        if (hasOffset && !ReadDeviceDecimal(L"in_temp_offset", &offset, problem))
            return FALSE;
        Iio.Temperature = (raw + offset) * scale / 1000.0;
        Iio.HasTemperature = TRUE;
    }
    return TRUE;
}

static BOOL Open(const LinuxDriver *, int device, BridgeSourceInfo *info, BridgeProblem *problem)
{
    ZeroMemory(&Iio, sizeof(Iio));
    Iio.Device = device;
    WCHAR directory[LINUX_PATH_LENGTH];
    DeviceDirectoryOf(Iio.Device, directory);
    SetDeviceDirectory(directory);
    Iio.PlaceFrom = PlaceOf(Iio.Device, &Iio.Udev, &Iio.Place);
    char name[SYSFS_TEXT_LENGTH];
    Iio.HidHub = Attribute(Iio.Device, L"name", name) != NULL && IsHidSensorHub(name);
    Iio.AxisCount = DeviceFileExists(L"in_accel_z_raw") ? 3 : 2;
    for (int axis = 0; axis < Iio.AxisCount; axis++)
        NoteDeviceFile(RAW_FILES[axis]);
    info->RateHz = DEFAULT_RATE_HZ;
    LPCWSTR rateFile = FirstDeviceFile(RATE_FILES, 2);
    if (rateFile != NULL && !ReadDeviceRate(rateFile, &info->RateHz, &Iio.RateAdvice, problem))
        return FALSE;
    StartAxisRounds(&Iio.Round, Iio.AxisCount);
    info->Unit = BRIDGE_UNIT_G;
    info->AxisCount = 3;
    if (!ReadMatrix(problem))
        return FALSE;
    Iio.Frame = IioFrame(Iio.HidHub, Iio.Place, Iio.MatrixFrom);
    if (!ReadScales(problem) || !ReadTemperature(TRUE, problem) ||
        !OpenDeviceData(RAW_FILES, Iio.AxisCount, problem)) {
        NameStreamingBuffer(problem);
        return FALSE;
    }
    // A MEMS chip's driver hands out its raw steps, noise and all; a sensor
    // hub reports only a change beyond its sensitivity.
    double finest = Iio.Scale[0];
    for (int axis = 1; axis < Iio.AxisCount; axis++)
        finest = Iio.Scale[axis] < finest ? Iio.Scale[axis] : finest;
    info->Resolution = finest / STANDARD_GRAVITY;
    info->MayHoldStill = Iio.HidHub;
    info->HasTemperature = Iio.HasTemperature;
    info->Place = Iio.Place == SENSOR_PLACE_BASE      ? BRIDGE_PLACE_BASE
                  : Iio.Place == SENSOR_PLACE_DISPLAY ? BRIDGE_PLACE_DISPLAY
                                                      : BRIDGE_PLACE_UNKNOWN;
    return TRUE;
}

// A device whose reads wait for a fresh sample waits once a reading: the
// axes it did not come to keep their values from the readings before.
static BridgeRead Read(BOOL refresh, BridgeReading *reading, BridgeProblem *problem)
{
    if (refresh && !ReadTemperature(FALSE, problem)) {
        NameStreamingBuffer(problem);
        return BRIDGE_READ_FAILED;
    }
    for (int axis = FirstAxisOfReading(&Iio.Round); axis >= 0;) {
        char text[SYSFS_TEXT_LENGTH];
        DWORD asked = GetTickCount();
        if (!ReadDeviceData(axis, text, problem)) {
            NameStreamingBuffer(problem);
            return BRIDGE_READ_FAILED;
        }
        if (!ParseSysfsInteger(text, &Iio.Raw[axis])) {
            DeviceFileMalformed(RAW_FILES[axis], L"an integer", problem);
            return BRIDGE_READ_FAILED;
        }
        axis = NextAxisOfReading(&Iio.Round, axis, GetTickCount() - asked >= SLOW_READ_MS);
    }
    double sensor[3] = {0.0, 0.0, 0.0};
    for (int axis = 0; axis < Iio.AxisCount; axis++)
        sensor[axis] = (Iio.Raw[axis] + Iio.Offset[axis]) * Iio.Scale[axis] / STANDARD_GRAVITY;
    double turned[3];
    ApplyMountMatrix(Iio.Matrix, sensor, turned);
    double force[3];
    ToKernelFrame(Iio.Frame, turned, force);
    // A display's sensor is taken onto the base by its first reading, at rest
    // on a level desk as the program starts; the turn stays while the library
    // does, for the program's calibration does too, through every sampler
    // that stops and starts again and every opening of the device again.
    if (TurnedDevice != Iio.Device) {
        static const double NO_TURN[2] = {1.0, 0.0};
        if (Iio.Place == SENSOR_PLACE_DISPLAY)
            HingeTurn(force, Turn);
        else
            CopyMemory(Turn, NO_TURN, sizeof(Turn));
        TurnedDevice = Iio.Device;
    }
    MachineAxes(force, Turn, reading->Value);
    reading->HasTemperature = Iio.HasTemperature;
    reading->Temperature = Iio.Temperature;
    return BRIDGE_READ_GOOD;
}

static void Describe(LPWSTR text, DWORD capacity, BridgeAdvice *advice)
{
    WCHAR title[40];
    StringCchPrintfW(title, 40, L"iio:device%d%s", Iio.Device, PLACE_TITLES[Iio.Place]);
    LPCWSTR from = Iio.MatrixFrom == MATRIX_FROM_VARIABLE ? MOUNT_MATRIX_VARIABLE
                   : Iio.MatrixFrom == MATRIX_FROM_UDEV   ? L"udev"
                                                      : Iio.MatrixFile;
    WCHAR lines[BRIDGE_SOURCE_TEXT_LENGTH] = L"matrix: none";
    if (Iio.MatrixFrom != MATRIX_FROM_NOWHERE)
        StringCchPrintfW(lines, BRIDGE_SOURCE_TEXT_LENGTH, L"matrix: %g, %g, %g; %g, %g, %g; %g, %g, %g (%s)",
                         Iio.Matrix[0], Iio.Matrix[1], Iio.Matrix[2], Iio.Matrix[3], Iio.Matrix[4], Iio.Matrix[5], Iio.Matrix[6], Iio.Matrix[7],
                         Iio.Matrix[8], from);
    static LPCWSTR const PLACE_ORIGINS[] = {L"", L" (udev)", L" (label)", L" (location)"};
    WCHAR more[BRIDGE_SOURCE_TEXT_LENGTH];
    StringCchPrintfW(more, BRIDGE_SOURCE_TEXT_LENGTH, L"\nplace: %s%s\nframe: %s%s\nudev: %s (%s)", PLACE_NAMES[Iio.Place],
                     PLACE_ORIGINS[Iio.PlaceFrom], FRAME_NAMES[Iio.Frame], Iio.HidHub ? L", a HID sensor hub" : L"",
                     Iio.Udev.Path[0] != L'\0' ? Iio.Udev.Path : L"the device's number", UdevStateText(Iio.Udev.State));
    StringCchCatW(lines, BRIDGE_SOURCE_TEXT_LENGTH, more);
    DescribeDevice(title, lines, text, capacity);
    *advice = Iio.RateAdvice;
}

static void Close(void)
{
    CloseDeviceData();
}

// Of the many IIO accelerometer drivers, the one of the HID sensor hubs,
// the commonest IIO accelerometer.
extern const LinuxDriver IIO_DRIVER = {L"iio", NULL, Discover, Open, Read, Describe, Close, L"hid_sensor_accel_3d",
                                       BRIDGE_CHIPS_HID_SENSOR_ACCEL_3D};
