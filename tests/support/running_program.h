// The real TAMBRILO.exe under test: started as a user starts it, with its stand-in
// channel, watched and ended from outside, for the end-to-end tests and the soak.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "standin_control.h"
#include "support/test_support.h"

// The program's fixed geometry, as the user sees it on the desktop.
const int WINDOW_WIDTH = 400;
const int WINDOW_HEIGHT = 300;

// Generous bounds: Wine on a loaded machine can be slow to start a program.
const DWORD START_BOUND_MS = 60000;
const DWORD SAMPLES_BOUND_MS = 60000;  // a queue of up to a few hundred samples, 10 a second

struct Program {
    PROCESS_INFORMATION pi = {};
    HWND hWnd = NULL;           // its main window
};

// Every test starts with the stand-in installed and steady, the pointer parked
// in the desktop's corner, and ends with every copy it started gone.
class EndToEndTest : public InstalledSensorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts TAMBRILO.exe as the shell would, with the given show command, and
    // waits for its main window.
    Program &Start(WORD show = SW_SHOWNORMAL);
    // Makes the stand-in channel of that name the one this process controls; a
    // program started afterwards inherits the name and so uses it too.
    StandInControl *UseChannel(const std::wstring &name);

    std::deque<Program> programs;
    std::wstring channel;       // the one the test started with
};

// Waits for the end of the program: with exit code 0, its window gone.
::testing::AssertionResult EndsWithZero(Program &p);
bool Running(const Program &p);
HWND AboutBox(const Program &p);
HWND WaitForAboutBox(const Program &p);
// Puts the main window at a known place from outside, as any program may.
void Place(HWND hWnd, int left, int top);
