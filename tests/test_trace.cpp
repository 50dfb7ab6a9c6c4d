// The sensor trace: lines written and read back exactly, malformed traces refused
// with their file, line and problem, a write cut short, and the stand-in's replay in real time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "trace_format.h"

namespace {

// The formatted header with its CR LF still on. The parsers take a line without its end, so
// callers that parse one line cut the last two characters first, while callers that build a whole
// file join the strings as they are.
std::string Header()
{
    char header[TRACE_LINE_LIMIT + 2];
    EXPECT_NE(0u, FormatTraceHeader(header, sizeof(header)));
    return header;
}

std::string Line(const TraceSample &sample)
{
    char line[TRACE_LINE_LIMIT + 2];
    EXPECT_NE(0u, FormatTraceSample(&sample, line, sizeof(line)));
    return line;
}

// Starts from the steady record and changes just the averaged Y, so in the tests below Y is the
// mark that tells one sample, or one trace, from another. Y is set last so that the steady fill
// cannot overwrite it.
TraceSample Sample(DWORD milliseconds, LONG result, WORD y)
{
    TraceSample sample = {};
    sample.Milliseconds = milliseconds;
    sample.Result = result;
    InitialiseSteadySample(&sample.Record);
    sample.Record.LatestAccelDataY = y;
    return sample;
}

// Builds a path and creates nothing. GetTempPathW ends the folder with a backslash, so the name
// can follow directly.
std::wstring TempPath(const wchar_t *name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"tambrilo_trace_" + name;
}

// Replaces whatever the path held, so one path can serve case after case. The bytes go out by
// their size, which lets a NUL through. An ASSERT here returns from this helper alone: the calling
// test records the failure but runs on.
void WriteWholeFile(const std::wstring &path, const std::string &bytes)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile) << "error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL));
    // Closed before the loader gets the path: the share mode of 0 refuses every other open while
    // this handle lives.
    CloseHandle(hFile);
}

// Compares the record as raw bytes, so a field lost on the way through the text shows up without
// being named here.
bool SameSample(const TraceSample &a, const TraceSample &b)
{
    return a.Milliseconds == b.Milliseconds && a.Result == b.Result &&
           memcmp(&a.Record, &b.Record, sizeof(a.Record)) == 0;
}

TEST(TraceFormat, TheHeaderNamesTheColumnsAndTheVersion)
{
    // Spelled out instead of built from the column names, so renaming or moving a column, or
    // changing the version, fails here: files already written depend on this exact line.
    EXPECT_EQ("# TAMBRILO sensor trace 1: ms,result,PresentState,LatestRawAccelDataX,LatestRawAccelDataY,"
              "LatestAccelDataX,LatestAccelDataY,Temperature,LatestZeroG_X,LatestZeroG_Y\r\n",
              Header());
    TraceProblem problem;
    std::string header = Header();
    EXPECT_TRUE(ParseTraceHeader(header.substr(0, header.size() - 2).c_str(), &problem)) << Narrow(problem.Text);
}

TEST(TraceFormat, EveryValueAtItsLimitsComesBackExactly)
{
    TraceSample low = {}, high = {};
    // Written as a subtraction because 2147483648 does not fit a 32-bit LONG, and the minus sign
    // would be applied only after the literal had been given another type.
    low.Result = -2147483647 - 1;
    low.Record.PresentState = -2147483647 - 1;
    low.Record.Temperature = -128;
    high.Milliseconds = 0xFFFFFFFF;
    high.Result = 2147483647;
    high.Record.PresentState = 2147483647;
    high.Record.LatestRawAccelDataX = high.Record.LatestRawAccelDataY = 0xFFFF;
    high.Record.LatestAccelDataX = high.Record.LatestAccelDataY = 0xFFFF;
    high.Record.Temperature = 127;
    high.Record.LatestZeroG_X = high.Record.LatestZeroG_Y = 0xFFFF;
    // The literal texts pin the format itself. The round trip below could not do that alone, since
    // a writer and a parser wrong in the same way would still agree.
    EXPECT_EQ("0,-2147483648,-2147483648,0,0,0,0,-128,0,0\r\n", Line(low));
    EXPECT_EQ("4294967295,2147483647,2147483647,65535,65535,65535,65535,127,65535,65535\r\n", Line(high));
    for (const TraceSample &sample : {low, high, Sample(1234, 1, 517)}) {
        std::string line = Line(sample);
        // Drops the CR LF, which the parser does not expect.
        line.resize(line.size() - 2);
        SCOPED_TRACE(line);
        TraceSample back;
        TraceProblem problem;
        ASSERT_TRUE(ParseTraceSample(line.c_str(), &back, &problem)) << Narrow(problem.Text);
        EXPECT_TRUE(SameSample(sample, back));
    }
}

