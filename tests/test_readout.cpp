// The readout on the real platform: the ten lines' text, their pixels in real
// device contexts, one sample per paint, and a painting window that follows a tilt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readout/readout.h"
#include "support/canvas.h"
#include "support/readout_oracle.h"
#include "support/test_support.h"

namespace {

// The fields of one sample as the library hands them over.
struct Sample {
    // Unsigned, so that the tables can spell 0xFFFFFFFF and 0x80000000 without a narrowing error;
    // Record casts the value to the record's LONG, where they become -1 and -2147483648.
    DWORD presentState;
    WORD rawX, rawY, accelX, accelY;
    BYTE temperature;
    WORD zeroX, zeroY;
};

// The averages equal the zero-g references, so offsets of -512 calibrate both x and y to 0. The
// raw values 513 and 511 differ from each other and from the averages, so a line that reads the
// wrong field shows it.
const Sample steadySample = {0, 513, 511, 512, 512, 36, 512, 512};

SensorRecord Record(const Sample &s)
{
    SensorRecord record;
    // What the program never reads holds something that would show if it did.
    FillMemory(&record, sizeof(record), 0xCD);
    record.PresentState = static_cast<LONG>(s.presentState);
    record.LatestRawAccelDataX = s.rawX;
    record.LatestRawAccelDataY = s.rawY;
    record.LatestAccelDataX = s.accelX;
    record.LatestAccelDataY = s.accelY;
    // Copied as a bit pattern rather than assigned, so that a value such as 0xE7 reaches the
    // record unchanged whether or not the field is signed.
    CopyMemory(&record.Temperature, &s.temperature, 1);
    record.LatestZeroG_X = s.zeroX;
    record.LatestZeroG_Y = s.zeroY;
    return record;
}

// Works on a copy, so the shared steadySample stays as it is. With an offset of -512, an averaged
// Y of 517 gives a calibrated y of 5, the tilt that the tests below use.
Sample WithAccelY(Sample s, WORD accelY)
{
    s.accelY = accelY;
    return s;
}

// ---------------------------------------------------------------------------
// The text of the lines

// Lengths of the format strings, "%d" included, terminator excluded.
const int formatLengths[READOUT_LINE_COUNT] = {52, 25, 25, 43, 43, 23, 25, 25, 18, 18};

struct FormatCase {
    const char *name;
    Sample sample;
    LONG x, y;
};

const FormatCase formatCases[] = {
    {"one digit each: the format strings' own lengths less one", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
    {"the stand-in's steady sample", steadySample, 0, 0},
    {"all bits set: state -1, 16-bit fields 65535, temperature 0x7F", {0xFFFFFFFF, 65535, 65535, 65535, 65535, 0x7F,
     65535, 65535}, 65535, -65535},
    {"temperature 0xE7, x = -12: a 19-unit line 9", {1, 1000, 999, 500, 3, 0xE7, 512, 2}, -12, 3},
    {"temperature 0x80, the longest state: a 61-unit line 1", {0x80000000, 32768, 32767, 1, 65534, 0x80, 40000,
     1}, -65535, 65535},
};

// Two checks build on each other: the expected text is first measured against the independent
// table of format lengths, then the formatter's text and returned length are compared with it. An
// error in the oracle's wording that changes a length therefore shows up as its own failure.
TEST(FormatReadoutLine, GivesEachLineExactly)
{
    for (const FormatCase &c : formatCases) {
        SCOPED_TRACE(c.name);
        SensorRecord record = Record(c.sample);
        const std::vector<std::wstring> lines = ReadoutLines(record, c.x, c.y);
        ASSERT_EQ(static_cast<size_t>(READOUT_LINE_COUNT), lines.size());
        for (int line = 1; line <= READOUT_LINE_COUNT; line++) {
            SCOPED_TRACE(::testing::Message() << "line " << line);
            const std::wstring &expected = lines[line - 1];
            // The oracle against the format lengths: "%d" stands for the bracketed number.
            size_t open = expected.find(L'['), close = expected.find(L']');
            ASSERT_EQ(static_cast<size_t>(formatLengths[line - 1]), expected.size() - (close - open - 1) + 2);

            wchar_t szString[READOUT_TEXT_LENGTH];
            // The buffer starts without any NUL, so the terminator that ends the compared text has
            // to come from the formatter.
            wmemset(szString, L'#', READOUT_TEXT_LENGTH);
            int length = FormatReadoutLine(szString, line, &record, c.x, c.y);

            EXPECT_EQ(Narrow(expected), Narrow(szString));
            EXPECT_EQ(static_cast<int>(expected.size()), length);
        }
    }
}

// ---------------------------------------------------------------------------
// Pixels

const int CANVAS_WIDTH = 640;
const int CANVAS_HEIGHT = 320;
const COLORREF GREY = RGB(0x80, 0x80, 0x80);
const COLORREF WHITE = RGB(0xFF, 0xFF, 0xFF);

// What the lines must look like: each drawn with TextOutW at its place, in order.
void DrawReference(Canvas &canvas, const std::vector<std::wstring> &lines, LONG lineHeight)
{
    // Lines count from 1 for ReadoutLinePlace but from 0 in the vector. The order matters because
    // TextOutW fills an opaque background by default: where the line height is less than the
    // text's height, a later line covers the bottom of the one above.
    for (int k = 1; k <= static_cast<int>(lines.size()); k++) {
        POINT place = ReadoutLinePlace(k, lineHeight);
        TextOutW(canvas.dc, place.x, place.y, lines[k - 1].c_str(), static_cast<int>(lines[k - 1].size()));
    }
}

bool SamePlace(const RECT &a, const RECT &b)
{
    return EqualRect(&a, &b) != FALSE;
}

// The link brought up on the stand-in, on a plain window that stands in for
// the main window (the tilt-follow step moves it).
class ReadoutTest : public InstalledSensorTest {
protected:
    // Leaves the link down: a test brings it up through StartLink, or by its own steps when it
    // wants a broken link. LineHeight is a global, measured here anew for each test, so a value
    // that an earlier test left behind does not carry over.
    void SetUp() override
    {
        InstalledSensorTest::SetUp();
        ResetSensorLink();
        ResetStandIn(STANDIN_MODE_STEADY);
        hWnd = CreatePlainWindow(100, 50, 300, 200);
        ASSERT_NE(nullptr, hWnd);
        MeasureLineHeight(hWnd);
    }
    // Also runs after an assertion has ended a test half-way, so the link may be up or already
    // stopped by the test's own loop. The stop comes while the window still exists, because it is
    // given that window.
    void TearDown() override
    {
        StopSensorLink(hWnd);
        DestroyWindow(hWnd);
        ResetSensorLink();
        InstalledSensorTest::TearDown();
    }
    // Up with the given offsets, the start's own sample not counted.
    void StartLink(LONG offsetX, LONG offsetY)
    {
        StartSensorLink(hWnd);
        ASSERT_NE(nullptr, SensorLink.hSensorDll);
        ASSERT_NE(nullptr, SensorLink.pfnGetAccelerometerData);
        // Set after the start, which calibrates from a sample of its own and would otherwise
        // replace these offsets.
        SensorLink.CalibrationOffsetX = offsetX;
        SensorLink.CalibrationOffsetY = offsetY;
        // Clears the count of the calibration call, so that StandInCalls afterwards counts only
        // what the paints ask for. Samples are queued after this reset, not before it.
        ResetStandIn(STANDIN_MODE_STEADY);
    }
    // result is what the sample call will return; 0 makes that call fail. A failed assertion here
    // returns from this helper only, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Queue(const Sample &sample, LONG result = 1)
    {
        SensorRecord record = Record(sample);
        ASSERT_TRUE(QueueStandInSample(result, &record));
    }
    HWND hWnd = NULL;
};

struct DrawCase {
    const char *name;
    Sample sample;
    LONG offsetX, offsetY;
    LONG lineHeight;            // 0: as MeasureLineHeight found it
    LONG x, y;                  // the calibrated values the lines show
};

const DrawCase drawCases[] = {
    {"steady sample, measured line height", steadySample, -512, -512, 0, 0, 0},
    {"x = 500 - 512, y = 511 - 510; line height 15", {0xFFFFFFFF, 65535, 0, 500, 511, 0xE7, 65535, 0}, -512, -510,
     15, -12, 1},
    {"no calibration: x and y are the averages, widened unsigned; line height 16",
     {1, 7, 8, 65535, 2, 0x80, 9, 10}, 0, 0, 16, 65535, 2},
    {"offsets of the largest zero-g references", {0x80000000, 0, 0, 0, 65535, 0x7F, 0, 65535}, -65535, -65535, 0,
     -65535, 0},
};

// On grey, so that the opaque white behind each text shows as well.
TEST_F(ReadoutTest, DrawsTheTenLinesWithTheDeviceContextsDefaults)
{
    // Kept because the cases change the global: the last one asks for the measured height after
    // two that set 15 and 16.
    LONG measured = LineHeight;
    for (const DrawCase &c : drawCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartLink(c.offsetX, c.offsetY));
        LineHeight = c.lineHeight != 0 ? c.lineHeight : measured;
        ASSERT_NO_FATAL_FAILURE(Queue(c.sample));
        RECT before = WindowRect(hWnd);
        Canvas drawn(CANVAS_WIDTH, CANVAS_HEIGHT, GREY), reference(CANVAS_WIDTH, CANVAS_HEIGHT, GREY);
        ASSERT_TRUE(drawn.Ready() && reference.Ready());

        DrawSensorReadout(hWnd, drawn.dc);

        DrawReference(reference, ReadoutLines(Record(c.sample), c.x, c.y), LineHeight);
        EXPECT_TRUE(SamePixels(drawn, reference));
        EXPECT_EQ(1, StandInCalls());
        // The calibrated y of the cases is 0, 1, 2 and 0, and none of these moves the window,
        // although x reaches 65535 in one of them. A y of 5 does move it in the tests below.
        EXPECT_TRUE(SamePlace(before, WindowRect(hWnd))) << "y within the dead zone; x moves nothing";
        StopSensorLink(hWnd);
    }
    LineHeight = measured;
}

// The calibrated x is 0 throughout: the averaged X 512 with the offset -512.
struct OverdrawCase {
    const char *name;
    Sample first, second;
    LONG offsetY;
    LONG firstY, secondY;       // the calibrated y that each shows
    int traceLine;              // the line that keeps a trace of the first text, or 0
};

// In the first case the number shrinks from four units to three, which leaves one old unit
// uncovered. In the second, 1000 - 2000 = -1000 becomes 2999 - 2000 = 999, two units shorter, and
// the blanks that end the line are enough to cover both.
const OverdrawCase overdrawCases[] = {
    {"line 2 from 1000 to 999: the old closing bracket stays",
     {0, 1000, 511, 512, 512, 36, 512, 512}, {0, 999, 511, 512, 512, 36, 512, 512}, -512, 0, 0, 2},
    {"line 10 from -1000 to 999: the trailing blanks cover the rest",
     WithAccelY(steadySample, 1000), WithAccelY(steadySample, 2999), -2000, -1000, 999, 0},
};

// On white, the main window's background: a refresh paint does not erase it.
TEST_F(ReadoutTest, ARefreshDrawsOverThePreviousLinesWithoutErasing)
{
    for (const OverdrawCase &c : overdrawCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartLink(-512, c.offsetY));
        ASSERT_NO_FATAL_FAILURE(Queue(c.first));
        // Both samples are queued before the first paint; each paint takes one, in this order.
        ASSERT_NO_FATAL_FAILURE(Queue(c.second));
        Canvas drawn(CANVAS_WIDTH, CANVAS_HEIGHT, WHITE);
        Canvas bothInOrder(CANVAS_WIDTH, CANVAS_HEIGHT, WHITE), secondOnly(CANVAS_WIDTH, CANVAS_HEIGHT, WHITE);
        ASSERT_TRUE(drawn.Ready() && bothInOrder.Ready() && secondOnly.Ready());

        DrawSensorReadout(hWnd, drawn.dc);
        DrawSensorReadout(hWnd, drawn.dc);

        const std::vector<std::wstring> firstLines = ReadoutLines(Record(c.first), 0, c.firstY);
        const std::vector<std::wstring> secondLines = ReadoutLines(Record(c.second), 0, c.secondY);
        // bothInOrder predicts the exact pixels after two paints, while secondOnly shows what a
        // clean second paint would look like. The difference between the drawing and secondOnly is
        // therefore what is left of the first text.
        DrawReference(bothInOrder, firstLines, LineHeight);
        DrawReference(bothInOrder, secondLines, LineHeight);
        DrawReference(secondOnly, secondLines, LineHeight);
        EXPECT_TRUE(SamePixels(drawn, bothInOrder));
        if (c.traceLine == 0) {
            EXPECT_TRUE(SamePixels(drawn, secondOnly)) << "no trace of the first text";
        } else {
            // The trace lies on that line only, beyond the end of the new text.
            RECT trace = Difference(drawn, secondOnly);
            SIZE extent = {};
            const std::wstring &text = secondLines[c.traceLine - 1];
            GetTextExtentPoint32W(secondOnly.dc, text.c_str(), static_cast<int>(text.size()), &extent);
            POINT place = ReadoutLinePlace(c.traceLine, LineHeight);
            // From the right end of the new text to the canvas edge, one line high: the only area
            // that the new line's opaque background does not reach.
            RECT beyond = {place.x + extent.cx, place.y, CANVAS_WIDTH, place.y + LineHeight};
            RECT outside;
            EXPECT_FALSE(IsRectEmpty(&trace)) << "the end of the first text is still visible";
            // SubtractRect returns zero when nothing of the trace remains outside the allowed
            // area. If the trace sticks out anywhere, a rectangle that is not empty is left and
            // the check fails.
            EXPECT_FALSE(SubtractRect(&outside, &trace, &beyond) && !IsRectEmpty(&outside))
                << "trace from (" << trace.left << ", " << trace.top << ") to (" << trace.right << ", "
                << trace.bottom << ")";
        }
        StopSensorLink(hWnd);
    }
}

