// The tilt check's judgement: when readings have settled, how each tilt reads
// against the way the window must go, the setting that corrects it, and the source.
#include <gtest/gtest.h>

#include "sensorcheck.h"
#include "support/test_support.h"
#include "tilt_check.h"

#include <string>
#include <vector>

namespace {

std::string Narrowed(const wchar_t *text)
{
    std::string narrow;
    for (const wchar_t *c = text; *c != L'\0'; c++)
        narrow += static_cast<char>(*c);
    return narrow;
}

std::string AxesText(const BridgeAxes &axes)
{
    WCHAR text[BRIDGE_AXES_TEXT_LENGTH];
    FormatBridgeAxes(&axes, text, BRIDGE_AXES_TEXT_LENGTH);
    return Narrowed(text);
}

} // namespace

TEST(TiltCheckTest, ReadingsSettleOnceASecondOfThemStaysWithinAFewCounts)
{
    const LONG steady = 40;
    struct Row {
        const char *name;
        std::vector<LONG> x, y;
        BOOL settled;
    } rows[] = {
        {"nine still readings are not yet a second", std::vector<LONG>(9, steady), std::vector<LONG>(9, steady),
         FALSE},
        {"ten still readings", std::vector<LONG>(10, steady), std::vector<LONG>(10, steady), TRUE},
        {"x within 4 counts", {40, 41, 42, 43, 44, 44, 43, 42, 41, 40}, std::vector<LONG>(10, 0), TRUE},
        {"y 5 counts apart", std::vector<LONG>(10, 0), {40, 41, 42, 43, 45, 44, 43, 42, 41, 40}, FALSE},
        {"a move, then a still second",
         {0, 10, 25, 38, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40}, std::vector<LONG>(14, -3), TRUE},
        {"still, then the last reading moves", {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 60},
         std::vector<LONG>(11, 0), FALSE},
        {"negative values", std::vector<LONG>(10, -300), {-52, -50, -50, -49, -49, -50, -50, -48, -51, -50}, TRUE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.x.size(), row.y.size());
        EXPECT_EQ(row.settled, ReadingsSettled(row.x.data(), row.y.data(), static_cast<DWORD>(row.x.size())));
    }
}

