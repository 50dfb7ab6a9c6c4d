// sensorcheck --tilt: the user holds the machine level, then lowers its right
// side, then its front edge; the check says which way the window would go and the fix.
#pragma once

#include "../bridges/common/bridge_axes.h"
#include "../bridges/common/bridge_interface.h"
#include "../program/sensor/sensor_library.h"
#include "messages.h"
#include "sensorcheck.h"

// A pose's readings have settled when the last TILT_SETTLE_SAMPLES averaged X
// and Y values each stay within TILT_SETTLE_COUNTS of one another (largest
// minus smallest): a second of a machine held still, at the program's pace.
const DWORD TILT_SETTLE_SAMPLES = 10;
const LONG TILT_SETTLE_COUNTS = 4;
// How long a pose may take to settle before the check says it did not.
const DWORD TILT_SETTLE_LIMIT_MS = 15000;
// A tilt shows when the axis that it moves changed from level by at least this
// much (about 0.1 g at 156 counts a g: some 6 degrees) and by at least twice
// as much as the other axis.
const LONG TILT_LEAST_CHANGE = 15;

// TRUE when the last TILT_SETTLE_SAMPLES of the `count` readings have settled.
BOOL ReadingsSettled(const LONG *x, const LONG *y, DWORD count);

// The library at the path, as its description's first line names it.
enum TiltSource {
    TILT_SOURCE_OTHER,              // no TAMBRILO bridge: its own settings fix its axes
    TILT_SOURCE_LINUX_BRIDGE,
    TILT_SOURCE_WINDOWS_BRIDGE,
};
// The source, and the axes it says it uses (`axes:`; the default where it
// gives none). *axesKnown is FALSE for a bridge whose axes line cannot be read.
TiltSource SourceOfDescription(LPCWSTR description, BridgeAxes *axes, BOOL *axesKnown);

// How one tilt read, judged against what it must do: the right side lower
// makes y grow, the front edge lower makes x grow.
enum TiltVerdict {
    TILT_RIGHT,             // on its axis, with its sign
    TILT_REVERSED,          // on its axis, the other way
    TILT_SWAPPED,           // on the other axis
    TILT_TOO_SMALL,         // neither axis changed by TILT_LEAST_CHANGE
    TILT_UNCLEAR,           // both axes changed alike
    TILT_UNSETTLED,         // the readings did not settle
};

// One settled pose: the calibrated x and y as the program computes them, or
// not settled.
struct TiltPose {
    BOOL Settled;
    LONG X;
    LONG Y;
};

struct TiltJudgement {
    TiltVerdict Side;       // right side lower
    TiltVerdict Front;      // front edge lower
    // Both tilts seen, each on an axis of its own: the mapping that makes both
    // right, taken from the axes in use.
    BOOL Correctable;
    BridgeAxes Correction;
};
void JudgeTilts(const TiltPose *level, const TiltPose *side, const TiltPose *front, const BridgeAxes *inUse,
                TiltJudgement *judgement);

// What the console program lends the tilt check: its output (a finding is
// wrapped under its label) and the marks around each call into the library,
// which its watchdog and crash report read.
struct TiltConsole {
    void (*Write)(LPCWSTR text);
    void (*Report)(LPCWSTR label, LPCWSTR text);
    void (*Enter)(MessageKey what);
    void (*Leave)(void);
    BOOL IsConsole;         // the text goes to a console, where a line can be written over
};

// TRUE when the standard input is a console that a key press can come from.
BOOL TiltConsoleAttached(void);
// The guided check, with the library loaded; what it found as an exit code.
CheckExit RunTiltCheck(const TiltConsole *console, PFN_GET_ACCELEROMETER_DATA sample,
                 PFN_TAMBRILO_SENSOR_DESCRIBE describe);
