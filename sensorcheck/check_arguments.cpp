// The sensor check's command line: --lang chosen before any word, the options
// parsed, the usage worded for the command that the check is run as.
#include "check_arguments.h"

#include "check_output.h"
#include "check_text.h"
#include "messages.h"
#include "tilt_check.h"

#include <strsafe.h>

namespace {

// Turns the command line into an Options and words its own refusals, so a caller only has to look
// at the BOOL that comes back. ChooseLanguage runs first, because the later messages are worded
// from the table it hands to UseMessages. ParseArguments then walks the same argv again and steps
// over --lang and its value. The checks on the console and the record path need the Options filled
// by then. No state is kept here between calls: CommandName reads the environment anew for each
// function that names the command.
const DWORD COMMAND_LENGTH = 64;

// The names that --lang takes, as one text: "ja|en" for the usage's syntax,
// or in words ("ja or en") for a sentence.
void LanguageNames(LPWSTR szNames, DWORD cchNames, LPCWSTR apart)
{
    // Both calls below append, so the text has to start out empty. Names beyond cchNames are cut
    // off, not written past the end.
    szNames[0] = L'\0';
    for (DWORD i = 0; i < MESSAGE_TABLE_COUNT; i++) {
        if (i > 0)
            StringCchCatW(szNames, cchNames, apart);
        StringCchCatW(szNames, cchNames, MESSAGE_TABLES[i]->Name);
    }
}

// The launcher's name for the check where it gave one that can be shown
// (printable, short), else "sensorcheck"; FALSE for the latter.
BOOL CommandName(LPWSTR szCommand, DWORD cchCommand)
{
    WCHAR given[COMMAND_LENGTH];
    DWORD length = GetEnvironmentVariableW(CHECK_COMMAND_VARIABLE, given, COMMAND_LENGTH);
    // The call gives 0 for an unset variable and, for a value too long, the size it would need;
    // given holds nothing usable in either case. A name of 63 units is the longest that passes.
    BOOL usable = length > 0 && length < COMMAND_LENGTH;
    for (DWORD i = 0; usable && i < length; i++)
        usable = !ChangesTheTerminal(given[i]);
    StringCchCopyW(szCommand, cchCommand, usable ? given : L"sensorcheck");
    return usable;
}

BOOL ParseSeconds(LPCWSTR text, DWORD *seconds)
{
    DWORD value = 0;
    if (text[0] == L'\0')
        return FALSE;
    for (LPCWSTR c = text; *c != L'\0'; c++) {
        // Testing value before it is multiplied keeps it from overflowing however long the text
        // is: at most 3600 goes into the next line, so at most 36009 comes out. "360000" is
        // refused at its sixth digit.
        if (*c < L'0' || *c > L'9' || value > MAX_SECONDS)
            return FALSE;
        value = value * 10 + static_cast<DWORD>(*c - L'0');
    }
    *seconds = value;
    // Catches what the loop lets through: "0", and values such as 3601 or 36000 that passed the
    // limit on their last digit.
    return value >= 1 && value <= MAX_SECONDS;
}

} // namespace

BOOL ChooseLanguage(int argc, wchar_t **argv)
{
    const MessageTable *table = MessageTableFor(GetUserDefaultUILanguage());
    LPCWSTR named = NULL;
    // Stopping one short of the end keeps argv[++i] inside the array; a --lang in last place is
    // left for ParseArguments to report. Of several, the last one counts.
    for (int i = 1; i + 1 < argc; i++)
        if (lstrcmpW(argv[i], L"--lang") == 0)
            named = argv[++i];
    if (named != NULL && MessageTableNamed(named) != NULL)
        table = MessageTableNamed(named);
    // In use before the name is judged, so that an unknown language is refused in the user's own.
    UseMessages(table);
    if (named == NULL || MessageTableNamed(named) != NULL)
        return TRUE;
    WCHAR szNames[32], szCommand[COMMAND_LENGTH];
    LanguageNames(szNames, 32, Say(MSG_LANGUAGE_OR));
    CommandName(szCommand, COMMAND_LENGTH);
    Print(MSG_BAD_LANGUAGE, szCommand, szNames, named);
    return FALSE;
}

