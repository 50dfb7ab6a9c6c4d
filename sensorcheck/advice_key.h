// A bridge's advice key line read as data: the key and its named arguments,
// which the sensor check says in the user's language.
#pragma once

#include <windows.h>

const DWORD ADVICE_NAME_LENGTH = 32;      // a key's or an argument's name, terminator included
const DWORD ADVICE_VALUE_LENGTH = 272;    // a path of MAX_PATH and some
const DWORD ADVICE_ARGUMENT_LIMIT = 4;

struct AdviceArgument {
    WCHAR Name[ADVICE_NAME_LENGTH];
    WCHAR Value[ADVICE_VALUE_LENGTH];
};

struct AdviceKey {
    WCHAR Key[ADVICE_NAME_LENGTH];
    DWORD ArgumentCount;
    AdviceArgument Arguments[ADVICE_ARGUMENT_LIMIT];
};

// The text after "advice key: " up to its line end (see BRIDGE_LINE_ADVICE_KEY):
// a key, then "; name=value" for each argument. FALSE, with *advice empty,
// for a text not of that form: a key or a name that is empty, too long or of
// other characters than a-z, 0-9 and '-'; an argument without '=', a name
// given twice, an empty value, one with a control character or too long; more
// arguments than ADVICE_ARGUMENT_LIMIT.
BOOL ParseAdviceKey(LPCWSTR text, int length, AdviceKey *advice);
// Whether a description's line is its advice key line.
BOOL IsAdviceKeyLine(LPCWSTR line, int length);
// The description's advice key line, read; FALSE when it has none or one
// that ParseAdviceKey refuses.
BOOL DescriptionAdviceKey(LPCWSTR description, AdviceKey *advice);
// The value of the named argument, or NULL when it was not given.
LPCWSTR AdviceArgumentValue(const AdviceKey *advice, LPCWSTR name);
