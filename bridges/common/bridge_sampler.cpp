// The bridges' two exports and their sampler thread: started by the first call,
// reading at the device's rate, stopping by itself when calls stop.
#include "bridge_interface.h"
#include "bridge_record.h"

#include <strsafe.h>

// The first call waits this long for the sampler's first reading: the program
// calibrates from the sample that its start takes.
static const DWORD FIRST_READING_WAIT_MS = 500;
// Meanwhile a source that is not ready yet is read again this often.
static const DWORD FIRST_READING_RETRY_MS = 1000 / BRIDGE_HIGHEST_RATE_HZ;
// An older reading is not handed out: the device stalled or went away.
static const DWORD STALE_AFTER_MS = 500;
// The sampler ends after this long without a call, so that the library can unload.
static const DWORD IDLE_STOP_MS = 1000;
// A source that could not be opened is tried again this often.
static const DWORD REOPEN_INTERVAL_MS = 500;
// Without an open source: how often the sampler looks whether calls stopped.
static const DWORD IDLE_POLL_MS = 100;
// Room for the whole description, terminator included.
static const DWORD DESCRIPTION_LENGTH = BRIDGE_SOURCE_TEXT_LENGTH + 2 * BRIDGE_PROBLEM_LENGTH + 128;

// Everything below is shared by the program's thread and the sampler, under Lock.
static CRITICAL_SECTION Lock;
static HANDLE FirstAttemptDone;     // manual-reset: set once a started sampler read, or failed to
static BOOL SamplerRunning;
static DWORD LastCall;              // tick of the latest export call
static SensorRecord Latest;
static BOOL LatestValid;            // FALSE from a failure until the next good reading
static DWORD LatestStamp;
static DWORD RateHz;                // of the open source, 0 while none is open
static WCHAR AxesText[BRIDGE_AXES_TEXT_LENGTH];
static BOOL AxesFromVariable;
static WCHAR SourceText[BRIDGE_SOURCE_TEXT_LENGTH];
static WCHAR StandingProblem[BRIDGE_PROBLEM_LENGTH];   // said, and not over yet
static WCHAR LastProblem[BRIDGE_PROBLEM_LENGTH];       // the latest ever, for the description
static DWORD Readings;              // good readings since the library was loaded

// Said once when it first happens: a problem that goes on is not said again,
// one that comes back after good readings is.
static void Fail(LPCWSTR problem)
{
    EnterCriticalSection(&Lock);
    LatestValid = FALSE;
    BOOL isNew = lstrcmpW(problem, StandingProblem) != 0;
    if (isNew) {
        StringCchCopyW(StandingProblem, BRIDGE_PROBLEM_LENGTH, problem);
        StringCchCopyW(LastProblem, BRIDGE_PROBLEM_LENGTH, problem);
    }
    LeaveCriticalSection(&Lock);
    if (isNew) {
        WCHAR line[BRIDGE_PROBLEM_LENGTH + 64];
        StringCchPrintfW(line, BRIDGE_PROBLEM_LENGTH + 64, L"%s: %s\n", BRIDGE_NAME, problem);
        OutputDebugStringW(line);
    }
}

// Under Lock.
static BOOL LatestFresh(void)
{
    return LatestValid && GetTickCount() - LatestStamp <= STALE_AFTER_MS;
}

static void Publish(const SensorRecord *record, DWORD stamp)
{
    EnterCriticalSection(&Lock);
    Latest = *record;
    LatestStamp = stamp;
    LatestValid = TRUE;
    StandingProblem[0] = L'\0';
    Readings++;
    LeaveCriticalSection(&Lock);
}

// The mapping of the record's axes for this run, from the environment.
static BOOL ReadAxes(BridgeAxes *axes)
{
    WCHAR value[64];
    DWORD length = GetEnvironmentVariableW(BRIDGE_AXES_VARIABLE, value, 64);
    DefaultBridgeAxes(axes);
    BOOL fromVariable = length != 0;
    BOOL good = !fromVariable || (length < 64 && ParseBridgeAxes(value, axes));
    EnterCriticalSection(&Lock);
    AxesFromVariable = fromVariable;
    FormatBridgeAxes(axes, AxesText, BRIDGE_AXES_TEXT_LENGTH);
    LeaveCriticalSection(&Lock);
    if (!good) {
        WCHAR problem[BRIDGE_PROBLEM_LENGTH];
        StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH,
                         L"%s is not two axes such as x,y or -y,x; no samples", BRIDGE_AXES_VARIABLE);
        Fail(problem);
    }
    return good;
}

