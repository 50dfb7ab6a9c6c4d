// The Linux bridge's source: finds hdaps, applesmc, lis3lv02d or an IIO
// accelerometer under the sysfs root, and reads it for the common sampler.
#include "linux_sources.h"

#include "bridge_source.h"
#include "linux_files.h"
#include "slow_devices.h"
#include "sysfs_values.h"

#include <stdlib.h>
#include <strsafe.h>

extern const WCHAR BRIDGE_NAME[] = L"SensorBridgeLinux";

static const double STANDARD_GRAVITY = 9.80665;     // m/s^2 in one g
// Rest and temperature change seldom: they are read again this often, when
// the data files are opened again too, so that a removed or replaced device
// shows. (A kernel's device gone away fails the next read at once.)
static const DWORD REFRESH_MS = 1000;
// An inverted hdaps axis reads about -512 where the plain one reads +512: both
// its readings and its rest move up by this, so that their differences stay.
static const LONG HDAPS_INVERTED_SHIFT = 1024;
static const DWORD FILE_LIST_LENGTH = 320;
static const DWORD SOURCE_LINE_LENGTH = LINUX_PATH_LENGTH + 96;
static const WCHAR IIO_DEVICES[] = L"/sys/bus/iio/devices/";

// A platform driver of the hard-disk protection kind: one position file.
struct PlatformSource {
    LPCWSTR Name;
    LinuxSourceKind Kind;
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
// about 256 per g, lis3lv02d in mg; both on the axes of the IIO devices
// (x to the right, y away from the user, z up).
static const PlatformSource PLATFORM_SOURCES[] = {
    {L"hdaps", LINUX_SOURCE_HDAPS, L"/sys/devices/platform/hdaps", 2, 0.0, TRUE, L"temp1", 1.0,
     L"sampling_rate", 20, {0, 1, 2}, {1, 1, 1}},
    {L"applesmc", LINUX_SOURCE_APPLESMC, L"/sys/devices/platform/applesmc.768", 3, 256.0, TRUE,
     L"temp1_input", 1000.0, NULL, 20, {1, 0, 2}, {1, -1, 1}},
    {L"lis3lv02d", LINUX_SOURCE_LIS3LV02D, L"/sys/devices/platform/lis3lv02d", 3, 1000.0, FALSE, NULL, 1.0,
     L"rate", 100, {1, 0, 2}, {1, -1, 1}},
};
static const int PLATFORM_SOURCE_COUNT = sizeof(PLATFORM_SOURCES) / sizeof(PLATFORM_SOURCES[0]);
// The IIO devices' axes, as their mount matrix leaves them, in the machine's.
static const int IIO_FRAME_AXIS[3] = {1, 0, 2};
static const int IIO_FRAME_SIGN[3] = {1, -1, 1};
static const WCHAR *const AXIS_NAMES[3] = {L"x", L"y", L"z"};

// The open source, owned by the sampler thread.
static LinuxFiles Files;
static const PlatformSource *Platform;  // NULL for an IIO device
static WCHAR Directory[LINUX_PATH_LENGTH];
static WCHAR Label[64];
static SysfsFile Data[3];               // "position", or the raw x, y and z of IIO
static int DataCount;
static int AxisCount;
static double Scale[3];
static double Offset[3];
static double Matrix[9];
static LPCWSTR MatrixFrom;              // the file or variable it came from, or NULL
static BOOL HasRest;
static double Rest[2];                  // in the machine's frame, the source's unit
static LONG Shift[2];                   // hdaps only
static BOOL HasTemperature;
static double Temperature;
static DWORD RateHz;
static WCHAR RateAdvice[LINUX_PATH_LENGTH + 160];  // for a slow device, how to raise its rate
static LONG Raw[3];                     // IIO: each axis's latest, kept between readings
static AxisRound Round;
static DWORD LastRefresh;
// What the description says: the source, its files, what was looked for.
static WCHAR SourceLine[SOURCE_LINE_LENGTH];
static WCHAR FileList[FILE_LIST_LENGTH];

BOOL ParseSourceChoice(LPCWSTR text, LinuxSourceChoice *choice)
{
    choice->IioDevice = -1;
    if (lstrcmpiW(text, L"auto") == 0) {
        choice->Kind = LINUX_SOURCE_AUTO;
        return TRUE;
    }
    if (lstrcmpiW(text, L"iio") == 0) {
        choice->Kind = LINUX_SOURCE_IIO;
        return TRUE;
    }
    for (int i = 0; i < PLATFORM_SOURCE_COUNT; i++) {
        if (lstrcmpiW(text, PLATFORM_SOURCES[i].Name) == 0) {
            choice->Kind = PLATFORM_SOURCES[i].Kind;
            return TRUE;
        }
    }
    static const WCHAR DEVICE[] = L"iio:device";
    const int prefix = sizeof(DEVICE) / sizeof(DEVICE[0]) - 1;
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text, prefix, DEVICE, prefix) != CSTR_EQUAL)
        return FALSE;
    LPCWSTR digits = text + prefix;
    int number = 0;
    int count = 0;
    for (; *digits >= L'0' && *digits <= L'9' && count < 3; digits++, count++)
        number = number * 10 + (*digits - L'0');
    if (count == 0 || *digits != L'\0' || number >= IIO_DEVICE_LIMIT)
        return FALSE;
    choice->Kind = LINUX_SOURCE_IIO;
    choice->IioDevice = number;
    return TRUE;
}

