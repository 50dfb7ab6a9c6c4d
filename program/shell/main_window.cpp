// The main window: its class, its creation, and the window procedure that ties
// the sensor link, the refresh timer and the readout together.
#include "shell.h"

#include "../readout/readout.h"
#include "../res/resource_ids.h"
#include "../sensor/sensor_link.h"
#include "../sensor/system_helpers.h"

HINSTANCE ProgramInstance;
WCHAR WindowTitle[WINDOW_TEXT_LENGTH];
WCHAR WindowClassName[WINDOW_TEXT_LENGTH];

void LoadWindowTexts(HINSTANCE hInstance)
{
    LoadStringW(hInstance, IDS_TITLE_TEXT, WindowTitle, WINDOW_TEXT_LENGTH);
    LoadStringW(hInstance, IDS_CLASS_TEXT, WindowClassName, WINDOW_TEXT_LENGTH);
}

ATOM RegisterMainWindowClass(HINSTANCE hInstance)
{
    WNDCLASSEXW wcex;
    wcex.cbSize = sizeof(WNDCLASSEXW);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = MainWindowProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = hInstance;
    wcex.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_MAIN_LARGE));
    wcex.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wcex.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    wcex.lpszClassName = WindowClassName;
    wcex.hIconSm = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_MAIN_SMALL));
    return RegisterClassExW(&wcex);
}

BOOL CreateMainWindow(HINSTANCE hInstance, int nCmdShow)
{
    // Set before the window exists: the About command reads it.
    ProgramInstance = hInstance;

    HWND hWnd = CreateWindowExW(0, WindowClassName, WindowTitle, WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT,
                                MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT,
                                NULL, NULL, hInstance, NULL);
    if (hWnd == NULL)
        return FALSE;

    ShowWindow(hWnd, nCmdShow);
    // The first paint shows a failure text left by the creation.
    UpdateWindow(hWnd);
    return TRUE;
}

static LRESULT OnCreate(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
    EmptyMessageLine();
    MeasureLineHeight(hWnd);
    StartSensorLink(hWnd);
    // Creation goes on also when the link failed; the first paint reports it.
    return DefWindowProcW(hWnd, WM_CREATE, wParam, lParam);
}

static void OnDestroy(HWND hWnd)
{
    StopSensorLink(hWnd);
    PostQuitMessage(0);
}

static void OnTimer(HWND hWnd)
{
    // No erase: each refresh draws over the previous one.
    InvalidateRect(hWnd, NULL, FALSE);
}

static void OnPaint(HWND hWnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    int length = lstrlenW(MessageLine);
    if (length > 0) {
        // The system's text ends in CR LF and the link adds a line feed:
        // TextOutW would draw each of them as a box after the last letter.
        TextOutW(hdc, MESSAGE_LINE_X, MESSAGE_LINE_Y, MessageLine, LengthWithoutLineEnd(MessageLine, length));
        // Shown by this one paint only.
        EmptyMessageLine();
    }
    DrawSensorReadout(hWnd, hdc);
    EndPaint(hWnd, &ps);
}

static BOOL OnCommand(HWND hWnd, WORD command)
{
    switch (command) {
    case IDM_SHOW_VERSION:
        DialogBoxParamW(ProgramInstance, MAKEINTRESOURCEW(IDD_VERSION_BOX), hWnd,
                        VersionBoxProc, 0);
        return TRUE;
    case IDM_QUIT:
        DestroyWindow(hWnd);
        return TRUE;
    }
    return FALSE;
}

LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(hWnd, wParam, lParam);
    case WM_DESTROY:
        OnDestroy(hWnd);
        return 0;
    case WM_PAINT:
        OnPaint(hWnd);
        return 0;
    case WM_COMMAND:
        if (OnCommand(hWnd, LOWORD(wParam)))
            return 0;
        break;
    case WM_TIMER:
        OnTimer(hWnd);
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}