BOOL ParseArguments(int argc, wchar_t **argv, Options *options)
{
    options->Seconds = DEFAULT_SECONDS;
    options->RecordPath = NULL;
    options->Overwrite = FALSE;
    options->Describe = FALSE;
    options->Help = FALSE;
    options->Tilt = FALSE;
    // The first argument that --tilt does not go with, remembered because --tilt may come after
    // it: "--seconds 5 --tilt" is refused with "--seconds" named.
    LPCWSTR notWithTilt = NULL;
    WCHAR szCommand[COMMAND_LENGTH];
    CommandName(szCommand, COMMAND_LENGTH);
    for (int i = 1; i < argc; i++) {
        LPCWSTR argument = argv[i];
        if (lstrcmpW(argument, L"--help") == 0 || lstrcmpW(argument, L"-h") == 0 || lstrcmpW(argument, L"/?") == 0) {
            options->Help = TRUE;
        } else if (lstrcmpW(argument, L"--tilt") == 0) {
            options->Tilt = TRUE;
        } else if (lstrcmpW(argument, L"--describe") == 0) {
            options->Describe = TRUE;
        } else if (lstrcmpW(argument, L"--seconds") == 0 && i + 1 < argc) {
            if (!ParseSeconds(argv[++i], &options->Seconds)) {
                // The call above has moved i on, so argv[i] is the refused value and no longer the
                // option.
                Print(MSG_BAD_SECONDS, szCommand, MAX_SECONDS, argv[i]);
                return FALSE;
            }
        } else if (lstrcmpW(argument, L"--record") == 0 && i + 1 < argc && argv[i + 1][0] != L'\0') {
            options->RecordPath = argv[++i];
        } else if (lstrcmpW(argument, L"--overwrite") == 0) {
            options->Overwrite = TRUE;
        } else if ((lstrcmpW(argument, L"--lang") == 0 || lstrcmpW(argument, L"--result") == 0) && i + 1 < argc &&
                   argv[i + 1][0] != L'\0') {
            // Taken before any word is said, in ChooseLanguage and ResultPathOf.
            i++;
        } else {
            // An option that takes a value ends up here when nothing follows it or, except for
            // --seconds, when an empty text does.
            BOOL valueMissing = lstrcmpW(argument, L"--seconds") == 0 || lstrcmpW(argument, L"--record") == 0 ||
                                lstrcmpW(argument, L"--lang") == 0 || lstrcmpW(argument, L"--result") == 0;
            Print(valueMissing ? MSG_VALUE_MISSING : MSG_UNKNOWN_ARGUMENT, szCommand, argument);
            return FALSE;
        }
        // argument still points at the option even where i has moved on to its value, so values
        // are not taken for options here.
        if (notWithTilt == NULL && lstrcmpW(argument, L"--tilt") != 0 && lstrcmpW(argument, L"--lang") != 0 &&
            lstrcmpW(argument, L"--result") != 0)
            notWithTilt = argument;
    }
    if (options->Tilt && !options->Help && notWithTilt != NULL) {
        Print(MSG_TILT_ALONE, szCommand, notWithTilt);
        return FALSE;
    }
    return TRUE;
}

void Usage(void)
{
    WCHAR szNames[32], szCommand[COMMAND_LENGTH];
    LanguageNames(szNames, 32, L"|");
    BOOL launched = CommandName(szCommand, COMMAND_LENGTH);
    Print(MSG_USAGE, szCommand, szNames, szCommand, szCommand, szCommand, SENSOR_LIBRARY_PATH, DEFAULT_SECONDS,
          MAX_SECONDS, Say(launched ? MSG_USAGE_RECORD : MSG_USAGE_RECORD_IN_A_TREE), szNames, Say(MSG_USAGE_RESULT));
    PrintExitMeanings();
}

BOOL TiltHasAConsole(void)
{
    if (TiltConsoleAttached())
        return TRUE;
    WCHAR szCommand[COMMAND_LENGTH];
    CommandName(szCommand, COMMAND_LENGTH);
    Print(MSG_TILT_NEEDS_CONSOLE, szCommand);
    return FALSE;
}

BOOL RecordPathIsFree(const Options *options)
{
    WCHAR szCommand[COMMAND_LENGTH];
    CommandName(szCommand, COMMAND_LENGTH);
    DWORD attributes = GetFileAttributesW(options->RecordPath);
    // Any failure to read the attributes counts as free, not only that of a file that does not
    // exist.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    // Comes before the look at Overwrite, which lets a trace replace a file but not a folder.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Print(MSG_RECORD_IS_A_FOLDER, szCommand, options->RecordPath);
        return FALSE;
    }
    if (options->Overwrite)
        return TRUE;
    Print(MSG_RECORD_IS_THERE, szCommand, options->RecordPath);
    return FALSE;
}
