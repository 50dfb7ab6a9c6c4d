// What the program and the tools do alike with two system calls: an export
// resolved as its own function type, and a message text shown without its line end.
#pragma once

#include <windows.h>

// An export as its own function type, or null: through the generic function
// type, so that no compiler sees an incompatible function-pointer cast.
template <typename Function>
inline Function ResolveExport(HMODULE hDll, LPCSTR szName)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(GetProcAddress(hDll, szName)));
}

// The system's message texts end in a line end (CR LF): the length of
// szText's first `length` units without the CRs and LFs that end them.
inline int LengthWithoutLineEnd(LPCWSTR szText, int length)
{
    while (length > 0 && (szText[length - 1] == L'\r' || szText[length - 1] == L'\n'))
        length--;
    return length;
}
