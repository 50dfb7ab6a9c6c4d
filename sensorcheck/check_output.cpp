// The sensor check's output: text to the console as it is, or to a file or a
// pipe as UTF-8; findings wrapped under their label; the closing line.
#include "check_output.h"

#include "../program/sensor/system_helpers.h"
#include "check_result.h"
#include "check_text.h"

#include <stdarg.h>
#include <strsafe.h>

namespace {

const int LABEL_WIDTH = 12;
// A command stands this far in from the findings' text.
const int COMMAND_INDENT = 2;

// The check's advice by the library at the path.
struct AdviceFor {
    MessageKey Undescribed;
    MessageKey Bridge;
    MessageKey LinuxBridge;
};
const AdviceFor ADVICE[] = {
    {MSG_NO_SAMPLES_ADVICE, MSG_NO_SAMPLES_ADVICE, MSG_NO_SAMPLES_ADVICE_LINUX},
    {MSG_FROZEN_ADVICE, MSG_FROZEN_ADVICE_BRIDGE, MSG_FROZEN_ADVICE_LINUX},
    {MSG_ZERO_G_ADVICE, MSG_ZERO_G_ADVICE_BRIDGE, MSG_ZERO_G_ADVICE_BRIDGE},
    {MSG_TEMPERATURE_ADVICE, MSG_TEMPERATURE_ADVICE_BRIDGE, MSG_TEMPERATURE_ADVICE_LINUX},
    {MSG_HANGS_ADVICE, MSG_HANGS_ADVICE_BRIDGE, MSG_HANGS_ADVICE_LINUX},
    {MSG_CRASHES_ADVICE, MSG_CRASHES_ADVICE_BRIDGE, MSG_CRASHES_ADVICE_BRIDGE},
};

HANDLE Out;
BOOL OutIsConsole;
// Columns a line may take: a column less than the console's, so that a full
// line does not wrap on its own; 79 to a file or a pipe.
int WrapWidth = 79;
// The columns of the live line that shows on the console, which the next one
// writes over, or NO_LIVE_LINE.
const int NO_LIVE_LINE = -1;
int LiveWidth = NO_LIVE_LINE;
// Where a launcher asked for the result, or NULL.
LPCWSTR ResultPath;

// The label in the margin, padded to its width in columns.
void WriteLabel(LPCWSTR label)
{
    WCHAR padded[LABEL_WIDTH + 32];
    PadToColumns(label, LABEL_WIDTH, FALSE, padded, LABEL_WIDTH + 32);
    WriteText(padded);
}

// The text as it is, to the console or as UTF-8 with CR LF.
void Emit(LPCWSTR text)
{
    DWORD written;
    int length = lstrlenW(text);
    if (OutIsConsole) {
        WriteConsoleW(Out, text, static_cast<DWORD>(length), &written, NULL);
        return;
    }
    const int capacity = 2 * TEXT_LIMIT * 3;
    static char utf8[capacity], bytes[capacity * 2];
    int converted = WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, capacity, NULL, NULL);
    int used = 0;
    for (int i = 0; i < converted; i++) {
        if (utf8[i] == '\n')
            bytes[used++] = '\r';
        bytes[used++] = utf8[i];
    }
    WriteFile(Out, bytes, static_cast<DWORD>(used), &written, NULL);
}

// What else is said starts below a live line that shows.
void EndLiveLine(void)
{
    if (LiveWidth == NO_LIVE_LINE)
        return;
    LiveWidth = NO_LIVE_LINE;
    Emit(L"\n");
}

// A command or a path alone on its line, whole, so that it can be copied: under
// the findings' text, farther out where that leaves no room, and at the margin,
// unbroken, when it is wider than the line.
void EmitCommand(LPCWSTR command, int length)
{
    int width = TextColumns(command, length);
    const int most = LABEL_WIDTH + COMMAND_INDENT;
    int indent = width <= WrapWidth - most ? most : (width < WrapWidth ? WrapWidth - width : 0);
    WCHAR line[TEXT_LIMIT + LABEL_WIDTH + 2];
    StringCchPrintfW(line, ARRAYSIZE(line), L"%*s%.*s\n", indent, L"", length, command);
    EndLiveLine();
    Emit(line);
}

