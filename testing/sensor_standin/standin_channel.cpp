// The shared-memory channel of the Sensor.DLL stand-in, used by the stand-in
// itself and by whatever controls it (tests, tools).
#include "standin_block.h"
#include "test_channel.h"

#include <strsafe.h>

static HANDLE hChannelMapping;
static HANDLE hChannelMutex;
static StandInControl *Channel;

// Both a new block and ResetStandIn start from this sample. LatestAccelData equals LatestZeroG on
// both axes (512 - 512 = 0), while the raw values lie one to either side; fields not set here stay
// zero.
void InitialiseSteadySample(SensorRecord *record)
{
    ZeroMemory(record, sizeof(*record));
    record->PresentState = 0;
    record->LatestRawAccelDataX = 513;
    record->LatestRawAccelDataY = 511;
    record->LatestAccelDataX = 512;
    record->LatestAccelDataY = 512;
    record->Temperature = 36;
    record->LatestZeroG_X = 512;
    record->LatestZeroG_Y = 512;
}

StandInControl *OpenStandInControl(void)
{
    if (Channel != NULL)
        return Channel;

    WCHAR szName[160];
    TestChannelObjectName(szName, 160, L".mutex");
    // Created unowned, because the mutex may already exist in another process; ownership is taken
    // only by LockStandIn below.
    hChannelMutex = CreateMutexW(NULL, FALSE, szName);
    TestChannelObjectName(szName, 160, L".block");
    // Backed by the paging file, not a file on disk. If the name exists, this opens the existing
    // block with its contents; a new one starts zeroed, so its Magic cannot match yet.
    hChannelMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                                         sizeof(StandInControl), szName);
    if (hChannelMutex != NULL && hChannelMapping != NULL)
        Channel = static_cast<StandInControl *>(
            MapViewOfFile(hChannelMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(StandInControl)));
    if (Channel == NULL) {
        // The next call tries afresh; what this one got would leak.
        CloseStandInControl();
        return NULL;
    }

    // The test of Magic and the filling must be one locked step, or a second process opening at
    // the same moment could zero a block that already holds queued samples.
    LockStandIn();
    if (Channel->Magic != STANDIN_MAGIC) {
        ZeroMemory(Channel, sizeof(*Channel));
        Channel->Magic = STANDIN_MAGIC;
        Channel->Version = STANDIN_VERSION;
        Channel->Mode = STANDIN_MODE_SIMULATE;
        Channel->Seed = 1;
        InitialiseSteadySample(&Channel->Steady);
    }
    UnlockStandIn();
    return Channel;
}

// Also serves a half-finished open, hence a test for each handle. Clearing the statics lets the
// next OpenStandInControl start again; the block itself lives on while another process holds it.
void CloseStandInControl(void)
{
    if (Channel != NULL)
        UnmapViewOfFile(Channel);
    if (hChannelMapping != NULL)
        CloseHandle(hChannelMapping);
    if (hChannelMutex != NULL)
        CloseHandle(hChannelMutex);
    Channel = NULL;
    hChannelMapping = NULL;
    hChannelMutex = NULL;
}

void LockStandIn(void)
{
    // A holder that died leaves the mutex abandoned; that still grants it.
    WaitForSingleObject(hChannelMutex, INFINITE);
}

void UnlockStandIn(void)
{
    ReleaseMutex(hChannelMutex);
}

// The channel, opened if need be and locked; NULL (and not locked) without one.
static StandInControl *LockedChannel(void)
{
    StandInControl *control = OpenStandInControl();
    if (control != NULL)
        LockStandIn();
    return control;
}

// Puts one entry at the tail, if there is room; the caller holds the lock.
static BOOL Enqueue(StandInControl *control, DWORD tag, LONG result, const SensorRecord *record)
{
    // Unsigned subtraction keeps the count right when Tail wraps: Head 0xFFFFFFFF and Tail 1 give
    // 2. The slot order survives the wrap too, since 256 divides 2^32.
    if (control->Tail - control->Head >= STANDIN_QUEUE_LENGTH)
        return FALSE;
    StandInEntry *entry = &control->Queue[control->Tail % STANDIN_QUEUE_LENGTH];
    entry->Tag = tag;
    entry->Result = result;
    entry->Record = *record;
    control->Tail++;
    return TRUE;
}

BOOL QueueStandInSample(LONG result, const SensorRecord *record)
{
    return QueueStandInSamples(result, record, 1, NULL);
}

BOOL QueueStandInSamples(LONG result, const SensorRecord *records, DWORD count, LONG *callsBefore)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return FALSE;
    DWORD queued = control->Tail - control->Head;
    // The first test keeps the subtraction from wrapping when the indexes are too far apart. With
    // 250 queued, a count of 6 fits and 7 does not, and then nothing is queued.
    BOOL fits = queued <= STANDIN_QUEUE_LENGTH && count <= STANDIN_QUEUE_LENGTH - queued;
    for (DWORD i = 0; fits && i < count; i++)
        Enqueue(control, STANDIN_ENTRY_TAG, result, &records[i]);
    // Read under the same lock as the queueing, so no call can be counted in between. It is filled
    // in even when the samples did not fit.
    if (callsBefore != NULL)
        *callsBefore = control->Calls;
    UnlockStandIn();
    return fits;
}

