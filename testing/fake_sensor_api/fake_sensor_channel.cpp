// The shared-memory channel of the fake Windows Sensor API, used by the fake
// server itself and by whatever drives it (tests, benchmarks).
#include "fake_sensor_control.h"

#include <sensorsapi.h>
#include <strsafe.h>

#include "test_channel.h"

// Opens a named shared-memory block and edits it, so that processes using the same names see the
// same sensors, readings and counters. The functions that change the block pass a lambda to
// UnderLock, which opens the block if needed, takes the lock word inside it and runs the change.
// The named mutex serves only the first filling of the block. The counters at the end are read
// without the lock.
static HANDLE hFakeMapping;
static HANDLE hFakeMutex;
static FakeSensorControl *FakeChannel;

// Call it with the lock held. A slot of generation 3 goes to 4 here and to 5 when AddFakeSensor
// fills it again.
static void ClearSlots(FakeSensorControl *control)
{
    for (DWORD i = 0; i < FAKE_SENSOR_SLOTS; i++) {
        // Generations only grow, so that no ISensor object outlives a reset.
        DWORD generation = control->Slots[i].Generation + 1;
        ZeroMemory(&control->Slots[i], sizeof(control->Slots[i]));
        control->Slots[i].Generation = generation;
    }
}

FakeSensorControl *OpenFakeSensorControl(void)
{
    if (FakeChannel != NULL)
        return FakeChannel;

    WCHAR szName[180];
    TestChannelObjectName(szName, 180, L".sensorapi.mutex");
    hFakeMutex = CreateMutexW(NULL, FALSE, szName);
    TestChannelObjectName(szName, 180, L".sensorapi.block");
    // Backed by the page file. A second opener of the name gets the existing block, which lasts as
    // long as some process keeps it open.
    hFakeMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                                      sizeof(FakeSensorControl), szName);
    if (hFakeMutex == NULL || hFakeMapping == NULL) {
        CloseFakeSensorControl();
        return NULL;
    }
    FakeChannel = static_cast<FakeSensorControl *>(
        MapViewOfFile(hFakeMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(FakeSensorControl)));
    if (FakeChannel == NULL) {
        CloseFakeSensorControl();
        return NULL;
    }

    // The mutex orders the first opening, which fills the block, before the rest.
    WaitForSingleObject(hFakeMutex, INFINITE);
    // Only a block without the magic is filled; a later opener keeps the sensors and counters it
    // finds.
    if (FakeChannel->Magic != FAKE_SENSOR_MAGIC) {
        ZeroMemory(FakeChannel, sizeof(*FakeChannel));
        FakeChannel->Magic = FAKE_SENSOR_MAGIC;
        FakeChannel->Version = FAKE_SENSOR_VERSION;
        FakeChannel->GoneResult = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    }
    ReleaseMutex(hFakeMutex);
    return FakeChannel;
}

// Also undoes a half-finished opening, so each piece is tested by itself. The NULLs let the next
// OpenFakeSensorControl start afresh.
void CloseFakeSensorControl(void)
{
    if (FakeChannel != NULL)
        UnmapViewOfFile(FakeChannel);
    if (hFakeMapping != NULL)
        CloseHandle(hFakeMapping);
    if (hFakeMutex != NULL)
        CloseHandle(hFakeMutex);
    FakeChannel = NULL;
    hFakeMapping = NULL;
    hFakeMutex = NULL;
}

// A holder that died while holding it (it holds it for microseconds) is
// overruled after this long.
static const DWORD LOCK_PATIENCE_MS = 2000;

// The channel must be open already. The lock is a bare flag that knows no owner, so a thread
// taking it twice would wait for itself: a change run by UnderLock must not call another function
// that uses UnderLock.
void LockFakeSensorApi(void)
{
    DWORD start = 0;
    for (DWORD tries = 0; InterlockedCompareExchange(&FakeChannel->Lock, 1, 0) != 0; tries++) {
        if (tries < 64) {
            YieldProcessor();
            continue;
        }
        if (start == 0)
            start = GetTickCount() | 1;
        if (GetTickCount() - start >= LOCK_PATIENCE_MS)
            return;
        // Tries 64 to 255 only give up the time slice; from 256 on the wait asks for 1 ms.
        Sleep(tries < 256 ? 0 : 1);
    }
}

