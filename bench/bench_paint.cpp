// Paint cost: DrawSensorReadout on a shown window's device context, still and
// moving, against the bare calls that it cannot do without, batch by batch.
#include "bench_support.h"

#include "readout/readout.h"
#include "sensor/sensor_link.h"

#include <stdio.h>

static const WORD ZERO_G = 512;
// Past the dead zone: every paint of a moving kind moves the window.
static const LONG SWING = 5;
static const int WINDOW_LEFT = 200;
static const int WINDOW_TOP = 150;
static const int WINDOW_WIDTH = 400;
static const int WINDOW_HEIGHT = 300;

// The tilt of the next sample: none, or SWING to alternate sides, so that a
// moving window swings between two places.
static LONG SampleSwing;
static LONG SampleSide = 1;

// In place of Sensor.DLL: the readout's own cost, not the stand-in channel's
// mutex, is what is measured.
static LONG WINAPI BenchSample(SensorRecord *record)
{
    ZeroMemory(record, sizeof(*record));
    record->LatestRawAccelDataX = 513;
    record->LatestRawAccelDataY = 511;
    record->LatestAccelDataX = ZERO_G;
    record->LatestAccelDataY = ZERO_G;
    record->Temperature = 36;
    record->LatestZeroG_X = ZERO_G;
    record->LatestZeroG_Y = ZERO_G;
    if (SampleSwing != 0) {
        SampleSide = -SampleSide;
        record->LatestAccelDataY = static_cast<WORD>(ZERO_G + SampleSide * SampleSwing);
    }
    return 1;
}

// The lines that the readout draws for one sample, formatted ahead of time.
struct ReadoutText {
    WCHAR lines[READOUT_LINE_COUNT][READOUT_TEXT_LENGTH];
    int lengths[READOUT_LINE_COUNT];
};

static ReadoutText StillText;
static ReadoutText RightText;
static ReadoutText LeftText;

static void PrepareText(ReadoutText *text, LONG y)
{
    SensorRecord record;
    SampleSwing = 0;
    BenchSample(&record);
    record.LatestAccelDataY = static_cast<WORD>(ZERO_G + y);
    for (int k = 0; k < READOUT_LINE_COUNT; k++)
        text->lengths[k] = FormatReadoutLine(text->lines[k], k + 1, &record, 0, y);
}

// At the readout's places; a count past the ten starts again at the second
// line, whose length is the lines' median.
static void DrawLines(HDC hdc, const ReadoutText *text, int count)
{
    int position = READOUT_START_Y;
    for (int k = 0; k < count; k++) {
        int line = k < READOUT_LINE_COUNT ? k : 1;
        position += LineHeight;
        TextOutW(hdc, READOUT_LEFT_X, position, text->lines[line], text->lengths[line]);
    }
}

static void ReadoutPaint(HWND hWnd, HDC hdc)
{
    DrawSensorReadout(hWnd, hdc);
}

static void FloorStill(HWND hWnd, HDC hdc)
{
    (void)hWnd;
    SensorRecord record;
    if (SensorLink.pfnGetAccelerometerData(&record) == 0)
        return;
    DrawLines(hdc, &StillText, READOUT_LINE_COUNT);
}

static void FloorStillPlusOne(HWND hWnd, HDC hdc)
{
    (void)hWnd;
    SensorRecord record;
    if (SensorLink.pfnGetAccelerometerData(&record) == 0)
        return;
    DrawLines(hdc, &StillText, READOUT_LINE_COUNT + 1);
}

