// The Linux bridge loaded from the build, on fake sysfs trees: every source to its
// records, bad input to one diagnostic and 0, stalls, removal, the sampler's life.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bridge_axes.h"
#include "bridge_interface.h"
#include "iio_lookups.h"
#include "linux_files.h"
#include "linux_sources.h"
#include "slow_devices.h"
#include "support/debug_output.h"
#include "fake_sysfs.h"
#include "support/test_support.h"
#include "sysfs_values.h"
#include "udev_record.h"

namespace {

const wchar_t BRIDGE_FILE[] = L"SensorBridgeLinux.dll";
// How long a change takes to show, as a loaded machine may take it.
const DWORD EFFECT_BOUND_MS = 15000;

// ---- The bridge itself ----

struct Bridge {
    // The loaded library and its two entries, or three NULLs. The handle stands for one reference
    // to the module, which UnloadBridge gives back; it then resets the struct, so a second call
    // finds nothing to free.
    HMODULE module = NULL;
    PFN_GET_ACCELEROMETER_DATA sample = NULL;
    PFN_TAMBRILO_SENSOR_DESCRIBE describe = NULL;
};

::testing::AssertionResult LoadBridge(Bridge *bridge)
{
    ::testing::AssertionResult loaded =
        LoadSensorLibrary(BesideThisProgram(BRIDGE_FILE).c_str(), &bridge->module, &bridge->sample);
    if (!loaded)
        return loaded;
    bridge->describe = LibraryEntry<PFN_TAMBRILO_SENSOR_DESCRIBE>(bridge->module, SENSOR_DESCRIBE_EXPORT_NAME);
    // The handle stays in the struct on this failure, so that TearDown can still free the library.
    if (bridge->describe == NULL)
        return ::testing::AssertionFailure() << "the bridge lacks " << SENSOR_DESCRIBE_EXPORT_NAME;
    return ::testing::AssertionSuccess();
}

bool Loaded()
{
    // GetModuleHandleW takes no reference, so asking again and again does not itself keep the
    // library loaded.
    return GetModuleHandleW(BRIDGE_FILE) != NULL;
}

// FreeLibrary, then the module must be gone within 1.5 s.
// Frees the bridge and waits for it to unload: within `bound` ms, which is
// the sampler's second without calls and a margin. Only the test of the
// sampler's life holds it to the program's 1.5 s; between the cases of a
// table a loaded machine may take longer.
::testing::AssertionResult UnloadBridge(Bridge *bridge, DWORD bound = EFFECT_BOUND_MS)
{
    // Lets TearDown call this in every state: after a skipped SetUp, a failed load, or a test that
    // has unloaded the bridge itself.
    if (bridge->module == NULL)
        return ::testing::AssertionSuccess();
    // Gives up the test's own reference. A running sampler keeps the module mapped until it ends,
    // so the unload has to be waited for.
    FreeLibrary(bridge->module);
    *bridge = Bridge();
    DWORD start = GetTickCount();
    while (Loaded()) {
        // The difference of two tick counts is right even when the counter wraps round between
        // them, as unsigned subtraction wraps too. Comparing with a precomputed end time would not
        // be.
        if (GetTickCount() - start > bound)
            return ::testing::AssertionFailure() << "the bridge is still loaded " << bound << " ms after FreeLibrary";
        Sleep(10);
    }
    return ::testing::AssertionSuccess() << "unloaded after " << GetTickCount() - start << " ms";
}

std::string Description(const Bridge &bridge)
{
    wchar_t text[BRIDGE_DESCRIPTION_LENGTH] = L"";
    bridge.describe(text, BRIDGE_DESCRIPTION_LENGTH);
    return Narrow(text);
}

std::string Show(const SensorRecord &r)
{
    // wsprintfA is not told the buffer's size, so the buffer must hold the longest text: 53 fixed
    // characters and up to 45 of digits and signs. Adding a field means counting again.
    char text[160];
    wsprintfA(text, "state %ld raw (%u, %u) average (%u, %u) temperature %d zero-g (%u, %u)", r.PresentState,
              r.LatestRawAccelDataX, r.LatestRawAccelDataY, r.LatestAccelDataX, r.LatestAccelDataY, r.Temperature,
              r.LatestZeroG_X, r.LatestZeroG_Y);
    return text;
}

struct Expected {
    WORD x, y;                  // raw and averaged alike: the files hold still
    signed char temperature;
    WORD zeroX, zeroY;
};

SensorRecord Record(const Expected &e)
{
    // Starts all zero, so the expected record has motion state 0 and zeros in its unused bytes.
    // Comparisons by memcmp depend on that.
    SensorRecord r = {};
    r.LatestRawAccelDataX = r.LatestAccelDataX = e.x;
    r.LatestRawAccelDataY = r.LatestAccelDataY = e.y;
    r.Temperature = e.temperature;
    r.LatestZeroG_X = e.zeroX;
    r.LatestZeroG_Y = e.zeroY;
    return r;
}

// Calls as a program does, every 10 ms, until a call returns that record.
::testing::AssertionResult ComesToShow(const Bridge &bridge, const Expected &e, DWORD bound = EFFECT_BOUND_MS)
{
    SensorRecord wanted = Record(e);
    SensorRecord last = {};
    LONG result = 0;
    DWORD start = GetTickCount();
    do {
        result = bridge.sample(&last);
        if (result != 0 && memcmp(&last, &wanted, sizeof(last)) == 0)
            return ::testing::AssertionSuccess();
        Sleep(10);
    } while (GetTickCount() - start < bound);
    return ::testing::AssertionFailure() << "wanted " << Show(wanted) << "; last result " << result << ": "
                                         << Show(last) << "\n" << Description(bridge);
}

// What the bridge said since the last look; GoogleTest says its failures the
// same way, and they are left out.
std::vector<std::string> BridgeDiagnostics()
{
    std::vector<std::string> said;
    // Taking the output empties the store, so each call returns what was said since the one
    // before.
    for (const std::string &text : TakeDebugOutput()) {
        // 19 is the length of the prefix "SensorBridgeLinux: ". The bad-input test cuts off the
        // same 19 characters.
        if (text.compare(0, 19, "SensorBridgeLinux: ") == 0)
            said.push_back(text);
    }
    return said;
}

// The bytes are a std::string, not a C string, because some cases put a NUL byte into a file.
struct TreeFile {
    std::string path;               // from the tree's root
    std::string bytes;
};

using Variables = std::vector<std::pair<const wchar_t *, const wchar_t *>>;

// The variables that the bridge reads; each test sets its own.
const wchar_t *const BRIDGE_VARIABLES[] = {SYSFS_ROOT_VARIABLE, SENSOR_SOURCE_VARIABLE, MOUNT_MATRIX_VARIABLE,
                                           BRIDGE_AXES_VARIABLE};

void ClearBridgeVariables()
{
    // A NULL value removes the variable. An empty value would leave it present, which is a
    // different input for the bridge.
    for (const wchar_t *name : BRIDGE_VARIABLES)
        SetEnvironmentVariableW(name, NULL);
}

// Holds what one test needs: the loaded bridge, its trees and the number of threads before the
// load. SetUp clears the environment and checks that no bridge is loaded; the test then calls
// Tree, LoadBridge and sample in that order. TearDown undoes it all, also after a failed
// assertion.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test's body, but GoogleTest still runs TearDown. That is
        // harmless, as there is no bridge to free and no tree to remove.
        if (!RunningUnderWine())
            GTEST_SKIP() << "reads fake Linux trees through Wine; run it through tools/test.sh";
        if (capturesDebugOutput) {
            ASSERT_TRUE(StartDebugOutputCapture());
        }
        ClearBridgeVariables();
        // Loading a library that is still there would only add a reference to it. The test would
        // then run on the earlier test's state and settings.
        ASSERT_FALSE(Loaded()) << "an earlier test left the bridge loaded";
        threadsBefore = ThreadsOfProcess(GetCurrentProcessId());
        // Drops what was said before this test, so that it cannot count as one of its diagnostics.
        if (capturesDebugOutput)
            TakeDebugOutput();
    }

    void TearDown() override
    {
        // Unloaded first, because the sampler may still be reading files in the trees. An
        // expectation, not an assertion: a bridge that does not leave must not keep the variables
        // and trees from being cleaned up.
        EXPECT_TRUE(UnloadBridge(&bridge));
        ClearBridgeVariables();
        for (const FakeTree &tree : trees)
            RemoveTreePath(tree, "");
        trees.clear();
    }

    // A fresh tree with those files, and the root variable naming it.
    const FakeTree &Tree(const std::vector<TreeFile> &files)
    {
        // Growing the vector can move its elements, so a reference from an earlier call may dangle
        // after this one. The tables take the reference anew for each case. Trees pile up until
        // TearDown removes them all.
        trees.emplace_back();
        FakeTree &tree = trees.back();
        if (!MakeFakeTree(&tree)) {
            // ADD_FAILURE and not an assertion, since GoogleTest's fatal assertions return without
            // a value and this method has to return a tree.
            ADD_FAILURE() << "no fake tree could be made";
            // Never the machine's own root.
            SetEnvironmentVariableW(SYSFS_ROOT_VARIABLE, L"/nonexistent-tambrilo-tree");
            return tree;
        }
        Write(tree, files);
        // Replaces any root set before. A case that wants another root has to set its variable
        // after this call.
        SetEnvironmentVariableW(SYSFS_ROOT_VARIABLE, TreeRoot(tree).c_str());
        return tree;
    }

    void Write(const FakeTree &tree, const std::vector<TreeFile> &files)
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const TreeFile &file : files)
            pairs.push_back({file.path, file.bytes});
        // The failure message names the first file, so the list must not be empty.
        EXPECT_TRUE(WriteTreeFiles(tree, pairs)) << files.size() << " files, the first " << files[0].path;
    }

    void Set(const Variables &variables)
    {
        for (const auto &variable : variables)
            SetEnvironmentVariableW(variable.first, variable.second);
    }

    Bridge bridge;
    std::vector<FakeTree> trees;
    // Counted before the library is loaded, so that a test can show that loading starts no thread
    // and unloading leaves none.
    DWORD threadsBefore = 0;
    // The capture of debug output is one for the prefix's server: the tests
    // that use it run one at a time.
    bool capturesDebugOutput = true;
};

// The devices' directories as seen from the tree's root. Each ends in a slash, so that a file name
// can simply be added.
const std::string HDAPS = "/sys/devices/platform/hdaps/";
const std::string APPLESMC = "/sys/devices/platform/applesmc.768/";
const std::string LIS3LV02D = "/sys/devices/platform/lis3lv02d/";
const std::string IIO0 = "/sys/bus/iio/devices/iio:device0/";
const std::string IIO1 = "/sys/bus/iio/devices/iio:device1/";

std::vector<TreeFile> HdapsTree()
{
    // The live counts, the counts at rest and the temperature. The rest differs from the centre of
    // 512 on both axes, so a bridge that ignored the file would show the wrong zero-g.
    return {{HDAPS + "position", "(498,530)\n"}, {HDAPS + "calibrate", "(500,520)\n"}, {HDAPS + "temp1", "41\n"}};
}

