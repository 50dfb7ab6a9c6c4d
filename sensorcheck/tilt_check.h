// sensorcheck --tilt: the user holds the machine level, then lowers its right
// side, then its front edge; the check says which way the window would go and the fix.
#pragma once

#include "../bridges/common/bridge_axes.h"
#include "../bridges/common/bridge_interface.h"
#include "../program/sensor/sensor_library.h"
#include "check_description.h"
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

// The variable through which the Linux launcher names the settings file that
// it reads at every start (NAME=value lines), where the axes setting is kept.
const WCHAR SETTINGS_FILE_VARIABLE[] = L"TAMBRILO_SETTINGS_FILE";

// A sensor lies flat when the level pose reads less than half a g on x and y;
// one that reads more sits in the lid (the display) or on edge, where gravity
// pulls on an axis that a tilt of the base should move.
const LONG TILT_HALF_G = 78;

// TRUE when the last TILT_SETTLE_SAMPLES of the `count` readings have settled.
BOOL ReadingsSettled(const LONG *x, const LONG *y, DWORD count);

// How one tilt read, judged against what it must do: the right side lower
// makes y grow, the front edge lower makes x grow.
enum TiltVerdict {
    TILT_RIGHT,             // on its axis, with its sign
    TILT_REVERSED,          // on its axis, the other way
    TILT_SWAPPED,           // on the other axis
    TILT_TOO_SMALL,         // neither axis changed by TILT_LEAST_CHANGE
    TILT_UNCLEAR,           // both axes changed alike
    TILT_UNSETTLED,         // the readings did not settle
    TILT_NOT_JUDGED,        // the front edge's, for a sensor that does not lie flat
};

// One settled pose: the calibrated x and y as the program computes them, or
// not settled.
struct TiltPose {
    BOOL Settled;
    LONG X;
    LONG Y;
};

struct TiltJudgement {
    BOOL Flat;              // the level pose reads under TILT_HALF_G on x and y (or did not settle)
    TiltVerdict Side;       // right side lower
    TiltVerdict Front;      // front edge lower; TILT_NOT_JUDGED where the sensor does not lie flat
    // Both tilts seen, each on an axis of its own (for a sensor that does not
    // lie flat, the side tilt seen): the mapping that makes them right, taken
    // from the axes in use.
    BOOL Correctable;
    BridgeAxes Correction;
};
void JudgeTilts(const TiltPose *level, const TiltPose *side, const TiltPose *front, const BridgeAxes *inUse,
                TiltJudgement *judgement);

// What the console program lends the tilt check: its output (a finding is
// wrapped under its label, a live line written over the last) and its calls
// into the library, guarded as the plain check's are (the record's guard, the
// fenced description buffer, the watchdog and the crash report).
struct TiltConsole {
    void (*Write)(LPCWSTR text);
    void (*Report)(LPCWSTR label, LPCWSTR text);
    void (*Live)(LPCWSTR text, BOOL keep);
    // One sample call; *overran when the library wrote past the record.
    LONG (*Sample)(SensorRecord *record, BOOL *overran);
    // The bridge's description as read, or NULL for a library without one.
    const BridgeWords *(*Describe)(void);
    BOOL IsConsole;         // the text goes to a console, where a line can be written over
};

// TRUE when the standard input is a console that a key press can come from.
BOOL TiltConsoleAttached(void);
// The guided check, with the library loaded; what it found as an exit code.
CheckExit RunTiltCheck(const TiltConsole *console);