int IioPreference(const char *label)
{
    static const char *const PREFERRED[] = {"accel-base", "accel-display"};
    for (int i = 0; i < 2; i++) {
        size_t length = lstrlenA(PREFERRED[i]);
        if (CompareStringA(LOCALE_INVARIANT, 0, label, -1, PREFERRED[i], static_cast<int>(length)) == CSTR_EQUAL)
            return i;
    }
    return 2;
}

void ApplyMountMatrix(const double matrix[9], const double in[3], double out[3])
{
    for (int row = 0; row < 3; row++)
        out[row] = matrix[3 * row] * in[0] + matrix[3 * row + 1] * in[1] + matrix[3 * row + 2] * in[2];
}

// Each file once, in the order first used.
static void NoteFile(LPCWSTR name)
{
    for (LPCWSTR at = FileList; *at != L'\0';) {
        LPCWSTR end = at;
        while (*end != L'\0' && *end != L',')
            end++;
        if (CompareStringW(LOCALE_INVARIANT, 0, at, static_cast<int>(end - at), name, -1) == CSTR_EQUAL)
            return;
        at = *end == L',' ? end + 2 : end;
    }
    if (FileList[0] != L'\0')
        StringCchCatW(FileList, FILE_LIST_LENGTH, L", ");
    StringCchCatW(FileList, FILE_LIST_LENGTH, name);
}

static void InDirectory(LPCWSTR name, LPWSTR path)
{
    StringCchPrintfW(path, LINUX_PATH_LENGTH, L"%s/%s", Directory, name);
}

static BOOL Exists(LPCWSTR name)
{
    WCHAR path[LINUX_PATH_LENGTH];
    InDirectory(name, path);
    return LinuxFileExists(&Files, path);
}

static BOOL ReadText(LPCWSTR name, char text[SYSFS_TEXT_LENGTH], LPWSTR problem)
{
    WCHAR path[LINUX_PATH_LENGTH];
    InDirectory(name, path);
    return ReadSysfsFileOnce(&Files, path, text, problem);
}

static void Malformed(LPCWSTR name, LPCWSTR wanted, LPWSTR problem)
{
    WCHAR path[LINUX_PATH_LENGTH];
    InDirectory(name, path);
    WCHAR full[LINUX_PATH_LENGTH];
    FullLinuxPath(&Files, path, full, LINUX_PATH_LENGTH);
    StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH, L"%s does not hold %s", full, wanted);
}

static BOOL ReadDecimalFile(LPCWSTR name, double *value, LPWSTR problem)
{
    char text[SYSFS_TEXT_LENGTH];
    if (!ReadText(name, text, problem))
        return FALSE;
    if (!ParseSysfsDecimal(text, value)) {
        Malformed(name, L"a number", problem);
        return FALSE;
    }
    return TRUE;
}

// The first of the names that exists, or NULL.
static LPCWSTR FirstExisting(LPCWSTR const *names, int count)
{
    for (int i = 0; i < count; i++) {
        if (Exists(names[i]))
            return names[i];
    }
    return NULL;
}

static void CloseData(void)
{
    for (int i = 0; i < 3; i++)
        CloseSysfsFile(&Data[i]);
}

