// Fuzz target: the sensor check's layout of a bridge's description (its lines, their
// printable form and wrapping, what it reads from them): nothing lost, each walk progresses.
#include "check_description.h"
#include "check_text.h"

#include <stdint.h>
#include <stdlib.h>
#include <vector>

// What must never reach a terminal, listed apart from the check's own rule.
static bool ActsOnATerminal(WCHAR c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x200E || c == 0x200F || c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF;
}

static bool Japanese(WCHAR c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF5E);
}

// The printable form: as long as the room allows, each character kept or "?",
// never one that acts on a terminal, Japanese kept.
static void CheckPrintable(const WCHAR *line, int length, std::vector<WCHAR> *printable)
{
    printable->assign(length + 1, L'\0');
    PrintableLine(line, length, printable->data(), static_cast<DWORD>(length + 1));
    if (lstrlenW(printable->data()) > length)
        abort();
    for (int i = 0; i < length; i++) {
        WCHAR in = line[i], out = (*printable)[i];
        if (out == L'\0' || ActsOnATerminal(out) || (out != in && out != L'?') || (Japanese(in) && out != in) ||
            (out == L'?' && in != L'?' && !ChangesTheTerminal(in)))
            abort();
    }
    // Cut to a smaller room, the same text's beginning.
    const DWORD room = static_cast<DWORD>(length / 2 + 1);
    std::vector<WCHAR> cut(room, L'\0');
    PrintableLine(line, length, cut.data(), room);
    int cutLength = lstrlenW(cut.data());
    if (cutLength != static_cast<int>(room) - 1 && cutLength != length)
        abort();
    for (int i = 0; i < cutLength; i++)
        if (cut[i] != (*printable)[i])
            abort();
}

// Wrapped as the check wraps a finding: each line ends past where it starts,
// and only the spaces at its breaks are dropped.
static void CheckWrapping(const WCHAR *text, int length, int columns)
{
    std::vector<WCHAR> rebuilt;
    int at = 0, lines = 0;
    while (at < length) {
        int end = LineEnd(text, length, at, columns);
        if (end <= at || end > length || ++lines > length)
            abort();
        rebuilt.insert(rebuilt.end(), text + at, text + end);
        at = end;
        while (at < length && text[at] == L' ')
            rebuilt.push_back(text[at++]);
    }
    if (static_cast<int>(rebuilt.size()) != length)
        abort();
    for (int i = 0; i < length; i++)
        if (rebuilt[i] != text[i])
            abort();
    int width = TextColumns(text, length);
    if (width < length || width > 2 * length)
        abort();
    std::vector<WCHAR> padded(length + columns + 1, L'\0');
    std::vector<WCHAR> whole(text, text + length);
    whole.push_back(L'\0');
    PadToColumns(whole.data(), columns, columns % 2 == 0, padded.data(), static_cast<DWORD>(padded.size()));
    int paddedLength = lstrlenW(padded.data());
    if (TextColumns(padded.data(), paddedLength) < columns && paddedLength + 1 < static_cast<int>(padded.size()))
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte the width to wrap to, then the text in UTF-16 units up to
    // the first NUL, in a block of just its size so that a read past it shows.
    const int columns = 1 + data[0] % 100;
    std::vector<WCHAR> text;
    for (size_t i = 1; i + 1 < size; i += 2) {
        WCHAR unit = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
        if (unit == L'\0')
            break;
        text.push_back(unit);
    }
    const int length = static_cast<int>(text.size());
    text.push_back(L'\0');

    // The lines cover the text: each starts where the last one's end left off,
    // holds no line end, and is followed by "\n", "\r\n", "\r" at the end, or the end.
    int at = 0, start = 0, lineLength = 0, lines = 0, previous = 0;
    std::vector<WCHAR> printable;
    while (NextDescriptionLine(text.data(), &at, &start, &lineLength)) {
        if (start != previous || lineLength < 0 || start + lineLength > length || at <= previous || ++lines > length)
            abort();
        for (int i = start; i < start + lineLength; i++)
            if (text[i] == L'\n')
                abort();
        int gap = at - (start + lineLength);
        const WCHAR *after = text.data() + start + lineLength;
        bool ended = (gap == 1 && after[0] == L'\n') || (gap == 2 && after[0] == L'\r' && after[1] == L'\n') ||
                     (gap == 0 && after[0] == L'\0') || (gap == 1 && after[0] == L'\r' && after[1] == L'\0');
        if (!ended)
            abort();
        CheckPrintable(text.data() + start, lineLength, &printable);
        CheckWrapping(printable.data(), lineLength, columns);
        previous = at;
    }
    if (at != length)
        abort();

    static BridgeWords words;
    ReadBridgeWords(text.data(), &words);
    for (int i = 0; words.Advice[i] != L'\0'; i++)
        if (ActsOnATerminal(words.Advice[i]))
            abort();
    if (words.Kind == LIBRARY_UNDESCRIBED || words.Traits.Resolution < 0.0 ||
        words.Traits.Resolution > RESOLUTION_LIMIT)
        abort();
    return 0;
}
