// The Linux bridge's parsers and lookups as tables: sysfs values and tuples,
// source choices, IIO lookups, udev data, slow devices, advice lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "bridge_axes.h"
#include "bridge_interface.h"
#include "iio_lookups.h"
#include "linux_files.h"
#include "linux_sources.h"
#include "slow_devices.h"
#include "support/test_support.h"
#include "sysfs_values.h"
#include "udev_record.h"

namespace {

// ---- The parsing of sysfs values ----

TEST(SysfsValuesTest, IntegersOfThirtyTwoBitsWithTheKernelsNewline)
{
    // A refused text pairs good = false with value 0, but that 0 is not what the parser is
    // expected to give: the loop below checks that the caller's value is left as it was.
    struct Case {
        const char *text;
        bool good;
        LONG value;
    };
    // One trailing newline is accepted and a second is refused, so "1\n\n" fails while "1" with or
    // without its newline would not differ. Blanks may surround the number but not split it. The
    // range is exactly that of LONG: 2147483647 passes and 2147483648 fails instead of wrapping.
    // The lowest value is written as a subtraction because 2147483648 on its own does not fit a
    // LONG.
    const Case cases[] = {
        {"0\n", true, 0},
        {"-512\n", true, -512},
        {"+7", true, 7},
        {" 42 \n", true, 42},
        {"2147483647\n", true, 2147483647},
        {"-2147483648\n", true, -2147483647 - 1},
        {"2147483648\n", false, 0},
        {"-2147483649\n", false, 0},
        {"99999999999999999999\n", false, 0},
        {"", false, 0},
        {"\n", false, 0},
        {"-", false, 0},
        {"12abc\n", false, 0},
        {"1.5\n", false, 0},
        {"1\n\n", false, 0},
        {"1 2\n", false, 0},
        {"0x10\n", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // 12345 appears in no row, so a parser that wrote anything before refusing the text would
        // show up in the second check.
        LONG value = 12345;
        EXPECT_EQ(c.good, ParseSysfsInteger(c.text, &value) != FALSE);
        EXPECT_EQ(c.good ? c.value : 12345, value);
    }
}

// Plain decimal notation only: a point may lead or trail the digits but not stand alone, and
// exponents and "nan" are refused.
TEST(SysfsValuesTest, DecimalsAsIioScalesAndOffsetsAreWritten)
{
    struct Case {
        const char *text;
        bool good;
        double value;
    };
    // The pair of long numbers marks the limit on size: 18 digits pass and 19 are refused,
    // although 1234567890123456789 would still fit a signed 64-bit integer. The parser is thus
    // held to a tighter bound than integer overflow.
    const Case cases[] = {
        {"0.009576806\n", true, 0.009576806},
        {"-2\n", true, -2.0},
        {"1.5", true, 1.5},
        {".25\n", true, 0.25},
        {"3.\n", true, 3.0},
        {"123456789012345678\n", true, 123456789012345678.0},
        {"1234567890123456789\n", false, 0},
        {".\n", false, 0},
        {"1e5\n", false, 0},
        {"nan\n", false, 0},
        {"1.2.3\n", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        double value = -99.0;
        EXPECT_EQ(c.good, ParseSysfsDecimal(c.text, &value) != FALSE);
        // A parsed value may differ by a few units in the last place, since the decimal is rebuilt
        // from its digits; after a refusal the value must be exactly the -99 it was preset to.
        if (c.good)
            EXPECT_DOUBLE_EQ(c.value, value);
        else
            EXPECT_EQ(-99.0, value);
    }
}

// The caller states how many numbers it expects, and both fewer and more are refused, so "(1,2,3)"
// fails for a count of 2 and "(1,2)" fails for a count of 3.
TEST(SysfsValuesTest, TuplesInParenthesesWithExactlyTheirCount)
{
    struct Case {
        const char *text;
        int count;
        bool good;
        LONG values[3];
    };
    // 4294967296 is 2 to the power 32, which would become 0 if it were cut to 32 bits; the row
    // makes sure that an oversized member refuses the tuple instead. An empty member, another
    // separator, or text after the closing parenthesis refuses it too.
    const Case cases[] = {
        {"(498,530)\n", 2, true, {498, 530, 0}},
        {"(-498,-530)\n", 2, true, {-498, -530, 0}},
        {"( 1 , 2 )\n", 2, true, {1, 2, 0}},
        {"(12,-34,1000)\n", 3, true, {12, -34, 1000}},
        {"(498,530\n", 2, false, {0, 0, 0}},
        {"498,530)\n", 2, false, {0, 0, 0}},
        {"(498)\n", 2, false, {0, 0, 0}},
        {"(1,2,3)\n", 2, false, {0, 0, 0}},
        {"(1,2)\n", 3, false, {0, 0, 0}},
        {"(4294967296,5)\n", 2, false, {0, 0, 0}},
        {"(1,,2)\n", 3, false, {0, 0, 0}},
        {"(1;2)\n", 2, false, {0, 0, 0}},
        {"(1,2)x\n", 2, false, {0, 0, 0}},
        {"()\n", 2, false, {0, 0, 0}},
        {"", 2, false, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\", " + std::to_string(c.count));
        // The array has room for three numbers even when two are asked for, so a write past the
        // count lands in an entry that is checked, not outside the array.
        LONG values[3] = {7, 7, 7};
        EXPECT_EQ(c.good, ParseSysfsTuple(c.text, values, c.count) != FALSE);
        // Entries from count on must keep their 7 in a good case as well; for "(498,530)" with a
        // count of 2 the expected array is 498, 530, 7. In a refused case no entry may change,
        // even if the first number was readable.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(c.good && i < c.count ? c.values[i] : 7, values[i]) << "value " << i;
    }
}

// Parsing and usability are two separate questions: a matrix with a row of zeros is well formed
// and parses, but MountMatrixUsable turns it down.
TEST(SysfsValuesTest, MountMatricesOfNineNumbersAndUsableOnlyWithRowsOfAboutUnitLength)
{
    struct Case {
        const char *text;
        bool good;
        bool usable;
        double first, fifth, last;
    };
    // The length of a whole row counts, not its single numbers. A row of 0.4, 0, 0 has length 0.4
    // and is too short, while 0.3, 0.3, 0.3 has length of about 0.52 and passes. At the other end
    // a length of 2 passes, and 0, 1.5, 1.5 with about 2.12 is too long. One such row makes the
    // matrix unusable. Semicolons must part the rows: nine numbers joined by commas alone are
    // refused.
    const Case cases[] = {
        {"1, 0, 0; 0, 1, 0; 0, 0, 1\n", true, true, 1, 1, 1},
        {"0, -1, 0; 1, 0, 0; 0, 0, -1\n", true, true, 0, 0, -1},
        {"0.7071,0.7071,0;-0.7071,0.7071,0;0,0,1", true, true, 0.7071, 0.7071, 1},
        {"0, 0, 0; 0, 1, 0; 0, 0, 1\n", true, false, 0, 1, 1},
        {"1, 0, 0; 0, 1, 0; 0, 0, 0\n", true, false, 1, 1, 0},
        {"999999999999999999, 0, 0; 0, 999999999999999999, 0; 0, 0, 999999999999999999\n", true, false, 1e18, 1e18,
         1e18},
        {"0.4, 0, 0; 0, 1, 0; 0, 0, 1\n", true, false, 0.4, 1, 1},
        {"0.3, 0.3, 0.3; 0, 1, 0; 0, 0, 1\n", true, true, 0.3, 1, 1},
        {"1, 0, 0; 0, 2, 0; 0, 0, 1\n", true, true, 1, 2, 1},
        {"1, 0, 0; 0, 1, 0; 0, 1.5, 1.5\n", true, false, 1, 1, 1.5},
        {"a, b, c; d, e, f; g, h, i\n", false, false, 0, 0, 0},
        {"1, 0, 0; 0, 1, 0\n", false, false, 0, 0, 0},
        {"1, 0, 0, 0, 1, 0, 0, 0, 1\n", false, false, 0, 0, 0},
        {"1, 0, 0; 0, 1, 0; 0, 0, 1; 1\n", false, false, 0, 0, 0},
        {"", false, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        double matrix[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
        EXPECT_EQ(c.good, ParseMountMatrix(c.text, matrix) != FALSE);
        // After a refusal the matrix holds only the preset fives, so neither the diagonal nor the
        // usability is worth asking about.
        if (!c.good) {
            EXPECT_EQ(5, matrix[0]);
            continue;
        }
        EXPECT_DOUBLE_EQ(c.first, matrix[0]);
        EXPECT_DOUBLE_EQ(c.fifth, matrix[4]);
        EXPECT_DOUBLE_EQ(c.last, matrix[8]);
        EXPECT_EQ(c.usable, MountMatrixUsable(matrix) != FALSE);
    }
}

TEST(LinuxSourcesTest, SourceChoicesNameAKindOfTheTableOrAnIioDevice)
{
    struct Case {
        const wchar_t *text;
        bool good;
        const wchar_t *kind;    // NULL for auto
        int device;
    };
    // Kind names match whatever their case, as LIS3LV02D shows. Only a complete decimal number
    // after "iio:device" selects a device, and 31 is the highest accepted. A device of -1 means
    // that none was named, which also holds for a bare "iio".
    const Case cases[] = {
        {L"auto", true, NULL, -1},
        {L"hdaps", true, L"hdaps", -1},
        {L"applesmc", true, L"applesmc", -1},
        {L"LIS3LV02D", true, L"lis3lv02d", -1},
        {L"iio", true, L"iio", -1},
        {L"iio:device0", true, L"iio", 0},
        {L"iio:device31", true, L"iio", 31},
        {L"iio:device32", false, NULL, -1},
        {L"iio:device", false, NULL, -1},
        {L"iio:device1x", false, NULL, -1},
        {L"joystick", false, NULL, -1},
        {L"", false, NULL, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // The choice starts with a driver and a device that no row expects together, so "auto"
        // passes only if the parser itself clears the driver and sets the device to -1.
        LinuxSourceChoice choice = {&HDAPS_DRIVER, 7};
        EXPECT_EQ(c.good, ParseSourceChoice(c.text, &choice) != FALSE);
        if (!c.good)
            continue;
        // For "auto" the driver pointer is null, so it has to be tested before the name is read
        // through it.
        if (c.kind == NULL)
            EXPECT_EQ(nullptr, choice.Driver);
        else
            EXPECT_EQ(Narrow(c.kind), Narrow(choice.Driver->Name));
        EXPECT_EQ(c.device, choice.Device);
    }
}

TEST(IioLookupsTest, ThePlaceComesFromUdevThenTheLabelThenTheLocation)
{
    struct Case {
        const char *udev, *label, *location;
        SensorPlace place;
        PlaceOrigin origin;
    };
    // The two sysfs texts have vocabularies of their own: "lid" is a display as a location, but
    // "accel-lid" means nothing as a label. Matching is exact apart from the final newline, so
    // other case, surrounding blanks and longer words such as "based" name no place. NULL stands
    // for a source that is absent.
    const Case cases[] = {
        {NULL, NULL, NULL, SENSOR_PLACE_UNKNOWN, PLACE_FROM_NOWHERE},
        {"base", "accel-display\n", "lid\n", SENSOR_PLACE_BASE, PLACE_FROM_UDEV},
        {"display", "accel-base\n", NULL, SENSOR_PLACE_DISPLAY, PLACE_FROM_UDEV},
        {NULL, "accel-base\n", "lid\n", SENSOR_PLACE_BASE, PLACE_FROM_LABEL},
        {NULL, "accel-display\n", NULL, SENSOR_PLACE_DISPLAY, PLACE_FROM_LABEL},
        {NULL, NULL, "base\n", SENSOR_PLACE_BASE, PLACE_FROM_LOCATION},
        {NULL, NULL, "lid\n", SENSOR_PLACE_DISPLAY, PLACE_FROM_LOCATION},
        // A text that names no place leaves the place to the next.
        {"keyboard", "accel-lid\n", "base\n", SENSOR_PLACE_BASE, PLACE_FROM_LOCATION},
        {"", "", "", SENSOR_PLACE_UNKNOWN, PLACE_FROM_NOWHERE},
        {NULL, "accel-base-2\n", "based\n", SENSOR_PLACE_UNKNOWN, PLACE_FROM_NOWHERE},
        {NULL, "Accel-Base\n", "camera\n", SENSOR_PLACE_UNKNOWN, PLACE_FROM_NOWHERE},
        {NULL, " accel-base \n", NULL, SENSOR_PLACE_UNKNOWN, PLACE_FROM_NOWHERE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.udev ? c.udev : "-") + " | " + (c.label ? c.label : "-") + " | " +
                     (c.location ? c.location : "-"));
        // Starting from SENSOR_PLACE_BASE makes the unknown rows meaningful: the function has to
        // write SENSOR_PLACE_UNKNOWN itself, not leave the place alone.
        SensorPlace place = SENSOR_PLACE_BASE;
        EXPECT_EQ(c.origin, PickSensorPlace(c.udev, c.label, c.location, &place));
        EXPECT_EQ(c.place, place);
    }
    // The ranks must be strictly rising, base before display before unknown, so that two sensors
    // in different places never tie.
    EXPECT_LT(PlacePreference(SENSOR_PLACE_BASE), PlacePreference(SENSOR_PLACE_DISPLAY));
    EXPECT_LT(PlacePreference(SENSOR_PLACE_DISPLAY), PlacePreference(SENSOR_PLACE_UNKNOWN));
}

TEST(IioLookupsTest, TheMountMatrixComesFromTheVariableThenUdevThenSysfsThenIdentity)
{
    const char *const turned = "0, 1, 0; -1, 0, 0; 0, 0, 1\n";
    const char *const flipped = "-1, 0, 0; 0, -1, 0; 0, 0, -1";
    const char *const zeroRow = "1, 0, 0; 0, 0, 0; 0, 0, 1";
    struct Case {
        const char *variable, *udev, *sysfs;
        bool good;
        MatrixOrigin origin;
        double first, second;   // the matrix' first two numbers when good
    };
    // Unlike the place, a faulty matrix does not hand over to the next source. Even an empty udev
    // text counts as present and fails, with a good sysfs matrix behind it; only NULL lets the
    // search go on. With nothing present the identity is a success, not a failure.
    const Case cases[] = {
        {NULL, NULL, NULL, true, MATRIX_FROM_NOWHERE, 1, 0},
        {NULL, NULL, turned, true, MATRIX_FROM_SYSFS, 0, 1},
        {NULL, flipped, turned, true, MATRIX_FROM_UDEV, -1, 0},
        {turned, flipped, NULL, true, MATRIX_FROM_VARIABLE, 0, 1},
        // The first present is the one that holds, good or not.
        {zeroRow, flipped, turned, false, MATRIX_FROM_VARIABLE, 0, 0},
        {NULL, zeroRow, turned, false, MATRIX_FROM_UDEV, 0, 0},
        {NULL, "", turned, false, MATRIX_FROM_UDEV, 0, 0},
        {NULL, NULL, "1, 0, 0; 0, 1, 0\n", false, MATRIX_FROM_SYSFS, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.variable ? c.variable : "-") + " | " + (c.udev ? c.udev : "-") + " | " +
                     (c.sysfs ? c.sysfs : "-"));
        double matrix[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
        MatrixOrigin origin = MATRIX_FROM_NOWHERE;
        EXPECT_EQ(c.good, PickMountMatrix(c.variable, c.udev, c.sysfs, matrix, &origin) != FALSE);
        // The origin is checked for refused matrices too, since it tells which source held the
        // faulty one.
        EXPECT_EQ(c.origin, origin);
        if (c.good) {
            EXPECT_EQ(c.first, matrix[0]);
            EXPECT_EQ(c.second, matrix[1]);
        } else {
            EXPECT_EQ(5, matrix[0]) << "a matrix at fault leaves nothing behind";
        }
    }
}

TEST(IioLookupsTest, AnAxisScaleIsItsOwnThenTheSharedOneThenTheDevices)
{
    struct Case {
        const wchar_t *attribute;
        int axis;
        const char *names[3];
    };
    // The names run from the most specific to the most general, and the axis index 0, 1, 2 becomes
    // the letter x, y, z. The shared and the device's names do not depend on the axis.
    const Case cases[] = {
        {L"scale", 0, {"in_accel_x_scale", "in_accel_scale", "scale"}},
        {L"scale", 2, {"in_accel_z_scale", "in_accel_scale", "scale"}},
        {L"offset", 1, {"in_accel_y_offset", "in_accel_offset", "offset"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.attribute) + " " + std::to_string(c.axis));
        WCHAR names[3][IIO_NAME_LENGTH];
        IioAttributeNames(c.attribute, c.axis, names);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(c.names[i], Narrow(names[i]));
    }
}

TEST(IioLookupsTest, TheFrameFollowsWhereTheMatrixCameFromThenTheSource)
{
    struct Case {
        bool hub;
        SensorPlace place;
        MatrixOrigin origin;
        SensorFrame frame;
    };
    // The matrix' origin is looked at first. A matrix from the variable gives the kernel's frame,
    // even for a hub. One from udev gives a gravity frame, with the closed-lid form when the place
    // is the base. Otherwise the matrix says nothing about the frame, and the hub flag alone
    // decides between gravity and the kernel's frame, whatever the place.
    const Case cases[] = {
        {false, SENSOR_PLACE_UNKNOWN, MATRIX_FROM_NOWHERE, SENSOR_FRAME_KERNEL},
        {false, SENSOR_PLACE_DISPLAY, MATRIX_FROM_SYSFS, SENSOR_FRAME_KERNEL},
        {true, SENSOR_PLACE_UNKNOWN, MATRIX_FROM_NOWHERE, SENSOR_FRAME_GRAVITY},
        {true, SENSOR_PLACE_BASE, MATRIX_FROM_SYSFS, SENSOR_FRAME_GRAVITY},
        {false, SENSOR_PLACE_DISPLAY, MATRIX_FROM_UDEV, SENSOR_FRAME_GRAVITY},
        {false, SENSOR_PLACE_UNKNOWN, MATRIX_FROM_UDEV, SENSOR_FRAME_GRAVITY},
        {true, SENSOR_PLACE_DISPLAY, MATRIX_FROM_UDEV, SENSOR_FRAME_GRAVITY},
        {false, SENSOR_PLACE_BASE, MATRIX_FROM_UDEV, SENSOR_FRAME_GRAVITY_CLOSED_LID},
        {true, SENSOR_PLACE_BASE, MATRIX_FROM_UDEV, SENSOR_FRAME_GRAVITY_CLOSED_LID},
        {true, SENSOR_PLACE_DISPLAY, MATRIX_FROM_VARIABLE, SENSOR_FRAME_KERNEL},
        {false, SENSOR_PLACE_BASE, MATRIX_FROM_VARIABLE, SENSOR_FRAME_KERNEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.hub) + " " + std::to_string(c.place) + " " + std::to_string(c.origin));
        EXPECT_EQ(c.frame, IioFrame(c.hub, c.place, c.origin));
    }
    // The name must match as a whole: the longer "accel_3d_2" begins with the hub's name but is
    // not taken for one.
    EXPECT_TRUE(IsHidSensorHub("accel_3d\n"));
    EXPECT_FALSE(IsHidSensorHub("accel_3d_2\n"));
    EXPECT_FALSE(IsHidSensorHub("cros-ec-accel\n"));
}

// Each frame's reading of one pose, the right side lower and the display
// upright, comes to the same machine axes.
TEST(IioLookupsTest, EveryFrameComesToTheMachinesAxes)
{
    struct Case {
        const char *name;
        SensorFrame frame;
        double in[3];
        bool display;
        double rest[3];         // the display's reading at rest, kernel's frame
    };
    // A reading of 1 g along z is a sensor lying flat, which needs no turn about the hinge; the
    // sensors in the base go through the same steps with it.
    const double noTurn[3] = {0, 0, 1};
    // The hub's readings are the chip's with the signs reversed, because gravity points opposite
    // to the force that holds the machine up. The closed-lid frame reverses x but keeps z: (0.3,
    // 0, 0.95) stands for (-0.3, 0, 0.95). In the machine's axes a sensor x of -0.3 then appears
    // as Y = 0.3.
    const Case cases[] = {
        {"a chip in the base", SENSOR_FRAME_KERNEL, {-0.3, 0.0, 0.95}, false, {0, 0, 1}},
        {"a hub in the base", SENSOR_FRAME_GRAVITY, {0.3, 0.0, -0.95}, false, {0, 0, 1}},
        {"udev's base", SENSOR_FRAME_GRAVITY_CLOSED_LID, {0.3, 0.0, 0.95}, false, {0, 0, 1}},
        {"a chip in an upright display", SENSOR_FRAME_KERNEL, {-0.3, 0.95, 0.0}, true, {0, 1, 0}},
        {"a hub in an upright display", SENSOR_FRAME_GRAVITY, {0.3, -0.95, 0.0}, true, {0, 1, 0}},
        // Reclined by 30 degrees: rest (0, cos 30, sin 30).
        {"a chip in a reclined display", SENSOR_FRAME_KERNEL, {-0.3, 0.8227, 0.475}, true, {0, 0.866, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double force[3];
        // The order matters: the reading is brought to the kernel's frame first, since the rest
        // position that gives the hinge's turn is already in that frame. For the reclined display,
        // y = 0.8227 and z = 0.475 combine to 0.8227 * 0.866 + 0.475 * 0.5 = 0.95 on the machine's
        // Z, and cancel out on its X.
        ToKernelFrame(c.frame, c.in, force);
        double turn[2];
        HingeTurn(c.display ? c.rest : noTurn, turn);
        double machine[3];
        MachineAxes(force, turn, machine);
        EXPECT_NEAR(0.0, machine[0], 0.001) << "X";
        EXPECT_NEAR(0.3, machine[1], 0.001) << "Y";
        EXPECT_NEAR(0.95, machine[2], 0.001) << "Z";
    }
    // Lying on its side, a display tells no hinge: no turn.
    const double side[3] = {1.0, 0.1, 0.1};
    double turn[2];
    HingeTurn(side, turn);
    // The pair (1, 0) is the turn that changes nothing. Here y and z together hold only about 0.14
    // g of the reading, too little to take an angle from, so a fixed answer is expected and
    // compared exactly.
    EXPECT_EQ(1.0, turn[0]);
    EXPECT_EQ(0.0, turn[1]);
}

TEST(UdevDataTest, DeviceNumbersAsTheDevFileHoldsThem)
{
    struct Case {
        const char *text;
        bool good;
        DWORD major, minor;
    };
    // The limits are those of Linux device numbers, 12 bits for the major (up to 4095) and 20 bits
    // for the minor (up to 1048575). The syntax is stricter than for sysfs integers: no sign and
    // no blanks, with a single newline allowed at the end.
    const Case cases[] = {
        {"243:1\n", true, 243, 1},
        {"0:0", true, 0, 0},
        {"4095:1048575\n", true, 4095, 1048575},
        {"4096:1\n", false, 0, 0},
        {"1:1048576\n", false, 0, 0},
        {"99999999999:1\n", false, 0, 0},
        {"243-1\n", false, 0, 0},
        {"243:\n", false, 0, 0},
        {":1\n", false, 0, 0},
        {"-243:1\n", false, 0, 0},
        {"243:1 \n", false, 0, 0},
        {"243:1\n\n", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        DWORD major = 7;
        DWORD minor = 7;
        EXPECT_EQ(c.good, ParseDeviceNumber(c.text, &major, &minor) != FALSE);
        // Both numbers must keep their 7 on a refusal. That matters for "243:", where the major is
        // readable before the missing minor makes the text invalid.
        EXPECT_EQ(c.good ? c.major : 7, major);
        EXPECT_EQ(c.good ? c.minor : 7, minor);
    }
}

TEST(UdevDataTest, PropertiesAreTheFirstELineOfTheirName)
{
    const std::string record = "I:5322113\nE:ID_PATH=platform-80860F41:04\nE:ACCEL_MOUNT_MATRIX=0, -1, 0; 1, 0, 0; "
                               "0, 0, 1\nG:systemd\nE:ACCEL_LOCATION=base\nE:ACCEL_LOCATION=display\nV:1\n";
    struct Case {
        const char *name;
        std::string data;
        bool found;
        const char *value;
        DWORD capacity;
    };
    // The name must match up to the "=", so ACCEL does not find ACCEL_LOCATION. The capacity
    // includes the terminating zero: "basement" has 8 characters and fits in 9, while "base" does
    // not fit in 4 and counts as not found instead of being cut. A zero byte inside the value
    // refuses it, but zero bytes on an earlier line do not end the search. Those two rows give
    // their length explicitly because a plain literal would end at the first zero.
    const Case cases[] = {
        {"ACCEL_MOUNT_MATRIX", record, true, "0, -1, 0; 1, 0, 0; 0, 0, 1", 256},
        {"ACCEL_LOCATION", record, true, "base", 256},
        {"ACCEL", record, false, "", 256},
        {"ID_PATH", record, true, "platform-80860F41:04", 256},
        {"ACCEL_LOCATION", "E:ACCEL_LOCATION=base", true, "base", 256},
        {"ACCEL_LOCATION", "E:ACCEL_LOCATION=", true, "", 256},
        {"ACCEL_LOCATION", "E:ACCEL_LOCATION=base", false, "", 4},
        {"ACCEL_LOCATION", "E:ACCEL_LOCATION=basement", true, "basement", 9},
        {"ACCEL_LOCATION", "ACCEL_LOCATION=base\nE: ACCEL_LOCATION=base\nS:ACCEL_LOCATION=base\n", false, "", 256},
        {"ACCEL_LOCATION", "E:ACCEL_LOCATIONS=base\nE:ACCEL_LOCATION\n", false, "", 256},
        {"ACCEL_LOCATION", std::string("E:ACCEL_LOCATION=ba\0se\n", 23), false, "", 256},
        {"ACCEL_LOCATION", std::string("\0\0\nE:ACCEL_LOCATION=lid\n", 24), true, "lid", 256},
        {"ACCEL_LOCATION", "", false, "", 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + std::string(" in \"") + c.data + "\"");
        char value[256] = "unchanged";
        // The data goes in as a pointer and a size, so the last line may end without a newline and
        // zero bytes can be part of it.
        EXPECT_EQ(c.found, FindUdevProperty(c.data.data(), static_cast<DWORD>(c.data.size()), c.name, value,
                                            c.capacity) != FALSE);
        EXPECT_EQ(c.found ? c.value : "unchanged", std::string(value));
    }
}

TEST(LinuxSourcesTest, TheMountMatrixTurnsTheSensorsAxesRowByRow)
{
    // The matrix is not symmetric, so swapping rows and columns would be noticed: by rows the
    // first result is 1 * -0.25 = -0.25, by columns it would be -1 * -0.25 = 0.25. The 2 in the
    // last row shows that the rows are applied without being scaled to unit length.
    const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 2};
    const double in[3] = {0.5, -0.25, 1.0};
    double out[3];
    ApplyMountMatrix(matrix, in, out);
    EXPECT_DOUBLE_EQ(-0.25, out[0]);
    EXPECT_DOUBLE_EQ(-0.5, out[1]);
    EXPECT_DOUBLE_EQ(2.0, out[2]);
}

// ---- Slow devices ----

// Each reading reads the axes in turn and stops after the first read that
// waited, once every axis has a value; the next starts after it.
TEST(SlowDevicesTest, AReadingWaitsOnceAndTheNextStartsWhereItStopped)
{
    struct Read {
        int axis;
        bool waited;
    };
    struct Case {
        const char *name;
        int count;
        std::vector<std::vector<Read>> readings;    // the axes read, in order, reading by reading
    };
    // In "only y waits" the first reading goes on to z after the wait because z has no value yet.
    // The second reads x, stops at y, and leaves z with its older value. The third therefore
    // begins at z, goes round to x and stops at y again, so an axis behind a waiting one still
    // gets its turn.
    const Case cases[] = {
        {"a fast device: every axis every time", 3,
         {{{0, false}, {1, false}, {2, false}}, {{0, false}, {1, false}, {2, false}}}},
        {"every read waits: all at first, then one a reading in turn", 3,
         {{{0, true}, {1, true}, {2, true}}, {{0, true}}, {{1, true}}, {{2, true}}, {{0, true}}}},
        {"only y waits", 3,
         {{{0, false}, {1, true}, {2, false}}, {{0, false}, {1, true}}, {{2, false}, {0, false}, {1, true}}}},
        {"a wait goes by: the next reading starts after it and reads all", 3,
         {{{0, false}, {1, false}, {2, false}}, {{0, false}, {1, true}}, {{2, false}, {0, false}, {1, false}}}},
        {"two axes", 2, {{{0, true}, {1, true}}, {{0, true}}, {{1, false}, {0, true}}, {{1, true}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One round serves all the readings of a case, since where a reading starts depends on
        // where the one before it stopped.
        AxisRound round;
        StartAxisRounds(&round, c.count);
        for (size_t r = 0; r < c.readings.size(); r++) {
            SCOPED_TRACE("reading " + std::to_string(r));
            const std::vector<Read> &reads = c.readings[r];
            int axis = FirstAxisOfReading(&round);
            for (size_t i = 0; i < reads.size(); i++) {
                // This has to stop the test, because after one wrong axis the remaining reads
                // would no longer line up with the table.
                ASSERT_EQ(reads[i].axis, axis) << "read " << i;
                axis = NextAxisOfReading(&round, axis, reads[i].waited);
            }
            EXPECT_EQ(-1, axis) << "the reading is complete";
        }
    }
}

TEST(SlowDevicesTest, TheRateFromItsFileAndTheRateToRaiseItTo)
{
    // Fractions are dropped, so 12.5 becomes 12, but a positive rate below one is raised to 1 to
    // keep it apart from 0, which stands for no usable rate. Rates above 1000 are capped there.
    const struct {
        double value;
        DWORD rate;
    } rates[] = {{0.0, 0}, {-5.0, 0}, {0.781, 1}, {1.0, 1}, {12.5, 12}, {400.0, 400}, {5000.0, 1000}};
    for (const auto &c : rates)
        EXPECT_EQ(c.rate, DeviceRateFrom(c.value)) << c.value;

    struct Case {
        const char *available;
        bool good;
        double rate;
    };
    // With a wish of 10 the lowest rate that reaches it is taken, in whatever order the list is
    // written: 12.5 from the first row, 10 from the second. If none reaches it the highest is
    // taken, as with 5. One entry that is no number, too long, or not above zero refuses the list,
    // even when a good rate such as 50 stands beside it.
    const Case cases[] = {
        {"0.781000 1.563000 3.125000 6.250000 12.500000 25 50 100\n", true, 12.5},
        {"100 50 25 12.5 10\n", true, 10.0},
        {"1 2 5\n", true, 5.0},
        {"\t1\t20 \n", true, 20.0},
        {"", false, 0.0},
        {"\n", false, 0.0},
        {"1 fast 50\n", false, 0.0},
        {"0 50\n", false, 0.0},
        {"-10 50\n", false, 0.0},
        {"1 1234567890123456789012345678901234567890\n", false, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.available + "\"");
        double rate = -1.0;
        EXPECT_EQ(c.good, ChooseRaisedRate(c.available, 10.0, &rate) != FALSE);
        EXPECT_DOUBLE_EQ(c.good ? c.rate : -1.0, rate);
    }

    // The advice's two lines, as the description carries them.
    const struct {
        // The expected text holds a backslash followed by an n, not a real newline, so both advice
        // lines stay within one line of the description. The rate is printed without needless
        // decimals, 10 but 12.5, as it becomes part of a command. A device already at the rate to
        // raise to gets no advice at all.
        DWORD rateHz;
        double raiseTo;
        const char *lines;
    } advices[] = {
        {10, 10.0, ""},
        {2, 12.5,
         "advice: This device's sampling rate is 2 Hz, too low. This command raises it until the machine restarts "
         "(a udev rule keeps it, see docs/bridges.md): echo 12.5 | sudo tee /sys/x/sampling_frequency\\n"
         "advice key: linux-raise-rate; rate=2; to=12.5; file=/sys/x/sampling_frequency\\n"},
        {0, 10.0,
         "advice: This device's sampling rate is 0 Hz, too low. This command raises it until the machine restarts "
         "(a udev rule keeps it, see docs/bridges.md): echo 10 | sudo tee /sys/x/sampling_frequency\\n"
         "advice key: linux-raise-rate; rate=0; to=10; file=/sys/x/sampling_frequency\\n"},
    };
    for (const auto &row : advices) {
        SCOPED_TRACE(row.rateHz);
        BridgeAdvice advice;
        FormatRateAdvice(row.rateHz, L"/sys/x/sampling_frequency", row.raiseTo, &advice);
        // The buffer starts as an empty string because the first row expects no text to be added.
        wchar_t lines[BRIDGE_DESCRIPTION_LENGTH] = L"";
        AddBridgeAdviceLines(&advice, lines, BRIDGE_DESCRIPTION_LENGTH);
        EXPECT_EQ(row.lines, Narrow(lines));
    }
}

}  // namespace
