// Reading the values of the kernel's sysfs files from their text: integers,
// decimals, the "(x,y)" tuples of the hard-disk protection drivers, mount matrices.
#pragma once

#include <windows.h>

// Each takes the file's whole text, NUL-terminated, with the kernel's trailing
// newline or none, and fails on anything else, blanks around the value aside.

// A decimal integer that fits 32 bits.
BOOL ParseSysfsInteger(const char *text, LONG *value);
// A decimal such as IIO's scales ("0.009576806", "-2", "1.5"); up to 18 digits.
BOOL ParseSysfsDecimal(const char *text, double *value);
// "(a,b)" or "(a,b,c)": exactly `count` integers of 32 bits in parentheses.
BOOL ParseSysfsTuple(const char *text, LONG *values, int count);
// "a, b, c; d, e, f; g, h, i": nine decimals, row by row.
BOOL ParseMountMatrix(const char *text, double matrix[9]);
// A mount matrix turns the sensor's axes, so each row is 1 long; a rounded
// one ("0.7071") comes close. A row far shorter loses an axis (all zeros
// the most), one far longer makes every reading the record's end.
const double MOUNT_MATRIX_ROW_SHORTEST = 0.5;
const double MOUNT_MATRIX_ROW_LONGEST = 2.0;
// FALSE when a row's length is outside those bounds.
BOOL MountMatrixUsable(const double matrix[9]);
