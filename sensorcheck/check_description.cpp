// The sensor check's reading of a bridge's description: the bridge by its
// first line, the source's capability lines and the advice line.
#include "check_description.h"

#include "check_text.h"
#include "messages.h"

#include "../program/sensor/sensor_library.h"

#include <strsafe.h>
#include <wchar.h>

namespace {

// The rest of a line after its label, or NULL when the line has another.
LPCWSTR AfterLabel(LPCWSTR line, int length, LPCWSTR label, int *rest)
{
    // The line is a stretch of a longer text, so its length is compared first to keep the label's
    // comparison from running on into the next line.
    int prefix = lstrlenW(label);
    if (length < prefix || wcsncmp(line, label, static_cast<size_t>(prefix)) != 0)
        return NULL;
    *rest = length - prefix;
    // Trailing spaces come off the count only; the text stays as it is. Callers have to go by
    // rest, since no terminator marks the end of the value.
    while (*rest > 0 && line[prefix + *rest - 1] == L' ')
        (*rest)--;
    return line + prefix;
}

// The whole text has to match, case included: a word with anything before or after it is another
// word.
BOOL Is(LPCWSTR text, int length, LPCWSTR word)
{
    return length == lstrlenW(word) && wcsncmp(text, word, static_cast<size_t>(length)) == 0;
}

// The first line names the bridge, alone or followed by ": " and a problem.
LibraryKind KindNamed(LPCWSTR line, int length)
{
    const struct {
        LPCWSTR Name;
        LibraryKind Kind;
    } names[] = {{BRIDGE_NAME_LINUX, LIBRARY_BRIDGE_LINUX}, {BRIDGE_NAME_WINDOWS, LIBRARY_BRIDGE_WINDOWS}};
    for (const auto &named : names) {
        int rest;
        // What follows the name has to be nothing or a ':', or a longer name that begins the same
        // way would pass for this bridge. With rest at 0 the unit after the name is not looked at.
        if (AfterLabel(line, length, named.Name, &rest) != NULL && (rest == 0 || line[lstrlenW(named.Name)] == L':'))
            return named.Kind;
    }
    return LIBRARY_BRIDGE_OTHER;
}

// The value after a line's label, up to the bridge's remark in parentheses.
BOOL ReadAxes(LPCWSTR line, int length, BridgeAxes *axes)
{
    int rest;
    LPCWSTR value = AfterLabel(line, length, BRIDGE_LINE_AXES, &rest);
    if (value == NULL)
        return FALSE;
    int end = 0;
    // Stops at the remark, then steps back over the spaces before it: for "v (w)" end goes to 2
    // and back to 1, which leaves "v".
    while (end < rest && value[end] != L'(')
        end++;
    while (end > 0 && value[end - 1] == L' ')
        end--;
    WCHAR text[BRIDGE_AXES_TEXT_LENGTH * 2];
    // The parser gets a terminated copy. A value too long for it is refused, not cut, since the
    // front part alone could read as something else.
    return end < static_cast<int>(ARRAYSIZE(text)) &&
           SUCCEEDED(StringCchCopyNW(text, ARRAYSIZE(text), value, static_cast<size_t>(end))) &&
           ParseBridgeAxes(text, axes);
}

// Only the first word counts, so a remark may follow it after a space. An empty value or another
// word is LOCATION_UNSAID.
SourceLocation ReadLocation(LPCWSTR value, int rest)
{
    int word = 0;
    while (word < rest && value[word] != L' ')
        word++;
    if (Is(value, word, BRIDGE_LOCATION_BASE))
        return LOCATION_BASE;
    return Is(value, word, BRIDGE_LOCATION_DISPLAY) ? LOCATION_DISPLAY : LOCATION_UNSAID;
}

// szOut needs room for DESCRIPTION_VALUE_LENGTH units; the size is assumed here and not passed in.
void KeepValue(LPCWSTR value, int rest, LPWSTR szOut)
{
    PrintableLine(value, rest, szOut, DESCRIPTION_VALUE_LENGTH);
}

// Where a label comes twice, a later location or advice key replaces the earlier one, while the
// first axes line that can be read stays.
void ReadLine(LPCWSTR line, int length, BridgeWords *words)
{
    int rest;
    LPCWSTR value;
    if ((value = AfterLabel(line, length, BRIDGE_LINE_LOCATION, &rest)) != NULL) {
        words->Location = ReadLocation(value, rest);
    } else if ((value = AfterLabel(line, length, BRIDGE_LINE_LAST_PROBLEM, &rest)) != NULL) {
        if (!Is(value, rest, BRIDGE_NO_PROBLEM))
            KeepValue(value, rest, words->Problem);
    } else if ((value = AfterLabel(line, length, BRIDGE_LINE_ADVICE_KEY, &rest)) != NULL) {
        KeepValue(value, rest, words->KeyLine);
        // Parsed from the raw value and not from KeyLine, so that nothing done to make the text
        // printable reaches the key.
        ParseAdviceKey(value, rest, &words->Key);
    } else if (!words->AxesKnown && ReadAxes(line, length, &words->Axes)) {
        words->AxesKnown = TRUE;
    }
}

// A value that is not recognised leaves its trait alone, so a trait no line has set stays unsaid.
void ReadTrait(LPCWSTR line, int length, SourceTraits *traits)
{
    int rest;
    LPCWSTR value;
    if ((value = AfterLabel(line, length, BRIDGE_LINE_TEMPERATURE, &rest)) != NULL) {
        if (Is(value, rest, BRIDGE_TEMPERATURE_GIVEN))
            traits->Temperature = TEMPERATURE_GIVEN;
        else if (Is(value, rest, BRIDGE_TEMPERATURE_NONE))
            traits->Temperature = TEMPERATURE_NONE;
    } else if ((value = AfterLabel(line, length, BRIDGE_LINE_RESOLUTION, &rest)) != NULL) {
        double counts;
        if (ParseResolution(value, rest, &counts))
            traits->Resolution = counts;
    } else if ((value = AfterLabel(line, length, BRIDGE_LINE_AT_REST, &rest)) != NULL) {
        if (Is(value, rest, BRIDGE_AT_REST_NOISY))
            traits->AtRest = AT_REST_NOISY;
        else if (Is(value, rest, BRIDGE_AT_REST_MAY_HOLD_STILL))
            traits->AtRest = AT_REST_MAY_HOLD_STILL;
    }
}

} // namespace

