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

// Every object is a struct that starts with its interface (Iface) and its
// reference count (Refs), and serves IUnknown and that one interface.

// A zeroed object from the process heap (COM objects must not throw) with its
// vtable and one reference, counted alive; NULL when out of memory.
template <typename Object, typename Vtbl>
Object *NewFakeObject(const Vtbl *vtbl)
{
    Object *object = static_cast<Object *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Object)));
    if (object != NULL) {
        object->Iface.lpVtbl = vtbl;
        object->Refs = 1;
        FakeObjectCreated();
    }
    return object;
}
// Frees it and counts it gone.
void FreeFakeObject(void *object);

template <typename Object>
Object *FakeObjectOf(decltype(Object::Iface) *This)
{
    return reinterpret_cast<Object *>(This);
}

template <typename Object, const IID &Served>
HRESULT STDMETHODCALLTYPE FakeQueryInterface(decltype(Object::Iface) *This, REFIID riid, void **ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Served)) {
        *ppv = This;
        This->lpVtbl->AddRef(This);
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

template <typename Object>
ULONG STDMETHODCALLTYPE FakeAddRef(decltype(Object::Iface) *This)
{
    return static_cast<ULONG>(InterlockedIncrement(&FakeObjectOf<Object>(This)->Refs));
}

template <typename Object>
void FakeNoCleanup(Object *)
{
}

// At the last reference the object lets go of what it holds (Cleanup), and goes.
template <typename Object, void (*Cleanup)(Object *) = FakeNoCleanup<Object>>
ULONG STDMETHODCALLTYPE FakeRelease(decltype(Object::Iface) *This)
{
    Object *object = FakeObjectOf<Object>(This);
    LONG refs = InterlockedDecrement(&object->Refs);
    if (refs == 0) {
        Cleanup(object);
        FreeFakeObject(object);
    }
    return static_cast<ULONG>(refs);
}

// Counts a sink set on the channel.
void FakeSinkSet(BOOL set);

// ISensor::SetEventSink and ISensorManager::SetEventSink of an object that
// has a Lock and a Sink (NULL: none).
template <typename Object>
HRESULT STDMETHODCALLTYPE FakeSetEventSink(decltype(Object::Iface) *This, decltype(Object::Sink) sink)
{
    Object *object = FakeObjectOf<Object>(This);
    FakeSinkSet(sink != NULL);
    if (sink != NULL)
        sink->lpVtbl->AddRef(sink);
    EnterCriticalSection(&object->Lock);
    decltype(Object::Sink) old = object->Sink;
    object->Sink = sink;
    LeaveCriticalSection(&object->Lock);
    if (old != NULL)
        old->lpVtbl->Release(old);
    return S_OK;
}

// The cleanup of such an object at its last reference.
template <typename Object>
void FakeDropSinkAndLock(Object *object)
{
    FakeSetEventSink<Object>(&object->Iface, NULL);
    DeleteCriticalSection(&object->Lock);
}

// Gives the caller one value through its out pointer.
template <typename T>
HRESULT FakeAnswer(T *out, const T &value)
{
    if (out == NULL)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// Answers E_NOTIMPL for a method that the fake leaves out, whatever its arguments.
template <typename Interface, typename... Arguments>
HRESULT STDMETHODCALLTYPE FakeNotImplemented(Interface *, Arguments...)
{
    return E_NOTIMPL;
}

inline BOOL FakeIsKey(REFPROPERTYKEY a, REFPROPERTYKEY b)
{
    return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid;
}

// The fields of every report, in the order the sensor lists them.
const DWORD FAKE_DATA_FIELD_COUNT = 4;
extern const PROPERTYKEY *const FakeDataFields[FAKE_DATA_FIELD_COUNT];

// The failure that the controller set for a call, S_OK when none.
HRESULT FakeFailure(FakeSensorCall call);

HRESULT CreateFakeSensorManager(REFIID riid, void **ppv);
HRESULT CreateFakePortableValues(REFIID riid, void **ppv);
HRESULT CreateFakeKeyCollection(const PROPERTYKEY *keys, DWORD count, IPortableDeviceKeyCollection **ppKeys);
// The accelerometer in the slot as it is now (its current arrival).
HRESULT CreateFakeSensor(DWORD slot, ISensor **ppSensor);
// Takes its own references to the sensors.
HRESULT CreateFakeSensorCollection(ISensor *const *sensors, DWORD count, ISensorCollection **ppCollection);
HRESULT CreateFakeDataReport(const FakeSensorReading *reading, const FILETIME *time, ISensorDataReport **ppReport);

// The sensor's fixed identity: one GUID per slot.
SENSOR_ID FakeSensorId(DWORD slot);
