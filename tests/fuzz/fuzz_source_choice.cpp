// Fuzz target: TAMBRILO_SENSOR_SOURCE's parsing on any text, on the bridge's
// table of kinds and on others; what it answers is checked against the text.
#include "source_choice.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

// Whether the first length characters of a and b are the same, ASCII's case
// aside (the accepted texts are ASCII), or both end together before.
static bool SameCaseAside(const WCHAR *a, const WCHAR *b, int length)
{
    for (int i = 0; i < length; i++) {
        WCHAR x = a[i] >= L'A' && a[i] <= L'Z' ? a[i] - L'A' + L'a' : a[i];
        WCHAR y = b[i] >= L'A' && b[i] <= L'Z' ? b[i] - L'A' + L'a' : b[i];
        if (x != y)
            return false;
        if (x == L'\0')
            return true;
    }
    return true;
}

// Whether the text is "iio:device" and 1 to 3 digits below IIO_DEVICE_LIMIT, and its number.
static bool DeviceText(const std::vector<WCHAR> &text, int *number)
{
    const int prefix = 10;
    int length = static_cast<int>(text.size()) - 1;
    if (length < prefix + 1 || length > prefix + 3 || !SameCaseAside(text.data(), L"iio:device", prefix))
        return false;
    *number = 0;
    for (int i = prefix; i < length; i++) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        *number = *number * 10 + (text[i] - L'0');
    }
    return *number < IIO_DEVICE_LIMIT;
}

static void Check(const std::vector<WCHAR> &text, const LPCWSTR names[], int count, int iioKind)
{
    int kind = 99;
    int device = 99;
    BOOL accepted = ParseSourceText(text.data(), names, count, iioKind, &kind, &device);
    // The whole text with its NUL, which a name's must meet.
    int length = static_cast<int>(text.size());
    int named = SameCaseAside(text.data(), L"auto", length) ? SOURCE_CHOICE_AUTO : count;
    for (int i = 0; i < count && named == count; i++) {
        if (SameCaseAside(text.data(), names[i], length))
            named = i;
    }
    int number = -1;
    bool deviceText = DeviceText(text, &number);
    if (named != count) {
        if (!accepted || kind != named || device != -1)
            abort();
    } else if (deviceText) {
        if (!accepted || kind != iioKind || device != number || device < 0 || device >= IIO_DEVICE_LIMIT)
            abort();
    } else if (accepted) {
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The text up to its first NUL, in a block of just its size, so that a read past its end shows;
    // each byte one character, as the variable's Latin-1 letters would be.
    size_t length = strnlen(reinterpret_cast<const char *>(data), size);
    std::vector<WCHAR> text(length + 1, L'\0');
    for (size_t i = 0; i < length; i++)
        text[i] = data[i];
    static const LPCWSTR BRIDGE[] = {L"hdaps", L"applesmc", L"lis3lv02d", L"iio"};
    static const LPCWSTR OTHER[] = {L"iio", L"auto", L"Hdaps", L""};
    Check(text, BRIDGE, 4, 3);
    Check(text, OTHER, 4, 0);
    Check(text, NULL, 0, 0);
    return 0;
}
