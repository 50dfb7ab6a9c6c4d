// The Windows bridge's source: an accelerometer of the Windows Sensor API, reached
// through COM in the sampler thread's own apartment, read for the common sampler.
#define CINTERFACE
#define CONST_VTABLE
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <portabledevicetypes.h>
#include <sensors.h>
#include <sensorsapi.h>

#include <math.h>
#include <strsafe.h>

#include "bridge_source.h"

extern const WCHAR BRIDGE_NAME[] = L"SensorBridgeWindows";

static const DWORD NAME_LENGTH = 64;
// The accelerometers found, as the description lists them.
static const DWORD LIST_LENGTH = 320;
// The report interval asked for: a report each time the sampler reads at its
// lowest rate, which is the pace of the program's own samples. Under Wine every
// wake-up of the sampler costs about 50 us; at 100 reports a second the program
// took twice the CPU it takes with the stand-in (tools/bench.sh), at 10 about
// the same. The 40 ms average then holds the latest reading alone.
static const ULONG WANTED_INTERVAL_MS = 1000 / BRIDGE_LOWEST_RATE_HZ;

// Where a sensor says it sits, from the words of its name and description;
// the higher the better for tilting the machine as a whole.
enum Placement {
    PLACEMENT_LID = 0,          // in the display, which tilts on its own hinge
    PLACEMENT_UNSAID = 1,
    PLACEMENT_BASE = 2,
};
static const WCHAR *const BASE_WORDS[] = {L"base", L"keyboard"};
static const WCHAR *const LID_WORDS[] = {L"lid", L"display", L"screen"};

// The open source and what the description says of the last opening; the
// sampler thread's alone, but for the two words the event sink writes.
static BOOL ComStarted;
static ISensorManager *Manager;
static ISensor *Sensor;
static WCHAR Found[LIST_LENGTH];
static WCHAR InUse[2 * NAME_LENGTH + 64];
static WCHAR Interval[160];
static LONG SensorLeft;             // set by OnLeave, on whatever thread COM calls it
static LONG ReportedState;          // the latest SensorState that OnStateChanged told

// The sink is a static object: it outlives every sensor that holds it.
static HRESULT STDMETHODCALLTYPE EventsQueryInterface(ISensorEvents *This, REFIID riid, void **ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISensorEvents)) {
        *ppv = This;
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE EventsAddRef(ISensorEvents *)
{
    return 2;
}

static ULONG STDMETHODCALLTYPE EventsRelease(ISensorEvents *)
{
    return 1;
}

static HRESULT STDMETHODCALLTYPE EventsOnStateChanged(ISensorEvents *, ISensor *, SensorState state)
{
    InterlockedExchange(&ReportedState, static_cast<LONG>(state));
    return S_OK;
}

// The sampler asks for the latest report at its own pace.
static HRESULT STDMETHODCALLTYPE EventsOnDataUpdated(ISensorEvents *, ISensor *, ISensorDataReport *)
{
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE EventsOnEvent(ISensorEvents *, ISensor *, REFGUID, IPortableDeviceValues *)
{
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE EventsOnLeave(ISensorEvents *, REFSENSOR_ID)
{
    InterlockedExchange(&SensorLeft, 1);
    return S_OK;
}

static const ISensorEventsVtbl EventsVtbl = {
    EventsQueryInterface, EventsAddRef,  EventsRelease, EventsOnStateChanged,
    EventsOnDataUpdated,  EventsOnEvent, EventsOnLeave,
};
static ISensorEvents Events = {&EventsVtbl};

// "what (0x80070005: Access is denied)tail": the code and the system's text.
static void SayFailure(LPWSTR problem, LPCWSTR what, HRESULT hr, LPCWSTR tail)
{
    WCHAR text[160] = L"";
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                                  static_cast<DWORD>(hr), 0, text, 160, NULL);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                          text[length - 1] == L' ' || text[length - 1] == L'.'))
        text[--length] = L'\0';
    StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH, L"%s (0x%08lX%s%s)%s", what, static_cast<unsigned long>(hr),
                     length > 0 ? L": " : L"", text, tail);
}

static LPCWSTR StateText(LONG state)
{
    switch (state) {
    case SENSOR_STATE_READY: return L"ready";
    case SENSOR_STATE_NOT_AVAILABLE: return L"not available";
    case SENSOR_STATE_NO_DATA: return L"without data";
    case SENSOR_STATE_INITIALIZING: return L"still initialising";
    case SENSOR_STATE_ACCESS_DENIED:
        return L"denied to this program (Windows' privacy settings for sensors can allow it)";
    case SENSOR_STATE_ERROR: return L"in error";
    default: return L"in an unknown state";
    }
}

