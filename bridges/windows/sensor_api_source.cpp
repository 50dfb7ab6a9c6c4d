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

#include "bridge_advice.h"
#include "bridge_interface.h"
#include "bridge_source.h"
#include "../../program/sensor/system_helpers.h"

extern const WCHAR BRIDGE_NAME[] = L"SensorBridgeWindows";

static const DWORD NAME_LENGTH = 64;
// The accelerometers found, as the description lists them.
static const DWORD LIST_LENGTH = 512;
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

// A GetData that fails while the sensor says it is ready is given this long to
// mend before the sensor is let go and found again.
static const DWORD FAILURE_LASTS_MS = 1000;
// A sensor in a state that does not turn ready by itself (in error, not
// available, denied) is kept this long, then let go and the manager asked
// again: another accelerometer may be ready meanwhile.
static const DWORD NOT_READY_LASTS_MS = 3000;
// After the manager could not be made, or found no usable accelerometer, it
// is asked again after a wait twice as long as the one before, up to this.
static const DWORD ASK_WAIT_LONGEST_MS = 4000;
static const DWORD ASK_WAIT_FIRST_MS = 1000;

// The sensor taken, from its finding until it leaves or fails for good, so
// that a sensor not ready yet is only asked for its state again: nothing of
// it is kept once it is let go.
struct SensorConnection {
    ISensor *Object;
    BOOL Broken;                    // left, or failing for good: the next close lets go of it
    BOOL Failing;                   // GetData failed, and has not given a report since
    DWORD FailingSince;             // tick of the first failing GetData of that run
    BOOL Stuck;                     // in a state that does not turn ready by itself
    DWORD StuckSince;               // tick of the first reading that found it so
    ULONG IntervalNow;              // ms, its report interval after asking for ours
    BOOL ByTimestamp;               // it took a change sensitivity of 0: a report every interval
    ULONGLONG LastReportTime;       // the time stamp of the last report handed out
};
// The sampler thread's alone. The apartment, the manager and the asking last
// from the first opening to the end of the sampler. No event sink: the state
// is read before each reading and after a failing one, and nothing of the
// Sensor API calls into this library.
struct SensorApiState {
    BOOL ComStarted;
    ISensorManager *Manager;
    DWORD NextAsk;                  // the manager is not asked again before this tick
    DWORD AskWait;                  // 0 while asking works
    BridgeProblem AskProblem;       // what the last asking found wrong
    SensorConnection Sensor;
    // What the last asking found and set, for the description.
    WCHAR Found[LIST_LENGTH];
    WCHAR InUse[2 * NAME_LENGTH + 64];
    WCHAR Interval[160];
    WCHAR Sensitivity[160];
};
static SensorApiState Api;

// The bridge's problems, one row each; a text takes the problem's
// particulars, a result as ResultText gives it ("0x80070005: Access is
// denied") among them.
static const BridgeProblemKind COM_FAILED = {L"COM could not start on the sampler thread (%s); no samples", NULL, NULL};
static const BridgeProblemKind POLICY = {
    L"group policy turns the Windows Sensor API off; no samples", BRIDGE_ADVICE_WINDOWS_POLICY,
    BRIDGE_ADVICE_TEXT_WINDOWS_POLICY};
// Its advice names this library's path, and says the step for Windows or for Wine.
static const BridgeProblemKind NO_SENSOR_API = {
    L"this system has no Windows Sensor API (its sensor manager is not registered); no samples", NULL, NULL};
static const BridgeProblemKind API_FAILED = {L"the Windows Sensor API could not be started (%s); no samples", NULL,
                                             NULL};
static const BridgeProblemKind LIST_FAILED = {
    L"the Windows Sensor API could not list its accelerometers (%s); no samples", NULL, NULL};
static const BridgeProblemKind NO_ACCELEROMETER = {
    L"the Windows Sensor API has no accelerometer; no samples", BRIDGE_ADVICE_WINDOWS_NO_ACCELEROMETER,
    BRIDGE_ADVICE_TEXT_WINDOWS_NO_ACCELEROMETER};
static const BridgeProblemKind LEFT = {L"the accelerometer left (the Sensor API said so); looking for it again", NULL,
                                       NULL};
