// The record's field table against the record itself, and the dead zone's one
// rule as the program moves by it and the sensor check judges a machine at rest.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "sensor/record_fields.h"
#include "sensor/sensor_rules.h"
#include "sensorcheck.h"

namespace {

// Each field as the record's own member gives it, widened as the program shows it.
LONG MemberValue(const SensorRecord &r, int field)
{
    switch (field) {
    case FIELD_PRESENT_STATE: return r.PresentState;
    case FIELD_RAW_X: return r.LatestRawAccelDataX;
    case FIELD_RAW_Y: return r.LatestRawAccelDataY;
    case FIELD_ACCEL_X: return r.LatestAccelDataX;
    case FIELD_ACCEL_Y: return r.LatestAccelDataY;
    case FIELD_TEMPERATURE: return r.Temperature;
    case FIELD_ZERO_G_X: return r.LatestZeroG_X;
    case FIELD_ZERO_G_Y: return r.LatestZeroG_Y;
    }
    return 0;
}

TEST(RecordFields, ReadEachMemberWidenedAsTheProgramShowsIt)
{
    const char *names[RECORD_FIELD_COUNT] = {"PresentState", "LatestRawAccelDataX", "LatestRawAccelDataY",
                                             "LatestAccelDataX", "LatestAccelDataY", "Temperature",
                                             "LatestZeroG_X", "LatestZeroG_Y"};
    // All bits set: -1 for the signed fields, 65535 (never -1) for the 16-bit ones;
    // then bytes that differ from one offset to the next, so that a field read
    // from a neighbour's bytes shows.
    std::vector<SensorRecord> records(3);
    memset(&records[0], 0xFF, sizeof(SensorRecord));
    for (size_t i = 0; i < sizeof(SensorRecord); i++) {
        reinterpret_cast<BYTE *>(&records[1])[i] = static_cast<BYTE>(0x11 * (i % 15) + 1);
        reinterpret_cast<BYTE *>(&records[2])[i] = static_cast<BYTE>(0xF0 - 7 * i);
    }
    for (const SensorRecord &record : records) {
        LONG values[RECORD_FIELD_COUNT];
        RecordFieldValues(&record, values);
        for (int field = 0; field < RECORD_FIELD_COUNT; field++) {
            SCOPED_TRACE(names[field]);
            EXPECT_STREQ(names[field], RecordFieldName(field));
            EXPECT_EQ(MemberValue(record, field), values[field]);
            EXPECT_EQ(values[field], RecordFieldValue(&record, static_cast<RecordField>(field)));
        }
    }
    EXPECT_EQ(-1, RecordFieldValue(&records[0], FIELD_PRESENT_STATE));
    EXPECT_EQ(65535, RecordFieldValue(&records[0], FIELD_ZERO_G_Y));
    EXPECT_EQ(-1, RecordFieldValue(&records[0], FIELD_TEMPERATURE));
    EXPECT_STREQ("", RecordFieldName(RECORD_FIELD_COUNT));
}

TEST(RecordFields, SetEachFieldAtItsRangesEndsAndTouchNothingElse)
{
    const LONG expectedLow[RECORD_FIELD_COUNT] = {-2147483647L - 1, 0, 0, 0, 0, -128, 0, 0};
    const LONG expectedHigh[RECORD_FIELD_COUNT] = {2147483647L, 65535, 65535, 65535, 65535, 127, 65535, 65535};
    for (int field = 0; field < RECORD_FIELD_COUNT; field++) {
        SCOPED_TRACE(RecordFieldName(field));
        LONG low, high;
        RecordFieldRange(static_cast<RecordField>(field), &low, &high);
        EXPECT_EQ(expectedLow[field], low);
        EXPECT_EQ(expectedHigh[field], high);
        for (LONG value : {low, high, low + 1, high - 1}) {
            SensorRecord before, after;
            memset(&before, 0xA5, sizeof(before));
            after = before;
            SetRecordField(&after, static_cast<RecordField>(field), value);
            EXPECT_EQ(value, MemberValue(after, field));
            for (int other = 0; other < RECORD_FIELD_COUNT; other++) {
                if (other != field) {
                    EXPECT_EQ(MemberValue(before, other), MemberValue(after, other)) << RecordFieldName(other);
                }
            }
            EXPECT_EQ(0, memcmp(&before.Unused13, &after.Unused13, 1));
            EXPECT_EQ(0, memcmp(before.Unused18, after.Unused18, 2));
        }
    }
}

// A machine at rest whose calibrated y is `y` on every sample but every
// other one, which is y + `step`.
SampleSummary RestingAt(LONG y, LONG step)
{
    SampleSummary summary;
    StartSummary(&summary);
    for (int i = 0; i < 40; i++) {
        SensorRecord record = {};
        record.LatestAccelDataX = 512;
        record.LatestAccelDataY = static_cast<WORD>(512 + y + (i % 2 == 1 ? step : 0));
        record.LatestZeroG_X = 512;
        record.LatestZeroG_Y = 512;
        record.Temperature = 40;
        record.PresentState = i % 3;
        AddSample(&summary, 1, &record, FALSE);
    }
    return summary;
}

TEST(DeadZone, TheCheckCallsARestingMachineOffCentreExactlyWhereTheWindowWouldMove)
{
    for (LONG y = -6; y <= 6; y++) {
        SCOPED_TRACE(y);
        EXPECT_EQ(y < -2 || y > 2, TiltMovesWindow(y) != FALSE);
        SampleSummary steady = RestingAt(y, 0);
        ASSERT_TRUE(SummaryAtRest(&steady));
        EXPECT_EQ(TiltMovesWindow(y) != FALSE, (JudgeSamples(&steady, &UNSAID_TRAITS) & (1u << CHECK_OFF_CENTRE)) != 0);
        // Half a count nearer the middle: the mean has not reached the next whole y.
        SampleSummary between = RestingAt(y, y > 0 ? -1 : 1);
        LONG nearer = y > 0 ? y - 1 : (y < 0 ? y + 1 : 0);
        if (y != 0) {
            EXPECT_EQ(TiltMovesWindow(nearer) != FALSE, (JudgeSamples(&between, &UNSAID_TRAITS) & (1u << CHECK_OFF_CENTRE)) != 0);
        }
    }
}

} // namespace
