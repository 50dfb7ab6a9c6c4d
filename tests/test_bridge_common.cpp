// The bridges' common part on its own: the axis mapping, the counts made from g
// and from counts, the 40 ms average, zero-g, clamping, the motion state, the
// pace, and the problems' and advice's lines.
#include <gtest/gtest.h>

#include <string>
#include <wchar.h>

#include "bridge_axes.h"
#include "bridge_pace.h"
#include "bridge_problem.h"
#include "bridge_record.h"

namespace {

// The one writer of the advice's two lines: a sentence and a key with its
// arguments, each a line of its own whatever the values hold.
TEST(BridgeAdviceTest, TheAdviceIsASentenceLineAndAKeyLineWithItsArguments)
{
    const struct {
        const char *what;
        const wchar_t *key;
        const wchar_t *sentence;
        const wchar_t *values[2];   // of the arguments "file" and "to", NULL for none
        const wchar_t *lines;
    } rows[] = {
        {"no advice", NULL, L"", {NULL, NULL}, L""},
        {"a key without arguments", L"windows-policy", L"Ask the administrator.", {NULL, NULL},
         L"advice: Ask the administrator.\nadvice key: windows-policy\n"},
        {"arguments in order", L"linux-raise-rate", L"Raise it.", {L"/sys/a b/rate", L"12.5"},
         L"advice: Raise it.\nadvice key: linux-raise-rate; file=/sys/a b/rate; to=12.5\n"},
        {"a value with the separator and line ends, a sentence with a line end", L"linux-permission",
         L"Let it be read.\nadvice key: forged", {L"/sys/x;y\nadvice: z\r", NULL},
         L"advice: Let it be read. advice key: forged\nadvice key: linux-permission; file=/sys/x y advice: z \n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        BridgeAdvice advice;
        ClearBridgeAdvice(&advice);
        if (row.key != NULL)
            SetBridgeAdvice(&advice, row.key, L"%s", row.sentence);
        if (row.values[0] != NULL)
            AddBridgeAdviceArgument(&advice, L"file", row.values[0]);
        if (row.values[1] != NULL)
            AddBridgeAdviceArgument(&advice, L"to", row.values[1]);
        wchar_t text[256] = L"before\n";
        AddBridgeAdviceLines(&advice, text, 256);
        EXPECT_EQ(std::wstring(L"before\n") + row.lines, text);
    }
}

// A problem's text from its kind's format; its advice from the kind, or none.
TEST(BridgeAdviceTest, AProblemTakesItsTextAndAdviceFromItsKind)
{
    static const BridgeProblemKind PLAIN = {L"%s cannot be read (error %lu)", NULL, NULL};
    static const BridgeProblemKind ADVISED = {L"no accelerometer", L"windows-no-accelerometer", L"Look for it."};
    BridgeProblem problem;
    SayBridgeProblem(&problem, &ADVISED);
    EXPECT_EQ(&ADVISED, problem.Kind);
    EXPECT_EQ(std::wstring(L"no accelerometer"), problem.Text);
    EXPECT_EQ(std::wstring(L"windows-no-accelerometer"), problem.Advice.Key);
    EXPECT_EQ(std::wstring(L"Look for it."), problem.Advice.Sentence);
    SayBridgeProblem(&problem, &PLAIN, L"/sys/x", 5ul);
    EXPECT_EQ(&PLAIN, problem.Kind);
    EXPECT_EQ(std::wstring(L"/sys/x cannot be read (error 5)"), problem.Text);
    EXPECT_EQ(nullptr, problem.Advice.Key) << "the earlier kind's advice goes";
}

TEST(BridgeAxesTest, ParsesTwoDistinctSignedAxesAndWritesThemBack)
{
    struct Case {
        const wchar_t *text;
        bool good;
        const wchar_t *written;     // as FormatBridgeAxes gives it back
    };
    const Case cases[] = {
        {L"x,y", true, L"x,y"},
        {L"-y,x", true, L"-y,x"},
        {L" +x , -z ", true, L"x,-z"},
        {L"Y,-X", true, L"y,-x"},
        {L"z,y", true, L"z,y"},
        {L"", false, NULL},
        {L"x", false, NULL},
        {L"x,x", false, NULL},
        {L"-y,y", false, NULL},
        {L"x,y,z", false, NULL},
        {L"x;y", false, NULL},
        {L"--x,y", false, NULL},
        {L"w,y", false, NULL},
        {L"x,", false, NULL},
        {L"xy,z", false, NULL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + std::string(c.text, c.text + wcslen(c.text)) + "\"");
        BridgeAxes axes;
        DefaultBridgeAxes(&axes);
        axes.Source[0] = 2;     // a marker: a failed parse leaves the mapping alone
        EXPECT_EQ(c.good, ParseBridgeAxes(c.text, &axes) != FALSE);
        if (c.good) {
            wchar_t written[BRIDGE_AXES_TEXT_LENGTH];
            FormatBridgeAxes(&axes, written, BRIDGE_AXES_TEXT_LENGTH);
            EXPECT_STREQ(c.written, written);
        } else {
            EXPECT_EQ(2, axes.Source[0]);
        }
    }
}

TEST(BridgeAxesTest, AMappingThatNamesZDoesNotFitATwoAxisSource)
{
    BridgeAxes axes;
    ASSERT_TRUE(ParseBridgeAxes(L"-z,x", &axes));
    EXPECT_FALSE(BridgeAxesFit(&axes, 2));
    EXPECT_TRUE(BridgeAxesFit(&axes, 3));
    ASSERT_TRUE(ParseBridgeAxes(L"-y,x", &axes));
    EXPECT_TRUE(BridgeAxesFit(&axes, 2));
}

BridgeReading Reading(double x, double y, double z)
{
    BridgeReading reading = {};
    reading.Value[0] = x;
    reading.Value[1] = y;
    reading.Value[2] = z;
    return reading;
}

BridgeAxes Axes(const wchar_t *text)
{
    BridgeAxes axes;
    EXPECT_TRUE(ParseBridgeAxes(text, &axes));
    return axes;
}

// One reading, alone in its history: raw and averaged are the same.
SensorRecord Single(const BridgeReading &reading, BridgeUnit unit, const wchar_t *axes)
{
    BridgeAxes mapping = Axes(axes);
    BridgeMapped mapped;
    MapBridgeReading(&reading, unit, &mapping, &mapped);
    BridgeRecordState state;
    ResetBridgeRecord(&state);
    SensorRecord record;
    AddBridgeReading(&state, 1000, &mapped, &record);
    return record;
}

TEST(BridgeRecordTest, CountsFromGAndFromCountsThroughTheMapping)
{
    struct Case {
        const char *name;
        BridgeReading reading;
        BridgeUnit unit;
        const wchar_t *axes;
        WORD x, y, zeroX, zeroY;
    };
    BridgeReading restedCounts = Reading(498, 530, 0);
    restedCounts.HasRest = TRUE;
    restedCounts.Rest[0] = 500;
    restedCounts.Rest[1] = 520;
    BridgeReading restedG = Reading(0.5, -0.25, 1);
    restedG.HasRest = TRUE;
    restedG.Rest[0] = 0.25;
    restedG.Rest[1] = -0.5;
    const Case cases[] = {
        // 156 counts a g around 512: 0.5 g is 590, -0.25 g is 473.
        {"g as it is", Reading(0.5, -0.25, 1), BRIDGE_UNIT_G, L"x,y", 590, 473, 512, 512},
        {"g swapped and inverted", Reading(0.5, -0.25, 1), BRIDGE_UNIT_G, L"-y,x", 551, 590, 512, 512},
        {"g, Z into Y", Reading(0.5, -0.25, 1), BRIDGE_UNIT_G, L"x,-z", 590, 356, 512, 512},
        {"g with a rest", restedG, BRIDGE_UNIT_G, L"x,y", 590, 473, 551, 434},
        {"g with a rest, swapped and inverted", restedG, BRIDGE_UNIT_G, L"-y,x", 551, 590, 590, 551},
        {"counts as they are", restedCounts, BRIDGE_UNIT_COUNTS, L"x,y", 498, 530, 500, 520},
        // Inverted around 512, so that the difference to the rest only turns round.
        {"counts swapped and inverted", restedCounts, BRIDGE_UNIT_COUNTS, L"-y,x", 494, 498, 504, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SensorRecord record = Single(c.reading, c.unit, c.axes);
        EXPECT_EQ(c.x, record.LatestRawAccelDataX);
        EXPECT_EQ(c.y, record.LatestRawAccelDataY);
        EXPECT_EQ(c.x, record.LatestAccelDataX);
        EXPECT_EQ(c.y, record.LatestAccelDataY);
        EXPECT_EQ(c.zeroX, record.LatestZeroG_X);
        EXPECT_EQ(c.zeroY, record.LatestZeroG_Y);
        EXPECT_EQ(0, record.PresentState);
    }
}

TEST(BridgeRecordTest, EveryFieldStaysInsideItsType)
{
    struct Case {
        const char *name;
        double g;               // on X and Y
        double rest;
        double temperature;
        WORD value, zero;
        signed char shown;
    };
    const Case cases[] = {
        {"far beyond the top", 1e9, 1e9, 1e9, 65535, 65535, 127},
        {"just below the top", (65534.0 - 512) / 156, 0, 126.6, 65534, 512, 127},
        {"far below the bottom", -1e9, -1e9, -1e9, 0, 0, -128},
        {"just above the bottom", -511.0 / 156, 0, -127.6, 1, 512, -128},
        {"halves round to the nearest", 0.5 / 156, 0, 36.5, 513, 512, 37},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BridgeReading reading = Reading(c.g, c.g, 0);
        reading.HasRest = TRUE;
        reading.Rest[0] = reading.Rest[1] = c.rest;
        reading.HasTemperature = TRUE;
        reading.Temperature = c.temperature;
        SensorRecord record = Single(reading, BRIDGE_UNIT_G, L"x,y");
        EXPECT_EQ(c.value, record.LatestRawAccelDataX);
        EXPECT_EQ(c.value, record.LatestAccelDataY);
        EXPECT_EQ(c.zero, record.LatestZeroG_X);
        EXPECT_EQ(c.shown, record.Temperature);
    }
}

TEST(BridgeRecordTest, WithoutATemperatureTheRecordShowsTheFallbackAndUnusedBytesAreZero)
{
    SensorRecord record = Single(Reading(0, 0, 1), BRIDGE_UNIT_G, L"x,y");
    EXPECT_EQ(BRIDGE_FALLBACK_TEMPERATURE, record.Temperature);
    EXPECT_EQ(0, record.Unused13);
    EXPECT_EQ(0, record.Unused18[0]);
    EXPECT_EQ(0, record.Unused18[1]);
}

struct Step {
    DWORD stamp;                // ms
    double y;                   // counts relative to 512
    WORD raw, average;
    LONG state;
};

void RunSteps(const Step *steps, size_t count)
{
    BridgeRecordState state;
    ResetBridgeRecord(&state);
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE("reading at " + std::to_string(steps[i].stamp) + " ms");
        BridgeMapped mapped = {};
        mapped.Y = steps[i].y;
        SensorRecord record;
        AddBridgeReading(&state, steps[i].stamp, &mapped, &record);
        EXPECT_EQ(steps[i].raw, record.LatestRawAccelDataY);
        EXPECT_EQ(steps[i].average, record.LatestAccelDataY);
        EXPECT_EQ(steps[i].state, record.PresentState);
        EXPECT_EQ(512, record.LatestAccelDataX);
    }
}

TEST(BridgeRecordTest, TheAverageIsTheMeanOfTheReadingsOfTheLast40Milliseconds)
{
    // At 100 a second, slowly enough that nothing counts as moving: the
    // readings of 0, 10, 20 and 30 ms back count, the one 40 ms back no more.
    const Step steps[] = {
        {1000, 0, 512, 512, 0},
        {1010, 1, 513, 513, 0},     // (0 + 1) / 2 = 0.5 rounds up
        {1020, 2, 514, 513, 0},     // (0 + 1 + 2) / 3
        {1030, 3, 515, 514, 0},     // 1.5
        {1040, 4, 516, 515, 0},     // (1 + 2 + 3 + 4) / 4 = 2.5: 0 has left
        {1100, 0, 512, 512, 0},     // alone after a gap
    };
    RunSteps(steps, sizeof(steps) / sizeof(steps[0]));
}

TEST(BridgeRecordTest, MovingAfterAFastChangeAndForTheHoldTimeAfterTheLast)
{
    // 50 readings a second; a step of 30 counts moves the average 875 counts
    // a second, over the 500 threshold; a drift of 5 counts a reading (at
    // most 250 a second) does not.
    const Step steps[] = {
        {0, 0, 512, 512, 0},
        {20, 5, 517, 515, 0},       // average 2.5: 125/s, and no acceleration yet
        {40, 10, 522, 520, 0},      // 7.5: 250/s
        {60, 40, 552, 537, 1},      // 25: 875/s
        {80, 40, 552, 552, 1},      // 40: 750/s, the last reading over a threshold
        {100, 40, 552, 552, 1},     // 0/s, a change of 37500/s^2: still, but held
        {560, 40, 552, 552, 1},     // 480 ms after the last motion
        {580, 40, 552, 552, 0},     // 500 ms after it
        {600, 40, 552, 552, 0},
    };
    RunSteps(steps, sizeof(steps) / sizeof(steps[0]));
}

TEST(BridgeRecordTest, ASuddenChangeOfSpeedCountsAsMotionEvenBelowTheVelocityThreshold)
{
    // Speeds of +400 and -400 a second (each under the threshold) 20 ms
    // apart: an acceleration of 40000/s^2 is under its threshold, a turn
    // within 10 ms (80000/s^2) is over it.
    const Step slow[] = {
        {0, 0, 512, 512, 0},
        {20, 16, 528, 520, 0},      // average 8: 400/s
        {40, 16, 528, 528, 0},      // average 16: 400/s, no change
        {60, 0, 512, 520, 0},       // average 8: -400/s, a change of 40000/s^2
    };
    RunSteps(slow, sizeof(slow) / sizeof(slow[0]));
    const Step sudden[] = {
        {0, 0, 512, 512, 0},
        {10, 8, 520, 516, 0},       // average 4: 400/s
        {20, 8, 520, 517, 0},       // (0 + 8 + 8) / 3 = 5.33: 133/s, a change of 26667/s^2
        {30, 0, 512, 516, 0},       // 4: -133/s
        {40, 16, 528, 520, 1},      // (8 + 8 + 0 + 16) / 4 = 8: 400/s, from -133/s in 10 ms
    };
    RunSteps(sudden, sizeof(sudden) / sizeof(sudden[0]));
}

// Fast devices are read at their rate and stale after 500 ms; a slow one is
// read at the lowest rate and stale after three of its periods, or of the time
// its last reading took where that was longer, up to a bound.
TEST(BridgePaceTest, TheSamplersRateAndTheStalenessFollowTheDevice)
{
    const struct {
        const char *name;
        DWORD deviceHz, readingMs;
        DWORD readHz, staleMs;
    } cases[] = {
        {"50 Hz", 50, 0, 50, 500},
        {"20 Hz with a quick reading", 20, 3, 20, 500},
        {"400 Hz: held to 100", 400, 0, 100, 500},
        {"6 Hz: three periods are less than 500 ms", 6, 0, 10, 500},
        {"5 Hz: three periods", 5, 0, 10, 600},
        {"1 Hz", 1, 0, 10, 3000},
        {"1 Hz whose last reading took 1.4 s", 1, 1400, 10, 4200},
        {"no rate, quick readings", 0, 2, 10, 500},
        {"no rate, readings of 2 s", 0, 2000, 10, 6000},
        {"50 Hz whose last reading waited 1 s", 50, 1000, 50, 3000},
        {"a reading that took a minute: held to the longest period", 0, 60000, 10, 30000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.readHz, BridgeReadRateHz(c.deviceHz));
        EXPECT_EQ(c.staleMs, BridgeStaleAfterMs(c.deviceHz, c.readingMs));
    }
}

}  // namespace