static const BridgeProblemKind STATE_UNREADABLE = {
    L"the accelerometer's state could not be read (%s); looking for it again", NULL, NULL};
static const BridgeProblemKind NO_VALUE = {L"the accelerometer's report has no %s value (%s); looking for it again",
                                           NULL, NULL};
static const BridgeProblemKind VALUE_TYPE = {
    L"the accelerometer gives its %s value as variant type %u, not VT_R4 or VT_R8; no samples", NULL, NULL};
static const BridgeProblemKind NOT_A_NUMBER = {
    L"the accelerometer gives a %s value that is not a number; no samples", NULL, NULL};
static const BridgeProblemKind NO_REPORT = {L"the accelerometer gave no report (%s); looking for it again", NULL,
                                            NULL};
static const BridgeProblemKind NO_DATA_YET = {L"the accelerometer has no data to report yet; waiting for it", NULL,
                                              NULL};
static const BridgeProblemKind NO_NEW_REPORTS = {
    L"the accelerometer says it is ready but makes no new reports; waiting for one", NULL, NULL};

// Each sensor state's words, and its problem where it is not ready.
static const WCHAR STATE_PROBLEM[] = L"the accelerometer is %s (sensor state %ld); no samples";
struct StateRow {
    LONG State;
    LPCWSTR Words;
    BridgeProblemKind Problem;
};
static const StateRow STATES[] = {
    {SENSOR_STATE_READY, L"ready", {STATE_PROBLEM, NULL, NULL}},
    {SENSOR_STATE_NOT_AVAILABLE, L"not available", {STATE_PROBLEM, NULL, NULL}},
    {SENSOR_STATE_NO_DATA, L"without data", {STATE_PROBLEM, NULL, NULL}},
    {SENSOR_STATE_INITIALIZING, L"still initialising", {STATE_PROBLEM, NULL, NULL}},
    {SENSOR_STATE_ACCESS_DENIED,
     L"denied to this program (Windows' privacy settings for sensors can allow it)",
     {STATE_PROBLEM, BRIDGE_ADVICE_WINDOWS_ACCESS_DENIED, BRIDGE_ADVICE_TEXT_WINDOWS_ACCESS_DENIED}},
    {SENSOR_STATE_ERROR, L"in error", {STATE_PROBLEM, NULL, NULL}},
};
static const StateRow UNKNOWN_STATE = {-1, L"in an unknown state", {STATE_PROBLEM, NULL, NULL}};

static const StateRow *StateRowOf(LONG state)
{
    for (const StateRow &row : STATES) {
        if (row.State == state)
            return &row;
    }
    return &UNKNOWN_STATE;
}

// "0x80070005: Access is denied": the code and the system's text.
static void ResultText(HRESULT hr, LPWSTR result, DWORD capacity)
{
    WCHAR text[160];
    DWORD written = FormatSystemText(static_cast<DWORD>(hr), text, 160);
    // Set in parentheses: without its line end and its full stop.
    int length = LengthWithoutLineEnd(text, static_cast<int>(written));
    while (length > 0 && (text[length - 1] == L' ' || text[length - 1] == L'.'))
        length--;
    text[length] = L'\0';
    StringCchPrintfW(result, capacity, L"0x%08lX%s%s", static_cast<unsigned long>(hr), length > 0 ? L": " : L"", text);
}

// A problem whose only particular is a failed call's result.
static void SayFailure(BridgeProblem *problem, const BridgeProblemKind *kind, HRESULT hr)
{
    WCHAR result[200];
    ResultText(hr, result, 200);
    SayBridgeProblem(problem, kind, result);
}

static void SayState(BridgeProblem *problem, LONG state)
{
    const StateRow *row = StateRowOf(state);
    SayBridgeProblem(problem, &row->Problem, row->Words, state);
}

// Under Wine, whose ntdll says its version: it has no Sensor API of its own.
static BOOL UnderWine(void)
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != NULL && GetProcAddress(ntdll, "wine_get_version") != NULL;
}

