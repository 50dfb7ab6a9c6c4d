// The fake's ISensorManager and ISensorCollection: the accelerometers present
// on the channel, found by type, category or ID, and their arrivals announced.
#include "fake_sensor_server.h"

// Answers a client's sensor lookups from the slots of the shared control channel. It has no thread
// of its own: a lookup that gets as far as the slots first compares their generations with those
// the manager remembers, and tells the sink about new arrivals. Sensors found are made through
// CreateFakeSensor on each call; lookups by type and category hand them over in a collection that
// holds its own references. The API lock guards reads of the slots, each object's own Lock its
// sink or entries, and OnSensorEnter is called with neither held.
struct FakeManager {
    ISensorManager Iface;
    LONG Refs;
    CRITICAL_SECTION Lock;
    ISensorManagerEvents *Sink;
    DWORD KnownGeneration[FAKE_SENSOR_SLOTS];   // arrivals already there or announced
};

// Tells the sink about the sensors that arrived since the last call, on the
// caller's thread, as the manager's calls are the moments the fake runs.
static void AnnounceArrivals(FakeManager *manager)
{
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return;
    for (DWORD slot = 0; slot < FAKE_SENSOR_SLOTS; slot++) {
        LockFakeSensorApi();
        // Any difference counts, not only a higher number: remembered 3 and now 5 gives one
        // announcement, not two, and an absent slot keeps its old number.
        BOOL arrived = control->Slots[slot].Present && control->Slots[slot].Generation !=
                                                           manager->KnownGeneration[slot];
        DWORD state = control->Slots[slot].State;
        // Recorded even with no sink set, so an arrival seen now is not announced to a sink set
        // later. Comparing and recording under one lock keeps two threads from both reporting the
        // same arrival.
        if (arrived)
            manager->KnownGeneration[slot] = control->Slots[slot].Generation;
        UnlockFakeSensorApi();

        EnterCriticalSection(&manager->Lock);
        ISensorManagerEvents *sink = manager->Sink;
        // The extra reference keeps the sink alive once the lock is left, as SetEventSink on
        // another thread may drop the manager's own reference while OnSensorEnter runs.
        if (sink != NULL)
            ISensorManagerEvents_AddRef(sink);
        LeaveCriticalSection(&manager->Lock);
        if (arrived && sink != NULL) {
            ISensor *sensor = NULL;
            if (SUCCEEDED(CreateFakeSensor(slot, &sensor))) {
                ISensorManagerEvents_OnSensorEnter(sink, sensor, static_cast<SensorState>(state));
                // Drops the creator's reference; a sink that keeps the sensor must have added its
                // own by now.
                ISensor_Release(sensor);
            }
        }
        if (sink != NULL)
            ISensorManagerEvents_Release(sink);
    }
}

// The present accelerometers as a new collection when the client asks for
// them; ERROR_NOT_FOUND when it asks for other sensors or none are present.
static HRESULT PresentSensors(FakeManager *manager, BOOL accelerometers, ISensorCollection **ppSensorsFound)
{
    if (ppSensorsFound == NULL)
        return E_POINTER;
    *ppSensorsFound = NULL;
    // Decided before anything else happens, so a lookup for other sensors announces nothing and
    // does not meet the failure set for this call.
    if (!accelerometers)
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    AnnounceArrivals(manager);
    // Asked after the announcements, so even a lookup that is made to fail tells the sink about
    // arrivals.
    HRESULT failure = FakeFailure(FAKE_CALL_GET_SENSORS);
    if (FAILED(failure))
        return failure;

    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return E_FAIL;
    ISensor *sensors[FAKE_SENSOR_SLOTS];
    DWORD count = 0;
    for (DWORD slot = 0; slot < FAKE_SENSOR_SLOTS; slot++) {
        LockFakeSensorApi();
        BOOL present = control->Slots[slot].Present != 0;
        UnlockFakeSensorApi();
        // A failed creation leaves count as it was and the next slot reuses the entry, so the
        // array stays packed: with slots 0 and 2 present, they land in entries 0 and 1 and count
        // is 2.
        if (present && SUCCEEDED(CreateFakeSensor(slot, &sensors[count])))
            count++;
    }
    HRESULT hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    if (count > 0)
        hr = CreateFakeSensorCollection(sensors, count, ppSensorsFound);
    // The collection took its own references, so these go whether or not it could be made; kept,
    // they would leave the sensors alive for good.
    for (DWORD i = 0; i < count; i++)
        ISensor_Release(sensors[i]);
    return hr;
}