static BOOL OpenData(LPWSTR problem)
{
    CloseData();
    for (int i = 0; i < DataCount; i++) {
        WCHAR name[32];
        if (Platform != NULL)
            StringCchCopyW(name, 32, L"position");
        else
            StringCchPrintfW(name, 32, L"in_accel_%s_raw", AXIS_NAMES[i]);
        WCHAR path[LINUX_PATH_LENGTH];
        InDirectory(name, path);
        if (!OpenSysfsFile(&Files, path, &Data[i], problem)) {
            CloseData();
            return FALSE;
        }
    }
    return TRUE;
}

// For a slow device: how to raise its rate, naming a rate that the device
// lists as available where it does.
static void NoteRate(LPCWSTR name)
{
    WCHAR available[64];
    StringCchPrintfW(available, 64, L"%s_available", name);
    char text[SYSFS_TEXT_LENGTH];
    WCHAR problem[BRIDGE_PROBLEM_LENGTH];
    double raiseTo = BRIDGE_LOWEST_RATE_HZ;
    if (RateHz < BRIDGE_LOWEST_RATE_HZ && Exists(available) && ReadText(available, text, problem) &&
        ChooseRaisedRate(text, BRIDGE_LOWEST_RATE_HZ, &raiseTo))
        NoteFile(available);
    WCHAR path[LINUX_PATH_LENGTH];
    InDirectory(name, path);
    WCHAR full[LINUX_PATH_LENGTH];
    FullLinuxPath(&Files, path, full, LINUX_PATH_LENGTH);
    FormatRateAdvice(RateHz, full, raiseTo, RateAdvice, sizeof(RateAdvice) / sizeof(RateAdvice[0]));
}

// ---- Platform drivers ----

static BOOL ReadPlatformTuple(LPCWSTR name, LONG *values, int count, LPWSTR problem)
{
    char text[SYSFS_TEXT_LENGTH];
    if (!ReadText(name, text, problem))
        return FALSE;
    if (!ParseSysfsTuple(text, values, count)) {
        Malformed(name, count == 2 ? L"\"(x,y)\"" : L"\"(x,y,z)\"", problem);
        return FALSE;
    }
    return TRUE;
}

// A driver's value in the source's unit: counts for hdaps, g for the others.
static double PlatformUnit(LONG value, int axis)
{
    if (Platform->UnitsPerG == 0.0)
        return static_cast<double>(value) + Shift[axis];
    return value / Platform->UnitsPerG;
}

static BOOL RefreshPlatform(LPWSTR problem)
{
    HasRest = FALSE;
    if (Platform->HasCalibrate && Exists(L"calibrate")) {
        LONG rest[2];
        if (!ReadPlatformTuple(L"calibrate", rest, 2, problem))
            return FALSE;
        for (int axis = 0; axis < 2; axis++) {
            int from = Platform->FrameAxis[axis];
            Rest[axis] = Platform->FrameSign[axis] * PlatformUnit(rest[from], from);
        }
        HasRest = TRUE;
    }
    HasTemperature = FALSE;
    if (Platform->TemperatureFile != NULL && Exists(Platform->TemperatureFile)) {
        double value;
        if (!ReadDecimalFile(Platform->TemperatureFile, &value, problem))
            return FALSE;
        Temperature = value / Platform->TemperatureDivisor;
        HasTemperature = TRUE;
    }
    return TRUE;
}

static BOOL OpenPlatform(const PlatformSource *source, LPWSTR problem)
{
    Platform = source;
    StringCchCopyW(Directory, LINUX_PATH_LENGTH, source->Directory);
    DataCount = 1;
    AxisCount = source->AxisCount;
    NoteFile(L"position");
    BOOL calibrated = source->HasCalibrate && Exists(L"calibrate");
    if (calibrated)
        NoteFile(L"calibrate");
    if (source->TemperatureFile != NULL && Exists(source->TemperatureFile))
        NoteFile(source->TemperatureFile);

    RateHz = source->DefaultRateHz;
    if (source->RateFile != NULL && Exists(source->RateFile)) {
        NoteFile(source->RateFile);
        double rate;
        if (!ReadDecimalFile(source->RateFile, &rate, problem))
            return FALSE;
        RateHz = DeviceRateFrom(rate);
        NoteRate(source->RateFile);
    }

    // An inverted hdaps axis reads negative: told by the rest where there
    // is one, else by the first reading.
    Shift[0] = Shift[1] = 0;
    if (source->UnitsPerG == 0.0) {
        LONG first[2];
        if (!ReadPlatformTuple(calibrated ? L"calibrate" : L"position", first, 2, problem))
            return FALSE;
        for (int axis = 0; axis < 2; axis++)
            Shift[axis] = first[axis] < 0 ? HDAPS_INVERTED_SHIFT : 0;
    }
    return RefreshPlatform(problem);
}

