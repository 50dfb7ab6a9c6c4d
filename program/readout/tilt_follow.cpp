// Tilt-follow: the geometry of one sideways step as a pure function, and the
// move of the real window that applies it.
#include "tilt_follow.h"

LONG TiltedLeft(const RECT *rect, LONG desktopRight, LONG y)
{
    LONG left = rect->left + y;
    if (left < 0)
        left = 0;
    // Looks only at where the window stands now, and overrides the clamp.
    if (y > 0 && rect->right > desktopRight)
        left = rect->left;
    return left;
}

void FollowTilt(HWND hWnd, LONG y)
{
    if (!TiltMovesWindow(y))
        return;

    RECT rectMax;
    RECT rect;
    // Nothing is computed from a rectangle that could not be read.
    if (!GetClientRect(GetDesktopWindow(), &rectMax) || !GetWindowRect(hWnd, &rect))
        return;

    // SWP_NOACTIVATE: a move must not take the activation from the About box
    // (or from any other window) on every tick.
    SetWindowPos(hWnd, NULL, TiltedLeft(&rect, rectMax.right, y), rect.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
