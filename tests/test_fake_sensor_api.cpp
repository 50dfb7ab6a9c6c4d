// The fake Windows Sensor API that the bridge's tests stand on, reached the way
// a client reaches the real one: CoCreateInstance, the SDK's interfaces.
#define CINTERFACE
#define CONST_VTABLE
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <portabledevicetypes.h>
#include <sensors.h>
#include <sensorsapi.h>

#include <gtest/gtest.h>

#include <string>

#include "support/fake_sensor_support.h"

namespace {

// The IUnknown part of the client sinks below: structs that start with their
// interface (Iface) and references (Refs), and live on the test's stack.
template <typename Sink, const IID &Served>
HRESULT STDMETHODCALLTYPE SinkQueryInterface(decltype(Sink::Iface) *This, REFIID riid, void **ppv)
{
    // Both ids get the same pointer, because the interface is the sink's first member and derives
    // from IUnknown. Any other id gets NULL and E_NOINTERFACE.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Served)) {
        *ppv = This;
        // The caller owns the pointer it is handed, so the reference is taken before returning.
        // Without it the caller's Release would take Refs below the test's own 1.
        This->lpVtbl->AddRef(This);
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}
template <typename Sink>
ULONG STDMETHODCALLTYPE SinkAddRef(decltype(Sink::Iface) *This)
{
    // The cast holds only while Iface is the first member of Sink, so that the interface's address
    // is also the struct's.
    return static_cast<ULONG>(InterlockedIncrement(&reinterpret_cast<Sink *>(This)->Refs));
}
// Reaching zero frees nothing, since the test's stack owns the sink. A test therefore has to make
// the fake drop its reference before the sink goes out of scope.
template <typename Sink>
ULONG STDMETHODCALLTYPE SinkRelease(decltype(Sink::Iface) *This)
{
    return static_cast<ULONG>(InterlockedDecrement(&reinterpret_cast<Sink *>(This)->Refs));
}

// A client's event sink: counts what the fake tells it.
struct EventCounter {
    // Has to stay first: CounterOf and the shared IUnknown functions cast this member's address
    // back to the whole struct.
    ISensorEvents Iface;
    // Starts at 1 for the test's own hold, so a value of 1 at the end means that every reference
    // taken by the fake was given back.
    LONG Refs;
    LONG Leaves;
    LONG StateChanges;
    SensorState LastState;
    // GUID_NULL until CounterOnLeave runs; meaningful only once Leaves is above 0.
    SENSOR_ID LeftId;
};

EventCounter *CounterOf(ISensorEvents *This)
{
    return reinterpret_cast<EventCounter *>(This);
}

// Only the newest state is kept, so a test that causes two changes has to look at LastState
// between them.
HRESULT STDMETHODCALLTYPE CounterOnStateChanged(ISensorEvents *This, ISensor *, SensorState state)
{
    CounterOf(This)->StateChanges++;
    CounterOf(This)->LastState = state;
    return S_OK;
}
// Accepted and dropped: these tests fetch reports themselves through ISensor_GetData.
HRESULT STDMETHODCALLTYPE CounterOnDataUpdated(ISensorEvents *, ISensor *, ISensorDataReport *)
{
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CounterOnEvent(ISensorEvents *, ISensor *, REFGUID, IPortableDeviceValues *)
{
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CounterOnLeave(ISensorEvents *This, REFSENSOR_ID id)
{
    CounterOf(This)->Leaves++;
    CounterOf(This)->LeftId = id;
    return S_OK;
}
// Filled by position, so the order has to follow ISensorEventsVtbl: the three IUnknown functions,
// then the four events.
const ISensorEventsVtbl CounterVtbl = {
    SinkQueryInterface<EventCounter, IID_ISensorEvents>,
    SinkAddRef<EventCounter>,
    SinkRelease<EventCounter>,
    CounterOnStateChanged,
    CounterOnDataUpdated,
    CounterOnEvent,
    CounterOnLeave,
};

// The manager's sink: counts arrivals.
struct ArrivalCounter {
    // First for the same reason as in EventCounter: ArrivalsOf casts its address back to the
    // struct.
    ISensorManagerEvents Iface;
    LONG Refs;
    LONG Arrivals;
    SENSOR_ID ArrivedId;
};

ArrivalCounter *ArrivalsOf(ISensorManagerEvents *This)
{
    return reinterpret_cast<ArrivalCounter *>(This);
}
// Copies the sensor's id instead of keeping its pointer, so no reference is held after the call. A
// failing GetID becomes the handler's own result.
HRESULT STDMETHODCALLTYPE ArrivalOnSensorEnter(ISensorManagerEvents *This, ISensor *sensor, SensorState)
{
    ArrivalsOf(This)->Arrivals++;
    return ISensor_GetID(sensor, &ArrivalsOf(This)->ArrivedId);
}
const ISensorManagerEventsVtbl ArrivalVtbl = {
    SinkQueryInterface<ArrivalCounter, IID_ISensorManagerEvents>,
    SinkAddRef<ArrivalCounter>,
    SinkRelease<ArrivalCounter>,
    ArrivalOnSensorEnter,
};

// Gives each test a registered fake, COM in the multithreaded apartment and a count of the fake's
// live objects to compare with at the end. The tests own the sensors and collections they get and
// release them; the manager belongs to the fixture.
class FakeSensorApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so nothing is registered and COM is not
        // initialised in that case.
        if (!FakeSensorApiAllowed())
            GTEST_SKIP() << "registers a fake Sensor API, which only Wine lacks; run it through tools/test.sh";
        ASSERT_TRUE(UseFakeSensorApi());
        // S_OK and not merely success: S_FALSE would mean that this thread had COM initialised
        // already, left over from elsewhere.
        ASSERT_EQ(S_OK, CoInitializeEx(NULL, COINIT_MULTITHREADED));
        // A baseline instead of an assumed zero, so that objects alive before this test are not
        // charged to it.
        liveAtStart = FakeSensorLiveObjects();
    }
    void TearDown() override
    {
        // A skipped SetUp never called CoInitializeEx, so CoUninitialize below would have no
        // partner.
        if (IsSkipped())
            return;
        // The manager is itself a counted object, so it has to go before the comparison. It is
        // NULL when a test stopped before creating one.
        if (manager != NULL)
            ISensorManager_Release(manager);
        // Compared before CoUninitialize, which may unload in-process servers. A sensor or
        // collection that a test forgot to release shows up here.
        EXPECT_EQ(liveAtStart, FakeSensorLiveObjects()) << "every object of the fake is gone";
        CoUninitialize();
    }

    // Stores into the fixture's manager without releasing an earlier one. Tests that call it twice
    // do so after a first call that failed.
    HRESULT CreateManager()
    {
        return CoCreateInstance(CLSID_SensorManager, NULL, CLSCTX_INPROC_SERVER, IID_ISensorManager,
                                reinterpret_cast<void **>(&manager));
    }
    // The accelerometers now, in slot order; NULL with the call's result otherwise.
    ISensorCollection *Accelerometers(HRESULT *result = NULL)
    {
        // Stays NULL unless the call fills it in. A collection that comes back belongs to the
        // caller, who releases it.
        ISensorCollection *sensors = NULL;
        HRESULT hr = ISensorManager_GetSensorsByType(manager, SENSOR_TYPE_ACCELEROMETER_3D, &sensors);
        if (result != NULL)
            *result = hr;
        return sensors;
    }
    // Gives the sensor at index 0 of the collection, whatever its slot: a lone sensor in slot 1 is
    // found too. The caller releases it; NULL when there is none.
    ISensor *First()
    {
        ISensorCollection *sensors = Accelerometers();
        ISensor *sensor = NULL;
        if (sensors != NULL) {
            ISensorCollection_GetAt(sensors, 0, &sensor);
            // The sensor carries a reference of its own from GetAt, so it outlives the collection.
            ISensorCollection_Release(sensors);
        }
        return sensor;
    }

    ISensorManager *manager = NULL;
    LONG liveAtStart = 0;
};

// A failed call and a value that is not a string both give an empty string, which differs from the
// names and descriptions the tests expect.
std::wstring TextProperty(ISensor *sensor, REFPROPERTYKEY key)
{
    PROPVARIANT value;
    // Leaves VT_EMPTY in place, so the PropVariantClear below has a valid value to work on even if
    // GetProperty writes nothing.
    PropVariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(ISensor_GetProperty(sensor, key, &value)) && value.vt == VT_LPWSTR)
        text = value.pwszVal;
    // Frees the string that GetProperty allocated; text holds its own copy by now.
    PropVariantClear(&value);
    return text;
}

