// A bridge's problems and advice, and the one place that writes the advice's
// lines of the description.
#include "bridge_problem.h"

#include "bridge_interface.h"

#include <strsafe.h>

// Fills and empties the fixed-size texts of a problem and its advice, then turns the advice into
// the description's two lines. Clearing comes first in each fill, so what is added to a problem or
// advice must follow the call that says it. Text that outgrows its buffer is cut.
void ClearBridgeAdvice(BridgeAdvice *advice)
{
    advice->Key = NULL;
    advice->Sentence[0] = L'\0';
    advice->Arguments[0] = L'\0';
}

void ClearBridgeProblem(BridgeProblem *problem)
{
    problem->Kind = NULL;
    problem->Text[0] = L'\0';
    ClearBridgeAdvice(&problem->Advice);
    problem->RetryAfterMs = 0;
}

// The clearing also drops an earlier RetryAfterMs, so a longer wait is set after this call. No
// argument may point into the problem's own Text, which is emptied before the formatting.
void SayBridgeProblemV(BridgeProblem *problem, const BridgeProblemKind *kind, va_list arguments)
{
    ClearBridgeProblem(problem);
    problem->Kind = kind;
    StringCchVPrintfW(problem->Text, BRIDGE_PROBLEM_LENGTH, kind->Text, arguments);
    if (kind->AdviceKey != NULL) {
        problem->Advice.Key = kind->AdviceKey;
        StringCchCopyW(problem->Advice.Sentence, BRIDGE_ADVICE_SENTENCE_LENGTH, kind->Advice);
    }
}

void SayBridgeProblem(BridgeProblem *problem, const BridgeProblemKind *kind, ...)
{
    va_list arguments;
    va_start(arguments, kind);
    SayBridgeProblemV(problem, kind, arguments);
    va_end(arguments);
}

void SetBridgeAdvice(BridgeAdvice *advice, LPCWSTR key, LPCWSTR format, ...)
{
    ClearBridgeAdvice(advice);
    // Only the pointer is kept, so the key's text must outlive the advice.
    advice->Key = key;
    va_list arguments;
    va_start(arguments, format);
    StringCchVPrintfW(advice->Sentence, BRIDGE_ADVICE_SENTENCE_LENGTH, format, arguments);
    va_end(arguments);
}

void AddBridgeAdviceArgument(BridgeAdvice *advice, LPCWSTR name, LPCWSTR value)
{
    StringCchCatW(advice->Arguments, BRIDGE_ADVICE_ARGUMENTS_LENGTH, BRIDGE_ADVICE_ARGUMENT_SEPARATOR);
    StringCchCatW(advice->Arguments, BRIDGE_ADVICE_ARGUMENTS_LENGTH, name);
    StringCchCatW(advice->Arguments, BRIDGE_ADVICE_ARGUMENTS_LENGTH, L"=");
    // Marks where the value begins, so that the cleaning below spares the "; " separators already
    // written.
    WCHAR *start = advice->Arguments;
    while (*start != L'\0')
        start++;
    StringCchCatW(advice->Arguments, BRIDGE_ADVICE_ARGUMENTS_LENGTH, value);
    for (WCHAR *at = start; *at != L'\0'; at++) {
        if (*at == L';' || *at == L'\n' || *at == L'\r')
            *at = L' ';
    }
}

void BridgeAdviceSentence(LPCWSTR text, LPWSTR sentence, DWORD capacity)
{
    DWORD used = 0;
    BOOL inCommand = FALSE;
    // One pass writes at most two units, a stop and a space, which leaves room for the terminator.
    for (LPCWSTR at = text; *at != L'\0' && used + 2 < capacity; at++) {
        if (*at != L'\n' && *at != L'\r') {
            sentence[used++] = *at;
            continue;
        }
        // A line end would end the advice early: a command's line runs on
        // after a space, the next command after "; ".
        while (at[1] == L'\n' || at[1] == L'\r')
            at++;
        // A leading space marks a command's line: "Run:\n  a\n  b\nThen c" becomes "Run: a; b.
        // Then c".
        BOOL command = at[1] == L' ';
        while (at[1] == L' ')
            at++;
        if (inCommand && command)
            sentence[used++] = L';';
        if (inCommand && !command)
            sentence[used++] = L'.';
        sentence[used++] = L' ';
        inCommand = command;
    }
    if (capacity > 0)
        sentence[used] = L'\0';
}

void AddBridgeAdviceLines(const BridgeAdvice *advice, LPWSTR text, DWORD capacity)
{
    if (advice->Key == NULL)
        return;
    WCHAR sentence[BRIDGE_ADVICE_SENTENCE_LENGTH];
    BridgeAdviceSentence(advice->Sentence, sentence, BRIDGE_ADVICE_SENTENCE_LENGTH);
    StringCchCatW(text, capacity, BRIDGE_LINE_ADVICE);
    StringCchCatW(text, capacity, sentence);
    StringCchCatW(text, capacity, L"\n");
    StringCchCatW(text, capacity, BRIDGE_LINE_ADVICE_KEY);
    StringCchCatW(text, capacity, advice->Key);
    // Arguments already starts with its separator, so it joins the key directly, as in
    // "linux-raise-rate; rate=50; to=100".
    StringCchCatW(text, capacity, advice->Arguments);
    StringCchCatW(text, capacity, L"\n");
}