// As many spaces as a line's indent takes, up to the label's width.
LPCWSTR Spaces(int count)
{
    static const WCHAR spaces[] = L"            ";
    int most = static_cast<int>(ARRAYSIZE(spaces)) - 1;
    return spaces + most - (count < most ? (count < 0 ? 0 : count) : most);
}

} // namespace

void StartOutput(void)
{
    Out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD consoleMode;
    OutIsConsole = GetConsoleMode(Out, &consoleMode);
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (OutIsConsole && GetConsoleScreenBufferInfo(Out, &screen) &&
        screen.srWindow.Right - screen.srWindow.Left > LABEL_WIDTH + 20)
        WrapWidth = screen.srWindow.Right - screen.srWindow.Left;
}

BOOL OutputIsConsole(void)
{
    return OutIsConsole;
}

void WriteText(LPCWSTR unwrapped)
{
    WCHAR text[2 * TEXT_LIMIT];
    LayOutText(unwrapped, WrapWidth, text, 2 * TEXT_LIMIT);
    EndLiveLine();
    Emit(text);
}

void ShowLive(LPCWSTR text, BOOL keep)
{
    if (!OutIsConsole) {
        if (keep) {
            WriteText(text);
            WriteText(L"\n");
        }
        return;
    }
    // Cut to the line, so that the console never wraps it: a wrapped line
    // would leave a copy behind at every rewrite.
    WCHAR line[TEXT_LIMIT + 4];
    int length = lstrlenW(text), fits = 0, width = 0;
    while (fits < length && fits < static_cast<int>(TEXT_LIMIT) &&
           width + TextColumns(text + fits, 1) <= WrapWidth)
        width += TextColumns(text + fits++, 1);
    StringCchPrintfW(line, ARRAYSIZE(line), L"\r%.*s", fits, text);
    // Blank what is left of a longer line before it.
    for (int column = width; column < LiveWidth; column++)
        StringCchCatW(line, ARRAYSIZE(line), L" ");
    if (keep)
        StringCchCatW(line, ARRAYSIZE(line), L"\n");
    Emit(line);
    LiveWidth = keep ? NO_LIVE_LINE : (width > LiveWidth ? width : LiveWidth);
}

void Print(int key, ...)
{
    WCHAR text[TEXT_LIMIT];
    va_list args;
    va_start(args, key);
    StringCchVPrintfW(text, TEXT_LIMIT, Say(static_cast<MessageKey>(key)), args);
    va_end(args);
    WriteText(text);
}

void ReportText(LPCWSTR label, LPCWSTR text)
{
    if (lstrcmpW(label, Say(MSG_LABEL_WHAT_TO_DO)) == 0)
        NoteResultAdvice(text);
    const int room = WrapWidth - LABEL_WIDTH;
    BOOL first = TRUE;
    for (int from = 0; first || text[from] != L'\0';) {
        int to = from;
        while (text[to] != L'\0' && text[to] != L'\n')
            to++;
        if (text[from] == L' ') {
            // A line that begins with a space is a command.
            while (text[from] == L' ')
                from++;
            // A label of its own line above a first command; none for no label.
            if (first && label[0] != L'\0') {
                WriteLabel(label);
                Emit(L"\n");
            }
            EmitCommand(text + from, to - from);
        } else {
            int at = from;
            BOOL line = TRUE;
            while (line || at < to) {
                int end = LineEnd(text, to, at, room);
                if (first)
                    WriteLabel(label);
                else
                    WriteText(Spaces(OutdentFor(text, to, at, room, WrapWidth, LABEL_WIDTH)));
                WCHAR part[TEXT_LIMIT + 2];
                StringCchPrintfW(part, TEXT_LIMIT + 2, L"%.*s\n", end - at, text + at);
                // Laid out here: a word wider than the line stays whole.
                Emit(part);
                at = end;
                while (at < to && text[at] == L' ')
                    at++;
                first = line = FALSE;
            }
        }
        first = FALSE;
        from = text[to] == L'\n' ? to + 1 : to;
    }
}

void Report(MessageKey label, int key, ...)
{
    WCHAR text[TEXT_LIMIT];
    va_list args;
    va_start(args, key);
    StringCchVPrintfW(text, TEXT_LIMIT, Say(static_cast<MessageKey>(key)), args);
    va_end(args);
    ReportText(label == NO_LABEL ? L"" : Say(label), text);
}