static void SayState(LPWSTR problem, LONG state)
{
    StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH, L"the accelerometer is %s (sensor state %ld); no samples",
                     StateText(state), state);
}

static BOOL IsOneOf(LPCWSTR word, const WCHAR *const *words, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (lstrcmpiW(word, words[i]) == 0)
            return TRUE;
    return FALSE;
}

// Base words win over lid words: "keyboard base, below the display" is in the base.
static Placement PlacementOf(LPCWSTR text)
{
    Placement placement = PLACEMENT_UNSAID;
    WCHAR word[NAME_LENGTH];
    DWORD length = 0;
    for (LPCWSTR p = text;; p++) {
        if (*p != L'\0' && IsCharAlphaNumericW(*p)) {
            if (length + 1 < NAME_LENGTH)
                word[length++] = *p;
            continue;
        }
        word[length] = L'\0';
        if (IsOneOf(word, BASE_WORDS, sizeof(BASE_WORDS) / sizeof(BASE_WORDS[0])))
            placement = PLACEMENT_BASE;
        else if (placement == PLACEMENT_UNSAID && IsOneOf(word, LID_WORDS, sizeof(LID_WORDS) / sizeof(LID_WORDS[0])))
            placement = PLACEMENT_LID;
        length = 0;
        if (*p == L'\0')
            return placement;
    }
}

static void SensorName(ISensor *sensor, LPWSTR name)
{
    BSTR friendly = NULL;
    name[0] = L'\0';
    if (SUCCEEDED(ISensor_GetFriendlyName(sensor, &friendly)) && friendly != NULL)
        StringCchCopyW(name, NAME_LENGTH, friendly);
    SysFreeString(friendly);
}

static void TextProperty(ISensor *sensor, REFPROPERTYKEY key, LPWSTR text)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    text[0] = L'\0';
    if (SUCCEEDED(ISensor_GetProperty(sensor, key, &value)) && value.vt == VT_LPWSTR && value.pwszVal != NULL)
        StringCchCopyW(text, NAME_LENGTH, value.pwszVal);
    PropVariantClear(&value);
}

static ULONG NumberProperty(ISensor *sensor, REFPROPERTYKEY key)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    ULONG number = 0;
    if (SUCCEEDED(ISensor_GetProperty(sensor, key, &value)) && value.vt == VT_UI4)
        number = value.ulVal;
    PropVariantClear(&value);
    return number;
}

// Takes the accelerometer that best says it is in the base (the first of
// equals), and lists every one found for the description.
static ISensor *ChooseSensor(ISensorCollection *found)
{
    ULONG count = 0;
    ISensorCollection_GetCount(found, &count);
    StringCchPrintfW(Found, LIST_LENGTH, L"accelerometers found: %lu", static_cast<unsigned long>(count));
    ISensor *best = NULL;
    Placement bestPlacement = PLACEMENT_LID;
    for (ULONG i = 0; i < count; i++) {
        ISensor *sensor = NULL;
        if (FAILED(ISensorCollection_GetAt(found, i, &sensor)) || sensor == NULL)
            continue;
        WCHAR name[NAME_LENGTH], description[NAME_LENGTH], both[2 * NAME_LENGTH + 4];
        SensorName(sensor, name);
        TextProperty(sensor, SENSOR_PROPERTY_DESCRIPTION, description);
        StringCchPrintfW(both, 2 * NAME_LENGTH + 4, L"\"%s\" (%s)", name, description);
        StringCchCatW(Found, LIST_LENGTH, i == 0 ? L": " : L", ");
        StringCchCatW(Found, LIST_LENGTH, both);
        Placement placement = PlacementOf(both);
        if (best == NULL || placement > bestPlacement) {
            if (best != NULL)
                ISensor_Release(best);
            best = sensor;
            bestPlacement = placement;
            StringCchPrintfW(InUse, sizeof(InUse) / sizeof(InUse[0]), L"in use: %s%s", both,
                             placement == PLACEMENT_BASE  ? L", in the base"
                             : placement == PLACEMENT_LID ? L", in the lid (none says base)"
                                                          : L"");
        } else {
            ISensor_Release(sensor);
        }
    }
    return best;
}

