// The sensor check's words: one key per text, one table of texts per language,
// and the choice of the table from the user's language or --lang.
#pragma once

#include <windows.h>

#include "advice_key.h"

// A text's format takes the same arguments, in the same order, in every table.
enum MessageKey {
    MSG_LABEL_PROBLEM,
    MSG_LABEL_OK,
    MSG_LABEL_NOTE,
    MSG_LABEL_WHAT_TO_DO,
    MSG_LABEL_BRIDGE,
    MSG_LABEL_TRACE,

    MSG_EXIT_WORKS,
    MSG_EXIT_TRACE_NOT_WRITTEN,
    MSG_EXIT_BAD_ARGUMENTS,
    MSG_EXIT_NO_LIBRARY,
    MSG_EXIT_NOT_32BIT_DLL,
    MSG_EXIT_DOES_NOT_LOAD,
    MSG_EXIT_NO_EXPORT,
    MSG_EXIT_NO_SAMPLES,
    MSG_EXIT_WRITES_PAST_RECORD,
    MSG_EXIT_FROZEN,
    MSG_EXIT_ZERO_G,
    MSG_EXIT_TEMPERATURE,
    MSG_EXIT_OFF_CENTRE,
    MSG_EXIT_HANGS,
    MSG_EXIT_CRASHES,

    MSG_USAGE,
    MSG_BAD_SECONDS,
    MSG_BAD_LANGUAGE,
    MSG_VALUE_MISSING,
    MSG_UNKNOWN_ARGUMENT,

    MSG_HEADER,
    MSG_RESULT,
    MSG_NO_SYSTEM_TEXT,
    MSG_WINDOWS_ANSWERS,

    MSG_IN_START_UP,
    MSG_IN_RELEASE,
    MSG_IN_DESCRIPTION,
    MSG_IN_SAMPLE_CALL,
    MSG_HANGS,
    MSG_HANGS_ADVICE,
    MSG_CRASHES,
    MSG_CRASHES_ADVICE,

    MSG_SOME_64BIT_PROCESSOR,
    MSG_NO_NATIVE_LIBRARY_EITHER,
    MSG_NATIVE_LIBRARY_INSTEAD,
    MSG_A_64BIT_ONE,
    MSG_A_32BIT_ONE,
    MSG_NATIVE_LIBRARY_ADVICE,

    MSG_NO_FILE,
    MSG_NO_FILE_ADVICE,
    MSG_FILE_UNREADABLE,
    MSG_FILE_EMPTY,
    MSG_FILE_NOT_PE,
    MSG_FILE_NOT_PE_ADVICE,
    MSG_FILE_64BIT,
    MSG_FILE_64BIT_ADVICE,
    MSG_FILE_OTHER_MACHINE,
    MSG_FILE_OTHER_MACHINE_ADVICE,
    MSG_FILE_NOT_DLL,
    MSG_FILE_NOT_DLL_ADVICE,
    MSG_FILE_OK,
    MSG_FILE_IMPLAUSIBLE,
    MSG_PART_BYTES,
    MSG_PART_SECTIONS,
    MSG_PART_IMPORTED_DLLS,
    MSG_PART_EXPORTED_NAMES,

    MSG_DOES_NOT_LOAD,
    MSG_NEEDS_MISSING_DLLS,
    MSG_MISSING_DLL_ADVICE,
    MSG_START_UP_ADVICE,
    MSG_AND_MORE,

    MSG_NO_EXPORT,
    MSG_DECORATED_EXPORT,
    MSG_DECORATED_EXPORT_ADVICE,
    MSG_NEAR_EXPORT,
    MSG_NEAR_EXPORT_ADVICE,
    MSG_EXPORTS_DAMAGED,
    MSG_NO_EXPORTS,
    MSG_EXPORT_LIST,
    MSG_NOT_SENSOR_LIBRARY_ADVICE,
    MSG_LOADS,

    MSG_DESCRIBES_ITSELF,
    MSG_DESCRIBES_AFTER_SAMPLING,
    MSG_FIRST_CALL_SAMPLED,
    MSG_FIRST_CALL_RETURNED_0,

