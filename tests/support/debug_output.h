// What this test program says through OutputDebugStringW, caught as a debug
// monitor catches it: through the DBWIN_BUFFER shared memory and its two events.
#pragma once

#include <string>
#include <vector>

// Starts the monitor thread once; false when the channel could not be set up
// (another monitor holds it).
bool StartDebugOutputCapture();
// The texts said by this process before this call and since the last take,
// oldest first.
std::vector<std::string> TakeDebugOutput();
