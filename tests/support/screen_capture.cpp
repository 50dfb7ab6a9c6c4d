// Screen pixels of another process's window, captured onto canvases and compared
// with a canvas drawn the way that window should have painted itself.
#include "support/screen_capture.h"

#include <cctype>
#include <memory>

#include "support/canvas.h"
#include "support/readout_oracle.h"
#include "support/test_support.h"

namespace {

// Draws what a window should show on a memory canvas and compares it with the screen until they
// agree or the time runs out. ScreenShows paints the expected client area once; CompareClient then
// copies the screen anew on each try and counts pixels into a ScreenComparison. The last of these
// supplies the numbers and the screen picture for a failure.
struct ScreenComparison {
    int differing = -1;         // -1: nothing compared yet
    int compared = 0;
    std::unique_ptr<Canvas> screen;
};

// Compares the window's client area on screen with `expected`, pixel by pixel.
ScreenComparison CompareClient(HWND hWnd, const Canvas &expected, const RECT *hidden)
{
    ScreenComparison result;
    RECT client = ClientOnScreen(hWnd);
    // A window of another size leaves `differing` at -1, which the caller takes as no match yet
    // and tries again.
    if (client.right - client.left != expected.width || client.bottom - client.top != expected.height)
        return result;
    RECT desktop = WindowRect(GetDesktopWindow());
    RECT visible;
    if (!IntersectRect(&visible, &client, &desktop))
        return result;
    result.screen.reset(new Canvas(visible.right - visible.left, visible.bottom - visible.top, RGB(0xFF, 0xFF, 0xFF)));
    if (!result.screen->Ready())
        return result;
    result.screen->CopyScreen(visible.left, visible.top);
    result.differing = 0;
    for (int row = 0; row < result.screen->height; row++) {
        for (int column = 0; column < result.screen->width; column++) {
            // The captured picture starts at the visible part, the expected one at the client's
            // corner. With client.left at -50 and the desktop's left at 0, column 0 is compared
            // with expected column 50.
            POINT at = {visible.left + column, visible.top + row};
            if (hidden != NULL && PtInRect(hidden, at))
                continue;
            result.compared++;
            if (result.screen->Pixel(column, row) != expected.Pixel(at.x - client.left, at.y - client.top))
                result.differing++;
        }
    }
    return result;
}

} // namespace

::testing::AssertionResult ScreenShows(HWND hWnd, const std::vector<TextAt> &texts, const char *what,
                                       const RECT *hidden)
{
    RECT client = ClientOnScreen(hWnd);
    Canvas expected(client.right - client.left, client.bottom - client.top, GetSysColor(COLOR_WINDOW));
    if (!expected.Ready())
        return ::testing::AssertionFailure() << what << ": no picture of " << DescribeRect(client) << " to compare with";
    for (const TextAt &t : texts)
        TextOutW(expected.dc, t.x, t.y, t.text.c_str(), static_cast<int>(t.text.size()));

    ScreenComparison last;
    if (PumpUntil(EFFECT_BOUND_MS, [&] {
            last = CompareClient(hWnd, expected, hidden);
            // Without the second condition, a window wholly covered by `hidden` would pass with 0
            // differences in 0 pixels.
            return last.differing == 0 && last.compared > 0;
        }))
        return ::testing::AssertionSuccess() << what;
    std::string base = std::string("end_to_end-") + what;
    // Makes `what` fit for a file name: "menu: open" gives "end_to_end-menu__open". The cast
    // matters because isalnum is undefined for negative char values.
    for (char &c : base)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '_';
    // There is no screen picture when the last try ended before the capture.
    if (last.screen)
        SaveBitmap(*last.screen, base + "-screen.bmp");
    SaveBitmap(expected, base + "-expected.bmp");
    return ::testing::AssertionFailure()
           << what << ": " << last.differing << " of " << last.compared << " pixels differ (client "
           << DescribeRect(ClientOnScreen(hWnd)) << "); see " << base << "-*.bmp";
}

std::vector<TextAt> ReadoutAt(const std::vector<std::wstring> &lines)
{
    std::vector<TextAt> texts;
    LONG step = SystemFixedFontLineHeight();
    for (int k = 1; k <= static_cast<int>(lines.size()); k++) {
        POINT place = ReadoutLinePlace(k, step);
        texts.push_back({place.x, place.y, lines[k - 1]});
    }
    return texts;
}
