// The sensor check's choice of words: its tables, the one chosen by --lang or
// the user's language, a key's text in it, and a bridge's advice key in it.
#include "messages.h"

#include "../bridges/common/bridge_advice.h"
#include "../bridges/common/bridge_interface.h"

#include <strsafe.h>
#include <wchar.h>

// Finds texts by key in the chosen language's table and turns a bridge's advice key into a
// sentence with its arguments filled in. MessageTableNamed or MessageTableFor picks a table,
// UseMessages stores it in Chosen, and Say reads it from there, so the choice has to come before
// the first text that should be in that language. SayAdvice builds on Say. For the Linux keys it
// checks the characters of each argument before it puts them in a text; where one does not pass,
// it falls back to a text without arguments or returns FALSE.
const MessageTable *const MESSAGE_TABLES[] = {&JAPANESE_MESSAGES, &ENGLISH_MESSAGES};
// Counted here because messages.h declares the array without its size, so other files cannot work
// it out themselves.
const DWORD MESSAGE_TABLE_COUNT = ARRAYSIZE(MESSAGE_TABLES);

namespace {

// Shared by Say and SpokenLanguage and changed only by UseMessages. It starts at a real table, so
// Say works before any language is chosen.
const MessageTable *Chosen = &ENGLISH_MESSAGES;

} // namespace

// Ignores case, so "EN" finds the table named "en". The caller has to test for NULL before handing
// the result to UseMessages.
const MessageTable *MessageTableNamed(LPCWSTR name)
{
    for (DWORD i = 0; i < MESSAGE_TABLE_COUNT; i++)
        if (lstrcmpiW(name, MESSAGE_TABLES[i]->Name) == 0)
            return MESSAGE_TABLES[i];
    return NULL;
}

const MessageTable *MessageTableFor(LANGID language)
{
    // Only the primary language counts, not the region: British English (0x0809) and American
    // English (0x0409) both give 0x09, LANG_ENGLISH.
    for (DWORD i = 0; i < MESSAGE_TABLE_COUNT; i++)
        if (PRIMARYLANGID(language) == MESSAGE_TABLES[i]->PrimaryLanguage)
            return MESSAGE_TABLES[i];
    return &ENGLISH_MESSAGES;
}

LPCWSTR FindMessage(const MessageTable *table, MessageKey key)
{
    // A linear search by key, so the rows of a table may stand in any order; if a key occurs
    // twice, the first row wins.
    for (DWORD i = 0; i < table->Count; i++)
        if (table->Messages[i].Key == key)
            return table->Messages[i].Text;
    return NULL;
}

void UseMessages(const MessageTable *table)
{
    // Keeps the pointer and copies nothing, so the table must outlive every later Say. It must not
    // be NULL, because FindMessage reads through it unchecked.
    Chosen = table;
}

LPCWSTR Say(MessageKey key)
{
    LPCWSTR text = FindMessage(Chosen, key);
    if (text == NULL)
        text = FindMessage(&ENGLISH_MESSAGES, key);
    // Never NULL, so callers can pass the result straight on as a format or a %s argument; a key
    // that neither table has gives an empty text.
    return text != NULL ? text : L"";
}

LPCWSTR SpokenLanguage(void)
{
    return Chosen->Name;
}

