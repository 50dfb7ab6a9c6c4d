// What the screen shows of a window, read back from the screen's device context,
// and its comparison with the texts the window should have painted.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct TextAt {
    int x, y;
    std::wstring text;
};

// Waits until the window's client area on screen shows the class's window
// background with each text drawn on it by TextOutW at its place, as a fresh
// device context draws (system font, black on white, opaque). What lies off
// the desktop (the screen cannot be read there) and inside `hidden` (screen
// coordinates; another window in front) is left out. On a mismatch, saves
// both pictures in the working directory for a look.
::testing::AssertionResult ScreenShows(HWND hWnd, const std::vector<TextAt> &texts, const char *what,
                                       const RECT *hidden = NULL);

// The readout's lines at their places, as the main window draws them.
std::vector<TextAt> ReadoutAt(const std::vector<std::wstring> &lines);
