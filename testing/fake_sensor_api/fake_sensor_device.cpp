// The fake's ISensor: one accelerometer slot of the channel, as it was when the
// object was made, its behaviour applied from fake_sensor_model.h.
// The server header first: it asks for the C interfaces.
#include "fake_sensor_server.h"
#include "fake_sensor_model.h"

#include <strsafe.h>

// Answers a client's COM calls on one fake accelerometer from the shared channel block, and wraps
// its readings in report objects. CreateFakeSensor ties an object to a slot and to that slot's
// current arrival. Calls that need the live slot go through DeliverEvents, which copies it under
// the channel's lock, tells the sink of changes and says whether the sensor is still there.
// SetProperties writes interval and sensitivity back into the slot, where TakeReport uses them to
// decide when a queued reading becomes the latest. GetData hands that reading to
// CreateFakeDataReport, whose object no longer depends on the channel. No thread runs here: time
// moves on when a client calls.
const DWORD FAKE_EVENT_INTEREST_CAPACITY = 8;

// Slot, Generation and ConnectTick are set once in CreateFakeSensor and read without a lock
// afterwards. The mutable part, from Sink to Interest, belongs to this process and is guarded by
// Lock, while the slot itself is shared between processes and guarded by the channel's lock. The
// code here takes the two one after the other, not nested, so they have no order to respect.
struct FakeSensor {
    ISensor Iface;
    LONG Refs;
    DWORD Slot;
    DWORD Generation;               // the slot's arrival that this object stands for
    DWORD ConnectTick;              // when it was made: a client's connection
    CRITICAL_SECTION Lock;
    ISensorEvents *Sink;
    // Set at the first call that finds the sensor gone, with or without a sink, so OnLeave comes
    // at most once and a sink set later is not told.
    BOOL LeaveAnnounced;
    // The state last noticed by DeliverEvents, or the state at creation. A change shows as a
    // difference from it, so several changes between two calls are reported as one, with the
    // newest state.
    DWORD AnnouncedState;
    DWORD InterestCount;
    GUID Interest[FAKE_EVENT_INTEREST_CAPACITY];
};

// The slot number goes into the first field, so slot 2 gets 0x7a3b1c02. The arrival is not part of
// it: a sensor that leaves and comes back keeps its ID, as a persistent ID must.
SENSOR_ID FakeSensorId(DWORD slot)
{
    SENSOR_ID id = {0x7a3b1c00u + slot, 0x51d2, 0x4e0f, {0x9c, 0x11, 0x54, 0x41, 0x4d, 0x42, 0x52, 0x49}};
    return id;
}

// The slot as this object sees it: a copy, and S_OK while the sensor is
// present, or what a sensor that left answers.
static HRESULT SlotNow(FakeSensor *sensor, FakeSensorSlot *copy)
{
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return E_FAIL;
    LockFakeSensorApi();
    FakeTakeScheduledState(&control->Slots[sensor->Slot], GetTickCount());
    *copy = control->Slots[sensor->Slot];
    HRESULT gone = control->GoneResult;
    UnlockFakeSensorApi();
    return copy->Present && copy->Generation == sensor->Generation ? S_OK : gone;
}

// Tells the sink about a departure or a change of state, on the caller's
// thread, as the sensor's calls are the moments the fake runs; a departure
// once, after which the sensor stays gone.
static HRESULT DeliverEvents(FakeSensor *sensor, FakeSensorSlot *copy)
{
    HRESULT hr = SlotNow(sensor, copy);
    BOOL present = SUCCEEDED(hr);
    // What to announce is decided and recorded in one step under the lock, so two threads calling
    // at once cannot both announce the same change.
    EnterCriticalSection(&sensor->Lock);
    ISensorEvents *sink = sensor->Sink;
    BOOL leave = !present && !sensor->LeaveAnnounced;
    BOOL stateChanged = present && copy->State != sensor->AnnouncedState;
    if (leave)
        sensor->LeaveAnnounced = TRUE;
    if (stateChanged)
        sensor->AnnouncedState = copy->State;
    // Our own reference keeps the sink alive through the callback, even if another thread replaces
    // or clears it once the lock is released.
    if (sink != NULL)
        ISensorEvents_AddRef(sink);
    LeaveCriticalSection(&sensor->Lock);
    // Called with neither lock held: a sink may well call back into the sensor, and the channel's
    // lock would hold up other processes meanwhile.
    if (sink != NULL) {
        if (leave) {
            SENSOR_ID id = FakeSensorId(sensor->Slot);
            ISensorEvents_OnLeave(sink, id);
        } else if (stateChanged) {
            ISensorEvents_OnStateChanged(sink, &sensor->Iface, static_cast<SensorState>(copy->State));
        }
        ISensorEvents_Release(sink);
    }
    // The result of SlotNow, not of the callbacks: what a sink returns has no influence on the
    // client's call.
    return hr;
}

