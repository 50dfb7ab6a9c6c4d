// Memory device contexts to draw into and read back pixel by pixel, and their
// comparison, for tests of what the code paints.
#include "canvas.h"

Canvas::Canvas(int w, int h, COLORREF fill) : width(w), height(h)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(NULL);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), NULL, 0);
    previous = SelectObject(dc, bitmap);
    Fill(fill);
}

Canvas::~Canvas()
{
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void Canvas::Fill(COLORREF colour)
{
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

void Canvas::CopyClientArea(HWND hWnd)
{
    HDC window = GetDC(hWnd);
    BitBlt(dc, 0, 0, width, height, window, 0, 0, SRCCOPY);
    ReleaseDC(hWnd, window);
}

DWORD Canvas::Pixel(int x, int y) const
{
    GdiFlush();
    return bits[y * width + x] & 0x00FFFFFF;
}

RECT Difference(const Canvas &a, const Canvas &b)
{
    RECT box = {a.width, a.height, 0, 0};
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                box.left = x < box.left ? x : box.left;
                box.top = y < box.top ? y : box.top;
                box.right = x + 1 > box.right ? x + 1 : box.right;
                box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
            }
        }
    }
    return box;
}

::testing::AssertionResult SamePixels(const Canvas &actual, const Canvas &expected)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "different sizes";
    RECT box = Difference(actual, expected);
    if (IsRectEmpty(&box))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixels differ within (" << box.left << ", " << box.top << ") to ("
                                         << box.right << ", " << box.bottom << ")";
}
