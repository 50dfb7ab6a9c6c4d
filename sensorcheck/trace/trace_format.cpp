// The trace format in one place: its columns with their ranges, the header,
// the lines, reading with a bounded line buffer, and the replay's choice of sample.
#include "trace_format.h"

#include <strsafe.h>
#include <string.h>

namespace {

// Both bounds are inclusive. The header, the number checks and the refusal messages read this one
// table, so a changed name or range alters what is written and what is accepted together.
struct TraceColumn {
    const char *Name;
    LONGLONG Low;
    LONGLONG High;
};

// 64-bit values let one table hold both the signed results and the unsigned times, which go up to
// 4294967295.
const LONGLONG LONG_LOW = -2147483647LL - 1, LONG_HIGH = 2147483647LL;

// The time and the result, then the record's fields under their own names and
// with their formats' ranges.
const TraceColumn CallColumns[] = {
    {"ms", 0, 0xFFFFFFFFLL},
    {"result", LONG_LOW, LONG_HIGH},
};
const DWORD FIRST_FIELD_COLUMN = sizeof(CallColumns) / sizeof(CallColumns[0]);
const DWORD COLUMN_COUNT = FIRST_FIELD_COLUMN + RECORD_FIELD_COUNT;
const char HEADER_START[] = "# TAMBRILO sensor trace ";

TraceColumn Column(DWORD column)
{
    if (column < FIRST_FIELD_COLUMN)
        return CallColumns[column];
    RecordField field = static_cast<RecordField>(column - FIRST_FIELD_COLUMN);
    LONG low, high;
    RecordFieldRange(field, &low, &high);
    return {RecordFields[field].Name, low, high};
}

void ValuesOf(const TraceSample *sample, LONGLONG values[COLUMN_COUNT])
{
    LONG fields[RECORD_FIELD_COUNT];
    RecordFieldValues(&sample->Record, fields);
    values[0] = sample->Milliseconds;
    values[1] = sample->Result;
    for (DWORD i = 0; i < RECORD_FIELD_COUNT; i++)
        values[FIRST_FIELD_COLUMN + i] = fields[i];
}

// The values have been checked against their columns' ranges.
void SampleOf(const LONGLONG values[COLUMN_COUNT], TraceSample *sample)
{
    ZeroMemory(sample, sizeof(*sample));
    sample->Milliseconds = static_cast<DWORD>(values[0]);
    sample->Result = static_cast<LONG>(values[1]);
    for (DWORD i = 0; i < RECORD_FIELD_COUNT; i++)
        SetRecordField(&sample->Record, static_cast<RecordField>(i),
                       static_cast<LONG>(values[FIRST_FIELD_COLUMN + i]));
}

// Fills in the text alone, cutting it when it is too long for the buffer. The line number is the
// caller's task, so it must be set separately.
void Refuse(TraceProblem *problem, LPCWSTR szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    StringCchVPrintfW(problem->Text, sizeof(problem->Text) / sizeof(WCHAR), szFormat, args);
    va_end(args);
}

// "ms,result,...": the header's column list.
DWORD FormatColumnList(char *buffer, DWORD capacity)
{
    buffer[0] = '\0';
    for (DWORD i = 0; i < COLUMN_COUNT; i++) {
        if (i > 0 && FAILED(StringCchCatA(buffer, capacity, ",")))
            return 0;
        if (FAILED(StringCchCatA(buffer, capacity, Column(i).Name)))
            return 0;
    }
    return lstrlenA(buffer);
}

// A decimal number with an optional minus sign and nothing else, of at most
// eleven digits (so that it cannot overflow on the way).
BOOL ParseNumber(const char *text, DWORD length, LONGLONG *value)
{
    DWORD at = 0;
    BOOL negative = length > 0 && text[0] == '-';
    if (negative)
        at++;
    // Refuses an empty field, a lone minus sign and overlong numbers. Eleven digits are one more
    // than any column needs: 99999999999 still fits in 64 bits and is then refused by the range
    // check, with its value in the message.
    if (at == length || length - at > 11)
        return FALSE;
    LONGLONG number = 0;
    for (; at < length; at++) {
        if (text[at] < '0' || text[at] > '9')
            return FALSE;
        number = number * 10 + (text[at] - '0');
    }
    *value = negative ? -number : number;
    return TRUE;
}

} // namespace