// Gives 0xFFFFFFFF when the call fails or the value is not VT_UI4. No test expects that number, so
// either case fails the comparison.
ULONG NumberProperty(ISensor *sensor, REFPROPERTYKEY key)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    ULONG number = 0xFFFFFFFF;
    if (SUCCEEDED(ISensor_GetProperty(sensor, key, &value)) && value.vt == VT_UI4)
        number = value.ulVal;
    PropVariantClear(&value);
    return number;
}

// Asks for a report interval the way a client does, through a property bag of
// CLSID_PortableDeviceValues; returns SetProperties' result and the entry's.
HRESULT SetInterval(ISensor *sensor, ULONG milliseconds, HRESULT *entry)
{
    IPortableDeviceValues *request = NULL;
    HRESULT hr = CoCreateInstance(CLSID_PortableDeviceValues, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IPortableDeviceValues, reinterpret_cast<void **>(&request));
    if (FAILED(hr))
        return hr;
    IPortableDeviceValues_SetUnsignedIntegerValue(request, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, milliseconds);
    IPortableDeviceValues *results = NULL;
    hr = ISensor_SetProperties(sensor, request, &results);
    *entry = E_UNEXPECTED;
    // Without a results bag the entry keeps E_UNEXPECTED, so a call that failed as a whole cannot
    // pass for an entry that was accepted.
    if (results != NULL) {
        IPortableDeviceValues_GetErrorValue(results, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, entry);
        IPortableDeviceValues_Release(results);
    }
    IPortableDeviceValues_Release(request);
    return hr;
}

