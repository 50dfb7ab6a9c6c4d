// The 20-byte record built from the source's readings: counts on the classic
// sensors' scale, the 40 ms average, zero-g, clamping, and the motion state.
#pragma once

#include "bridge_axes.h"
#include "bridge_source.h"
#include "../../program/sensor/sensor_library.h"

// The classic sensors' scale: a reading of 0 g is 512 counts, 1 g about 156 more.
const double BRIDGE_COUNTS_PER_G = 156.0;
const double BRIDGE_ZERO_G_COUNTS = 512.0;
// The averaged values are the mean of the readings of this many milliseconds.
const DWORD BRIDGE_AVERAGE_MS = 40;
// The machine counts as moving while the averaged X or Y changes faster than
// the velocity threshold or its change speeds up or slows down faster than the
// acceleration threshold, and for the hold time after the last time it did.
const double BRIDGE_VELOCITY_THRESHOLD = 500.0;         // counts per second (about 3.2 g/s)
const double BRIDGE_ACCELERATION_THRESHOLD = 50000.0;   // counts per second per second
const DWORD BRIDGE_MOTION_HOLD_MS = 500;
// What the record's temperature holds when the source has none.
const signed char BRIDGE_FALLBACK_TEMPERATURE = 0;
// Readings kept for the average: more than 40 ms of them at 100 a second.
const DWORD BRIDGE_RECENT_LENGTH = 8;

// One reading on the record's axes, in counts relative to zero-g 512.
struct BridgeMapped {
    double X, Y;
    double RestX, RestY;        // 0 when the source has no rest of its own
    BOOL HasTemperature;
    double Temperature;
};

// Takes the record's X and Y from the reading through the mapping, both the
// values and their rest; the axes must fit the source (BridgeAxesFit).
void MapBridgeReading(const BridgeReading *reading, BridgeUnit unit, const BridgeAxes *axes,
                      BridgeMapped *mapped);

struct BridgeRecent {
    DWORD Stamp;                // milliseconds, any origin
    double X, Y;
};

// What the records of one sampler run carry over from one reading to the next.
struct BridgeRecordState {
    BridgeRecent Recent[BRIDGE_RECENT_LENGTH];
    DWORD Count;                // readings taken so far (the newest at (Count - 1) % length)
    double LastAverageX, LastAverageY;
    double LastVelocityX, LastVelocityY;
    DWORD LastStamp;
    DWORD LastMotion;           // stamp of the last reading over a threshold
    BOOL Moving;
};

void ResetBridgeRecord(BridgeRecordState *state);
// Adds a reading taken at `stamp` (not before the previous one) and fills the
// record that it makes.
void AddBridgeReading(BridgeRecordState *state, DWORD stamp, const BridgeMapped *reading,
                      SensorRecord *record);

// A value rounded to the nearest and held inside the field's range.
WORD ClampToWord(double value);
signed char ClampToTemperature(double value);