// 1 mg a step on every axis.
std::vector<TreeFile> IioDevice(const std::string &device, const char *x, const char *y, const char *z)
{
    // IIO scales are in m/s^2 a step, and a thousandth of 9.80665 m/s^2 is one mg. With it, a raw
    // value of 250 is 0.25 g.
    return {{device + "in_accel_x_raw", x}, {device + "in_accel_y_raw", y}, {device + "in_accel_z_raw", z},
            {device + "in_accel_scale", "0.009806650\n"}};
}

std::vector<TreeFile> Join(std::vector<TreeFile> a, const std::vector<TreeFile> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two IIO accelerometers: the display's first, then the keyboard half's, with
// a scale of its own for x (2 mg a step), an offset of 10 steps, a mount
// matrix that turns the sensor a quarter round, a temperature and a rate.
std::vector<TreeFile> TwoIioTree()
{
    // The second device's values come out round once offset and scale are applied in that order:
    // (240 + 10) * 2 mg is 0.5 g, (-260 + 10) * 1 mg is -0.25 g and (990 + 10) * 1 mg is 1 g. Its
    // temperature is 2000 * 10 = 20000 milli-degrees, or 20 degrees.
    return Join(Join({{IIO0 + "label", "accel-display\n"}}, IioDevice(IIO0, "100\n", "100\n", "1000\n")),
                Join(IioDevice(IIO1, "240\n", "-260\n", "990\n"),
                     {{IIO1 + "label", "accel-base\n"},
                      {IIO1 + "in_accel_x_scale", "0.019613300\n"},
                      {IIO1 + "in_accel_offset", "10\n"},
                      {IIO1 + "in_accel_mount_matrix", "0, 1, 0; -1, 0, 0; 0, 0, 1\n"},
                      {IIO1 + "in_temp_raw", "2000\n"},
                      {IIO1 + "in_temp_scale", "10\n"},
                      {IIO1 + "sampling_frequency", "100\n"}}));
}

struct Step {
    std::vector<TreeFile> files;    // written before the step
    Expected record;
};

// One source from its first reading through later changes. The first step's files stay empty,
// since the tree already holds what the first call reads. The described parts are looked up in the
// description at the end.
struct SourceCase {
    const char *name;
    Variables variables;
    std::vector<TreeFile> tree;
    std::vector<Step> steps;        // the first is what the first call returns
    std::vector<const char *> described;
};

// Records as 156 counts a g around 512 make them: 0.25 g is 551, 0.5 g 590,
// -0.25 g 473, -0.5 g 434. The machine's X is the sensor's y, its Y the
// sensor's -x, for all but hdaps, which counts on the machine's axes already.
TEST_F(BridgeTest, EachSourceGivesItsRecordsFromTheFirstCallOn)
{
    const SourceCase cases[] = {
        {"hdaps",
         {},
         HdapsTree(),
         {{{}, {498, 530, 41, 500, 520}}, {{{HDAPS + "position", "(470,560)\n"}}, {470, 560, 41, 500, 520}}},
         {"source: hdaps at ", "files: position, calibrate, temp1", "axes: x,y (default)", "rate: 20 Hz",
          "matrix: none", "last problem: none"}},
        {"hdaps with an inverted axis, shifted into range with its rest, and its own rate",
         {},
         {{HDAPS + "position", "(-498,530)\n"}, {HDAPS + "calibrate", "(-500,520)\n"}, {HDAPS + "temp1", "38\n"},
          {HDAPS + "sampling_rate", "50\n"}},
         {{{}, {526, 530, 38, 524, 520}}, {{{HDAPS + "position", "(-520,530)\n"}}, {504, 530, 38, 524, 520}}},
         {"files: position, calibrate, temp1, sampling_rate", "rate: 50 Hz"}},
        {"hdaps with its axes swapped and X inverted",
         {{BRIDGE_AXES_VARIABLE, L"-y,x"}},
         HdapsTree(),
         {{{}, {494, 498, 41, 504, 500}}},
         {"axes: -y,x (TAMBRILO_SENSOR_AXES)"}},
        {"hdaps at the limits of the record's fields",
         {},
         {{HDAPS + "position", "(2147483647,-2147483648)\n"}, {HDAPS + "calibrate", "(2147483647,-2147483648)\n"},
          {HDAPS + "temp1", "300\n"}},
         {{{}, {65535, 0, 127, 65535, 0}}, {{{HDAPS + "temp1", "-300\n"}}, {65535, 0, -128, 65535, 0}}},
         {}},
        {"applesmc: 256 a g, with its rest and temperature",
         {},
         {{APPLESMC + "position", "(128,-64,256)\n"}, {APPLESMC + "calibrate", "(8,-8)\n"},
          {APPLESMC + "temp1_input", "45250\n"}},
         {{{}, {473, 434, 45, 507, 507}}, {{{APPLESMC + "position", "(0,0,256)\n"}}, {512, 512, 45, 507, 507}}},
         {"source: applesmc", "files: position, calibrate, temp1_input"}},
        {"lis3lv02d: mg, no temperature, its rate held to 100",
         {},
         {{LIS3LV02D + "position", "(-500,250,1000)\n"}, {LIS3LV02D + "rate", "400\n"}},
         {{{}, {551, 590, 0, 512, 512}}, {{{LIS3LV02D + "position", "(250,-500,1000)\n"}}, {434, 473, 0, 512, 512}}},
         {"source: lis3lv02d", "rate: 100 Hz"}},
        {"one IIO accelerometer",
         {},
         IioDevice(IIO0, "-500\n", "250\n", "1000\n"),
         {{{}, {551, 590, 0, 512, 512}}, {{{IIO0 + "in_accel_x_raw", "0\n"}, {IIO0 + "in_accel_y_raw", "0\n"}},
                                          {512, 512, 0, 512, 512}}},
         {"source: iio:device0 at ", "files: in_accel_x_raw, in_accel_y_raw, in_accel_z_raw, in_accel_scale",
          "rate: 50 Hz", "matrix: none"}},
        {"the keyboard half's IIO accelerometer, turned by its mount matrix",
         {},
         TwoIioTree(),
         // Sensor (0.5, -0.25, 1) g, turned to (-0.25, -0.5, 1); 20 degrees.
         {{{}, {434, 551, 20, 512, 512}}},
         {"source: iio:device1 (accel-base) at ",
          "files: in_accel_x_raw, in_accel_y_raw, in_accel_z_raw, sampling_frequency, in_accel_mount_matrix, "
          "in_accel_x_scale, in_accel_offset, in_accel_scale, in_temp_raw, in_temp_scale",
          "matrix: 0, 1, 0; -1, 0, 0; 0, 0, 1 (in_accel_mount_matrix)",
          "rate: 100 Hz"}},
        {"the display's IIO accelerometer by name, its matrix and axes from the environment",
         {{SENSOR_SOURCE_VARIABLE, L"iio:device0"},
          {MOUNT_MATRIX_VARIABLE, L"-1, 0, 0; 0, -1, 0; 0, 0, 1"},
          {BRIDGE_AXES_VARIABLE, L"y,-x"}},
         TwoIioTree(),
         // Sensor (0.1, 0.1, 1) g, turned to (-0.1, -0.1, 1): a display's,
         // taken onto the base by this first reading: X 512, Y 528, then mapped.
         {{{}, {528, 512, 0, 512, 512}}},
         {"source: iio:device0 (accel-display)",
          "matrix: -1, 0, 0; 0, -1, 0; 0, 0, 1 (TAMBRILO_ACCEL_MOUNT_MATRIX)", "axes: y,-x"}},
        {"IIO devices that give their place as a location",
         {},
         Join(Join({{IIO0 + "location", "lid\n"}}, IioDevice(IIO0, "100\n", "100\n", "1000\n")),
              Join({{IIO1 + "location", "base\n"}}, IioDevice(IIO1, "0\n", "0\n", "1000\n"))),
         {{{}, {512, 512, 0, 512, 512}}},
         {"source: iio:device1 (accel-base)"}},
        {"IIO at the limits, with its temperature in milli-degrees",
         {},
         {{IIO0 + "in_accel_x_raw", "2147483647\n"}, {IIO0 + "in_accel_y_raw", "2147483647\n"},
          {IIO0 + "in_accel_z_raw", "-2147483648\n"}, {IIO0 + "in_accel_scale", "1\n"},
          {IIO0 + "in_temp_input", "200000\n"}},
         {{{}, {65535, 0, 127, 512, 512}}, {{{IIO0 + "in_temp_input", "-200000\n"}}, {65535, 0, -128, 512, 512}}},
         {"in_temp_input"}},
        {"an IIO device that gives 0 Hz, read at the sampler's lowest rate",
         {},
         Join(IioDevice(IIO0, "-500\n", "250\n", "1000\n"), {{IIO0 + "sampling_frequency", "0\n"}}),
         {{{}, {551, 590, 0, 512, 512}}, {{{IIO0 + "in_accel_x_raw", "0\n"}}, {551, 512, 0, 512, 512}}},
         {"rate: 10 Hz (the device gives no rate); a reading counts for 500 ms",
          "advice: This device's sampling rate is 0 Hz, too low.", "echo 10 | sudo tee ",
          "/iio:device0/sampling_frequency"}},
        {"hdaps before IIO when both are there",
         {},
         Join(HdapsTree(), IioDevice(IIO0, "-500\n", "250\n", "1000\n")),
         {{{}, {498, 530, 41, 500, 520}}},
         {"source: hdaps"}},
        {"IIO when asked for, hdaps there too",
         {{SENSOR_SOURCE_VARIABLE, L"iio"}},
         Join(HdapsTree(), IioDevice(IIO0, "-500\n", "250\n", "1000\n")),
         {{{}, {551, 590, 0, 512, 512}}},
         {"source: iio:device0"}},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(c.name);
        ClearBridgeVariables();
        Set(c.variables);
        const FakeTree &tree = Tree(c.tree);
        ASSERT_TRUE(LoadBridge(&bridge));
        SensorRecord record;
        FillMemory(&record, sizeof(record), 0xCD);
        EXPECT_EQ(1, bridge.sample(&record)) << Description(bridge);
        SensorRecord first = Record(c.steps[0].record);
        EXPECT_EQ(Show(first), Show(record));
        EXPECT_EQ(0, memcmp(&first, &record, sizeof(record))) << "every byte, the unused ones too";
        for (size_t i = 1; i < c.steps.size(); i++) {
            SCOPED_TRACE("step " + std::to_string(i));
            Write(tree, c.steps[i].files);
            EXPECT_TRUE(ComesToShow(bridge, c.steps[i].record));
        }
        std::string described = Description(bridge);
        for (const char *part : c.described)
            EXPECT_NE(std::string::npos, described.find(part)) << "\"" << part << "\" in\n" << described;
        std::vector<std::string> said = BridgeDiagnostics();
        EXPECT_TRUE(said.empty()) << said.size() << " diagnostics, the first: " << (said.empty() ? "" : said[0]);
        EXPECT_TRUE(UnloadBridge(&bridge));
    }
}

// What each source can know, as its description's capability lines say it:
// whether it has a temperature, its step in the record's counts (156 a g),
// and whether a still machine's readings must move by its noise.
TEST_F(BridgeTest, EachSourceSaysWhatItCanKnow)
{
    const struct {
        const char *name;
        std::vector<TreeFile> tree;
        const char *lines;          // NULL: none, as no source was opened
    } cases[] = {
        {"hdaps: its own counts, noise and a temperature", HdapsTree(),
         "temperature: given\\nresolution: 1\\nat rest: noisy\\n"},
        {"hdaps without its temperature file",
         {{HDAPS + "position", "(498,530)\n"}, {HDAPS + "calibrate", "(500,520)\n"}},
         "temperature: none\\nresolution: 1\\nat rest: noisy\\n"},
        {"applesmc: 256 a g",
         {{APPLESMC + "position", "(0,0,256)\n"}, {APPLESMC + "temp1_input", "45250\n"}},
         "temperature: given\\nresolution: 0.609\\nat rest: may hold still\\n"},
        {"lis3lv02d: mg", {{LIS3LV02D + "position", "(0,0,1000)\n"}},
         "temperature: none\\nresolution: 0.156\\nat rest: may hold still\\n"},
        {"a MEMS chip of 1 mg a step, its noise below a count", IioDevice(IIO0, "0\n", "0\n", "1000\n"),
         "temperature: none\\nresolution: 0.156\\nat rest: may hold still\\n"},
        {"a MEMS chip of 18 mg a step, with a temperature",
         {{IIO0 + "in_accel_x_raw", "0\n"}, {IIO0 + "in_accel_y_raw", "0\n"}, {IIO0 + "in_accel_z_raw", "56\n"},
          {IIO0 + "in_accel_scale", "0.17651970\n"}, {IIO0 + "in_temp_input", "30000\n"}},
         "temperature: given\\nresolution: 2.808\\nat rest: noisy\\n"},
        {"a HID sensor hub, which reports only changes",
         Join(IioDevice(IIO0, "0\n", "0\n", "-1000\n"), {{IIO0 + "name", "accel_3d\n"}}),
         "temperature: none\\nresolution: 0.156\\nat rest: may hold still\\n"},
        {"the display's MEMS chip, by its label",
         Join(IioDevice(IIO0, "0\n", "0\n", "1000\n"), {{IIO0 + "label", "accel-display\n"}}),
         "temperature: none\\nresolution: 0.156\\nat rest: may hold still\\nlocation: display (the window follows "
         "the lid, whose front-back tilt changes with the hinge's angle)\\n"},
        {"the base's MEMS chip, by udev",
         Join(IioDevice(IIO0, "0\n", "0\n", "1000\n"),
              {{IIO0 + "dev", "243:1\n"}, {"/run/udev/data/c243:1", "E:ACCEL_LOCATION=base\n"}}),
         "temperature: none\\nresolution: 0.156\\nat rest: may hold still\\nlocation: base\\n"},
        {"no accelerometer", {{"/sys/devices/platform/other/position", "(1,2)\n"}}, NULL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree(c.tree);
        ASSERT_TRUE(LoadBridge(&bridge));
        SensorRecord record;
        bridge.sample(&record);
        std::string described = Description(bridge);
        if (c.lines == NULL) {
            EXPECT_EQ(std::string::npos, described.find("temperature: ")) << described;
            EXPECT_EQ(std::string::npos, described.find("resolution: ")) << described;
            EXPECT_EQ(std::string::npos, described.find("at rest: ")) << described;
        } else {
            // After the source's lines, before the sampler's.
            EXPECT_NE(std::string::npos, described.find(std::string("\\n") + c.lines + "axes: ")) << described;
        }
        EXPECT_TRUE(UnloadBridge(&bridge));
        BridgeDiagnostics();
    }
}

// ---- Each source's frame ----

// The poses of the machine, as the specific force in its base: at rest on a
// level desk, its right side lower by 0.3 g, its front edge lower by 0.2 g.
struct Pose {
    const char *name;
    double force[3];
    // Counts relative to the rest, at 156 a g: 0.3 * 156 = 46.8 gives 47 on Y, and 0.2 * 156 =
    // 31.2 gives 31 on X.
    int x, y;                   // the calibrated X and Y that the program must show
};
// Each force has length 1, as on a machine held still: the third part is the root of 1 - 0.09 or
// of 1 - 0.04. The rest must stay first, because the frame tests start from POSES[0].
const Pose POSES[] = {
    {"at rest", {0.0, 0.0, 1.0}, 0, 0},
    {"right side lower by 0.3 g", {-0.3, 0.0, 0.953939}, 0, 47},
    {"front edge lower by 0.2 g", {0.0, 0.2, 0.979796}, 31, 0},
};

// The values are also indices into KIND_NAMES and into the driver names in KindTree, so a new kind
// needs an entry at the same position in both.
enum SensorKind {
    MEMS_CHIP,                  // a chip's kernel driver: the specific force, no place
    HID_HUB,                    // accel_3d: gravity, as the hub reports it
    CROS_EC_BASE,               // the specific force, in the base, its location "base"
    CROS_EC_DISPLAY,            // the specific force on the display's axes, its location "lid"
};

// FollowsEveryMatrix counts from NO_MATRIX to VARIABLE_MATRIX, and MATRIX_NAMES is indexed by
// these values. A new source belongs between those two, with its name in the same place.
enum MatrixSource {
    NO_MATRIX,
    SYSFS_MATRIX,               // the device's own file turns the chip onto the machine
    UDEV_MATRIX,                // udev's leaves the reading as the desktops read it: gravity
    VARIABLE_MATRIX,            // the user's gives the kernel's frame
};

struct KindCase {
    SensorKind kind;
    MatrixSource matrix;
};

using Vector = std::array<double, 3>;

// What the sensor reads, before any matrix, in the pose: the display upright.
Vector Native(SensorKind kind, const Vector &f)
{
    switch (kind) {
    case HID_HUB:
        return {-f[0], -f[1], -f[2]};
    case CROS_EC_DISPLAY:
        // In an upright display the sensor's y points where the base's z does, and its z points
        // against the base's y. The rest (0, 0, 1) reads as (0, 1, 0), and the lowered front edge
        // (0, 0.2, 0.98) as (0, 0.98, -0.2).
        return {f[0], f[2], -f[1]};
    default:
        return f;
    }
}

// The matrix of each source, as a text and as numbers, row by row.
struct Matrix {
    // The text goes to the bridge and the numbers undo it in Raw, so the two must say the same.
    const char *text;
    double m[9];
};
const Matrix QUARTER = {"0, 1, 0; -1, 0, 0; 0, 0, 1", {0, 1, 0, -1, 0, 0, 0, 0, 1}};
// The opposite turn to QUARTER, so a bridge that mixed up rows and columns would fail.
// FollowsEveryMatrix repeats this text as a wide string for the variable; both have to change
// together.
const Matrix OTHER_QUARTER = {"0, -1, 0; 1, 0, 0; 0, 0, 1", {0, -1, 0, 1, 0, 0, 0, 0, 1}};
const Matrix UPSIDE_DOWN = {"1, 0, 0; 0, -1, 0; 0, 0, -1", {1, 0, 0, 0, -1, 0, 0, 0, -1}};
// udev's for the cros-ec sensors.
const Matrix CROS_EC_DISPLAY_UDEV = {"-1, 0, 0; 0, -1, 0; 0, 0, -1", {-1, 0, 0, 0, -1, 0, 0, 0, -1}};
const Matrix CROS_EC_BASE_UDEV = {"-1, 0, 0; 0, 1, 0; 0, 0, 1", {-1, 0, 0, 0, 1, 0, 0, 0, 1}};

const Matrix &MatrixOf(const KindCase &c)
{
    if (c.matrix == UDEV_MATRIX && c.kind == CROS_EC_DISPLAY)
        return CROS_EC_DISPLAY_UDEV;
    if (c.matrix == UDEV_MATRIX && c.kind == CROS_EC_BASE)
        return CROS_EC_BASE_UDEV;
    // NO_MATRIX would also end up at the last choice, but neither Raw nor KindTree asks for a
    // matrix in that case.
    return c.matrix == SYSFS_MATRIX ? QUARTER : (c.matrix == UDEV_MATRIX ? UPSIDE_DOWN : OTHER_QUARTER);
}

// The raw values that the device gives, in mg: what its matrix turns into
// the reading of the frame that the matrix promises.
Vector Raw(const KindCase &c, const Vector &f)
{
    // Works backwards from what the bridge should see after applying the matrix to the raw values
    // the device must give. Example: a chip with the sysfs quarter turn and the right side lower.
    // Wanted is (-0.3, 0, 0.954); the transpose gives raw (0, -0.3, 0.954); the matrix turns that
    // back into (-0.3, 0, 0.954).
    Vector native = Native(c.kind, f);
    if (c.matrix == NO_MATRIX)
        return native;
    // Holds for the sysfs matrix, which turns the axes but leaves the kind of reading alone: a hub
    // still reports gravity after it.
    Vector wanted = native;
    bool hub = c.kind == HID_HUB;
    // A hub reads gravity, the opposite of the specific force, so its signs are turned to have one
    // common starting point for the two cases below.
    Vector kernel = hub ? Vector{-native[0], -native[1], -native[2]} : native;
    if (c.matrix == VARIABLE_MATRIX)
        wanted = kernel;
    if (c.matrix == UDEV_MATRIX) {
        // Gravity; in the base, as a closed display would read it.
        wanted = {-kernel[0], -kernel[1], -kernel[2]};
        // For a sensor in the base the udev matrix turns x alone, which is the closed-lid frame
        // that IioFrame names for it.
        if (c.kind == CROS_EC_BASE)
            wanted = {-kernel[0], kernel[1], kernel[2]};
    }
    // The matrices are turns: the transpose undoes them.
    const double *m = MatrixOf(c).m;
    Vector raw;
    for (int i = 0; i < 3; i++)
        raw[i] = m[i] * wanted[0] + m[3 + i] * wanted[1] + m[6 + i] * wanted[2];
    return raw;
}

std::string Mg(double g)
{
    // The cast cuts towards zero, so half a unit is added away from zero to round to the nearest:
    // -0.3 g becomes -300.5 and then -300, 0.953939 g becomes 954.
    return std::to_string(static_cast<long>(g * 1000.0 + (g < 0 ? -0.5 : 0.5))) + "\n";
}

std::vector<TreeFile> RawFiles(const std::string &device, const Vector &raw)
{
    // The three readings and nothing else, so that a tilt can be written over a running device
    // without touching its scale, name or matrix.
    return {{device + "in_accel_x_raw", Mg(raw[0])}, {device + "in_accel_y_raw", Mg(raw[1])},
            {device + "in_accel_z_raw", Mg(raw[2])}};
}

const char *const KIND_NAMES[] = {"a MEMS chip", "a HID sensor hub", "the cros-ec base", "the cros-ec display"};
const char *const MATRIX_NAMES[] = {"no matrix", "the sysfs matrix", "udev's matrix", "the variable's matrix"};

// A udev record as systemd writes it, for device 243:0.
std::vector<TreeFile> UdevRecord(const std::string &device, const std::string &number, const std::string &properties)
{
    // Two files make the link: the device's dev file gives the number, and the database has a
    // record under "c" and that number. The properties must end in a newline, because the next
    // line of the record follows directly.
    return {{device + "dev", number + "\n"},
            {"/run/udev/data/c" + number, "I:5322113\nE:SYSTEMD_WANTS=iio-sensor-proxy.service\n" + properties +
                                              "G:systemd\nQ:systemd\nV:1\n"}};
}

std::vector<TreeFile> KindTree(const KindCase &c, const Vector &raw)
{
    static const char *const NAMES[] = {"bmc150_accel\n", "accel_3d\n", "cros-ec-accel\n", "cros-ec-accel\n"};
    // The name is what tells a hub from the other sensors. The variable's matrix leaves no file
    // here; the caller has to set it in the environment.
    std::vector<TreeFile> tree = Join(RawFiles(IIO0, raw), {{IIO0 + "in_accel_scale", "0.009806650\n"},
                                                             {IIO0 + "name", NAMES[c.kind]}});
    if (c.kind == CROS_EC_BASE)
        tree.push_back({IIO0 + "location", "base\n"});
    if (c.kind == CROS_EC_DISPLAY)
        tree.push_back({IIO0 + "location", "lid\n"});
    if (c.matrix == SYSFS_MATRIX)
        tree.push_back({IIO0 + "mount_matrix", std::string(MatrixOf(c).text) + "\n"});
    if (c.matrix == UDEV_MATRIX)
        tree = Join(tree, UdevRecord(IIO0, "243:0", "E:ACCEL_MOUNT_MATRIX=" + std::string(MatrixOf(c).text) + "\n"));
    return tree;
}

std::vector<TreeFile> TiltedIio(const Pose &pose, const void *data)
{
    // The data is untyped so that one function type serves all sources. For this one it must point
    // to a KindCase that outlives the call.
    const KindCase &c = *static_cast<const KindCase *>(data);
    return RawFiles(IIO0, Raw(c, {pose.force[0], pose.force[1], pose.force[2]}));
}

// The frames' tests need no debug output: each reading's problem shows in
// the description too. So they run beside the others.
class BridgeFrameTest : public BridgeTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the flag is in place when SetUp
    // decides about the capture.
    BridgeFrameTest() { capturesDebugOutput = false; }

    // Started at rest, then tilted each way: each pose comes to show its
    // calibrated X and Y, as zero-g (the record's rest) makes them.
    void FollowsEveryPose(const std::vector<TreeFile> &rest, WORD zeroX, WORD zeroY,
                          std::vector<TreeFile> (*tilted)(const Pose &pose, const void *data), const void *data)
    {
        const FakeTree &tree = Tree(rest);
        ASSERT_TRUE(LoadBridge(&bridge));
        SensorRecord record;
        EXPECT_EQ(1, bridge.sample(&record)) << Description(bridge);
        // At rest the position equals zero-g. For a sensor in the display this first reading also
        // serves as the rest that later ones are turned by, so the tree must start level.
        EXPECT_EQ(Show(Record({zeroX, zeroY, 0, zeroX, zeroY})), Show(record)) << Description(bridge);
        for (const Pose &pose : POSES) {
            // The pose at rest has just been checked by the first call, and writing it again would
            // change nothing.
            if (pose.x == 0 && pose.y == 0)
                continue;
            SCOPED_TRACE(pose.name);
            Write(tree, tilted(pose, data));
            // The casts are needed because an int may not be narrowed to a WORD inside braces.
            EXPECT_TRUE(ComesToShow(bridge, {static_cast<WORD>(zeroX + pose.x), static_cast<WORD>(zeroY + pose.y), 0,
                                             zeroX, zeroY}));
        }
        // Takes the place of the check for diagnostics, as this fixture does not capture them.
        EXPECT_NE(std::string::npos, Description(bridge).find("last problem: none")) << Description(bridge);
        EXPECT_TRUE(UnloadBridge(&bridge));
    }

    // Every matrix's case of one kind of IIO source.
    void FollowsEveryMatrix(SensorKind kind)
    {
        for (int matrix = NO_MATRIX; matrix <= VARIABLE_MATRIX; matrix++) {
            const KindCase c = {kind, static_cast<MatrixSource>(matrix)};
            SCOPED_TRACE(std::string(KIND_NAMES[kind]) + " with " + MATRIX_NAMES[matrix]);
            // Removes the matrix variable and the root of the case before; the root is set again
            // with the new tree.
            ClearBridgeVariables();
            if (c.matrix == VARIABLE_MATRIX)
                Set({{MOUNT_MATRIX_VARIABLE, L"0, -1, 0; 1, 0, 0; 0, 0, 1"}});
            const Pose &rest = POSES[0];
            // The case is passed by address and read at each pose, which works because it lives
            // until this call has returned.
            FollowsEveryPose(KindTree(c, Raw(c, {rest.force[0], rest.force[1], rest.force[2]})), 512, 512, TiltedIio,
                             &c);
        }
    }
};

TEST_F(BridgeFrameTest, AMemsChipSlidesTheWindowDownhillWhereverItsMatrixComesFrom)
{
    FollowsEveryMatrix(MEMS_CHIP);
}

TEST_F(BridgeFrameTest, AHidSensorHubSlidesTheWindowDownhillWhereverItsMatrixComesFrom)
{
    FollowsEveryMatrix(HID_HUB);
}

TEST_F(BridgeFrameTest, TheCrosEcBaseSlidesTheWindowDownhillWhereverItsMatrixComesFrom)
{
    FollowsEveryMatrix(CROS_EC_BASE);
}

TEST_F(BridgeFrameTest, TheCrosEcDisplaySlidesTheWindowDownhillWhereverItsMatrixComesFrom)
{
    FollowsEveryMatrix(CROS_EC_DISPLAY);
}

// hdaps counts on the machine's axes; lis3lv02d reads mg in the kernel's frame.
std::vector<TreeFile> TiltedHdaps(const Pose &pose, const void *)
{
    // The 500 and 512 are the rest that the test writes to calibrate. The pose is added in counts,
    // as this source already counts on the machine's axes.
    return {{HDAPS + "position", "(" + std::to_string(500 + pose.x) + "," + std::to_string(512 + pose.y) + ")\n"}};
}

std::vector<TreeFile> TiltedLis3lv02d(const Pose &pose, const void *)
{
    std::string mg[3];
    for (int i = 0; i < 3; i++) {
        mg[i] = Mg(pose.force[i]);
        // Mg ends each number with a newline for a file of its own; here three numbers share one
        // line, so it is taken off.
        mg[i].pop_back();
    }
    return {{LIS3LV02D + "position", "(" + mg[0] + "," + mg[1] + "," + mg[2] + ")\n"}};
}

TEST_F(BridgeFrameTest, ThePlatformSourcesSlideTheWindowDownhill)
{
    {
        SCOPED_TRACE("hdaps");
        // The rest on X is 500 and not the usual 512, so the poses come out right only if zero-g
        // is read from calibrate.
        FollowsEveryPose({{HDAPS + "position", "(500,512)\n"}, {HDAPS + "calibrate", "(500,512)\n"}}, 500, 512,
                         TiltedHdaps, NULL);
    }
    {
        SCOPED_TRACE("lis3lv02d");
        FollowsEveryPose(TiltedLis3lv02d(POSES[0], NULL), 512, 512, TiltedLis3lv02d, NULL);
    }
}

// Two recorded displays, both upright and leant back: a cros-ec-accel
// sensor's and a HID sensor hub's. Taken as the base they read the
// same way up (X: the display's top is up); placed in the display, the first
// reading is the rest and X reads 0.
TEST_F(BridgeFrameTest, RecordedDisplaysReadInTheirOwnFrames)
{
    struct Case {
        const char *name;
        std::vector<TreeFile> tree;
        Expected record;
        const char *described;
    };
    const std::vector<TreeFile> crosEc = {{IIO0 + "in_accel_x_raw", "1015\n"}, {IIO0 + "in_accel_y_raw", "6616\n"},
                                          {IIO0 + "in_accel_z_raw", "4990\n"}, {IIO0 + "in_accel_scale", "0.0011971\n"},
                                          {IIO0 + "name", "cros-ec-accel\n"}};
    const std::vector<TreeFile> hub = {{IIO0 + "in_accel_x_raw", "103\n"}, {IIO0 + "in_accel_y_raw", "-919\n"},
                                       {IIO0 + "in_accel_z_raw", "-385\n"}, {IIO0 + "in_accel_scale", "0.009806\n"},
                                       {IIO0 + "name", "accel_3d\n"}};
    // Giving the display as the place changes X alone: it falls to 512, because the first reading
    // becomes the rest. Y keeps its value, 493 or 528, since the hinge turns about the sensor's x,
    // which is where Y comes from. For the hub, Y is 0.103 * 156 = 16 counts above 512.
    const Case cases[] = {
        // (0.124, 0.808, 0.609) g: X 0.808 g, Y -0.124 g.
        {"the cros-ec display, taken as the base", crosEc, {638, 493, 0, 512, 512}, "frame: kernel\\n"},
        // (0.103, -0.919, -0.385) g of gravity: X 0.919 g, Y 0.103 g.
        {"the hub's display, taken as the base", hub, {655, 528, 0, 512, 512}, "frame: gravity, a HID sensor hub"},
        {"the cros-ec display at its location", Join(crosEc, {{IIO0 + "location", "lid\n"}}), {512, 493, 0, 512, 512},
         "place: display (location)"},
        {"the hub's display placed by udev", Join(hub, UdevRecord(IIO0, "243:0", "E:ACCEL_LOCATION=display\n")),
         {512, 528, 0, 512, 512}, "place: display (udev)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tree(c.tree);
        ASSERT_TRUE(LoadBridge(&bridge));
        SensorRecord record;
        EXPECT_EQ(1, bridge.sample(&record));
        EXPECT_EQ(Show(Record(c.record)), Show(record)) << Description(bridge);
        EXPECT_NE(std::string::npos, Description(bridge).find(c.described)) << Description(bridge);
        EXPECT_TRUE(UnloadBridge(&bridge));
    }
}

// ---- The udev database ----

enum UdevSpecial {
    UDEV_AS_WRITTEN,
    UDEV_UNREADABLE,            // the record without read permission
};

struct UdevCase {
    const char *name;
    std::vector<TreeFile> tree;
    UdevSpecial special;
    Expected record;
    std::vector<const char *> described;
};

TEST_F(BridgeTest, TheUdevDatabaseGivesMatrixAndPlaceAndIsNoErrorWhenMissing)
{
    // At rest, the sensor turned a quarter round: (0, -1, 0) read from a
    // chip whose x points away; each matrix that holds takes it elsewhere.
    const std::vector<TreeFile> chip = Join(IioDevice(IIO0, "0\n", "-1000\n", "0\n"), {{IIO0 + "name", "bmc150\n"}});
    // Says the chip is not turned at all. It must lose against udev's matrix and hold when udev
    // has none to offer.
    const std::vector<TreeFile> identity = {{IIO0 + "in_mount_matrix", "1, 0, 0; 0, 1, 0; 0, 0, 1\n"}};
    // Its rows pick the sensor's z, x and y in turn, so (0, -1, 0) becomes (0, 0, -1).
    const std::string udevTurn = "E:ACCEL_MOUNT_MATRIX=0, 0, 1; 1, 0, 0; 0, 1, 0\n";
    // A missing, unreadable, foreign or malformed record is an ordinary state: the bridge goes on
    // with the next source and says how the look-up ended in its description alone. In the
    // overlong record a complete matrix line stands first, yet the record is not used even in
    // part.
    const UdevCase cases[] = {
        // Sysfs says identity, udev holds the real matrix (as on an Asus
        // T300CHI): gravity (0, 0, -1) after it, the machine flat. Without
        // udev's, the chip reads -1 g on the machine's y: X 356.
        {"udev's matrix over the sysfs one", Join(Join(chip, identity), UdevRecord(IIO0, "243:1", udevTurn)),
         UDEV_AS_WRITTEN, {512, 512, 0, 512, 512},
         {"matrix: 0, 0, 1; 1, 0, 0; 0, 1, 0 (udev)", "frame: gravity\\n", "/run/udev/data/c243:1 (read)"}},
        {"no database: the sysfs matrix", Join(Join(chip, identity), {{IIO0 + "dev", "243:1\n"}}), UDEV_AS_WRITTEN,
         {356, 512, 0, 512, 512}, {"matrix: 1, 0, 0; 0, 1, 0; 0, 0, 1 (in_mount_matrix)", "c243:1 (not there)"}},
        {"a database that cannot be read", Join(Join(chip, identity), UdevRecord(IIO0, "243:1", udevTurn)),
         UDEV_UNREADABLE, {356, 512, 0, 512, 512}, {"(in_mount_matrix)", "c243:1 (cannot be read)"}},
        {"a record of another device", Join(Join(Join(chip, identity), {{IIO0 + "dev", "243:1\n"}}),
                                            UdevRecord(IIO1, "243:0", udevTurn)),
         UDEV_AS_WRITTEN, {356, 512, 0, 512, 512}, {"(in_mount_matrix)", "c243:1 (not there)"}},
        {"a record of lines without properties", Join(chip, UdevRecord(IIO0, "243:1", "ACCEL_MOUNT_MATRIX=0, 0, 1; "
                                                                                      "1, 0, 0; 0, 1, 0\n"
                                                                                      "E:ACCEL_LOCATION\n"
                                                                                      "garbage\n\n\n")),
         UDEV_AS_WRITTEN, {356, 512, 0, 512, 512}, {"matrix: none", "place: none\\n", "c243:1 (read)"}},
        {"a record longer than any", Join(chip, {{IIO0 + "dev", "243:1\n"},
                                                 {"/run/udev/data/c243:1", udevTurn + std::string(20000, '#')}}),
         UDEV_AS_WRITTEN, {356, 512, 0, 512, 512}, {"matrix: none", "c243:1 (too long to be read)"}},
        {"a device number that is none", Join(chip, {{IIO0 + "dev", "243-1\n"}}), UDEV_AS_WRITTEN,
         {356, 512, 0, 512, 512}, {"udev: the device's number (no device number)"}},
        // Neither has a label or location; the keyboard half's comes first.
        {"two sensors placed only by udev",
         Join(Join(Join(IioDevice(IIO0, "100\n", "100\n", "1000\n"), UdevRecord(IIO0, "243:0",
                                                                                 "E:ACCEL_LOCATION=display\n")),
                   IioDevice(IIO1, "0\n", "0\n", "1000\n")),
              UdevRecord(IIO1, "243:1", "E:ACCEL_LOCATION=base\n")),
         UDEV_AS_WRITTEN, {512, 512, 0, 512, 512}, {"source: iio:device1 (accel-base)", "place: base (udev)"}},
    };
    for (const UdevCase &c : cases) {
        SCOPED_TRACE(c.name);
        ClearBridgeVariables();
        const FakeTree &tree = Tree(c.tree);
        if (c.special == UDEV_UNREADABLE) {
            std::string record = TreeUnixPath(tree, "/run/udev/data/c243:1");
            ASSERT_TRUE(RunUnixShell(tree, "chmod 000 '" + record + "'", "/.done", EFFECT_BOUND_MS));
            // Root may read a file whatever its mode, so the test tries it. If the open succeeds,
            // the case cannot be set up for this user and is left out with a note, before a bridge
            // is loaded.
            HANDLE file = CreateFileW(TreePath(tree, "/run/udev/data/c243:1").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      NULL, OPEN_EXISTING, 0, NULL);
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
                std::cout << "[  NOTE    ] " << c.name << ": left out, this user reads the file all the same (root)\n";
                continue;
            }
        }
        ASSERT_TRUE(LoadBridge(&bridge));
        SensorRecord record;
        EXPECT_EQ(1, bridge.sample(&record)) << Description(bridge);
        EXPECT_EQ(Show(Record(c.record)), Show(record)) << Description(bridge);
        std::string described = Description(bridge);
        for (const char *part : c.described)
            EXPECT_NE(std::string::npos, described.find(part)) << "\"" << part << "\" in\n" << described;
        std::vector<std::string> said = BridgeDiagnostics();
        EXPECT_TRUE(said.empty()) << said.size() << " diagnostics, the first: " << (said.empty() ? "" : said[0]);
        EXPECT_TRUE(UnloadBridge(&bridge));
    }
}

// ---- Bad input ----

enum Special {
    AS_WRITTEN,                 // the files as the case gives them
    DIRECTORY_AT_POSITION,      // hdaps's position is a directory
    UNREADABLE_POSITION,        // hdaps's position without read permission
    // An open without sharing makes later opens fail with error 32, a sharing violation, as the
    // matching row expects.
    HELD_POSITION,              // hdaps's position held open by a program that shares it with none
};

struct BadCase {
    const char *name;
    Variables variables;
    std::vector<TreeFile> tree;
    Special special;
    const char *said;           // a part of the one diagnostic
    const char *advice = NULL;  // a part of the description's advice line, where the bridge knows the fix
    const char *key = NULL;     // the start of the advice key line after it
};

std::vector<TreeFile> HdapsWith(const std::string &name, const std::string &bytes)
{
    std::vector<TreeFile> tree = HdapsTree();
    for (TreeFile &file : tree) {
        // Replaces the bytes of a file that HdapsTree already has. A name that is not in the tree
        // changes nothing, so new files such as sampling_rate are joined on.
        if (file.path == HDAPS + name)
            file.bytes = bytes;
    }
    return tree;
}

std::vector<TreeFile> IioWith(const std::string &name, const std::string &bytes)
{
    // Adds the file at the end. For in_accel_x_raw and in_accel_scale the list then names the same
    // path twice, and the later entry has to win.
    return Join(IioDevice(IIO0, "-500\n", "250\n", "1000\n"), {{IIO0 + name, bytes}});
}

class BridgeBadInputTest : public BridgeTest {};

// Each case: the first call and those of the next 700 ms (beyond one
// attempt to open the source again) return 0, and the problem is said once.
TEST_F(BridgeBadInputTest, EachProblemGivesZeroAndOneDiagnostic)
{
    const std::wstring longRoot = L"/" + std::wstring(600, L'a');
    const BadCase cases[] = {
        {"an empty file", {}, HdapsWith("position", ""), AS_WRITTEN, "/position is empty"},
        {"text instead of numbers", {}, HdapsWith("position", "(left,right)\n"), AS_WRITTEN,
         "/position does not hold \"(x,y)\""},
        {"a missing parenthesis", {}, HdapsWith("position", "(498,530\n"), AS_WRITTEN, "/position does not hold"},
        {"too few values", {}, HdapsWith("position", "(498)\n"), AS_WRITTEN, "/position does not hold"},
        {"too many values", {}, HdapsWith("position", "(498,530,1000)\n"), AS_WRITTEN, "/position does not hold"},
        {"a number beyond 32 bits", {}, HdapsWith("position", "(4294967296,530)\n"), AS_WRITTEN,
         "/position does not hold"},
        {"a NUL byte", {}, HdapsWith("position", std::string("(498,\0" "530)\n", 11)), AS_WRITTEN,
         "/position holds a NUL byte"},
        {"a 1 MB file", {}, HdapsWith("position", "(498,530)\n" + std::string(1 << 20, ' ')), AS_WRITTEN,
         "/position is longer than any value"},
        {"a directory where the position should be", {}, HdapsWith("position", ""), DIRECTORY_AT_POSITION,
         "/position cannot be"},
        {"a position without read permission", {}, HdapsTree(), UNREADABLE_POSITION, "/position cannot be",
         "/position. Let every user read it with this command", "linux-permission; file="},
        {"a position that another program holds without sharing", {}, HdapsTree(), HELD_POSITION,
         "/position cannot be opened (error 32)"},
        {"a malformed rest", {}, HdapsWith("calibrate", "(500;520)\n"), AS_WRITTEN, "/calibrate does not hold"},
        {"a malformed temperature", {}, HdapsWith("temp1", "warm\n"), AS_WRITTEN, "/temp1 does not hold a number"},
        {"a malformed rate", {}, Join(HdapsTree(), {{HDAPS + "sampling_rate", "fast\n"}}), AS_WRITTEN,
         "/sampling_rate does not hold a number"},
        {"an IIO raw value with text after it", {}, IioWith("in_accel_x_raw", "12abc\n"), AS_WRITTEN,
         "/in_accel_x_raw does not hold an integer"},
        {"an empty IIO scale", {}, IioWith("in_accel_scale", ""), AS_WRITTEN, "/in_accel_scale is empty"},
        {"an IIO scale of 0, which makes every reading level", {}, IioWith("in_accel_scale", "0\n"), AS_WRITTEN,
         "/in_accel_scale does not hold a positive scale"},
        {"a negative IIO scale, which turns the axes round", {}, IioWith("in_accel_scale", "-1\n"), AS_WRITTEN,
         "/in_accel_scale does not hold a positive scale"},
        {"a negative scale of one axis", {}, IioWith("in_accel_y_scale", "-0.009806650\n"), AS_WRITTEN,
         "/in_accel_y_scale does not hold a positive scale"},
        {"a scale so fine that 1 g is beyond any raw value", {}, IioWith("in_accel_scale", "0.000000000000001\n"),
         AS_WRITTEN, "/in_accel_scale holds the scale 0.000000000000001, by which 1 g is more than 1000000000 raw "
                     "counts, beyond what a raw value holds"},
        {"a scale so coarse that 1 g is no count", {}, IioWith("in_accel_scale", "1000000\n"), AS_WRITTEN,
         "/in_accel_scale holds the scale 1000000, by which 1 g is fewer than 2 raw counts: no tilt would show"},
        {"a scale by which 1 g is one count", {}, IioWith("in_accel_z_scale", "9.80665\n"), AS_WRITTEN,
         "/in_accel_z_scale holds the scale 9.80665, by which 1 g is fewer than 2 raw counts"},
        {"an offset of 1000 g", {}, IioWith("in_accel_offset", "1000000\n"), AS_WRITTEN,
         "/in_accel_offset holds the offset 1000000, more than 16 g at its scale: no accelerometer's range is wider"},
        {"an offset of -20 g on one axis", {}, IioWith("in_accel_x_offset", "-20000\n"), AS_WRITTEN,
         "/in_accel_x_offset holds the offset -20000, more than 16 g at its scale"},
        {"a mount matrix of 1e18 on its diagonal", {},
         IioWith("mount_matrix", "999999999999999999, 0, 0; 0, 999999999999999999, 0; 0, 0, 999999999999999999\n"),
         AS_WRITTEN, "/mount_matrix does not hold nine numbers \"a, b, c; d, e, f; g, h, i\" whose rows are each about 1 long"},
        {"a mount matrix variable of 1e18 on its diagonal",
         {{MOUNT_MATRIX_VARIABLE, L"999999999999999999, 0, 0; 0, 999999999999999999, 0; 0, 0, 999999999999999999"}},
         IioDevice(IIO0, "1\n", "1\n", "1\n"), AS_WRITTEN, "TAMBRILO_ACCEL_MOUNT_MATRIX is not nine numbers"},
        {"an IIO device without a scale", {},
         {{IIO0 + "in_accel_x_raw", "1\n"}, {IIO0 + "in_accel_y_raw", "1\n"}, {IIO0 + "in_accel_z_raw", "1\n"}},
         AS_WRITTEN, "has no scale for in_accel_x_raw"},
        {"a mount matrix with a zero row", {}, IioWith("mount_matrix", "1, 0, 0; 0, 0, 0; 0, 0, 1\n"), AS_WRITTEN,
         "/mount_matrix does not hold nine numbers"},
        {"a mount matrix of nine non-numbers", {}, IioWith("in_mount_matrix", "a, b, c; d, e, f; g, h, i\n"),
         AS_WRITTEN, "/in_mount_matrix does not hold nine numbers"},
        {"a udev matrix of eight numbers", {},
         Join(IioDevice(IIO0, "1\n", "1\n", "1\n"),
              {{IIO0 + "dev", "243:7\n"}, {"/run/udev/data/c243:7", "E:ACCEL_MOUNT_MATRIX=1, 0, 0; 0, 1, 0; 0, 0\n"}}),
         AS_WRITTEN, "ACCEL_MOUNT_MATRIX in "},
        {"a mount matrix variable with a zero row", {{MOUNT_MATRIX_VARIABLE, L"0, 0, 0; 0, 1, 0; 0, 0, 1"}},
         IioDevice(IIO0, "1\n", "1\n", "1\n"), AS_WRITTEN, "TAMBRILO_ACCEL_MOUNT_MATRIX is not nine numbers"},
        {"no accelerometer at all", {}, {{"/sys/devices/platform/other/position", "(1,2)\n"}}, AS_WRITTEN,
         "no accelerometer under ",
         "No accelerometer driver has made a device here. Load the driver for this machine's chip (hdaps for the "
         "hdaps chip; applesmc for the accelerometer behind an SMC; hp_accel for lis3lv02d and lis302dl chips; "
         "hid_sensor_accel_3d for a HID sensor hub's accelerometer) with one of these commands, then start TAMBRILO "
         "again: sudo modprobe hdaps; sudo modprobe applesmc; sudo modprobe hp_accel; sudo modprobe "
         "hid_sensor_accel_3d. Where none makes a device, this machine may have no accelerometer that Linux knows.",
         "linux-load-module; modules=hdaps,applesmc,hp_accel,hid_sensor_accel_3d\\n"},
        {"a source that is not there", {{SENSOR_SOURCE_VARIABLE, L"applesmc"}}, HdapsTree(), AS_WRITTEN,
         "no applesmc under ",
         "the driver for this machine's chip (applesmc for the accelerometer behind an SMC) with one of these "
         "commands, then start TAMBRILO again: sudo modprobe applesmc. Where",
         "linux-load-module; modules=applesmc\\n"},
        {"an IIO device that is not there", {{SENSOR_SOURCE_VARIABLE, L"iio:device3"}},
         IioDevice(IIO0, "1\n", "1\n", "1\n"), AS_WRITTEN, "no IIO accelerometer under ",
         "(hid_sensor_accel_3d for a HID sensor hub's accelerometer)",
         "linux-load-module; modules=hid_sensor_accel_3d\\n"},
        {"an unknown source", {{SENSOR_SOURCE_VARIABLE, L"joystick"}}, HdapsTree(), AS_WRITTEN,
         "TAMBRILO_SENSOR_SOURCE is none of"},
        {"a mapping with one axis twice", {{BRIDGE_AXES_VARIABLE, L"x,x"}}, HdapsTree(), AS_WRITTEN,
         "TAMBRILO_SENSOR_AXES is not two axes"},
        {"a mapping that names z for a two-axis sensor", {{BRIDGE_AXES_VARIABLE, L"z,x"}}, HdapsTree(), AS_WRITTEN,
         "TAMBRILO_SENSOR_AXES names z"},
        {"a root that is no absolute path", {{SYSFS_ROOT_VARIABLE, L"tree"}}, HdapsTree(), AS_WRITTEN,
         "TAMBRILO_SYSFS_ROOT is not an absolute Unix path"},
        {"a root too long for a path", {{SYSFS_ROOT_VARIABLE, longRoot.c_str()}}, HdapsTree(), AS_WRITTEN,
         "TAMBRILO_SYSFS_ROOT is not an absolute Unix path"},
        {"a root that is not there", {{SYSFS_ROOT_VARIABLE, L"/nonexistent/tambrilo"}}, HdapsTree(), AS_WRITTEN,
         "/nonexistent/tambrilo/ cannot be reached"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        ClearBridgeVariables();
        const FakeTree &tree = Tree(c.tree);
        Set(c.variables);
        if (c.special == DIRECTORY_AT_POSITION) {
            ASSERT_TRUE(RemoveTreePath(tree, HDAPS + "position"));
            ASSERT_TRUE(MakeTreeDirectory(tree, HDAPS + "position"));
        } else if (c.special == UNREADABLE_POSITION) {
            ASSERT_TRUE(RunUnixShell(tree, "chmod 000 '" + TreeUnixPath(tree, HDAPS + "position") + "'", "/.done",
                                     EFFECT_BOUND_MS));
            HANDLE file = CreateFileW(TreePath(tree, HDAPS + "position").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                      OPEN_EXISTING, 0, NULL);
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
                std::cout << "[  NOTE    ] " << c.name << ": left out, this user reads the file all the same (root)\n";
                continue;
            }
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.special == HELD_POSITION) {
            held = CreateFileW(TreePath(tree, HDAPS + "position").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0,
                               NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
        }
        TakeDebugOutput();
        ASSERT_TRUE(LoadBridge(&bridge));
        SensorRecord record;
        DWORD start = GetTickCount();
        EXPECT_EQ(0, bridge.sample(&record));
        EXPECT_LT(GetTickCount() - start, 400u) << "a failed first attempt ends the first call's wait";
        int nonZero = 0;
        for (start = GetTickCount(); GetTickCount() - start < 700;) {
            nonZero += bridge.sample(&record) != 0;
            Sleep(20);
        }
        EXPECT_EQ(0, nonZero) << "calls answered non-zero";
        std::vector<std::string> said = BridgeDiagnostics();
        ASSERT_EQ(1u, said.size()) << (said.empty() ? std::string("nothing said") : said[0] + "\n" + said.back());
        EXPECT_NE(std::string::npos, said[0].find(c.said)) << said[0];
        std::string problem = said[0].substr(19);
        while (!problem.empty() && problem.back() == '\n')
            problem.pop_back();
        std::string described = Description(bridge);
        EXPECT_NE(std::string::npos, described.find("last problem: " + problem)) << described;
        // Its own line: Description shows the line end as \n.
        size_t advice = described.find("\\nadvice: ");
        if (c.advice == NULL) {
            EXPECT_EQ(std::string::npos, advice) << "no advice where the fix is not known: " << described;
            EXPECT_EQ(std::string::npos, described.find("advice key: ")) << described;
        } else {
            ASSERT_NE(std::string::npos, advice) << described;
            EXPECT_NE(std::string::npos, described.find(c.advice, advice)) << described;
            // The key on the line right after the sentence.
            size_t key = described.find("\\n", advice + 2);
            ASSERT_NE(std::string::npos, key) << described;
            EXPECT_EQ(std::string("\\nadvice key: ") + c.key,
                      described.substr(key, strlen("\\nadvice key: ") + strlen(c.key)))
                << described;
        }
        EXPECT_TRUE(UnloadBridge(&bridge));
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
}

// ---- The sampler's life ----

TEST_F(BridgeTest, ADeviceThatVanishesGivesZeroAndItsReturnGivesSamplesAgain)
{
    const FakeTree &tree = Tree(HdapsTree());
    ASSERT_TRUE(LoadBridge(&bridge));
    ASSERT_TRUE(ComesToShow(bridge, {498, 530, 41, 500, 520}));

    // Removed as the kernel removes a device: the names go at once.
    ASSERT_TRUE(RunUnixShell(tree, "rm -rf '" + TreeUnixPath(tree, "/sys") + "'", "/.removed", EFFECT_BOUND_MS));
    SensorRecord record;
    DWORD start = GetTickCount();
    while (bridge.sample(&record) != 0 && GetTickCount() - start < EFFECT_BOUND_MS)
        Sleep(10);
    // One more call after the loop, since the loop also ends when its time runs out. It shows that
    // the answer is 0 now and stays 0.
    EXPECT_EQ(0, bridge.sample(&record)) << Description(bridge);
    DWORD noticed = GetTickCount() - start;
    // Seen at the next refresh, which comes every second; with room for a loaded machine.
    EXPECT_LT(noticed, 3000u);
    // The staleness can give the zero before the sampler's next refresh finds
    // the files gone and says so.
    std::vector<std::string> said;
    // Keeps polling until something is said; what is taken from the store here is lost to later
    // looks.
    for (start = GetTickCount(); said.empty() && GetTickCount() - start < EFFECT_BOUND_MS; Sleep(10))
        said = BridgeDiagnostics();
    EXPECT_FALSE(said.empty()) << Description(bridge);

    // The rest and the temperature change along with the position, so the expected record can come
    // about only if the bridge reads all three files anew.
    Write(tree, {{HDAPS + "position", "(480,540)\n"}, {HDAPS + "calibrate", "(490,510)\n"},
                 {HDAPS + "temp1", "40\n"}});
    EXPECT_TRUE(ComesToShow(bridge, {480, 540, 40, 490, 510}));
}

// The driver's rest and temperature gone for a moment: the last ones stay,
// over the refreshes meanwhile, and a new rest is taken once it is back.
TEST_F(BridgeTest, ARestAndTemperatureGoneForAMomentKeepTheirLastValues)
{
    const FakeTree &tree = Tree(HdapsTree());
    ASSERT_TRUE(LoadBridge(&bridge));
    ASSERT_TRUE(ComesToShow(bridge, {498, 530, 41, 500, 520}));
    ASSERT_TRUE(RemoveTreePath(tree, HDAPS + "calibrate"));
    ASSERT_TRUE(RemoveTreePath(tree, HDAPS + "temp1"));
    Write(tree, {{HDAPS + "position", "(470,560)\n"}});
    ASSERT_TRUE(ComesToShow(bridge, {470, 560, 41, 500, 520}));
    SensorRecord record;
    int other = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 2500; Sleep(10)) {
        if (bridge.sample(&record) == 1 &&
            (record.LatestZeroG_X != 500 || record.LatestZeroG_Y != 520 || record.Temperature != 41))
            other++;
    }
    EXPECT_EQ(0, other) << "records with another zero-g or temperature, the last: " << Show(record);
    Write(tree, {{HDAPS + "calibrate", "(505,515)\n"}, {HDAPS + "temp1", "43\n"}});
    EXPECT_TRUE(ComesToShow(bridge, {470, 560, 43, 505, 515}));
}

TEST_F(BridgeTest, AReadThatBlocksLeavesCallsQuickAndZeroThenSamplesResume)
{
    const FakeTree &tree = Tree(HdapsTree());
    ASSERT_TRUE(LoadBridge(&bridge));
    ASSERT_TRUE(ComesToShow(bridge, {498, 530, 41, 500, 520}));

    // A FIFO at the position, held open by a writer that writes nothing for
    // 3 s: the sampler's read of it blocks until the writer goes.
    std::string position = TreeUnixPath(tree, HDAPS + "position");
    std::wstring opened = TreePath(tree, "/.opened");
    ASSERT_TRUE(StartUnixShell("mkfifo '" + position + ".fifo' && mv -f '" + position + ".fifo' '" + position +
                               "' && exec 3>'" + position + "' && touch '" + TreeUnixPath(tree, "/.opened") +
                               "' && sleep 3"));
    // Calls go on, as a program's do, or the sampler would stop.
    SensorRecord record;
    DWORD start = GetTickCount();
    while (GetFileAttributesW(opened.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < EFFECT_BOUND_MS) {
        bridge.sample(&record);
        Sleep(10);
    }
    if (GetFileAttributesW(opened.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // A reader and writer at once lets the waiting writer go; then the
        // FIFO goes, which Wine could not remove while a writer waits on it.
        RunUnixShell(tree, ": <>'" + position + "' && rm -f '" + position + "'", "/.released", EFFECT_BOUND_MS);
        FAIL() << "the sampler does not open the FIFO";
    }
    // Past the staleness, every call answers 0 at once.
    for (start = GetTickCount(); GetTickCount() - start < 600;) {
        bridge.sample(&record);
        Sleep(10);
    }
    int nonZero = 0;
    DWORD longest = 0;
    for (start = GetTickCount(); GetTickCount() - start < 1000;) {
        DWORD called = GetTickCount();
        nonZero += bridge.sample(&record) != 0;
        longest = std::max(longest, GetTickCount() - called);
        Sleep(10);
    }
    EXPECT_EQ(0, nonZero) << "a stalled reading is not handed out";
    EXPECT_LT(longest, 100u) << "the longest call, in ms: the program's bound for an answer";
    // The cause is said, though the sampler waits in the read.
    const char cause[] = "the source's read has not returned for more than 500 ms (the device does not answer)";
    std::string described = Description(bridge);
    EXPECT_NE(std::string::npos, described.find(std::string("last problem: ") + cause)) << described;

    Write(tree, {{HDAPS + "position", "(470,560)\n"}});
    EXPECT_TRUE(ComesToShow(bridge, {470, 560, 41, 500, 520}));
    std::vector<std::string> said = BridgeDiagnostics();
    EXPECT_EQ(1, std::count_if(said.begin(), said.end(),
                               [&](const std::string &line) { return line.find(cause) != std::string::npos; }))
        << "said once: " << testing::PrintToString(said);
}

// A device of one sample a second whose reads wait for a fresh one: the first
// call already gives the zero-g references, and once readings come every call
// has one, the slow pace being no stall. Its y waits from the start, x and z
// once the bridge has found them.
TEST_F(BridgeTest, ADeviceOfOneSampleASecondWhoseReadsWaitGivesSamplesAtItsPace)
{
    const std::string values = SLOW_DEVICE_VALUES;
    const FakeTree &tree = Tree(Join(IioDevice(IIO0, "-500\n", "250\n", "1000\n"),
                                     {{IIO0 + "sampling_frequency", "1\n"},
                                      {IIO0 + "sampling_frequency_available", "0.5 1 12.5 25 50\n"},
                                      {values + "/x", "-500\n"},
                                      {values + "/y", "250\n"},
                                      {values + "/z", "1000\n"}}));
    ASSERT_TRUE(StartSlowDevice(tree, IIO0, 1.0, "y"));
    ASSERT_TRUE(LoadBridge(&bridge));
    SensorRecord record;
    FillMemory(&record, sizeof(record), 0xCD);
    DWORD start = GetTickCount();
    EXPECT_EQ(1, bridge.sample(&record)) << Description(bridge);
    EXPECT_LE(GetTickCount() - start, 600u) << "the first call's wait";
    EXPECT_EQ(512, record.LatestZeroG_X);
    EXPECT_EQ(512, record.LatestZeroG_Y);
    EXPECT_TRUE(ComesToShow(bridge, {551, 590, 0, 512, 512}));
    ASSERT_TRUE(StartSlowDevice(tree, IIO0, 1.0, "xz"));
    // The data files are opened again within a second.
    for (start = GetTickCount(); GetTickCount() - start < 1500;) {
        bridge.sample(&record);
        Sleep(10);
    }

    int zero = 0;
    DWORD longest = 0;
    for (start = GetTickCount(); GetTickCount() - start < 4000;) {
        DWORD called = GetTickCount();
        zero += bridge.sample(&record) == 0;
        longest = std::max(longest, GetTickCount() - called);
        Sleep(10);
    }
    EXPECT_EQ(0, zero) << "calls that answered 0 between readings a second apart";
    EXPECT_LT(longest, 100u) << "the longest call, in ms";

    // Tilted: the change comes through at the device's pace.
    Write(tree, {{values + "/x", "0\n"}, {values + "/y", "-250\n"}});
    EXPECT_TRUE(ComesToShow(bridge, {473, 512, 0, 512, 512}));
    std::string described = Description(bridge);
    std::string rateFile = TreeUnixPath(tree, IIO0 + "sampling_frequency");
    for (const std::string &part :
         {std::string("rate: 10 Hz (the device's own: 1 Hz); a reading counts for "),
          std::string("advice: This device's sampling rate is 1 Hz, too low."), "echo 12.5 | sudo tee " + rateFile,
          std::string("sampling_frequency_available"), std::string("last problem: none")})
        EXPECT_NE(std::string::npos, described.find(part)) << "\"" << part << "\" in\n" << described;
    size_t counts = described.find("counts for ");
    ASSERT_NE(std::string::npos, counts);
    EXPECT_GE(atoi(described.c_str() + counts + 11), 3000) << "three of the device's periods at least";
    EXPECT_TRUE(StopSlowDevice(tree, "y"));
    EXPECT_TRUE(StopSlowDevice(tree, "xz"));
}

TEST_F(BridgeTest, TheSamplerStopsWhenCallsStopStartsAgainWithTheNextAndLeavesWithTheLibrary)
{
    Tree(HdapsTree());
    ASSERT_TRUE(LoadBridge(&bridge));
    // The threads' ids are kept, not just their number, so that the sampler can be told apart from
    // them later.
    std::vector<DWORD> loadedIds = ThreadIdsOfProcess(GetCurrentProcessId());
    DWORD loaded = static_cast<DWORD>(loadedIds.size());
    EXPECT_EQ(threadsBefore, loaded) << "loading starts no thread";
    SensorRecord record;
    EXPECT_EQ(1, bridge.sample(&record));
    EXPECT_EQ(loaded + 1, ThreadsOfProcess(GetCurrentProcessId())) << "the first call starts the sampler";

    // No calls for 1.5 s: the sampler ends, and its sample grows stale.
    EXPECT_TRUE(PumpUntil(1500, [&] { return ThreadsOfProcess(GetCurrentProcessId()) == loaded; }));
    EXPECT_NE(std::string::npos, Description(bridge).find("(sampler stopped)")) << Description(bridge);

    DWORD start = GetTickCount();
    EXPECT_EQ(1, bridge.sample(&record)) << "the next call waits for the new sampler's first reading";
    // The new sampler's first reading must end the wait; a call that sat out its full time would
    // take longer.
    EXPECT_LT(GetTickCount() - start, 500u);
    EXPECT_EQ(498, record.LatestRawAccelDataX);
    std::vector<DWORD> running = ThreadIdsOfProcess(GetCurrentProcessId());
    EXPECT_EQ(loaded + 1, running.size());
    HANDLE sampler = NULL;
    for (DWORD id : running) {
        // The thread that was not there before the first call is the sampler. It is opened now,
        // while it runs, since its id could not be used after it has ended. SYNCHRONIZE is enough
        // for waiting on it.
        if (std::find(loadedIds.begin(), loadedIds.end(), id) == loadedIds.end())
            sampler = OpenThread(SYNCHRONIZE, FALSE, id);
    }
    ASSERT_NE(nullptr, sampler) << "no new thread to be the sampler";

    // Freed right after a call: the sampler still runs, and holds the code
    // until it sees the calls stop, within 1.5 s. Its FreeLibraryAndExitThread
    // unloads the code before the thread has ended: its end is waited for.
    EXPECT_TRUE(UnloadBridge(&bridge, 1500));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sampler, EFFECT_BOUND_MS)) << "the sampler ends";
    CloseHandle(sampler);
    // Counted after the wait above: the module can be gone while its last thread is still ending,
    // and the count would then be one too high.
    EXPECT_EQ(threadsBefore, ThreadsOfProcess(GetCurrentProcessId())) << "no bridge thread is left";
}

TEST_F(BridgeTest, TheDescriptionIsCutToItsBufferAndSafeBeforeAnySample)
{
    Tree(HdapsTree());
    ASSERT_TRUE(LoadBridge(&bridge));
    wchar_t text[64];
    FillMemory(text, sizeof(text), 0xCD);
    EXPECT_EQ(0u, bridge.describe(text, 0));
    EXPECT_EQ(0xCDCDu, static_cast<unsigned>(text[0])) << "nothing written for capacity 0";
    DWORD length = bridge.describe(text, 20);
    EXPECT_EQ(19u, length);
    EXPECT_EQ(L'\0', text[19]);
    EXPECT_EQ(0xCDCDu, static_cast<unsigned>(text[20])) << "nothing written past the capacity";
    EXPECT_EQ("SensorBridgeLinux\\ns", Narrow(std::wstring(text, 19)));
    wchar_t whole[BRIDGE_DESCRIPTION_LENGTH];
    bridge.describe(whole, BRIDGE_DESCRIPTION_LENGTH);
    EXPECT_NE(std::string::npos, Narrow(whole).find("source: not opened yet")) << Narrow(whole);
}

TEST_F(BridgeTest, ANullRecordGivesZeroAndIsSaidOnce)
{
    Tree(HdapsTree());
    ASSERT_TRUE(LoadBridge(&bridge));
    // Called twice to show that the complaint is not repeated, and with the tree in place, so that
    // the missing record is the single thing wrong.
    EXPECT_EQ(0, bridge.sample(NULL));
    EXPECT_EQ(0, bridge.sample(NULL));
    std::vector<std::string> said = BridgeDiagnostics();
    ASSERT_EQ(1u, said.size());
    EXPECT_NE(std::string::npos, said[0].find("without a record")) << said[0];
    SensorRecord record;
    // The bad calls must leave nothing behind: the next proper one still gets its sample.
    EXPECT_EQ(1, bridge.sample(&record));
}

// ---- A device with the kernel's ways (a FUSE file system) ----

// The bridge on fuse_sysfs.py's IIO accelerometer: each attribute 4096 bytes
// long, a value made at each read, changed in place, and a driver's errors,
// which plain files cannot give. The ctest entry's fixture mounts it; without
// it every test here fails, and says why.
class FuseSysfsTest : public BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string why;
        ASSERT_TRUE(FindFuseTree(&fuse, &why)) << why;
        ASSERT_TRUE(TellFuseTree(fuse, "reset"));
        SetEnvironmentVariableW(SYSFS_ROOT_VARIABLE, TreeRoot(fuse).c_str());
    }

    void TearDown() override
    {
        // No read waits on in the file system after the test.
        if (!fuse.unix.empty())
            TellFuseTree(fuse, "reset");
        BridgeTest::TearDown();
    }

    void Tell(const std::string &command)
    {
        EXPECT_TRUE(TellFuseTree(fuse, command)) << command;
    }

    // Reads of the device's raw files so far.
    int RawReads()
    {
        std::string counts = ReadTreeText(fuse, "/counts");
        int reads = 0;
        for (const char *axis : {"x", "y", "z"}) {
            std::string name = std::string("in_accel_") + axis + "_raw ";
            size_t at = counts.find(name);
            if (at != std::string::npos)
                reads += atoi(counts.c_str() + at + name.size());
        }
        return reads;
    }

    // Calls as a program does until one answers 0; each call quick.
    ::testing::AssertionResult ComesToZero()
    {
        SensorRecord record;
        DWORD start = GetTickCount();
        while (GetTickCount() - start < EFFECT_BOUND_MS) {
            DWORD called = GetTickCount();
            LONG result = bridge.sample(&record);
            if (GetTickCount() - called >= 100)
                return ::testing::AssertionFailure() << "a call took " << GetTickCount() - called << " ms";
            if (result == 0)
                return ::testing::AssertionSuccess();
            Sleep(10);
        }
        return ::testing::AssertionFailure() << "calls still answer 1\n" << Description(bridge);
    }

    // Calls for that long: every one answers 0, and at once.
    ::testing::AssertionResult StaysZero(DWORD milliseconds)
    {
        SensorRecord record;
        DWORD longest = 0;
        int nonZero = 0;
        for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(10)) {
            DWORD called = GetTickCount();
            nonZero += bridge.sample(&record) != 0;
            longest = std::max(longest, GetTickCount() - called);
        }
        if (nonZero != 0 || longest >= 100)
            return ::testing::AssertionFailure() << nonZero << " calls answered 1; the longest took " << longest
                                                 << " ms\n" << Description(bridge);
        return ::testing::AssertionSuccess();
    }

    // Calls until the description holds that text.
    ::testing::AssertionResult ComesToSay(const std::string &text, DWORD bound = EFFECT_BOUND_MS)
    {
        SensorRecord record;
        std::string described;
        for (DWORD start = GetTickCount(); GetTickCount() - start < bound; Sleep(10)) {
            bridge.sample(&record);
            described = Description(bridge);
            if (described.find(text) != std::string::npos)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not said: " << text << "\n" << described;
    }

    int Said(const std::string &text)
    {
        std::vector<std::string> said = BridgeDiagnostics();
        return static_cast<int>(std::count_if(said.begin(), said.end(), [&](const std::string &line) {
            return line.find(text) != std::string::npos;
        }));
    }

    std::string Device(const std::string &name)
    {
        return TreeUnixPath(fuse, IIO0 + name);
    }

    FakeTree fuse;
};

