// The Windows shell of TAMBRILO: the main window's class, creation and window
// procedure, and the About box's dialog procedure.
#pragma once

#include <windows.h>

const int WINDOW_TEXT_LENGTH = 100;
const int MAIN_WINDOW_WIDTH = 400;
const int MAIN_WINDOW_HEIGHT = 300;
const int MESSAGE_LINE_X = 10;
const int MESSAGE_LINE_Y = 10;

extern HINSTANCE ProgramInstance;
extern WCHAR WindowTitle[WINDOW_TEXT_LENGTH];
extern WCHAR WindowClassName[WINDOW_TEXT_LENGTH];

// The two texts above, from the string table.
void LoadWindowTexts(HINSTANCE hInstance);

ATOM RegisterMainWindowClass(HINSTANCE hInstance);
BOOL CreateMainWindow(HINSTANCE hInstance, int nCmdShow);
LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK VersionBoxProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
