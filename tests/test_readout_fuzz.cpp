// The readout's text under many samples: boundary and random records through every
// line, against the oracle that reads the record's bytes and spells the lines itself.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <string>

#include "readout/readout.h"
#include "support/readout_oracle.h"
#include "support/test_support.h"

namespace {

const unsigned FUZZ_SEED = 0x2C1B3F4Du;
const int RANDOM_RECORDS = 100000;
// The longest line there can be: line 1 with -2147483648.
const int LONGEST_LINE = 61;
const int GUARD_UNITS = 16;
const wchar_t UNWRITTEN = 0xFDFD;

// Every line the formatter may be asked for: the ten, and some that do not exist.
const int askedLines[] = {INT_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, INT_MAX};

// A sample as the library's bytes, and the calibration it is shown with.
struct RawSample {
    BYTE bytes[sizeof(SensorRecord)];
    LONG offsetX, offsetY;
};

// The number on each line, from the bytes alone: the calibrated x and y are
// the averages as the oracle reads them plus the offsets.
void OracleNumbers(const RawSample &s, long long numbers[READOUT_LINE_COUNT])
{
    SensorRecord record;
    memcpy(&record, s.bytes, sizeof(record));
    for (int line = 1; line <= READOUT_LINE_COUNT - 2; line++)
        numbers[line - 1] = ReadoutField(record, line);
    numbers[8] = numbers[3] + s.offsetX;
    numbers[9] = numbers[4] + s.offsetY;
}

std::string Describe(const RawSample &s)
{
    std::string text = "record bytes";
    for (BYTE b : s.bytes) {
        char hex[4];
        snprintf(hex, sizeof(hex), " %02X", b);
        text += hex;
    }
    return text + ", offsets " + std::to_string(s.offsetX) + ", " + std::to_string(s.offsetY);
}

// The formatter's buffer and the units behind it, all UNWRITTEN between calls.
wchar_t written[READOUT_TEXT_LENGTH + GUARD_UNITS];

// Runs every asked line of one sample; on the first one that differs from the
// oracle, says how and returns false.
bool FormatsLikeTheOracle(const RawSample &s, std::string *failure)
{
    long long numbers[READOUT_LINE_COUNT];
    OracleNumbers(s, numbers);
    SensorRecord record;
    memcpy(&record, s.bytes, sizeof(record));
    // As the paint computes them.
    LONG x = static_cast<LONG>(record.LatestAccelDataX) + s.offsetX;
    LONG y = static_cast<LONG>(record.LatestAccelDataY) + s.offsetY;

    for (int line : askedLines) {
        std::wstring expected;
        if (line >= 1 && line <= READOUT_LINE_COUNT) {
            long long number = numbers[line - 1];
            if (number < INT_MIN || number > INT_MAX) {
                *failure = "the oracle's number " + std::to_string(number) + " does not fit in an int";
                return false;
            }
            expected = ReadoutLineWith(line, number);
        }
        int expectedLength = static_cast<int>(expected.size());

        int length = FormatReadoutLine(written, line, &record, x, y);

        auto where = [&] { return "line " + std::to_string(line) + " of " + Describe(s) + ": "; };
        size_t terminator = wcsnlen(written, READOUT_TEXT_LENGTH);
        if (terminator == READOUT_TEXT_LENGTH) {
            *failure = where() + "no terminator within the buffer";
            return false;
        }
        if (std::wstring(written, terminator) != expected) {
            *failure = where() + "\"" + Narrow(std::wstring(written, terminator)) + "\", expected \"" +
                       Narrow(expected) + "\"";
            return false;
        }
        if (length != expectedLength) {
            *failure = where() + "returned " + std::to_string(length) + " for a " + std::to_string(expectedLength) +
                       "-unit text";
            return false;
        }
        if (length > LONGEST_LINE) {
            *failure = where() + std::to_string(length) + " units, longer than any line can be";
            return false;
        }
        for (int k = length + 1; k < READOUT_TEXT_LENGTH + GUARD_UNITS; k++) {
            if (written[k] != UNWRITTEN) {
                *failure = where() + "unit " + std::to_string(k) + " written, " +
                           (k < READOUT_TEXT_LENGTH ? "past the terminator" : "past the buffer");
                return false;
            }
        }
        wmemset(written, UNWRITTEN, length + 1);
    }
    return true;
}

// xorshift32: the same records on every run and every platform.
unsigned NextRandom(unsigned *state)
{
    unsigned v = *state;
    v ^= v << 13;
    v ^= v >> 17;
    v ^= v << 5;
    return *state = v;
}

void FillRandom(BYTE *bytes, size_t count, unsigned *state)
{
    for (size_t k = 0; k < count; k++)
        bytes[k] = static_cast<BYTE>(NextRandom(state) >> 24);
}

// Minus a zero-g reference, as the calibration sets it.
LONG RandomOffset(unsigned *state)
{
    return -static_cast<LONG>(NextRandom(state) % 65536);
}

void PutLittleEndian(BYTE *bytes, int offset, int width, unsigned value)
{
    for (int k = 0; k < width; k++)
        bytes[offset + k] = static_cast<BYTE>(value >> (8 * k));
}

class ReadoutFuzz : public ::testing::Test {
protected:
    void SetUp() override { wmemset(written, UNWRITTEN, READOUT_TEXT_LENGTH + GUARD_UNITS); }
};

// Each field at the edges of its width and its sign, alone among random fields
// and all together, under each kind of calibration offset.
TEST_F(ReadoutFuzz, BoundaryRecordsMatchTheOracle)
{
    const struct {
        int offset, width;
    } fields[] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 1}, {14, 2}, {16, 2}};
    const unsigned edges[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    unsigned state = FUZZ_SEED;
    SCOPED_TRACE(::testing::Message() << "seed 0x" << std::hex << FUZZ_SEED);

    int records = 0;
    for (unsigned edge : edges) {
        // One field at the edge (-1), or every field that can hold it (8).
        for (int only = -1; only < 8; only++) {
            RawSample s;
            FillRandom(s.bytes, sizeof(s.bytes), &state);
            bool placed = false;
            for (int f = 0; f < 8; f++) {
                bool fits = fields[f].width == 4 || edge < (1u << (8 * fields[f].width));
                if (fits && (only == -1 || only == f)) {
                    PutLittleEndian(s.bytes, fields[f].offset, fields[f].width, edge);
                    placed = true;
                }
            }
            if (!placed)
                continue;
            for (int kx = 0; kx < 4; kx++) {
                for (int ky = 0; ky < 4; ky++) {
                    const LONG fixedOffsets[] = {0, -1, -65535};
                    s.offsetX = kx < 3 ? fixedOffsets[kx] : RandomOffset(&state);
                    s.offsetY = ky < 3 ? fixedOffsets[ky] : RandomOffset(&state);
                    std::string failure;
                    ASSERT_TRUE(FormatsLikeTheOracle(s, &failure)) << failure;
                    records++;
                }
            }
        }
    }
    RecordProperty("records", records);
}

TEST_F(ReadoutFuzz, RandomRecordsMatchTheOracle)
{
    unsigned state = FUZZ_SEED;
    for (int i = 0; i < RANDOM_RECORDS; i++) {
        RawSample s;
        FillRandom(s.bytes, sizeof(s.bytes), &state);
        s.offsetX = RandomOffset(&state);
        s.offsetY = RandomOffset(&state);
        std::string failure;
        ASSERT_TRUE(FormatsLikeTheOracle(s, &failure))
            << "seed 0x" << std::hex << FUZZ_SEED << std::dec << ", record " << i << ": " << failure;
    }
    RecordProperty("records", RANDOM_RECORDS);
}

} // namespace
