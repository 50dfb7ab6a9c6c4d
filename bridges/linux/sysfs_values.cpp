// Reading the values of the kernel's sysfs files from their text: integers,
// decimals, the "(x,y)" tuples of the hard-disk protection drivers, mount matrices.
#include "sysfs_values.h"

// Parses in two layers. ReadInteger and ReadDecimal take one value and return the place after it,
// or NULL, so that tuples and matrices can chain them; the Parse functions check the separators
// and let OnlyEndLeft refuse leftovers. They parse into locals and write the caller's values only
// once the whole text has passed, so a failure leaves those untouched.
static const int MOST_DIGITS = 18;

static const char *SkipBlanks(const char *at)
{
    while (*at == ' ' || *at == '\t')
        at++;
    return at;
}

// The text after a value may hold blanks and one final newline, nothing else.
static BOOL OnlyEndLeft(const char *at)
{
    at = SkipBlanks(at);
    if (*at == '\n')
        at++;
    return *at == '\0';
}

static BOOL IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A signed integer of 32 bits; returns the text after it, or NULL.
static const char *ReadInteger(const char *at, LONG *value)
{
    at = SkipBlanks(at);
    BOOL negative = *at == '-';
    if (*at == '-' || *at == '+')
        at++;
    if (!IsDigit(*at))
        return NULL;
    LONGLONG magnitude = 0;
    for (; IsDigit(*at); at++) {
        magnitude = magnitude * 10 + (*at - '0');
        // Checked at each digit, so the 64-bit magnitude cannot overflow however long the text is.
        // 2147483648 passes here because its negative fits a LONG; the check after the loop
        // refuses it without a minus.
        if (magnitude > 2147483648LL)
            return NULL;
    }
    if (!negative && magnitude > 2147483647LL)
        return NULL;
    *value = static_cast<LONG>(negative ? -magnitude : magnitude);
    return at;
}

// A signed decimal; returns the text after it, or NULL.
static const char *ReadDecimal(const char *at, double *value)
{
    at = SkipBlanks(at);
    BOOL negative = *at == '-';
    if (*at == '-' || *at == '+')
        at++;
    double whole = 0.0;
    int digits = 0;
    for (; IsDigit(*at); at++, digits++)
        whole = whole * 10.0 + (*at - '0');
    if (*at == '.') {
        at++;
        double place = 0.1;
        for (; IsDigit(*at); at++, digits++, place /= 10.0)
            whole += (*at - '0') * place;
    }
    // Digits on both sides of the point count, leading zeros too: "0.009576806" has 10. ".5" and
    // "5." pass, while a lone "-" or "." has none and fails. An exponent is not read, so "1e3"
    // fails later at its "e".
    if (digits == 0 || digits > MOST_DIGITS)
        return NULL;
    *value = negative ? -whole : whole;
    return at;
}

BOOL ParseSysfsInteger(const char *text, LONG *value)
{
    LONG parsed;
    const char *at = ReadInteger(text, &parsed);
    if (at == NULL || !OnlyEndLeft(at))
        return FALSE;
    *value = parsed;
    return TRUE;
}

BOOL ParseSysfsDecimal(const char *text, double *value)
{
    double parsed;
    const char *at = ReadDecimal(text, &parsed);
    if (at == NULL || !OnlyEndLeft(at))
        return FALSE;
    *value = parsed;
    return TRUE;
}

BOOL ParseSysfsTuple(const char *text, LONG *values, int count)
{
    const char *at = SkipBlanks(text);
    if (*at != '(')
        return FALSE;
    at++;
    LONG parsed[3];
    // The local array has room for three values, so this bound must hold before the loop.
    if (count < 1 || count > 3)
        return FALSE;
    for (int i = 0; i < count; i++) {
        at = ReadInteger(at, &parsed[i]);
        if (at == NULL)
            return FALSE;
        at = SkipBlanks(at);
        // The closing parenthesis is due exactly after the last value: "(12,-3)" passes for a
        // count of 2 but fails for 3, where a second comma is expected.
        if (*at != (i + 1 < count ? ',' : ')'))
            return FALSE;
        at++;
    }
    if (!OnlyEndLeft(at))
        return FALSE;
    for (int i = 0; i < count; i++)
        values[i] = parsed[i];
    return TRUE;
}

BOOL ParseMountMatrix(const char *text, double matrix[9])
{
    double parsed[9];
    const char *at = text;
    for (int i = 0; i < 9; i++) {
        at = ReadDecimal(at, &parsed[i]);
        if (at == NULL)
            return FALSE;
        at = SkipBlanks(at);
        if (i == 8)
            break;
        // Semicolons follow the third and sixth values, commas the others; the ninth has left the
        // loop before this check.
        if (*at != (i % 3 == 2 ? ';' : ','))
            return FALSE;
        at++;
    }
    if (!OnlyEndLeft(at))
        return FALSE;
    for (int i = 0; i < 9; i++)
        matrix[i] = parsed[i];
    return TRUE;
}

BOOL MountMatrixUsable(const double matrix[9])
{
    for (int row = 0; row < 3; row++) {
        const double *r = matrix + 3 * row;
        double square = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
        // Comparing squares (0.25 to 4) spares the root, and the negated form refuses NaN as well.
        // A row "0.7071, 0.7071, 0" has a square of about 1.
        if (!(square >= MOUNT_MATRIX_ROW_SHORTEST * MOUNT_MATRIX_ROW_SHORTEST &&
              square <= MOUNT_MATRIX_ROW_LONGEST * MOUNT_MATRIX_ROW_LONGEST))
            return FALSE;
    }
    return TRUE;
}