void ReportWhatToDo(LPCWSTR *advice, MessageKey key)
{
    if (advice != NULL && (*advice)[0] != L'\0') {
        ReportText(Say(MSG_LABEL_WHAT_TO_DO), *advice);
        *advice = L"";
        return;
    }
    Report(MSG_LABEL_WHAT_TO_DO, key);
}

MessageKey AdviceForLibrary(MessageKey undescribed, LibraryKind kind)
{
    for (const AdviceFor &advice : ADVICE) {
        if (advice.Undescribed != undescribed)
            continue;
        if (kind == LIBRARY_BRIDGE_LINUX)
            return advice.LinuxBridge;
        return kind == LIBRARY_UNDESCRIBED ? advice.Undescribed : advice.Bridge;
    }
    return undescribed;
}

void SystemText(DWORD code, LPWSTR szText, DWORD cchText)
{
    if (FormatSystemText(code, szText, cchText) == 0)
        StringCchCopyW(szText, cchText, Say(MSG_NO_SYSTEM_TEXT));
    // The path is the file that most errors here are about.
    TidySystemText(szText, cchText, SENSOR_LIBRARY_PATH);
}

void PrintExitMeanings(void)
{
    for (DWORD i = 0; i < EXIT_MEANING_COUNT; i++) {
        WCHAR line[TEXT_LIMIT], meaning[TEXT_LIMIT];
        SayExitMeaning(EXIT_MEANINGS[i].Code, meaning, TEXT_LIMIT);
        StringCchPrintfW(line, TEXT_LIMIT, L"  %2d  %s\n", EXIT_MEANINGS[i].Code, meaning);
        WriteText(line);
    }
}

void NameTheConsoleWindow(void)
{
    // Only a console window of its own: a shared one is cmd's or a script's,
    // and a terminal's (Wine's in a Unix terminal) keeps the terminal's title.
    DWORD processes[2];
    if (OutIsConsole && GetConsoleProcessList(processes, 2) == 1 && IsWindowVisible(GetConsoleWindow()))
        SetConsoleTitleW(Say(MSG_CONSOLE_TITLE));
}

void WaitWhereTheConsoleWouldClose(void)
{
    // A console window of its own closes with the check; cmd or a script
    // shares the console (two processes or more), a pipe is none, and a
    // console whose window is not shown is a terminal's (Wine's in a Unix
    // terminal, a pseudo console), which stays.
    DWORD processes[2];
    if (!OutIsConsole || GetConsoleProcessList(processes, 2) != 1 || !IsWindowVisible(GetConsoleWindow()))
        return;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(in, &mode))
        return;
    Print(MSG_PRESS_A_KEY);
    FlushConsoleInputBuffer(in);
    for (;;) {
        INPUT_RECORD input;
        DWORD read = 0;
        if (!ReadConsoleInputW(in, &input, 1, &read) || read == 0)
            return;
        if (input.EventType == KEY_EVENT && input.Event.KeyEvent.bKeyDown)
            return;
    }
}

void WriteResultTo(LPCWSTR path)
{
    ResultPath = path;
}

int EndWithResult(CheckExit code)
{
    if (ResultPath == NULL)
        return code;
    WCHAR meaning[TEXT_LIMIT];
    SayExitMeaning(code, meaning, TEXT_LIMIT);
    static WCHAR text[16 * (RESULT_VALUE_LIMIT + 32)];
    ComposeResult(code, meaning, SpokenLanguage(), text, ARRAYSIZE(text));
    DWORD error;
    if (WriteResultFile(ResultPath, text, &error))
        return code;
    WCHAR szText[512];
    SystemText(error, szText, 512);
    WriteText(L"\n");
    Report(MSG_LABEL_PROBLEM, MSG_RESULT_NOT_WRITTEN, ResultPath, szText, error);
    // Said but not written: a failure of its own only where nothing else went wrong.
    return code == CHECK_WORKS ? CHECK_TRACE_NOT_WRITTEN : code;
}

int Finish(CheckExit code)
{
    code = static_cast<CheckExit>(EndWithResult(code));
    if (ExitMeaningOf(code) != NULL) {
        WCHAR meaning[TEXT_LIMIT];
        SayExitMeaning(code, meaning, TEXT_LIMIT);
        Print(MSG_RESULT, meaning, code);
    }
    WaitWhereTheConsoleWouldClose();
    return code;
}
