// Tilt-follow: slides the main window sideways by the calibrated y value, within
// the desktop's left edge and short of running on past its right edge.
#pragma once

#include <windows.h>
// TILT_DEAD_ZONE and TiltMovesWindow, the rule for when the window moves.
#include "../sensor/sensor_rules.h"

// The left edge that a move by y gives, from the window's rectangle and the
// desktop's right edge: clamped at 0, and no step right once the window's
// right edge is past the desktop's.
LONG TiltedLeft(const RECT *rect, LONG desktopRight, LONG y);

void FollowTilt(HWND hWnd, LONG y);