BOOL ParseResolution(LPCWSTR text, int length, double *counts)
{
    double value = 0.0, scale = 1.0;
    BOOL point = FALSE, digit = FALSE;
    for (int i = 0; i < length; i++) {
        if (text[i] == L'.' && !point) {
            point = TRUE;
        } else if (text[i] >= L'0' && text[i] <= L'9') {
            digit = TRUE;
            if (point) {
                // Each digit after the point counts a tenth of the one before: "0.25" adds 2 *
                // 0.1, then 5 * 0.01.
                scale /= 10.0;
                value += (text[i] - L'0') * scale;
            } else {
                value = value * 10.0 + (text[i] - L'0');
            }
            // Tested at each digit, so a long run of them ends early: "100000" passes, "100001"
            // does not.
            if (value > RESOLUTION_LIMIT)
                return FALSE;
        } else {
            return FALSE;
        }
    }
    // Refuses an empty text and a lone "."; *counts is written only on success.
    if (!digit)
        return FALSE;
    *counts = value;
    return TRUE;
}

void ReadBridgeWords(LPCWSTR description, BridgeWords *words)
{
    // Each member gets a value before the NULL test, so the caller can read them all for a library
    // without a description too.
    words->Kind = LIBRARY_UNDESCRIBED;
    words->Name[0] = words->Source[0] = words->Problem[0] = words->KeyLine[0] = words->Advice[0] = L'\0';
    words->Traits = UNSAID_TRAITS;
    words->Location = LOCATION_UNSAID;
    DefaultBridgeAxes(&words->Axes);
    words->AxesKnown = FALSE;
    ParseAdviceKey(L"", 0, &words->Key);
    if (description == NULL)
        return;
    words->Kind = LIBRARY_BRIDGE_OTHER;
    int at = 0, start, length;
    for (int i = 0; NextDescriptionLine(description, &at, &start, &length); i++) {
        LPCWSTR line = description + start;
        if (i == 0) {
            words->Kind = KindNamed(line, length);
            int name = 0;
            while (name < length && line[name] != L':')
                name++;
            KeepValue(line, name, words->Name);
            continue;
        }
        int rest;
        // rest is set only where the label matched, which is why the next call tests source for
        // both arguments. A second line without the label is kept whole.
        LPCWSTR source = i == 1 ? AfterLabel(line, length, BRIDGE_LINE_SOURCE, &rest) : NULL;
        if (i == 1)
            KeepValue(source != NULL ? source : line, source != NULL ? rest : length, words->Source);
        // The second line comes through here as well, so a capability or location given there is
        // not lost.
        ReadTrait(line, length, &words->Traits);
        ReadLine(line, length, words);
    }
    // Only a bridge of the project's says which axes TAMBRILO_SENSOR_AXES sets.
    if (words->Kind == LIBRARY_BRIDGE_OTHER)
        words->AxesKnown = FALSE;
    // Waits for the end of the loop, because the key may stand on any line after the first.
    if (!SayAdvice(&words->Key, SENSOR_LIBRARY_PATH, words->Advice, BRIDGE_DESCRIPTION_LENGTH))
        DescriptionAdvice(description, words->Advice, BRIDGE_DESCRIPTION_LENGTH);
}