// Right after a tilted sample, as on the next refresh: a readout that used the
// record the failed call left unfilled would most likely find that tilt in it.
TEST_F(ReadoutTest, DrawsNothingAndStaysWhenTheSampleCallReturnsZero)
{
    ASSERT_NO_FATAL_FAILURE(StartLink(-512, -512));
    Sample tilted = WithAccelY(steadySample, 517);
    ASSERT_NO_FATAL_FAILURE(Queue(tilted));
    ASSERT_NO_FATAL_FAILURE(Queue(tilted, 0));
    Canvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT, WHITE), blank(CANVAS_WIDTH, CANVAS_HEIGHT, WHITE);
    ASSERT_TRUE(canvas.Ready() && blank.Ready());
    RECT start = WindowRect(hWnd);

    DrawSensorReadout(hWnd, canvas.dc);
    // Fatal, because the rest proves nothing unless this tilt moves the window: 517 - 512 = 5
    // pixels to the right.
    ASSERT_EQ(start.left + 5, WindowRect(hWnd).left) << "the tilted sample moves the window";
    RECT moved = WindowRect(hWnd);
    // Wiped so that whatever the canvas holds at the end comes from the second paint, the one with
    // the failed call.
    canvas.Fill(WHITE);

    DrawSensorReadout(hWnd, canvas.dc);

    // The failed call counts too: two paints make two calls, so the failure is not retried within
    // the paint.
    EXPECT_EQ(2, StandInCalls());
    EXPECT_TRUE(SamePixels(canvas, blank)) << "nothing drawn";
    EXPECT_TRUE(SamePlace(moved, WindowRect(hWnd))) << "no move";
}

