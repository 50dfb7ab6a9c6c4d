// The fake Windows Sensor API's entry points: DllGetClassObject with one class
// factory per served class, DllCanUnloadNow, and the count of live objects.
#include "fake_sensor_server.h"

// Hands COM a static class factory for each served class, and keeps the counts that decide whether
// the DLL may be unloaded. Live objects are counted twice, in this process and on the channel, but
// DllCanUnloadNow goes by the process's counts alone. References to factories and LockServer calls
// share a separate lock count. The channel also supplies the failures that FakeFailure returns,
// one of which can stop a manager from being created.
static LONG ProcessObjects;
static LONG ProcessLocks;

void FakeObjectCreated(void)
{
    InterlockedIncrement(&ProcessObjects);
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control != NULL)
        InterlockedIncrement(&control->LiveObjects);
}

void FakeObjectDestroyed(void)
{
    InterlockedDecrement(&ProcessObjects);
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control != NULL)
        InterlockedDecrement(&control->LiveObjects);
}

void FakeSinkSet(BOOL set)
{
    FakeSensorControl *control = OpenFakeSensorControl();
    if (set && control != NULL)
        InterlockedIncrement(&control->SinksSet);
}

void FakeServerLock(BOOL lock)
{
    if (lock)
        InterlockedIncrement(&ProcessLocks);
    else
        InterlockedDecrement(&ProcessLocks);
}

void FreeFakeObject(void *object)
{
    // Freed first and counted gone after, so DllCanUnloadNow cannot answer S_OK while this object
    // is still being cleaned up.
    HeapFree(GetProcessHeap(), 0, object);
    FakeObjectDestroyed();
}

HRESULT FakeFailure(FakeSensorCall call)
{
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return S_OK;
    LockFakeSensorApi();
    HRESULT result = control->Failure[call];
    UnlockFakeSensorApi();
    return result;
}

// The class factories are static objects: they count as server locks only.
struct FakeFactory {
    // Must stay the first member, as FactoryCreateInstance casts the interface pointer straight
    // back to the factory.
    IClassFactory Iface;
    HRESULT (*Create)(REFIID riid, void **ppv);
};

static ULONG STDMETHODCALLTYPE FactoryAddRef(IClassFactory *)
{
    FakeServerLock(TRUE);
    // A nominal count: the factory is never freed, and the real tally is in ProcessLocks.
    return 2;
}

static ULONG STDMETHODCALLTYPE FactoryRelease(IClassFactory *)
{
    FakeServerLock(FALSE);
    return 1;
}

static HRESULT STDMETHODCALLTYPE FactoryCreateInstance(IClassFactory *This, IUnknown *outer, REFIID riid,
                                                       void **ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    if (outer != NULL)
        return CLASS_E_NOAGGREGATION;
    return reinterpret_cast<FakeFactory *>(This)->Create(riid, ppv);
}

static HRESULT STDMETHODCALLTYPE FactoryLockServer(IClassFactory *, BOOL lock)
{
    FakeServerLock(lock);
    return S_OK;
}

static const IClassFactoryVtbl FactoryVtbl = {
    FakeQueryInterface<FakeFactory, IID_IClassFactory>,
    FactoryAddRef,
    FactoryRelease,
    FactoryCreateInstance,
    FactoryLockServer,
};

static HRESULT CreateManagerUnlessFailing(REFIID riid, void **ppv)
{
    // Group policy that forbids sensors shows here: CoCreateInstance fails.
    HRESULT failure = FakeFailure(FAKE_CALL_CREATE_MANAGER);
    // Only failure codes stop the creation; a success code such as S_FALSE lets it go on.
    if (FAILED(failure))
        return failure;
    return CreateFakeSensorManager(riid, ppv);
}

static FakeFactory ManagerFactory = {{&FactoryVtbl}, CreateManagerUnlessFailing};
static FakeFactory ValuesFactory = {{&FactoryVtbl}, CreateFakePortableValues};

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void **ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    FakeFactory *factory = NULL;
    if (IsEqualCLSID(clsid, CLSID_SensorManager))
        factory = &ManagerFactory;
    else if (IsEqualCLSID(clsid, CLSID_PortableDeviceValues))
        factory = &ValuesFactory;
    if (factory == NULL)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The reference given to the caller goes through FactoryAddRef, so a factory still held keeps
    // the DLL loaded. A refused riid leaves the lock count unchanged.
    return IClassFactory_QueryInterface(&factory->Iface, riid, ppv);
}

extern "C" HRESULT WINAPI DllCanUnloadNow(void)
{
    return ProcessObjects == 0 && ProcessLocks == 0 ? S_OK : S_FALSE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID reserved)
{
    // On detach, reserved is NULL for FreeLibrary and not NULL when the process ends; in the
    // latter case the channel is left to the system.
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(hInstance);
    else if (reason == DLL_PROCESS_DETACH && reserved == NULL)
        CloseFakeSensorControl();
    return TRUE;
}
