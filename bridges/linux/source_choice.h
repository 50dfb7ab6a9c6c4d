// The parsing of TAMBRILO_SENSOR_SOURCE's text on the kinds' names alone, apart
// from the drivers and their files, so that the fuzz build takes it as it is.
#pragma once

#include <windows.h>

// IIO devices are looked for as iio:device0 up to this number, exclusive.
const int IIO_DEVICE_LIMIT = 32;
// The kind that "auto" answers: the first one found.
const int SOURCE_CHOICE_AUTO = -1;

// "auto" (*kind SOURCE_CHOICE_AUTO), one of the count names (*kind its index),
// both case aside, or "iio:deviceN" with N of 1 to 3 digits below
// IIO_DEVICE_LIMIT (*kind iioKind, *device N); *device is -1 but for the last.
// FALSE for any other text.
BOOL ParseSourceText(LPCWSTR text, const LPCWSTR names[], int count, int iioKind, int *kind, int *device);
