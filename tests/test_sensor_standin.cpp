// The Sensor.DLL stand-in that the other tests and the run command rely on: its
// queue and modes, bad control input, its simulated and erratic sensors, and
// the resource census that the leak checks trust.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "readout/tilt_follow.h"
#include "support/test_support.h"

namespace {

class StandInTest : public InstalledSensorTest {
protected:
    void SetUp() override
    {
        InstalledSensorTest::SetUp();
        ResetStandIn(STANDIN_MODE_STEADY);
        ASSERT_NE(nullptr, OpenStandInControl());
        // A failed assertion inside Load returns only from Load. gtest then skips the test body
        // but still runs TearDown, so Unload must cope with a handle that is still NULL.
        Load();
    }
    void TearDown() override
    {
        Unload();
        InstalledSensorTest::TearDown();
    }

    void Load()
    {
        ASSERT_TRUE(LoadSensorLibrary(SENSOR_LIBRARY_PATH, &hDll, &sample));
    }
    void Unload()
    {
        // Both members are cleared after the release, so a second Unload does nothing and no call
        // can go through a pointer into an unmapped library. The determinism test relies on this
        // when it unloads and loads again between rides.
        if (hDll != NULL)
            FreeLibrary(hDll);
        hDll = NULL;
        sample = NULL;
    }
    // Samples one record into a buffer filled with a marker, to see what was written.
    LONG Take(SensorRecord *record)
    {
        // A byte the library leaves alone still reads 0xCD afterwards, so an untouched WORD field
        // shows as 0xCDCD.
        FillMemory(record, sizeof(*record), 0xCD);
        return sample(record);
    }

    HMODULE hDll = NULL;
    // Points into the library held by hDll and is valid only between Load and Unload.
    PFN_GET_ACCELEROMETER_DATA sample = NULL;
};

// The fill byte must stay the same as in Take, because tests compare the two records byte for byte
// to prove that nothing was written.
SensorRecord Marked()
{
    SensorRecord record;
    FillMemory(&record, sizeof(record), 0xCD);
    return record;
}

// Only the averaged Y differs from the steady sample, so the value that comes back tells which
// queued entry was answered.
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
    // This entry carries y = 700 with a result of 0. The record must not reach the caller, whose
    // buffer has to keep its marker.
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

    SensorRecord steady;
    ASSERT_TRUE(GetStandInSteadySample(&steady));
    EXPECT_EQ(1, Take(&record));
    EXPECT_EQ(0, memcmp(&record, &steady, sizeof(record))) << "an empty queue answers the steady sample";
    // The mode is changed while the library stays loaded, and the very next call has to follow it.
    SetStandInMode(STANDIN_MODE_FAIL);
    EXPECT_EQ(0, Take(&record));
    // Three queued answers, one steady and one failing: calls that return 0 count too.
    EXPECT_EQ(5, StandInCalls());
}

TEST_F(StandInTest, BadControlInputAnswersZeroAndRecovers)
{
    // What a faulty controller leaves in the channel, in place of a good
    // sample of y = 600 that would answer 1.
    struct BadInput {
        const char *name;
        // Returns whether the damage could be set up, so that a failed set-up is not taken for a
        // correct refusal.
        bool (*spoil)(const SensorRecord &queued);
    };
    const BadInput cases[] = {
        {"malformed entry", [](const SensorRecord &queued) { return QueueStandInMalformedEntry(1, &queued) != FALSE; }},
        {"corrupt queue indexes",
         [](const SensorRecord &queued) {
             // Reset left both indexes at 0.
             bool put = QueueStandInSample(1, &queued) != FALSE;
             // The indexes end up STANDIN_QUEUE_LENGTH + 5 apart, further than even a full queue
             // could put them, while a good entry lies in the queue. Trusting them would answer 1
             // with y = 600.
             SetStandInQueueIndexes(0, STANDIN_QUEUE_LENGTH + 5);
             return put;
         }},
        {"unknown mode",
         [](const SensorRecord &) {
             SetStandInMode(99);
             return true;
         }},
    };
    for (const BadInput &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset keeps one case's damage out of the next.
        ResetStandIn(STANDIN_MODE_STEADY);
        ASSERT_TRUE(c.spoil(WithY(600)));

        SensorRecord record;
        EXPECT_EQ(0, Take(&record));
        const SensorRecord marked = Marked();
        EXPECT_EQ(0, memcmp(&record, &marked, sizeof(record)));

        SetStandInMode(STANDIN_MODE_STEADY);
        // 650 differs from the spoiled 600, so a leftover of the bad entry could not pass for the
        // good one.
        SensorRecord good = WithY(650);
        ASSERT_TRUE(QueueStandInSample(1, &good));
        EXPECT_EQ(1, Take(&record)) << "the next good entry is answered";
        EXPECT_EQ(650, record.LatestAccelDataY);
    }
}