// No Sensor API: the step that gives readings on this system instead, in
// place of this library at its path.
static void SayNoSensorApi(BridgeProblem *problem)
{
    SayBridgeProblem(problem, &NO_SENSOR_API);
    WCHAR path[MAX_PATH] = L"";
    HMODULE self = NULL;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&NO_SENSOR_API), &self))
        GetModuleFileNameW(self, path, MAX_PATH);
    if (UnderWine())
        SetBridgeAdvice(&problem->Advice, BRIDGE_ADVICE_WINDOWS_UNDER_WINE, BRIDGE_ADVICE_TEXT_WINDOWS_UNDER_WINE, path);
    else
        SetBridgeAdvice(&problem->Advice, BRIDGE_ADVICE_WINDOWS_NO_SENSOR_API, BRIDGE_ADVICE_TEXT_WINDOWS_NO_SENSOR_API,
                        path);
    AddBridgeAdviceArgument(&problem->Advice, BRIDGE_ADVICE_ARG_FILE, path);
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
        if (IsOneOf(word, BASE_WORDS, ARRAYSIZE(BASE_WORDS)))
            placement = PLACEMENT_BASE;
        else if (placement == PLACEMENT_UNSAID && IsOneOf(word, LID_WORDS, ARRAYSIZE(LID_WORDS)))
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

// Ready, or on its way there: a sensor that can give readings soon.
static BOOL OnItsWay(SensorState state)
{
    return state == SENSOR_STATE_READY || state == SENSOR_STATE_INITIALIZING || state == SENSOR_STATE_NO_DATA;
}

// Takes the accelerometer that is ready or on its way there over one that
// is not, and of those the one that best says it is in the base (the first
// of equals); lists every one found, with its state, for the description.
static ISensor *ChooseSensor(ISensorCollection *found)
{
    ULONG count = 0;
    ISensorCollection_GetCount(found, &count);
    StringCchPrintfW(Api.Found, LIST_LENGTH, L"accelerometers found: %lu", static_cast<unsigned long>(count));
    ISensor *best = NULL;
    int bestRank = 0;
    for (ULONG i = 0; i < count; i++) {
        ISensor *sensor = NULL;
        if (FAILED(ISensorCollection_GetAt(found, i, &sensor)) || sensor == NULL)
            continue;
        WCHAR name[NAME_LENGTH], description[NAME_LENGTH], both[2 * NAME_LENGTH + 4];
        SensorName(sensor, name);
        TextProperty(sensor, SENSOR_PROPERTY_DESCRIPTION, description);
        StringCchPrintfW(both, 2 * NAME_LENGTH + 4, L"\"%s\" (%s)", name, description);
        SensorState state = SENSOR_STATE_ERROR;
        BOOL known = SUCCEEDED(ISensor_GetState(sensor, &state));
        StringCchCatW(Api.Found, LIST_LENGTH, i == 0 ? L": " : L", ");
        StringCchCatW(Api.Found, LIST_LENGTH, both);
        StringCchCatW(Api.Found, LIST_LENGTH, L": ");
        StringCchCatW(Api.Found, LIST_LENGTH, known ? StateRowOf(state)->Words : UNKNOWN_STATE.Words);
        Placement placement = PlacementOf(both);
        // One rank: whether it can give readings, then its place.
        int rank = 1 + (known && OnItsWay(state) ? 3 : 0) + placement;
        if (rank > bestRank) {
            if (best != NULL)
                ISensor_Release(best);
            best = sensor;
            bestRank = rank;
            StringCchPrintfW(Api.InUse, ARRAYSIZE(Api.InUse), L"in use: %s%s", both,
                             placement == PLACEMENT_BASE  ? L", in the base"
                             : placement == PLACEMENT_LID ? L", in the lid"
                                                          : L"");
        } else {
            ISensor_Release(sensor);
        }
    }
    return best;
}

static const PROPERTYKEY *const AXIS_KEYS[3] = {
    &SENSOR_DATA_TYPE_ACCELERATION_X_G,
    &SENSOR_DATA_TYPE_ACCELERATION_Y_G,
    &SENSOR_DATA_TYPE_ACCELERATION_Z_G,
};
static const WCHAR *const AXIS_NAMES[3] = {L"X", L"Y", L"Z"};