// One report's value of an axis: its type and the number as a double.
struct AxisValue {
    // GetData's failure if there was one, otherwise the result of GetSensorValue; one field thus
    // covers both steps of a read.
    HRESULT Result;
    VARTYPE Type;
    double G;
};

// Fetches a report afresh on every call, so two calls in a row may read different reports once an
// interval has passed between them.
AxisValue ReadAxis(ISensor *sensor, REFPROPERTYKEY axis)
{
    AxisValue axisValue = {E_UNEXPECTED, VT_EMPTY, 0.0};
    ISensorDataReport *report = NULL;
    axisValue.Result = ISensor_GetData(sensor, &report);
    if (FAILED(axisValue.Result))
        return axisValue;
    PROPVARIANT value;
    axisValue.Result = ISensorDataReport_GetSensorValue(report, axis, &value);
    axisValue.Type = value.vt;
    // A VT_R4 value is widened to double, which keeps the float's rounding: 0.1 comes back as
    // about 0.1000000015. Types other than the two floating ones give 0.0.
    axisValue.G = value.vt == VT_R4 ? value.fltVal : value.vt == VT_R8 ? value.dblVal : 0.0;
    PropVariantClear(&value);
    ISensorDataReport_Release(report);
    return axisValue;
}

TEST_F(FakeSensorApiTest, IsReachedOnlyWhileRegistered)
{
    // Undoes the registration made in SetUp, so that CoCreateInstance finds no class. The failed
    // attempt leaves manager NULL and the second one can fill it.
    UnregisterFakeSensorApi();
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CreateManager()) << "Wine itself has no Sensor API";
    ASSERT_TRUE(UseFakeSensorApi());
    ASSERT_EQ(S_OK, CreateManager());
    // The manager alone is counted: registering the fake again adds no live object.
    EXPECT_EQ(liveAtStart + 1, FakeSensorLiveObjects());
}

