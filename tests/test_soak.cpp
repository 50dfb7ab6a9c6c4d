// The soak: the real TAMBRILO.exe against an erratic sensor for minutes, checked
// to stay whole, usable and flat in its footprint, counted from inside by the stand-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/running_program.h"
#include "support/test_support.h"
#include "support/x_input.h"

namespace {

// Minutes of ticks, counted from inside the program by the stand-in's census.
class SoakTest : public EndToEndTest {
protected:
    ::testing::AssertionResult Census(ResourceCensus *census)
    {
        if (TakeStandInCensus(EFFECT_BOUND_MS, census))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no sample call came to take the census";
    }

    // Not hung: it takes a sent message within the bound.
    bool Answers(HWND hWnd)
    {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, EFFECT_BOUND_MS, &result) != 0;
    }
};

// The full soak is five minutes; TAMBRILO_SOAK_SECONDS makes it shorter or longer.
DWORD SoakSeconds()
{
    char text[16] = "";
    DWORD length = GetEnvironmentVariableA("TAMBRILO_SOAK_SECONDS", text, sizeof(text));
    int seconds = length > 0 && length < sizeof(text) ? atoi(text) : 0;
    return seconds > 0 ? static_cast<DWORD>(seconds) : 300;
}

void Report(const char *when, LONG calls, const ResourceCensus &c)
{
    printf("soak %-7s after %6ld sample calls: %lu GDI objects, %lu USER objects, %lu private bytes, "
           "%lu heap blocks of %lu bytes\n",
           when, calls, c.GdiObjects, c.UserObjects, c.PrivateBytes, c.HeapBlocks, c.HeapBytes);
    fflush(stdout);
}

// What the soak trusts has to see a leak: the stand-in leaks a brush and a
// page of heap on every call inside the running program.
TEST_F(SoakTest, TheCensusOfTheRunningProgramSeesADeliberateLeak)
{
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    ResourceCensus before, after;
    ASSERT_TRUE(Census(&before));
    LONG calls = StandInCalls();
    SetStandInLeak(1);
    ASSERT_TRUE(PumpUntil(SAMPLES_BOUND_MS, [&] { return StandInCalls() >= calls + 100; }));
    SetStandInLeak(0);
    ASSERT_TRUE(Census(&after));
    Report("unleaked", calls, before);
    Report("leaked", StandInCalls(), after);
    EXPECT_GE(after.GdiObjects, before.GdiObjects + 100);
    EXPECT_GE(after.HeapBlocks, before.HeapBlocks + 100);
    EXPECT_GE(after.PrivateBytes, before.PrivateBytes + 100 * 4096 / 2);
    PostMessageW(p.hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(EndsWithZero(p));
}

TEST_F(SoakTest, AnErraticSensorForMinutesLeavesTheProgramWholeAndItsFootprintFlat)
{
    const DWORD seconds = SoakSeconds();
    // From the first minute on, or from half-way through a shorter soak.
    const DWORD settledAfter = seconds >= 120 ? 60 : seconds / 2;
    ResetStandIn(STANDIN_MODE_ERRATIC);
    SetStandInSeed(20261218);
    Program &p = Start();
    ASSERT_NE(nullptr, p.hWnd);
    const RECT startRect = WindowRect(p.hWnd);

    ResourceCensus settled = {}, last = {};
    LONG settledCalls = 0;
    bool haveSettled = false, out = false;
    int thrownOut = 0, broughtBack = 0;
    DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < seconds * 1000; elapsed = GetTickCount() - start) {
        ASSERT_TRUE(Running(p)) << "after " << elapsed << " ms";
        ASSERT_TRUE(IsWindow(p.hWnd)) << "after " << elapsed << " ms";
        ASSERT_TRUE(Answers(p.hWnd)) << "hung after " << elapsed << " ms";
        RECT rect = WindowRect(p.hWnd);
        ASSERT_EQ(startRect.top, rect.top) << "after " << elapsed << " ms";
        ASSERT_EQ(WINDOW_WIDTH, rect.right - rect.left);
        ASSERT_EQ(WINDOW_HEIGHT, rect.bottom - rect.top);
        ASSERT_GE(rect.left, 0);
        if (!out && rect.left >= DESKTOP_WIDTH) {
            out = true;
            thrownOut++;
        } else if (out && rect.left == 0) {
            out = false;
            broughtBack++;
        }
        if (!haveSettled && elapsed >= settledAfter * 1000) {
            ASSERT_TRUE(Census(&settled));
            settledCalls = StandInCalls();
            Report("settled", settledCalls, settled);
            haveSettled = true;
        }
        PumpMessages(200);
    }
    ASSERT_TRUE(Census(&last));
    LONG calls = StandInCalls();
    Report("end", calls, last);
    printf("soak window thrown off the desktop to the right %d times, back at the left stop %d times\n",
           thrownOut, broughtBack);

    // Liveness, not speed: a loaded machine may delay ticks, never stop them.
    EXPECT_GE(calls, static_cast<LONG>(seconds) * 5) << "the ticks went on all along";
    EXPECT_GE(thrownOut, 2) << "thrown off the desktop to the right";
    EXPECT_GE(broughtBack, 2) << "and back to the left stop with negative tilts";
    EXPECT_EQ(settled.GdiObjects, last.GdiObjects);
    EXPECT_EQ(settled.UserObjects, last.UserObjects);
    EXPECT_EQ(settled.HeapBlocks, last.HeapBlocks);
    EXPECT_LE(last.PrivateBytes, settled.PrivateBytes + 64 * 1024)
        << "a leak of one page every hundred ticks would show";

    // Still a program the user can work: back on the desktop, its menu opens
    // the About box, and Alt, F, X ends it with 0.
    SetStandInMode(STANDIN_MODE_FAIL);
    Place(p.hWnd, 100, startRect.top);
    ASSERT_TRUE(InFront(p.hWnd));
    ASSERT_TRUE(PressKeys(p.pi.dwProcessId, p.pi.dwThreadId, "alt h a"));
    HWND box = WaitForAboutBox(p);
    ASSERT_NE(nullptr, box) << "the Help menu's About command opens the box";
    Xdotool("key Escape");
    EXPECT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] { return !IsWindow(box); }));
    ASSERT_TRUE(InFront(p.hWnd));
    ASSERT_TRUE(PressKeys(p.pi.dwProcessId, p.pi.dwThreadId, "alt f x"));
    EXPECT_TRUE(EndsWithZero(p));
}

} // namespace