// The machine's X, Y and Z from the sensor's axes. The Sensor API reports
// gravity on them (x to the right, y away from the user, z out of the
// keyboard; -1 g on z when flat): the front edge lowered pulls y negative,
// the right side lowered x positive.
struct FrameAxis {
    int Axis;           // the sensor's: 0 = X, 1 = Y, 2 = Z
    int Sign;
};
static const FrameAxis FRAME[3] = {{1, -1}, {0, 1}, {2, -1}};

// The change sensitivity asked for: 0 g on every axis, a report each interval
// whether the machine moved or not, so that a report whose time stands still
// tells of a driver that stopped, not of a machine lying still.
static HRESULT AddZeroSensitivity(IPortableDeviceValues *request)
{
    IPortableDeviceValues *axes = NULL;
    HRESULT hr = CoCreateInstance(CLSID_PortableDeviceValues, NULL, CLSCTX_INPROC_SERVER, IID_IPortableDeviceValues,
                                  reinterpret_cast<void **>(&axes));
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = 0.0;
    for (int axis = 0; axis < 3 && SUCCEEDED(hr); axis++)
        hr = IPortableDeviceValues_SetValue(axes, *AXIS_KEYS[axis], &value);
    if (SUCCEEDED(hr)) {
        value.vt = VT_UNKNOWN;
        value.punkVal = reinterpret_cast<IUnknown *>(axes);
        hr = IPortableDeviceValues_SetValue(request, SENSOR_PROPERTY_CHANGE_SENSITIVITY, &value);
    }
    if (axes != NULL)
        IPortableDeviceValues_Release(axes);
    return hr;
}

// An entry's own result in SetProperties' results, or the whole call's failure.
static HRESULT EntryResult(HRESULT whole, IPortableDeviceValues *results, REFPROPERTYKEY key)
{
    HRESULT entry = S_OK;
    if (FAILED(whole))
        return whole;
    if (results != NULL && SUCCEEDED(IPortableDeviceValues_GetErrorValue(results, key, &entry)) && FAILED(entry))
        return entry;
    return S_OK;
}

// Asks for a report every WANTED_INTERVAL_MS, or as often as the sensor can
// when that is slower, and for a change sensitivity of 0; notes the interval
// in force afterwards, by which the sampler reads, and whether reports come
// each interval.
static void SetReporting(ISensor *sensor)
{
    ULONG minimum = NumberProperty(sensor, SENSOR_PROPERTY_MIN_REPORT_INTERVAL);
    ULONG asked = minimum > WANTED_INTERVAL_MS ? minimum : WANTED_INTERVAL_MS;
    IPortableDeviceValues *request = NULL;
    HRESULT hr = CoCreateInstance(CLSID_PortableDeviceValues, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IPortableDeviceValues, reinterpret_cast<void **>(&request));
    if (SUCCEEDED(hr))
        hr = IPortableDeviceValues_SetUnsignedIntegerValue(request, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, asked);
    HRESULT sensitivity = SUCCEEDED(hr) ? AddZeroSensitivity(request) : hr;
    IPortableDeviceValues *results = NULL;
    if (SUCCEEDED(hr))
        hr = ISensor_SetProperties(sensor, request, &results);
    HRESULT interval = EntryResult(hr, results, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL);
    if (SUCCEEDED(sensitivity))
        sensitivity = EntryResult(hr, results, SENSOR_PROPERTY_CHANGE_SENSITIVITY);
    if (results != NULL)
        IPortableDeviceValues_Release(results);
    if (request != NULL)
        IPortableDeviceValues_Release(request);

    Api.Sensor.IntervalNow = NumberProperty(sensor, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL);
    if (FAILED(interval))
        StringCchPrintfW(Api.Interval, ARRAYSIZE(Api.Interval),
                         L"report interval: %lu ms asked, refused (0x%08lX); %lu ms now",
                         static_cast<unsigned long>(asked), static_cast<unsigned long>(interval),
                         static_cast<unsigned long>(Api.Sensor.IntervalNow));
    else
        StringCchPrintfW(Api.Interval, ARRAYSIZE(Api.Interval),
                         L"report interval: %lu ms asked (minimum %lu ms), %lu ms now",
                         static_cast<unsigned long>(asked), static_cast<unsigned long>(minimum),
                         static_cast<unsigned long>(Api.Sensor.IntervalNow));
    Api.Sensor.ByTimestamp = SUCCEEDED(sensitivity);
    if (Api.Sensor.ByTimestamp)
        StringCchCopyW(Api.Sensitivity, ARRAYSIZE(Api.Sensitivity),
                       L"change sensitivity: 0 g asked and taken; a report no newer than the last is not handed out");
    else
        StringCchPrintfW(Api.Sensitivity, ARRAYSIZE(Api.Sensitivity),
                         L"change sensitivity: 0 g asked, refused (0x%08lX); the latest report is handed out, new or not",
                         static_cast<unsigned long>(sensitivity));
}

