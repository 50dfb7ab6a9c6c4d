// A stand-in for the closed Sensor.DLL: exports ShockproofGetAccelerometerData,
// answering queued samples from its control channel, else a replayed trace or a simulated laptop.
#include "standin_block.h"
#include "../../sensorcheck/trace/trace_format.h"

#include <strsafe.h>

#include <math.h>

// The build without the export stands for a library that lacks it.
#ifndef STANDIN_WITHOUT_EXPORT

// Per process: the simulation's clock (one step per call) and its random state.
static DWORD SimulationStep;
static DWORD ErraticStep;
static DWORD RandomState;
static BOOL SimulationSeeded;
static int ZeroX;
static int ZeroY;

static void Diagnose(LPCWSTR szWhat)
{
    WCHAR szLine[1024];
    StringCchPrintfW(szLine, 1024, L"Sensor.DLL stand-in: %s", szWhat);
    OutputDebugStringW(szLine);
}

static int Random(int low, int high)
{
    RandomState = RandomState * 1103515245u + 12345u;
    DWORD value = (RandomState >> 16) & 0x7FFF;
    return low + static_cast<int>(value % static_cast<DWORD>(high - low + 1));
}

static WORD Clamp16(int value)
{
    return static_cast<WORD>(value < 0 ? 0 : (value > 0xFFFF ? 0xFFFF : value));
}

// A laptop on a desk that someone slowly rocks from side to side. The Y tilt
// is a sine whose running sum stays bounded, so the window swings back and
// forth rather than drifting; the first sample reports the exact zero-g
// references, so the program's calibration carries no bias.
static void Simulate(DWORD seed, SensorRecord *record)
{
    const double pi = 3.14159265358979;
    if (!SimulationSeeded) {
        RandomState = seed;
        ZeroX = 500 + Random(0, 24);
        ZeroY = 500 + Random(0, 24);
        SimulationSeeded = TRUE;
    }
    DWORD step = SimulationStep++;

    int tiltY = static_cast<int>(floor(10.0 * sin(2.0 * pi * step / 120.0) + 0.5));
    int tiltX = static_cast<int>(floor(40.0 * sin(2.0 * pi * step / 310.0 + 1.0) + 0.5));
    int jitter = step == 0 ? 0 : 1;

    int averageX = ZeroX + tiltX + (Random(0, 3) == 0 ? Random(-1, 1) : 0);
    int averageY = ZeroY + tiltY + (Random(0, 3) == 0 ? Random(-1, 1) : 0);

    ZeroMemory(record, sizeof(*record));
    record->PresentState = Random(0, 39) == 0 ? 1 : 0;
    record->LatestRawAccelDataX = Clamp16(averageX + Random(-6, 6));
    record->LatestRawAccelDataY = Clamp16(averageY + Random(-6, 6));
    record->LatestAccelDataX = Clamp16(averageX);
    record->LatestAccelDataY = Clamp16(averageY);
    record->Temperature = static_cast<signed char>(
        38 + static_cast<int>(floor(2.0 * sin(2.0 * pi * step / 3000.0) + 0.5)));
    record->LatestZeroG_X = Clamp16(ZeroX + jitter * Random(-1, 1));
    record->LatestZeroG_Y = Clamp16(ZeroY + jitter * Random(-1, 1));
}

// A sensor gone wrong: every byte of the record is garbage, the result is any
// value with a zero about one call in four (the record scribbled over all the
// same), and the average Y is pinned high, then low, then anywhere, 50 calls
// each, so that the window is thrown against both stops and far past the
// right edge. The first answer keeps its zero-g Y mid-range: calibrated on
// it, y swings strongly both ways.
static LONG Misbehave(DWORD seed, SensorRecord *record)
{
    if (ErraticStep == 0)
        RandomState = seed ^ 0x5A5A5A5Au;
    DWORD step = ErraticStep++;

    BYTE *bytes = reinterpret_cast<BYTE *>(record);
    for (size_t i = 0; i < sizeof(*record); i++)
        bytes[i] = static_cast<BYTE>(Random(0, 255));
    if (step == 0) {
        record->LatestZeroG_Y = static_cast<WORD>(Random(16384, 49151));
        return 1;
    }
    if (Random(0, 3) == 0)
        return 0;

    switch ((step / 50) % 3) {
    case 0: record->LatestAccelDataY = static_cast<WORD>(0xFFFF - Random(0, 1023)); break;
    case 1: record->LatestAccelDataY = static_cast<WORD>(Random(0, 1023)); break;
    default: break;
    }
    LONG result = static_cast<LONG>((static_cast<DWORD>(Random(0, 0x7FFF)) << 17) ^
                                    static_cast<DWORD>(Random(0, 0x7FFF)));
    return result != 0 ? result : -1;
}

// Per process: the trace being replayed, which one it is (the channel's
// generation, or 0 for the environment's), and when its replay began.
static Trace Replay;
static DWORD ReplayKey;
static BOOL ReplayLoaded;
static LARGE_INTEGER ReplayStart;

// On the performance counter: Wine's tick count lags the time by up to a tick.
static DWORD ReplayElapsed(void)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<DWORD>((now.QuadPart - ReplayStart.QuadPart) * 1000 / frequency.QuadPart);
}

