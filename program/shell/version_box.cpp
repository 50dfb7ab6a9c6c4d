// The About box's dialog procedure: OK and Cancel (Enter, Esc, the close box)
// end the box with their own identifier as its result.
#include "shell.h"

INT_PTR CALLBACK VersionBoxProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        // TRUE: the dialog manager focuses the OK button.
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}
