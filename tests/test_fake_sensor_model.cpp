// The fake accelerometer's behaviour alone: its scheduled states, the intervals
// it grants, GetData's answers, its reports and the change sensitivity it serves.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_sensor_model.h"

// A value-initialised slot, so every field not set here is zero: an empty queue, nothing
// scheduled, no connections and reports not stopped. Each test then changes only the fields its
// case is about.
static FakeSensorSlot ReadySlot(void)
{
    FakeSensorSlot slot = {};
    slot.Present = 1;
    slot.State = SENSOR_STATE_READY;
    slot.MinimumInterval = 16;
    slot.CurrentInterval = 16;
    slot.Sensitivity = FAKE_SENSOR_DEFAULT_SENSITIVITY;
    return slot;
}

// Each case starts from a slot that is still initialising with READY scheduled behind it, because
// ReadySlot alone would already be in the expected state and a change could not be seen.
TEST(FakeSensorModel, TakesAScheduledStateOnlyOnceItsTimeAfterTheFirstConnectionCame)
{
    struct Case {
        const char *name;
        DWORD pending, connections, firstConnect, after, now;
        DWORD state;
    };
    // The time counts as come when the ticks since the first connection reach the delay: 1249 -
    // 1000 = 249 is short of 250, 1250 gives exactly 250. In the wrap row the unsigned difference
    // 0x100 - 0xFFFFFF00 is 0x200, equal to the delay, although the present tick is the smaller
    // number.
    const Case cases[] = {
        {"not yet", 1, 1, 1000, 250, 1249, SENSOR_STATE_INITIALIZING},
        {"its time", 1, 1, 1000, 250, 1250, SENSOR_STATE_READY},
        {"no connection yet", 1, 0, 0, 250, 5000, SENSOR_STATE_INITIALIZING},
        {"nothing scheduled", 0, 1, 1000, 250, 5000, SENSOR_STATE_INITIALIZING},
        {"over the tick count's wrap", 1, 1, 0xFFFFFF00u, 0x200, 0x100, SENSOR_STATE_READY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSensorSlot slot = ReadySlot();
        slot.State = SENSOR_STATE_INITIALIZING;
        slot.LaterState = SENSOR_STATE_READY;
        slot.LaterPending = c.pending;
        slot.Connections = c.connections;
        slot.FirstConnectTick = c.firstConnect;
        slot.LaterAfter = c.after;
        FakeTakeScheduledState(&slot, c.now);
        EXPECT_EQ(c.state, slot.State);
        // Taking the state also clears the pending mark, so it is taken once; a state not yet due
        // stays pending.
        EXPECT_EQ(c.state == SENSOR_STATE_READY && c.pending ? 0u : c.pending, slot.LaterPending);
    }
}

TEST(FakeSensorModel, GrantsTheMinimumIntervalForZeroAndForLess)
{
    // The minimum is a floor, not a step: 17 is granted as 17 and not rounded up to a multiple of
    // 16. With a minimum of 0, a request for 0 stays 0.
    const struct {
        DWORD asked, minimum, granted;
    } cases[] = {{0, 16, 16}, {1, 16, 16}, {15, 16, 16}, {16, 16, 16}, {17, 16, 17}, {1000, 16, 1000}, {0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked << ", minimum " << c.minimum);
        EXPECT_EQ(c.granted, FakeGrantedInterval(c.asked, c.minimum));
    }
}

TEST(FakeSensorModel, AnswersGetDataByStateAndTimeSinceTheConnection)
{
    struct Case {
        const char *name;
        DWORD state, noDataAfterConnect, connectTick, now;
        HRESULT answer;
    };
    const HRESULT noData = HRESULT_FROM_WIN32(ERROR_NO_DATA);
    // The silent time after connecting excludes its end: with 50 ticks from tick 100, tick 149
    // still has no data and tick 150 has. Denied access is answered first, even at tick 110,
    // inside that time.
    const Case cases[] = {
        {"ready", SENSOR_STATE_READY, 0, 100, 100, S_OK},
        {"denied", SENSOR_STATE_ACCESS_DENIED, 0, 100, 5000, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"denied wins over no data", SENSOR_STATE_ACCESS_DENIED, 50, 100, 110, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"no data state", SENSOR_STATE_NO_DATA, 0, 100, 5000, noData},
        {"within no data after connecting", SENSOR_STATE_READY, 50, 100, 149, noData},
        {"once no data after connecting ends", SENSOR_STATE_READY, 50, 100, 150, S_OK},
        {"initialising still reports", SENSOR_STATE_INITIALIZING, 0, 100, 100, S_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSensorSlot slot = ReadySlot();
        slot.State = c.state;
        slot.NoDataAfterConnect = c.noDataAfterConnect;
        EXPECT_EQ(c.answer, FakeDataAnswer(slot, c.now, c.connectTick));
    }
}

TEST(FakeSensorModel, GivesEachReportATimeStampAMillisecondAtLeastAfterTheLast)
{
    // Time stamps count in units of 100 nanoseconds, as FILETIME does, so a millisecond is 10000
    // of them.
    const ULONGLONG ms = 10000;
    const struct {
        const char *name;
        ULONGLONG last, clock, stamp;
    } cases[] = {
        {"the clock ahead", 100 * ms, 150 * ms, 150 * ms},
        {"the clock a millisecond on", 100 * ms, 101 * ms, 101 * ms},
        {"the clock within a millisecond", 100 * ms, 100 * ms + 1, 101 * ms},
        {"the clock set back", 100 * ms, 20 * ms, 101 * ms},
        {"the first report", 0, 5 * ms, 5 * ms},
    };
    // The stamp is the clock or the last stamp plus a millisecond, whichever is later. With the
    // last at 100 ms, a clock set back to 20 ms still gives 101 ms, so stamps keep rising.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stamp, FakeReportTime(c.last, c.clock));
    }
}

TEST(FakeSensorModel, MakesANewReportEachIntervalFromTheQueueOrOfTheSameValuesAtSensitivityZero)
{
    struct Case {
        const char *name;
        DWORD queued;
        double sensitivity;
        DWORD stopped;
        DWORD sinceLast;
        BOOL made;
        double x;       // the latest report's X afterwards
    };
    const Case cases[] = {
        {"a queued reading once the interval passed", 2, 0.02, 0, 16, TRUE, 0.25},
        {"not before the interval passed", 2, 0.02, 0, 15, FALSE, 0.0},
        {"the same values at sensitivity 0", 0, 0.0, 0, 16, TRUE, 0.0},
        {"nothing new past the sensitivity", 0, 0.02, 0, 1000, FALSE, 0.0},
        {"nothing while reports are stopped", 2, 0.0, 1, 1000, FALSE, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSensorSlot slot = ReadySlot();
        slot.Sensitivity = c.sensitivity;
        slot.ReportsStopped = c.stopped;
        // The readings are 0.25 and then 0.5, so an X of 0.25 afterwards shows that the oldest was
        // taken, and only one for the interval. Tail counts on without wrapping; only the index is
        // reduced to the queue's length.
        for (DWORD i = 0; i < c.queued; i++) {
            slot.Queue[slot.Tail % FAKE_SENSOR_QUEUE_LENGTH].X = 0.25 * (i + 1);
            slot.Tail++;
        }
        slot.LatestTick = 1000;
        // A small old stamp lies more than a millisecond before the clock below, so a new report
        // carries the clock's value itself. That value fits in 32 bits, which is why checking the
        // low half is enough.
        slot.LatestTime.dwLowDateTime = 5000;
        ULONGLONG clock = 123456789;
        EXPECT_EQ(c.made, FakeAdvanceReports(&slot, 1000 + c.sinceLast, clock));
        EXPECT_EQ(c.x, slot.Latest.X);
        // A report that repeats the same values at sensitivity 0 renews the tick and the time
        // stamp but takes nothing from the queue, so both counters stay at 0.
        EXPECT_EQ(c.made && c.queued > 0 ? 1u : 0u, slot.ReportsTaken);
        EXPECT_EQ(c.made && c.queued > 0 ? 1u : 0u, slot.Head);
        EXPECT_EQ(c.made ? 1000 + c.sinceLast : 1000u, slot.LatestTick);
        EXPECT_EQ(c.made ? static_cast<DWORD>(clock) : 5000u, slot.LatestTime.dwLowDateTime);
    }
}

TEST(FakeSensorModel, ServesTheLeastAskedSensitivityAndRefusesWhatIsNoAxisOrNoNumberOfG)
{
    struct Case {
        const char *name;
        FakeSensitivityAsk asks[3];
        DWORD count;
        HRESULT result;
        double g;
    };
    // A NaN compares false with everything, so a test for negative values alone would let it
    // through; it has a case of its own.
    const double nan = std::nan("");
    // Entries beyond the count are zero-filled and would be refused if they were read, so the
    // one-axis row also checks that the count is respected. The least of three stands in the
    // middle, where taking the first or the last would fail.
    const Case cases[] = {
        {"one axis", {{TRUE, TRUE, 0.05}}, 1, S_OK, 0.05},
        {"the least of three", {{TRUE, TRUE, 0.05}, {TRUE, TRUE, 0.01}, {TRUE, TRUE, 0.03}}, 3, S_OK, 0.01},
        {"zero: a report each interval", {{TRUE, TRUE, 0.0}, {TRUE, TRUE, 0.5}}, 2, S_OK, 0.0},
        {"an empty request", {}, 0, E_INVALIDARG, 0.0},
        {"an entry that is no axis", {{TRUE, TRUE, 0.05}, {FALSE, TRUE, 0.01}}, 2, E_INVALIDARG, 0.0},
        {"a value that is no number", {{TRUE, FALSE, 0.0}}, 1, E_INVALIDARG, 0.0},
        {"a negative g", {{TRUE, TRUE, -0.01}}, 1, E_INVALIDARG, 0.0},
        {"not a number", {{TRUE, TRUE, nan}}, 1, E_INVALIDARG, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a success that left the result unwritten would show. After a
        // refusal the value is not checked.
        double g = -1.0;
        EXPECT_EQ(c.result, FakeServedSensitivity(c.asks, c.count, &g));
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(c.g, g);
        }
    }
}
