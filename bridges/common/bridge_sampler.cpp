// The bridges' two exports and their sampler thread: started by the first call,
// reading at the device's rate, stopping by itself when calls stop.
#include "bridge_interface.h"
#include "bridge_pace.h"
#include "bridge_record.h"
#include "bridge_source.h"

#include <stdarg.h>
#include <strsafe.h>

// The first call waits this long for the sampler's first reading: the program
// calibrates from the sample that its start takes.
static const DWORD FIRST_READING_WAIT_MS = 500;
// Meanwhile a source that is not ready yet is read again this often.
static const DWORD FIRST_READING_RETRY_MS = 1000 / BRIDGE_HIGHEST_RATE_HZ;
// The sampler ends after this long without a call, so that the library can unload.
static const DWORD IDLE_STOP_MS = 1000;
// A source that could not be opened is tried again this often.
static const DWORD REOPEN_INTERVAL_MS = 500;
// Without an open source: how often the sampler looks whether calls stopped.
static const DWORD IDLE_POLL_MS = 100;

// The sampler's own problems, beside each bridge's table.
static const BridgeProblemKind AXES_UNREADABLE = {L"%s is not two axes such as x,y or -y,x; no samples", NULL, NULL};
static const BridgeProblemKind AXES_NAME_Z = {L"%s names z, but the source has only x and y", NULL, NULL};
static const BridgeProblemKind NO_RECORD = {L"called without a record; answering 0", NULL, NULL};
static const BridgeProblemKind NO_SAMPLER = {L"the sampler thread could not be started; no samples", NULL, NULL};
// A bridge's failure that came without its problem.
static const BridgeProblemKind UNSAID = {L"the source failed without saying why; no samples", NULL, NULL};
// A read that never returns leaves the sampler waiting in it: said by the
// export, which still answers.
static const BridgeProblemKind READ_UNDER_WAY = {
    L"the source's read has not returned for more than %lu ms (the device does not answer); no samples until it "
    L"does",
    NULL, NULL};

// Everything below is shared by the program's thread and the sampler, under Lock.
static CRITICAL_SECTION Lock;
static HANDLE FirstAttemptDone;     // manual-reset: set once a started sampler read, or failed to
static BOOL SamplerRunning;
static DWORD LastCall;              // tick of the latest export call
static SensorRecord Latest;
static BOOL LatestValid;            // FALSE from a failure until the next good reading
static DWORD LatestStamp;
static DWORD StaleAfter;            // ms, as the device's pace makes it
static DWORD RateHz;                // the sampler's, 0 while no source is open
static DWORD DeviceRateHz;          // the open source's own, 0 when it gives none
// A source without a rest of its own is open and its first read under way:
// the record's zero-g references are known already.
static BOOL AwaitingFirstReading;
static WCHAR AxesText[BRIDGE_AXES_TEXT_LENGTH];
static BOOL AxesFromVariable;
static WCHAR SourceText[BRIDGE_SOURCE_TEXT_LENGTH];
static BridgeAdvice SourceAdvice;   // what the source as it is advises, without a problem
static BOOL Opened;                 // a source was opened: OpenedInfo is its
static BridgeSourceInfo OpenedInfo;
static BridgeProblem Standing;      // said, and not over yet: its advice is the description's
static WCHAR LastProblem[BRIDGE_PROBLEM_LENGTH];       // the latest ever, for the description
static DWORD Readings;              // good readings since the library was loaded
static BOOL ReadUnderWay;           // the sampler is in a read of the source
static DWORD ReadSince;             // tick when it began

// The sampler thread's alone.
static BridgeProblem Problem;       // what its latest open or read said

