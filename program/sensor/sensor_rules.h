// The program's two rules on the samples, which the sensor check judges by
// too: the calibration on the first sample, and the tilt-follow's dead zone.
#pragma once

#include "sensor_library.h"

// The offsets are minus the first sample's zero-g references, each read as
// unsigned 16 bits: from -65535 to 0.
inline void TakeCalibration(const SensorRecord *first, LONG *offsetX, LONG *offsetY)
{
    *offsetX = -static_cast<LONG>(first->LatestZeroG_X);
    *offsetY = -static_cast<LONG>(first->LatestZeroG_Y);
}

// A sample's calibrated x and y: its averaged values plus the offsets.
inline void CalibrateSample(const SensorRecord *sample, LONG offsetX, LONG offsetY, LONG *x, LONG *y)
{
    *x = static_cast<LONG>(sample->LatestAccelDataX) + offsetX;
    *y = static_cast<LONG>(sample->LatestAccelDataY) + offsetY;
}

// |y| up to this leaves the window alone.
const LONG TILT_DEAD_ZONE = 2;

// Whether the tilt-follow moves the window for this calibrated y.
inline BOOL TiltMovesWindow(LONG y)
{
    return y < -TILT_DEAD_ZONE || y > TILT_DEAD_ZONE;
}