static BOOL OpenSource(const BridgeAxes *axes, BridgeSourceInfo *info)
{
    WCHAR problem[BRIDGE_PROBLEM_LENGTH] = L"";
    BOOL opened = BridgeOpenSource(info, problem);
    WCHAR text[BRIDGE_SOURCE_TEXT_LENGTH] = L"";
    BridgeDescribeSource(text, BRIDGE_SOURCE_TEXT_LENGTH);
    if (opened && !BridgeAxesFit(axes, info->AxisCount)) {
        BridgeCloseSource();
        opened = FALSE;
        StringCchPrintfW(problem, BRIDGE_PROBLEM_LENGTH, L"%s names z, but the source has only x and y",
                         BRIDGE_AXES_VARIABLE);
    }
    if (opened) {
        if (info->RateHz < BRIDGE_LOWEST_RATE_HZ)
            info->RateHz = BRIDGE_LOWEST_RATE_HZ;
        if (info->RateHz > BRIDGE_HIGHEST_RATE_HZ)
            info->RateHz = BRIDGE_HIGHEST_RATE_HZ;
    }
    EnterCriticalSection(&Lock);
    StringCchCopyW(SourceText, BRIDGE_SOURCE_TEXT_LENGTH, text);
    RateHz = opened ? info->RateHz : 0;
    LeaveCriticalSection(&Lock);
    if (!opened)
        Fail(problem);
    return opened;
}

static BOOL CallsStopped(DWORD now)
{
    EnterCriticalSection(&Lock);
    BOOL stopped = now - LastCall >= IDLE_STOP_MS;
    LeaveCriticalSection(&Lock);
    return stopped;
}

// Ends the run unless a call came in meanwhile; the source is closed by then,
// so that a sampler started next never meets this one's source.
static BOOL StopIfStillIdle(void)
{
    EnterCriticalSection(&Lock);
    BOOL stop = GetTickCount() - LastCall >= IDLE_STOP_MS;
    if (stop) {
        SamplerRunning = FALSE;
        RateHz = 0;
    }
    LeaveCriticalSection(&Lock);
    return stop;
}

// Sleeps until `deadline`, or not at all once it has passed.
static void SleepUntil(DWORD deadline)
{
    LONG left = static_cast<LONG>(deadline - GetTickCount());
    if (left > 0)
        Sleep(static_cast<DWORD>(left));
}

static DWORD WINAPI Sampler(LPVOID parameter)
{
    HMODULE self = static_cast<HMODULE>(parameter);
    BridgeAxes axes;
    BOOL axesGood = ReadAxes(&axes);
    BridgeRecordState history;
    BridgeSourceInfo info = {};
    BOOL open = FALSE;
    DWORD nextOpen = GetTickCount();
    DWORD deadline = nextOpen;
    BOOL attempted = FALSE;

    for (;;) {
        DWORD now = GetTickCount();
        if (axesGood && !open && static_cast<LONG>(now - nextOpen) >= 0) {
            open = OpenSource(&axes, &info);
            nextOpen = now + REOPEN_INTERVAL_MS;
            deadline = now;
            // Each opening starts a history of its own: its readings may
            // come from another device.
            if (open)
                ResetBridgeRecord(&history);
        }
        BOOL notYet = FALSE;
        if (open) {
            BridgeReading reading = {};
            WCHAR problem[BRIDGE_PROBLEM_LENGTH] = L"";
            BridgeRead read = BridgeReadSource(&reading, problem);
            if (read == BRIDGE_READ_GOOD) {
                BridgeMapped mapped;
                MapBridgeReading(&reading, info.Unit, &axes, &mapped);
                SensorRecord record;
                DWORD stamp = GetTickCount();
                AddBridgeReading(&history, stamp, &mapped, &record);
                Publish(&record, stamp);
            } else if (read == BRIDGE_READ_NOT_YET) {
                // Not a failure: said only once nothing fresh is left to hand out.
                notYet = TRUE;
                EnterCriticalSection(&Lock);
                BOOL fresh = LatestFresh();
                LeaveCriticalSection(&Lock);
                if (!fresh)
                    Fail(problem);
            } else {
                Fail(problem);
                BridgeCloseSource();
                open = FALSE;
                nextOpen = GetTickCount() + REOPEN_INTERVAL_MS;
            }
        }
        // Once: each event call is a round trip to the wineserver under Wine.
        if (!attempted && !notYet) {
            SetEvent(FirstAttemptDone);
            attempted = TRUE;
        }

        if (CallsStopped(GetTickCount())) {
            if (open)
                BridgeCloseSource();
            open = FALSE;
            BridgeEndSource();
            if (StopIfStillIdle())
                break;
        }
        // At the device's rate while open, sooner while the first call waits
        // for a source not ready yet; otherwise often enough to see the calls
        // stop and to try the source again.
        DWORD period = !open ? IDLE_POLL_MS : notYet && !attempted ? FIRST_READING_RETRY_MS : 1000 / info.RateHz;
        deadline += period;
        if (static_cast<LONG>(GetTickCount() - deadline) > static_cast<LONG>(period))
            deadline = GetTickCount();  // fell behind (a slow read): no burst to catch up
        SleepUntil(deadline);
    }
    // The reference taken when the thread started keeps the code here until
    // the thread is gone.
    FreeLibraryAndExitThread(self, 0);
}