TEST_F(FakeSensorApiTest, ListsThePresentAccelerometersWithTheirNamesAndPlaces)
{
    ASSERT_EQ(S_OK, CreateManager());
    HRESULT hr;
    // Having no sensors is an error with a NULL collection, not an empty collection with S_OK.
    EXPECT_EQ(nullptr, Accelerometers(&hr));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), hr) << "no sensor at all";

    AddFakeSensor(0, L"Lid accelerometer", L"Display", 16);
    // Slot 1 stays empty on purpose: the collection closes the gap, so slots 0 and 2 appear at
    // indexes 0 and 1.
    AddFakeSensor(2, L"Accelerometer", L"Base", 10);
    ISensorCollection *sensors = Accelerometers(&hr);
    ASSERT_EQ(S_OK, hr);
    ULONG count = 0;
    ISensorCollection_GetCount(sensors, &count);
    ASSERT_EQ(2u, count);

    struct Expected {
        const wchar_t *name;
        const wchar_t *description;
        ULONG minimum;
    } expected[] = {{L"Lid accelerometer", L"Display", 16}, {L"Accelerometer", L"Base", 10}};
    for (ULONG i = 0; i < count; i++) {
        SCOPED_TRACE(i);
        ISensor *sensor = NULL;
        ASSERT_EQ(S_OK, ISensorCollection_GetAt(sensors, i, &sensor));
        SENSOR_TYPE_ID type;
        ISensor_GetType(sensor, &type);
        EXPECT_TRUE(IsEqualGUID(type, SENSOR_TYPE_ACCELEROMETER_3D));
        BSTR name = NULL;
        ASSERT_EQ(S_OK, ISensor_GetFriendlyName(sensor, &name));
        EXPECT_EQ(std::wstring(expected[i].name), std::wstring(name));
        // GetFriendlyName hands over a BSTR that the caller owns.
        SysFreeString(name);
        EXPECT_EQ(expected[i].name, TextProperty(sensor, SENSOR_PROPERTY_FRIENDLY_NAME));
        EXPECT_EQ(expected[i].description, TextProperty(sensor, SENSOR_PROPERTY_DESCRIPTION));
        EXPECT_EQ(expected[i].minimum, NumberProperty(sensor, SENSOR_PROPERTY_MIN_REPORT_INTERVAL));
        // Begins with a value the check below rejects, so a GetState that writes nothing is
        // noticed.
        SensorState state = SENSOR_STATE_ERROR;
        EXPECT_EQ(S_OK, ISensor_GetState(sensor, &state));
        EXPECT_EQ(SENSOR_STATE_READY, state);
        ISensor_Release(sensor);
    }
    ISensorCollection_Release(sensors);

    // The two accelerometers are still present here, so this shows that the list is filtered by
    // type.
    ISensorCollection *other = NULL;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND),
              ISensorManager_GetSensorsByType(manager, SENSOR_TYPE_GYROMETER_3D, &other));
    EXPECT_EQ(nullptr, other);
}