// Like GetCategory and GetType below, this answers without looking at the channel, so it works on
// a sensor that has left and delivers no event.
static HRESULT STDMETHODCALLTYPE SensorGetID(ISensor *This, SENSOR_ID *pID)
{
    return FakeAnswer(pID, FakeSensorId(FakeObjectOf<FakeSensor>(This)->Slot));
}

static HRESULT STDMETHODCALLTYPE SensorGetCategory(ISensor *, SENSOR_CATEGORY_ID *pSensorCategory)
{
    return FakeAnswer(pSensorCategory, SENSOR_CATEGORY_MOTION);
}

static HRESULT STDMETHODCALLTYPE SensorGetType(ISensor *, SENSOR_TYPE_ID *pSensorType)
{
    return FakeAnswer(pSensorType, SENSOR_TYPE_ACCELEROMETER_3D);
}

// The caller owns the BSTR and frees it with SysFreeString. It is set to NULL first, so a failure
// leaves no stale pointer behind.
static HRESULT STDMETHODCALLTYPE SensorGetFriendlyName(ISensor *This, BSTR *pFriendlyName)
{
    if (pFriendlyName == NULL)
        return E_POINTER;
    *pFriendlyName = NULL;
    FakeSensorSlot copy;
    HRESULT present = DeliverEvents(FakeObjectOf<FakeSensor>(This), &copy);
    if (FAILED(present))
        return present;
    *pFriendlyName = SysAllocString(copy.FriendlyName);
    return *pFriendlyName != NULL ? S_OK : E_OUTOFMEMORY;
}

// The text goes into task memory because PropVariantClear, which the receiver uses, frees it with
// CoTaskMemFree. The type is set last: when the allocation fails, the value stays VT_EMPTY and
// clearing it touches no pointer.
static HRESULT TextValue(LPCWSTR text, PROPVARIANT *value)
{
    // With the terminator: "abc" needs 4 characters, so 8 bytes.
    size_t cch = static_cast<size_t>(lstrlenW(text)) + 1;
    value->pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(cch * sizeof(WCHAR)));
    if (value->pwszVal == NULL)
        return E_OUTOFMEMORY;
    StringCchCopyW(value->pwszVal, cch, text);
    value->vt = VT_LPWSTR;
    return S_OK;
}

// VT_CLSID holds a pointer to the GUID, not the GUID itself, so it needs its own task memory,
// under the same rule as in TextValue.
static HRESULT GuidValue(REFGUID guid, PROPVARIANT *value)
{
    value->puuid = static_cast<GUID *>(CoTaskMemAlloc(sizeof(GUID)));
    if (value->puuid == NULL)
        return E_OUTOFMEMORY;
    *value->puuid = guid;
    value->vt = VT_CLSID;
    return S_OK;
}

static HRESULT NumberValue(ULONG number, PROPVARIANT *value)
{
    value->vt = VT_UI4;
    value->ulVal = number;
    return S_OK;
}

// Shared by SensitivityValue, which fills a bag with these keys, and AskedSensitivity, which
// accepts no others, so a bag read from the sensor can be set again as it is.
static const PROPERTYKEY *const AxisFields[] = {
    &SENSOR_DATA_TYPE_ACCELERATION_X_G,
    &SENSOR_DATA_TYPE_ACCELERATION_Y_G,
    &SENSOR_DATA_TYPE_ACCELERATION_Z_G,
};

