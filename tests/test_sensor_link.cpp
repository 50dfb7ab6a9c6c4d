// The sensor link on the real platform: loading Sensor.DLL from its fixed path,
// the refresh timer, calibration, the failure text, and release at the stop.
#include <gtest/gtest.h>

#include <stdio.h>
#include <wchar.h>
#include <string>
#include <vector>

#include "readout/readout.h"
#include "support/test_support.h"

namespace {

SensorRecord Sample(WORD zeroX, WORD zeroY)
{
    // The steady sample fills the whole record first, so it has to come before the two
    // assignments, which replace just the zero-G readings.
    SensorRecord record;
    InitialiseSteadySample(&record);
    record.LatestZeroG_X = zeroX;
    record.LatestZeroG_Y = zeroY;
    return record;
}

// GetModuleHandleW takes no reference on the library, so asking here can't keep it loaded and
// spoil the release check after the stop.
bool SensorModuleLoaded()
{
    return GetModuleHandleW(SENSOR_LIBRARY_PATH) != NULL;
}

class SensorLinkTest : public InstalledSensorTest {
protected:
    void SetUp() override
    {
        InstalledSensorTest::SetUp();
        ResetSensorLink();
        ResetStandIn(STANDIN_MODE_STEADY);
        hWnd = CreatePlainWindow(50, 50, 300, 200);
        ASSERT_NE(nullptr, hWnd);
    }
    void TearDown() override
    {
        // The link is stopped while the window still exists, because its refresh timer belongs to
        // that window. A test may already have stopped the link itself, so the stop has to accept
        // a second call.
        StopSensorLink(hWnd);
        DestroyWindow(hWnd);
        ResetSensorLink();
        InstalledSensorTest::TearDown();
    }
    HWND hWnd = NULL;
};

// One row of the start-up table. The handle and the entry point are separate flags because a
// library without the export still loads: the handle is then held although the link never comes
// up.
struct LinkCase {
    const char *name;
    SensorInstall install;
    LONG firstResult;           // what the first sample call returns
    bool handleHeld;
    bool entryResolved;
    LONG offsetX, offsetY;
    DWORD errorCode;            // 0: no failure text
};

// Offsets are the negated zero-G readings of the first sample, 500 giving -500 and 65535 giving
// -65535. A first result of 0 leaves both offsets at 0 but still counts as a working link, with
// timer and no failure text.
const LinkCase linkCases[] = {
    {"library missing", SENSOR_MISSING, 1, false, false, 0, 0, ERROR_MOD_NOT_FOUND},
    {"export missing", SENSOR_NO_EXPORT, 1, true, false, 0, 0, ERROR_PROC_NOT_FOUND},
    {"calibrated", SENSOR_STANDIN, 1, true, true, -500, -65535, 0},
    {"first sample zero", SENSOR_STANDIN, 0, true, true, 0, 0, 0},
};

TEST_F(SensorLinkTest, StatesFromStartToStop)
{
    for (const LinkCase &c : linkCases) {
        SCOPED_TRACE(c.name);
        ResetSensorLink();
        ResetStandIn(STANDIN_MODE_STEADY);
        InstallSensorLibrary(c.install);
        // 65535 is the largest WORD, so its negation fits only if the reading is widened before
        // the sign changes; in 16 bits it would wrap to 1.
        SensorRecord first = Sample(500, 65535);
        // Queued ahead of the start, since the start itself takes the calibrating sample.
        ASSERT_TRUE(QueueStandInSample(c.firstResult, &first));

        StartSensorLink(hWnd);

        EXPECT_EQ(c.handleHeld, SensorLink.hSensorDll != NULL);
        EXPECT_EQ(c.entryResolved, SensorLink.pfnGetAccelerometerData != NULL);
        EXPECT_EQ(c.offsetX, SensorLink.CalibrationOffsetX);
        EXPECT_EQ(c.offsetY, SensorLink.CalibrationOffsetY);
        EXPECT_EQ(c.entryResolved ? 1 : 0, StandInCalls()) << "the start takes exactly one sample when up";

        std::wstring expected = c.errorCode != 0 ? SystemErrorText(c.errorCode) + L"\n" : L"";
        // Were the system text empty, the expected line would be a lone newline and the comparison
        // below would prove little.
        if (c.errorCode != 0) {
            EXPECT_GT(expected.size(), 1u) << "the system has a text for error " << c.errorCode;
        }
        EXPECT_EQ(Narrow(expected), Narrow(MessageLine));

        // About four ticks fit into 450 ms at 100 ms each. Requiring two leaves slack for a busy
        // machine, as Windows merges timer messages that are not fetched in time.
        PlainWindowTimerMessages = 0;
        PumpMessages(450);
        if (c.entryResolved) {
            EXPECT_GE(PlainWindowTimerMessages, 2) << "the refresh timer runs every 100 ms";
            EXPECT_EQ(REFRESH_TIMER_ID, PlainWindowLastTimerId);
        } else {
            EXPECT_EQ(0, PlainWindowTimerMessages) << "no timer without the link";
        }

        // Checked just before the stop as well, so that the library's absence afterwards is the
        // stop's doing. The row without the export also has a library to release.
        EXPECT_EQ(c.handleHeld, SensorModuleLoaded());
        StopSensorLink(hWnd);
        EXPECT_FALSE(SensorModuleLoaded()) << "the stop releases the library";
        PlainWindowTimerMessages = 0;
        PumpMessages(250);
        EXPECT_EQ(0, PlainWindowTimerMessages) << "the stop kills the timer";
    }
}

TEST_F(SensorLinkTest, LaterSamplesLeaveTheOffsetsAlone)
{
    InstallSensorLibrary(SENSOR_STANDIN);
    SensorRecord first = Sample(500, 65535);
    // These readings differ from the first, so calibrating again while drawing would show up as
    // offsets of -7 and -9.
    SensorRecord later = Sample(7, 9);
    ASSERT_TRUE(QueueStandInSample(1, &first));
    ASSERT_TRUE(QueueStandInSample(1, &later));
    ASSERT_TRUE(QueueStandInSample(1, &later));

    StartSensorLink(hWnd);
    HDC hdc = GetDC(hWnd);
    DrawSensorReadout(hWnd, hdc);
    DrawSensorReadout(hWnd, hdc);
    ReleaseDC(hWnd, hdc);

    // One call from the start and one from each of the two draws.
    EXPECT_EQ(3, StandInCalls());
    EXPECT_EQ(-500, SensorLink.CalibrationOffsetX);
    EXPECT_EQ(-65535, SensorLink.CalibrationOffsetY);
}

TEST_F(SensorLinkTest, FailureTextFollowsWhatTheMessageLineHoldsAndIsCutAtItsEnd)
{
    InstallSensorLibrary(SENSOR_MISSING);
    const std::wstring appended = SystemErrorText(ERROR_MOD_NOT_FOUND) + L"\n";
    // At least four units, so that the fill level which leaves room for three really cuts the
    // text.
    ASSERT_GE(appended.size(), 4u);
    // From empty, through room to spare and room for three units of the text,
    // to a line with room for the terminator only.
    const int fillLevels[] = {0, 500, 1000, MESSAGE_LINE_LENGTH - 4, MESSAGE_LINE_LENGTH - 3,
                              MESSAGE_LINE_LENGTH - 2, MESSAGE_LINE_LENGTH - 1};
    for (int level : fillLevels) {
        SCOPED_TRACE(::testing::Message() << level << " units already in the line");
        ResetSensorLink();
        // Letters in turn, so that a prefix moved or overwritten by a unit shows.
        std::wstring prefix;
        for (int i = 0; i < level; i++)
            prefix += static_cast<wchar_t>(L'A' + i % 26);
        // The copy brings no terminator, so the next statement sets it. At the highest level it
        // lands in the last element and the filler loop has nothing to do.
        wmemcpy(MessageLine, prefix.data(), level);
        MessageLine[level] = L'\0';
        // What lies past the terminator would show if the new end were left open.
        for (int i = level + 1; i < MESSAGE_LINE_LENGTH; i++)
            MessageLine[i] = L'~';

        StartSensorLink(hWnd);

        // The bounded length search returns MESSAGE_LINE_LENGTH for an unterminated line instead
        // of reading past the array.
        size_t length = wcsnlen(MessageLine, MESSAGE_LINE_LENGTH);
        ASSERT_LT(length, static_cast<size_t>(MESSAGE_LINE_LENGTH)) << "the line is terminated";
        // One unit is kept for the terminator. With MESSAGE_LINE_LENGTH - 3 units already there,
        // two units of the text fit; with MESSAGE_LINE_LENGTH - 1, none do.
        std::wstring expected = (prefix + appended).substr(0, MESSAGE_LINE_LENGTH - 1);
        EXPECT_EQ(Narrow(expected), Narrow(std::wstring(MessageLine, length)));
        StopSensorLink(hWnd);
    }
}

TEST(FormatSystemError, ReadsTheLastErrorOfTheCallingThread)
{
    wchar_t szBuff[MESSAGE_LINE_LENGTH];
    // Set directly before the call, because another system call in between could replace the
    // thread's last error.
    SetLastError(ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(szBuff, FormatSystemError(szBuff, MESSAGE_LINE_LENGTH));
    EXPECT_EQ(Narrow(SystemErrorText(ERROR_PROC_NOT_FOUND)), Narrow(szBuff));
}

TEST(FormatSystemError, GivesTheEmptyTextWhenTheSystemHasNone)
{
    struct { const char *name; DWORD code; DWORD capacity; } cases[] = {
        {"no text for the code", 0x2000BEEF, MESSAGE_LINE_LENGTH},
        {"text longer than the buffer", ERROR_MOD_NOT_FOUND, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        wchar_t szBuff[MESSAGE_LINE_LENGTH];
        // With the buffer prefilled, an empty result must come from a terminator that the function
        // wrote.
        wmemset(szBuff, L'#', MESSAGE_LINE_LENGTH);
        SetLastError(c.code);
        FormatSystemError(szBuff, c.capacity);
        EXPECT_EQ(L'\0', szBuff[0]);
    }
}

// ---------------------------------------------------------------------------
// System texts of every length in buffers of every size

const int GUARD_UNITS = 16;
const wchar_t UNWRITTEN = 0xFDFD;

// What FormatSystemError did with `code` in `capacity` units followed by guard
// units, against the system's own `text`: empty when all is as it must be.
std::string CheckFormatSystemError(DWORD code, DWORD capacity, const std::wstring &text)
{
    // The guard units also give a capacity of 0 a real buffer to point at.
    std::vector<wchar_t> buffer(capacity + GUARD_UNITS, UNWRITTEN);
    auto where = [&] {
        char head[96];
        snprintf(head, sizeof(head), "code %lu (0x%08lX) in %lu units, system text of %u: ", code, code, capacity,
                 static_cast<unsigned>(text.size()));
        return std::string(head);
    };

    // Set after the vector is built, since allocating memory may change the last error.
    SetLastError(code);
    LPWSTR result = FormatSystemError(buffer.data(), capacity);

    if (result != buffer.data())
        return where() + "another buffer returned";
    for (DWORD k = capacity; k < buffer.size(); k++) {
        if (buffer[k] != UNWRITTEN)
            return where() + "unit " + std::to_string(k) + " written, past the buffer";
    }
    // Without room for even a terminator, the returned pointer and the guard units are all there
    // is to check.
    if (capacity == 0)
        return "";
    size_t length = wcsnlen(buffer.data(), capacity);
    if (length == capacity)
        return where() + "no terminator within the buffer";
    std::wstring got(buffer.data(), length);
    // A text that doesn't fit along with its terminator is dropped whole, not cut: ten units need
    // a capacity of 11, and a capacity of 10 gives the empty text.
    std::wstring expected = text.size() < capacity ? text : std::wstring();
    if (got != expected)
        return where() + "\"" + Narrow(got) + "\", expected \"" + Narrow(expected) + "\"";
    return "";
}

TEST(FormatSystemError, StaysWithinItsBufferAndTerminatesItForEveryCode)
{
    std::vector<DWORD> codes;
    for (DWORD code = 0; code < 16384; code++)
        codes.push_back(code);
    // Beyond the plain range: customer codes, which have no system text, and
    // HRESULT forms of system codes, which may have none.
    const DWORD low[] = {0, 2, 5, 87, 126, 127, 0xBEEF};
    // For 5 this adds 0x20000005 and 0x80070005.
    for (DWORD n : low) {
        codes.push_back(0x20000000 | n);
        codes.push_back(0x80070000 | n);
    }
    codes.push_back(0xFFFFFFFF);

    size_t longest = 0;
    DWORD longestCode = 0;
    int withText = 0;
    for (DWORD code : codes) {
        std::wstring text = SystemErrorText(code);
        if (!text.empty())
            withText++;
        if (text.size() > longest) {
            longest = text.size();
            longestCode = code;
        }
        // The last two sizes straddle the limit for this text: one unit too small, then an exact
        // fit with the terminator.
        const DWORD capacities[] = {0, 1, 2, 3, 8, 64, MESSAGE_LINE_LENGTH, static_cast<DWORD>(text.size()),
                                    static_cast<DWORD>(text.size() + 1)};
        for (DWORD capacity : capacities) {
            std::string failure = CheckFormatSystemError(code, capacity, text);
            // The check returns a string so that this assertion can end the test at the first
            // failure, among 16399 codes with nine capacities each.
            ASSERT_EQ("", failure);
        }
    }
    RecordProperty("codes", static_cast<int>(codes.size()));
    RecordProperty("codes_with_text", withText);
    RecordProperty("longest_text", static_cast<int>(longest));
    RecordProperty("longest_text_code", static_cast<int>(longestCode));
    // If no code had a text, the empty result would be expected everywhere and the loop would
    // prove nothing about fitting.
    EXPECT_GT(withText, 0) << "the system has texts to cut";
}

} // namespace