// Said once when it first happens: a problem of the kind standing is not said
// again, one that comes back after good readings is. On the sampler thread,
// a source once opened describes itself anew with each new problem.
static void Fail(const BridgeProblem *said, BOOL onSampler)
{
    BridgeProblem unsaid;
    if (said->Kind == NULL)
        SayBridgeProblem(&unsaid, &UNSAID);
    const BridgeProblem *problem = said->Kind != NULL ? said : &unsaid;
    EnterCriticalSection(&Lock);
    LatestValid = FALSE;
    BOOL isNew = problem->Kind != Standing.Kind;
    BOOL described = SourceText[0] != L'\0';
    if (isNew) {
        Standing = *problem;
        StringCchCopyW(LastProblem, BRIDGE_PROBLEM_LENGTH, problem->Text);
    }
    LeaveCriticalSection(&Lock);
    if (isNew && described && onSampler) {
        WCHAR text[BRIDGE_SOURCE_TEXT_LENGTH] = L"";
        BridgeAdvice advice;
        ClearBridgeAdvice(&advice);
        BridgeDescribeSource(text, BRIDGE_SOURCE_TEXT_LENGTH, &advice);
        EnterCriticalSection(&Lock);
        StringCchCopyW(SourceText, BRIDGE_SOURCE_TEXT_LENGTH, text);
        SourceAdvice = advice;
        LeaveCriticalSection(&Lock);
    }
    if (isNew) {
        WCHAR line[BRIDGE_PROBLEM_LENGTH + 64];
        StringCchPrintfW(line, BRIDGE_PROBLEM_LENGTH + 64, L"%s: %s\n", BRIDGE_NAME, problem->Text);
        OutputDebugStringW(line);
    }
}

// A problem of the sampler's own.
static void FailWith(BOOL onSampler, const BridgeProblemKind *kind, ...)
{
    BridgeProblem problem;
    va_list arguments;
    va_start(arguments, kind);
    SayBridgeProblemV(&problem, kind, arguments);
    va_end(arguments);
    Fail(&problem, onSampler);
}

// Under Lock.
static BOOL LatestFresh(void)
{
    return LatestValid && GetTickCount() - LatestStamp <= StaleAfter;
}

// `took` is how long the reading took: a device whose reads wait for a fresh
// sample shows its pace so, also when it gives no rate.
static void Publish(const SensorRecord *record, DWORD stamp, DWORD took)
{
    EnterCriticalSection(&Lock);
    Latest = *record;
    LatestStamp = stamp;
    LatestValid = TRUE;
    AwaitingFirstReading = FALSE;
    StaleAfter = BridgeStaleAfterMs(DeviceRateHz, took);
    ClearBridgeProblem(&Standing);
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
    if (!good)
        FailWith(TRUE, &AXES_UNREADABLE, BRIDGE_AXES_VARIABLE);
    return good;
}

static BOOL OpenSource(const BridgeAxes *axes, BridgeSourceInfo *info)
{
    ZeroMemory(info, sizeof(*info));
    ClearBridgeProblem(&Problem);
    BOOL opened = BridgeOpenSource(info, &Problem);
    WCHAR text[BRIDGE_SOURCE_TEXT_LENGTH] = L"";
    BridgeAdvice advice;
    ClearBridgeAdvice(&advice);
    BridgeDescribeSource(text, BRIDGE_SOURCE_TEXT_LENGTH, &advice);
    if (opened && !BridgeAxesFit(axes, info->AxisCount)) {
        BridgeCloseSource();
        opened = FALSE;
        SayBridgeProblem(&Problem, &AXES_NAME_Z, BRIDGE_AXES_VARIABLE);
    }
    EnterCriticalSection(&Lock);
    StringCchCopyW(SourceText, BRIDGE_SOURCE_TEXT_LENGTH, text);
    SourceAdvice = advice;
    if (opened) {
        Opened = TRUE;
        OpenedInfo = *info;
    }
    RateHz = opened ? BridgeReadRateHz(info->RateHz) : 0;
    DeviceRateHz = opened ? info->RateHz : 0;
    StaleAfter = BridgeStaleAfterMs(DeviceRateHz, 0);
    AwaitingFirstReading = opened && !info->HasRest;
    LeaveCriticalSection(&Lock);
    if (!opened)
        Fail(&Problem, TRUE);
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
        AwaitingFirstReading = FALSE;
    }
    LeaveCriticalSection(&Lock);
    return stop;
}

