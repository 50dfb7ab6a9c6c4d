// Memory device contexts to draw into and read back pixel by pixel, and their
// comparison, for tests of what the code paints.
#include "canvas.h"

#include <vector>

// Draws into an off-screen 32-bit bitmap whose memory the program can read directly, so that
// painted output can be compared exactly. The constructor makes the bitmap, selects it into its
// own device context and fills it; later drawing and the copies from a window or the screen go
// through that context. Reading goes past it, through the bitmap's memory, after pending drawing
// is flushed. Comparison and saving are built on that pixel read. A canvas whose creation failed
// has to be detected with Ready() before its pixels are read.
Canvas::Canvas(int w, int h, COLORREF fill) : width(w), height(h)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first, so row y starts at bits[y * width]. Rows of
    // 32-bit pixels need no padding, which keeps that formula exact.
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
    // A bitmap cannot be deleted properly while it is selected, so the context gets its first
    // bitmap back before either is destroyed.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void Canvas::Fill(COLORREF colour)
{
    // FillRect leaves out the right and bottom edges, so width and height here cover the last
    // column and row too.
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

void Canvas::CopyScreen(int left, int top)
{
    HDC screen = GetDC(NULL);
    BitBlt(dc, 0, 0, width, height, screen, left, top, SRCCOPY);
    ReleaseDC(NULL, screen);
}

DWORD Canvas::Pixel(int x, int y) const
{
    // GDI may hold drawing calls back in a batch; without the flush the memory could still show
    // the picture before them.
    GdiFlush();
    // The coordinates are not checked: x must be in 0 to width - 1 and y in 0 to height - 1.
    return bits[y * width + x] & 0x00FFFFFF;
}

RECT Difference(const Canvas &a, const Canvas &b)
{
    // Starts inside out, so the first difference sets all four edges and no difference leaves an
    // empty rectangle. One differing pixel at (3, 5) gives (3, 5, 4, 6), as right and bottom are
    // exclusive. The loops follow a's size, so b must be at least as large.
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
    // Has to come before Difference, which would read outside a smaller second canvas.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "different sizes";
    RECT box = Difference(actual, expected);
    if (IsRectEmpty(&box))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixels differ within (" << box.left << ", " << box.top << ") to ("
                                         << box.right << ", " << box.bottom << ")";
}

void SaveBitmap(const Canvas &canvas, const std::string &file)
{
    if (!canvas.Ready())
        return;
    std::vector<DWORD> pixels;
    for (int y = 0; y < canvas.height; y++) {
        for (int x = 0; x < canvas.width; x++)
            pixels.push_back(canvas.Pixel(x, y));
    }
    BITMAPFILEHEADER bf = {};
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof(bi);
    bi.biWidth = canvas.width;
    bi.biHeight = -canvas.height;
    bi.biPlanes = 1;
    bi.biBitCount = 32;
    bi.biCompression = BI_RGB;
    DWORD size = static_cast<DWORD>(pixels.size() * sizeof(DWORD));
    bf.bfType = 0x4D42;
    // The pixels follow both headers directly: 14 + 40 = 54 bytes.
    bf.bfOffBits = sizeof(bf) + sizeof(bi);
    bf.bfSize = bf.bfOffBits + size;
    HANDLE hFile = CreateFileA(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(hFile, &bf, sizeof(bf), &written, NULL);
    WriteFile(hFile, &bi, sizeof(bi), &written, NULL);
    WriteFile(hFile, pixels.data(), size, &written, NULL);
    CloseHandle(hFile);
}
