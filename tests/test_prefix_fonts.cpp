// The fonts of the Wine prefix that the launcher and the tests both make: the UI
// faces draw Latin text with their own glyphs and borrow the Japanese ones.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/canvas.h"

#include <string>
#include <vector>

namespace {

const int WIDTH = 48;
const int HEIGHT = 32;

// The pixels of text drawn in that font, black on white, without smoothing.
std::vector<DWORD> Drawn(const LOGFONTW &logFont, const wchar_t *text)
{
    Canvas canvas(WIDTH, HEIGHT, RGB(255, 255, 255));
    LOGFONTW plain = logFont;
    plain.lfQuality = NONANTIALIASED_QUALITY;
    HFONT hFont = CreateFontIndirectW(&plain);
    std::vector<DWORD> pixels;
    if (canvas.Ready() && hFont != NULL) {
        HGDIOBJ oldFont = SelectObject(canvas.dc, hFont);
        SetTextColor(canvas.dc, RGB(0, 0, 0));
        SetBkMode(canvas.dc, TRANSPARENT);
        TextOutW(canvas.dc, 4, 4, text, lstrlenW(text));
        GdiFlush();
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                pixels.push_back(canvas.Pixel(x, y));
        SelectObject(canvas.dc, oldFont);
    }
    if (hFont != NULL)
        DeleteObject(hFont);
    return pixels;
}

bool Blank(const std::vector<DWORD> &pixels)
{
    for (DWORD pixel : pixels)
        if ((pixel & 0x00FFFFFF) != 0x00FFFFFF)
            return false;
    return true;
}

// Whether the ink is a backslash: a stroke that only moves right, row by row,
// from the top down. A yen sign's arms meet and its bars stick out either way.
bool DrawsABackslash(const std::vector<DWORD> &pixels)
{
    int rows = 0, firstLeft = -1, lastLeft = -1, lastRight = -1;
    for (int y = 0; y < HEIGHT; y++) {
        int left = -1, right = -1;
        for (int x = 0; x < WIDTH; x++) {
            if ((pixels[y * WIDTH + x] & 0x00FFFFFF) != 0x00FFFFFF) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left < 0)
            continue;
        if (rows > 0 && (left < lastLeft || right < lastRight))
            return false;
        if (rows == 0)
            firstLeft = left;
        rows++;
        lastLeft = left;
        lastRight = right;
    }
    return rows >= 5 && lastLeft > firstLeft;
}

LOGFONTW Face(const wchar_t *name, LONG weight)
{
    LOGFONTW logFont = {};
    logFont.lfHeight = -11;
    logFont.lfWeight = weight;
    logFont.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(logFont.lfFaceName, name, LF_FACESIZE);
    return logFont;
}

struct UiFont {
    const char *what;
    LOGFONTW logFont;
};

// The fonts that dialogs, menus and captions are drawn in, as the system gives them.
std::vector<UiFont> UiFonts()
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    LOGFONTW gui = {};
    EXPECT_NE(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui), 0);
    return {
        {"MS Shell Dlg (dialogs)", Face(L"MS Shell Dlg", FW_NORMAL)},
        {"MS Shell Dlg 2 (dialogs)", Face(L"MS Shell Dlg 2", FW_NORMAL)},
        {"MS Shell Dlg, bold (dialog titles)", Face(L"MS Shell Dlg", FW_BOLD)},
        {"the menu font", metrics.lfMenuFont},
        {"the caption font", metrics.lfCaptionFont},
        {"the message box font", metrics.lfMessageFont},
        {"DEFAULT_GUI_FONT", gui},
    };
}

bool JapaneseSession()
{
    char language[8] = "";
    GetEnvironmentVariableA("TAMBRILO_TEST_LANGUAGE", language, sizeof(language));
    return lstrcmpA(language, "ja") == 0;
}

// Two kanji come out as two different glyphs, not as one box or nothing: the
// Japanese font fills in what the face lacks.
TEST(PrefixFontsTest, UiFontsDrawJapanese)
{
    for (const UiFont &font : UiFonts()) {
        SCOPED_TRACE(font.what);
        std::vector<DWORD> sun = Drawn(font.logFont, L"\x65E5");
        std::vector<DWORD> book = Drawn(font.logFont, L"\x672C");
        ASSERT_FALSE(sun.empty());
        EXPECT_FALSE(Blank(sun));
        EXPECT_FALSE(Blank(book));
        EXPECT_NE(sun, book) << "both kanji drew the same glyph (the missing glyph's box)";
    }
}

// In an English session the UI faces are not the Japanese font, which draws
// a backslash as a yen sign (as Japanese Windows does).
TEST(PrefixFontsTest, UiFontsDrawABackslashInEnglish)
{
    if (JapaneseSession())
        GTEST_SKIP() << "a Japanese session draws the backslash as a yen sign, as Japanese Windows does";
    for (const UiFont &font : UiFonts()) {
        SCOPED_TRACE(font.what);
        std::vector<DWORD> backslash = Drawn(font.logFont, L"\\");
        ASSERT_FALSE(backslash.empty());
        EXPECT_TRUE(DrawsABackslash(backslash)) << "the backslash is drawn as a yen sign";
        // The check itself tells the two apart in the face.
        EXPECT_FALSE(DrawsABackslash(Drawn(font.logFont, L"\x00A5")));
    }
}

}  // namespace
