// Memory device contexts to draw into and read back pixel by pixel, and their
// comparison, for tests of what the code paints.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

// A memory device context on a 32-bit top-down DIB section, with the
// attributes a fresh device context has.
class Canvas {
public:
    Canvas(int w, int h, COLORREF fill);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    bool Ready() const { return dc != NULL && bitmap != NULL && bits != NULL; }

    // FillRect changes none of the device context's attributes.
    void Fill(COLORREF colour);
    // The window's client area from its top left corner, as the screen shows it.
    void CopyClientArea(HWND hWnd);
    // What the screen shows from (left, top) in screen coordinates.
    void CopyScreen(int left, int top);
    // 0x00RRGGBB: the format leaves the top byte unused, so it is no part of the picture.
    DWORD Pixel(int x, int y) const;

    HDC dc = NULL;
    int width, height;

private:
    HBITMAP bitmap = NULL;
    HGDIOBJ previous = NULL;
    DWORD *bits = NULL;
};

// The smallest rectangle that holds every pixel where the two differ.
RECT Difference(const Canvas &a, const Canvas &b);

::testing::AssertionResult SamePixels(const Canvas &actual, const Canvas &expected);

// Writes the picture as a 32-bit .bmp file, for a look at a failure.
void SaveBitmap(const Canvas &canvas, const std::string &file);