TEST_F(FakeSensorApiTest, KeepsTheReportIntervalAtOrAboveTheMinimum)
{
    ASSERT_EQ(S_OK, CreateManager());
    AddFakeSensor(0, L"Accelerometer", L"Base", 16);
    ISensor *sensor = First();
    ASSERT_NE(nullptr, sensor);
    // The minimum is 16: 50 is kept, 5 and 0 are raised to 16, and 16 itself is the boundary that
    // passes unchanged.
    const struct {
        ULONG asked;
        ULONG current;
    } cases[] = {{50, 50}, {5, 16}, {0, 16}, {16, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        HRESULT entry;
        EXPECT_EQ(S_OK, SetInterval(sensor, c.asked, &entry));
        EXPECT_EQ(S_OK, entry);
        EXPECT_EQ(c.current, NumberProperty(sensor, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL));
        // The slot records what was asked, before it is raised: for 5 it holds 5 while the
        // property reads 16.
        EXPECT_EQ(c.asked, FakeSensorSlotNow(0).RequestedInterval);
    }
    // Fails the interval's entry and not the call, so SetProperties answers S_FALSE and the reason
    // stands in the results bag.
    SetFakeSensorFailure(FAKE_CALL_SET_INTERVAL, E_ACCESSDENIED);
    HRESULT entry;
    EXPECT_EQ(S_FALSE, SetInterval(sensor, 40, &entry)) << "one entry failed";
    EXPECT_EQ(E_ACCESSDENIED, entry);
    ISensor_Release(sensor);
}

TEST_F(FakeSensorApiTest, ReportsReadingsInTheirValueTypes)
{
    ASSERT_EQ(S_OK, CreateManager());
    AddFakeSensor(0, L"Accelerometer", L"Base", 0);
    ISensor *sensor = First();
    ASSERT_NE(nullptr, sensor);
    // VT_I4 stands for a type the report does not carry: the read still succeeds, but with
    // VT_EMPTY and so 0.0.
    const struct {
        double g;
        VARTYPE type;
        VARTYPE reported;
        double expected;
    } cases[] = {
        {0.25, VT_R4, VT_R4, 0.25}, {-1.5, VT_R8, VT_R8, -1.5}, {0.1, VT_R4, VT_R4, static_cast<float>(0.1)},
        {0.5, VT_I4, VT_EMPTY, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.g);
        // Y gets the negated value, so a mix-up of the two axes would change the sign.
        SetFakeSensorReading(0, c.g, -c.g, 1.0, c.type);
        AxisValue x = ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G);
        AxisValue y = ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_Y_G);
        EXPECT_EQ(S_OK, x.Result);
        EXPECT_EQ(c.reported, x.Type);
        EXPECT_EQ(c.expected, x.G);
        EXPECT_EQ(-c.expected, y.G);
    }

    // Queued readings become the latest report one per report interval.
    SetFakeSensorReading(0, 0.0, 0.0, 1.0, VT_R8);
    HRESULT entry;
    SetInterval(sensor, 200, &entry);
    // Longer than the 200 ms interval, so the first queued reading is due as soon as it is asked
    // for.
    Sleep(250);
    ASSERT_TRUE(QueueFakeSensorReading(0, 0.5, 0.0, 1.0, VT_R8));
    ASSERT_TRUE(QueueFakeSensorReading(0, 0.75, 0.0, 1.0, VT_R8));
    EXPECT_EQ(0.5, ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).G);
    EXPECT_EQ(0.5, ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).G) << "within the interval";
    Sleep(250);
    EXPECT_EQ(0.75, ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).G);
    // Three reads of the queued values took two reports, because the repeated read within the
    // interval took none.
    EXPECT_EQ(2u, FakeSensorSlotNow(0).ReportsTaken);
    ISensor_Release(sensor);
}

TEST_F(FakeSensorApiTest, FailsTheCallsItIsToldToWithTheirResults)
{
    AddFakeSensor(0, L"Accelerometer", L"Base", 0);
    SetFakeSensorFailure(FAKE_CALL_CREATE_MANAGER, HRESULT_FROM_WIN32(ERROR_ACCESS_DISABLED_BY_POLICY));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DISABLED_BY_POLICY), CreateManager());
    EXPECT_EQ(nullptr, manager);
    // S_OK disarms the failure, so the same call can succeed next.
    SetFakeSensorFailure(FAKE_CALL_CREATE_MANAGER, S_OK);
    ASSERT_EQ(S_OK, CreateManager());

    SetFakeSensorFailure(FAKE_CALL_GET_SENSORS, E_FAIL);
    HRESULT hr;
    EXPECT_EQ(nullptr, Accelerometers(&hr));
    EXPECT_EQ(E_FAIL, hr);
    SetFakeSensorFailure(FAKE_CALL_GET_SENSORS, S_OK);
    ISensor *sensor = First();
    ASSERT_NE(nullptr, sensor);

    // GET_DATA appears twice with different codes, to show that the chosen result is passed
    // through and not a fixed one.
    const struct {
        FakeSensorCall call;
        HRESULT result;
    } failures[] = {
        {FAKE_CALL_GET_DATA, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {FAKE_CALL_GET_DATA, E_FAIL},
        {FAKE_CALL_GET_STATE, E_FAIL},
        {FAKE_CALL_GET_VALUE, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        {FAKE_CALL_SET_PROPERTIES, E_ACCESSDENIED},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(testing::Message() << f.call << " " << std::hex << f.result);
        SetFakeSensorFailure(f.call, f.result);
        HRESULT entry;
        SensorState state;
        // Picks the client call that runs into the armed failure. GET_DATA and GET_VALUE share
        // ReadAxis, whose Result reports whichever step failed.
        HRESULT got = f.call == FAKE_CALL_GET_STATE        ? ISensor_GetState(sensor, &state)
                      : f.call == FAKE_CALL_SET_PROPERTIES ? SetInterval(sensor, 20, &entry)
                                                           : ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result;
        EXPECT_EQ(f.result, got);
        // Disarmed after each case, or a GET_DATA failure would still hit the GET_VALUE case that
        // follows, which also has to fetch a report.
        SetFakeSensorFailure(f.call, S_OK);
    }

    // States that the data cannot come through.
    SetFakeSensorState(0, SENSOR_STATE_ACCESS_DENIED);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);
    SetFakeSensorState(0, SENSOR_STATE_NO_DATA);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NO_DATA), ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);

    ISensorCollection *sensors = Accelerometers();
    ASSERT_NE(nullptr, sensors);
    EXPECT_EQ(S_OK, ISensorManager_RequestPermissions(manager, NULL, sensors, FALSE));
    EXPECT_EQ(1, FakeSensorPermissionRequests()) << "counted, never shown";
    ISensorCollection_Release(sensors);
    ISensor_Release(sensor);
}

