// What the sensor check reads from a bridge's description: which bridge it
// is, what its source can know, and its advice.
#pragma once

#include "../bridges/common/bridge_axes.h"
#include "../bridges/common/bridge_interface.h"
#include "advice_key.h"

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

// Where the source sits, by the description's location line.
enum SourceLocation { LOCATION_UNSAID, LOCATION_BASE, LOCATION_DISPLAY };

// Room for one line's value that the check keeps, terminator included.
const DWORD DESCRIPTION_VALUE_LENGTH = 512;

// A description read once, into what the check, --tilt, --describe and the
// result take from it; each text printable (see PrintableLine), empty where
// the description does not say it.
struct BridgeWords {
    LibraryKind Kind;
    WCHAR Name[DESCRIPTION_VALUE_LENGTH];       // the first line, up to a ':' and a problem after it
    WCHAR Source[DESCRIPTION_VALUE_LENGTH];     // the second line, without its "source: " label
    SourceTraits Traits;
    SourceLocation Location;
    BridgeAxes Axes;                            // the axes it says it uses (the default where it does not)
    BOOL AxesKnown;                             // FALSE where a bridge's axes line is missing or cannot be read
    WCHAR Problem[DESCRIPTION_VALUE_LENGTH];    // the last problem; empty for "none"
    WCHAR KeyLine[DESCRIPTION_VALUE_LENGTH];    // the advice key line's text, as it is
    AdviceKey Key;                              // read from it; an empty Key where it cannot be
    // What to do: the check's own words for a key it knows and whose
    // arguments it can use, in the language of Say, else the advice line's
    // sentence; empty for none.
    WCHAR Advice[BRIDGE_DESCRIPTION_LENGTH];
};

// The words of a description (NULL: the library has none).
void ReadBridgeWords(LPCWSTR description, BridgeWords *words);
// A resolution as the line gives it: digits with at most one '.', up to
// RESOLUTION_LIMIT; FALSE for anything else.
const double RESOLUTION_LIMIT = 100000.0;
BOOL ParseResolution(LPCWSTR text, int length, double *counts);
