// The sensor check's text layout: console columns of wide characters, line
// breaks that suit English and Japanese alike, and a description's lines.
#include "check_text.h"

#include "../bridges/common/bridge_interface.h"

#include <strsafe.h>
#include <wchar.h>

namespace {

BOOL IsWide(WCHAR c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// Japanese punctuation that never starts a line, and brackets that never end one.
BOOL NeverStartsALine(WCHAR c)
{
    return wcschr(L"、。，．・：；？！ー）」』】〕ぁぃぅぇぉっゃゅょァィゥェォッャュョ", c) != NULL || c == L')' ||
           c == L'.' || c == L',' || c == L':';
}

BOOL NeverEndsALine(WCHAR c)
{
    return wcschr(L"（「『【〔", c) != NULL || c == L'(';
}

// May a line end before text[i] (0 < i < length)?
BOOL BreakBefore(LPCWSTR text, int i)
{
    if (text[i] == L' ')
        return TRUE;
    if (text[i - 1] == L' ')
        return FALSE;   // the break comes at the space itself
    if (!IsWide(text[i - 1]) && !IsWide(text[i]))
        return FALSE;
    return !NeverStartsALine(text[i]) && !NeverEndsALine(text[i - 1]);
}

} // namespace

int TextColumns(LPCWSTR text, int length)
{
    int columns = 0;
    for (int i = 0; i < length; i++)
        columns += IsWide(text[i]) ? 2 : 1;
    return columns;
}

void PadToColumns(LPCWSTR text, int columns, BOOL alignRight, LPWSTR szOut, DWORD cchOut)
{
    int missing = columns - TextColumns(text, lstrlenW(text));
    if (missing < 0)
        missing = 0;
    szOut[0] = L'\0';
    if (!alignRight)
        StringCchCopyW(szOut, cchOut, text);
    for (int i = 0; i < missing; i++)
        StringCchCatW(szOut, cchOut, L" ");
    if (alignRight)
        StringCchCatW(szOut, cchOut, text);
}

int LineEnd(LPCWSTR text, int length, int at, int columns)
{
    int used = 0, lastBreak = -1, i = at;
    for (; i < length; i++) {
        if (i > at && BreakBefore(text, i))
            lastBreak = i;
        used += IsWide(text[i]) ? 2 : 1;
        if (used > columns)
            break;
    }
    if (i >= length)
        return length;
    if (lastBreak > at)
        return lastBreak;
    // Nothing fits: the first break after the room, or the whole rest.
    for (i = at + 1; i < length; i++)
        if (BreakBefore(text, i))
            return i;
    return length;
}

BOOL NextDescriptionLine(LPCWSTR text, int *at, int *start, int *length)
{
    if (text[*at] == L'\0')
        return FALSE;
    *start = *at;
    int end = *at;
    while (text[end] != L'\0' && text[end] != L'\n')
        end++;
    *length = end - *start;
    if (*length > 0 && text[end - 1] == L'\r')
        (*length)--;
    *at = text[end] == L'\n' ? end + 1 : end;
    return TRUE;
}

BOOL IsAdviceLine(LPCWSTR line, int length)
{
    int prefix = lstrlenW(BRIDGE_LINE_ADVICE);
    return length >= prefix && wcsncmp(line, BRIDGE_LINE_ADVICE, static_cast<size_t>(prefix)) == 0;
}

void DescriptionAdvice(LPCWSTR text, LPWSTR szAdvice, DWORD cchAdvice)
{
    szAdvice[0] = L'\0';
    int at = 0, start, length;
    int prefix = lstrlenW(BRIDGE_LINE_ADVICE);
    while (NextDescriptionLine(text, &at, &start, &length))
        if (IsAdviceLine(text + start, length)) {
            PrintableLine(text + start + prefix, length - prefix, szAdvice, cchAdvice);
            return;
        }
}

BOOL ChangesTheTerminal(WCHAR c)
{
    // C0 and C1 controls with DEL (escape sequences, CSI, OSC, NEL); marks
    // that reorder or hide text (bidi embeddings, overrides and isolates,
    // the Arabic letter mark, zero-width characters, word joiners and the
    // invisible operators, the byte-order mark, interlinear annotations);
    // the line and paragraph separators.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

void PrintableLine(LPCWSTR line, int length, LPWSTR szOut, DWORD cchOut)
{
    DWORD used = 0;
    for (int i = 0; i < length && used + 1 < cchOut; i++)
        szOut[used++] = ChangesTheTerminal(line[i]) ? L'?' : line[i];
    if (cchOut > 0)
        szOut[used] = L'\0';
}
