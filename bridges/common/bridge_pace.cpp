// How often the sampler reads a source and how old a reading may grow before
// it is handed out no more: both follow the device's own pace.
#include "bridge_pace.h"

#include "bridge_source.h"

DWORD BridgeReadRateHz(DWORD deviceHz)
{
    if (deviceHz < BRIDGE_LOWEST_RATE_HZ)
        return BRIDGE_LOWEST_RATE_HZ;
    if (deviceHz > BRIDGE_HIGHEST_RATE_HZ)
        return BRIDGE_HIGHEST_RATE_HZ;
    return deviceHz;
}

DWORD BridgeStaleAfterMs(DWORD deviceHz, DWORD readingMs)
{
    DWORD period = deviceHz != 0 ? 1000 / deviceHz : 0;
    DWORD pace = period > readingMs ? period : readingMs;
    if (pace > BRIDGE_LONGEST_PERIOD_MS)
        pace = BRIDGE_LONGEST_PERIOD_MS;
    DWORD stale = BRIDGE_STALE_PERIODS * pace;
    return stale > BRIDGE_STALE_AFTER_MS ? stale : BRIDGE_STALE_AFTER_MS;
}