// Loads the wanted trace when it is not the one loaded; a trace that cannot be
// read is refused with a diagnostic and leaves nothing to replay, and a cut
// last line left out of one is told the same way.
static void LoadWantedTrace(StandInControl *control)
{
    DWORD key = control->Mode == STANDIN_MODE_REPLAY ? control->ReplayGeneration : 0;
    if (ReplayLoaded && key == ReplayKey)
        return;
    FreeTrace(&Replay);
    ReplayKey = key;
    ReplayLoaded = TRUE;
    QueryPerformanceCounter(&ReplayStart);

    WCHAR szPath[MAX_PATH];
    if (key != 0) {
        StringCchCopyW(szPath, MAX_PATH, control->ReplayPath);
    } else {
        DWORD length = GetEnvironmentVariableW(STANDIN_REPLAY_VARIABLE, szPath, MAX_PATH);
        if (length == 0)
            return;
        if (length >= MAX_PATH) {
            StringCchCopyW(control->ReplayRefusal, STANDIN_REFUSAL_LENGTH,
                           STANDIN_REPLAY_VARIABLE L": the path is too long");
            Diagnose(L"replay refused: " STANDIN_REPLAY_VARIABLE L": the path is too long; simulating instead\n");
            return;
        }
    }
    TraceProblem problem;
    BOOL loaded = LoadTrace(szPath, &Replay, &problem);
    if (loaded && problem.Text[0] == L'\0')
        return;
    DescribeTraceProblem(szPath, &problem, control->ReplayRefusal, STANDIN_REFUSAL_LENGTH);
    WCHAR szLine[STANDIN_REFUSAL_LENGTH + 64];
    if (loaded)
        StringCchPrintfW(szLine, STANDIN_REFUSAL_LENGTH + 64, L"replay: %s; replaying the %lu samples before it\n",
                         control->ReplayRefusal, Replay.Count);
    else
        StringCchPrintfW(szLine, STANDIN_REFUSAL_LENGTH + 64, L"replay refused: %s; simulating instead\n",
                         control->ReplayRefusal);
    Diagnose(szLine);
}

// The sample whose time has come, written whatever its result, as recorded;
// FALSE when there is no trace to replay.
static BOOL ReplayTrace(StandInControl *control, SensorRecord *record, LONG *result)
{
    LoadWantedTrace(control);
    if (Replay.Count == 0)
        return FALSE;
    const TraceSample &sample = Replay.Samples[TraceSampleAt(&Replay, ReplayElapsed())];
    *record = sample.Record;
    *result = sample.Result;
    return TRUE;
}

// Keeps what a leak check must notice: one GDI object and one touched page of
// heap per call.
static void LeakOnPurpose(void)
{
    CreateSolidBrush(RGB(1, 2, 3));
    BYTE *block = static_cast<BYTE *>(HeapAlloc(GetProcessHeap(), 0, 4096));
    if (block != NULL)
        FillMemory(block, 4096, 0xA5);
}

extern "C" LONG WINAPI ShockproofGetAccelerometerData(SensorRecord *record)
{
    if (record == NULL) {
        Diagnose(L"null record; answering 0\n");
        return 0;
    }
    StandInControl *control = OpenStandInControl();
    if (control == NULL) {
        Diagnose(L"no control channel; simulating\n");
        Simulate(1, record);
        return 1;
    }

    LockStandIn();
    control->Calls++;
    if (control->CensusTaken != control->CensusWanted) {
        TakeResourceCensus(&control->Census);
        control->CensusTaken = control->CensusWanted;
    }
    if (control->Leak)
        LeakOnPurpose();
    LONG result = 0;
    DWORD queued = control->Tail - control->Head;
    if (queued > STANDIN_QUEUE_LENGTH) {
        Diagnose(L"queue indexes corrupt; emptying it and answering 0\n");
        control->Head = control->Tail;
    } else if (queued > 0) {
        StandInEntry entry = control->Queue[control->Head % STANDIN_QUEUE_LENGTH];
        control->Head++;
        if (entry.Tag != STANDIN_ENTRY_TAG) {
            Diagnose(L"malformed queue entry; answering 0\n");
        } else {
            result = entry.Result;
            if (result != 0)
                *record = entry.Record;
        }
    } else if (control->Mode == STANDIN_MODE_STEADY) {
        *record = control->Steady;
        result = 1;
    } else if (control->Mode == STANDIN_MODE_SIMULATE || control->Mode == STANDIN_MODE_REPLAY) {
        if (!ReplayTrace(control, record, &result)) {
            Simulate(control->Seed, record);
            result = 1;
        }
    } else if (control->Mode == STANDIN_MODE_ERRATIC) {
        result = Misbehave(control->Seed, record);
    } else if (control->Mode != STANDIN_MODE_FAIL) {
        Diagnose(L"unknown mode; answering 0\n");
    }
    UnlockStandIn();
    return result;
}

#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hInstance);
        StandInControl *control = OpenStandInControl();
        if (control != NULL) {
            LockStandIn();
            control->Loads++;
            UnlockStandIn();
        }
    } else if (reason == DLL_PROCESS_DETACH && reserved == NULL) {
        // Released by FreeLibrary, not by the end of the process.
#ifndef STANDIN_WITHOUT_EXPORT
        FreeTrace(&Replay);
#endif
        StandInControl *control = OpenStandInControl();
        if (control != NULL) {
            LockStandIn();
            control->Unloads++;
            UnlockStandIn();
        }
        CloseStandInControl();
    }
    return TRUE;
}