enum LinkDown {
    LIBRARY_MISSING,        // neither handle nor entry
    EXPORT_MISSING,         // a handle without the entry
    HANDLE_CLEARED,         // the stand-in's entry, but no handle
};

TEST_F(ReadoutTest, TakesNoSampleAndDrawsNothingWhileTheLinkIsDown)
{
    const struct {
        const char *name;
        LinkDown down;
    } cases[] = {
        {"library missing", LIBRARY_MISSING},
        {"export missing", EXPORT_MISSING},
        {"entry set but no library handle", HANDLE_CLEARED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ResetSensorLink();
        // The library has to be in place before StartSensorLink, which looks for it; each case
        // thus gets the link state that a real start produces.
        InstallSensorLibrary(c.down == LIBRARY_MISSING ? SENSOR_MISSING
                             : c.down == EXPORT_MISSING ? SENSOR_NO_EXPORT
                                                        : SENSOR_STANDIN);
        StartSensorLink(hWnd);
        HMODULE hSensorDll = SensorLink.hSensorDll;
        if (c.down == HANDLE_CLEARED) {
            ASSERT_NE(nullptr, SensorLink.pfnGetAccelerometerData);
            SensorLink.hSensorDll = NULL;
        }
        // With the sample of 517 queued below, a paint that wrongly took it would get y = 5 and
        // move the window as well as draw, so all three checks would notice.
        SensorLink.CalibrationOffsetY = -512;
        ResetStandIn(STANDIN_MODE_STEADY);
        ASSERT_NO_FATAL_FAILURE(Queue(WithAccelY(steadySample, 517)));
        Canvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT, WHITE), blank(CANVAS_WIDTH, CANVAS_HEIGHT, WHITE);
        ASSERT_TRUE(canvas.Ready() && blank.Ready());
        RECT before = WindowRect(hWnd);

        DrawSensorReadout(hWnd, canvas.dc);

        EXPECT_EQ(0, StandInCalls());
        EXPECT_TRUE(SamePixels(canvas, blank)) << "nothing drawn";
        EXPECT_TRUE(SamePlace(before, WindowRect(hWnd))) << "no move";
        // Put back before the stop, so that StopSensorLink finds the handle that the start
        // obtained.
        SensorLink.hSensorDll = hSensorDll;
        StopSensorLink(hWnd);
    }
    InstallSensorLibrary(SENSOR_STANDIN);
}

