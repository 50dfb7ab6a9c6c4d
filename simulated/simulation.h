// The simulated sensor's two sources of samples: a laptop on a desk that
// someone slowly rocks from side to side, and the replay of a recorded trace.
#pragma once

#include "../program/sensor/sensor_library.h"

// The trace that the simulated sensor replays in place of its simulation.
#define SIMULATED_REPLAY_VARIABLE L"TAMBRILO_SENSOR_REPLAY"

// Units of a replay's refusal, terminator included.
const DWORD REPLAY_REFUSAL_LENGTH = 512;

// The simulation's generator: the next number from *state, from low to high.
int SimulationRandom(DWORD *state, int low, int high);

// The next sample of the rocking laptop, one step per call in this process,
// from `seed` as it was at the first call.
void SimulateSample(DWORD seed, SensorRecord *record);

// "<who>: <what>" through OutputDebugStringW.
void SayToDebugger(LPCWSTR szWho, LPCWSTR szWhat);

// Replays the trace at szPath from now on, in place of the one replayed
// before. FALSE, with nothing to replay, when it cannot be read: szRefusal
// then says why, as it says which cut last line was left out of one that
// loads (else it is empty); either is said to the debugger after szWho.
BOOL StartReplay(LPCWSTR szWho, LPCWSTR szPath, LPWSTR szRefusal, DWORD cchRefusal);
// The same with the trace that SIMULATED_REPLAY_VARIABLE names; FALSE with an
// empty refusal when it names none.
BOOL StartReplayFromEnvironment(LPCWSTR szWho, LPWSTR szRefusal, DWORD cchRefusal);
void StopReplay(void);
// The sample whose time has come, record and result as recorded; FALSE when
// no trace is replayed.
BOOL ReplaySample(SensorRecord *record, LONG *result);