TEST(TraceFormat, RefusesAMalformedLineSayingWhatIsWrong)
{
    // Values are judged column by column. An empty line counts as one empty column, so its problem
    // is column 1, not the number of columns. 65536 and 2147483648 are one past their limits and
    // are reported with the range, but 999999999999 is refused as not a whole number at all. A
    // space before a digit is refused too.
    const struct {
        const char *Line;
        const wchar_t *Problem;
    } cases[] = {
        {"0,1,0,512", L"too few columns: 4 of 10"},
        {"", L"column 1 (ms) is not a whole number"},
        {"0,1,0,512,512,512,512,36,512,512,9", L"too many columns: 11 of 10"},
        {"0,1,0,abc,512,512,512,36,512,512", L"column 4 (LatestRawAccelDataX) is not a whole number"},
        {"0,1,0,512,512,512,512,36,512,", L"column 10 (LatestZeroG_Y) is not a whole number"},
        {"0,1,0,512, 512,512,512,36,512,512", L"column 5 (LatestRawAccelDataY) is not a whole number"},
        {"0,1.5,0,512,512,512,512,36,512,512", L"column 2 (result) is not a whole number"},
        {"0,-,0,512,512,512,512,36,512,512", L"column 2 (result) is not a whole number"},
        {"-1,1,0,512,512,512,512,36,512,512", L"column 1 (ms) is -1, outside 0..4294967295"},
        {"0,1,0,512,512,65536,512,36,512,512", L"column 6 (LatestAccelDataX) is 65536, outside 0..65535"},
        {"0,1,0,512,512,512,512,128,512,512", L"column 8 (Temperature) is 128, outside -128..127"},
        {"0,2147483648,0,512,512,512,512,36,512,512", L"column 2 (result) is 2147483648, outside"},
        {"0,1,0,512,512,512,512,36,512,999999999999", L"column 10 (LatestZeroG_Y) is not a whole number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        TraceSample sample;
        // Zeroed so that the comparison below has a defined, empty text even if the parser writes
        // none.
        TraceProblem problem = {};
        EXPECT_FALSE(ParseTraceSample(c.Line, &sample, &problem));
        // Matches the beginning only, so a row may stop early: the one for 2147483648 ends at
        // "outside" and leaves the range unchecked.
        EXPECT_EQ(0, wcsncmp(c.Problem, problem.Text, wcslen(c.Problem))) << Narrow(problem.Text);
    }
}

// What a write cut short leaves at the end (a part of a line, however much of
// it) is left out with a word; the samples before it stay.
TEST(TraceFile, ACutLastLineIsLeftOutSayingSoAndTheSamplesBeforeItStay)
{
    std::vector<TraceSample> before = {Sample(0, 1, 600), Sample(100, 0, 601)};
    std::string whole = Header() + Line(before[0]) + Line(before[1]);
    std::string next = Line(Sample(200, 1, 602));
    // What counts is the line feed, not how complete the columns look. Cutting three characters
    // removes CR, LF and the last digit: ten columns remain, but a final 512 would read as 51, so
    // the line must not be taken. Cutting one leaves the CR, which does not end a line either. A
    // CR alone after whole lines carries no part of a sample and passes without a word.
    const struct {
        const char *Name;
        std::string Bytes;
        DWORD Kept;
        const wchar_t *Said;    // NULL: the whole file was taken
    } cases[] = {
        {"whole", whole, 2, NULL},
        {"whole, the last line with a bare LF", whole + "200,1,0,512,512,512,512,36,512,512\n", 3, NULL},
        {"cut in its first column", whole + "2", 2, L"the last line has no line end"},
        {"cut among the columns", whole + next.substr(0, 9), 2, L"the last line has no line end"},
        {"cut in its last column, which looks whole", whole + next.substr(0, next.size() - 3), 2,
         L"the last line has no line end"},
        {"cut before its line feed", whole + next.substr(0, next.size() - 1), 2, L"the last line has no line end"},
        {"a line end and nothing more", whole + "\r", 2, NULL},
    };
    std::wstring path = TempPath(L"cut.csv");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteWholeFile(path, c.Bytes);
        Trace trace;
        TraceProblem problem;
        // Success does not mean that nothing was said: a trace with a cut last line loads, and the
        // problem then carries the word about it.
        ASSERT_TRUE(LoadTrace(path.c_str(), &trace, &problem)) << Narrow(problem.Text);
        // Fatal on a mismatch, because the loop below indexes the samples and must not run past a
        // shorter array.
        ASSERT_EQ(c.Kept, trace.Count);
        for (DWORD i = 0; i < before.size(); i++)
            EXPECT_TRUE(SameSample(before[i], trace.Samples[i])) << i;
        FreeTrace(&trace);
        if (c.Said == NULL) {
            EXPECT_STREQ(L"", problem.Text);
            EXPECT_EQ(0u, problem.Line);
        } else {
            EXPECT_EQ(0, wcsncmp(c.Said, problem.Text, wcslen(c.Said))) << Narrow(problem.Text);
            EXPECT_EQ(4u, problem.Line);
        }
    }
    // With the cut line left out no sample remains, so this is a refusal, and its text is about
    // the missing samples rather than the missing line end.
    WriteWholeFile(path, Header() + next.substr(0, 9));
    Trace trace;
    TraceProblem problem;
    EXPECT_FALSE(LoadTrace(path.c_str(), &trace, &problem)) << "nothing is left to replay";
    EXPECT_STREQ(L"no samples after the header", problem.Text);
    DeleteFileW(path.c_str());
}