// How long after a failure the source is opened again: its own wait where
// it asks for a longer one.
static DWORD ReopenAfterMs(const BridgeProblem *problem)
{
    return problem->RetryAfterMs > REOPEN_INTERVAL_MS ? problem->RetryAfterMs : REOPEN_INTERVAL_MS;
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
    DWORD readRateHz = BRIDGE_LOWEST_RATE_HZ;
    BOOL open = FALSE;
    DWORD nextOpen = GetTickCount();
    DWORD deadline = nextOpen;
    BOOL attempted = FALSE;

    for (;;) {
        DWORD now = GetTickCount();
        if (axesGood && !open && static_cast<LONG>(now - nextOpen) >= 0) {
            open = OpenSource(&axes, &info);
            nextOpen = now + ReopenAfterMs(&Problem);
            deadline = now;
            // Each opening starts a history of its own: its readings may
            // come from another device.
            if (open)
                ResetBridgeRecord(&history);
            readRateHz = BridgeReadRateHz(info.RateHz);
        }
        BOOL notYet = FALSE;
        if (open) {
            BridgeReading reading = {};
            ClearBridgeProblem(&Problem);
            DWORD asked = GetTickCount();
            EnterCriticalSection(&Lock);
            ReadUnderWay = TRUE;
            ReadSince = asked;
            LeaveCriticalSection(&Lock);
            BridgeRead read = BridgeReadSource(&reading, &Problem);
            EnterCriticalSection(&Lock);
            ReadUnderWay = FALSE;
            LeaveCriticalSection(&Lock);
            if (read == BRIDGE_READ_GOOD) {
                BridgeMapped mapped;
                MapBridgeReading(&reading, info.Unit, &axes, &mapped);
                SensorRecord record;
                DWORD stamp = GetTickCount();
                AddBridgeReading(&history, stamp, &mapped, &record);
                Publish(&record, stamp, stamp - asked);
            } else if (read == BRIDGE_READ_NOT_YET) {
                // Not a failure: said only once nothing fresh is left to hand out.
                // The source said it has no reading: none is made up for it.
                notYet = TRUE;
                EnterCriticalSection(&Lock);
                AwaitingFirstReading = FALSE;
                BOOL fresh = LatestFresh();
                LeaveCriticalSection(&Lock);
                if (!fresh)
                    Fail(&Problem, TRUE);
            } else {
                Fail(&Problem, TRUE);
                EnterCriticalSection(&Lock);
                AwaitingFirstReading = FALSE;
                LeaveCriticalSection(&Lock);
                BridgeCloseSource();
                open = FALSE;
                nextOpen = GetTickCount() + ReopenAfterMs(&Problem);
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
        DWORD period = !open ? IDLE_POLL_MS : notYet && !attempted ? FIRST_READING_RETRY_MS : 1000 / readRateHz;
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
        FailWith(FALSE, &NO_RECORD);
        return 0;
    }
    EnterCriticalSection(&Lock);
    LastCall = GetTickCount();
    BOOL starting = !SamplerRunning;
    BOOL started = starting && StartSampler();
    LeaveCriticalSection(&Lock);
    if (starting && !started) {
        FailWith(FALSE, &NO_SAMPLER);
        return 0;
    }
    if (started)
        WaitForSingleObject(FirstAttemptDone, FIRST_READING_WAIT_MS);

    EnterCriticalSection(&Lock);
    BOOL fresh = LatestFresh();
    if (fresh)
        *record = Latest;
    // A device whose reads wait for a fresh sample may not give its first in
    // the first call's wait, its read still under way. The program takes only
    // the zero-g references from that call, and without a rest of the
    // source's own they are known: it gets them, on a record of the machine
    // at rest.
    BOOL rest = !fresh && started && AwaitingFirstReading;
    // Not fresh because the read has not come back: the reason is said.
    DWORD waited = GetTickCount() - ReadSince;
    BOOL overdue = !fresh && ReadUnderWay && waited > StaleAfter;
    DWORD staleAfter = StaleAfter;
    LeaveCriticalSection(&Lock);
    if (overdue)
        FailWith(FALSE, &READ_UNDER_WAY, static_cast<unsigned long>(staleAfter));
    if (rest) {
        BridgeRecordState level;
        ResetBridgeRecord(&level);
        BridgeMapped atRest = {};
        AddBridgeReading(&level, GetTickCount(), &atRest, record);
    }
    return fresh || rest ? 1 : 0;
}

// "0.156", "1", "12.5": the decimal with '.', without trailing zeros.
static void FormatDecimal(double value, LPWSTR text, DWORD capacity)
{
    StringCchPrintfW(text, capacity, L"%.3f", value);
    size_t length = 0;
    StringCchLengthW(text, capacity, &length);
    while (length > 0 && text[length - 1] == L'0')
        text[--length] = L'\0';
    if (length > 0 && text[length - 1] == L'.')
        text[--length] = L'\0';
}

// A sensor in the display is turned onto the base at its first reading, so
// that the hinge's angle then reads as the machine's front-back tilt.
static const WCHAR DISPLAY_WORDS[] =
    L" (the window follows the lid, whose front-back tilt changes with the hinge's angle)";

// Under Lock: the capability lines of the source last opened, none before,
// and where it sits where that is known.
static void AddCapabilities(LPWSTR text, DWORD capacity)
{
    if (!Opened)
        return;
    double counts = OpenedInfo.Resolution * (OpenedInfo.Unit == BRIDGE_UNIT_G ? BRIDGE_COUNTS_PER_G : 1.0);
    BOOL noisy = !OpenedInfo.MayHoldStill && counts >= BRIDGE_NOISE_SHOWS_COUNTS;
    WCHAR resolution[32];
    FormatDecimal(counts, resolution, 32);
    WCHAR lines[160];
    StringCchPrintfW(lines, 160, L"%s%s\n%s%s\n%s%s\n", BRIDGE_LINE_TEMPERATURE,
                     OpenedInfo.HasTemperature ? BRIDGE_TEMPERATURE_GIVEN : BRIDGE_TEMPERATURE_NONE,
                     BRIDGE_LINE_RESOLUTION, resolution, BRIDGE_LINE_AT_REST,
                     noisy ? BRIDGE_AT_REST_NOISY : BRIDGE_AT_REST_MAY_HOLD_STILL);
    StringCchCatW(text, capacity, lines);
    if (OpenedInfo.Place == BRIDGE_PLACE_BASE)
        StringCchPrintfW(lines, 160, L"%s%s\n", BRIDGE_LINE_LOCATION, BRIDGE_LOCATION_BASE);
    else if (OpenedInfo.Place == BRIDGE_PLACE_DISPLAY)
        StringCchPrintfW(lines, 160, L"%s%s%s\n", BRIDGE_LINE_LOCATION, BRIDGE_LOCATION_DISPLAY, DISPLAY_WORDS);
    else
        return;
    StringCchCatW(text, capacity, lines);
}

extern "C" DWORD WINAPI TambriloSensorDescribe(LPWSTR text, DWORD capacity)
{
    if (text == NULL || capacity == 0)
        return 0;
    WCHAR all[BRIDGE_DESCRIPTION_LENGTH];
    // The rate line: the sampler's, the device's where that differs, and
    // how long a reading counts while a source is open.
    WCHAR pace[128] = L"";
    EnterCriticalSection(&Lock);
    if (RateHz != 0 && DeviceRateHz == 0)
        StringCchPrintfW(pace, 128, L" (the device gives no rate); a reading counts for %lu ms",
                         static_cast<unsigned long>(StaleAfter));
    else if (RateHz != 0 && DeviceRateHz != RateHz)
        StringCchPrintfW(pace, 128, L" (the device's own: %lu Hz); a reading counts for %lu ms",
                         static_cast<unsigned long>(DeviceRateHz), static_cast<unsigned long>(StaleAfter));
    else if (RateHz != 0)
        StringCchPrintfW(pace, 128, L"; a reading counts for %lu ms", static_cast<unsigned long>(StaleAfter));
    StringCchPrintfW(all, BRIDGE_DESCRIPTION_LENGTH, L"%s\n%s\n", BRIDGE_NAME,
                     SourceText[0] != L'\0' ? SourceText : L"source: not opened yet");
    AddCapabilities(all, BRIDGE_DESCRIPTION_LENGTH);
    WCHAR lines[BRIDGE_PROBLEM_LENGTH + 320];
    StringCchPrintfW(lines, ARRAYSIZE(lines), L"%s%s (%s)\n%s%lu Hz%s%s\n%s%lu\n%s%s\n", BRIDGE_LINE_AXES,
                     AxesText[0] != L'\0' ? AxesText : L"x,y", AxesFromVariable ? BRIDGE_AXES_VARIABLE : L"default",
                     BRIDGE_LINE_RATE, static_cast<unsigned long>(RateHz), pace,
                     SamplerRunning ? L"" : L" (sampler stopped)", BRIDGE_LINE_READINGS,
                     static_cast<unsigned long>(Readings), BRIDGE_LINE_LAST_PROBLEM,
                     LastProblem[0] != L'\0' ? LastProblem : BRIDGE_NO_PROBLEM);
    StringCchCatW(all, BRIDGE_DESCRIPTION_LENGTH, lines);
    AddBridgeAdviceLines(Standing.Advice.Key != NULL ? &Standing.Advice : &SourceAdvice, all,
                         BRIDGE_DESCRIPTION_LENGTH);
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