static BOOL ReadPlatform(BridgeReading *reading, LPWSTR problem)
{
    char text[SYSFS_TEXT_LENGTH];
    if (!ReadSysfsText(&Data[0], text, problem))
        return FALSE;
    LONG values[3] = {0, 0, 0};
    if (!ParseSysfsTuple(text, values, Platform->AxisCount)) {
        Malformed(L"position", Platform->AxisCount == 2 ? L"\"(x,y)\"" : L"\"(x,y,z)\"", problem);
        return FALSE;
    }
    for (int axis = 0; axis < Platform->AxisCount; axis++) {
        int from = Platform->FrameAxis[axis];
        reading->Value[axis] = Platform->FrameSign[axis] * PlatformUnit(values[from], from);
    }
    return TRUE;
}

// ---- IIO accelerometers ----

static void IioDirectory(int device, LPWSTR directory)
{
    StringCchPrintfW(directory, LINUX_PATH_LENGTH, L"%siio:device%d", IIO_DEVICES, device);
}

static BOOL IsIioAccelerometer(int device)
{
    WCHAR path[LINUX_PATH_LENGTH];
    IioDirectory(device, path);
    StringCchCatW(path, LINUX_PATH_LENGTH, L"/in_accel_x_raw");
    return LinuxFileExists(&Files, path);
}

// The device's label, or its location as some drivers give it instead
// ("base", "lid"), as the preference reads it; empty when it has none.
static void ReadIioLabel(int device, char label[SYSFS_TEXT_LENGTH])
{
    label[0] = '\0';
    WCHAR path[LINUX_PATH_LENGTH];
    WCHAR problem[BRIDGE_PROBLEM_LENGTH];
    IioDirectory(device, path);
    StringCchCatW(path, LINUX_PATH_LENGTH, L"/label");
    if (ReadSysfsFileOnce(&Files, path, label, problem)) {
        char *end = label + lstrlenA(label);
        while (end > label && (end[-1] == '\n' || end[-1] == ' '))
            *--end = '\0';
        return;
    }
    IioDirectory(device, path);
    StringCchCatW(path, LINUX_PATH_LENGTH, L"/location");
    char location[SYSFS_TEXT_LENGTH];
    if (ReadSysfsFileOnce(&Files, path, location, problem)) {
        if (CompareStringA(LOCALE_INVARIANT, 0, location, 4, "base", 4) == CSTR_EQUAL)
            StringCchCopyA(label, SYSFS_TEXT_LENGTH, "accel-base");
        else if (CompareStringA(LOCALE_INVARIANT, 0, location, 3, "lid", 3) == CSTR_EQUAL)
            StringCchCopyA(label, SYSFS_TEXT_LENGTH, "accel-display");
    }
}

// The named device, or the preferred one of those present; -1 for none.
static int ChooseIioDevice(int wanted, char label[SYSFS_TEXT_LENGTH])
{
    if (wanted >= 0) {
        if (!IsIioAccelerometer(wanted))
            return -1;
        ReadIioLabel(wanted, label);
        return wanted;
    }
    int best = -1;
    int bestPreference = 3;
    char candidate[SYSFS_TEXT_LENGTH];
    for (int device = 0; device < IIO_DEVICE_LIMIT; device++) {
        if (!IsIioAccelerometer(device))
            continue;
        ReadIioLabel(device, candidate);
        int preference = IioPreference(candidate);
        if (preference < bestPreference) {
            best = device;
            bestPreference = preference;
            StringCchCopyA(label, SYSFS_TEXT_LENGTH, candidate);
        }
    }
    return best;
}