TEST_F(StandInTest, AFullQueueRefusesMoreAndKeepsWhatItHas)
{
    // Each entry's y is its position, which lets the loop below check both order and content. All
    // STANDIN_QUEUE_LENGTH entries must fit, with no slot lost to telling full from empty.
    for (DWORD i = 0; i < STANDIN_QUEUE_LENGTH; i++) {
        SensorRecord record = WithY(static_cast<WORD>(i));
        ASSERT_TRUE(QueueStandInSample(1, &record)) << i;
    }
    // If the refused entry overwrote a slot, 9999 would turn up in the read-back.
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
    // A gtest ASSERT needs a function returning void, so this one uses EXPECT and carries on after
    // a failure.
    EXPECT_EQ(1, sample(&first));
    ride.samples.push_back(first);
    // The window is 400 wide and starts centred: left = (800 - 400) / 2 = 200. Wholly on the
    // desktop, its left edge lies in 0..400.
    RECT rect = {200, 50, 600, 350};
    ride.minLeft = ride.maxLeft = ride.minLeftLate = ride.maxLeftLate = rect.left;
    for (int step = 1; step < steps; step++) {
        SensorRecord record;
        EXPECT_EQ(1, sample(&record));
        ride.samples.push_back(record);
        // The zero-g of the first sample serves the whole ride; the references in later records
        // are ignored.
        LONG y = static_cast<LONG>(record.LatestAccelDataY) - first.LatestZeroG_Y;
        if (y > TILT_DEAD_ZONE || y < -TILT_DEAD_ZONE) {
            LONG left = TiltedLeft(&rect, 800, y);
            // Moving by the difference shifts both edges, so the window keeps its width of 400.
            OffsetRect(&rect, left - rect.left, 0);
        }
        ride.minLeft = std::min(ride.minLeft, rect.left);
        ride.maxLeft = std::max(ride.maxLeft, rect.left);
        // The late range starts afresh at the halfway position. With 6000 steps it is set at step
        // 3000 and widened from step 3001 on, so early swings cannot hide a simulation that has
        // come to rest.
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
    SetStandInSeed(42);
    Ride ride = RideSimulation(sample, steps);

    EXPECT_GE(ride.minLeft, 0);
    // 400 is the last position wholly on the desktop; 20 pixels of overshoot are allowed.
    EXPECT_LE(ride.maxLeft, 400 + 20) << "it does not run off to the right";
    EXPECT_LT(ride.minLeftLate, 150) << "still swinging left late in the ride";
    EXPECT_GT(ride.maxLeftLate, 250) << "still swinging right late in the ride";

    int unstable = 0, rawOff = 0;
    for (const SensorRecord &r : ride.samples) {
        unstable += r.PresentState != 0;
        // The WORD fields are promoted to int before the subtraction, so a raw value below the
        // average gives a small negative number and does not wrap.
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
    // Rides 0 and 1 share a seed and must match byte for byte; ride 2 must differ. Unloading
    // before each ride makes it start in a freshly loaded library.
    const DWORD seeds[] = {7, 7, 8};
    std::vector<SensorRecord> rides[3];
    for (int i = 0; i < 3; i++) {
        Unload();
        ResetStandIn(STANDIN_MODE_SIMULATE);
        SetStandInSeed(seeds[i]);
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

// Every byte of a record, as the library hands it over.
BYTE ByteOf(const SensorRecord &record, size_t offset)
{
    return reinterpret_cast<const BYTE *>(&record)[offset];
}

TEST_F(StandInTest, ErraticModeSendsGarbageFailuresAndTiltsPastBothStops)
{
    const int steps = 3000;
    ResetStandIn(STANDIN_MODE_ERRATIC);
    SetStandInSeed(42);

    SensorRecord first = Marked();
    ASSERT_EQ(1, Take(&first)) << "the calibrating sample succeeds";
    // The zero-g lies in the middle half of the WORD range, which leaves at least 16384 counts on
    // either side for tilts both ways.
    EXPECT_GE(first.LatestZeroG_Y, 16384);
    EXPECT_LE(first.LatestZeroG_Y, 49151);

    // The window's path on an 800-pixel desktop, left edge only, as the
    // program computes it.
    RECT rect = {200, 50, 600, 350};
    int zeros = 0, scribbledZeros = 0, oddResults = 0, pastRight = 0, backAtZero = 0;
    bool out = false;
    const SensorRecord marker = Marked();
    // seen[i][b] is set once byte i of a record has held the value b.
    std::vector<std::vector<bool>> seen(sizeof(SensorRecord), std::vector<bool>(256, false));
    for (int step = 1; step < steps; step++) {
        SensorRecord record;
        LONG result = Take(&record);
        // Failed calls are included, since they are expected to scribble on the record too.
        for (size_t i = 0; i < sizeof(record); i++)
            seen[i][ByteOf(record, i)] = true;
        if (result == 0) {
            zeros++;
            scribbledZeros += memcmp(&record, &marker, sizeof(record)) != 0;
            continue;
        }
        oddResults += result != 1;
        LONG y = static_cast<LONG>(record.LatestAccelDataY) - first.LatestZeroG_Y;
        if (y > TILT_DEAD_ZONE || y < -TILT_DEAD_ZONE)
            OffsetRect(&rect, TiltedLeft(&rect, 800, y) - rect.left, 0);
        // Only the left side has a stop: left must not go below 0, while the right edge is
        // expected to pass 1800.
        ASSERT_GE(rect.left, 0) << "step " << step;
        // The flag counts an excursion once, however long it lasts. It begins when the right edge
        // passes 1800, that is left above 1400, and ends only when left is exactly 0.
        if (!out && rect.right > 800 + 1000) {
            out = true;
            pastRight++;
        } else if (out && rect.left == 0) {
            out = false;
            backAtZero++;
        }
    }
    // Of 2999 calls, more than 500 and fewer than 1000 must fail.
    EXPECT_GT(zeros, steps / 6);
    EXPECT_LT(zeros, steps / 3);
    EXPECT_EQ(zeros, scribbledZeros) << "a failed call leaves garbage in the record";
    EXPECT_GT(oddResults, steps / 2) << "success comes as any non-zero value";
    for (size_t i = 0; i < sizeof(SensorRecord); i++)
        EXPECT_GT(std::count(seen[i].begin(), seen[i].end(), true), 200) << "byte " << i;
    EXPECT_GE(pastRight, 10) << "thrown far past the right edge again and again";
    EXPECT_GE(backAtZero, 10) << "and back to the left stop each time";
}

TEST_F(StandInTest, DeliberateLeakShowsInTheCensusOfTheCallingProcess)
{
    ResourceCensus before, after;
    TakeResourceCensus(&before);
    // The library runs inside this process, so whatever it leaks shows in this process's census.
    // Each of the 50 calls has to leave at least one GDI object and one heap block of 4096 bytes
    // or more.
    SetStandInLeak(1);
    SensorRecord record;
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(1, Take(&record));
    SetStandInLeak(0);
    TakeResourceCensus(&after);
    EXPECT_GE(after.GdiObjects, before.GdiObjects + 50);
    EXPECT_GE(after.HeapBlocks, before.HeapBlocks + 50);
    EXPECT_GE(after.HeapBytes, before.HeapBytes + 50 * 4096);
}

// Objects of each kind that a census counts, made and freed together.
struct Holdings {
    HBRUSH brushes[100];
    HWND windows[2];
    HMENU menus[3];
    BYTE *block;
};

// Large enough to stand out in the private bytes against the process's other allocations.
const SIZE_T HELD_BLOCK_SIZE = 1024 * 1024;

// Overwrites the handles without releasing them, so a second Make on the same Holdings needs a
// Free in between.
void Make(Holdings *h)
{
    for (int i = 0; i < 100; i++)
        h->brushes[i] = CreateSolidBrush(RGB(i, 0, 0));
    for (HWND &hWnd : h->windows)
        hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    for (HMENU &hMenu : h->menus)
        hMenu = CreateMenu();
    h->block = static_cast<BYTE *>(HeapAlloc(GetProcessHeap(), 0, HELD_BLOCK_SIZE));
    if (h->block != NULL)
        FillMemory(h->block, HELD_BLOCK_SIZE, 0x5A);
}

void Free(Holdings *h)
{
    for (HBRUSH hBrush : h->brushes)
        DeleteObject(hBrush);
    for (HWND hWnd : h->windows)
        DestroyWindow(hWnd);
    for (HMENU hMenu : h->menus)
        DestroyMenu(hMenu);
    HeapFree(GetProcessHeap(), 0, h->block);
}

TEST(ResourceCensus, CountsWhatIsMadeAndFreed)
{
    // A first round sets up what the system keeps once used (the window
    // class's objects, caches), so that the second shows only what is held.
    Holdings holdings;
    Make(&holdings);
    Free(&holdings);

    ResourceCensus start, held, freed;
    TakeResourceCensus(&start);
    Make(&holdings);
    ASSERT_NE(nullptr, holdings.block);
    TakeResourceCensus(&held);
    Free(&holdings);
    TakeResourceCensus(&freed);

    EXPECT_GE(held.GdiObjects, start.GdiObjects + 100);
    // Two windows and three menus make the 5 user objects.
    EXPECT_GE(held.UserObjects, start.UserObjects + 5);
    EXPECT_GE(held.HeapBlocks, start.HeapBlocks + 1);
    EXPECT_GE(held.HeapBytes, start.HeapBytes + HELD_BLOCK_SIZE);
    EXPECT_GE(held.PrivateBytes, start.PrivateBytes + HELD_BLOCK_SIZE);

    // Handles and blocks must return exactly to the start. Private bytes need only fall by half
    // the block, since the process may keep some memory after a free.
    EXPECT_EQ(start.GdiObjects, freed.GdiObjects);
    EXPECT_EQ(start.UserObjects, freed.UserObjects);
    EXPECT_EQ(start.HeapBlocks, freed.HeapBlocks);
    EXPECT_LT(freed.PrivateBytes, held.PrivateBytes - HELD_BLOCK_SIZE / 2);
}

} // namespace