void UnlockFakeSensorApi(void)
{
    // The interlocked write is a full barrier: the changes are visible before the lock reads as
    // free.
    InterlockedExchange(&FakeChannel->Lock, 0);
}

// Runs change on the channel under the lock; nothing when there is no channel.
template <typename Change>
static void UnderLock(Change change)
{
    FakeSensorControl *control = OpenFakeSensorControl();
    if (control == NULL)
        return;
    LockFakeSensorApi();
    change(control);
    UnlockFakeSensorApi();
}

// LiveObjects is left alone, so a reset does not hide objects made before it.
void ResetFakeSensorApi(void)
{
    UnderLock([](FakeSensorControl *control) {
        for (DWORD i = 0; i < FAKE_CALL_COUNT; i++)
            control->Failure[i] = S_OK;
        control->GoneResult = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
        control->PermissionRequests = 0;
        control->ManagersMade = 0;
        control->SinksSet = 0;
        ClearSlots(control);
    });
}

// Filling an occupied slot makes a new sensor of it, as Generation rises. Its state, schedule,
// reading and stopped reports are all reset, so the other setters have to be called after this
// one.
void AddFakeSensor(DWORD slot, LPCWSTR friendlyName, LPCWSTR description, DWORD minimumInterval)
{
    if (slot >= FAKE_SENSOR_SLOTS)
        return;
    UnderLock([=](FakeSensorControl *control) {
        FakeSensorSlot *s = &control->Slots[slot];
        s->Present = 1;
        s->Generation++;
        s->State = SENSOR_STATE_READY;
        s->LaterPending = 0;
        s->Connections = 0;
        s->FirstConnectTick = 0;
        s->NoDataAfterConnect = 0;
        StringCchCopyW(s->FriendlyName, FAKE_SENSOR_TEXT_LENGTH, friendlyName);
        StringCchCopyW(s->Description, FAKE_SENSOR_TEXT_LENGTH, description);
        s->MinimumInterval = minimumInterval;
        s->CurrentInterval = minimumInterval;
        s->RequestedInterval = 0;
        s->IntervalRequests = 0;
        s->Sensitivity = FAKE_SENSOR_DEFAULT_SENSITIVITY;
        s->SensitivityRequests = 0;
        s->ReportsStopped = 0;
        s->ReportsTaken = 0;
        s->Head = s->Tail = 0;
        s->Latest.X = 0.0;
        s->Latest.Y = 0.0;
        s->Latest.Z = -1.0;
        s->Latest.Type = VT_R8;
        s->LatestTick = GetTickCount();
        GetSystemTimeAsFileTime(&s->LatestTime);
    });
}

// Clears only the flag: FakeSensorSlotNow can still read the slot's other fields afterwards.
void RemoveFakeSensor(DWORD slot)
{
    if (slot >= FAKE_SENSOR_SLOTS)
        return;
    UnderLock([=](FakeSensorControl *control) { control->Slots[slot].Present = 0; });
}

void SetFakeSensorState(DWORD slot, DWORD state)
{
    if (slot >= FAKE_SENSOR_SLOTS)
        return;
    UnderLock([=](FakeSensorControl *control) {
        control->Slots[slot].State = state;
        // Cancels a scheduled change, which could otherwise replace this state later.
        control->Slots[slot].LaterPending = 0;
    });
}

// Only records the request. A slot has room for one, so a second call replaces the first.
void ScheduleFakeSensorState(DWORD slot, DWORD state, DWORD after)
{
    if (slot >= FAKE_SENSOR_SLOTS)
        return;
    UnderLock([=](FakeSensorControl *control) {
        FakeSensorSlot *s = &control->Slots[slot];
        s->LaterState = state;
        s->LaterAfter = after;
        s->LaterPending = 1;
    });
}

