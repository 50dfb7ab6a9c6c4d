// Shared helpers of the tests: swapping the installed Sensor.DLL, pumping the
// thread's messages, test window classes and a plain window to hand to the code.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "sensor/sensor_link.h"
#include "program_launch.h"
#include "standin_control.h"

enum SensorInstall {
    SENSOR_STANDIN,     // the stand-in with its export
    SENSOR_NO_EXPORT,   // a loadable library without the export
    SENSOR_MISSING,     // no file at the fixed path
    SENSOR_BRIDGE_LINUX,  // the Linux bridge, reading the sysfs tree that its environment names
    SENSOR_BRIDGE_WINDOWS,  // the Windows bridge, reading the Sensor API (the fake one in the tests)
    SENSOR_ONLY_IN_NATIVE_SYSTEM,   // 64-bit Windows: the stand-in in the 64-bit system
                                    // folder, which hides behind the fixed path; none there
};

// Puts the wanted library at the fixed path. Only tests of an InstalledSensorTest
// fixture may call it, in a ctest entry that says it changes the library
// (INSTALLED_SENSOR in tests/CMakeLists.txt); elsewhere the test fails.
void InstallSensorLibrary(SensorInstall install);

// The same for a file beside the test program, for a file of that text, and of those bytes.
void InstallFileAsSensorLibrary(const wchar_t *name);
void InstallTextAsSensorLibrary(const char *text);
void InstallBytesAsSensorLibrary(const void *bytes, DWORD size);

// For the tests that put libraries at the fixed path or need the stand-in
// there: each starts with the stand-in installed and puts it back at its end.
class InstalledSensorTest : public ::testing::Test {
protected:
    void SetUp() override { InstallSensorLibrary(SENSOR_STANDIN); }
    void TearDown() override { InstallSensorLibrary(SENSOR_STANDIN); }
};

// The Wine desktop the tests run on, as tools/desktop-size gives it.
const int DESKTOP_WIDTH = TAMBRILO_DESKTOP_WIDTH;
const int DESKTOP_HEIGHT = TAMBRILO_DESKTOP_HEIGHT;
// How long a test waits for an effect to show, as for input or a paint of
// another process: generous, since Wine on a loaded machine can be slow.
const DWORD EFFECT_BOUND_MS = 30000;

// The fixed path as seen from the 64-bit side of 64-bit Windows (a 32-bit
// program's system32 is SysWOW64 there); empty on 32-bit Windows.
std::wstring NativeSystemLibraryPath();

// Dispatches this thread's messages for about `milliseconds`.
void PumpMessages(DWORD milliseconds);

// Dispatches until `done` returns true or `milliseconds` pass; returns done().
template <typename Predicate>
bool PumpUntil(DWORD milliseconds, Predicate done)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= milliseconds)
            return done();
        PumpMessages(10);
    }
    return true;
}

// Registers a window class of the test program the first time; later calls find
// it registered and leave it as it is.
bool RegisterTestWindowClass(const wchar_t *className, WNDPROC proc, UINT style, HBRUSH background);

// A visible top-level window of a test class; counts the timer messages it gets.
HWND CreatePlainWindow(int x, int y, int width, int height);
extern int PlainWindowTimerMessages;
extern WPARAM PlainWindowLastTimerId;

// A file in the directory of the running test program (the build's bin/).
std::wstring BesideThisProgram(const wchar_t *name);

// An export of a loaded library as the function type it has; NULL when it lacks it.
template <typename Function>
Function LibraryEntry(HMODULE module, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

// Whether this program runs under Wine (which ntdll says of itself).
bool RunningUnderWine();

// Whether this program runs where it can grow no file past a size
// (tools/wine-run.sh with TAMBRILO_FILE_SIZE_LIMIT, which some entries set): a
// write that crosses it is cut short, as on a disk that fills up.
bool UnderFileSizeLimit();

// The whole file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::wstring &path);


// Loads the library at `path` into *module and finds its sensor export; when
// the export is missing the library stays loaded, for the caller to free.
::testing::AssertionResult LoadSensorLibrary(const wchar_t *path, HMODULE *module,
                                             PFN_GET_ACCELEROMETER_DATA *sample);

// The ids of that process's threads now, seen from outside; none when the
// system cannot say. A thread that has ended is not among them.
std::vector<DWORD> ThreadIdsOfProcess(DWORD processId);
// How many of them there are.
DWORD ThreadsOfProcess(DWORD processId);

// The window's rectangle in screen coordinates, or an empty one.
RECT WindowRect(HWND hWnd);
// The window's client area in screen coordinates, or an empty one.
RECT ClientOnScreen(HWND hWnd);
// "(left, top)-(right, bottom)", for failure output.
std::string DescribeRect(const RECT &rect);

// tmHeight + tmExternalLeading of the stock SYSTEM_FIXED_FONT, measured here.
LONG SystemFixedFontLineHeight();

// The whole sensor link back to its state at program start.
void ResetSensorLink();

// FormatMessageW's own text for an error code, however long; empty when it has none.
std::wstring SystemErrorText(DWORD code);
std::string Narrow(const std::wstring &text);