TEST(TiltCheckTest, JudgesEachTiltAndWorksOutTheSettingThatCorrectsBoth)
{
    const TiltPose level = {TRUE, 0, 0};
    const TiltPose unsettled = {FALSE, 0, 48};
    struct Row {
        const char *name;
        TiltPose level, side, front;
        const wchar_t *inUse;
        TiltVerdict sideVerdict, frontVerdict;
        BOOL correctable;
        const char *correction;
    } rows[] = {
        {"a right machine", level, {TRUE, 2, 48}, {TRUE, 45, 1}, L"x,y", TILT_RIGHT, TILT_RIGHT, TRUE, "x,y"},
        {"x reversed", level, {TRUE, 0, 48}, {TRUE, -45, 0}, L"x,y", TILT_RIGHT, TILT_REVERSED, TRUE, "-x,y"},
        {"y reversed", level, {TRUE, 1, -47}, {TRUE, 45, -2}, L"x,y", TILT_REVERSED, TILT_RIGHT, TRUE, "x,-y"},
        {"both reversed", level, {TRUE, 1, -47}, {TRUE, -45, -2}, L"x,y", TILT_REVERSED, TILT_REVERSED, TRUE,
         "-x,-y"},
        {"x and y swapped", level, {TRUE, 48, 0}, {TRUE, 0, 45}, L"x,y", TILT_SWAPPED, TILT_SWAPPED, TRUE, "y,x"},
        {"swapped, the side tilt reversed too (a portrait panel)", level, {TRUE, -48, 0}, {TRUE, 0, 45}, L"x,y",
         TILT_SWAPPED, TILT_SWAPPED, TRUE, "y,-x"},
        {"a setting in use that swapped them: taken back", level, {TRUE, 48, 0}, {TRUE, 0, 45}, L"-y,x",
         TILT_SWAPPED, TILT_SWAPPED, TRUE, "x,-y"},
        {"a setting in use with the third axis: kept, its sign turned", level, {TRUE, 0, -48}, {TRUE, 45, 0},
         L"x,-z", TILT_REVERSED, TILT_RIGHT, TRUE, "x,z"},
        {"a right machine under a setting keeps the setting", level, {TRUE, 0, 48}, {TRUE, 45, 0}, L"-y,x",
         TILT_RIGHT, TILT_RIGHT, TRUE, "-y,x"},
        {"judged from level, not from zero", {TRUE, 10, 20}, {TRUE, 12, 70}, {TRUE, 55, 21}, L"x,y", TILT_RIGHT,
         TILT_RIGHT, TRUE, "x,y"},
        {"15 counts show a tilt", level, {TRUE, 0, 15}, {TRUE, 15, 0}, L"x,y", TILT_RIGHT, TILT_RIGHT, TRUE,
         "x,y"},
        {"14 counts are too few", level, {TRUE, 0, 14}, {TRUE, 45, 0}, L"x,y", TILT_TOO_SMALL, TILT_RIGHT, FALSE,
         "x,y"},
        {"twice the other axis is clear", level, {TRUE, 15, 30}, {TRUE, 45, 0}, L"x,y", TILT_RIGHT, TILT_RIGHT,
         TRUE, "x,y"},
        {"less than twice is unclear", level, {TRUE, 16, 30}, {TRUE, 45, 0}, L"x,y", TILT_UNCLEAR, TILT_RIGHT,
         FALSE, "x,y"},
        {"both tilts on the same axis", level, {TRUE, 0, 48}, {TRUE, 0, 40}, L"x,y", TILT_RIGHT, TILT_SWAPPED,
         FALSE, "x,y"},
        {"a tilt that did not settle", level, unsettled, {TRUE, 45, 0}, L"x,y", TILT_UNSETTLED, TILT_RIGHT, FALSE,
         "x,y"},
        {"level did not settle: nothing to measure from", {FALSE, 0, 0}, {TRUE, 0, 48}, {TRUE, 45, 0}, L"x,y",
         TILT_UNSETTLED, TILT_UNSETTLED, FALSE, "x,y"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BridgeAxes inUse;
        ASSERT_TRUE(ParseBridgeAxes(row.inUse, &inUse));
        TiltJudgement judgement;
        JudgeTilts(&row.level, &row.side, &row.front, &inUse, &judgement);
        EXPECT_EQ(row.sideVerdict, judgement.Side);
        EXPECT_EQ(row.frontVerdict, judgement.Front);
        EXPECT_EQ(row.correctable, judgement.Correctable);
        if (row.correctable) {
            EXPECT_EQ(row.correction, AxesText(judgement.Correction));
        }
    }
}

TEST(TiltCheckTest, TellsTheBridgesByTheirDescriptionAndReadsTheAxesInUse)
{
    const std::wstring longAxes = L"SensorBridgeLinux\naxes: " + std::wstring(3000, L'x') + L"\n";
    struct Row {
        const char *name;
        const wchar_t *description;
        TiltSource source;
        BOOL axesKnown;
        const char *axes;
    } rows[] = {
        {"no description", NULL, TILT_SOURCE_OTHER, FALSE, "x,y"},
        {"an empty one", L"", TILT_SOURCE_OTHER, FALSE, "x,y"},
        {"the Linux bridge, default axes", L"SensorBridgeLinux\nsource: hdaps\naxes: x,y (default)\nrate: 20 Hz\n",
         TILT_SOURCE_LINUX_BRIDGE, TRUE, "x,y"},
        {"the Linux bridge, the variable's axes",
         L"SensorBridgeLinux\nsource: iio:device0\nfiles: in_accel_x_raw\naxes: -y,x (TAMBRILO_SENSOR_AXES)\n",
         TILT_SOURCE_LINUX_BRIDGE, TRUE, "-y,x"},
        {"the Windows bridge", L"SensorBridgeWindows\nsource: not opened yet\naxes: x,-z (TAMBRILO_SENSOR_AXES)",
         TILT_SOURCE_WINDOWS_BRIDGE, TRUE, "x,-z"},
        {"lines ended by CR LF", L"SensorBridgeWindows\r\nsource: x\r\naxes: y,x (TAMBRILO_SENSOR_AXES)\r\n",
         TILT_SOURCE_WINDOWS_BRIDGE, TRUE, "y,x"},
        {"a name that only begins like a bridge's", L"SensorBridgeLinux2\naxes: y,x (default)\n",
         TILT_SOURCE_OTHER, FALSE, "x,y"},
        {"a bridge's name further down", L"Vendor library 1.2\nSensorBridgeLinux\naxes: y,x\n", TILT_SOURCE_OTHER,
         FALSE, "x,y"},
        {"a bridge without an axes line", L"SensorBridgeLinux\nsource: hdaps\n", TILT_SOURCE_LINUX_BRIDGE, FALSE,
         "x,y"},
        {"an axes line that makes no sense", L"SensorBridgeLinux\naxes: x,x (default)\n", TILT_SOURCE_LINUX_BRIDGE,
         FALSE, "x,y"},
        {"an axes line far too long", longAxes.c_str(), TILT_SOURCE_LINUX_BRIDGE, FALSE, "x,y"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BridgeAxes axes;
        BOOL known = TRUE;
        EXPECT_EQ(row.source, SourceOfDescription(row.description, &axes, &known));
        EXPECT_EQ(row.axesKnown, known);
        EXPECT_EQ(row.axes, AxesText(axes));
    }
}

// The names that the check tells the bridges by are the ones that the built
// bridges write first.
TEST(TiltCheckTest, TheBuiltBridgesAreToldApart)
{
    const struct {
        const wchar_t *file;
        TiltSource source;
    } rows[] = {{L"SensorBridgeLinux.dll", TILT_SOURCE_LINUX_BRIDGE},
                {L"SensorBridgeWindows.dll", TILT_SOURCE_WINDOWS_BRIDGE}};
    for (const auto &row : rows) {
        SCOPED_TRACE(Narrowed(row.file));
        HMODULE hBridge = LoadLibraryW(BesideThisProgram(row.file).c_str());
        ASSERT_NE(nullptr, hBridge) << "error " << GetLastError();
        auto describe = LibraryEntry<PFN_TAMBRILO_SENSOR_DESCRIBE>(hBridge, SENSOR_DESCRIBE_EXPORT_NAME);
        ASSERT_NE(nullptr, describe);
        WCHAR text[BRIDGE_DESCRIPTION_LENGTH];
        describe(text, BRIDGE_DESCRIPTION_LENGTH);
        BridgeAxes axes;
        BOOL known = FALSE;
        EXPECT_EQ(row.source, SourceOfDescription(text, &axes, &known)) << Narrowed(text);
        EXPECT_TRUE(known) << Narrowed(text);
        FreeLibrary(hBridge);
    }
}