void SetFakeSensorNoDataAfterConnect(DWORD slot, DWORD milliseconds)
{
    if (slot >= FAKE_SENSOR_SLOTS)
        return;
    UnderLock([=](FakeSensorControl *control) { control->Slots[slot].NoDataAfterConnect = milliseconds; });
}

void StopFakeSensorReports(DWORD slot, BOOL stopped)
{
    if (slot >= FAKE_SENSOR_SLOTS)
        return;
    UnderLock([=](FakeSensorControl *control) { control->Slots[slot].ReportsStopped = stopped ? 1 : 0; });
}

static FakeSensorReading Reading(double x, double y, double z, VARTYPE type)
{
    FakeSensorReading reading = {};
    reading.X = x;
    reading.Y = y;
    reading.Z = z;
    reading.Type = type;
    return reading;
}

void SetFakeSensorReading(DWORD slot, double x, double y, double z, VARTYPE type)
{
    if (slot >= FAKE_SENSOR_SLOTS)
        return;
    UnderLock([=](FakeSensorControl *control) {
        FakeSensorSlot *s = &control->Slots[slot];
        // Drops the readings still queued, so that no older one follows the new one.
        s->Head = s->Tail;
        s->Latest = Reading(x, y, z, type);
        s->LatestTick = GetTickCount();
        GetSystemTimeAsFileTime(&s->LatestTime);
    });
}

// Returns FALSE when the slot number is out of range, the channel can't be opened or the queue is
// full.
BOOL QueueFakeSensorReading(DWORD slot, double x, double y, double z, VARTYPE type)
{
    BOOL queued = FALSE;
    if (slot >= FAKE_SENSOR_SLOTS)
        return FALSE;
    UnderLock([&](FakeSensorControl *control) {
        FakeSensorSlot *s = &control->Slots[slot];
        // Head and Tail are running counts: their difference is the fill, and the remainder gives
        // the place. If the length were 8, Tail 9 would write place 1, and Head 1 with Tail 9
        // would be full.
        if (s->Tail - s->Head < FAKE_SENSOR_QUEUE_LENGTH) {
            s->Queue[s->Tail % FAKE_SENSOR_QUEUE_LENGTH] = Reading(x, y, z, type);
            s->Tail++;
            queued = TRUE;
        }
    });
    return queued;
}

// S_OK takes a failure back, as ResetFakeSensorApi does for each call.
void SetFakeSensorFailure(FakeSensorCall call, HRESULT result)
{
    if (call >= FAKE_CALL_COUNT)
        return;
    UnderLock([=](FakeSensorControl *control) { control->Failure[call] = result; });
}

// The copy is made under the lock, so its fields belong together. It stays all zeroes for a bad
// slot number or without a channel.
FakeSensorSlot FakeSensorSlotNow(DWORD slot)
{
    FakeSensorSlot copy = {};
    if (slot < FAKE_SENSOR_SLOTS)
        UnderLock([&](FakeSensorControl *control) { copy = control->Slots[slot]; });
    return copy;
}

// A counter of the channel, or -1 without one.
static LONG Counter(LONG FakeSensorControl::*counter)
{
    FakeSensorControl *control = OpenFakeSensorControl();
    // Exchanging 0 for 0 changes nothing and serves as an atomic read, so the lock isn't needed.
    return control != NULL ? InterlockedCompareExchange(&(control->*counter), 0, 0) : -1;
}

LONG FakeSensorLiveObjects(void)
{
    return Counter(&FakeSensorControl::LiveObjects);
}

LONG FakeSensorPermissionRequests(void)
{
    return Counter(&FakeSensorControl::PermissionRequests);
}

LONG FakeSensorManagersMade(void)
{
    return Counter(&FakeSensorControl::ManagersMade);
}

LONG FakeSensorSinksSet(void)
{
    return Counter(&FakeSensorControl::SinksSet);
}
