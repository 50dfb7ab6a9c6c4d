// How often the sampler reads a source and how old a reading may grow before
// it is handed out no more: both follow the device's own pace.
#pragma once

#include <windows.h>

// A reading of a fast device is stale after this long: the device stalled or went away.
const DWORD BRIDGE_STALE_AFTER_MS = 500;
// A slow one's only after this many of its periods, the time that its last
// reading took counting as one where that was longer.
const DWORD BRIDGE_STALE_PERIODS = 3;
// Longer periods count as this long, so that a stall always shows in the end.
const DWORD BRIDGE_LONGEST_PERIOD_MS = 10000;

// The sampler's readings a second for a device that gives `deviceHz` (0 when
// it gives no rate): the device's, held to the sampler's limits.
DWORD BridgeReadRateHz(DWORD deviceHz);
// Milliseconds after which a reading is stale, for a device of `deviceHz`
// (0: no rate of its own) whose last reading took `readingMs`.
DWORD BridgeStaleAfterMs(DWORD deviceHz, DWORD readingMs);
