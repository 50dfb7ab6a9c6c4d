// The control channel of the Sensor.DLL stand-in: a named shared-memory block
// through which a test or a tool queues samples and reads how many were taken.
#pragma once

#include "../../program/sensor/sensor_library.h"
#include "../census/resource_census.h"
#include "../../simulated/simulation.h"

// The channel is named by the environment (test_channel.h), so that test
// processes running side by side each get their own stand-in.
// A trace file to replay, for a stand-in whose channel leaves it simulating:
// the simulated sensor's own variable.
#define STANDIN_REPLAY_VARIABLE SIMULATED_REPLAY_VARIABLE

const DWORD STANDIN_QUEUE_LENGTH = 256;

// What the stand-in answers when its queue is empty.
enum StandInMode {
    STANDIN_MODE_SIMULATE = 0,  // a laptop that someone slowly tilts (the default)
    STANDIN_MODE_STEADY = 1,    // always Steady, with result 1
    STANDIN_MODE_FAIL = 2,      // always result 0
    STANDIN_MODE_ERRATIC = 3,   // a sensor gone wrong: garbage, random failures, extreme tilts
    STANDIN_MODE_REPLAY = 4,    // the trace named in the channel, in real time; simulating when refused
};

// Units of a trace refusal, terminator included.
const DWORD STANDIN_REFUSAL_LENGTH = REPLAY_REFUSAL_LENGTH;

// The block itself is known only to the channel's own code and the stand-in
// (standin_block.h): a controller works through the functions below, each of
// which takes the channel's lock once.
struct StandInControl;

// Each opens (or creates) the channel named by the current process's
// environment, the first time it is needed.
StandInControl *OpenStandInControl(void);   // mapped view, or NULL; initialised when new
void CloseStandInControl(void);
void InitialiseSteadySample(SensorRecord *record);
BOOL QueueStandInSample(LONG result, const SensorRecord *record);  // FALSE when the queue is full
// All of them or, when they do not fit, none; `callsBefore` (may be NULL)
// receives the call count at that moment, so that the last of them completes
// call number *callsBefore + count.
BOOL QueueStandInSamples(LONG result, const SensorRecord *records, DWORD count, LONG *callsBefore);
DWORD StandInQueuedSamples(void);           // queued and not yet taken
void ResetStandIn(DWORD mode);              // empties the queue, clears the counters
void SetStandInMode(DWORD mode);            // from the next call on; queue and counters kept
void SetStandInSteadySample(const SensorRecord *record);
BOOL GetStandInSteadySample(SensorRecord *record);
void SetStandInSeed(DWORD seed);            // read by a loaded stand-in at its first simulated call
void SetStandInLeak(DWORD leak);
LONG StandInCalls(void);                    // -1 without a channel
DWORD StandInLoads(void);                   // times a process attached the stand-in
DWORD StandInUnloads(void);                 // times a process released it with FreeLibrary
// Replays that trace from the next call on, from its start in every process
// that takes samples; FALSE when the path does not fit.
BOOL SetStandInReplay(LPCWSTR szPath);
// Why the stand-in last refused a trace (the channel's or the environment's),
// or the cut last line that it left out of one it replays; else the empty text.
void StandInReplayRefusal(LPWSTR szText, DWORD cchText);
// Asks for a census of the process that makes the next export call and waits
// for it; FALSE when no call came within the time.
BOOL TakeStandInCensus(DWORD milliseconds, ResourceCensus *census);

// What a faulty controller might leave in the channel, for the stand-in's
// checks of bad control input: an entry without the mark of a well-formed
// one, and queue indexes set as given, however far apart.
BOOL QueueStandInMalformedEntry(LONG result, const SensorRecord *record);
void SetStandInQueueIndexes(DWORD head, DWORD tail);
