// The start-up benchmark's floor program: the window class by which the
// benchmark finds its window.
#pragma once

#include <windows.h>

const WCHAR MINIMAL_WINDOW_CLASS[] = L"TambriloMinimalWindow";