static void FloorMove(HWND hWnd, HDC hdc)
{
    SensorRecord record;
    if (SensorLink.pfnGetAccelerometerData(&record) == 0)
        return;
    LONG y = static_cast<LONG>(record.LatestAccelDataY) - ZERO_G;
    DrawLines(hdc, y > 0 ? &RightText : &LeftText, READOUT_LINE_COUNT);
    RECT rectMax;
    RECT rect;
    GetClientRect(GetDesktopWindow(), &rectMax);
    GetWindowRect(hWnd, &rect);
    SetWindowPos(hWnd, NULL, rect.left + y, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Under Wine a move costs some ten times a still paint, and that cost swings
// by half with the wineserver's and the X server's backlog over tens of moves:
// the moving kinds take short batches, many of them, so that both sample the
// same swings. Batches stay even: a moving window ends where it began.
static const int STILL_ROUNDS = 101;
static const int STILL_BATCH = 200;
static const int MOVING_ROUNDS = 401;
static const int MOVING_BATCH = 10;

struct PaintKind {
    void (*paint)(HWND hWnd, HDC hdc);
    double perPaintUs[MOVING_ROUNDS];
};

// Kinds measured against each other: a batch of each in every round.
struct PaintGroup {
    PaintKind *kinds;
    int count;
    LONG swing;
    int rounds;
    int batch;
};

enum { READOUT_STILL, FLOOR_STILL, FLOOR_STILL_PLUS_ONE, STILL_KINDS };
enum { READOUT_MOVING, FLOOR_MOVING, MOVING_KINDS };

static PaintKind StillKinds[STILL_KINDS] = {{ReadoutPaint, {}}, {FloorStill, {}}, {FloorStillPlusOne, {}}};
static PaintKind MovingKinds[MOVING_KINDS] = {{ReadoutPaint, {}}, {FloorMove, {}}};

// The order of the kinds in a round: shuffled, so that none keeps following
// the same one; the same every run.
static void Shuffle(int *order, int count, DWORD *state)
{
    for (int k = 0; k < count; k++)
        order[k] = k;
    for (int k = count - 1; k > 0; k--) {
        *state = *state * 1103515245u + 12345u;
        int other = static_cast<int>((*state >> 16) % static_cast<DWORD>(k + 1));
        int swap = order[k];
        order[k] = order[other];
        order[other] = swap;
    }
}

// Microseconds per paint over one batch, everything queued for the device
// drawn by its end.
static double TimeBatch(const PaintGroup *group, const PaintKind *kind, HWND hWnd, HDC hdc)
{
    SampleSwing = group->swing;
    SampleSide = 1;
    double start = MillisecondsNow();
    for (int i = 0; i < group->batch; i++)
        kind->paint(hWnd, hdc);
    GdiFlush();
    double elapsed = MillisecondsNow() - start;
    // What the moves queued for the window is handled outside the time.
    PumpMessages();
    return elapsed * 1000.0 / group->batch;
}

static void MeasureGroup(const PaintGroup *group, HWND hWnd, HDC hdc)
{
    int order[STILL_KINDS];     // the larger group
    DWORD shuffle = 1;
    // One batch of each before the counted ones: caches filled, pages touched.
    for (int k = 0; k < group->count; k++)
        TimeBatch(group, &group->kinds[k], hWnd, hdc);
    for (int round = 0; round < group->rounds; round++) {
        Shuffle(order, group->count, &shuffle);
        for (int i = 0; i < group->count; i++) {
            PaintKind *kind = &group->kinds[order[i]];
            kind->perPaintUs[round] = TimeBatch(group, kind, hWnd, hdc);
        }
    }
}

static HWND CreateBenchWindow(void)
{
    WNDCLASSW wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"TambriloBenchPaint";
    if (!RegisterClassW(&wc))
        return NULL;
    HWND hWnd = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_OVERLAPPEDWINDOW, WINDOW_LEFT, WINDOW_TOP,
                                WINDOW_WIDTH, WINDOW_HEIGHT, NULL, NULL, wc.hInstance, NULL);
    if (hWnd == NULL)
        return NULL;
    ShowWindow(hWnd, SW_SHOWNORMAL);
    UpdateWindow(hWnd);
    PumpMessages();
    return hWnd;
}

int main(void)
{
    HWND hWnd = CreateBenchWindow();
    if (hWnd == NULL) {
        fprintf(stderr, "bench_paint: no window (error %lu)\n", GetLastError());
        return 1;
    }
    MeasureLineHeight(hWnd);
    // Any loaded module will do for the handle: only the entry is called.
    SensorLink.hSensorDll = GetModuleHandleW(NULL);
    SensorLink.pfnGetAccelerometerData = BenchSample;
    SensorLink.CalibrationOffsetX = -ZERO_G;
    SensorLink.CalibrationOffsetY = -ZERO_G;
    PrepareText(&StillText, 0);
    PrepareText(&RightText, SWING);
    PrepareText(&LeftText, -SWING);

    const PaintGroup still = {StillKinds, STILL_KINDS, 0, STILL_ROUNDS, STILL_BATCH};
    const PaintGroup moving = {MovingKinds, MOVING_KINDS, SWING, MOVING_ROUNDS, MOVING_BATCH};
    HDC hdc = GetDC(hWnd);
    MeasureGroup(&still, hWnd, hdc);
    MeasureGroup(&moving, hWnd, hdc);
    ReleaseDC(hWnd, hdc);
    DestroyWindow(hWnd);

    double stillUs[STILL_KINDS];
    double movingUs[MOVING_KINDS];
    for (int k = 0; k < STILL_KINDS; k++)
        stillUs[k] = Median(StillKinds[k].perPaintUs, STILL_ROUNDS);
    for (int k = 0; k < MOVING_KINDS; k++)
        movingUs[k] = Median(MovingKinds[k].perPaintUs, MOVING_ROUNDS);
    PrintComparison("paint, no move (us/paint): readout vs floor", stillUs[READOUT_STILL], stillUs[FLOOR_STILL],
                    "<= 1.05", 0.0, 1.05);
    PrintComparison("paint, with move (us/paint): readout vs floor", movingUs[READOUT_MOVING],
                    movingUs[FLOOR_MOVING], "<= 1.05", 0.0, 1.05);
    // The proof that a 5 % difference shows: one more TextOutW than ten.
    PrintComparison("  sensitivity: floor + 1 TextOutW vs floor", stillUs[FLOOR_STILL_PLUS_ONE],
                    stillUs[FLOOR_STILL], "about 1.10", 1.05, 1.15);
    return 0;
}
