// The Sensor.DLL stand-in that the other tests and the run command rely on: its
// queue and modes, its answers to bad control input, and its simulated tilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "readout/tilt_follow.h"
#include "support/test_support.h"

namespace {

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSensorLibrary(SENSOR_STANDIN);
        ResetStandIn(STANDIN_MODE_STEADY);
        control = OpenStandInControl();
        ASSERT_NE(nullptr, control);
        Load();
    }
    void TearDown() override { Unload(); }

    void Load()
    {
        hDll = LoadLibraryW(SENSOR_LIBRARY_PATH);
        ASSERT_NE(nullptr, hDll);
        sample = reinterpret_cast<PFN_GET_ACCELEROMETER_DATA>(
            reinterpret_cast<void (*)(void)>(GetProcAddress(hDll, SENSOR_EXPORT_NAME)));
        ASSERT_NE(nullptr, sample);
    }
    void Unload()
    {
        if (hDll != NULL)
            FreeLibrary(hDll);
        hDll = NULL;
        sample = NULL;
    }
    // Samples one record into a buffer filled with a marker, to see what was written.
    LONG Take(SensorRecord *record)
    {
        FillMemory(record, sizeof(*record), 0xCD);
        return sample(record);
    }

    StandInControl *control = NULL;
    HMODULE hDll = NULL;
    PFN_GET_ACCELEROMETER_DATA sample = NULL;
};

SensorRecord Marked()
{
    SensorRecord record;
    FillMemory(&record, sizeof(record), 0xCD);
    return record;
}

SensorRecord WithY(WORD y)
{
    SensorRecord record;
    InitialiseSteadySample(&record);
    record.LatestAccelDataY = y;
    return record;
}

TEST_F(StandInTest, AnswersQueuedSamplesInOrderThenItsMode)
{
    SensorRecord first = WithY(600), second = WithY(700);
    ASSERT_TRUE(QueueStandInSample(1, &first));
    ASSERT_TRUE(QueueStandInSample(0, &second));
    ASSERT_TRUE(QueueStandInSample(7, &second));

    SensorRecord record;
    EXPECT_EQ(1, Take(&record));
    EXPECT_EQ(600, record.LatestAccelDataY);
    EXPECT_EQ(0, Take(&record));
    const SensorRecord marked = Marked();
    EXPECT_EQ(0, memcmp(&record, &marked, sizeof(record))) << "a zero result leaves the record alone";
    EXPECT_EQ(7, Take(&record)) << "non-zero results are passed on as queued";
    EXPECT_EQ(700, record.LatestAccelDataY);

    EXPECT_EQ(1, Take(&record));
    EXPECT_EQ(0, memcmp(&record, &control->Steady, sizeof(record))) << "an empty queue answers the steady sample";
    control->Mode = STANDIN_MODE_FAIL;
    EXPECT_EQ(0, Take(&record));
    EXPECT_EQ(5, StandInCalls());
}

TEST_F(StandInTest, BadControlInputAnswersZeroAndRecovers)
{
    struct BadInput {
        const char *name;
        void (*spoil)(StandInControl *control);
    };
    const BadInput cases[] = {
        {"malformed entry", [](StandInControl *c) { c->Queue[c->Head % STANDIN_QUEUE_LENGTH].Tag = 0x12345678; }},
        {"corrupt queue indexes", [](StandInControl *c) { c->Tail = c->Head + STANDIN_QUEUE_LENGTH + 5; }},
        {"unknown mode", [](StandInControl *c) { c->Head = c->Tail; c->Mode = 99; }},
    };
    for (const BadInput &c : cases) {
        SCOPED_TRACE(c.name);
        ResetStandIn(STANDIN_MODE_STEADY);
        SensorRecord queued = WithY(600);
        ASSERT_TRUE(QueueStandInSample(1, &queued));
        LockStandIn();
        c.spoil(control);
        UnlockStandIn();

        SensorRecord record;
        EXPECT_EQ(0, Take(&record));
        const SensorRecord marked = Marked();
        EXPECT_EQ(0, memcmp(&record, &marked, sizeof(record)));

        control->Mode = STANDIN_MODE_STEADY;
        SensorRecord good = WithY(650);
        ASSERT_TRUE(QueueStandInSample(1, &good));
        EXPECT_EQ(1, Take(&record)) << "the next good entry is answered";
        EXPECT_EQ(650, record.LatestAccelDataY);
    }
}