// Asks for a report every WANTED_INTERVAL_MS, or as often as the sensor can
// when that is slower; returns the interval in force afterwards, by which
// the sampler reads.
static ULONG SetReportInterval(ISensor *sensor)
{
    ULONG minimum = NumberProperty(sensor, SENSOR_PROPERTY_MIN_REPORT_INTERVAL);
    ULONG asked = minimum > WANTED_INTERVAL_MS ? minimum : WANTED_INTERVAL_MS;
    IPortableDeviceValues *request = NULL;
    HRESULT hr = CoCreateInstance(CLSID_PortableDeviceValues, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IPortableDeviceValues, reinterpret_cast<void **>(&request));
    if (SUCCEEDED(hr))
        hr = IPortableDeviceValues_SetUnsignedIntegerValue(request, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, asked);
    IPortableDeviceValues *results = NULL;
    if (SUCCEEDED(hr))
        hr = ISensor_SetProperties(sensor, request, &results);
    if (SUCCEEDED(hr) && results != NULL) {
        HRESULT entry = S_OK;
        if (SUCCEEDED(IPortableDeviceValues_GetErrorValue(results, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL,
                                                          &entry)) &&
            FAILED(entry))
            hr = entry;
    }
    if (results != NULL)
        IPortableDeviceValues_Release(results);
    if (request != NULL)
        IPortableDeviceValues_Release(request);

    ULONG current = NumberProperty(sensor, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL);
    if (FAILED(hr))
        StringCchPrintfW(Interval, sizeof(Interval) / sizeof(Interval[0]),
                         L"report interval: %lu ms asked, refused (0x%08lX); %lu ms now",
                         static_cast<unsigned long>(asked), static_cast<unsigned long>(hr),
                         static_cast<unsigned long>(current));
    else
        StringCchPrintfW(Interval, sizeof(Interval) / sizeof(Interval[0]),
                         L"report interval: %lu ms asked (minimum %lu ms), %lu ms now",
                         static_cast<unsigned long>(asked), static_cast<unsigned long>(minimum),
                         static_cast<unsigned long>(current));
    return current;
}

static BOOL OpenSensor(BridgeSourceInfo *info, LPWSTR problem)
{
    HRESULT hr = CoCreateInstance(CLSID_SensorManager, NULL, CLSCTX_INPROC_SERVER, IID_ISensorManager,
                                  reinterpret_cast<void **>(&Manager));
    if (hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DISABLED_BY_POLICY)) {
        StringCchCopyW(problem, BRIDGE_PROBLEM_LENGTH, L"group policy turns the Windows Sensor API off; no samples");
        return FALSE;
    }
    if (hr == REGDB_E_CLASSNOTREG) {
        StringCchCopyW(problem, BRIDGE_PROBLEM_LENGTH,
                       L"this Windows has no Sensor API (its sensor manager is not registered); no samples");
        return FALSE;
    }
    if (FAILED(hr)) {
        SayFailure(problem, L"the Windows Sensor API could not be started", hr, L"; no samples");
        return FALSE;
    }

    ISensorCollection *found = NULL;
    hr = ISensorManager_GetSensorsByType(Manager, SENSOR_TYPE_ACCELEROMETER_3D, &found);
    if (SUCCEEDED(hr) && found != NULL)
        Sensor = ChooseSensor(found);
    if (found != NULL)
        ISensorCollection_Release(found);
    if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_NOT_FOUND)) {
        SayFailure(problem, L"the Windows Sensor API could not list its accelerometers", hr, L"; no samples");
        return FALSE;
    }
    if (Sensor == NULL) {
        StringCchCopyW(problem, BRIDGE_PROBLEM_LENGTH, L"the Windows Sensor API has no accelerometer; no samples");
        return FALSE;
    }

    SensorState state = SENSOR_STATE_ERROR;
    hr = ISensor_GetState(Sensor, &state);
    if (FAILED(hr)) {
        SayFailure(problem, L"the accelerometer's state could not be read", hr, L"; no samples");
        return FALSE;
    }
    if (state != SENSOR_STATE_READY) {
        SayState(problem, state);
        return FALSE;
    }

    ULONG interval = SetReportInterval(Sensor);
    InterlockedExchange(&SensorLeft, 0);
    InterlockedExchange(&ReportedState, SENSOR_STATE_READY);
    // Without events a departure still shows, as GetData failing.
    ISensor_SetEventSink(Sensor, &Events);

    info->Unit = BRIDGE_UNIT_G;
    info->AxisCount = 3;
    info->RateHz = interval > 0 ? 1000 / interval : BRIDGE_LOWEST_RATE_HZ;
    return TRUE;
}

BOOL BridgeOpenSource(BridgeSourceInfo *info, LPWSTR problem)
{
    Found[0] = InUse[0] = Interval[0] = L'\0';
    HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        SayFailure(problem, L"COM could not start on the sampler thread", hr, L"; no samples");
        return FALSE;
    }
    ComStarted = TRUE;
    if (!OpenSensor(info, problem)) {
        BridgeCloseSource();
        return FALSE;
    }
    return TRUE;
}