static BOOL ReadIioMatrix(LPWSTR problem)
{
    static const double IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CopyMemory(Matrix, IDENTITY, sizeof(Matrix));
    MatrixFrom = NULL;
    WCHAR variable[SYSFS_TEXT_LENGTH];
    DWORD length = GetEnvironmentVariableW(MOUNT_MATRIX_VARIABLE, variable, SYSFS_TEXT_LENGTH);
    if (length != 0) {
        char text[SYSFS_TEXT_LENGTH];
        BOOL fits = length < SYSFS_TEXT_LENGTH &&
                    WideCharToMultiByte(CP_UTF8, 0, variable, -1, text, SYSFS_TEXT_LENGTH, NULL, NULL) != 0;
        if (!fits || !ParseMountMatrix(text, Matrix) || !MountMatrixUsable(Matrix)) {
            StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH,
                             L"%s is not nine numbers \"a, b, c; d, e, f; g, h, i\" without an all-zero row",
                             MOUNT_MATRIX_VARIABLE);
            return FALSE;
        }
        MatrixFrom = MOUNT_MATRIX_VARIABLE;
        return TRUE;
    }
    static LPCWSTR const NAMES[] = {L"mount_matrix", L"in_accel_mount_matrix", L"in_mount_matrix"};
    LPCWSTR name = FirstExisting(NAMES, 3);
    if (name == NULL)
        return TRUE;
    NoteFile(name);
    char text[SYSFS_TEXT_LENGTH];
    if (!ReadText(name, text, problem))
        return FALSE;
    if (!ParseMountMatrix(text, Matrix) || !MountMatrixUsable(Matrix)) {
        Malformed(name, L"nine numbers \"a, b, c; d, e, f; g, h, i\" without an all-zero row", problem);
        return FALSE;
    }
    MatrixFrom = name;
    return TRUE;
}

// Scales and offsets, read when the device is opened.
static BOOL ReadIioScales(LPWSTR problem)
{
    for (int axis = 0; axis < AxisCount; axis++) {
        WCHAR ownScale[32];
        WCHAR ownOffset[32];
        StringCchPrintfW(ownScale, 32, L"in_accel_%s_scale", AXIS_NAMES[axis]);
        StringCchPrintfW(ownOffset, 32, L"in_accel_%s_offset", AXIS_NAMES[axis]);
        LPCWSTR scales[] = {ownScale, L"in_accel_scale", L"scale"};
        LPCWSTR offsets[] = {ownOffset, L"in_accel_offset", L"offset"};
        LPCWSTR scale = FirstExisting(scales, 3);
        if (scale == NULL) {
            WCHAR path[LINUX_PATH_LENGTH];
            FullLinuxPath(&Files, Directory, path, LINUX_PATH_LENGTH);
            StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH, L"%s has no scale for in_accel_%s_raw", path,
                             AXIS_NAMES[axis]);
            return FALSE;
        }
        LPCWSTR offset = FirstExisting(offsets, 3);
        NoteFile(scale);
        if (offset != NULL)
            NoteFile(offset);
        if (!ReadDecimalFile(scale, &Scale[axis], problem))
            return FALSE;
        Offset[axis] = 0.0;
        if (offset != NULL && !ReadDecimalFile(offset, &Offset[axis], problem))
            return FALSE;
    }
    return TRUE;
}

// Milli-degrees Celsius, as the IIO temperature channels give them; read at
// the opening (noting the files) and at each refresh.
static BOOL RefreshIio(BOOL noting, LPWSTR problem)
{
    HasTemperature = FALSE;
    if (Exists(L"in_temp_input")) {
        if (noting)
            NoteFile(L"in_temp_input");
        if (!ReadDecimalFile(L"in_temp_input", &Temperature, problem))
            return FALSE;
        Temperature /= 1000.0;
        HasTemperature = TRUE;
    } else if (Exists(L"in_temp_raw")) {
        double raw;
        double scale = 1.0;
        double offset = 0.0;
        if (noting)
            NoteFile(L"in_temp_raw");
        if (!ReadDecimalFile(L"in_temp_raw", &raw, problem))
            return FALSE;
        BOOL hasScale = Exists(L"in_temp_scale");
        BOOL hasOffset = Exists(L"in_temp_offset");
        if (noting && hasScale)
            NoteFile(L"in_temp_scale");
        if (noting && hasOffset)
            NoteFile(L"in_temp_offset");
        if (hasScale && !ReadDecimalFile(L"in_temp_scale", &scale, problem))
            return FALSE;
        if (hasOffset && !ReadDecimalFile(L"in_temp_offset", &offset, problem))
            return FALSE;
        Temperature = (raw + offset) * scale / 1000.0;
        HasTemperature = TRUE;
    }
    return TRUE;
}

