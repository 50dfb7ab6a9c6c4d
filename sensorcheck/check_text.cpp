// The sensor check's text layout: console columns of wide characters, line
// breaks that suit English and Japanese alike, and a description's lines.
#include "check_text.h"

#include "../bridges/common/bridge_interface.h"

#include <strsafe.h>
#include <wchar.h>

namespace {

// Below the East Asian scripts, the characters that a Japanese console (code
// page 932) draws two columns wide: the degree sign, the dashes and quotes,
// arrows, Greek and Cyrillic letters, box drawing and the like. Counted so
// wherever they stand, a line fits a Japanese console and an English one alike.
const WCHAR WIDE_IN_CP932[][2] = {
    {0x00A2, 0x00A3}, {0x00A7, 0x00A8}, {0x00AC, 0x00AC}, {0x00B0, 0x00B1}, {0x00B4, 0x00B4}, {0x00B6, 0x00B6},
    {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x0391, 0x03A1}, {0x03A3, 0x03A9}, {0x03B1, 0x03C1}, {0x03C3, 0x03C9},
    {0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451}, {0x2010, 0x2010}, {0x2015, 0x2016}, {0x2018, 0x2019},
    {0x201C, 0x201D}, {0x2020, 0x2021}, {0x2025, 0x2026}, {0x2030, 0x2030}, {0x2032, 0x2033}, {0x203B, 0x203B},
    {0x2103, 0x2103}, {0x2116, 0x2116}, {0x2121, 0x2121}, {0x212B, 0x212B}, {0x2160, 0x2169}, {0x2170, 0x2179},
    {0x2190, 0x2193}, {0x21D2, 0x21D2}, {0x21D4, 0x21D4}, {0x2200, 0x2200}, {0x2202, 0x2203}, {0x2207, 0x2208},
    {0x220B, 0x220B}, {0x2211, 0x2212}, {0x221A, 0x221A}, {0x221D, 0x2220}, {0x2225, 0x2225}, {0x2227, 0x222C},
    {0x222E, 0x222E}, {0x2234, 0x2235}, {0x223D, 0x223D}, {0x2252, 0x2252}, {0x2260, 0x2261}, {0x2266, 0x2267},
    {0x226A, 0x226B}, {0x2282, 0x2283}, {0x2286, 0x2287}, {0x22A5, 0x22A5}, {0x22BF, 0x22BF}, {0x2312, 0x2312},
    {0x2460, 0x2473}, {0x2500, 0x2503}, {0x250C, 0x250C}, {0x250F, 0x2510}, {0x2513, 0x2514}, {0x2517, 0x2518},
    {0x251B, 0x251D}, {0x2520, 0x2520}, {0x2523, 0x2525}, {0x2528, 0x2528}, {0x252B, 0x252C}, {0x252F, 0x2530},
    {0x2533, 0x2534}, {0x2537, 0x2538}, {0x253B, 0x253C}, {0x253F, 0x253F}, {0x2542, 0x2542}, {0x254B, 0x254B},
    {0x25A0, 0x25A1}, {0x25B2, 0x25B3}, {0x25BC, 0x25BD}, {0x25C6, 0x25C7}, {0x25CB, 0x25CB}, {0x25CE, 0x25CF},
    {0x25EF, 0x25EF}, {0x2605, 0x2606}, {0x2640, 0x2640}, {0x2642, 0x2642}, {0x266A, 0x266A}, {0x266D, 0x266D},
    {0x266F, 0x266F}};

BOOL IsWide(WCHAR c)
{
    if (c >= 0x80 && c < 0x2E80) {
        for (const WCHAR *range : WIDE_IN_CP932)
            if (c >= range[0] && c <= range[1])
                return TRUE;
        return c >= 0x1100 && c <= 0x115F;
    }
    return (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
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

BOOL IsHiragana(WCHAR c)
{
    return c >= 0x3041 && c <= 0x309F;
}

// Katakana with the long-vowel mark, which belongs to the word before it.
BOOL IsKatakana(WCHAR c)
{
    return (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x30FC && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF);
}

BOOL IsKanji(WCHAR c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           c == 0x3005 || c == 0x3007;
}

// How well a line ends before text[i] (0 < i < length). A phrase break is
// where a Japanese reader pauses: at a space, after 、。 or a closing bracket,
// before an opening one, or after the hiragana that end a phrase (a particle,
// a verb's ending) where kanji or katakana begin the next. Elsewhere between
// Japanese characters a line may end too, but only when a phrase break would
// leave it short; a weak break (inside a run of hiragana, くださ/い; between
// a number and its counter; inside a term of katakana words) only where
// nothing else fits, and inside a katakana word only when the word is longer
// than the line.
enum BreakKind { NO_BREAK, INSIDE_A_WORD, WEAK_BREAK, ANY_BREAK, PHRASE_BREAK };

// A single hiragana between two words that is no particle is the ending
// inside a compound (読み取る, 書き込む, ビルドし直す), which a line does not split.
BOOL EndsACompoundsPart(LPCWSTR text, int i)
{
    return i >= 2 && IsWide(text[i - 2]) && !IsHiragana(text[i - 2]) && IsKanji(text[i]) &&
           wcschr(L"をがはにでともへのや", text[i - 1]) == NULL;
}

BOOL IsLatinLetter(WCHAR c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// A unit after a number (10 cm, 3000 ms, 1 Hz), which stays with it.
BOOL UnitAt(LPCWSTR text, int length, int at)
{
    static const LPCWSTR units[] = {L"cm", L"mm", L"ms", L"s", L"Hz", L"C", L"\u00B0C", L"%", L"KB", L"MB"};
    for (LPCWSTR unit : units) {
        int size = lstrlenW(unit);
        if (at + size > length || wcsncmp(text + at, unit, static_cast<size_t>(size)) != 0)
            continue;
        WCHAR after = at + size < length ? text[at + size] : L' ';
        if (!IsLatinLetter(after) && !(after >= L'0' && after <= L'9'))
            return TRUE;
    }
    return FALSE;
}

BreakKind BreakBefore(LPCWSTR text, int length, int i)
{
    WCHAR before = text[i - 1], at = text[i];
    if (at == L' ') {
        WCHAR next = i + 1 < length ? text[i + 1] : L' ';
        if (before >= L'0' && before <= L'9' && UnitAt(text, length, i + 1))
            return NO_BREAK;
        // A term of katakana words apart by spaces (デバイス マネージャー)
        // stays on one line where anything else fits.
        if (IsKatakana(before) && IsKatakana(next))
            return WEAK_BREAK;
        // A number stays with its counter (64 ビット) and a Latin word with
        // the particle after it (API が, TAMBRILO は) where anything else fits;
        // a Latin word with the Japanese around it (センサー API, root 権限)
        // and a number with its noun (error 126) where another break will do.
        if ((before >= L'0' && before <= L'9' && IsWide(next)) || (!IsWide(before) && IsHiragana(next)))
            return WEAK_BREAK;
        if (IsWide(before) != IsWide(next) || (next >= L'0' && next <= L'9'))
            return ANY_BREAK;
        return PHRASE_BREAK;
    }
    if (before == L' ')
        return NO_BREAK;   // the break comes at the space itself
    if (!IsWide(before) && !IsWide(at))
        return NO_BREAK;
    if (NeverStartsALine(at) || NeverEndsALine(before))
        return NO_BREAK;
    if (!IsWide(before) && IsHiragana(at))
        return NO_BREAK;   // a particle stays with the word it follows
    if (IsKatakana(before) && IsKatakana(at))
        return INSIDE_A_WORD;
    if (wcschr(L"、。」』）】〕", before) != NULL || NeverEndsALine(at))
        return PHRASE_BREAK;
    if (IsHiragana(before) && (IsKanji(at) || IsKatakana(at)) && !EndsACompoundsPart(text, i))
        return PHRASE_BREAK;
    if ((IsHiragana(before) && IsHiragana(at)) ||
        (IsHiragana(at) && i + 1 < length && wcschr(L"、。", text[i + 1]) != NULL))
        return WEAK_BREAK;
    return ANY_BREAK;
}

// A phrase break that leaves the line at least this full (in tenths) wins
// over a later break of any kind.
const int PHRASE_FILL_TENTHS = 6;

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
    // Two wide characters take 4 columns, so padding to 6 adds two spaces. A text that is already
    // too wide gets none and is not shortened to the column count.
    int missing = columns - TextColumns(text, lstrlenW(text));
    if (missing < 0)
        missing = 0;
    // The right-aligned path only appends, so the buffer must start as an empty string.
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
    int used = 0, phrase = -1, phraseUsed = 0, any = -1, weak = -1, inside = -1, i = at;
    for (; i < length; i++) {
        if (i > at) {
            BreakKind kind = BreakBefore(text, length, i);
            if (kind == PHRASE_BREAK) {
                phrase = i;
                phraseUsed = used;
            } else if (kind == ANY_BREAK) {
                any = i;
            } else if (kind == WEAK_BREAK) {
                weak = i;
            } else if (kind == INSIDE_A_WORD) {
                inside = i;
            }
        }
        used += IsWide(text[i]) ? 2 : 1;
        if (used > columns)
            break;
    }
    if (i >= length)
        return length;
    if (phrase > at && phraseUsed * 10 >= columns * PHRASE_FILL_TENTHS)
        return phrase;
    if (phrase > at || any > at)
        return phrase > any ? phrase : any;
    if (weak > at)
        return weak;
    // A katakana word longer than the line, cut where the line is full.
    if (inside > at)
        return inside;
    // Nothing fits: the first break after the room, or the whole rest, so
    // that a path or a command stays whole to be copied.
    for (i = at + 1; i < length; i++)
        if (BreakBefore(text, length, i) >= WEAK_BREAK)
            return i;
    return length;
}

namespace {

// Where the further lines of a wrapped line begin: under the text after its
// margin, or, for a line laid out as two columns (a run of two spaces or more
// after its first words, as a label or an option before its text), under its
// second column, when that leaves room.
int HangingIndent(LPCWSTR line, int length, int columns)
{
    int margin = 0;
    while (margin < length && line[margin] == L' ')
        margin++;
    for (int i = margin; i + 1 < length; i++)
        if (line[i] == L' ' && line[i + 1] == L' ') {
            int second = i;
            while (second < length && line[second] == L' ')
                second++;
            int column = TextColumns(line, second);
            if (second < length && column <= columns / 2)
                return column;
            break;
        }
    int column = TextColumns(line, margin);
    return column <= columns / 2 ? column : columns / 2;
}

void Append(LPWSTR szOut, DWORD cchOut, DWORD *used, LPCWSTR text, int length)
{
    for (int i = 0; i < length && *used + 1 < cchOut; i++)
        szOut[(*used)++] = text[i];
    szOut[*used] = L'\0';
}

} // namespace

int OutdentFor(LPCWSTR text, int length, int at, int room, int columns, int indent)
{
    int end = LineEnd(text, length, at, room);
    int width = TextColumns(text + at, end - at);
    if (width <= room)
        return indent;
    return width < columns ? columns - width : 0;
}

void LayOutText(LPCWSTR text, int columns, LPWSTR szOut, DWORD cchOut)
{
    if (cchOut == 0)
        return;
    DWORD used = 0;
    szOut[0] = L'\0';
    int at = 0, total = lstrlenW(text);
    while (at < total) {
        int end = at;
        while (end < total && text[end] != L'\n')
            end++;
        int length = end - at;
        LPCWSTR line = text + at;
        if (TextColumns(line, length) <= columns) {
            Append(szOut, cchOut, &used, line, length);
        } else {
            int hanging = HangingIndent(line, length, columns);
            // A margin of at most half the line: a hostile line's spaces leave
            // its text room.
            int start = 0;
            while (start < length && line[start] == L' ')
                start++;
            int margin = start <= columns / 2 ? start : columns / 2;
            Append(szOut, cchOut, &used, line, margin);
            int room = columns - margin;
            BOOL first = TRUE;
            while (start < length) {
                int indent = hanging;
                if (!first) {
                    room = columns - hanging;
                    indent = OutdentFor(line, length, start, room, columns, hanging);
                    room = columns - indent;
                    Append(szOut, cchOut, &used, L"\n", 1);
                    for (int i = 0; i < indent; i++)
                        Append(szOut, cchOut, &used, L" ", 1);
                }
                int stop = LineEnd(line, length, start, room);
                // A word wider than the whole line is cut where the line is
                // full, as the console would cut it.
                int fits = start;
                for (int width = 0; fits < stop && (width += TextColumns(line + fits, 1)) <= room;)
                    fits++;
                if (fits < stop && line[fits] != L' ' && TextColumns(line + start, stop - start) > room)
                    stop = fits > start ? fits : start + 1;
                int shown = stop;
                while (shown > start && line[shown - 1] == L' ')
                    shown--;
                Append(szOut, cchOut, &used, line + start, shown - start);
                start = stop;
                while (start < length && line[start] == L' ')
                    start++;
                first = FALSE;
            }
        }
        if (end < total)
            Append(szOut, cchOut, &used, L"\n", 1);
        at = end < total ? end + 1 : end;
    }
}

void TidySystemText(LPWSTR szText, DWORD cchText, LPCWSTR insert)
{
    const DWORD room = 1024;
    WCHAR tidy[room];
    DWORD used = 0;
    int length = lstrlenW(szText);
    while (length > 0 && (szText[length - 1] == L'\n' || szText[length - 1] == L'\r' || szText[length - 1] == L' '))
        length--;
    if (length > 0 && szText[length - 1] == L'。')
        length--;
    for (int i = 0; i < length; i++) {
        if (szText[i] == L'%' && i + 1 < length && szText[i + 1] >= L'1' && szText[i + 1] <= L'9') {
            LPCWSTR with = szText[i + 1] == L'1' ? insert : L"…";
            Append(tidy, room, &used, with, lstrlenW(with));
            i++;
            continue;
        }
        Append(tidy, room, &used, szText + i, 1);
    }
    tidy[used] = L'\0';
    StringCchCopyW(szText, cchText, tidy);
}

BOOL NextDescriptionLine(LPCWSTR text, int *at, int *start, int *length)
{
    // A line end at the very end of the text gives no extra empty line, but an empty line in the
    // middle is returned with length 0.
    if (text[*at] == L'\0')
        return FALSE;
    *start = *at;
    int end = *at;
    while (text[end] != L'\0' && text[end] != L'\n')
        end++;
    *length = end - *start;
    // Drops the carriage return of a CR LF pair, so both styles of line end give the same line.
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
