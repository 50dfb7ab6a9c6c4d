// Devices that read slowly: a reading that waits for a fresh sample only once,
// the device's rate from its file, and the rate to raise a slow one to.
#include "slow_devices.h"

#include "bridge_advice.h"
#include "bridge_interface.h"
#include "bridge_source.h"
#include "sysfs_values.h"

#include <strsafe.h>

// Decides which axes of a slow device one reading covers, and turns its rate into advice. After
// StartAxisRounds, each reading calls FirstAxisOfReading once, then NextAxisOfReading after each
// axis read until it answers -1; the caller's AxisRound carries the place and the known axes
// between readings. The rate functions keep no state.
void StartAxisRounds(AxisRound *round, int count)
{
    round->Count = count < 1 ? 1 : (count > 3 ? 3 : count);
    round->First = 0;
    round->Done = 0;
    round->Known = 0;
}

int FirstAxisOfReading(AxisRound *round)
{
    round->Done = 0;
    return round->First;
}

int NextAxisOfReading(AxisRound *round, int axis, BOOL waited)
{
    DWORD all = (1u << round->Count) - 1;
    round->Known |= 1u << axis;
    round->Done++;
    int next = (axis + 1) % round->Count;
    // Until every axis has a value a wait does not end the reading. After that, with three axes
    // and a start at 1, a quick axis 1 and a waiting axis 2 end it, and the next starts at 0.
    if (round->Done >= round->Count || (waited && round->Known == all)) {
        round->First = next;
        return -1;
    }
    return next;
}

DWORD DeviceRateFrom(double value)
{
    // Written as a negation so that NaN counts as no rate too.
    if (!(value > 0.0))
        return 0;
    // A rate such as 0.781 would be cut to 0, which means none.
    if (value < 1.0)
        return 1;
    return value > 1000.0 ? 1000 : static_cast<DWORD>(value);
}

BOOL ChooseRaisedRate(const char *available, double wanted, double *rate)
{
    double lowestAbove = 0.0;
    double highest = 0.0;
    int count = 0;
    for (const char *at = available;;) {
        while (*at == ' ' || *at == '\t' || *at == '\n')
            at++;
        if (*at == '\0')
            break;
        char token[32];
        int length = 0;
        for (; *at != '\0' && *at != ' ' && *at != '\t' && *at != '\n'; at++) {
            if (length == 31)
                return FALSE;
            token[length++] = *at;
        }
        token[length] = '\0';
        double value;
        if (!ParseSysfsDecimal(token, &value) || !(value > 0.0))
            return FALSE;
        count++;
        if (value > highest)
            highest = value;
        // Zero can stand for "none yet" because only positive rates get here. From "0.781 1.563
        // 100", a wanted 1 gives 1.563, and a wanted 200 falls back to the highest, 100.
        if (value >= wanted && (lowestAbove == 0.0 || value < lowestAbove))
            lowestAbove = value;
    }
    if (count == 0)
        return FALSE;
    *rate = lowestAbove != 0.0 ? lowestAbove : highest;
    return TRUE;
}

void FormatRateAdvice(DWORD rateHz, LPCWSTR ratePath, double raiseTo, BridgeAdvice *advice)
{
    ClearBridgeAdvice(advice);
    // The advice is already cleared here, so a fast enough device keeps none from an earlier call.
    if (rateHz >= BRIDGE_LOWEST_RATE_HZ)
        return;
    WCHAR to[32], now[16];
    StringCchPrintfW(to, 32, L"%g", raiseTo);
    StringCchPrintfW(now, 16, L"%lu", static_cast<unsigned long>(rateHz));
    SetBridgeAdvice(advice, BRIDGE_ADVICE_LINUX_RAISE_RATE, BRIDGE_ADVICE_TEXT_LINUX_RAISE_RATE, now, to, ratePath);
    AddBridgeAdviceArgument(advice, BRIDGE_ADVICE_ARG_RATE, now);
    AddBridgeAdviceArgument(advice, BRIDGE_ADVICE_ARG_TO, to);
    AddBridgeAdviceArgument(advice, BRIDGE_ADVICE_ARG_FILE, ratePath);
}