TEST_F(StandInTest, AFullQueueRefusesMoreAndKeepsWhatItHas)
{
    for (DWORD i = 0; i < STANDIN_QUEUE_LENGTH; i++) {
        SensorRecord record = WithY(static_cast<WORD>(i));
        ASSERT_TRUE(QueueStandInSample(1, &record)) << i;
    }
    SensorRecord extra = WithY(9999);
    EXPECT_FALSE(QueueStandInSample(1, &extra));
    SensorRecord record;
    for (DWORD i = 0; i < STANDIN_QUEUE_LENGTH; i++) {
        ASSERT_EQ(1, Take(&record));
        ASSERT_EQ(i, record.LatestAccelDataY);
    }
}

// The simulation as the program sees it: calibrated by the first sample, each
// later y applied to a 400-pixel window on an 800-pixel desktop.
struct Ride {
    std::vector<SensorRecord> samples;
    LONG minLeft, maxLeft;              // over the whole ride
    LONG minLeftLate, maxLeftLate;      // over its second half
};

Ride RideSimulation(PFN_GET_ACCELEROMETER_DATA sample, int steps)
{
    Ride ride;
    SensorRecord first;
    EXPECT_EQ(1, sample(&first));
    ride.samples.push_back(first);
    RECT rect = {200, 50, 600, 350};
    ride.minLeft = ride.maxLeft = ride.minLeftLate = ride.maxLeftLate = rect.left;
    for (int step = 1; step < steps; step++) {
        SensorRecord record;
        EXPECT_EQ(1, sample(&record));
        ride.samples.push_back(record);
        LONG y = static_cast<LONG>(record.LatestAccelDataY) - first.LatestZeroG_Y;
        if (y > TILT_DEAD_ZONE || y < -TILT_DEAD_ZONE) {
            LONG left = TiltedLeft(&rect, 800, y);
            OffsetRect(&rect, left - rect.left, 0);
        }
        ride.minLeft = std::min(ride.minLeft, rect.left);
        ride.maxLeft = std::max(ride.maxLeft, rect.left);
        if (step == steps / 2)
            ride.minLeftLate = ride.maxLeftLate = rect.left;
        if (step > steps / 2) {
            ride.minLeftLate = std::min(ride.minLeftLate, rect.left);
            ride.maxLeftLate = std::max(ride.maxLeftLate, rect.left);
        }
    }
    return ride;
}

TEST_F(StandInTest, SimulationRocksTheWindowAcrossTheDesktopAndIsPlausible)
{
    const int steps = 6000;     // ten minutes of 100 ms ticks
    ResetStandIn(STANDIN_MODE_SIMULATE);
    control->Seed = 42;
    Ride ride = RideSimulation(sample, steps);

    EXPECT_GE(ride.minLeft, 0);
    EXPECT_LE(ride.maxLeft, 400 + 20) << "it does not run off to the right";
    EXPECT_LT(ride.minLeftLate, 150) << "still swinging left late in the ride";
    EXPECT_GT(ride.maxLeftLate, 250) << "still swinging right late in the ride";

    int unstable = 0, rawOff = 0;
    for (const SensorRecord &r : ride.samples) {
        unstable += r.PresentState != 0;
        rawOff += abs(r.LatestRawAccelDataY - r.LatestAccelDataY) > 1;
        EXPECT_GE(r.Temperature, 20);
        EXPECT_LE(r.Temperature, 60);
        EXPECT_NEAR(512, r.LatestZeroG_X, 40);
        EXPECT_NEAR(512, r.LatestZeroG_Y, 40);
    }
    EXPECT_GT(unstable, 0);
    EXPECT_LT(unstable, steps / 10);
    EXPECT_GT(rawOff, steps / 2) << "raw values are noisier than the averages";
}

TEST_F(StandInTest, SimulationIsDeterministicForASeed)
{
    const DWORD seeds[] = {7, 7, 8};
    std::vector<SensorRecord> rides[3];
    for (int i = 0; i < 3; i++) {
        Unload();
        ResetStandIn(STANDIN_MODE_SIMULATE);
        control->Seed = seeds[i];
        Load();
        for (int step = 0; step < 300; step++) {
            SensorRecord record;
            ASSERT_EQ(1, sample(&record));
            rides[i].push_back(record);
        }
    }
    EXPECT_EQ(0, memcmp(rides[0].data(), rides[1].data(), rides[0].size() * sizeof(SensorRecord)));
    EXPECT_NE(0, memcmp(rides[0].data(), rides[2].data(), rides[0].size() * sizeof(SensorRecord)));
}

} // namespace