// Level, at 1024 counts a g with a count of noise: 512 on both axes. The
// front edge lower by 0.25 g: 551 on X.
const Expected IIO_LEVEL = {512, 512, 0, 512, 512};
const Expected IIO_FRONT_LOWER = {551, 512, 0, 512, 512};
const char FRONT_LOWER[] = "pose 0 0.25 0.97";

// Another program enables the device's buffer (iio-sensor-proxy, for the
// screen's rotation), and the driver answers every raw read EBUSY: the bridge
// names it and its enable file, advises, asks again ever more seldom, and
// reads again by itself once the buffer stops. A busy read without a
// streaming buffer is said as it is, without that advice.
TEST_F(FuseSysfsTest, ABusyDeviceIsNamedAdvisedAskedSeldomAndReadAgainOnceItsBufferStops)
{
    const struct {
        const char *enable;         // NULL: the driver's busy without a buffer that streams
    } cases[] = {{"buffer/enable"}, {"buffer0/enable"}, {NULL}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.enable != NULL ? c.enable : "busy without a buffer");
        Tell("reset");
        ASSERT_TRUE(LoadBridge(&bridge));
        ASSERT_TRUE(ComesToShow(bridge, IIO_LEVEL));
        BridgeDiagnostics();
        if (c.enable != NULL)
            ASSERT_TRUE(WriteTreeInPlace(fuse, IIO0 + c.enable, "1\n"));
        else
            Tell("fail in_accel_x_raw EBUSY");
        EXPECT_TRUE(ComesToZero());
        std::string problem = c.enable != NULL
                                  ? Device(c.enable) + " reads 1: another program streams this accelerometer through "
                                                       "its buffer, and its driver refuses other reads meanwhile"
                                  : Device("in_accel_x_raw") + " cannot be read (error 170: the device is busy)";
        EXPECT_TRUE(ComesToSay("last problem: " + problem));
        std::string described = Description(bridge);
        if (c.enable != NULL) {
            EXPECT_NE(std::string::npos,
                      described.find("advice: Another program streams this accelerometer through its buffer (" +
                                     Device(c.enable) + " reads 1), and its driver refuses TAMBRILO's reads"))
                << described;
            EXPECT_NE(std::string::npos, described.find("with this command: sudo systemctl stop iio-sensor-proxy. Readings "
                                                        "resume by themselves once the buffer stops.\\n"))
                << described;
            EXPECT_NE(std::string::npos,
                      described.find("\\nadvice key: linux-device-busy; file=" + Device(c.enable) + "\\n"))
                << described;
        } else {
            EXPECT_EQ(std::string::npos, described.find("advice")) << described;
        }
        // Over 8 s of a busy device: the waits between the openings grow
        // from 0.5 s to 4 s, a handful of reads, not one every 0.5 s (16) or
        // at the device's rate (800). The program's calls stay quick.
        int before = RawReads();
        EXPECT_TRUE(StaysZero(8000));
        int asked = RawReads() - before;
        EXPECT_GE(asked, 2) << "the bridge asks again";
        EXPECT_LE(asked, 8) << "raw reads in 8 s of a busy device";
        EXPECT_EQ(1, Said(problem)) << "said once";

        Tell(FRONT_LOWER);
        if (c.enable != NULL)
            ASSERT_TRUE(WriteTreeInPlace(fuse, IIO0 + c.enable, "0\n"));
        else
            Tell("fail in_accel_x_raw none");
        // The longest wait and an opening: within 4 s, and room for a loaded machine.
        DWORD stopped = GetTickCount();
        EXPECT_TRUE(ComesToShow(bridge, IIO_FRONT_LOWER, 4000 + EFFECT_BOUND_MS));
        std::cout << "[  NOTE    ] readings again " << GetTickCount() - stopped << " ms after the buffer stopped\n";
        EXPECT_NE(std::string::npos, Description(bridge).find("last problem: " + problem))
            << "the last problem stays named";
        EXPECT_EQ(std::string::npos, Description(bridge).find("advice")) << "no advice once readings come";
        EXPECT_TRUE(UnloadBridge(&bridge));
    }
}

