// Starting, finding, bringing forward and ending the real program from a test
// process, and putting the stand-in channel and library back after each test.
#include "support/running_program.h"

#include "support/test_support.h"
#include "test_channel.h"
#include "support/x_input.h"

namespace {

const wchar_t DIALOG_CLASS[] = L"#32770";

} // namespace

void EndToEndTest::SetUp()
{
    InstalledSensorTest::SetUp();
    if (!RunningUnderWineWithXdotool())
        GTEST_SKIP() << "drives the program with xdotool on the X display of Wine; run it through tools/test.sh";
    wchar_t name[128] = L"";
    GetEnvironmentVariableW(TEST_CHANNEL_VARIABLE, name, 128);
    channel = name;
    // Has Wine start its desktop, on which the pointer is moved next.
    GetDesktopWindow();
    ResetStandIn(STANDIN_MODE_STEADY);
    // Out of the way of every window, and off what the tests compare.
    POINT corner = {DESKTOP_WIDTH - 1, DESKTOP_HEIGHT - 1};
    ASSERT_TRUE(MovePointer(corner)) << "xdotool moves the pointer on Wine's desktop";
}

void EndToEndTest::TearDown()
{
    // One failure must not leave a copy running into the next test.
    for (Program &p : programs) {
        // Start leaves the handles zeroed when a launch fails, so there is nothing to end or
        // close.
        if (p.pi.hProcess == NULL)
            continue;
        if (WaitForSingleObject(p.pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(p.pi.hProcess, 1);
            // TerminateProcess only requests the end. The wait lets the process let go of its
            // files before the base class replaces the library below.
            WaitForSingleObject(p.pi.hProcess, 10000);
        }
        CloseHandle(p.pi.hProcess);
        CloseHandle(p.pi.hThread);
    }
    programs.clear();
    // A skipped SetUp returns before it reads the name, yet TearDown still runs; the empty name
    // then leaves the channel alone.
    if (!channel.empty())
        UseChannel(channel);
    InstalledSensorTest::TearDown();
}

Program &EndToEndTest::Start(WORD show)
{
    // A deque keeps references to its elements valid when it grows at the end, so a test can hold
    // one Program while it starts another.
    programs.emplace_back();
    Program &p = programs.back();
    std::wstring exe = BesideThisProgram(L"TAMBRILO.exe");
    if (!LaunchProgram(exe.c_str(), show, &p.pi)) {
        ADD_FAILURE() << "starting " << Narrow(exe) << ": error " << GetLastError();
        p.pi = PROCESS_INFORMATION();
        return p;
    }
    WaitForInputIdle(p.pi.hProcess, START_BOUND_MS);
    PumpUntil(START_BOUND_MS, [&] {
        p.hWnd = FindTopLevelWindow(p.pi.dwProcessId, L"TAMBRILO", NULL);
        return p.hWnd != NULL;
    });
    return p;
}

::testing::AssertionResult EndsWithZero(Program &p)
{
    if (WaitForSingleObject(p.pi.hProcess, START_BOUND_MS) != WAIT_OBJECT_0)
        return ::testing::AssertionFailure() << "the program is still running";
    // Starts as a failure, so that an exit code that cannot be read is not taken for 0.
    DWORD code = 1;
    GetExitCodeProcess(p.pi.hProcess, &code);
    if (code != 0)
        return ::testing::AssertionFailure() << "exit code " << code;
    if (IsWindow(p.hWnd))
        return ::testing::AssertionFailure() << "the main window outlived the process";
    return ::testing::AssertionSuccess();
}

bool Running(const Program &p)
{
    return WaitForSingleObject(p.pi.hProcess, 0) == WAIT_TIMEOUT;
}

HWND AboutBox(const Program &p)
{
    return FindTopLevelWindow(p.pi.dwProcessId, DIALOG_CLASS, p.hWnd);
}

HWND WaitForAboutBox(const Program &p)
{
    HWND box = NULL;
    PumpUntil(EFFECT_BOUND_MS, [&] { return (box = AboutBox(p)) != NULL; });
    return box;
}

StandInControl *EndToEndTest::UseChannel(const std::wstring &name)
{
    // The open takes no name, so the variable must hold the new one before it.
    CloseStandInControl();
    SetEnvironmentVariableW(TEST_CHANNEL_VARIABLE, name.c_str());
    return OpenStandInControl();
}

void Place(HWND hWnd, int left, int top)
{
    SetWindowPos(hWnd, NULL, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil(EFFECT_BOUND_MS, [&] {
        RECT rect = WindowRect(hWnd);
        return rect.left == left && rect.top == top;
    }));
}