// A report's time stamp, in 100 ns units.
ULONGLONG ReportTime(ISensor *sensor)
{
    // Gives 0 when there is no report or no time stamp to read.
    ISensorDataReport *report = NULL;
    if (FAILED(ISensor_GetData(sensor, &report)))
        return 0;
    SYSTEMTIME stamp;
    FILETIME time = {};
    // A SYSTEMTIME is split into calendar fields; as a FILETIME it becomes one number that can be
    // ordered.
    if (SUCCEEDED(ISensorDataReport_GetTimestamp(report, &stamp)))
        SystemTimeToFileTime(&stamp, &time);
    ISensorDataReport_Release(report);
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
    // High 1 and low 5 give 4294967301.
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Sets the change sensitivity of the X axis (or VT_NULL) and returns its entry's result.
HRESULT SetSensitivity(ISensor *sensor, const PROPERTYKEY &axis, VARTYPE type, double g)
{
    // Two bags are nested: axes maps the axis to its g, and request holds axes under the change
    // sensitivity key.
    IPortableDeviceValues *request = NULL, *axes = NULL, *results = NULL;
    CoCreateInstance(CLSID_PortableDeviceValues, NULL, CLSCTX_INPROC_SERVER, IID_IPortableDeviceValues,
                     reinterpret_cast<void **>(&request));
    CoCreateInstance(CLSID_PortableDeviceValues, NULL, CLSCTX_INPROC_SERVER, IID_IPortableDeviceValues,
                     reinterpret_cast<void **>(&axes));
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = g;
    IPortableDeviceValues_SetValue(axes, axis, &value);
    // The same variant now carries the inner bag. With VT_NULL the pointer is still there, but the
    // type says that there is no value.
    value.vt = type;
    value.punkVal = reinterpret_cast<IUnknown *>(axes);
    IPortableDeviceValues_SetValue(request, SENSOR_PROPERTY_CHANGE_SENSITIVITY, &value);
    ISensor_SetProperties(sensor, request, &results);
    HRESULT entry = E_UNEXPECTED;
    if (results != NULL) {
        IPortableDeviceValues_GetErrorValue(results, SENSOR_PROPERTY_CHANGE_SENSITIVITY, &entry);
        IPortableDeviceValues_Release(results);
    }
    // The variant only borrowed this pointer, so it is not cleared; PropVariantClear on VT_UNKNOWN
    // would release the bag a second time.
    IPortableDeviceValues_Release(axes);
    IPortableDeviceValues_Release(request);
    return entry;
}

TEST_F(FakeSensorApiTest, StartsAsItsScheduleSaysAfterTheFirstConnection)
{
    ASSERT_EQ(S_OK, CreateManager());
    AddFakeSensor(0, L"Accelerometer", L"Base", 10);
    SetFakeSensorState(0, SENSOR_STATE_INITIALIZING);
    ScheduleFakeSensorState(0, SENSOR_STATE_READY, 150);
    SetFakeSensorNoDataAfterConnect(0, 300);
    // Longer than the 150 ms set for READY. If time ran from the arrival, the sensor would be
    // ready before First below.
    Sleep(200);
    EXPECT_EQ(0u, FakeSensorSlotNow(0).Connections) << "the time runs from the first connection, not the arrival";
    ISensor *sensor = First();
    ASSERT_NE(nullptr, sensor);
    SensorState state = SENSOR_STATE_ERROR;
    ISensor_GetState(sensor, &state);
    EXPECT_EQ(SENSOR_STATE_INITIALIZING, state);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NO_DATA), ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);
    // About 200 ms after connecting: past the 150 for READY but short of the 300 for data, so the
    // state and the data are seen to be separate.
    Sleep(200);
    ISensor_GetState(sensor, &state);
    EXPECT_EQ(SENSOR_STATE_READY, state);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NO_DATA), ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);
    // About 350 ms in all, beyond the 300 without data.
    Sleep(150);
    EXPECT_EQ(S_OK, ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);

    // Each connection starts without data again; the state stays.
    ISensor *again = First();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NO_DATA), ReadAxis(again, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);
    // The older connection has served its 300 ms and keeps its data while the new one waits, so
    // the delay is counted per connection.
    EXPECT_EQ(S_OK, ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);
    ISensor_GetState(again, &state);
    EXPECT_EQ(SENSOR_STATE_READY, state);
    EXPECT_EQ(2u, FakeSensorSlotNow(0).Connections);
    ISensor_Release(again);
    ISensor_Release(sensor);
}

