// The control channel of the Sensor.DLL stand-in: a named shared-memory block
// through which a test or a tool queues samples and reads how many were taken.
#pragma once

#include "../../sensor/sensor_library.h"
#include "../census/resource_census.h"

// The channel's name comes from this environment variable when it is set, so
// that test processes running side by side each get their own stand-in.
#define STANDIN_CHANNEL_VARIABLE L"TAMBRILO_SENSOR_CHANNEL"
#define STANDIN_DEFAULT_CHANNEL L"TambriloSensorStandIn"
// A trace file to replay, for a stand-in whose channel leaves it simulating.
#define STANDIN_REPLAY_VARIABLE L"TAMBRILO_SENSOR_REPLAY"

const DWORD STANDIN_MAGIC = 0x49535354;        // "TSSI"
const DWORD STANDIN_VERSION = 3;
const DWORD STANDIN_QUEUE_LENGTH = 256;
const DWORD STANDIN_ENTRY_TAG = 0x59525445;    // "ETRY": marks a well-formed entry

// What the stand-in answers when its queue is empty.
enum StandInMode {
    STANDIN_MODE_SIMULATE = 0,  // a laptop that someone slowly tilts (the default)
    STANDIN_MODE_STEADY = 1,    // always Steady, with result 1
    STANDIN_MODE_FAIL = 2,      // always result 0
    STANDIN_MODE_ERRATIC = 3,   // a sensor gone wrong: garbage, random failures, extreme tilts
    STANDIN_MODE_REPLAY = 4,    // the trace named in the channel, in real time; simulating when refused
};

const DWORD STANDIN_REFUSAL_LENGTH = 512;

struct StandInEntry {
    DWORD Tag;                  // STANDIN_ENTRY_TAG
    LONG Result;                // what the call returns; the record is written only when non-zero
    SensorRecord Record;
};

struct StandInControl {
    DWORD Magic;
    DWORD Version;
    DWORD Mode;                 // StandInMode, when the queue is empty
    DWORD Seed;                 // seeds the simulation at the first call of a loaded stand-in
    DWORD Head;                 // entries taken so far (free-running)
    DWORD Tail;                 // entries queued so far (free-running)
    LONG Calls;                 // export calls served, over all processes on the channel
    DWORD Loads;                // times a process attached the stand-in
    DWORD Unloads;              // times a process released it with FreeLibrary
    SensorRecord Steady;        // the sample of STANDIN_MODE_STEADY
    DWORD Leak;                 // non-zero: every call leaks a brush and a heap block, on purpose
    DWORD CensusWanted;         // raised by the controller to ask for a census
    DWORD CensusTaken;          // set to CensusWanted once the next call has taken it
    ResourceCensus Census;      // of the process that answered that call
    StandInEntry Queue[STANDIN_QUEUE_LENGTH];
    DWORD ReplayGeneration;     // raised with every trace set; a process loads the trace anew when it changes
    WCHAR ReplayPath[MAX_PATH]; // the trace of STANDIN_MODE_REPLAY
    WCHAR ReplayRefusal[STANDIN_REFUSAL_LENGTH];  // why the last trace was refused (file, line, problem), or empty
};

// Helpers for the controlling side; each opens (or creates) the channel
// named by the current process's environment.
StandInControl *OpenStandInControl(void);   // mapped view, or NULL; initialised when new
void CloseStandInControl(void);
void InitialiseSteadySample(SensorRecord *record);
void LockStandIn(void);
void UnlockStandIn(void);
BOOL QueueStandInSample(LONG result, const SensorRecord *record);  // FALSE when the queue is full
void ResetStandIn(DWORD mode);              // empties the queue, clears the counters
void SetStandInMode(DWORD mode);            // from the next call on; queue and counters kept
void SetStandInLeak(DWORD leak);
// Replays that trace from the next call on, from its start in every process
// that takes samples; FALSE when the path does not fit.
BOOL SetStandInReplay(LPCWSTR szPath);
// Why the stand-in last refused a trace (the channel's or the environment's),
// or the empty text.
void StandInReplayRefusal(LPWSTR szText, DWORD cchText);
LONG StandInCalls(void);
// Asks for a census of the process that makes the next export call and waits
// for it; FALSE when no call came within the time.
BOOL TakeStandInCensus(DWORD milliseconds, ResourceCensus *census);
