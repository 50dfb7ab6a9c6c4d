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
// FALSE when a row is all zeros: such a matrix loses an axis.
BOOL MountMatrixUsable(const double matrix[9]);
