// The sensor check's pure parts: the tilt's judgement (settling, each tilt against
// the way the window must go, the fix), the one reader of a description, widths.
#include <gtest/gtest.h>

#include "check_text.h"
#include "messages.h"
#include "sensorcheck.h"
#include "support/test_support.h"
#include "tilt_check.h"

#include <strsafe.h>

#include <string>
#include <vector>

namespace {

// Keeps only the low byte of each wide character, so the result is faithful for ASCII alone. That
// is enough for the names, axes and descriptions compared here. The loop stops at the first NUL,
// so the text must be terminated and not null.
std::string Narrowed(const wchar_t *text)
{
    std::string narrow;
    for (const wchar_t *c = text; *c != L'\0'; c++)
        narrow += static_cast<char>(*c);
    return narrow;
}

// Goes back from parsed axes to text through FormatBridgeAxes, so that rows can state a setting as
// "-y,x" and a failure prints both settings readably.
std::string AxesText(const BridgeAxes &axes)
{
    WCHAR text[BRIDGE_AXES_TEXT_LENGTH];
    FormatBridgeAxes(&axes, text, BRIDGE_AXES_TEXT_LENGTH);
    return Narrowed(text);
}

} // namespace

// The rows pin three rules: at least ten readings, only the last ten count, and within them each
// axis may spread by 4 counts at most. In the fourth row y runs from 40 to 45, a spread of 5, and
// fails. The row that moves first has four readings up to 38 and then ten of 40, so the early move
// has dropped out of the window. A final 60 after ten 40s is still inside it and spoils the
// result.
TEST(TiltCheckTest, ReadingsSettleOnceASecondOfThemStaysWithinAFewCounts)
{
    const LONG steady = 40;
    struct Row {
        const char *name;
        // One value per reading, oldest first; x[i] and y[i] belong to the same reading.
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
        // ReadingsSettled gets a single count for both arrays, so a row with vectors of unequal
        // length would make it read past the shorter one.
        ASSERT_EQ(row.x.size(), row.y.size());
        EXPECT_EQ(row.settled, ReadingsSettled(row.x.data(), row.y.data(), static_cast<DWORD>(row.x.size())));
    }
}

