// The parsing of TAMBRILO_SENSOR_SOURCE's text on the kinds' names alone, apart
// from the drivers and their files, so that the fuzz build takes it as it is.
#include "source_choice.h"

BOOL ParseSourceText(LPCWSTR text, const LPCWSTR names[], int count, int iioKind, int *kind, int *device)
{
    *device = -1;
    if (lstrcmpiW(text, L"auto") == 0) {
        *kind = SOURCE_CHOICE_AUTO;
        return TRUE;
    }
    for (int i = 0; i < count; i++) {
        if (lstrcmpiW(text, names[i]) == 0) {
            *kind = i;
            return TRUE;
        }
    }
    static const WCHAR DEVICE[] = L"iio:device";
    const int prefix = sizeof(DEVICE) / sizeof(DEVICE[0]) - 1;
    // A shorter text is no device, and its prefix's compare would read past its end.
    if (lstrlenW(text) < prefix ||
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text, prefix, DEVICE, prefix) != CSTR_EQUAL)
        return FALSE;
    LPCWSTR digits = text + prefix;
    int number = 0;
    int digitCount = 0;
    for (; *digits >= L'0' && *digits <= L'9' && digitCount < 3; digits++, digitCount++)
        number = number * 10 + (*digits - L'0');
    if (digitCount == 0 || *digits != L'\0' || number >= IIO_DEVICE_LIMIT)
        return FALSE;
    *kind = iioKind;
    *device = number;
    return TRUE;
}