TEST_F(FakeSensorApiTest, MakesAReportEachIntervalOnlyWithAChangeSensitivityOfZero)
{
    ASSERT_EQ(S_OK, CreateManager());
    AddFakeSensor(0, L"Accelerometer", L"Base", 50);
    ISensor *sensor = First();
    ASSERT_NE(nullptr, sensor);
    // The order matters: both rejected requests have to leave the default 0.02, zero then replaces
    // it, and VT_NULL has a changed value to restore.
    const struct {
        const char *what;
        const PROPERTYKEY *axis;
        VARTYPE type;
        double g;
        HRESULT entry;
        double sensitivity;
    } cases[] = {
        {"a negative g", &SENSOR_DATA_TYPE_ACCELERATION_X_G, VT_UNKNOWN, -1.0, E_INVALIDARG, 0.02},
        {"a field that is no axis", &SENSOR_DATA_TYPE_TIMESTAMP, VT_UNKNOWN, 0.0, E_INVALIDARG, 0.02},
        {"zero", &SENSOR_DATA_TYPE_ACCELERATION_X_G, VT_UNKNOWN, 0.0, S_OK, 0.0},
        {"VT_NULL: the default again", &SENSOR_DATA_TYPE_ACCELERATION_X_G, VT_NULL, 0.0, S_OK, 0.02},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.entry, SetSensitivity(sensor, *c.axis, c.type, c.g));
        EXPECT_EQ(c.sensitivity, FakeSensorSlotNow(0).Sensitivity);
    }
    PROPVARIANT value;
    ASSERT_EQ(S_OK, ISensor_GetProperty(sensor, SENSOR_PROPERTY_CHANGE_SENSITIVITY, &value));
    ASSERT_EQ(VT_UNKNOWN, value.vt) << "a bag of the axes, as documented";
    // Releases the reference to the bag that the variant holds.
    PropVariantClear(&value);

    // At the default a machine lying still makes no new report; at 0 one each
    // interval, each with a time of its own, until the driver's reports stop.
    ULONGLONG first = ReportTime(sensor);
    // More than two of the 50 ms intervals, so an unchanged time stamp is due to the sensitivity
    // and not to a read that came too early.
    Sleep(120);
    EXPECT_EQ(first, ReportTime(sensor));
    ASSERT_EQ(S_OK, SetSensitivity(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G, VT_UNKNOWN, 0.0));
    ULONGLONG second = ReportTime(sensor);
    EXPECT_GT(second, first);
    EXPECT_EQ(second, ReportTime(sensor)) << "within the interval";
    Sleep(120);
    ULONGLONG third = ReportTime(sensor);
    EXPECT_GT(third, second);
    // The sensitivity is still 0 here, so the missing report comes from the stop alone.
    StopFakeSensorReports(0, TRUE);
    Sleep(120);
    EXPECT_EQ(third, ReportTime(sensor));
    ISensor_Release(sensor);
}

