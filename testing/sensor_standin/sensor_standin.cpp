// A stand-in for the closed Sensor.DLL: exports ShockproofGetAccelerometerData,
// answering queued samples from its control channel, else its mode: a steady
// sample, failures, a sensor gone wrong, or the simulated sensor's answers.
#include "standin_block.h"
#include "../../simulated/simulation.h"

#include <strsafe.h>

// The build without the export stands for a library that lacks it.
#ifndef STANDIN_WITHOUT_EXPORT

static const WCHAR WHO[] = L"Sensor.DLL stand-in";

// Per process: the erratic sensor's clock (one step per call) and its random state.
static DWORD ErraticStep;
static DWORD ErraticState;

static void Diagnose(LPCWSTR szWhat)
{
    SayToDebugger(WHO, szWhat);
}

static int Random(int low, int high)
{
    return SimulationRandom(&ErraticState, low, high);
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
        ErraticState = seed ^ 0x5A5A5A5Au;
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

// Per process: which trace is replayed (the channel's generation, or 0 for
// the environment's), once one has been chosen.
static DWORD ReplayKey;
static BOOL ReplayChosen;

// Starts the wanted trace when it is not the one chosen; a trace that cannot
// be read is refused with a diagnostic and leaves nothing to replay, and a cut
// last line left out of one is told the same way, also in the channel.
static void ChooseWantedTrace(StandInControl *control)
{
    DWORD key = control->Mode == STANDIN_MODE_REPLAY ? control->ReplayGeneration : 0;
    if (ReplayChosen && key == ReplayKey)
        return;
    ReplayKey = key;
    ReplayChosen = TRUE;
    WCHAR szRefusal[STANDIN_REFUSAL_LENGTH];
    if (key != 0)
        StartReplay(WHO, control->ReplayPath, szRefusal, STANDIN_REFUSAL_LENGTH);
    else
        StartReplayFromEnvironment(WHO, szRefusal, STANDIN_REFUSAL_LENGTH);
    if (szRefusal[0] != L'\0')
        StringCchCopyW(control->ReplayRefusal, STANDIN_REFUSAL_LENGTH, szRefusal);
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
        SimulateSample(1, record);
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
        ChooseWantedTrace(control);
        if (!ReplaySample(record, &result)) {
            SimulateSample(control->Seed, record);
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
        StopReplay();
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
