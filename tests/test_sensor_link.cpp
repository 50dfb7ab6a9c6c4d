// The sensor link on the real platform: loading Sensor.DLL from its fixed path,
// the refresh timer, calibration, the failure text, and release at the stop.
#include <gtest/gtest.h>

#include "readout/readout.h"
#include "support/test_support.h"

namespace {

SensorRecord Sample(WORD zeroX, WORD zeroY)
{
    SensorRecord record;
    InitialiseSteadySample(&record);
    record.LatestZeroG_X = zeroX;
    record.LatestZeroG_Y = zeroY;
    return record;
}

bool SensorModuleLoaded()
{
    return GetModuleHandleW(SENSOR_LIBRARY_PATH) != NULL;
}

class SensorLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSensorLink();
        ResetStandIn(STANDIN_MODE_STEADY);
        hWnd = CreatePlainWindow(50, 50, 300, 200);
        ASSERT_NE(nullptr, hWnd);
    }
    void TearDown() override
    {
        StopSensorLink(hWnd);
        DestroyWindow(hWnd);
        ResetSensorLink();
    }
    HWND hWnd = NULL;
};

struct LinkCase {
    const char *name;
    SensorInstall install;
    LONG firstResult;           // what the first sample call returns
    bool handleHeld;
    bool entryResolved;
    LONG offsetX, offsetY;
    DWORD errorCode;            // 0: no failure text
};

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
        SensorRecord first = Sample(500, 65535);
        ASSERT_TRUE(QueueStandInSample(c.firstResult, &first));

        StartSensorLink(hWnd);

        EXPECT_EQ(c.handleHeld, SensorLink.hSensorDll != NULL);
        EXPECT_EQ(c.entryResolved, SensorLink.pfnGetAccelerometerData != NULL);
        EXPECT_EQ(c.offsetX, SensorLink.CalibrationOffsetX);
        EXPECT_EQ(c.offsetY, SensorLink.CalibrationOffsetY);
        EXPECT_EQ(c.entryResolved ? 1 : 0, StandInCalls()) << "the start takes exactly one sample when up";

        std::wstring expected = c.errorCode != 0 ? SystemErrorText(c.errorCode) + L"\n" : L"";
        if (c.errorCode != 0) {
            EXPECT_GT(expected.size(), 1u) << "the system has a text for error " << c.errorCode;
        }
        EXPECT_EQ(Narrow(expected), Narrow(MessageLine));

        PlainWindowTimerMessages = 0;
        PumpMessages(450);
        if (c.entryResolved) {
            EXPECT_GE(PlainWindowTimerMessages, 2) << "the refresh timer runs every 100 ms";
            EXPECT_EQ(REFRESH_TIMER_ID, PlainWindowLastTimerId);
        } else {
            EXPECT_EQ(0, PlainWindowTimerMessages) << "no timer without the link";
        }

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
    SensorRecord later = Sample(7, 9);
    ASSERT_TRUE(QueueStandInSample(1, &first));
    ASSERT_TRUE(QueueStandInSample(1, &later));
    ASSERT_TRUE(QueueStandInSample(1, &later));

    StartSensorLink(hWnd);
    HDC hdc = GetDC(hWnd);
    DrawSensorReadout(hWnd, hdc);
    DrawSensorReadout(hWnd, hdc);
    ReleaseDC(hWnd, hdc);

    EXPECT_EQ(3, StandInCalls());
    EXPECT_EQ(-500, SensorLink.CalibrationOffsetX);
    EXPECT_EQ(-65535, SensorLink.CalibrationOffsetY);
}

TEST_F(SensorLinkTest, FailureTextIsCutAtTheEndOfANearlyFullMessageLine)
{
    InstallSensorLibrary(SENSOR_MISSING);
    for (int i = 0; i < MESSAGE_LINE_LENGTH - 4; i++)
        MessageLine[i] = L'A';

    StartSensorLink(hWnd);

    std::wstring text = SystemErrorText(ERROR_MOD_NOT_FOUND);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(L'\0', MessageLine[MESSAGE_LINE_LENGTH - 1]);
    EXPECT_EQ(MESSAGE_LINE_LENGTH - 1, lstrlenW(MessageLine));
    EXPECT_EQ(Narrow(text.substr(0, 3)), Narrow(std::wstring(MessageLine + MESSAGE_LINE_LENGTH - 4, 3)));
}

TEST(FormatSystemError, ReadsTheLastErrorOfTheCallingThread)
{
    wchar_t szBuff[MESSAGE_LINE_LENGTH];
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
        wmemset(szBuff, L'#', MESSAGE_LINE_LENGTH);
        SetLastError(c.code);
        FormatSystemError(szBuff, c.capacity);
        EXPECT_EQ(L'\0', szBuff[0]);
    }
}

} // namespace