// The change sensitivity: a property bag of each axis and its g, as VT_R8.
static HRESULT SensitivityValue(double g, PROPVARIANT *value)
{
    IPortableDeviceValues *axes;
    HRESULT hr = CreateFakePortableValues(IID_IPortableDeviceValues, reinterpret_cast<void **>(&axes));
    if (FAILED(hr))
        return hr;
    for (const PROPERTYKEY *axis : AxisFields) {
        PROPVARIANT one;
        PropVariantInit(&one);
        one.vt = VT_R8;
        one.dblVal = g;
        IPortableDeviceValues_SetValue(axes, *axis, &one);
    }
    value->vt = VT_UNKNOWN;
    // The reference from the creation passes to the value, so there is no Release here;
    // PropVariantClear gives it back.
    value->punkVal = reinterpret_cast<IUnknown *>(axes);
    return S_OK;
}

// The properties the fake knows, in the order GetProperties lists them.
static const PROPERTYKEY *const KnownProperties[] = {
    &SENSOR_PROPERTY_TYPE,
    &SENSOR_PROPERTY_STATE,
    &SENSOR_PROPERTY_PERSISTENT_UNIQUE_ID,
    &SENSOR_PROPERTY_FRIENDLY_NAME,
    &SENSOR_PROPERTY_DESCRIPTION,
    &SENSOR_PROPERTY_CONNECTION_TYPE,
    &SENSOR_PROPERTY_MIN_REPORT_INTERVAL,
    &SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL,
    &SENSOR_PROPERTY_CHANGE_SENSITIVITY,
};
const DWORD KNOWN_PROPERTY_COUNT = sizeof(KnownProperties) / sizeof(KnownProperties[0]);