BOOL SafeInACommand(LPCWSTR value)
{
    if (value == NULL || value[0] == L'\0')
        return FALSE;
    // A list of what is allowed, so a space, a quote, '$', ';' or a backslash makes the whole
    // value fail. The ':' lets a name such as iio:device0 pass. wcschr would also find the
    // terminator, but the loop stops before it.
    for (LPCWSTR c = value; *c != L'\0'; c++)
        if (!((*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') || (*c >= L'0' && *c <= L'9') ||
              wcschr(L"/._:+-@", *c) != NULL))
            return FALSE;
    return TRUE;
}

namespace {

// A kernel module's name: lower-case letters, digits, '_' and '-'.
BOOL IsModule(LPCWSTR value)
{
    for (LPCWSTR c = value; *c != L'\0'; c++)
        if (!((*c >= L'a' && *c <= L'z') || (*c >= L'0' && *c <= L'9') || *c == L'_' || *c == L'-'))
            return FALSE;
    // The loop accepts an empty text, so that case is turned down here.
    return value[0] != L'\0';
}

// Accepts digits with at most one point, not in first place: "100", "12.5" and "12." pass, while
// "", ".5", "1.2.3" and "-1" do not. The value must not be NULL.
BOOL IsNumber(LPCWSTR value)
{
    int points = 0;
    for (LPCWSTR c = value; *c != L'\0'; c++) {
        if (*c == L'.')
            points++;
        else if (*c < L'0' || *c > L'9')
            return FALSE;
    }
    return value[0] != L'\0' && value[0] != L'.' && points <= 1;
}

// An absolute path that a command may hold as it is.
BOOL IsPath(LPCWSTR value)
{
    // The leading slash also keeps out a value that starts with '-', which a command would take
    // for an option.
    return value != NULL && value[0] == L'/' && SafeInACommand(value);
}

// The chips that each module makes a device for, in the check's words.
const struct {
    LPCWSTR Module;
    MessageKey Chips;
} MODULE_CHIPS[] = {
    {L"hdaps", MSG_CHIPS_HDAPS},
    {L"applesmc", MSG_CHIPS_APPLESMC},
    {L"hp_accel", MSG_CHIPS_HP_ACCEL},
    {L"hid_sensor_accel_3d", MSG_CHIPS_HID_SENSOR_ACCEL_3D},
};

// Each module with its chips, and a command line for each, from "a,b";
// FALSE for a list with a name that is not a module's.
BOOL ModuleCommands(LPCWSTR modules, LPWSTR szChips, LPWSTR szCommands, DWORD cchText)
{
    if (modules == NULL || modules[0] == L'\0')
        return FALSE;
    szChips[0] = szCommands[0] = L'\0';
    WCHAR name[ADVICE_VALUE_LENGTH], item[2 * ADVICE_VALUE_LENGTH];
    LPCWSTR at = modules;
    for (;;) {
        // For "hdaps,applesmc" the first turn finds the comma and takes 5 characters; the second
        // finds none and takes the remaining 8.
        LPCWSTR end = wcschr(at, L',');
        size_t length = end != NULL ? static_cast<size_t>(end - at) : wcslen(at);
        // Length 0 catches ",a", "a,,b" and a trailing comma. The upper limit leaves room in name
        // for the terminator.
        if (length == 0 || length >= ADVICE_VALUE_LENGTH)
            return FALSE;
        if (FAILED(StringCchCopyNW(name, ADVICE_VALUE_LENGTH, at, length)) || !IsModule(name))
            return FALSE;
        // Stays NULL for a module that MODULE_CHIPS does not list; such a module still gets its
        // command line but adds nothing to the chips text.
        LPCWSTR chips = NULL;
        for (const auto &known : MODULE_CHIPS)
            if (lstrcmpW(known.Module, name) == 0)
                chips = Say(known.Chips);
        if (chips != NULL) {
            // Tests the text so far rather than the position in the list, so a module without
            // chips leaves no stray separator.
            if (szChips[0] != L'\0')
                StringCchCatW(szChips, cchText, Say(MSG_ADVICE_MODULE_APART));
            StringCchPrintfW(item, ARRAYSIZE(item), Say(MSG_ADVICE_MODULE_FOR), name, chips);
            StringCchCatW(szChips, cchText, item);
        }
        // The command's format comes from the bridges' header and not through Say, since a command
        // reads the same in every language.
        StringCchPrintfW(item, ARRAYSIZE(item), BRIDGE_ADVICE_TEXT_LINUX_LOAD_MODULE_COMMAND, name);
        StringCchCatW(szCommands, cchText, item);
        if (end == NULL)
            return TRUE;
        at = end + 1;
    }
}

} // namespace

// Tries the keys without arguments first, then each key with its own arguments. A text too long
// for szText also gives FALSE and leaves a cut text behind, so szText is to be used only after
// TRUE.
BOOL SayAdvice(const AdviceKey *advice, LPCWSTR library, LPWSTR szText, DWORD cchText)
{
    const struct {
        LPCWSTR Key;
        MessageKey Text;
    } plain[] = {
        {BRIDGE_ADVICE_WINDOWS_NO_ACCELEROMETER, MSG_ADVICE_WINDOWS_NO_ACCELEROMETER},
        {BRIDGE_ADVICE_WINDOWS_POLICY, MSG_ADVICE_WINDOWS_POLICY},
        {BRIDGE_ADVICE_WINDOWS_ACCESS_DENIED, MSG_ADVICE_WINDOWS_ACCESS_DENIED},
    };
    for (const auto &known : plain)
        if (lstrcmpW(advice->Key, known.Key) == 0)
            return SUCCEEDED(StringCchCopyW(szText, cchText, Say(known.Text)));
    // NULL when the advice has no such argument, hence the test below. That test goes character by
    // character and stops at the first mismatch, so a short value is not read past its end: "C:\x"
    // is taken, "/sys/x" gives way to library.
    LPCWSTR file = AdviceArgumentValue(advice, BRIDGE_ADVICE_ARG_FILE);
    // The bridge's own path where it gave one of Windows' form, else the one TAMBRILO loads.
    LPCWSTR at = file != NULL && ((file[0] >= L'A' && file[0] <= L'Z') || (file[0] >= L'a' && file[0] <= L'z')) &&
                         file[1] == L':' && file[2] == L'\\'
                     ? file
                     : library;
    if (lstrcmpW(advice->Key, BRIDGE_ADVICE_WINDOWS_NO_SENSOR_API) == 0)
        return SUCCEEDED(StringCchPrintfW(szText, cchText, Say(MSG_ADVICE_WINDOWS_NO_SENSOR_API), at));
    if (lstrcmpW(advice->Key, BRIDGE_ADVICE_WINDOWS_UNDER_WINE) == 0)
        return SUCCEEDED(StringCchPrintfW(szText, cchText, Say(MSG_ADVICE_WINDOWS_UNDER_WINE), at));
    if (lstrcmpW(advice->Key, BRIDGE_ADVICE_LINUX_LOAD_MODULE) == 0) {
        WCHAR chips[4 * ADVICE_VALUE_LENGTH], commands[2 * ADVICE_VALUE_LENGTH];
        // The one capacity passed serves both buffers, so it has to be that of the shorter,
        // commands. The && keeps the texts from being used when the list was turned down.
        return ModuleCommands(AdviceArgumentValue(advice, BRIDGE_ADVICE_ARG_MODULES), chips, commands,
                              ARRAYSIZE(commands)) &&
               SUCCEEDED(StringCchPrintfW(szText, cchText, Say(MSG_ADVICE_LINUX_LOAD_MODULE), chips, commands));
    }
    // A file whose name a command cannot hold safely is said in words.
    if (lstrcmpW(advice->Key, BRIDGE_ADVICE_LINUX_PERMISSION) == 0) {
        // Also taken when the advice names no file, as IsPath turns down NULL. The answer is still
        // TRUE, so the check's own words stand.
        if (!IsPath(file))
            return SUCCEEDED(StringCchCopyW(szText, cchText, Say(MSG_ADVICE_LINUX_PERMISSION_IN_WORDS)));
        return SUCCEEDED(StringCchPrintfW(szText, cchText, Say(MSG_ADVICE_LINUX_PERMISSION), file, file));
    }
    if (lstrcmpW(advice->Key, BRIDGE_ADVICE_LINUX_RAISE_RATE) == 0) {
        LPCWSTR rate = AdviceArgumentValue(advice, BRIDGE_ADVICE_ARG_RATE);
        LPCWSTR to = AdviceArgumentValue(advice, BRIDGE_ADVICE_ARG_TO);
        // The NULL tests have to come first, because IsNumber reads its argument at once; IsPath
        // tests for NULL itself.
        if (rate == NULL || to == NULL || !IsNumber(rate) || !IsNumber(to) || !IsPath(file))
            return SUCCEEDED(StringCchCopyW(szText, cchText, Say(MSG_ADVICE_LINUX_RAISE_RATE_IN_WORDS)));
        return SUCCEEDED(StringCchPrintfW(szText, cchText, Say(MSG_ADVICE_LINUX_RAISE_RATE), rate, to, file));
    }
    // There is no wording without the path for this key, so an unusable path gives FALSE and the
    // bridge's own sentence stands.
    if (lstrcmpW(advice->Key, BRIDGE_ADVICE_LINUX_DEVICE_BUSY) == 0)
        return IsPath(file) && SUCCEEDED(StringCchPrintfW(szText, cchText, Say(MSG_ADVICE_LINUX_DEVICE_BUSY), file));
    return FALSE;
}
