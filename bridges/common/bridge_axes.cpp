// The record's axes taken from the machine's: parsing and writing the mapping of
// TAMBRILO_SENSOR_AXES, and whether it fits the source.
#include "bridge_axes.h"

#include <strsafe.h>

// Turns mapping text such as "-y,x" into axis numbers and signs and back, with a letter's position
// in this string as its axis number both ways. Parsing takes one signed letter at a time and needs
// a comma, then the end of the text.
static const WCHAR AXIS_LETTERS[] = L"xyz";

void DefaultBridgeAxes(BridgeAxes *axes)
{
    axes->Source[0] = 0;
    axes->Source[1] = 1;
    axes->Sign[0] = 1;
    axes->Sign[1] = 1;
}

static LPCWSTR SkipBlanks(LPCWSTR at)
{
    while (*at == L' ' || *at == L'\t')
        at++;
    return at;
}

// One signed axis; returns the text after it, or NULL.
static LPCWSTR ParseOneAxis(LPCWSTR at, int *source, int *sign)
{
    at = SkipBlanks(at);
    *sign = 1;
    if (*at == L'+' || *at == L'-') {
        *sign = *at == L'-' ? -1 : 1;
        at++;
    }
    // Setting bit 0x20 folds X (0x58) to x (0x78); the terminator becomes a blank, which matches
    // no letter.
    WCHAR letter = static_cast<WCHAR>(*at | 0x20);
    for (int axis = 0; axis < 3; axis++) {
        if (letter == AXIS_LETTERS[axis]) {
            *source = axis;
            return SkipBlanks(at + 1);
        }
    }
    return NULL;
}

BOOL ParseBridgeAxes(LPCWSTR text, BridgeAxes *axes)
{
    // Filled apart from the caller's axes, which keep their earlier values when the text is
    // refused halfway.
    BridgeAxes parsed;
    LPCWSTR at = ParseOneAxis(text, &parsed.Source[0], &parsed.Sign[0]);
    if (at == NULL || *at != L',')
        return FALSE;
    at = ParseOneAxis(at + 1, &parsed.Source[1], &parsed.Sign[1]);
    if (at == NULL || *at != L'\0' || parsed.Source[0] == parsed.Source[1])
        return FALSE;
    *axes = parsed;
    return TRUE;
}

void FormatBridgeAxes(const BridgeAxes *axes, LPWSTR text, DWORD capacity)
{
    // Source indexes the letters unchecked, so it must be 0 to 2.
    StringCchPrintfW(text, capacity, L"%s%c,%s%c", axes->Sign[0] < 0 ? L"-" : L"",
                     AXIS_LETTERS[axes->Source[0]], axes->Sign[1] < 0 ? L"-" : L"",
                     AXIS_LETTERS[axes->Source[1]]);
}

BOOL BridgeAxesFit(const BridgeAxes *axes, DWORD axisCount)
{
    // With two axes, "x,z" gives Source 2 and fails.
    return static_cast<DWORD>(axes->Source[0]) < axisCount && static_cast<DWORD>(axes->Source[1]) < axisCount;
}
