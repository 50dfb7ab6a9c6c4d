// What the program and the tools do alike with two system calls: an export
// resolved as its own function type, and an error's system text, shown with
// or without its line end.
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

// The system's text for an error code in szText, line end and all, and its
// length; where it has none or it does not fit, the empty text and 0. A
// failed FormatMessageW may leave the buffer untouched or holding a cut text
// (Wine cuts a text that does not fit and then fails).
inline DWORD FormatSystemText(DWORD code, LPWSTR szText, DWORD cchText)
{
    if (cchText == 0)
        return 0;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, szText,
                                  cchText, NULL);
    if (length == 0)
        szText[0] = L'\0';
    return length;
}