BOOL QueueStandInMalformedEntry(LONG result, const SensorRecord *record)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return FALSE;
    // The inverted tag differs from STANDIN_ENTRY_TAG in every bit; the entry is otherwise queued
    // like a good one and takes up a slot.
    BOOL queued = Enqueue(control, ~STANDIN_ENTRY_TAG, result, record);
    UnlockStandIn();
    return queued;
}

DWORD StandInQueuedSamples(void)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return 0;
    DWORD queued = control->Tail - control->Head;
    UnlockStandIn();
    return queued;
}

// Stores both indexes unchecked. After 0 and 1000, StandInQueuedSamples reports 1000 and further
// queueing is refused until the indexes are set or reset.
void SetStandInQueueIndexes(DWORD head, DWORD tail)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return;
    control->Head = head;
    control->Tail = tail;
    UnlockStandIn();
}

void ResetStandIn(DWORD mode)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return;
    control->Mode = mode;
    // Equal indexes mean an empty queue; the old entries stay in the array but are no longer
    // counted.
    control->Head = control->Tail = 0;
    control->Calls = 0;
    control->Loads = control->Unloads = 0;
    control->Seed = 1;
    control->Leak = 0;
    InitialiseSteadySample(&control->Steady);
    // ReplayGeneration is not reset, so the next trace set still gets a new number and not one a
    // running process has already seen.
    control->ReplayPath[0] = L'\0';
    control->ReplayRefusal[0] = L'\0';
    UnlockStandIn();
}

// One word of the block, written as the stand-in reads it: under the lock.
static void SetControlWord(DWORD StandInControl::*field, DWORD value)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return;
    control->*field = value;
    UnlockStandIn();
}

// One word of the block, or `missing` without a channel.
static DWORD ControlWord(DWORD StandInControl::*field, DWORD missing)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return missing;
    DWORD value = control->*field;
    UnlockStandIn();
    return value;
}

void SetStandInMode(DWORD mode)
{
    SetControlWord(&StandInControl::Mode, mode);
}

void SetStandInSeed(DWORD seed)
{
    SetControlWord(&StandInControl::Seed, seed);
}

void SetStandInLeak(DWORD leak)
{
    SetControlWord(&StandInControl::Leak, leak);
}

void SetStandInSteadySample(const SensorRecord *record)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return;
    control->Steady = *record;
    UnlockStandIn();
}

BOOL GetStandInSteadySample(SensorRecord *record)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return FALSE;
    *record = control->Steady;
    UnlockStandIn();
    return TRUE;
}

BOOL SetStandInReplay(LPCWSTR szPath)
{
    size_t length;
    // Checked before the channel is touched, so a refused path leaves the current mode and trace
    // alone. At most 259 characters fit, with the terminator making 260.
    if (FAILED(StringCchLengthW(szPath, MAX_PATH, &length)))
        return FALSE;
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return FALSE;
    StringCchCopyW(control->ReplayPath, MAX_PATH, szPath);
    control->ReplayRefusal[0] = L'\0';
    // Raised even for the same path, so that setting a trace again restarts it. Path, generation
    // and mode change under one lock, so a reader never sees a new mode with an old path.
    control->ReplayGeneration++;
    control->Mode = STANDIN_MODE_REPLAY;
    UnlockStandIn();
    return TRUE;
}

void StandInReplayRefusal(LPWSTR szText, DWORD cchText)
{
    if (cchText == 0)
        return;
    szText[0] = L'\0';
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return;
    // A text longer than the caller's buffer is cut short, but still terminated.
    StringCchCopyW(szText, cchText, control->ReplayRefusal);
    UnlockStandIn();
}

LONG StandInCalls(void)
{
    StandInControl *control = LockedChannel();
    if (control == NULL)
        return -1;
    LONG calls = control->Calls;
    UnlockStandIn();
    return calls;
}

DWORD StandInLoads(void)
{
    return ControlWord(&StandInControl::Loads, 0);
}

DWORD StandInUnloads(void)
{
    return ControlWord(&StandInControl::Unloads, 0);
}

BOOL TakeStandInCensus(DWORD milliseconds, ResourceCensus *census)
{
    StandInControl *control = OpenStandInControl();
    if (control == NULL)
        return FALSE;
    LockStandIn();
    // The raised number serves as this request's ticket: the wait below ends when CensusTaken
    // reaches exactly that value.
    DWORD wanted = ++control->CensusWanted;
    UnlockStandIn();

    DWORD start = GetTickCount();
    for (;;) {
        LockStandIn();
        BOOL taken = control->CensusTaken == wanted;
        // Copied under the same lock as the test, so the census belongs to this ticket. On a
        // timeout the caller's structure is left untouched.
        if (taken)
            *census = control->Census;
        UnlockStandIn();
        if (taken)
            return TRUE;
        // The difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
        // Testing after the look at the block means that even a time of 0 checks once.
        if (GetTickCount() - start >= milliseconds)
            return FALSE;
        // Sleeps without the lock, which the answering process needs in order to deliver the
        // census.
        Sleep(10);
    }
}
