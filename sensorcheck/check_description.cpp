// The sensor check's reading of a bridge's description: the bridge by its
// first line, the source's capability lines and the advice line.
#include "check_description.h"

#include "check_text.h"

#include <wchar.h>

namespace {

// The rest of a line after its label, or NULL when the line has another.
LPCWSTR AfterLabel(LPCWSTR line, int length, LPCWSTR label, int *rest)
{
    int prefix = lstrlenW(label);
    if (length < prefix || wcsncmp(line, label, static_cast<size_t>(prefix)) != 0)
        return NULL;
    *rest = length - prefix;
    while (*rest > 0 && line[prefix + *rest - 1] == L' ')
        (*rest)--;
    return line + prefix;
}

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
        if (AfterLabel(line, length, named.Name, &rest) != NULL && (rest == 0 || line[lstrlenW(named.Name)] == L':'))
            return named.Kind;
    }
    return LIBRARY_BRIDGE_OTHER;
}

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
                scale /= 10.0;
                value += (text[i] - L'0') * scale;
            } else {
                value = value * 10.0 + (text[i] - L'0');
            }
            if (value > RESOLUTION_LIMIT)
                return FALSE;
        } else {
            return FALSE;
        }
    }
    if (!digit)
        return FALSE;
    *counts = value;
    return TRUE;
}

void ReadBridgeWords(LPCWSTR description, BridgeWords *words)
{
    words->Kind = LIBRARY_UNDESCRIBED;
    words->Traits = UNSAID_TRAITS;
    words->Advice[0] = L'\0';
    if (description == NULL)
        return;
    words->Kind = LIBRARY_BRIDGE_OTHER;
    int at = 0, start, length;
    BOOL first = TRUE;
    while (NextDescriptionLine(description, &at, &start, &length)) {
        if (first)
            words->Kind = KindNamed(description + start, length);
        else
            ReadTrait(description + start, length, &words->Traits);
        first = FALSE;
    }
    DescriptionAdvice(description, words->Advice, BRIDGE_DESCRIPTION_LENGTH);
}