static BOOL OpenIio(int wanted, LPWSTR problem)
{
    char label[SYSFS_TEXT_LENGTH] = "";
    int device = ChooseIioDevice(wanted, label);
    if (device < 0) {
        StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH, L"no IIO accelerometer under %s%s%s", Files.Root,
                         IIO_DEVICES, wanted >= 0 ? L" by that number" : L"");
        return FALSE;
    }
    Platform = NULL;
    IioDirectory(device, Directory);
    MultiByteToWideChar(CP_UTF8, 0, label, -1, Label, 64);
    Label[63] = L'\0';
    AxisCount = Exists(L"in_accel_z_raw") ? 3 : 2;
    DataCount = AxisCount;
    for (int axis = 0; axis < AxisCount; axis++) {
        WCHAR name[32];
        StringCchPrintfW(name, 32, L"in_accel_%s_raw", AXIS_NAMES[axis]);
        NoteFile(name);
    }
    RateHz = 50;
    static LPCWSTR const RATES[] = {L"in_accel_sampling_frequency", L"sampling_frequency"};
    LPCWSTR rateFile = FirstExisting(RATES, 2);
    if (rateFile != NULL) {
        NoteFile(rateFile);
        double rate;
        if (!ReadDecimalFile(rateFile, &rate, problem))
            return FALSE;
        RateHz = DeviceRateFrom(rate);
        NoteRate(rateFile);
    }
    StartAxisRounds(&Round, AxisCount);
    return ReadIioMatrix(problem) && ReadIioScales(problem) && RefreshIio(TRUE, problem);
}

// A device whose reads wait for a fresh sample waits once a reading: the
// axes it did not come to keep their values from the readings before.
static BOOL ReadIio(BridgeReading *reading, LPWSTR problem)
{
    for (int axis = FirstAxisOfReading(&Round); axis >= 0;) {
        char text[SYSFS_TEXT_LENGTH];
        DWORD asked = GetTickCount();
        if (!ReadSysfsText(&Data[axis], text, problem))
            return FALSE;
        if (!ParseSysfsInteger(text, &Raw[axis])) {
            WCHAR name[32];
            StringCchPrintfW(name, 32, L"in_accel_%s_raw", AXIS_NAMES[axis]);
            Malformed(name, L"an integer", problem);
            return FALSE;
        }
        axis = NextAxisOfReading(&Round, axis, GetTickCount() - asked >= SLOW_READ_MS);
    }
    double sensor[3] = {0.0, 0.0, 0.0};
    for (int axis = 0; axis < AxisCount; axis++)
        sensor[axis] = (Raw[axis] + Offset[axis]) * Scale[axis] / STANDARD_GRAVITY;
    double machine[3];
    ApplyMountMatrix(Matrix, sensor, machine);
    for (int axis = 0; axis < 3; axis++)
        reading->Value[axis] = IIO_FRAME_SIGN[axis] * machine[IIO_FRAME_AXIS[axis]];
    return TRUE;
}

// ---- What the sampler calls ----

static void ResetSource(void)
{
    CloseData();
    Platform = NULL;
    Directory[0] = L'\0';
    Label[0] = L'\0';
    FileList[0] = L'\0';
    SourceLine[0] = L'\0';
    RateAdvice[0] = L'\0';
    MatrixFrom = NULL;
    HasRest = FALSE;
    HasTemperature = FALSE;
}

static BOOL OpenChosen(const LinuxSourceChoice *choice, LPWSTR problem)
{
    for (int i = 0; i < PLATFORM_SOURCE_COUNT; i++) {
        const PlatformSource *source = &PLATFORM_SOURCES[i];
        if (choice->Kind != LINUX_SOURCE_AUTO && choice->Kind != source->Kind)
            continue;
        WCHAR position[LINUX_PATH_LENGTH];
        StringCchPrintfW(position, LINUX_PATH_LENGTH, L"%s/position", source->Directory);
        if (LinuxFileExists(&Files, position))
            return OpenPlatform(source, problem);
        if (choice->Kind == source->Kind) {
            StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH, L"no %s under %s%s", source->Name, Files.Root,
                             source->Directory);
            return FALSE;
        }
    }
    if (choice->Kind == LINUX_SOURCE_AUTO) {
        for (int device = 0; device < IIO_DEVICE_LIMIT; device++) {
            if (IsIioAccelerometer(device))
                return OpenIio(-1, problem);
        }
        StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH,
                         L"no accelerometer under %s/ (looked for hdaps, applesmc, lis3lv02d and IIO)", Files.Root);
        return FALSE;
    }
    return OpenIio(choice->IioDevice, problem);
}