// Under the file-size limit of its own ctest entry, the kernel cuts the write
// that crosses it short and fails the next: the trace ends in a whole line,
// and the failure has the system's reason.
TEST(TraceShortWrite, AWriteCutShortLeavesWholeLinesAndTheSystemsReason)
{
    // Without the limit no write would fail: the loop would run through all its lines and the
    // check on the count would fail.
    if (!UnderFileSizeLimit())
        GTEST_SKIP() << "runs in the entry test_trace_short_write, which limits the size of a file";
    std::wstring path = TempPath(L"short_write.csv");
    // Clears what an earlier run may have left, so the content compared below comes from this run.
    DeleteFileW(path.c_str());
    HANDLE hFile = CreateTraceFile(path.c_str(), FALSE);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile) << "error " << GetLastError();
    // The test never writes a header itself; it expects one because CreateTraceFile puts it in the
    // new file.
    std::string expected = Header();
    const DWORD most = 100000;
    DWORD written = 0, error = ERROR_SUCCESS;
    for (; written < most; written++) {
        TraceSample sample = Sample(written * 100, 1, static_cast<WORD>(500 + written % 13));
        // Cleared before each write, so that a code found after a failure was set by that write
        // and is not left over from an earlier call.
        SetLastError(ERROR_SUCCESS);
        if (!WriteTraceSample(hFile, &sample)) {
            // Read at once, before closing the file or any other call can replace it.
            error = GetLastError();
            break;
        }
        // Reached only after a write that succeeded, so the expected text has nothing of the
        // failing line. The file matches it only if the part of that line which reached the disk
        // was taken off again.
        expected += Line(sample);
    }
    CloseHandle(hFile);
    ASSERT_LT(written, most) << "the limit never stopped a write";
    EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), error) << "a write cut short has a reason";
    EXPECT_EQ(expected, ReadWholeFile(path)) << "the lines before the failure, whole, and nothing after them";
    Trace trace;
    TraceProblem problem;
    ASSERT_TRUE(LoadTrace(path.c_str(), &trace, &problem)) << Narrow(problem.Text);
    // The count was not raised for the write that failed, so it equals the number of whole lines.
    EXPECT_EQ(written, trace.Count);
    EXPECT_STREQ(L"", problem.Text);
    FreeTrace(&trace);
    DeleteFileW(path.c_str());
}