static void ReleaseSensor(void)
{
    if (Api.Sensor.Object != NULL)
        ISensor_Release(Api.Sensor.Object);
    ZeroMemory(&Api.Sensor, sizeof(Api.Sensor));
}

// Noted as the asking's problem, said again while the wait before the next
// asking runs, and the wait grows.
static BOOL AskingFailed(const BridgeProblem *problem)
{
    Api.AskProblem = *problem;
    Api.NextAsk = GetTickCount() + Api.AskWait;
    Api.AskWait = Api.AskWait == 0                          ? ASK_WAIT_FIRST_MS
                  : Api.AskWait * 2 > ASK_WAIT_LONGEST_MS ? ASK_WAIT_LONGEST_MS
                                                          : Api.AskWait * 2;
    return FALSE;
}

// Makes the manager unless it is there, asks it for its accelerometers and
// takes one.
static BOOL FindSensor(BridgeProblem *problem)
{
    if (Api.AskWait != 0 && static_cast<LONG>(GetTickCount() - Api.NextAsk) < 0) {
        *problem = Api.AskProblem;
        return FALSE;
    }
    Api.Found[0] = Api.InUse[0] = Api.Interval[0] = Api.Sensitivity[0] = L'\0';
    HRESULT hr = S_OK;
    if (Api.Manager == NULL)
        hr = CoCreateInstance(CLSID_SensorManager, NULL, CLSCTX_INPROC_SERVER, IID_ISensorManager,
                              reinterpret_cast<void **>(&Api.Manager));
    if (hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DISABLED_BY_POLICY)) {
        SayBridgeProblem(problem, &POLICY);
        return AskingFailed(problem);
    }
    if (hr == REGDB_E_CLASSNOTREG) {
        SayNoSensorApi(problem);
        return AskingFailed(problem);
    }
    if (FAILED(hr)) {
        SayFailure(problem, &API_FAILED, hr);
        return AskingFailed(problem);
    }

    ISensorCollection *found = NULL;
    hr = ISensorManager_GetSensorsByType(Api.Manager, SENSOR_TYPE_ACCELEROMETER_3D, &found);
    if (SUCCEEDED(hr) && found != NULL)
        Api.Sensor.Object = ChooseSensor(found);
    if (found != NULL)
        ISensorCollection_Release(found);
    if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_NOT_FOUND)) {
        SayFailure(problem, &LIST_FAILED, hr);
        return AskingFailed(problem);
    }
    if (Api.Sensor.Object == NULL) {
        SayBridgeProblem(problem, &NO_ACCELEROMETER);
        return AskingFailed(problem);
    }
    SetReporting(Api.Sensor.Object);
    return TRUE;
}

// The sensor's own calls fail: it left, or cannot be reached; it is let go
// and looked for again.
static BridgeRead SensorLost(BridgeProblem *problem, HRESULT hr)
{
    if (hr == HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED))
        SayBridgeProblem(problem, &LEFT);
    else
        SayFailure(problem, &STATE_UNREADABLE, hr);
    Api.Sensor.Broken = TRUE;
    return BRIDGE_READ_FAILED;
}