// A driver's faults, through Wine's words for them: read errors, a read that
// blocks in the driver, and EAGAIN, which Wine's read of a file tries again
// without end. The program's calls stay quick and answer 0, each fault is
// said once (a read that never returns while the sampler still waits in it),
// and once the driver answers the sampler goes on with fresh readings, and
// ends when the calls stop.
TEST_F(FuseSysfsTest, EachFaultOfTheDriverGivesZeroIsSaidOnceAndReadingsComeAgain)
{
    const char neverReturns[] = "last problem: the source's read has not returned for more than";
    const struct {
        const char *name;
        const char *start;
        const char *end;
        std::string said;
    } cases[] = {
        {"EIO", "fail in_accel_y_raw EIO", "fail in_accel_y_raw none",
         Device("in_accel_y_raw") + " cannot be read (error 21)"},
        {"ETIMEDOUT", "fail in_accel_z_raw ETIMEDOUT", "fail in_accel_z_raw none",
         Device("in_accel_z_raw") + " cannot be read (error 31)"},
        {"a read that blocks", "block in_accel_x_raw", "release", neverReturns},
        {"EAGAIN", "fail in_accel_x_raw EAGAIN", "fail in_accel_x_raw none", neverReturns},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tell("reset");
        ASSERT_TRUE(LoadBridge(&bridge));
        ASSERT_TRUE(ComesToShow(bridge, IIO_LEVEL));
        BridgeDiagnostics();
        Tell(c.start);
        EXPECT_TRUE(ComesToZero());
        EXPECT_TRUE(ComesToSay(c.said));
        EXPECT_TRUE(StaysZero(2000));
        Tell(FRONT_LOWER);
        Tell(c.end);
        EXPECT_TRUE(ComesToShow(bridge, IIO_FRONT_LOWER));
        std::string problem = c.said.compare(0, 14, "last problem: ") == 0 ? c.said.substr(14) : c.said;
        EXPECT_EQ(1, Said(problem)) << "said once";
        EXPECT_TRUE(UnloadBridge(&bridge));
    }
}

// Unplugged, as the kernel removes a device: the open files' reads give
// ENODEV and the directory goes; plugged in again, readings come again.
TEST_F(FuseSysfsTest, AnUnpluggedDeviceGivesZeroAndItsReturnReadingsAgain)
{
    ASSERT_TRUE(LoadBridge(&bridge));
    ASSERT_TRUE(ComesToShow(bridge, IIO_LEVEL));
    BridgeDiagnostics();
    Tell("unplug");
    EXPECT_TRUE(ComesToZero());
    // A read fails with ENODEV (Wine's error 31), then no device is found.
    EXPECT_TRUE(ComesToSay("last problem: no accelerometer under " + fuse.unix));
    EXPECT_EQ(1, Said("_raw cannot be read (error 31)")) << "the failed read, said once";
    EXPECT_TRUE(StaysZero(1000));
    Tell(FRONT_LOWER);
    Tell("plug");
    EXPECT_TRUE(ComesToShow(bridge, IIO_FRONT_LOWER));
}

}  // namespace