TEST(TraceReplay, GivesTheSampleWhoseTimeHasComeAndLoops)
{
    std::vector<TraceSample> samples = {Sample(1000, 1, 0), Sample(1100, 1, 1), Sample(1200, 1, 2),
                                        Sample(1300, 1, 3)};
    // Borrows the vector's storage, so this trace must not go to FreeTrace, and the vector has to
    // outlive it.
    Trace trace = {samples.data(), static_cast<DWORD>(samples.size())};
    // Times count from the first sample; each comes due 50 ms (half the
    // interval) early; the trace lasts 400 ms, then starts over, also after
    // 49 days ((4294967295 + 50) mod 400 = 145).
    const struct {
        DWORD Elapsed;
        DWORD Index;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {149, 1}, {150, 2}, {250, 3}, {349, 3}, {350, 0},
                 {400, 0}, {449, 0}, {450, 1}, {4000 + 250, 3}, {0xFFFFFFFF, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Elapsed);
        // The 300 ms between first and last sample plus one more interval give the 400 ms, so the
        // last sample gets its turn. At 350, 350 + 50 = 400 wraps to sample 0. For the largest
        // value the sum must not wrap at 32 bits: that would leave 49 and sample 0 instead of 145
        // and sample 1.
        EXPECT_EQ(c.Index, TraceSampleAt(&trace, c.Elapsed));
    }
    // A single sample has no interval and no length, so a remainder by the trace's length would
    // divide by zero. The answer stays 0 at any time.
    Trace single = {samples.data(), 1};
    EXPECT_EQ(0u, TraceSampleAt(&single, 0));
    EXPECT_EQ(0u, TraceSampleAt(&single, 123456));
    std::vector<TraceSample> together = {Sample(5, 1, 0), Sample(5, 1, 1), Sample(5, 1, 2)};
    Trace sameTime = {together.data(), 3};
    EXPECT_EQ(2u, TraceSampleAt(&sameTime, 0)) << "of samples due at once, the last";
}

// The stand-in loaded from the build's bin/ by this process, on this test's own channel.
class StandInReplayTest : public ::testing::Test {
protected:
    // The channel is reset before the library loads, so its first call finds the simulation and no
    // replay left by another test.
    void SetUp() override
    {
        ResetStandIn(STANDIN_MODE_SIMULATE);
        Load();
    }
    // The library goes first, then the settings it reads, then the files. Removing the variable
    // and resetting the channel matters because both outlive the library and would make the next
    // test replay a trace.
    void TearDown() override
    {
        Unload();
        SetEnvironmentVariableW(STANDIN_REPLAY_VARIABLE, NULL);
        ResetStandIn(STANDIN_MODE_SIMULATE);
        for (const std::wstring &path : written)
            DeleteFileW(path.c_str());
    }
    void Load()
    {
        ASSERT_TRUE(LoadSensorLibrary(BesideThisProgram(L"SensorStandIn.dll").c_str(), &hDll, &sample));
    }
    // Can be called when nothing is loaded, and clearing the handle keeps TearDown from freeing it
    // twice. The pointer in sample is left as it was, so it must not be called until Load has set
    // it again.
    void Unload()
    {
        if (hDll != NULL)
            FreeLibrary(hDll);
        hDll = NULL;
    }
    // Remembers the path so that TearDown deletes the file even when the test stops at an ASSERT.
    std::wstring Write(const wchar_t *name, const std::string &bytes)
    {
        std::wstring path = TempPath(name);
        WriteWholeFile(path, bytes);
        written.push_back(path);
        return path;
    }
    // Not only refusals: a trace that plays without its cut last line also leaves its word here.
    // Empty means the trace was taken whole.
    std::wstring Refusal()
    {
        wchar_t text[STANDIN_REFUSAL_LENGTH];
        StandInReplayRefusal(text, STANDIN_REFUSAL_LENGTH);
        return text;
    }

    HMODULE hDll = NULL;
    PFN_GET_ACCELEROMETER_DATA sample = NULL;
    std::vector<std::wstring> written;
};

// The simulation's first answer, from a stand-in freshly loaded on a fresh channel state.
SensorRecord FirstSimulated(PFN_GET_ACCELEROMETER_DATA sample)
{
    SensorRecord record;
    EXPECT_EQ(1, sample(&record));
    return record;
}