// A state other than ready: one on the way to ready is waited for; any other
// gives no samples until it changes, and after NOT_READY_LASTS_MS the sensor
// is let go, so that the manager is asked again and may give another.
static BridgeRead NotReady(BridgeProblem *problem, SensorState state)
{
    SayState(problem, state);
    if (OnItsWay(state)) {
        Api.Sensor.Stuck = FALSE;
        return BRIDGE_READ_NOT_YET;
    }
    DWORD now = GetTickCount();
    if (!Api.Sensor.Stuck)
        Api.Sensor.StuckSince = now;
    Api.Sensor.Stuck = TRUE;
    // Asked again as after a failed asking, so that a lone sensor in error
    // is not connected anew every few seconds for as long as it stays so.
    if (now - Api.Sensor.StuckSince >= NOT_READY_LASTS_MS) {
        Api.Sensor.Broken = TRUE;
        AskingFailed(problem);
    }
    return BRIDGE_READ_FAILED;
}

// The sensor's state now: BRIDGE_READ_GOOD while it is ready.
static BridgeRead StateNow(BridgeProblem *problem)
{
    SensorState state = SENSOR_STATE_ERROR;
    HRESULT hr = ISensor_GetState(Api.Sensor.Object, &state);
    if (FAILED(hr))
        return SensorLost(problem, hr);
    if (state != SENSOR_STATE_READY)
        return NotReady(problem, state);
    Api.Sensor.Stuck = FALSE;
    return BRIDGE_READ_GOOD;
}

BOOL BridgeOpenSource(BridgeSourceInfo *info, BridgeProblem *problem)
{
    if (!Api.ComStarted) {
        HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
        if (FAILED(hr)) {
            SayFailure(problem, &COM_FAILED, hr);
            return FALSE;
        }
        Api.ComStarted = TRUE;
    }
    if (Api.Sensor.Object == NULL && !FindSensor(problem))
        return FALSE;
    // Opened while it is on its way to ready: the reads wait for it.
    if (StateNow(problem) == BRIDGE_READ_FAILED) {
        BridgeCloseSource();
        return FALSE;
    }
    info->Unit = BRIDGE_UNIT_G;
    info->AxisCount = 3;
    info->RateHz = Api.Sensor.IntervalNow > 0 ? 1000 / Api.Sensor.IntervalNow : BRIDGE_LOWEST_RATE_HZ;
    // The Sensor API has no temperature, and says no step here; an
    // accelerometer reports only a change beyond its sensitivity, and one
    // that took 0 may still hold its values while the machine lies still.
    info->HasTemperature = FALSE;
    info->Resolution = 0.0;
    info->MayHoldStill = TRUE;
    return TRUE;
}

// One axis of the report in g, from VT_R4 or VT_R8.
static BOOL ReportAxis(ISensorDataReport *report, int axis, double *g, BridgeProblem *problem)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    HRESULT hr = ISensorDataReport_GetSensorValue(report, *AXIS_KEYS[axis], &value);
    BOOL good = FALSE;
    if (FAILED(hr)) {
        WCHAR result[200];
        ResultText(hr, result, 200);
        SayBridgeProblem(problem, &NO_VALUE, AXIS_NAMES[axis], result);
    } else if (value.vt != VT_R4 && value.vt != VT_R8) {
        SayBridgeProblem(problem, &VALUE_TYPE, AXIS_NAMES[axis], static_cast<unsigned>(value.vt));
    } else {
        *g = value.vt == VT_R4 ? value.fltVal : value.dblVal;
        good = isfinite(*g);
        if (!good)
            SayBridgeProblem(problem, &NOT_A_NUMBER, AXIS_NAMES[axis]);
    }
    PropVariantClear(&value);
    return good;
}

// GetData failed: a sensor that left or whose state changed tells so through
// its state; one that still says it is ready is given FAILURE_LASTS_MS.
static BridgeRead FailedReport(BridgeProblem *problem, HRESULT hr)
{
    BridgeRead state = StateNow(problem);
    if (state != BRIDGE_READ_GOOD)
        return state;
    SayFailure(problem, &NO_REPORT, hr);
    DWORD now = GetTickCount();
    if (!Api.Sensor.Failing)
        Api.Sensor.FailingSince = now;
    Api.Sensor.Failing = TRUE;
    if (now - Api.Sensor.FailingSince < FAILURE_LASTS_MS)
        return BRIDGE_READ_NOT_YET;
    Api.Sensor.Broken = TRUE;
    AskingFailed(problem);
    return BRIDGE_READ_FAILED;
}

