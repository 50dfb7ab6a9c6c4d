// Fuzz target: the sensor check's line layout and its quoting of a system text
// on any text; the layout moves only spaces and line ends, within the width.
#include "check_text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

static std::vector<WCHAR> Bare(const WCHAR *text)
{
    std::vector<WCHAR> bare;
    for (const WCHAR *c = text; *c != L'\0'; c++)
        if (*c != L' ' && *c != L'\n')
            bare.push_back(*c);
    return bare;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte the width; then two bytes a character, so that Japanese
    // ones come too, in a block of just the text's size.
    int columns = 8 + data[0] % 120;
    size_t length = (size - 1) / 2;
    std::vector<WCHAR> text(length + 1, L'\0');
    for (size_t i = 0; i < length; i++) {
        text[i] = static_cast<WCHAR>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
        if (text[i] == L'\0')
            text[i] = L' ';
    }
    const DWORD room = static_cast<DWORD>(4 * length + 64);
    std::vector<WCHAR> laid(room, L'\0');
    LayOutText(text.data(), columns, laid.data(), room);
    if (laid[room - 1] != L'\0' && wcslen(laid.data()) >= room)
        abort();
    if (Bare(laid.data()) != Bare(text.data()))
        abort();
    for (const WCHAR *line = laid.data(); *line != L'\0';) {
        const WCHAR *end = wcschr(line, L'\n');
        int width = TextColumns(line, end != NULL ? static_cast<int>(end - line) : static_cast<int>(wcslen(line)));
        if (width > columns + 2)
            abort();    // a cut word is wider by a wide character at most
        if (end == NULL)
            break;
        line = end + 1;
    }
    std::vector<WCHAR> quoted(text);
    TidySystemText(quoted.data(), static_cast<DWORD>(quoted.size()), L"C:\\S.DLL");
    if (wcslen(quoted.data()) >= quoted.size())
        abort();
    return 0;
}
