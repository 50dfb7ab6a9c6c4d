// The control channel of the fake Windows Sensor API (FakeSensorApi.dll): which
// accelerometers it shows, their states and readings, and the calls that fail.
#pragma once

#include <windows.h>
#include <wtypes.h>

// An accelerometer's change sensitivity until a client asks for another, in g:
// a new report only when an axis changed by this much.
const double FAKE_SENSOR_DEFAULT_SENSITIVITY = 0.02;

// The channel is named like the stand-in's (test_channel.h), with .sensorapi
// after the name, so that each test process and the programs it starts share one fake service.
const DWORD FAKE_SENSOR_MAGIC = 0x49415346;     // "FSAI"
const DWORD FAKE_SENSOR_VERSION = 2;
const DWORD FAKE_SENSOR_SLOTS = 4;
const DWORD FAKE_SENSOR_QUEUE_LENGTH = 128;
const DWORD FAKE_SENSOR_TEXT_LENGTH = 64;

// Calls that the controller can make fail with an HRESULT of its choice.
enum FakeSensorCall {
    FAKE_CALL_CREATE_MANAGER = 0,   // the class factory's CreateInstance, so CoCreateInstance
    FAKE_CALL_GET_SENSORS,          // ISensorManager::GetSensorsByType / ByCategory
    FAKE_CALL_GET_STATE,            // ISensor::GetState
    FAKE_CALL_GET_DATA,             // ISensor::GetData
    FAKE_CALL_SET_PROPERTIES,       // ISensor::SetProperties (the whole call)
    FAKE_CALL_SET_INTERVAL,         // the report interval's entry in SetProperties' results
    FAKE_CALL_SET_SENSITIVITY,      // the change sensitivity's entry in SetProperties' results
    FAKE_CALL_GET_VALUE,            // ISensorDataReport::GetSensorValue
    FAKE_CALL_COUNT
};

// One report of the accelerometer: g on each axis, given to the client as Type
// (VT_R4 or VT_R8 as drivers do; anything else comes out as VT_EMPTY).
struct FakeSensorReading {
    double X;
    double Y;
    double Z;
    VARTYPE Type;
    WORD Padding;
};

struct FakeSensorSlot {
    DWORD Present;                  // listed by the manager; cleared when the sensor leaves
    DWORD Generation;               // raised at every arrival: older ISensor objects have left
    DWORD State;                    // SensorState
    DWORD LaterState;               // the state it takes on its own, LaterAfter ms after the first connection
    DWORD LaterAfter;
    DWORD LaterPending;             // 1 until it took LaterState
    DWORD Connections;              // ISensor objects made for this arrival: each a client's connection
    DWORD FirstConnectTick;         // of the first of them
    DWORD NoDataAfterConnect;       // ms after each connection that GetData answers ERROR_NO_DATA
    WCHAR FriendlyName[FAKE_SENSOR_TEXT_LENGTH];
    WCHAR Description[FAKE_SENSOR_TEXT_LENGTH];    // where the sensor sits, as drivers word it
    DWORD MinimumInterval;          // ms, SENSOR_PROPERTY_MIN_REPORT_INTERVAL
    DWORD CurrentInterval;          // ms, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL
    DWORD RequestedInterval;        // the last value a client asked for
    DWORD IntervalRequests;         // how many times a client set it
    double Sensitivity;             // g, SENSOR_PROPERTY_CHANGE_SENSITIVITY of every axis; 0: a report each interval
    DWORD SensitivityRequests;      // how many times a client set it
    DWORD ReportsStopped;           // 1: the driver makes no new reports, GetData keeps giving the latest
    FakeSensorReading Latest;       // what GetData reports
    DWORD LatestTick;               // when Latest became the latest report
    FILETIME LatestTime;            // its time stamp, UTC, as the report gives it
    DWORD ReportsTaken;             // queued readings that became the latest
    DWORD Head;                     // readings taken from the queue (free-running)
    DWORD Tail;                     // readings queued (free-running)
    FakeSensorReading Queue[FAKE_SENSOR_QUEUE_LENGTH];  // one per report interval
};

struct FakeSensorControl {
    DWORD Magic;
    DWORD Version;
    LONG Lock;                      // 1 while a process reads or writes the fields below
    HRESULT Failure[FAKE_CALL_COUNT];   // S_OK: the call works
    HRESULT GoneResult;             // what a sensor that left answers
    LONG LiveObjects;               // COM objects of the fake alive, over all processes
    LONG PermissionRequests;        // ISensorManager::RequestPermissions calls
    LONG ManagersMade;              // sensor managers created
    LONG SinksSet;                  // SetEventSink calls with a sink, on sensors and managers
    FakeSensorSlot Slots[FAKE_SENSOR_SLOTS];
};

// The channel, for the server and for the controlling side (tests, benchmarks).
FakeSensorControl *OpenFakeSensorControl(void);     // mapped view, or NULL; initialised when new
void CloseFakeSensorControl(void);
// A spin lock in the block: the fake answers a client's calls without a round
// trip to the wineserver, as the real service costs the client little more.
// It is held only while fields are copied.
void LockFakeSensorApi(void);
void UnlockFakeSensorApi(void);

// Controlling side. Every helper takes the lock itself.
void ResetFakeSensorApi(void);      // no sensors, no failures, counters cleared; live objects kept
// A ready accelerometer arrives in the slot (again, when it had left), at rest,
// with its counters cleared; an object of an earlier arrival has left.
void AddFakeSensor(DWORD slot, LPCWSTR friendlyName, LPCWSTR description, DWORD minimumInterval);
void RemoveFakeSensor(DWORD slot);  // it leaves: its ISensor objects answer GoneResult
void SetFakeSensorState(DWORD slot, DWORD state);
// The sensor takes `state` by itself `after` ms after its first connection
// (initialising, then ready, say).
void ScheduleFakeSensorState(DWORD slot, DWORD state, DWORD after);
// GetData answers ERROR_NO_DATA for `milliseconds` after each connection.
void SetFakeSensorNoDataAfterConnect(DWORD slot, DWORD milliseconds);
// The driver's reports stop (TRUE), or go on again.
void StopFakeSensorReports(DWORD slot, BOOL stopped);
void SetFakeSensorReading(DWORD slot, double x, double y, double z, VARTYPE type);
BOOL QueueFakeSensorReading(DWORD slot, double x, double y, double z, VARTYPE type);  // FALSE when full
void SetFakeSensorFailure(FakeSensorCall call, HRESULT result);
FakeSensorSlot FakeSensorSlotNow(DWORD slot);     // a copy taken under the lock
LONG FakeSensorLiveObjects(void);
LONG FakeSensorPermissionRequests(void);
LONG FakeSensorManagersMade(void);
LONG FakeSensorSinksSet(void);

// The fake's classes in HKEY_CLASSES_ROOT (CLSID_SensorManager and
// CLSID_PortableDeviceValues, in-process, both threading models), pointing at
// the DLL; the second call removes them again.
BOOL RegisterFakeSensorApi(LPCWSTR dllPath);
void UnregisterFakeSensorApi(void);