// A right machine answers the side tilt with a rise in y and the front tilt with a rise in x, both
// measured as differences from level. The leading axis must change by at least 15 counts and by at
// least twice the other axis: 30 against 15 is right, 30 against 16 is unclear. A lead on the
// wrong axis is swapped, and a fall on the right axis is reversed.
TEST(TiltCheckTest, JudgesEachTiltAndWorksOutTheSettingThatCorrectsBoth)
{
    const TiltPose level = {TRUE, 0, 0};
    // The 48 on y would pass as a right side tilt, so it is the FALSE alone that makes this pose
    // unsettled.
    const TiltPose unsettled = {FALSE, 0, 48};
    struct Row {
        const char *name;
        // Each pose is the settled flag, then x and y as read under the setting in use, not the
        // sensor's raw axes.
        TiltPose level, side, front;
        // The correction is worked out on top of this setting. Under "-y,x" the reported x is raw
        // -y and the reported y is raw x. If the side tilt then raises x and the front tilt raises
        // y, the new y must be raw -y and the new x raw x, which gives "x,-y".
        const wchar_t *inUse;
        TiltVerdict sideVerdict, frontVerdict;
        // FALSE as soon as a judged tilt is too small, unclear or unsettled, or when both tilts
        // lead on the same axis, since one axis cannot serve as both x and y. A front tilt that is
        // not judged does not stand in the way: on edge, the side tilt alone settles the
        // correction.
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
        // A sensor in the lid or on edge: level reads a full g on x; the side tilt alone is judged.
        {"on edge, the side right", {TRUE, -156, 0}, {TRUE, -150, 40}, {TRUE, -156, 2}, L"x,y", TILT_RIGHT,
         TILT_NOT_JUDGED, TRUE, "x,y"},
        {"on edge, gravity moving x as much as the side moves y", {TRUE, -156, 0}, {TRUE, -126, 30},
         {TRUE, -156, 0}, L"x,y", TILT_RIGHT, TILT_NOT_JUDGED, TRUE, "x,y"},
        {"on edge, the side reversed", {TRUE, 0, 150}, {TRUE, 0, 110}, {TRUE, 0, 150}, L"x,y", TILT_REVERSED,
         TILT_NOT_JUDGED, TRUE, "x,-y"},
        {"on edge, the side on x", {TRUE, 0, -100}, {TRUE, 40, -100}, {TRUE, 0, -100}, L"x,y", TILT_SWAPPED,
         TILT_NOT_JUDGED, TRUE, "y,x"},
        {"on edge, the side too small", {TRUE, -156, 0}, {TRUE, -156, 5}, {TRUE, -156, 0}, L"x,y", TILT_TOO_SMALL,
         TILT_NOT_JUDGED, FALSE, "x,y"},
        {"just under half a g lies flat", {TRUE, -77, 0}, {TRUE, -77, 40}, {TRUE, -32, 0}, L"x,y", TILT_RIGHT,
         TILT_RIGHT, TRUE, "x,y"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BridgeAxes inUse;
        // An assertion that ends the test, because a setting that does not parse would leave
        // nothing meaningful to judge against.
        ASSERT_TRUE(ParseBridgeAxes(row.inUse, &inUse));
        TiltJudgement judgement;
        JudgeTilts(&row.level, &row.side, &row.front, &inUse, &judgement);
        EXPECT_EQ(row.sideVerdict, judgement.Side);
        EXPECT_EQ(row.frontVerdict, judgement.Front);
        EXPECT_EQ(row.correctable, judgement.Correctable);
        // Flat has no column of its own: the front tilt goes unjudged in just the rows where the
        // machine stands on edge. The row whose level did not settle has the front as unsettled,
        // so it expects Flat to be true.
        EXPECT_EQ(row.frontVerdict != TILT_NOT_JUDGED, judgement.Flat);
        // Where no correction exists the row's text is only a filler and is not compared.
        if (row.correctable) {
            EXPECT_EQ(row.correction, AxesText(judgement.Correction));
        }
    }
}

// The one reader of a description, which the plain check, --describe, --tilt
// and the result share: the bridge by its first line (alone, or with ": " and a
// problem), its source, place, axes, problem and advice key.
TEST(TiltCheckTest, ReadsADescriptionOnceForEveryMode)
{
    // Kept in a named string because its row holds only the c_str() pointer, which must stay valid
    // through the loop; the same pointer later picks out this row.
    const std::wstring longAxes = L"SensorBridgeLinux\naxes: " + std::wstring(3000, L'x') + L"\n";
    struct Row {
        const char *name;
        const wchar_t *description;
        // A null description and an empty one differ: null means that nothing was described, while
        // empty text counts as some other library.
        LibraryKind kind;
        // TRUE takes both a bridge known by its first line and an axes line that parses.
        // "SensorBridgeLinux2" with a good "y,x" stays FALSE, as does the Linux bridge with "x,x",
        // which uses one axis twice.
        BOOL axesKnown;
        const char *axes;
        // Taken from the first word after "location:", so "display (label)" is the display; a word
        // such as "lid" counts as unsaid.
        SourceLocation location;
        // The bridge is the first line up to any ": ". The problem comes from the "last problem:"
        // line, where "none" reads as empty. Control characters become '?', so that a description
        // cannot steer the terminal it is printed on.
        const char *bridge, *source, *problem;
    } rows[] = {
        {"no description", NULL, LIBRARY_UNDESCRIBED, FALSE, "x,y", LOCATION_UNSAID, "", "", ""},
        {"an empty one", L"", LIBRARY_BRIDGE_OTHER, FALSE, "x,y", LOCATION_UNSAID, "", "", ""},
        {"the Linux bridge, default axes",
         L"SensorBridgeLinux\nsource: hdaps\naxes: x,y (default)\nrate: 20 Hz\nlast problem: none\n",
         LIBRARY_BRIDGE_LINUX, TRUE, "x,y", LOCATION_UNSAID, "SensorBridgeLinux", "hdaps", ""},
        {"the Linux bridge, the variable's axes, in the display",
         L"SensorBridgeLinux\nsource: iio:device0\nfiles: in_accel_x_raw\nlocation: display (label)\n"
         L"axes: -y,x (TAMBRILO_SENSOR_AXES)\n",
         LIBRARY_BRIDGE_LINUX, TRUE, "-y,x", LOCATION_DISPLAY, "SensorBridgeLinux", "iio:device0", ""},
        {"the Linux bridge's first line with its problem",
         L"SensorBridgeLinux: no accelerometer\nsource: none\nlocation: base\naxes: y,x (TAMBRILO_SENSOR_AXES)\n"
         L"last problem: no accelerometer under /sys/\n",
         LIBRARY_BRIDGE_LINUX, TRUE, "y,x", LOCATION_BASE, "SensorBridgeLinux", "none",
         "no accelerometer under /sys/"},
        {"the Windows bridge", L"SensorBridgeWindows\nsource: not opened yet\naxes: x,-z (TAMBRILO_SENSOR_AXES)",
         LIBRARY_BRIDGE_WINDOWS, TRUE, "x,-z", LOCATION_UNSAID, "SensorBridgeWindows", "not opened yet", ""},
        {"lines ended by CR LF", L"SensorBridgeWindows\r\nsource: x\r\naxes: y,x (TAMBRILO_SENSOR_AXES)\r\n",
         LIBRARY_BRIDGE_WINDOWS, TRUE, "y,x", LOCATION_UNSAID, "SensorBridgeWindows", "x", ""},
        {"a name that only begins like a bridge's", L"SensorBridgeLinux2\naxes: y,x (default)\n",
         LIBRARY_BRIDGE_OTHER, FALSE, "y,x", LOCATION_UNSAID, "SensorBridgeLinux2", "axes: y,x (default)", ""},
        {"a bridge's name further down", L"Vendor library 1.2\nSensorBridgeLinux\naxes: y,x\n",
         LIBRARY_BRIDGE_OTHER, FALSE, "y,x", LOCATION_UNSAID, "Vendor library 1.2", "SensorBridgeLinux", ""},
        {"a bridge without an axes line", L"SensorBridgeLinux\nsource: hdaps\n", LIBRARY_BRIDGE_LINUX, FALSE, "x,y",
         LOCATION_UNSAID, "SensorBridgeLinux", "hdaps", ""},
        {"an axes line that makes no sense, a place of another word",
         L"SensorBridgeLinux\naxes: x,x (default)\nlocation: lid\n", LIBRARY_BRIDGE_LINUX, FALSE, "x,y",
         LOCATION_UNSAID, "SensorBridgeLinux", "axes: x,x (default)", ""},
        {"an axes line far too long", longAxes.c_str(), LIBRARY_BRIDGE_LINUX, FALSE, "x,y", LOCATION_UNSAID,
         "SensorBridgeLinux", "", ""},
        {"a problem with a terminal's controls", L"SensorBridgeLinux\nsource: a\x1b[2J\nlast problem: b\x7f\n",
         LIBRARY_BRIDGE_LINUX, FALSE, "x,y", LOCATION_UNSAID, "SensorBridgeLinux", "a?[2J", "b?"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BridgeWords words;
        // The words start out uninitialised, so the reader has to fill every field checked below,
        // even for a null description.
        ReadBridgeWords(row.description, &words);
        EXPECT_EQ(row.kind, words.Kind);
        EXPECT_EQ(row.axesKnown, words.AxesKnown);
        if (row.axesKnown) {
            EXPECT_EQ(row.axes, AxesText(words.Axes));
        }
        EXPECT_EQ(row.location, words.Location);
        EXPECT_EQ(row.bridge, Narrowed(words.Name));
        // Without a "source:" line the source falls back to the description's second line, as the
        // rows expecting "axes: ..." there show. In the long row that line is the 3000 letters,
        // whose shortened form is not pinned here.
        if (row.description != longAxes.c_str()) {
            EXPECT_EQ(row.source, Narrowed(words.Source));
        }
        EXPECT_EQ(row.problem, Narrowed(words.Problem));
    }
}

// The names that the check tells the bridges by are the ones that the built
// bridges write first.
TEST(TiltCheckTest, TheBuiltBridgesAreToldApart)
{
    const struct {
        const wchar_t *file;
        LibraryKind kind;
    } rows[] = {{L"SensorBridgeLinux.dll", LIBRARY_BRIDGE_LINUX}, {L"SensorBridgeWindows.dll", LIBRARY_BRIDGE_WINDOWS}};
    for (const auto &row : rows) {
        SCOPED_TRACE(Narrowed(row.file));
        HMODULE hBridge = LoadLibraryW(BesideThisProgram(row.file).c_str());
        ASSERT_NE(nullptr, hBridge) << "error " << GetLastError();
        auto describe = LibraryEntry<PFN_TAMBRILO_SENSOR_DESCRIBE>(hBridge, SENSOR_DESCRIBE_EXPORT_NAME);
        ASSERT_NE(nullptr, describe);
        WCHAR text[BRIDGE_DESCRIPTION_LENGTH];
        // Asked without a sample call first, so a bridge has to name itself and its axes before
        // this test has read any sensor through it.
        describe(text, BRIDGE_DESCRIPTION_LENGTH);
        BridgeWords words;
        ReadBridgeWords(text, &words);
        EXPECT_EQ(row.kind, words.Kind) << Narrowed(text);
        EXPECT_TRUE(words.AxesKnown) << Narrowed(text);
        // The entry point lies inside the library, so it must not be called after this; the
        // description was copied into the local buffer.
        FreeLibrary(hBridge);
    }
}

// Columns as a Japanese console draws them (two for what code page 932 holds in
// two bytes), which an English console never exceeds.
TEST(ConsoleWidths, CountColumnsAsAJapaneseConsoleDrawsThem)
{
    // The degree sign and the C are two literals because a hex escape takes in every hex digit
    // that follows, and would swallow the C. Neighbouring characters can differ: U+2014 takes one
    // column and U+2015 two, and half-width U+FF71 takes one where full-width U+FF21 takes two.
    const struct {
        const wchar_t *Text;
        int Columns;
    } rows[] = {
        {L"abc", 3},         {L"あい", 4},     {L"\x2015", 2},  // the Japanese dash of the tilt's lines
        {L"\x2014", 1},      {L"\x00B0" L"C", 3}, {L"\x2026", 2}, {L"\x2192", 2}, {L"\x00D7", 2},
        {L"\x00E9", 1},      {L"\xFF71", 1},   {L"\xFF21", 2},  {L"\x03A9", 2},  {L"\xAC00", 2},
        {L"\x00A0", 1},      {L"\x30FC", 2},   {L"\x300C", 2},
    };
    for (const auto &row : rows) {
        // The label keeps only low bytes, so the two kana of the second row show as "BD".
        SCOPED_TRACE(Narrowed(row.Text));
        EXPECT_EQ(row.Columns, TextColumns(row.Text, lstrlenW(row.Text)));
    }
}

// The lines written over in place are never wrapped: each fits the 79 columns
// of an 80-column console in either language, at the longest numbers they show.
TEST(ConsoleWidths, LiveLinesFitAnEightyColumnConsoleInEitherLanguage)
{
    // Elapsed is in milliseconds and fits calls 100 ms apart: call 50 falls at 49 * 100 = 4900.
    // The last row, just under an hour, has the longest numbers.
    const struct {
        DWORD Elapsed, Call, Calls;
    } progress[] = {{0, 1, 50}, {4900, 50, 50}, {29900, 300, 300}, {999900, 10000, 10000}, {3599900, 36000, 36000}};
    // The sign makes this one character longer than +65535, so it is the widest value for either
    // axis.
    const LONG most = -65535;
    // The tilt's lines are measured with these 12 spaces in front, which leaves them 67 of the 79
    // columns.
    const std::wstring indent(12, L' ');
    for (DWORD t = 0; t < MESSAGE_TABLE_COUNT; t++) {
        // Selects the table that Say and FormatProgress draw on from here; it is shared state, not
        // an argument, so it must come before any line is built.
        UseMessages(MESSAGE_TABLES[t]);
        SCOPED_TRACE(Narrowed(MESSAGE_TABLES[t]->Name));
        std::vector<std::wstring> lines;
        for (const auto &p : progress) {
            // The line is built with and without a sample, since either form could be the longer
            // one in some language.
            for (BOOL sampled : {FALSE, TRUE}) {
                WCHAR line[TEXT_LIMIT];
                FormatProgress(p.Elapsed, p.Call, p.Calls, p.Call, sampled, most, most, line, TEXT_LIMIT);
                lines.push_back(line);
            }
        }
        // These three messages take just the two axis values, so one call can format them all.
        for (MessageKey key : {MSG_TILT_NOW, MSG_TILT_SETTLING, MSG_TILT_SETTLED}) {
            WCHAR line[TEXT_LIMIT];
            StringCchPrintfW(line, TEXT_LIMIT, Say(key), most, most);
            lines.push_back(indent + line);
        }
        WCHAR line[TEXT_LIMIT];
        // Kept apart from the loop above because this message takes the limit in whole seconds
        // before the two values; the arguments must match the format in each table.
        StringCchPrintfW(line, TEXT_LIMIT, Say(MSG_TILT_NOT_SETTLED), TILT_SETTLE_LIMIT_MS / 1000, most, most);
        lines.push_back(indent + line);
        for (const std::wstring &text : lines) {
            std::wstring shown = text;
            // Trailing newlines take up no column, so they come off before the line is measured.
            while (!shown.empty() && shown.back() == L'\n')
                shown.pop_back();
            EXPECT_LE(TextColumns(shown.c_str(), static_cast<int>(shown.size())), 79) << Narrowed(shown.c_str());
        }
    }
    // The selected table outlives this test, so English is put back for those that follow. The
    // checks above are all EXPECTs, which do not leave the test early, so a line that is too wide
    // cannot skip this.
    UseMessages(&ENGLISH_MESSAGES);
}