static HRESULT SlotProperty(const FakeSensorSlot &slot, DWORD index, REFPROPERTYKEY key, PROPVARIANT *value)
{
    PropVariantInit(value);
    if (FakeIsKey(key, SENSOR_PROPERTY_TYPE))
        return GuidValue(SENSOR_TYPE_ACCELEROMETER_3D, value);
    if (FakeIsKey(key, SENSOR_PROPERTY_STATE))
        return NumberValue(slot.State, value);
    if (FakeIsKey(key, SENSOR_PROPERTY_PERSISTENT_UNIQUE_ID))
        return GuidValue(FakeSensorId(index), value);
    if (FakeIsKey(key, SENSOR_PROPERTY_FRIENDLY_NAME))
        return TextValue(slot.FriendlyName, value);
    if (FakeIsKey(key, SENSOR_PROPERTY_DESCRIPTION))
        return TextValue(slot.Description, value);
    if (FakeIsKey(key, SENSOR_PROPERTY_CONNECTION_TYPE))
        return NumberValue(SENSOR_CONNECTION_TYPE_PC_INTEGRATED, value);
    if (FakeIsKey(key, SENSOR_PROPERTY_MIN_REPORT_INTERVAL))
        return NumberValue(slot.MinimumInterval, value);
    if (FakeIsKey(key, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL))
        return NumberValue(slot.CurrentInterval, value);
    if (FakeIsKey(key, SENSOR_PROPERTY_CHANGE_SENSITIVITY))
        return SensitivityValue(slot.Sensitivity, value);
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

static HRESULT STDMETHODCALLTYPE SensorGetProperty(ISensor *This, REFPROPERTYKEY key, PROPVARIANT *pProperty)
{
    if (pProperty == NULL)
        return E_POINTER;
    // Before the sensor is asked, so the client can clear the value whatever the outcome.
    PropVariantInit(pProperty);
    FakeSensorSlot copy;
    HRESULT present = DeliverEvents(FakeObjectOf<FakeSensor>(This), &copy);
    if (FAILED(present))
        return present;
    return SlotProperty(copy, FakeObjectOf<FakeSensor>(This)->Slot, key, pProperty);
}

// Each value, or its failure as VT_ERROR; S_FALSE when any failed.
static HRESULT FillProperties(FakeSensor *sensor, const FakeSensorSlot &copy, IPortableDeviceKeyCollection *pKeys,
                              IPortableDeviceValues *values)
{
    // Without a key collection the whole table is listed; with one, its count takes over.
    DWORD count = KNOWN_PROPERTY_COUNT;
    if (pKeys != NULL && FAILED(IPortableDeviceKeyCollection_GetCount(pKeys, &count)))
        return E_INVALIDARG;
    HRESULT overall = S_OK;
    for (DWORD i = 0; i < count; i++) {
        // A client's collection may be longer than the table, so the index is held inside it; in
        // that case GetAt replaces this key anyway.
        PROPERTYKEY key = *KnownProperties[i < KNOWN_PROPERTY_COUNT ? i : 0];
        if (pKeys != NULL && FAILED(IPortableDeviceKeyCollection_GetAt(pKeys, i, &key)))
            return E_INVALIDARG;
        PROPVARIANT value;
        HRESULT hr = SlotProperty(copy, sensor->Slot, key, &value);
        if (SUCCEEDED(hr)) {
            IPortableDeviceValues_SetValue(values, key, &value);
            PropVariantClear(&value);
        } else {
            IPortableDeviceValues_SetErrorValue(values, key, hr);
            // S_FALSE is a success code, so SensorGetProperties still hands out the bag, with the
            // failed entries marked. A key collection that can't be read fails the whole call
            // instead, and the bag is released there.
            overall = S_FALSE;
        }
    }
    return overall;
}

static HRESULT STDMETHODCALLTYPE SensorGetProperties(ISensor *This, IPortableDeviceKeyCollection *pKeys,
                                                     IPortableDeviceValues **ppProperties)
{
    if (ppProperties == NULL)
        return E_POINTER;
    *ppProperties = NULL;
    FakeSensorSlot copy;
    HRESULT present = DeliverEvents(FakeObjectOf<FakeSensor>(This), &copy);
    if (FAILED(present))
        return present;
    IPortableDeviceValues *values;
    HRESULT hr = CreateFakePortableValues(IID_IPortableDeviceValues, reinterpret_cast<void **>(&values));
    if (FAILED(hr))
        return hr;
    hr = FillProperties(FakeObjectOf<FakeSensor>(This), copy, pKeys, values);
    if (FAILED(hr))
        IPortableDeviceValues_Release(values);
    else
        *ppProperties = values;
    return hr;
}

static HRESULT STDMETHODCALLTYPE SensorGetSupportedDataFields(ISensor *, IPortableDeviceKeyCollection **ppDataFields)
{
    PROPERTYKEY keys[FAKE_DATA_FIELD_COUNT];
    for (DWORD i = 0; i < FAKE_DATA_FIELD_COUNT; i++)
        keys[i] = *FakeDataFields[i];
    return CreateFakeKeyCollection(keys, FAKE_DATA_FIELD_COUNT, ppDataFields);
}

// The g that a change sensitivity asks for: VT_NULL the default, else a bag
// of axes, each with a number of g, served as fake_sensor_model.h says.
static HRESULT AskedSensitivity(const PROPVARIANT &value, double *g)
{
    *g = FAKE_SENSOR_DEFAULT_SENSITIVITY;
    if (value.vt == VT_NULL)
        return S_OK;
    IPortableDeviceValues *axes = NULL;
    if (value.vt != VT_UNKNOWN || value.punkVal == NULL ||
        FAILED(IUnknown_QueryInterface(value.punkVal, IID_IPortableDeviceValues, reinterpret_cast<void **>(&axes))))
        return E_INVALIDARG;
    const DWORD MOST_ASKS = 16;
    FakeSensitivityAsk asks[MOST_ASKS];
    DWORD count = 0;
    HRESULT hr = IPortableDeviceValues_GetCount(axes, &count);
    if (SUCCEEDED(hr) && count > MOST_ASKS)
        hr = E_INVALIDARG;
    for (DWORD i = 0; i < count && SUCCEEDED(hr); i++) {
        PROPERTYKEY key;
        PROPVARIANT one;
        PropVariantInit(&one);
        hr = IPortableDeviceValues_GetAt(axes, i, &key, &one);
        asks[i].IsAxis = FALSE;
        for (const PROPERTYKEY *field : AxisFields)
            asks[i].IsAxis |= FakeIsKey(key, *field);
        asks[i].IsNumber = one.vt == VT_R8 || one.vt == VT_R4;
        asks[i].G = one.vt == VT_R8 ? one.dblVal : one.vt == VT_R4 ? one.fltVal : 0.0;
        PropVariantClear(&one);
    }
    IPortableDeviceValues_Release(axes);
    return SUCCEEDED(hr) ? FakeServedSensitivity(asks, count, g) : hr;
}

// The value is checked before the controller's failure is looked up, so a malformed request gets
// E_INVALIDARG even while that failure is set. In both cases the slot and its request counter stay
// as they were.
static HRESULT SetSensitivity(FakeSensor *sensor, const PROPVARIANT &value)
{
    double g;
    HRESULT hr = AskedSensitivity(value, &g);
    if (FAILED(hr))
        return hr;
    HRESULT failure = FakeFailure(FAKE_CALL_SET_SENSITIVITY);
    if (FAILED(failure))
        return failure;
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return E_FAIL;
    LockFakeSensorApi();
    // The sensitivity belongs to the slot, not to the object: the last request holds for every
    // client of this sensor.
    control->Slots[sensor->Slot].Sensitivity = g;
    control->Slots[sensor->Slot].SensitivityRequests++;
    UnlockFakeSensorApi();
    return S_OK;
}

// One entry of SetProperties: the current report interval and the change
// sensitivity are writable.
static HRESULT SetOneProperty(FakeSensor *sensor, REFPROPERTYKEY key, const PROPVARIANT &value)
{
    if (FakeIsKey(key, SENSOR_PROPERTY_CHANGE_SENSITIVITY))
        return SetSensitivity(sensor, value);
    if (!FakeIsKey(key, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL)) {
        for (const PROPERTYKEY *known : KnownProperties)
            if (FakeIsKey(key, *known))
                return E_ACCESSDENIED;
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    }
    if (value.vt != VT_UI4)
        return E_INVALIDARG;
    HRESULT failure = FakeFailure(FAKE_CALL_SET_INTERVAL);
    if (FAILED(failure))
        return failure;
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return E_FAIL;
    LockFakeSensorApi();
    FakeSensorSlot *slot = &control->Slots[sensor->Slot];
    slot->RequestedInterval = value.ulVal;
    slot->IntervalRequests++;
    slot->CurrentInterval = FakeGrantedInterval(value.ulVal, slot->MinimumInterval);
    UnlockFakeSensorApi();
    return S_OK;
}

// A failure chosen for the whole call, or a sensor that has left, ends it before any property is
// touched. After that the entries are independent: those already applied stay applied when a later
// one fails.
static HRESULT STDMETHODCALLTYPE SensorSetProperties(ISensor *This, IPortableDeviceValues *pProperties,
                                                     IPortableDeviceValues **ppResults)
{
    if (pProperties == NULL || ppResults == NULL)
        return E_POINTER;
    *ppResults = NULL;
    HRESULT failure = FakeFailure(FAKE_CALL_SET_PROPERTIES);
    if (FAILED(failure))
        return failure;
    FakeSensorSlot copy;
    HRESULT present = DeliverEvents(FakeObjectOf<FakeSensor>(This), &copy);
    if (FAILED(present))
        return present;
    DWORD count = 0;
    if (FAILED(IPortableDeviceValues_GetCount(pProperties, &count)))
        return E_INVALIDARG;
    IPortableDeviceValues *results;
    HRESULT hr = CreateFakePortableValues(IID_IPortableDeviceValues, reinterpret_cast<void **>(&results));
    if (FAILED(hr))
        return hr;
    HRESULT overall = S_OK;
    for (DWORD i = 0; i < count; i++) {
        PROPERTYKEY key;
        PROPVARIANT value;
        PropVariantInit(&value);
        if (FAILED(IPortableDeviceValues_GetAt(pProperties, i, &key, &value)))
            continue;
        HRESULT one = SetOneProperty(FakeObjectOf<FakeSensor>(This), key, value);
        PropVariantClear(&value);
        // Successes are recorded as well, as S_OK, so the client finds a result under each key
        // that was tried. The return value merely says whether it has to look.
        IPortableDeviceValues_SetErrorValue(results, key, one);
        if (FAILED(one))
            overall = S_FALSE;
    }
    *ppResults = results;
    return overall;
}

static HRESULT STDMETHODCALLTYPE SensorSupportsDataField(ISensor *, REFPROPERTYKEY key, VARIANT_BOOL *pIsSupported)
{
    if (pIsSupported == NULL)
        return E_POINTER;
    *pIsSupported = VARIANT_FALSE;
    for (const PROPERTYKEY *field : FakeDataFields)
        if (FakeIsKey(key, *field))
            *pIsSupported = VARIANT_TRUE;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE SensorGetState(ISensor *This, SensorState *pState)
{
    if (pState == NULL)
        return E_POINTER;
    // Looked up before DeliverEvents, so a call that is made to fail announces nothing; the change
    // waits for the next call that gets through.
    HRESULT failure = FakeFailure(FAKE_CALL_GET_STATE);
    if (FAILED(failure))
        return failure;
    FakeSensorSlot copy;
    HRESULT present = DeliverEvents(FakeObjectOf<FakeSensor>(This), &copy);
    if (FAILED(present))
        return present;
    *pState = static_cast<SensorState>(copy.State);
    return S_OK;
}

// GetData hands out the latest report, made anew as fake_sensor_model.h says.
static HRESULT TakeReport(FakeSensor *sensor, FakeSensorReading *reading, FILETIME *time)
{
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return E_FAIL;
    FILETIME clock;
    GetSystemTimeAsFileTime(&clock);
    ULARGE_INTEGER clockTime;
    clockTime.LowPart = clock.dwLowDateTime;
    clockTime.HighPart = clock.dwHighDateTime;
    LockFakeSensorApi();
    FakeSensorSlot *slot = &control->Slots[sensor->Slot];
    DWORD now = GetTickCount();
    FakeTakeScheduledState(slot, now);
    HRESULT hr = FakeDataAnswer(*slot, now, sensor->ConnectTick);
    if (SUCCEEDED(hr)) {
        FakeAdvanceReports(slot, now, clockTime.QuadPart);
        *reading = slot->Latest;
        *time = slot->LatestTime;
    }
    UnlockFakeSensorApi();
    return hr;
}

// The checks run in a fixed order: a failure set by the controller, then a departure, then the
// state and the wait after connecting. The copy serves only to find out whether the sensor is
// present; TakeReport reads the slot afresh, as it has to change it.
static HRESULT STDMETHODCALLTYPE SensorGetData(ISensor *This, ISensorDataReport **ppDataReport)
{
    if (ppDataReport == NULL)
        return E_POINTER;
    *ppDataReport = NULL;
    HRESULT failure = FakeFailure(FAKE_CALL_GET_DATA);
    if (FAILED(failure))
        return failure;
    FakeSensorSlot copy;
    HRESULT present = DeliverEvents(FakeObjectOf<FakeSensor>(This), &copy);
    if (FAILED(present))
        return present;
    FakeSensorReading reading;
    FILETIME time;
    HRESULT hr = TakeReport(FakeObjectOf<FakeSensor>(This), &reading, &time);
    if (FAILED(hr))
        return hr;
    return CreateFakeDataReport(&reading, &time, ppDataReport);
}

static HRESULT STDMETHODCALLTYPE SensorSupportsEvent(ISensor *, REFGUID eventGuid, VARIANT_BOOL *pIsSupported)
{
    BOOL supported = IsEqualGUID(eventGuid, SENSOR_EVENT_DATA_UPDATED) ||
                     IsEqualGUID(eventGuid, SENSOR_EVENT_STATE_CHANGED);
    return FakeAnswer(pIsSupported, supported ? VARIANT_TRUE : VARIANT_FALSE);
}

// The client owns the array and frees it with CoTaskMemFree. No interest set gives S_OK with a
// NULL array and a count of 0. The lock is held over the allocation, so the count and the entries
// belong to the same SetEventInterest call.
static HRESULT STDMETHODCALLTYPE SensorGetEventInterest(ISensor *This, GUID **ppValues, ULONG *pCount)
{
    if (ppValues == NULL || pCount == NULL)
        return E_POINTER;
    FakeSensor *sensor = FakeObjectOf<FakeSensor>(This);
    HRESULT hr = S_OK;
    EnterCriticalSection(&sensor->Lock);
    *pCount = sensor->InterestCount;
    *ppValues = NULL;
    if (sensor->InterestCount > 0) {
        *ppValues = static_cast<GUID *>(CoTaskMemAlloc(sensor->InterestCount * sizeof(GUID)));
        if (*ppValues == NULL) {
            *pCount = 0;
            hr = E_OUTOFMEMORY;
        } else {
            for (DWORD i = 0; i < sensor->InterestCount; i++)
                (*ppValues)[i] = sensor->Interest[i];
        }
    }
    LeaveCriticalSection(&sensor->Lock);
    return hr;
}

// Replaces the whole list; a count of 0 clears it, and pValues may then be NULL. Both checks come
// before the lock, so a refused call leaves the old list. The list is kept for GetEventInterest;
// DeliverEvents does not consult it.
static HRESULT STDMETHODCALLTYPE SensorSetEventInterest(ISensor *This, GUID *pValues, ULONG count)
{
    if (count > FAKE_EVENT_INTEREST_CAPACITY)
        return E_INVALIDARG;
    if (count > 0 && pValues == NULL)
        return E_POINTER;
    FakeSensor *sensor = FakeObjectOf<FakeSensor>(This);
    EnterCriticalSection(&sensor->Lock);
    sensor->InterestCount = count;
    for (ULONG i = 0; i < count; i++)
        sensor->Interest[i] = pValues[i];
    LeaveCriticalSection(&sensor->Lock);
    return S_OK;
}

// The entries must stand in the interface's own order, since clients call by position. FakeRelease
// is given FakeDropSinkAndLock here, unlike in the report's table, as a FakeReport has neither a
// sink nor a lock.
static const ISensorVtbl SensorVtbl = {
    FakeQueryInterface<FakeSensor, IID_ISensor>,
    FakeAddRef<FakeSensor>,
    FakeRelease<FakeSensor, FakeDropSinkAndLock<FakeSensor>>,
    SensorGetID,
    SensorGetCategory,
    SensorGetType,
    SensorGetFriendlyName,
    SensorGetProperty,
    SensorGetProperties,
    SensorGetSupportedDataFields,
    SensorSetProperties,
    SensorSupportsDataField,
    SensorGetState,
    SensorGetData,
    SensorSupportsEvent,
    SensorGetEventInterest,
    SensorSetEventInterest,
    FakeSetEventSink<FakeSensor>,
};

HRESULT CreateFakeSensor(DWORD slot, ISensor **ppSensor)
{
    *ppSensor = NULL;
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL || slot >= FAKE_SENSOR_SLOTS)
        return E_FAIL;
    FakeSensor *sensor = NewFakeObject<FakeSensor>(&SensorVtbl);
    if (sensor == NULL)
        return E_OUTOFMEMORY;
    sensor->Slot = slot;
    InitializeCriticalSection(&sensor->Lock);
    LockFakeSensorApi();
    FakeSensorSlot *s = &control->Slots[slot];
    sensor->Generation = s->Generation;
    sensor->ConnectTick = GetTickCount();
    if (s->Connections++ == 0)
        s->FirstConnectTick = sensor->ConnectTick;
    FakeTakeScheduledState(s, sensor->ConnectTick);
    sensor->AnnouncedState = s->State;
    UnlockFakeSensorApi();
    *ppSensor = &sensor->Iface;
    return S_OK;
}