DWORD FormatTraceHeader(char *buffer, DWORD capacity)
{
    char columns[TRACE_LINE_LIMIT];
    if (capacity == 0 || FormatColumnList(columns, TRACE_LINE_LIMIT) == 0 ||
        FAILED(StringCchPrintfA(buffer, capacity, "%s%lu: %s\r\n", HEADER_START, TRACE_VERSION, columns)))
        return 0;
    return lstrlenA(buffer);
}

DWORD FormatTraceSample(const TraceSample *sample, char *buffer, DWORD capacity)
{
    LONGLONG values[COLUMN_COUNT];
    ValuesOf(sample, values);
    if (capacity == 0)
        return 0;
    buffer[0] = '\0';
    for (DWORD i = 0; i < COLUMN_COUNT; i++) {
        size_t used = lstrlenA(buffer);
        // Each value is printed at the end of what is there, followed by a comma or, for the last
        // one, the line end. When one does not fit, the buffer keeps the part already written, so
        // a result of 0 means its content must not be used.
        if (FAILED(StringCchPrintfA(buffer + used, capacity - used, i + 1 < COLUMN_COUNT ? "%I64d," : "%I64d\r\n",
                                    values[i])))
            return 0;
    }
    return lstrlenA(buffer);
}

BOOL ParseTraceHeader(const char *line, TraceProblem *problem)
{
    // sizeof counts the terminating NUL, which a line does not have at this place.
    const DWORD start = sizeof(HEADER_START) - 1;
    if (strncmp(line, HEADER_START, start) != 0) {
        Refuse(problem, L"no trace header (a first line \"# TAMBRILO sensor trace %lu: ms,result,...\")",
               TRACE_VERSION);
        return FALSE;
    }
    const char *rest = line + start;
    DWORD digits = 0;
    while (rest[digits] >= '0' && rest[digits] <= '9')
        digits++;
    LONGLONG version;
    // The order of these tests matters. No digits at all fails in ParseNumber, and a line that
    // ends right after the digits fails on the colon, before the character behind it is read.
    if (!ParseNumber(rest, digits, &version) || rest[digits] != ':' || rest[digits + 1] != ' ') {
        Refuse(problem, L"the header has no format version (\"trace %lu: \")", TRACE_VERSION);
        return FALSE;
    }
    // Tested before the columns, so that a trace of another version is refused for its version and
    // not for a column list that may differ because of it.
    if (version != TRACE_VERSION) {
        Refuse(problem, L"format version %I64d; this reads version %lu", version, TRACE_VERSION);
        return FALSE;
    }
    char columns[TRACE_LINE_LIMIT];
    FormatColumnList(columns, TRACE_LINE_LIMIT);
    if (lstrcmpA(rest + digits + 2, columns) != 0) {
        Refuse(problem, L"the header's columns are not those of version %lu", TRACE_VERSION);
        return FALSE;
    }
    return TRUE;
}

BOOL ParseTraceSample(const char *line, TraceSample *sample, TraceProblem *problem)
{
    LONGLONG values[COLUMN_COUNT];
    DWORD column = 0;
    const char *field = line;
    for (;;) {
        const char *end = field;
        while (*end != ',' && *end != '\0')
            end++;
        if (column < COLUMN_COUNT) {
            TraceColumn expected = Column(column);
            WCHAR szName[32];
            MultiByteToWideChar(CP_ACP, 0, expected.Name, -1, szName, 32);
            if (!ParseNumber(field, static_cast<DWORD>(end - field), &values[column])) {
                Refuse(problem, L"column %lu (%s) is not a whole number", column + 1, szName);
                return FALSE;
            }
            if (values[column] < expected.Low || values[column] > expected.High) {
                Refuse(problem, L"column %lu (%s) is %I64d, outside %I64d..%I64d", column + 1, szName,
                       values[column], expected.Low, expected.High);
                return FALSE;
            }
        }
        column++;
        if (*end == '\0')
            break;
        field = end + 1;
    }
    if (column != COLUMN_COUNT) {
        Refuse(problem, L"too %s columns: %lu of %lu", column < COLUMN_COUNT ? L"few" : L"many", column,
               COLUMN_COUNT);
        return FALSE;
    }
    SampleOf(values, sample);
    return TRUE;
}