// Where reports come each interval, the report's own time tells whether it
// is new; a driver that gives no time stamp is taken at its word.
static BOOL IsNewReport(ISensorDataReport *report, ULONGLONG *time)
{
    SYSTEMTIME stamp;
    FILETIME file;
    *time = 0;
    if (!Api.Sensor.ByTimestamp || FAILED(ISensorDataReport_GetTimestamp(report, &stamp)) ||
        !SystemTimeToFileTime(&stamp, &file))
        return TRUE;
    *time = (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    return *time != Api.Sensor.LastReportTime;
}

BridgeRead BridgeReadSource(BridgeReading *reading, BridgeProblem *problem)
{
    BridgeRead state = StateNow(problem);
    if (state != BRIDGE_READ_GOOD)
        return state;
    ISensorDataReport *report = NULL;
    HRESULT hr = ISensor_GetData(Api.Sensor.Object, &report);
    if (hr == HRESULT_FROM_WIN32(ERROR_NO_DATA)) {
        SayBridgeProblem(problem, &NO_DATA_YET);
        return BRIDGE_READ_NOT_YET;
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) {
        SayState(problem, SENSOR_STATE_ACCESS_DENIED);
        return BRIDGE_READ_FAILED;
    }
    if (FAILED(hr) || report == NULL)
        return FailedReport(problem, FAILED(hr) ? hr : E_POINTER);
    Api.Sensor.Failing = FALSE;
    ULONGLONG time;
    if (!IsNewReport(report, &time)) {
        ISensorDataReport_Release(report);
        SayBridgeProblem(problem, &NO_NEW_REPORTS);
        return BRIDGE_READ_NOT_YET;
    }
    double g[3];
    BOOL good = ReportAxis(report, 0, &g[0], problem) && ReportAxis(report, 1, &g[1], problem) &&
                ReportAxis(report, 2, &g[2], problem);
    ISensorDataReport_Release(report);
    if (!good)
        return BRIDGE_READ_FAILED;
    Api.Sensor.LastReportTime = time;
    Api.AskWait = 0;
    for (int axis = 0; axis < 3; axis++)
        reading->Value[axis] = FRAME[axis].Sign * g[FRAME[axis].Axis];
    reading->HasRest = FALSE;
    reading->HasTemperature = FALSE;
    return BRIDGE_READ_GOOD;
}

// A sensor that only is not ready, or gave a report of the wrong kind, is
// kept: the next opening asks it for its state, not the manager for a sensor.
void BridgeCloseSource(void)
{
    if (Api.Sensor.Broken)
        ReleaseSensor();
}

void BridgeEndSource(void)
{
    ReleaseSensor();
    if (Api.Manager != NULL) {
        ISensorManager_Release(Api.Manager);
        Api.Manager = NULL;
    }
    if (Api.ComStarted) {
        CoUninitialize();
        Api.ComStarted = FALSE;
    }
    Api.AskWait = 0;
}

// The source as it is needs no advice: each problem brings its own.
void BridgeDescribeSource(LPWSTR text, DWORD capacity, BridgeAdvice *)
{
    LPCWSTR signs[3];
    for (int axis = 0; axis < 3; axis++)
        signs[axis] = FRAME[axis].Sign < 0 ? L"-" : L"";
    StringCchPrintfW(text, capacity,
                     L"source: Windows Sensor API, 3D accelerometers\n%s\n%s\n%s\n%s\n"
                     L"frame: x = %s%s, y = %s%s, z = %s%s of the sensor's axes",
                     Api.Found[0] != L'\0' ? Api.Found : L"accelerometers found: none",
                     Api.InUse[0] != L'\0' ? Api.InUse : L"in use: none",
                     Api.Interval[0] != L'\0' ? Api.Interval : L"report interval: not set",
                     Api.Sensitivity[0] != L'\0' ? Api.Sensitivity : L"change sensitivity: not set", signs[0],
                     AXIS_NAMES[FRAME[0].Axis], signs[1], AXIS_NAMES[FRAME[1].Axis], signs[2],
                     AXIS_NAMES[FRAME[2].Axis]);
}
