// What the sensor check reads from a bridge's description: which bridge it
// is, what its source can know, and its advice.
#pragma once

#include "../bridges/common/bridge_interface.h"

// The library at the path: one without a description (the sensor's own), the
// project's two bridges by the name on their first line, or another bridge.
enum LibraryKind { LIBRARY_UNDESCRIBED, LIBRARY_BRIDGE_LINUX, LIBRARY_BRIDGE_WINDOWS, LIBRARY_BRIDGE_OTHER };

enum SourceTemperature { TEMPERATURE_UNSAID, TEMPERATURE_GIVEN, TEMPERATURE_NONE };
enum SourceAtRest { AT_REST_UNSAID, AT_REST_NOISY, AT_REST_MAY_HOLD_STILL };

// What the source can know, from the description's capability lines; a line
// that is missing or that the check cannot read is "unsaid", judged as the
// sensor's own library is.
struct SourceTraits {
    SourceTemperature Temperature;
    double Resolution;      // the smallest step in record counts; 0 when unsaid
    SourceAtRest AtRest;
};
const SourceTraits UNSAID_TRAITS = {TEMPERATURE_UNSAID, 0.0, AT_REST_UNSAID};

struct BridgeWords {
    LibraryKind Kind;
    SourceTraits Traits;
    WCHAR Advice[BRIDGE_DESCRIPTION_LENGTH];    // the advice line's text, printable; empty for none
};

// The words of a description (NULL: the library has none).
void ReadBridgeWords(LPCWSTR description, BridgeWords *words);
// A resolution as the line gives it: digits with at most one '.', up to
// RESOLUTION_LIMIT; FALSE for anything else.
const double RESOLUTION_LIMIT = 100000.0;
BOOL ParseResolution(LPCWSTR text, int length, double *counts);
