// The advice key line of a bridge's description, read as outside input into a
// key and its arguments; the words for each key are in the message tables.
#include "advice_key.h"

#include "../bridges/common/bridge_interface.h"
#include "check_text.h"

#include <wchar.h>

namespace {

BOOL IsNameCharacter(WCHAR c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-';
}

// Copies text[0..length) to szOut when it is a name of the key line's kind.
BOOL TakeName(LPCWSTR text, int length, LPWSTR szOut)
{
    // The limit counts the terminator, so a name of 31 characters passes and one of 32 is refused
    // before anything is copied.
    if (length <= 0 || length >= static_cast<int>(ADVICE_NAME_LENGTH))
        return FALSE;
    for (int i = 0; i < length; i++) {
        if (!IsNameCharacter(text[i]))
            return FALSE;
        szOut[i] = text[i];
    }
    szOut[length] = L'\0';
    return TRUE;
}

// Looser than TakeName: spaces, capitals, backslashes and '=' pass, as a path may need them. A ';'
// never arrives here, because ParseParts ends the value at it.
BOOL TakeValue(LPCWSTR text, int length, LPWSTR szOut)
{
    if (length <= 0 || length >= static_cast<int>(ADVICE_VALUE_LENGTH))
        return FALSE;
    for (int i = 0; i < length; i++) {
        if (text[i] < 0x20 || text[i] == 0x7F)
            return FALSE;
        szOut[i] = text[i];
    }
    szOut[length] = L'\0';
    return TRUE;
}

// Expects ArgumentCount to be 0 on entry. A refusal midway leaves the parts read so far in
// *advice, which ParseAdviceKey then empties.
BOOL ParseParts(LPCWSTR text, int length, AdviceKey *advice)
{
    int end = 0;
    while (end < length && text[end] != L';')
        end++;
    if (!TakeName(text, end, advice->Key))
        return FALSE;
    const int separator = lstrlenW(BRIDGE_ADVICE_ARGUMENT_SEPARATOR);
    int at = end;
    while (at < length) {
        // The length test comes first because the text ends by count, not by a terminator; the
        // comparison must not run into the following line.
        if (length - at < separator || wcsncmp(text + at, BRIDGE_ADVICE_ARGUMENT_SEPARATOR,
                                                static_cast<size_t>(separator)) != 0)
            return FALSE;
        at += separator;
        if (advice->ArgumentCount == ADVICE_ARGUMENT_LIMIT)
            return FALSE;
        end = at;
        while (end < length && text[end] != L';')
            end++;
        // The first '=' splits name from value: "a=b=c" gives the name "a" and the value "b=c". A
        // separator with nothing after it finds no '=' and is refused.
        int equals = at;
        while (equals < end && text[equals] != L'=')
            equals++;
        if (equals == end)
            return FALSE;
        AdviceArgument *argument = &advice->Arguments[advice->ArgumentCount];
        // Order matters: the name must be copied before the lookup uses it, and the count rises
        // only afterwards, so the lookup sees earlier arguments and not this one.
        if (!TakeName(text + at, equals - at, argument->Name) ||
            !TakeValue(text + equals + 1, end - equals - 1, argument->Value) ||
            AdviceArgumentValue(advice, argument->Name) != NULL)
            return FALSE;
        advice->ArgumentCount++;
        at = end;
    }
    return TRUE;
}

} // namespace

BOOL ParseAdviceKey(LPCWSTR text, int length, AdviceKey *advice)
{
    advice->Key[0] = L'\0';
    advice->ArgumentCount = 0;
    if (ParseParts(text, length, advice))
        return TRUE;
    advice->Key[0] = L'\0';
    advice->ArgumentCount = 0;
    return FALSE;
}

BOOL IsAdviceKeyLine(LPCWSTR line, int length)
{
    int prefix = lstrlenW(BRIDGE_LINE_ADVICE_KEY);
    return length >= prefix && wcsncmp(line, BRIDGE_LINE_ADVICE_KEY, static_cast<size_t>(prefix)) == 0;
}

// The first key line decides: if it is refused, later ones are not tried.
BOOL DescriptionAdviceKey(LPCWSTR description, AdviceKey *advice)
{
    advice->Key[0] = L'\0';
    advice->ArgumentCount = 0;
    int prefix = lstrlenW(BRIDGE_LINE_ADVICE_KEY);
    int at = 0, start, length;
    while (NextDescriptionLine(description, &at, &start, &length))
        if (IsAdviceKeyLine(description + start, length))
            return ParseAdviceKey(description + start + prefix, length - prefix, advice);
    return FALSE;
}

// The returned pointer leads into *advice, so it holds only until that structure is parsed into
// again or goes away.
LPCWSTR AdviceArgumentValue(const AdviceKey *advice, LPCWSTR name)
{
    for (DWORD i = 0; i < advice->ArgumentCount; i++)
        if (lstrcmpW(advice->Arguments[i].Name, name) == 0)
            return advice->Arguments[i].Value;
    return NULL;
}