static HRESULT STDMETHODCALLTYPE ManagerGetSensorsByCategory(ISensorManager *This,
                                                             REFSENSOR_CATEGORY_ID sensorCategory,
                                                             ISensorCollection **ppSensorsFound)
{
    BOOL motion = IsEqualGUID(sensorCategory, SENSOR_CATEGORY_MOTION) ||
                  IsEqualGUID(sensorCategory, SENSOR_CATEGORY_ALL);
    return PresentSensors(FakeObjectOf<FakeManager>(This), motion, ppSensorsFound);
}

static HRESULT STDMETHODCALLTYPE ManagerGetSensorsByType(ISensorManager *This, REFSENSOR_TYPE_ID sensorType,
                                                         ISensorCollection **ppSensorsFound)
{
    BOOL accelerometers = IsEqualGUID(sensorType, SENSOR_TYPE_ACCELEROMETER_3D);
    return PresentSensors(FakeObjectOf<FakeManager>(This), accelerometers, ppSensorsFound);
}

static HRESULT STDMETHODCALLTYPE ManagerGetSensorByID(ISensorManager *This, REFSENSOR_ID sensorID,
                                                      ISensor **ppSensor)
{
    if (ppSensor == NULL)
        return E_POINTER;
    *ppSensor = NULL;
    // Arrivals are announced even if the ID turns out to be unknown. FakeFailure is not asked
    // here, so a failure set for FAKE_CALL_GET_SENSORS leaves this lookup working.
    AnnounceArrivals(FakeObjectOf<FakeManager>(This));
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return E_FAIL;
    for (DWORD slot = 0; slot < FAKE_SENSOR_SLOTS; slot++) {
        LockFakeSensorApi();
        BOOL present = control->Slots[slot].Present != 0;
        UnlockFakeSensorApi();
        // The ID depends on the slot alone, so a sensor that left and came back is found under the
        // same ID.
        if (present && IsEqualGUID(sensorID, FakeSensorId(slot)))
            return CreateFakeSensor(slot, ppSensor);
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// The real one opens a dialog box; the fake only counts, so that a test can
// tell that a client never asked.
static HRESULT STDMETHODCALLTYPE ManagerRequestPermissions(ISensorManager *, HWND, ISensorCollection *pSensors,
                                                           BOOL)
{
    if (pSensors == NULL)
        return E_POINTER;
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control != NULL)
        InterlockedIncrement(&control->PermissionRequests);
    return S_OK;
}

// The order must be that of the SDK's vtable struct. The cleanup in the Release entry enters and
// then deletes Lock, so a manager needs its Lock initialized before any Release.
static const ISensorManagerVtbl ManagerVtbl = {
    FakeQueryInterface<FakeManager, IID_ISensorManager>,
    FakeAddRef<FakeManager>,
    FakeRelease<FakeManager, FakeDropSinkAndLock<FakeManager>>,
    ManagerGetSensorsByCategory,
    ManagerGetSensorsByType,
    ManagerGetSensorByID,
    FakeSetEventSink<FakeManager>,
    ManagerRequestPermissions,
};

HRESULT CreateFakeSensorManager(REFIID riid, void **ppv)
{
    FakeManager *manager = NewFakeObject<FakeManager>(&ManagerVtbl);
    if (manager == NULL)
        return E_OUTOFMEMORY;
    InitializeCriticalSection(&manager->Lock);
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control != NULL) {
        InterlockedIncrement(&control->ManagersMade);
        LockFakeSensorApi();
        // Sensors already present are thus not announced: a slot at generation 4 stays silent
        // until its number changes. Without a channel the zeroes from the allocation stay.
        for (DWORD slot = 0; slot < FAKE_SENSOR_SLOTS; slot++)
            manager->KnownGeneration[slot] = control->Slots[slot].Generation;
        UnlockFakeSensorApi();
    }
    // On success the references go from 1 to 2 and the Release below brings them back to 1, the
    // caller's. If riid is refused, that Release takes 1 to 0 and frees the manager.
    HRESULT hr = ISensorManager_QueryInterface(&manager->Iface, riid, ppv);
    ISensorManager_Release(&manager->Iface);
    return hr;
}