static const PROPERTYKEY *const AXIS_KEYS[3] = {
    &SENSOR_DATA_TYPE_ACCELERATION_X_G,
    &SENSOR_DATA_TYPE_ACCELERATION_Y_G,
    &SENSOR_DATA_TYPE_ACCELERATION_Z_G,
};
static const WCHAR *const AXIS_NAMES[3] = {L"X", L"Y", L"Z"};

// One axis of the report in g, from VT_R4 or VT_R8.
static BOOL AxisValue(ISensorDataReport *report, int axis, double *g, LPWSTR problem)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    HRESULT hr = ISensorDataReport_GetSensorValue(report, *AXIS_KEYS[axis], &value);
    BOOL good = FALSE;
    if (FAILED(hr)) {
        WCHAR what[64];
        StringCchPrintfW(what, 64, L"the accelerometer's report has no %s value", AXIS_NAMES[axis]);
        SayFailure(problem, what, hr, L"; looking for it again");
    } else if (value.vt != VT_R4 && value.vt != VT_R8) {
        StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH,
                         L"the accelerometer gives its %s value as variant type %u, not VT_R4 or VT_R8; no samples",
                         AXIS_NAMES[axis], static_cast<unsigned>(value.vt));
    } else {
        *g = value.vt == VT_R4 ? value.fltVal : value.dblVal;
        good = isfinite(*g);
        if (!good)
            StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH,
                             L"the accelerometer gives a %s value that is not a number; no samples", AXIS_NAMES[axis]);
    }
    PropVariantClear(&value);
    return good;
}

static const WCHAR LEFT_PROBLEM[] = L"the accelerometer left (the Sensor API said so); looking for it again";

BOOL BridgeReadSource(BridgeReading *reading, LPWSTR problem)
{
    if (InterlockedCompareExchange(&SensorLeft, 0, 0) != 0) {
        StringCchCopyW(problem, BRIDGE_PROBLEM_LENGTH, LEFT_PROBLEM);
        return FALSE;
    }
    LONG state = InterlockedCompareExchange(&ReportedState, 0, 0);
    if (state != SENSOR_STATE_READY) {
        SayState(problem, state);
        return FALSE;
    }
    ISensorDataReport *report = NULL;
    HRESULT hr = ISensor_GetData(Sensor, &report);
    if (hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) {
        SayState(problem, SENSOR_STATE_ACCESS_DENIED);
        return FALSE;
    }
    if (FAILED(hr) && InterlockedCompareExchange(&SensorLeft, 0, 0) != 0) {
        // OnLeave came with the failing call.
        StringCchCopyW(problem, BRIDGE_PROBLEM_LENGTH, LEFT_PROBLEM);
        return FALSE;
    }
    if (FAILED(hr) || report == NULL) {
        SayFailure(problem, L"the accelerometer gave no report", hr, L"; looking for it again");
        return FALSE;
    }
    double g[3];
    BOOL good = AxisValue(report, 0, &g[0], problem) && AxisValue(report, 1, &g[1], problem) &&
                AxisValue(report, 2, &g[2], problem);
    ISensorDataReport_Release(report);
    if (!good)
        return FALSE;
    // The Sensor API reports gravity on the sensor's axes (x to the right, y
    // away from the user, z out of the keyboard; -1 g on z when flat): the
    // front edge lowered pulls y negative, the right side lowered x positive.
    reading->Value[0] = -g[1];
    reading->Value[1] = g[0];
    reading->Value[2] = -g[2];
    reading->HasRest = FALSE;
    reading->HasTemperature = FALSE;
    return TRUE;
}

void BridgeCloseSource(void)
{
    if (Sensor != NULL) {
        ISensor_SetEventSink(Sensor, NULL);
        ISensor_Release(Sensor);
        Sensor = NULL;
    }
    if (Manager != NULL) {
        ISensorManager_Release(Manager);
        Manager = NULL;
    }
    if (ComStarted) {
        CoUninitialize();
        ComStarted = FALSE;
    }
}

void BridgeDescribeSource(LPWSTR text, DWORD capacity)
{
    StringCchPrintfW(text, capacity,
                     L"source: Windows Sensor API, 3D accelerometers\n%s\n%s\n%s\n"
                     L"frame: x = -Y, y = X, z = -Z of the sensor's axes",
                     Found[0] != L'\0' ? Found : L"accelerometers found: none",
                     InUse[0] != L'\0' ? InUse : L"in use: none",
                     Interval[0] != L'\0' ? Interval : L"report interval: not set");
}
