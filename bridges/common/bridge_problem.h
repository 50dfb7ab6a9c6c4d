// A bridge's problems and advice: a problem is a row of the bridge's table (its
// code) with its text; an advice is a key with its arguments and its sentence.
#pragma once

#include <windows.h>

#include <stdarg.h>

// A problem text, terminator included: room for a path as long as Windows'
// MAX_PATH and the words around it; a longer one is cut.
const DWORD BRIDGE_PROBLEM_LENGTH = 512;
// An advice's sentence, and its key's arguments, each terminator included.
const DWORD BRIDGE_ADVICE_SENTENCE_LENGTH = 640;
const DWORD BRIDGE_ADVICE_ARGUMENTS_LENGTH = 384;

// What to do, where the bridge knows: the description's "advice:" and
// "advice key:" lines (bridge_interface.h) are written from it alone.
struct BridgeAdvice {
    LPCWSTR Key;                                        // one of bridge_interface.h's keys; NULL: no advice
    WCHAR Sentence[BRIDGE_ADVICE_SENTENCE_LENGTH];      // the fix in English
    WCHAR Arguments[BRIDGE_ADVICE_ARGUMENTS_LENGTH];    // "; name=value" for each argument, in order
};

// One kind of problem, a row of a table of the bridge's (or the sampler's)
// own. Its address is the problem's code.
struct BridgeProblemKind {
    LPCWSTR Text;           // a StringCchPrintfW format; the problem's particulars are its arguments
    LPCWSTR AdviceKey;      // where the fix is known and takes no arguments: its key and sentence;
    LPCWSTR Advice;         // else NULL, and the bridge adds any advice of its own (SetBridgeAdvice)
};

struct BridgeProblem {
    const BridgeProblemKind *Kind;      // NULL: no problem
    WCHAR Text[BRIDGE_PROBLEM_LENGTH];
    BridgeAdvice Advice;
    // After a failure: how long the sampler waits before it opens the source
    // again, where that is longer than its own wait (0: its own), so that a
    // device that keeps refusing is not asked twice a second for hours.
    DWORD RetryAfterMs;
};

// No problem, no advice.
void ClearBridgeProblem(BridgeProblem *problem);
// The problem of that kind, its text made from the kind's format and the
// arguments after it, with the kind's advice (or none).
void SayBridgeProblem(BridgeProblem *problem, const BridgeProblemKind *kind, ...);
void SayBridgeProblemV(BridgeProblem *problem, const BridgeProblemKind *kind, va_list arguments);

void ClearBridgeAdvice(BridgeAdvice *advice);
// The key and the sentence from the format and the arguments after it; no key arguments yet.
void SetBridgeAdvice(BridgeAdvice *advice, LPCWSTR key, LPCWSTR format, ...);
// One argument more for the key line. A ';' or a line end in the value, which
// the key line cannot carry, becomes a space.
void AddBridgeAdviceArgument(BridgeAdvice *advice, LPCWSTR name, LPCWSTR value);
// The advice text as the one line of the description's sentence: a command's
// line (bridge_advice.h) runs on after a space, the next command after "; ",
// the text after a command after ". " (a final command has no stop after it).
void BridgeAdviceSentence(LPCWSTR text, LPWSTR sentence, DWORD capacity);
// Appends "advice: <sentence>\nadvice key: <key>[; name=value]...\n" to
// text, or nothing where there is no advice.
void AddBridgeAdviceLines(const BridgeAdvice *advice, LPWSTR text, DWORD capacity);