TEST_F(FakeSensorApiTest, CountsManagersAndSinks)
{
    ASSERT_EQ(S_OK, CreateManager());
    EXPECT_EQ(1, FakeSensorManagersMade());
    AddFakeSensor(0, L"Accelerometer", L"Base", 0);
    ISensor *sensor = First();
    ASSERT_NE(nullptr, sensor);
    EventCounter events = {{&CounterVtbl}, 1, 0, 0, SENSOR_STATE_READY, GUID_NULL};
    ISensor_SetEventSink(sensor, &events.Iface);
    // NULL takes the sink away and does not count as setting one, hence the 1 below. It also drops
    // the fake's hold on a struct of this stack frame.
    ISensor_SetEventSink(sensor, NULL);
    EXPECT_EQ(1, FakeSensorSinksSet());
    ISensor_Release(sensor);
}

TEST_F(FakeSensorApiTest, TellsOfASensorThatLeavesAndComesBack)
{
    ASSERT_EQ(S_OK, CreateManager());
    // Slot 1 rather than 0, so the events and the return are tested on a slot that differs from
    // the collection's index.
    AddFakeSensor(1, L"Accelerometer", L"Base", 0);
    ISensor *sensor = First();
    ASSERT_NE(nullptr, sensor);
    EventCounter events = {{&CounterVtbl}, 1, 0, 0, SENSOR_STATE_READY, GUID_NULL};
    ASSERT_EQ(S_OK, ISensor_SetEventSink(sensor, &events.Iface));
    ArrivalCounter arrivals = {{&ArrivalVtbl}, 1, 0, GUID_NULL};
    ASSERT_EQ(S_OK, ISensorManager_SetEventSink(manager, &arrivals.Iface));

    SetFakeSensorState(1, SENSOR_STATE_INITIALIZING);
    SensorState state;
    ISensor_GetState(sensor, &state);
    EXPECT_EQ(1, events.StateChanges);
    EXPECT_EQ(SENSOR_STATE_INITIALIZING, events.LastState);
    SetFakeSensorState(1, SENSOR_STATE_READY);

    RemoveFakeSensor(1);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED),
              ReadAxis(sensor, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);
    EXPECT_EQ(1, events.Leaves);
    SENSOR_ID id;
    // The id can still be read after the removal, unlike the data, so a client can match its
    // object with the id it was told.
    ISensor_GetID(sensor, &id);
    EXPECT_TRUE(IsEqualGUID(id, events.LeftId));
    HRESULT hr;
    EXPECT_EQ(nullptr, Accelerometers(&hr));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), hr);

    AddFakeSensor(1, L"Accelerometer", L"Base", 0);
    // The slot is occupied again, but the object from before the removal is not revived; a client
    // needs a new one from the manager.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED), ISensor_GetState(sensor, &state))
        << "the old object stays gone";
    EXPECT_EQ(1, events.Leaves) << "told once";
    ISensor *back = First();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(1, arrivals.Arrivals);
    // The returning sensor has the id it had before it left, so a client can recognise it.
    EXPECT_TRUE(IsEqualGUID(id, arrivals.ArrivedId));
    EXPECT_EQ(S_OK, ReadAxis(back, SENSOR_DATA_TYPE_ACCELERATION_X_G).Result);

    ISensor_Release(back);
    // The sensor's sink was never cleared, so this release has to drop it; events.Refs below
    // checks that.
    ISensor_Release(sensor);
    // The manager lives until TearDown, when arrivals is gone from the stack, so its sink has to
    // be taken away here.
    ISensorManager_SetEventSink(manager, NULL);
    EXPECT_EQ(1, events.Refs) << "the fake let go of the sensor's sink";
    EXPECT_EQ(1, arrivals.Refs) << "and of the manager's";
}

}  // namespace
