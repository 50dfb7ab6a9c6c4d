// The readout's text spelled once for the tests: labels and tails around a
// bracketed decimal, the numbers taken from the record's bytes by hand.
#include "support/readout_oracle.h"

#include "readout/readout.h"

namespace {

// Spells the readout's lines from a record without using the readout's own formatting, so that
// tests have something independent to compare with. Line numbers start at 1 and pick a row of
// lineTexts; ReadoutField decodes that row's bytes, ReadoutLineWith puts the number between label
// and tail, and ReadoutLines joins all lines in order.
struct LineText {
    const wchar_t *label;
    const wchar_t *tail;
    int offset, width;          // of the field shown, in the record; width 0 for x and y
    bool isSigned;
};

const LineText lineTexts[] = {
    {L"PresentState         ", L" 0:stable non-zero:unstable", 0, 4, true},
    {L"LatestRawAccelDataX  ", L"", 4, 2, false},
    {L"LatestRawAccelDataY  ", L"", 6, 2, false},
    {L"LatestAccelDataX     ", L" (average in 40ms)", 8, 2, false},
    {L"LatestAccelDataY     ", L" (average in 40ms)", 10, 2, false},
    {L"Temperature(\u6E29\u5EA6)    ", L"", 12, 1, true},   // 温度: temperature
    {L"LatestZeroG_X        ", L"", 14, 2, false},
    {L"LatestZeroG_Y        ", L"", 16, 2, false},
    {L"x    ", L"         ", 0, 0, false},
    {L"y    ", L"         ", 0, 0, false},
};
// The functions below index by line - 1 and take the last two rows for x and y, so rows and lines
// must agree in number and order.
static_assert(sizeof(lineTexts) / sizeof(lineTexts[0]) == READOUT_LINE_COUNT, "one text for each line");

std::wstring Decimal(long long number)
{
    // Negated as unsigned, since the smallest long long has no positive counterpart.
    unsigned long long magnitude = number < 0 ? 0ull - static_cast<unsigned long long>(number)
                                              : static_cast<unsigned long long>(number);
    std::wstring digits;
    // Runs at least once, so 0 gives "0".
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return number < 0 ? L"-" + digits : digits;
}

} // namespace

// For lines that show a record field; the x and y lines have width 0 and no bytes to read.
long long ReadoutField(const SensorRecord &record, int line)
{
    const LineText &t = lineTexts[line - 1];
    const BYTE *bytes = reinterpret_cast<const BYTE *>(&record);
    unsigned long long value = 0;
    // The lowest byte is stored first, so reading starts at the last: bytes 34 12 (hex) give
    // 0x1234.
    for (int k = t.width - 1; k >= 0; k--)
        value = (value << 8) | bytes[t.offset + k];
    unsigned long long signBit = 1ull << (8 * t.width - 1);
    // Two's complement by hand: a one-byte 0xFB is 251 with bit 0x80 set, so 251 - 256 = -5.
    if (t.isSigned && (value & signBit) != 0)
        return static_cast<long long>(value) - static_cast<long long>(signBit << 1);
    return static_cast<long long>(value);
}

std::wstring ReadoutLineWith(int line, long long number)
{
    const LineText &t = lineTexts[line - 1];
    return t.label + (L"[" + Decimal(number) + L"]") + t.tail;
}

std::vector<std::wstring> ReadoutLines(const SensorRecord &record, LONG x, LONG y)
{
    std::vector<std::wstring> lines;
    for (int line = 1; line <= READOUT_LINE_COUNT - 2; line++)
        lines.push_back(ReadoutLineWith(line, ReadoutField(record, line)));
    lines.push_back(ReadoutLineWith(READOUT_LINE_COUNT - 1, x));
    lines.push_back(ReadoutLineWith(READOUT_LINE_COUNT, y));
    return lines;
}

POINT ReadoutLinePlace(int line, LONG lineHeight)
{
    // The first line stands one line height below y = 20.
    POINT place = {15, 20 + line * lineHeight};
    return place;
}
