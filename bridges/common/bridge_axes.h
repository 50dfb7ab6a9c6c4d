// The record's axes taken from the machine's: which axis of the machine feeds the
// record's X and Y, and with which sign, as TAMBRILO_SENSOR_AXES gives it.
#pragma once

#include <windows.h>

const WCHAR BRIDGE_AXES_VARIABLE[] = L"TAMBRILO_SENSOR_AXES";
// Room for the longest mapping text ("-x,-y") and its terminator.
const DWORD BRIDGE_AXES_TEXT_LENGTH = 8;

struct BridgeAxes {
    int Source[2];          // the machine's axis (0 = X, 1 = Y, 2 = Z) for the record's X and Y
    int Sign[2];            // +1 or -1
};

// The machine's X and Y as they are.
void DefaultBridgeAxes(BridgeAxes *axes);
// Two axes of x, y, z, each with an optional sign, apart by a comma ("x,y",
// "-y,x", " +x , -z "); FALSE for anything else, the same axis twice included.
BOOL ParseBridgeAxes(LPCWSTR text, BridgeAxes *axes);
// As ParseBridgeAxes reads it back, e.g. "-y,x".
void FormatBridgeAxes(const BridgeAxes *axes, LPWSTR text, DWORD capacity);
// FALSE when the mapping names Z and the source has only X and Y.
BOOL BridgeAxesFit(const BridgeAxes *axes, DWORD axisCount);
