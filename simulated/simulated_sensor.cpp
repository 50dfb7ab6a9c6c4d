// The simulated Sensor.DLL: exports ShockproofGetAccelerometerData, answering
// from the trace that TAMBRILO_SENSOR_REPLAY names, else from the rocking laptop.
#include "simulation.h"

static const WCHAR WHO[] = L"simulated Sensor.DLL";

// The rocking laptop's seed: every run rocks the same way.
static const DWORD SIMULATION_SEED = 1;

// Whether this process has looked for its trace yet: at its first call.
static BOOL ReplayChosen;

extern "C" LONG WINAPI ShockproofGetAccelerometerData(SensorRecord *record)
{
    if (record == NULL) {
        SayToDebugger(WHO, L"null record; answering 0\n");
        return 0;
    }
    if (!ReplayChosen) {
        ReplayChosen = TRUE;
        WCHAR szRefusal[REPLAY_REFUSAL_LENGTH];
        StartReplayFromEnvironment(WHO, szRefusal, REPLAY_REFUSAL_LENGTH);
    }
    LONG result;
    if (ReplaySample(record, &result))
        return result;
    SimulateSample(SIMULATION_SEED, record);
    return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(hInstance);
    // Released by FreeLibrary, not by the end of the process.
    else if (reason == DLL_PROCESS_DETACH && reserved == NULL)
        StopReplay();
    return TRUE;
}