// ---------------------------------------------------------------------------
// The line height

// A window whose own device context already holds a large font: measuring
// whatever font is selected would give its height instead.
HWND CreateOwnDcWindowWithLargeFont(HFONT hLarge)
{
    RegisterTestWindowClass(L"TambriloTestOwnDcWindow", DefWindowProcW, CS_OWNDC, NULL);
    HWND hWnd = CreateWindowExW(0, L"TambriloTestOwnDcWindow", L"own dc", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200,
                                NULL, NULL, GetModuleHandleW(NULL), NULL);
    if (hWnd != NULL) {
        HDC hdc = GetDC(hWnd);
        // With CS_OWNDC the selection survives ReleaseDC, so the next GetDC on this window returns
        // a context that still holds the large font. The font must therefore outlive the window.
        SelectObject(hdc, hLarge);
        ReleaseDC(hWnd, hdc);
    }
    return hWnd;
}

TEST(MeasureLineHeight, IsTheSystemFixedFontsHeightAndExternalLeading)
{
    LONG expected = SystemFixedFontLineHeight();
    ASSERT_GT(expected, 0);
    // A negative height asks for a character height rather than a cell height. Three times the
    // expected line height keeps the two fonts clearly apart: an expected 16 gives 48.
    HFONT hLarge = CreateFontW(-3 * expected, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, NULL);
    ASSERT_NE(nullptr, hLarge);

    const struct {
        const char *name;
        bool ownDc;
    } cases[] = {
        {"window with the common device contexts", false},
        {"window with its own device context holding a large font", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND hWnd = c.ownDc ? CreateOwnDcWindowWithLargeFont(hLarge) : CreatePlainWindow(50, 50, 300, 200);
        ASSERT_NE(nullptr, hWnd);
        if (c.ownDc) {
            HDC hdc = GetDC(hWnd);
            TEXTMETRICW tm = {};
            GetTextMetricsW(hdc, &tm);
            ReleaseDC(hWnd, hdc);
            ASSERT_NE(expected, tm.tmHeight + tm.tmExternalLeading) << "the large font tells the fonts apart";
        }
        // Overwritten so that the result of the previous case cannot pass for this one's.
        LineHeight = 0;

        MeasureLineHeight(hWnd);

        EXPECT_EQ(expected, LineHeight);
        DestroyWindow(hWnd);
    }
    DeleteObject(hLarge);
}

TEST(MeasureLineHeight, FallsBackTo16WhenTheMetricsCannotBeRead)
{
    HWND hGone = CreatePlainWindow(50, 50, 300, 200);
    ASSERT_NE(nullptr, hGone);
    DestroyWindow(hGone);
    // A value that no measurement would give, so the 16 below must have been stored by this call,
    // made with a window handle that is no longer valid.
    LineHeight = 12345;

    MeasureLineHeight(hGone);

    EXPECT_EQ(16, LineHeight);
}

// ---------------------------------------------------------------------------
// A window that paints through the readout, end to end

int ReadoutPaints;

// Sets no timer of its own; the ticks come with the readout calls made here. Each tick invalidates
// the client area, and the resulting WM_PAINT takes a sample, draws it and may move the window.
LRESULT CALLBACK ReadoutWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        MeasureLineHeight(hWnd);
        StartSensorLink(hWnd);
        break;
    case WM_TIMER:
        InvalidateRect(hWnd, NULL, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC hdc = BeginPaint(hWnd, &ps);
        DrawSensorReadout(hWnd, hdc);
        EndPaint(hWnd, &ps);
        ReadoutPaints++;
        return 0;
    }
    case WM_DESTROY:
        StopSensorLink(hWnd);
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

using ReadoutWindow = InstalledSensorTest;

TEST_F(ReadoutWindow, ShowsTheTenLinesAndFollowsATiltOnEveryPaint)
{
    ResetSensorLink();
    InstallSensorLibrary(SENSOR_STANDIN);
    ResetStandIn(STANDIN_MODE_STEADY);
    // Calibrated on the steady zero-g references 512, 512; then tilted: y = +5.
    ASSERT_NE(nullptr, OpenStandInControl());
    SensorRecord tilted = Record(steadySample);
    tilted.LatestAccelDataY = 517;
    SensorRecord calibration = Record(steadySample);
    // The queued sample is served first, to the calibration in WM_CREATE, and yields offsets of
    // -512. Later calls find the queue empty and get the tilted steady sample, so both must be set
    // up before the window is created.
    ASSERT_TRUE(QueueStandInSample(1, &calibration));
    SetStandInSteadySample(&tilted);

    ASSERT_TRUE(RegisterTestWindowClass(L"TambriloTestReadoutWindow", ReadoutWindowProc, 0,
                                        static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    ReadoutPaints = 0;
    const int left = 20, top = 40;
    HWND hWnd = CreateWindowExW(0, L"TambriloTestReadoutWindow", L"readout", WS_OVERLAPPEDWINDOW, left, top, 560,
                                320, NULL, NULL, GetModuleHandleW(NULL), NULL);
    ASSERT_NE(nullptr, hWnd);
    ShowWindow(hWnd, SW_SHOW);
    UpdateWindow(hWnd);

    EXPECT_TRUE(PumpUntil(5000, [] { return ReadoutPaints >= 4; })) << "the refresh timer repaints";
    // Stops new ticks, then pumps what is still pending, so that the paint count, the window's
    // position and the call count no longer change while they are compared.
    KillTimer(hWnd, REFRESH_TIMER_ID);
    PumpMessages(200);

    RECT rect = WindowRect(hWnd);
    // The number of paints depends on timing, so the expected position is computed from the count:
    // after 4 paints, 20 + 5 * 4 = 40, with 5 sample calls in all.
    EXPECT_EQ(left + 5 * ReadoutPaints, rect.left) << ReadoutPaints << " paints, 5 to the right each";
    EXPECT_EQ(top, rect.top);
    EXPECT_EQ(1 + ReadoutPaints, StandInCalls()) << "the calibration, then one sample per paint";

    RECT client;
    GetClientRect(hWnd, &client);
    // The grey is meant to be covered entirely by the copied client area; any part that the copy
    // misses differs from the white reference.
    Canvas shown(client.right, client.bottom, GREY), reference(client.right, client.bottom, WHITE);
    ASSERT_TRUE(shown.Ready() && reference.Ready());
    shown.CopyClientArea(hWnd);
    // Uses the system fixed font's height rather than the global LineHeight, so the measurement
    // made in WM_CREATE is checked as well. One drawing is enough, since every paint shows the
    // same text.
    DrawReference(reference, ReadoutLines(tilted, 0, 5), SystemFixedFontLineHeight());
    EXPECT_TRUE(SamePixels(shown, reference));

    // DestroyWindow delivers WM_DESTROY before it returns, so the link is already stopped when the
    // handle is checked.
    DestroyWindow(hWnd);
    EXPECT_EQ(nullptr, SensorLink.hSensorDll);
    ResetSensorLink();
}

} // namespace
