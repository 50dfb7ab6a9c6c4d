// Fuzz target: a bridge's advice key line on any text, as a line of its own
// and inside a description; what it reads is checked against the text.
#include "advice_key.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

static bool IsName(const WCHAR *name)
{
    size_t length = wcslen(name);
    if (length == 0 || length >= ADVICE_NAME_LENGTH)
        return false;
    for (size_t i = 0; i < length; i++)
        if (!((name[i] >= L'a' && name[i] <= L'z') || (name[i] >= L'0' && name[i] <= L'9') || name[i] == L'-'))
            return false;
    return true;
}

static void Check(const AdviceKey &advice, BOOL read)
{
    if (!read) {
        if (advice.Key[0] != L'\0' || advice.ArgumentCount != 0)
            abort();
        return;
    }
    if (!IsName(advice.Key) || advice.ArgumentCount > ADVICE_ARGUMENT_LIMIT)
        abort();
    for (DWORD i = 0; i < advice.ArgumentCount; i++) {
        const AdviceArgument &argument = advice.Arguments[i];
        size_t length = wcslen(argument.Value);
        if (!IsName(argument.Name) || length == 0 || length >= ADVICE_VALUE_LENGTH ||
            wcschr(argument.Value, L';') != NULL)
            abort();
        for (size_t c = 0; c < length; c++)
            if (argument.Value[c] < 0x20 || argument.Value[c] == 0x7F)
                abort();
        if (AdviceArgumentValue(&advice, argument.Name) != argument.Value)
            abort();    // each name once, the first found
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each byte a character, in a block of just the text's size so that a
    // read past its end shows; a NUL ends the text.
    std::vector<WCHAR> text(size + 1, L'\0');
    for (size_t i = 0; i < size; i++)
        text[i] = data[i];
    int length = static_cast<int>(wcslen(text.data()));
    AdviceKey advice;
    Check(advice, ParseAdviceKey(text.data(), length, &advice));
    // The same bytes as a description, whose line may be the key line.
    Check(advice, DescriptionAdviceKey(text.data(), &advice));
    return 0;
}
