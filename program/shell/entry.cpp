// The program's entry: loads the window's texts, registers the class, creates
// the main window and runs the message loop with the Alt shortcuts.
#include "shell.h"

#include "../res/resource_ids.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    (void)hPrevInstance;
    (void)lpCmdLine;

    LoadWindowTexts(hInstance);
    RegisterMainWindowClass(hInstance);

    if (!CreateMainWindow(hInstance, nCmdShow))
        return 0;

    HACCEL hAccelTable = LoadAcceleratorsW(hInstance, MAKEINTRESOURCEW(IDR_MAIN_MENU));

    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0)) {
        if (!TranslateAcceleratorW(msg.hwnd, hAccelTable, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