    MSG_TRACE_CANNOT_BE_WRITTEN,
    MSG_TRACE_FOLDER_ADVICE,
    MSG_TRACE_DISK_ADVICE,
    MSG_TRACE_WRITE_FAILED,
    MSG_TRACE_WRITTEN,
    MSG_RECORD_IS_A_FOLDER,
    MSG_RECORD_IS_THERE,

    MSG_SAMPLING,
    MSG_SAMPLING_RECORDED,
    MSG_PROGRESS,
    MSG_NO_SAMPLE_YET,

    MSG_STATISTICS_CALLS,
    MSG_STATISTICS_RATE,
    MSG_STATISTICS_ZERO_RESULTS,
    MSG_COLUMN_FIELD,
    MSG_COLUMN_MIN,
    MSG_COLUMN_MAX,
    MSG_COLUMN_MEAN,
    MSG_COLUMN_SPREAD,
    MSG_CALIBRATED_X,
    MSG_CALIBRATED_Y,
    MSG_CALIBRATED_NOTE,

    MSG_OVERRUNS,
    MSG_OVERRUNS_ADVICE,
    MSG_NO_SAMPLES,
    MSG_NO_SAMPLES_ADVICE,
    MSG_FROZEN,
    MSG_FROZEN_ADVICE,
    MSG_READINGS_CHANGE,
    MSG_ZERO_G_OUTSIDE,
    MSG_ZERO_G_ADVICE,
    MSG_ZERO_G_WITHIN,
    MSG_TEMPERATURE_OUTSIDE,
    MSG_TEMPERATURE_ADVICE,
    MSG_TEMPERATURE_WITHIN,
    MSG_OFF_CENTRE,
    MSG_TO_THE_RIGHT,
    MSG_TO_THE_LEFT,
    MSG_OFF_CENTRE_ADVICE,
    MSG_CENTRED,
    MSG_MOVED,

    // A bridge's advice by its key (see advice_key.h), with its arguments.
    MSG_ADVICE_WINDOWS_NO_ACCELEROMETER,
    MSG_ADVICE_WINDOWS_NO_SENSOR_API,
    MSG_ADVICE_WINDOWS_UNDER_WINE,
    MSG_ADVICE_WINDOWS_POLICY,
    MSG_ADVICE_WINDOWS_ACCESS_DENIED,
    MSG_ADVICE_LINUX_LOAD_MODULE,
    MSG_ADVICE_MODULE_OR,
    MSG_ADVICE_LINUX_PERMISSION,
    MSG_ADVICE_LINUX_RAISE_RATE,

    MESSAGE_COUNT
};

struct Message {
    MessageKey Key;
    LPCWSTR Text;
};

struct MessageTable {
    LPCWSTR Name;           // as --lang takes it
    WORD PrimaryLanguage;   // LANG_JAPANESE and so on
    const Message *Messages;
    DWORD Count;
};

// English speaks where no other table does, and for a key that another table
// lacks. MESSAGE_TABLES holds every table, in the order that the usage lists them.
extern const MessageTable ENGLISH_MESSAGES;
extern const MessageTable JAPANESE_MESSAGES;
extern const MessageTable *const MESSAGE_TABLES[];
extern const DWORD MESSAGE_TABLE_COUNT;

// The table for --lang's value; NULL for a name that no table has.
const MessageTable *MessageTableNamed(LPCWSTR name);
// The table of a user interface language; English for a language without one.
const MessageTable *MessageTableFor(LANGID language);
// The table's text for the key, or NULL when it has none.
LPCWSTR FindMessage(const MessageTable *table, MessageKey key);

// What Say speaks from here on; English until then.
void UseMessages(const MessageTable *table);
LPCWSTR Say(MessageKey key);
// The check's own words for a bridge's advice key, in the language of Say,
// with its arguments; FALSE for a key that the check does not know or whose
// arguments it cannot use, where the bridge's sentence stands. `library` is
// the path that TAMBRILO loads.
BOOL SayAdvice(const AdviceKey *advice, LPCWSTR library, LPWSTR szText, DWORD cchText);