BOOL BridgeOpenSource(BridgeSourceInfo *info, LPWSTR problem)
{
    ResetSource();
    WCHAR wanted[32];
    DWORD length = GetEnvironmentVariableW(SENSOR_SOURCE_VARIABLE, wanted, 32);
    LinuxSourceChoice choice = {LINUX_SOURCE_AUTO, -1};
    if (length != 0 && (length >= 32 || !ParseSourceChoice(wanted, &choice))) {
        StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH,
                         L"%s is none of auto, hdaps, applesmc, lis3lv02d, iio, iio:deviceN", SENSOR_SOURCE_VARIABLE);
        StringCchCopyW(SourceLine, SOURCE_LINE_LENGTH, L"source: none (see the problem)");
        return FALSE;
    }
    if (!FindLinuxFiles(&Files, problem)) {
        StringCchCopyW(SourceLine, SOURCE_LINE_LENGTH, L"source: none (see the problem)");
        return FALSE;
    }
    BOOL opened = OpenChosen(&choice, problem) && OpenData(problem);
    WCHAR full[LINUX_PATH_LENGTH];
    FullLinuxPath(&Files, Directory, full, LINUX_PATH_LENGTH);
    if (Directory[0] == L'\0')
        StringCchPrintfW(SourceLine, SOURCE_LINE_LENGTH, L"source: none found under %s/ (through %s)",
                         Files.Root, Files.Prefix);
    else
        StringCchPrintfW(SourceLine, SOURCE_LINE_LENGTH, L"source: %s%s%s%s at %s (through %s)",
                         Platform != NULL ? Platform->Name : Directory + lstrlenW(IIO_DEVICES),
                         Label[0] != L'\0' ? L" (" : L"", Label, Label[0] != L'\0' ? L")" : L"", full, Files.Prefix);
    if (!opened) {
        CloseData();
        return FALSE;
    }
    info->Unit = Platform != NULL && Platform->UnitsPerG == 0.0 ? BRIDGE_UNIT_COUNTS : BRIDGE_UNIT_G;
    info->AxisCount = static_cast<DWORD>(Platform != NULL ? Platform->AxisCount : 3);
    info->RateHz = RateHz;
    info->HasRest = HasRest;
    LastRefresh = GetTickCount();
    return TRUE;
}

BOOL BridgeReadSource(BridgeReading *reading, LPWSTR problem)
{
    if (GetTickCount() - LastRefresh >= REFRESH_MS) {
        LastRefresh = GetTickCount();
        if (!OpenData(problem))
            return FALSE;
        if (!(Platform != NULL ? RefreshPlatform(problem) : RefreshIio(FALSE, problem)))
            return FALSE;
    }
    ZeroMemory(reading, sizeof(*reading));
    if (!(Platform != NULL ? ReadPlatform(reading, problem) : ReadIio(reading, problem)))
        return FALSE;
    reading->HasRest = HasRest;
    reading->Rest[0] = Rest[0];
    reading->Rest[1] = Rest[1];
    reading->HasTemperature = HasTemperature;
    reading->Temperature = Temperature;
    return TRUE;
}

void BridgeCloseSource(void)
{
    CloseData();
}

void BridgeDescribeSource(LPWSTR text, DWORD capacity)
{
    WCHAR matrix[160] = L"none";
    if (MatrixFrom != NULL)
        StringCchPrintfW(matrix, 160, L"%g, %g, %g; %g, %g, %g; %g, %g, %g (%s)", Matrix[0], Matrix[1], Matrix[2],
                         Matrix[3], Matrix[4], Matrix[5], Matrix[6], Matrix[7], Matrix[8], MatrixFrom);
    StringCchPrintfW(text, capacity, L"%s\nfiles: %s\nmatrix: %s%s%s", SourceLine,
                     FileList[0] != L'\0' ? FileList : L"none", matrix, RateAdvice[0] != L'\0' ? L"\n" : L"",
                     RateAdvice);
}
