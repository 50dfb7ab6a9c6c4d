// What each bridge supplies to the common part: its name, and the functions that
// open its source, read one reading and describe the source; and what they hand over.
#pragma once

#include <windows.h>

#include "bridge_problem.h"

// The source's part of the description, terminator included.
const DWORD BRIDGE_SOURCE_TEXT_LENGTH = 1024;

enum BridgeUnit {
    BRIDGE_UNIT_G,          // values in standard gravities
    BRIDGE_UNIT_COUNTS,     // counts of the classic sensors already (about 156 per g)
};

// The sampler reads at the device's rate, but at least this often, so that a
// change shows soon on a device that does not wait for a fresh sample, and at
// most this often.
const DWORD BRIDGE_LOWEST_RATE_HZ = 10;
const DWORD BRIDGE_HIGHEST_RATE_HZ = 100;

// A still machine's readings move by a source's noise where its steps are at
// least this many of the record's counts; finer steps may round it away.
const double BRIDGE_NOISE_SHOWS_COUNTS = 1.0;

// Where the source sits, where the bridge knows it: in the base (the keyboard
// half, which moves with the machine) or in the display (the lid).
enum BridgePlace {
    BRIDGE_PLACE_UNKNOWN,
    BRIDGE_PLACE_BASE,
    BRIDGE_PLACE_DISPLAY,
};

// What an opened source says about itself, and what it can know: the
// description's capability lines are made from it.
struct BridgeSourceInfo {
    BridgeUnit Unit;
    DWORD AxisCount;        // 2 (X and Y) or 3 (X, Y and Z)
    DWORD RateHz;           // the device's own rate; 0 when it gives none (or says 0)
    BOOL HasRest;           // its readings carry a rest of the driver's own
    BOOL HasTemperature;    // its readings carry a temperature of the source's own
    double Resolution;      // its smallest step in its unit; 0 where it does not say
    // Its values may stay the same while the machine lies still (a sensor
    // hub that reports only changes beyond its sensitivity); else a still
    // machine's readings move by the source's noise wherever its steps are
    // a record count or more.
    BOOL MayHoldStill;
    BridgePlace Place;
};

// One reading in the machine's own frame. X is the front-back tilt, positive
// when the front edge (the user's side) is lower; Y the left-right tilt,
// positive when the right side is lower; Z the vertical axis, about +1 g
// when the machine lies flat. Counts read about 512 where g reads 0.
struct BridgeReading {
    double Value[3];        // X, Y, Z in the source's unit (Z only with AxisCount 3)
    BOOL HasRest;
    double Rest[2];         // X and Y at rest, the driver's own calibration, same unit
    BOOL HasTemperature;
    double Temperature;     // degrees Celsius
};

// Names the bridge in its diagnostics and description, e.g. L"SensorBridgeLinux".
extern const WCHAR BRIDGE_NAME[];

// What a read gives.
enum BridgeRead {
    BRIDGE_READ_FAILED,     // the source is closed, and opened again later
    BRIDGE_READ_GOOD,       // a new reading
    BRIDGE_READ_NOT_YET,    // no new reading yet, and no failure (a device still starting):
                            // the first call waits for one, the last one stays good until too old
};

// Called only on the sampler thread, one at a time; an open and its close run
// on the same thread. On failure, and on BRIDGE_READ_NOT_YET, they say the
// problem (SayBridgeProblem) from the bridge's table of problems: a problem
// is said only when its kind changes, and its advice, where it has one, is
// the description's while the problem stands.
BOOL BridgeOpenSource(BridgeSourceInfo *info, BridgeProblem *problem);
BridgeRead BridgeReadSource(BridgeReading *reading, BridgeProblem *problem);
void BridgeCloseSource(void);
// When the sampler ends, after the last close: lets go of what a source keeps
// from one opening to the next.
void BridgeEndSource(void);
// After each open, successful or not, and after each new problem: the
// source in use or looked for, its files and any matrix, one item a line
// without the last line end, in at most capacity units; and the advice
// that holds for the source as it is (a slow device's rate), else none; a
// standing problem's own advice takes its place.
void BridgeDescribeSource(LPWSTR text, DWORD capacity, BridgeAdvice *advice);
