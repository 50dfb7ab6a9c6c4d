// Keys and pointer moves sent to Wine's X display with xdotool, as a user's hands
// would make them, and the places on a window where they land.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

// Input can be sent: this runs under Wine and xdotool is installed.
bool RunningUnderWineWithXdotool();

// Starts xdotool with the arguments on the X display that Wine draws on; the
// events of one call are sent in order. Nothing is waited for: callers wait
// for the effect.
void Xdotool(const std::string &arguments);

// The class of a menu's popup window.
extern const wchar_t POPUP_MENU_CLASS[];

// Presses the keys, xdotool's names with spaces between, one after another,
// each once the program's menu shows that the key before took effect: it
// entered or left the menu bar's menu mode or a menu (Alt, a menu's letter,
// Esc). A loaded Wine takes longer to get there than xdotool takes between
// keys. After the last key it waits for Alt, Shift and Ctrl to be up again;
// callers wait for the last key's effect.
::testing::AssertionResult PressKeys(DWORD processId, DWORD threadId, const std::string &keys);

// The window's answer to WM_NCHITTEST at a point in screen coordinates.
LRESULT HitTest(HWND hWnd, POINT point);

// Moves the X pointer and waits until Wine reports it there.
bool MovePointer(POINT point);
void Click(POINT point);

// The middle of the caption's close box, or (-1, -1).
POINT CloseBoxPoint(HWND hWnd);

// The window in front with the keyboard, after a click on its client area,
// where a click does nothing else.
::testing::AssertionResult InFront(HWND hWnd);