// Bounds both ways of filling a collection: creating one with more sensors gives E_INVALIDARG,
// adding a 17th gives E_OUTOFMEMORY.
const DWORD FAKE_COLLECTION_CAPACITY = 16;

// Entries 0 to Count - 1 each own one reference. Pointers left beyond Count after a removal are
// stale and must not be used.
struct FakeCollection {
    ISensorCollection Iface;
    LONG Refs;
    CRITICAL_SECTION Lock;
    DWORD Count;
    ISensor *Sensors[FAKE_COLLECTION_CAPACITY];
};

static HRESULT STDMETHODCALLTYPE CollectionClear(ISensorCollection *This)
{
    FakeCollection *collection = FakeObjectOf<FakeCollection>(This);
    EnterCriticalSection(&collection->Lock);
    DWORD count = collection->Count;
    ISensor *sensors[FAKE_COLLECTION_CAPACITY];
    for (DWORD i = 0; i < count; i++)
        sensors[i] = collection->Sensors[i];
    // The references now belong to the local copy, so no other thread can release them again. They
    // are released after the lock is left, as a last Release runs the sensor's own cleanup.
    collection->Count = 0;
    LeaveCriticalSection(&collection->Lock);
    for (DWORD i = 0; i < count; i++)
        ISensor_Release(sensors[i]);
    return S_OK;
}

static void EmptyCollection(FakeCollection *collection)
{
    // Clearing enters the lock, so it has to come before the lock is deleted.
    CollectionClear(&collection->Iface);
    DeleteCriticalSection(&collection->Lock);
}

static HRESULT STDMETHODCALLTYPE CollectionGetAt(ISensorCollection *This, ULONG ulIndex, ISensor **ppSensor)
{
    if (ppSensor == NULL)
        return E_POINTER;
    FakeCollection *collection = FakeObjectOf<FakeCollection>(This);
    HRESULT hr = E_INVALIDARG;
    *ppSensor = NULL;
    EnterCriticalSection(&collection->Lock);
    // The reference is added inside the lock, or a Remove on another thread could free the sensor
    // first. An index at or past Count, even 0 when empty, gives E_INVALIDARG and a NULL sensor.
    if (ulIndex < collection->Count) {
        *ppSensor = collection->Sensors[ulIndex];
        ISensor_AddRef(*ppSensor);
        hr = S_OK;
    }
    LeaveCriticalSection(&collection->Lock);
    return hr;
}

