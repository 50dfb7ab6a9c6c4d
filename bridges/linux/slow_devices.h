// Devices that read slowly: a reading that waits for a fresh sample only once,
// the device's rate from its file, and the rate to raise a slow one to.
#pragma once

#include <windows.h>

#include "bridge_problem.h"
#include "linux_files.h"

// A read that took this long waited for the device: the other axes keep
// their earlier values until the next reading.
const DWORD SLOW_READ_MS = 20;

// Which axes a reading reads. Every axis until each has a value; after that,
// in turn from where the last reading stopped, up to and including the first
// read that waited.
struct AxisRound {
    int Count;              // the device's axes, 1 to 3
    int First;              // where the next reading starts
    int Done;               // axes read in this reading
    DWORD Known;            // bit per axis read since the opening
};

void StartAxisRounds(AxisRound *round, int count);
// Begins a reading: the axis to read first.
int FirstAxisOfReading(AxisRound *round);
// After `axis` was read (`waited` when that took SLOW_READ_MS or more): the
// next axis to read, or -1 when the reading is complete.
int NextAxisOfReading(AxisRound *round, int axis, BOOL waited);

// The rate that a rate file's value says, in whole readings a second: 0 for
// none (0 Hz, or a negative value), at least 1 for any positive rate.
DWORD DeviceRateFrom(double value);

// From a `sampling_frequency_available` text ("0.781 1.563 ... 100"), the
// lowest rate of at least `wanted`, else the highest; FALSE when the text
// is no list of positive rates.
BOOL ChooseRaisedRate(const char *available, double wanted, double *rate);

// The advice for a device slower than the sampler's lowest rate (`rateHz`, 0
// for none), whose rate is in the file at `ratePath`; `raiseTo` is the rate
// to name. None for a device that is fast enough.
void FormatRateAdvice(DWORD rateHz, LPCWSTR ratePath, double raiseTo, BridgeAdvice *advice);
