// The layout of the stand-in's shared-memory block and its lock, for the
// channel's own functions and the stand-in that answers from it.
#pragma once

#include "standin_control.h"

const DWORD STANDIN_MAGIC = 0x49535354;        // "TSSI"
const DWORD STANDIN_VERSION = 3;
const DWORD STANDIN_ENTRY_TAG = 0x59525445;    // "ETRY": marks a well-formed entry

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
    WCHAR ReplayRefusal[STANDIN_REFUSAL_LENGTH];  // why the last trace or its cut last line was refused, or empty
};

// The lock is the channel's mutex, and may be taken again by its holder.
void LockStandIn(void);
void UnlockStandIn(void);