static HRESULT STDMETHODCALLTYPE CollectionGetCount(ISensorCollection *This, ULONG *pCount)
{
    if (pCount == NULL)
        return E_POINTER;
    FakeCollection *collection = FakeObjectOf<FakeCollection>(This);
    EnterCriticalSection(&collection->Lock);
    *pCount = collection->Count;
    LeaveCriticalSection(&collection->Lock);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE CollectionAdd(ISensorCollection *This, ISensor *pSensor)
{
    if (pSensor == NULL)
        return E_POINTER;
    FakeCollection *collection = FakeObjectOf<FakeCollection>(This);
    HRESULT hr = E_OUTOFMEMORY;
    EnterCriticalSection(&collection->Lock);
    // Duplicates are not looked for: a sensor added twice takes two entries and two references.
    if (collection->Count < FAKE_COLLECTION_CAPACITY) {
        ISensor_AddRef(pSensor);
        collection->Sensors[collection->Count++] = pSensor;
        hr = S_OK;
    }
    LeaveCriticalSection(&collection->Lock);
    return hr;
}

// Takes entry i out; the caller releases the sensor outside the lock.
static ISensor *TakeOut(FakeCollection *collection, DWORD i)
{
    ISensor *sensor = collection->Sensors[i];
    // Closes the gap and keeps the order: with Count 4 and i 1, entries 2 and 3 move to 1 and 2,
    // and Count becomes 3. The caller must hold the lock, and i must be below Count.
    for (DWORD j = i + 1; j < collection->Count; j++)
        collection->Sensors[j - 1] = collection->Sensors[j];
    collection->Count--;
    return sensor;
}

static HRESULT STDMETHODCALLTYPE CollectionRemove(ISensorCollection *This, ISensor *pSensor)
{
    if (pSensor == NULL)
        return E_POINTER;
    FakeCollection *collection = FakeObjectOf<FakeCollection>(This);
    ISensor *removed = NULL;
    EnterCriticalSection(&collection->Lock);
    // Compares pointers, not IDs, so another object for the same slot does not match. The loop
    // stops at the first match, so a duplicate keeps its entry.
    for (DWORD i = 0; i < collection->Count && removed == NULL; i++)
        if (collection->Sensors[i] == pSensor)
            removed = TakeOut(collection, i);
    LeaveCriticalSection(&collection->Lock);
    if (removed == NULL)
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    ISensor_Release(removed);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE CollectionRemoveByID(ISensorCollection *This, REFSENSOR_ID sensorID)
{
    FakeCollection *collection = FakeObjectOf<FakeCollection>(This);
    ISensor *removed = NULL;
    EnterCriticalSection(&collection->Lock);
    for (DWORD i = 0; i < collection->Count && removed == NULL; i++) {
        SENSOR_ID id;
        // Matches by ID, whichever object carries it. A sensor that fails to give its ID is passed
        // over, and id is then not read.
        if (SUCCEEDED(ISensor_GetID(collection->Sensors[i], &id)) && IsEqualGUID(id, sensorID))
            removed = TakeOut(collection, i);
    }
    LeaveCriticalSection(&collection->Lock);
    if (removed == NULL)
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    ISensor_Release(removed);
    return S_OK;
}

static const ISensorCollectionVtbl CollectionVtbl = {
    FakeQueryInterface<FakeCollection, IID_ISensorCollection>,
    FakeAddRef<FakeCollection>,
    FakeRelease<FakeCollection, EmptyCollection>,
    CollectionGetAt,
    CollectionGetCount,
    CollectionAdd,
    CollectionRemove,
    CollectionRemoveByID,
    CollectionClear,
};

HRESULT CreateFakeSensorCollection(ISensor *const *sensors, DWORD count, ISensorCollection **ppCollection)
{
    if (ppCollection == NULL)
        return E_POINTER;
    *ppCollection = NULL;
    if (count > FAKE_COLLECTION_CAPACITY)
        return E_INVALIDARG;
    FakeCollection *collection = NewFakeObject<FakeCollection>(&CollectionVtbl);
    if (collection == NULL)
        return E_OUTOFMEMORY;
    InitializeCriticalSection(&collection->Lock);
    // No lock is needed, as no one else has the collection yet. The caller gets the one reference
    // it was made with.
    for (DWORD i = 0; i < count; i++) {
        ISensor_AddRef(sensors[i]);
        collection->Sensors[i] = sensors[i];
    }
    collection->Count = count;
    *ppCollection = &collection->Iface;
    return S_OK;
}