TEST_F(StandInReplayTest, RefusesAMalformedTraceNamingItsFileLineAndProblem)
{
    // Taken before any trace is set, as the measure for the simulation that each refused trace
    // must fall back to.
    SensorRecord simulated = FirstSimulated(sample);
    std::string header = Header();
    std::string good = Line(Sample(0, 1, 600));
    std::string wrongVersion = header;
    // If the header's wording changes, find gives npos and replace throws, so this case cannot
    // quietly go on testing an unchanged header.
    wrongVersion.replace(wrongVersion.find("trace 1:"), 8, "trace 2:");
    // Lines are counted from the header as 1. The NUL case passes its length, 7, because a plain
    // literal would end at the NUL and lose the comma after it. A file that cannot be opened has
    // no line to name, so its problem follows the path directly.
    const struct {
        const wchar_t *Name;
        std::string Bytes;
        const wchar_t *Problem;
    } cases[] = {
        {L"no_header.csv", good + good, L", line 1: no trace header"},
        {L"wrong_version.csv", wrongVersion + good, L", line 1: format version 2; this reads version 1"},
        {L"few_columns.csv", header + good + "100,1,0,512\r\n", L", line 3: too few columns: 4 of 10"},
        {L"not_numbers.csv", header + "0,1,0,512,x512,512,512,36,512,512\n",
         L", line 2: column 5 (LatestRawAccelDataY) is not a whole number"},
        {L"empty.csv", "", L", line 1: the file is empty"},
        {L"long_line.csv", header + std::string(10 * 1024 * 1024, '7') + "\n" + good,
         L", line 2: longer than 256 characters"},
        {L"backwards.csv", header + Line(Sample(500, 1, 1)) + Line(Sample(400, 1, 2)),
         L", line 3: time 400 ms comes before the line above's 500 ms"},
        {L"no_samples.csv", header + "\r\n", L", line 2: no samples after the header"},
        {L"nul.csv", header + std::string("0,1,0\0,", 7), L", line 2: not text: it holds a NUL byte"},
        {L"missing.csv", "", L": cannot be opened (error 2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.Name));
        // The missing file gets a path but is never written. All cases share one loaded library,
        // so each new path must be noticed at the next sample.
        std::wstring path = lstrcmpW(c.Name, L"missing.csv") == 0 ? TempPath(c.Name) : Write(c.Name, c.Bytes);
        ASSERT_TRUE(SetStandInReplay(path.c_str()));
        SensorRecord record;
        DWORD start = GetTickCount();
        EXPECT_EQ(1, sample(&record)) << "refused, it simulates";
        // Aimed at the 10 MB line, which has to be given up at the length limit and not read to
        // its end.
        EXPECT_LT(GetTickCount() - start, 2000u) << "refused without reading on";
        EXPECT_NEAR(simulated.LatestZeroG_X, record.LatestZeroG_X, 1) << "the simulation's zero-g";
        EXPECT_NE(600, record.LatestAccelDataY) << "not the trace's sample";
        EXPECT_EQ(0u, Narrow(Refusal()).find(Narrow(path + c.Problem))) << Narrow(Refusal());
    }
}

TEST_F(StandInReplayTest, PlaysATraceInRealTimeWholeRecordsAndResultsLoopingAtTheEnd)
{
    // Samples 400 ms apart: each is due from 200 ms before its time, which
    // leaves room for a late wake-up on a loaded machine.
    TraceSample first = Sample(0, 1, 600), second = Sample(400, 0, 601), third = Sample(800, -7, 602);
    second.Record.Temperature = -3;
    third.Record.PresentState = 5;
    std::wstring path = Write(L"three.csv", Header() + Line(first) + Line(second) + Line(third));
    ASSERT_TRUE(SetStandInReplay(path.c_str()));

    // The last sample is at 800 ms and gets an interval of its own, so the trace lasts 1200 ms:
    // the calls at 1200 and 1600 ms fall on 0 and 400 again.
    const TraceSample *expected[] = {&first, &second, &third, &first, &second};
    DWORD start = 0;
    for (DWORD i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        if (i > 0) {
            // Each call aims at a time counted from the start, so lateness does not add up. The
            // difference is unsigned and is made signed before the test: 10 ms late would
            // otherwise become a sleep of some 49 days.
            LONG wait = static_cast<LONG>(start + i * 400 - GetTickCount());
            if (wait > 0)
                Sleep(static_cast<DWORD>(wait));
        }
        SensorRecord record;
        FillMemory(&record, sizeof(record), 0xCD);
        LONG result = sample(&record);
        // Read after the first call returns, so the time spent loading the trace does not count.
        if (i == 0)
            start = GetTickCount();
        EXPECT_EQ(expected[i]->Result, result);
        EXPECT_EQ(0, memcmp(&expected[i]->Record, &record, sizeof(record)))
            << "y " << record.LatestAccelDataY << ", the whole record written whatever the result";
    }
    EXPECT_EQ(L"", Refusal());
}

TEST_F(StandInReplayTest, ReplaysTheSamplesBeforeACutLastLineAndSaysItLeftItOut)
{
    std::string cut = Line(Sample(100, 1, 655));
    std::wstring path = Write(L"cut_last.csv", Header() + Line(Sample(0, 1, 644)) + cut.substr(0, cut.size() / 2));
    ASSERT_TRUE(SetStandInReplay(path.c_str()));
    SensorRecord record;
    EXPECT_EQ(1, sample(&record));
    EXPECT_EQ(644, record.LatestAccelDataY) << "the trace's sample, not the simulation's";
    EXPECT_EQ(0u, Narrow(Refusal()).find(Narrow(path + L", line 3: the last line has no line end")))
        << Narrow(Refusal());
}

TEST_F(StandInReplayTest, ANewTraceThroughTheChannelReplacesTheOneLoaded)
{
    std::wstring one = Write(L"one.csv", Header() + Line(Sample(0, 1, 611)));
    std::wstring two = Write(L"two.csv", Header() + Line(Sample(0, 1, 622)));
    SensorRecord record;
    // Each trace has one sample, so Y shows which trace is playing whatever the time. The library
    // stays loaded throughout: the change has to arrive through the channel.
    ASSERT_TRUE(SetStandInReplay(one.c_str()));
    EXPECT_EQ(1, sample(&record));
    EXPECT_EQ(611, record.LatestAccelDataY);
    ASSERT_TRUE(SetStandInReplay(two.c_str()));
    EXPECT_EQ(1, sample(&record));
    EXPECT_EQ(622, record.LatestAccelDataY);
    // Resetting the channel also ends the replay, without a reload.
    ResetStandIn(STANDIN_MODE_STEADY);
    EXPECT_EQ(1, sample(&record));
    EXPECT_EQ(512, record.LatestAccelDataY) << "the steady mode, not the trace";
    // MAX_PATH counts the terminating NUL, so this many characters are one too many. The path is
    // refused, not shortened to name another file.
    std::wstring tooLong(MAX_PATH, L'a');
    EXPECT_FALSE(SetStandInReplay(tooLong.c_str()));
}

TEST_F(StandInReplayTest, ReplaysTheTraceNamedInTheEnvironmentWhileTheChannelSimulates)
{
    std::wstring good = Write(L"env.csv", Header() + Line(Sample(0, 3, 633)));
    std::wstring bad = Write(L"env_bad.csv", "hello\n");
    // Unloaded so that the variable is in place before the library loads again. The result 3 can
    // then only be the trace's, as the simulation answers 1.
    Unload();
    ASSERT_TRUE(SetEnvironmentVariableW(STANDIN_REPLAY_VARIABLE, good.c_str()));
    Load();
    SensorRecord record;
    EXPECT_EQ(3, sample(&record));
    EXPECT_EQ(633, record.LatestAccelDataY);

    Unload();
    ASSERT_TRUE(SetEnvironmentVariableW(STANDIN_REPLAY_VARIABLE, bad.c_str()));
    Load();
    // With the named file refused, the answer is the simulation's 1, not the 3 of the trace played
    // before the reload.
    EXPECT_EQ(1, sample(&record));
    EXPECT_NE(633, record.LatestAccelDataY);
    EXPECT_EQ(0u, Narrow(Refusal()).find(Narrow(bad + L", line 1: no trace header"))) << Narrow(Refusal());
}

} // namespace