namespace {

// The whole line or nothing: when the system takes only part of it, the rest
// is offered again, and when that fails too the file is cut back to where the
// line began, so that it never ends in part of a line. FALSE with the
// system's error (ERROR_DISK_FULL for a write that took nothing and gave no
// reason) as the last error.
BOOL WriteWholeLine(HANDLE hFile, const char *line, DWORD length)
{
    // Moving by zero from the current position only asks where the file pointer is, which is where
    // this line begins.
    LARGE_INTEGER start, zero = {};
    // A file that cannot seek (a device, a pipe) cannot be cut back either.
    BOOL seekable = SetFilePointerEx(hFile, zero, &start, FILE_CURRENT);
    DWORD done = 0;
    while (done < length) {
        DWORD written = 0;
        if (!WriteFile(hFile, line + done, length - done, &written, NULL))
            break;
        // A write that succeeds but takes nothing would otherwise repeat this loop forever.
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            break;
        }
        done += written;
    }
    if (done == length)
        return TRUE;
    // Kept now because the seek and the truncation below can replace the last error.
    DWORD error = GetLastError();
    if (error == ERROR_SUCCESS)
        error = ERROR_DISK_FULL;
    // Also when nothing seemed to be taken: a failed write may have left some of it.
    if (seekable && SetFilePointerEx(hFile, start, NULL, FILE_BEGIN))
        SetEndOfFile(hFile);
    SetLastError(error);
    return FALSE;
}

} // namespace

