// The rocking laptop and the trace replay that the simulated sensor answers
// from, each with its state per process.
#include "simulation.h"

#include "../sensorcheck/trace/trace_format.h"

#include <strsafe.h>

#include <math.h>

// The rocking laptop's clock (one step per call), its random state and its
// zero-g references.
static DWORD SimulationStep;
static DWORD RandomState;
static BOOL SimulationSeeded;
static int ZeroX;
static int ZeroY;

int SimulationRandom(DWORD *state, int low, int high)
{
    *state = *state * 1103515245u + 12345u;
    DWORD value = (*state >> 16) & 0x7FFF;
    return low + static_cast<int>(value % static_cast<DWORD>(high - low + 1));
}

static int Random(int low, int high)
{
    return SimulationRandom(&RandomState, low, high);
}

static WORD Clamp16(int value)
{
    return static_cast<WORD>(value < 0 ? 0 : (value > 0xFFFF ? 0xFFFF : value));
}

// The Y tilt is a sine whose running sum stays bounded, so the window swings
// back and forth rather than drifting; the first sample reports the exact
// zero-g references, so the program's calibration carries no bias.
void SimulateSample(DWORD seed, SensorRecord *record)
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

void SayToDebugger(LPCWSTR szWho, LPCWSTR szWhat)
{
    WCHAR szLine[1024];
    StringCchPrintfW(szLine, 1024, L"%s: %s", szWho, szWhat);
    OutputDebugStringW(szLine);
}

// The trace replayed and when its replay began.
static Trace Replay;
static LARGE_INTEGER ReplayStart;

// On the performance counter: Wine's tick count lags the time by up to a tick.
static DWORD ReplayElapsed(void)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<DWORD>((now.QuadPart - ReplayStart.QuadPart) * 1000 / frequency.QuadPart);
}

BOOL StartReplay(LPCWSTR szWho, LPCWSTR szPath, LPWSTR szRefusal, DWORD cchRefusal)
{
    FreeTrace(&Replay);
    QueryPerformanceCounter(&ReplayStart);
    szRefusal[0] = L'\0';
    TraceProblem problem;
    BOOL loaded = LoadTrace(szPath, &Replay, &problem);
    if (loaded && problem.Text[0] == L'\0')
        return TRUE;
    DescribeTraceProblem(szPath, &problem, szRefusal, cchRefusal);
    WCHAR szLine[REPLAY_REFUSAL_LENGTH + 64];
    if (loaded)
        StringCchPrintfW(szLine, REPLAY_REFUSAL_LENGTH + 64, L"replay: %s; replaying the %lu samples before it\n",
                         szRefusal, Replay.Count);
    else
        StringCchPrintfW(szLine, REPLAY_REFUSAL_LENGTH + 64, L"replay refused: %s; simulating instead\n",
                         szRefusal);
    SayToDebugger(szWho, szLine);
    return loaded;
}

BOOL StartReplayFromEnvironment(LPCWSTR szWho, LPWSTR szRefusal, DWORD cchRefusal)
{
    StopReplay();
    szRefusal[0] = L'\0';
    WCHAR szPath[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(SIMULATED_REPLAY_VARIABLE, szPath, MAX_PATH);
    if (length == 0)
        return FALSE;
    if (length >= MAX_PATH) {
        StringCchCopyW(szRefusal, cchRefusal, SIMULATED_REPLAY_VARIABLE L": the path is too long");
        SayToDebugger(szWho, L"replay refused: " SIMULATED_REPLAY_VARIABLE L": the path is too long; simulating instead\n");
        return FALSE;
    }
    return StartReplay(szWho, szPath, szRefusal, cchRefusal);
}

void StopReplay(void)
{
    FreeTrace(&Replay);
}

BOOL ReplaySample(SensorRecord *record, LONG *result)
{
    if (Replay.Count == 0)
        return FALSE;
    const TraceSample &sample = Replay.Samples[TraceSampleAt(&Replay, ReplayElapsed())];
    *record = sample.Record;
    *result = sample.Result;
    return TRUE;
}
