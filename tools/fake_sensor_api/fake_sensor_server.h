// Inside the fake Windows Sensor API server: the COM objects' constructors and
// the bookkeeping of live objects that DllCanUnloadNow and the channel share.
#pragma once

// The objects are plain structs with the SDK's C vtables.
#define CINTERFACE
#define CONST_VTABLE
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <portabledevicetypes.h>
#include <sensors.h>
#include <sensorsapi.h>

#include "fake_sensor_control.h"

// Every object of the server counts itself, in this process and on the channel.
void FakeObjectCreated(void);
void FakeObjectDestroyed(void);
void FakeServerLock(BOOL lock);
// Counts the client event sinks that the fake holds a reference to.
void FakeSinkHeld(BOOL held);

// A zeroed object from the process heap (COM objects must not throw), or NULL.
template <typename T>
T *NewFakeObject(void)
{
    return static_cast<T *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T)));
}
void FreeFakeObject(void *object);

// Answers E_NOTIMPL for a method that the fake leaves out, whatever its arguments.
template <typename Interface, typename... Arguments>
HRESULT STDMETHODCALLTYPE FakeNotImplemented(Interface *, Arguments...)
{
    return E_NOTIMPL;
}

// The failure that the controller set for a call, S_OK when none.
HRESULT FakeFailure(FakeSensorCall call);

HRESULT CreateFakeSensorManager(REFIID riid, void **ppv);
HRESULT CreateFakePortableValues(REFIID riid, void **ppv);
HRESULT CreateFakeKeyCollection(const PROPERTYKEY *keys, DWORD count, IPortableDeviceKeyCollection **ppKeys);
// The accelerometer in the slot as it is now (its current arrival).
HRESULT CreateFakeSensor(DWORD slot, ISensor **ppSensor);
// Takes its own references to the sensors.
HRESULT CreateFakeSensorCollection(ISensor *const *sensors, DWORD count, ISensorCollection **ppCollection);
HRESULT CreateFakeDataReport(const FakeSensorReading *reading, ISensorDataReport **ppReport);

// The sensor's fixed identity: one GUID per slot.
SENSOR_ID FakeSensorId(DWORD slot);