HANDLE CreateTraceFile(LPCWSTR szPath, BOOL overwrite)
{
    // Others may read the trace while it is being recorded. With overwrite, an existing file loses
    // its contents here, before the header is written. The caller owns the returned handle, which
    // stands just after the header, and must close it.
    HANDLE hFile = CreateFileW(szPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, overwrite ? CREATE_ALWAYS : CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return hFile;
    char header[TRACE_LINE_LIMIT + 2];
    DWORD length = FormatTraceHeader(header, sizeof(header));
    // Formatting does not set a system error, so one is set here for the common failure path
    // below.
    if (length == 0)
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    if (length == 0 || !WriteWholeLine(hFile, header, length)) {
        // Saved first, since closing and deleting can change the last error that the caller is
        // promised.
        DWORD error = GetLastError();
        CloseHandle(hFile);
        // A file made here and left without its header is taken away again;
        // one that was replaced is past saving.
        if (!overwrite)
            DeleteFileW(szPath);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return hFile;
}

BOOL WriteTraceSample(HANDLE hFile, const TraceSample *sample)
{
    // Ample room: with every value at its longest within the column ranges, a line has 66
    // characters of numbers, 9 commas and 2 for the line end, 77 in all.
    char line[TRACE_LINE_LIMIT + 2];
    DWORD length = FormatTraceSample(sample, line, sizeof(line));
    if (length == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return WriteWholeLine(hFile, line, length);
}

namespace {

// Lines of a file, read in chunks into a buffer of TRACE_LINE_LIMIT characters.
struct LineReader {
    HANDLE hFile;
    char Chunk[4096];
    // Bytes of Chunk that hold data; At is the next one to hand out. Equal values mean that the
    // chunk is used up, so the zeroed reader that LoadTrace makes starts with a read.
    DWORD Fill;
    DWORD At;
    DWORD Line;             // number of the line last read, from 1
    BOOL Ended;             // FALSE when that line ran to the end of the file without its line end
    char Text[TRACE_LINE_LIMIT + 1];
};

// 1 with the next line (line end removed) in Text, 0 at the end of the file, -1 with the problem.
int ReadLine(LineReader *reader, TraceProblem *problem)
{
    DWORD length = 0;
    // Tells an empty line from the end of the file: a lone line feed returns 1 with empty text,
    // and no byte at all returns 0.
    BOOL any = FALSE;
    reader->Ended = FALSE;
    for (;;) {
        if (reader->At == reader->Fill) {
            reader->At = 0;
            if (!ReadFile(reader->hFile, reader->Chunk, sizeof(reader->Chunk), &reader->Fill, NULL)) {
                // Line moves on only when a line has been read whole, so the failing one is the
                // next.
                problem->Line = reader->Line + 1;
                Refuse(problem, L"cannot be read (error %lu)", GetLastError());
                return -1;
            }
            if (reader->Fill == 0)
                break;
        }
        char c = reader->Chunk[reader->At++];
        any = TRUE;
        if (c == '\n') {
            reader->Ended = TRUE;
            break;
        }
        // A NUL would end the text early for the string functions that parse it and hide the rest
        // of the line.
        if (c == '\0') {
            problem->Line = reader->Line + 1;
            Refuse(problem, L"not text: it holds a NUL byte");
            return -1;
        }
        // Tested before the character is stored, so the last element of Text stays free for the
        // terminator.
        if (length == TRACE_LINE_LIMIT) {
            problem->Line = reader->Line + 1;
            Refuse(problem, L"longer than %lu characters", TRACE_LINE_LIMIT);
            return -1;
        }
        reader->Text[length++] = c;
    }
    if (!any)
        return 0;
    // One carriage return is dropped, so lines that end in a line feed alone are read too.
    if (length > 0 && reader->Text[length - 1] == '\r')
        length--;
    reader->Text[length] = '\0';
    reader->Line++;
    return 1;
}

BOOL AppendSample(Trace *trace, DWORD *capacity, const TraceSample *sample)
{
    if (trace->Count == *capacity) {
        // Doubling keeps the copying low for long traces: 1024, 2048 and so on up to 1048576,
        // which covers TRACE_SAMPLE_LIMIT.
        DWORD grown = *capacity == 0 ? 1024 : *capacity * 2;
        SIZE_T bytes = grown * sizeof(TraceSample);
        void *block = trace->Samples == NULL ? HeapAlloc(GetProcessHeap(), 0, bytes)
                                             : HeapReAlloc(GetProcessHeap(), 0, trace->Samples, bytes);
        // A failed reallocation leaves the old block valid and still owned by the trace, so
        // LoadTrace can free it.
        if (block == NULL)
            return FALSE;
        trace->Samples = static_cast<TraceSample *>(block);
        *capacity = grown;
    }
    trace->Samples[trace->Count++] = *sample;
    return TRUE;
}

BOOL ReadTrace(LineReader *reader, Trace *trace, TraceProblem *problem)
{
    int got = ReadLine(reader, problem);
    if (got <= 0) {
        if (got == 0) {
            problem->Line = 1;
            Refuse(problem, L"the file is empty");
        }
        return FALSE;
    }
    // The parsing functions set only the text, so the line number is stored before each of them is
    // called.
    problem->Line = reader->Line;
    if (!ParseTraceHeader(reader->Text, problem))
        return FALSE;

    DWORD capacity = 0;
    while ((got = ReadLine(reader, problem)) > 0) {
        if (reader->Text[0] == '\0')
            continue;
        problem->Line = reader->Line;
        // Even a line that would parse is left out, since its last number may be cut: 512 could be
        // the start of 5123. Leaving the loop here keeps got above zero, so this does not count as
        // a read failure.
        if (!reader->Ended) {
            // What a write cut short leaves: the samples before it stand.
            Refuse(problem, L"the last line has no line end, cut off when the trace was written: left out");
            break;
        }
        TraceSample sample;
        if (!ParseTraceSample(reader->Text, &sample, problem))
            return FALSE;
        // Equal times are accepted. TraceSampleAt depends on this order for its search and for
        // subtracting the first time without wrapping around.
        if (trace->Count > 0 && sample.Milliseconds < trace->Samples[trace->Count - 1].Milliseconds) {
            Refuse(problem, L"time %lu ms comes before the line above's %lu ms", sample.Milliseconds,
                   trace->Samples[trace->Count - 1].Milliseconds);
            return FALSE;
        }
        if (trace->Count == TRACE_SAMPLE_LIMIT) {
            Refuse(problem, L"more than %lu samples", TRACE_SAMPLE_LIMIT);
            return FALSE;
        }
        if (!AppendSample(trace, &capacity, &sample)) {
            Refuse(problem, L"no memory for more than %lu samples", trace->Count);
            return FALSE;
        }
    }
    if (got < 0)
        return FALSE;
    // A header followed only by a cut-off line ends here too, and this message then replaces the
    // one about the missing line end.
    if (trace->Count == 0) {
        problem->Line = reader->Line;
        Refuse(problem, L"no samples after the header");
        return FALSE;
    }
    // The loop left the number of the last sample's line here; without a problem text it means
    // nothing.
    if (problem->Text[0] == L'\0')
        problem->Line = 0;
    return TRUE;
}

} // namespace

BOOL LoadTrace(LPCWSTR szPath, Trace *trace, TraceProblem *problem)
{
    // Earlier contents are overwritten without being freed, so a trace that still holds samples
    // must go through FreeTrace first.
    trace->Samples = NULL;
    trace->Count = 0;
    problem->Line = 0;
    problem->Text[0] = L'\0';

    // The reader's buffers are too large for a caller's stack that may be small.
    LineReader *reader = static_cast<LineReader *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(LineReader)));
    if (reader == NULL) {
        Refuse(problem, L"no memory to read it");
        return FALSE;
    }
    // Write sharing lets a trace be read while its recorder still has it open for writing.
    reader->hFile = CreateFileW(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    BOOL loaded = FALSE;
    if (reader->hFile == INVALID_HANDLE_VALUE) {
        Refuse(problem, L"cannot be opened (error %lu)", GetLastError());
    } else {
        loaded = ReadTrace(reader, trace, problem);
        CloseHandle(reader->hFile);
    }
    HeapFree(GetProcessHeap(), 0, reader);
    // Samples read before the failure are dropped, so the caller gets either a usable trace or an
    // empty one.
    if (!loaded)
        FreeTrace(trace);
    return loaded;
}

void FreeTrace(Trace *trace)
{
    if (trace->Samples != NULL)
        HeapFree(GetProcessHeap(), 0, trace->Samples);
    // Cleared so that a second call does nothing and the freed block cannot be reached through the
    // trace.
    trace->Samples = NULL;
    trace->Count = 0;
}

void DescribeTraceProblem(LPCWSTR szPath, const TraceProblem *problem, LPWSTR szText, DWORD cchText)
{
    if (problem->Line == 0)
        StringCchPrintfW(szText, cchText, L"%s: %s", szPath, problem->Text);
    else
        StringCchPrintfW(szText, cchText, L"%s, line %lu: %s", szPath, problem->Line, problem->Text);
}

DWORD TraceSampleAt(const Trace *trace, DWORD elapsed)
{
    // An empty trace gives 0 as well, so the caller must check Count before using the index.
    if (trace->Count < 2)
        return 0;
    DWORD first = trace->Samples[0].Milliseconds;
    DWORD span = trace->Samples[trace->Count - 1].Milliseconds - first;
    // The average gap between samples. It also serves as the time the last sample is held before
    // the loop restarts. For times 0, 100 and 200 the interval is 100 and the period 300: 50 ms
    // gives sample 1, 240 ms sample 2, and 250 ms is sample 0 again.
    DWORD interval = span / (trace->Count - 1);
    // Samples at the same time, or closer than 1 ms on average, would give 0 and, with no span, a
    // division by zero below.
    if (interval == 0)
        interval = 1;
    // Summed in 64 bits, because a span near the DWORD maximum plus the interval would wrap
    // around.
    ULONGLONG period = static_cast<ULONGLONG>(span) + interval;
    ULONGLONG due = (static_cast<ULONGLONG>(elapsed) + interval / 2) % period;
    // The last sample due by then; the first is always due.
    DWORD low = 0, high = trace->Count - 1;
    while (low < high) {
        // Rounded up on purpose: with low 0 and high 1, rounding down would pick 0 again and never
        // finish. Among samples with equal times the search ends on the last one.
        DWORD middle = low + (high - low + 1) / 2;
        if (trace->Samples[middle].Milliseconds - first <= due)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