// Under Lock. The sampler holds a reference to this library of its own, so
// that a FreeLibrary by the program leaves its code in place until it ends.
static BOOL StartSampler(void)
{
    HMODULE self = NULL;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&Lock), &self))
        return FALSE;
    ResetEvent(FirstAttemptDone);
    HANDLE thread = CreateThread(NULL, 0, Sampler, self, 0, NULL);
    if (thread == NULL) {
        FreeLibrary(self);
        return FALSE;
    }
    CloseHandle(thread);
    SamplerRunning = TRUE;
    return TRUE;
}

extern "C" LONG WINAPI ShockproofGetAccelerometerData(SensorRecord *record)
{
    if (record == NULL) {
        Fail(L"called without a record; answering 0");
        return 0;
    }
    EnterCriticalSection(&Lock);
    LastCall = GetTickCount();
    BOOL starting = !SamplerRunning;
    BOOL started = starting && StartSampler();
    LeaveCriticalSection(&Lock);
    if (starting && !started) {
        Fail(L"the sampler thread could not be started; no samples");
        return 0;
    }
    if (started)
        WaitForSingleObject(FirstAttemptDone, FIRST_READING_WAIT_MS);

    EnterCriticalSection(&Lock);
    BOOL fresh = LatestFresh();
    if (fresh)
        *record = Latest;
    LeaveCriticalSection(&Lock);
    return fresh ? 1 : 0;
}

extern "C" DWORD WINAPI TambriloSensorDescribe(LPWSTR text, DWORD capacity)
{
    if (text == NULL || capacity == 0)
        return 0;
    WCHAR all[DESCRIPTION_LENGTH];
    EnterCriticalSection(&Lock);
    StringCchPrintfW(all, DESCRIPTION_LENGTH,
                     L"%s\n%s\naxes: %s (%s)\nrate: %lu Hz%s\nreadings: %lu\nlast problem: %s\n",
                     BRIDGE_NAME, SourceText[0] != L'\0' ? SourceText : L"source: not opened yet",
                     AxesText[0] != L'\0' ? AxesText : L"x,y",
                     AxesFromVariable ? BRIDGE_AXES_VARIABLE : L"default",
                     static_cast<unsigned long>(RateHz), SamplerRunning ? L"" : L" (sampler stopped)",
                     static_cast<unsigned long>(Readings), LastProblem[0] != L'\0' ? LastProblem : L"none");
    LeaveCriticalSection(&Lock);
    // Cut where it does not fit, as the calling form says.
    StringCchCopyW(text, capacity, all);
    size_t length = 0;
    StringCchLengthW(text, capacity, &length);
    return static_cast<DWORD>(length);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        InitializeCriticalSection(&Lock);
        FirstAttemptDone = CreateEventW(NULL, TRUE, FALSE, NULL);
        return FirstAttemptDone != NULL;
    }
    // Released by FreeLibrary: no sampler is left, for each holds the library.
    // At the end of the process the threads are gone already, maybe mid-way.
    if (reason == DLL_PROCESS_DETACH && reserved == NULL) {
        CloseHandle(FirstAttemptDone);
        DeleteCriticalSection(&Lock);
    }
    return TRUE;
}
