// The sensor check's output: text to the console as it is, or to a file or a
// pipe as UTF-8; findings wrapped under their label; the closing line.
#include "check_output.h"

#include "check_result.h"
#include "check_text.h"

#include <stdarg.h>
#include <strsafe.h>

namespace {

const int LABEL_WIDTH = 12;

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
// Where a launcher asked for the result, or NULL.
LPCWSTR ResultPath;

// The label in the margin, padded to its width in columns.
void WriteLabel(LPCWSTR label)
{
    WCHAR padded[LABEL_WIDTH + 32];
    PadToColumns(label, LABEL_WIDTH, FALSE, padded, LABEL_WIDTH + 32);
    WriteText(padded);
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
    DWORD written;
    WCHAR text[2 * TEXT_LIMIT];
    LayOutText(unwrapped, WrapWidth, text, 2 * TEXT_LIMIT);
    int length = lstrlenW(text);
    if (OutIsConsole) {
        WriteConsoleW(Out, text, static_cast<DWORD>(length), &written, NULL);
        return;
    }
    const int capacity = 2 * TEXT_LIMIT * 3;
    char utf8[capacity], bytes[capacity * 2];
    int converted = WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, capacity, NULL, NULL);
    int used = 0;
    for (int i = 0; i < converted; i++) {
        if (utf8[i] == '\n')
            bytes[used++] = '\r';
        bytes[used++] = utf8[i];
    }
    WriteFile(Out, bytes, static_cast<DWORD>(used), &written, NULL);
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
    int length = lstrlenW(text);
    int at = 0;
    BOOL first = TRUE;
    while (first || at < length) {
        int end = LineEnd(text, length, at, room);
        if (first)
            WriteLabel(label);
        else
            WriteText(Spaces(OutdentFor(text, length, at, room, WrapWidth, LABEL_WIDTH)));
        WCHAR line[TEXT_LIMIT + 2];
        StringCchPrintfW(line, TEXT_LIMIT + 2, L"%.*s\n", end - at, text + at);
        WriteText(line);
        at = end;
        while (at < length && text[at] == L' ')
            at++;
        first = FALSE;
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
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, szText,
                                  cchText, NULL);
    if (length == 0)
        StringCchCopyW(szText, cchText, Say(MSG_NO_SYSTEM_TEXT));
    // The path is the file that most errors here are about.
    TidySystemText(szText, cchText, SENSOR_LIBRARY_PATH);
}

void PrintExitMeanings(void)
{
    for (DWORD i = 0; i < EXIT_MEANING_COUNT; i++) {
        WCHAR line[TEXT_LIMIT];
        StringCchPrintfW(line, TEXT_LIMIT, L"  %2d  %s\n", EXIT_MEANINGS[i].Code, Say(EXIT_MEANINGS[i].Text));
        WriteText(line);
    }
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
    const ExitMeaning *meaning = ExitMeaningOf(code);
    static WCHAR text[16 * (RESULT_VALUE_LIMIT + 32)];
    ComposeResult(code, meaning != NULL ? Say(meaning->Text) : L"", SpokenLanguage(), text, ARRAYSIZE(text));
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
    const ExitMeaning *meaning = ExitMeaningOf(code);
    if (meaning != NULL)
        Print(MSG_RESULT, Say(meaning->Text), code);
    WaitWhereTheConsoleWouldClose();
    return code;
}
