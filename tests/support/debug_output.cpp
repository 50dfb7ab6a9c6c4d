// What this test program says through OutputDebugStringW, caught as a debug
// monitor catches it: through the DBWIN_BUFFER shared memory and its two events.
#include "debug_output.h"

#include <windows.h>
#include <string.h>

namespace {

// The channel's layout: the sender's process id, then its text.
struct DebugBuffer {
    DWORD processId;
    char text[4096 - sizeof(DWORD)];
};

CRITICAL_SECTION lock;
std::vector<std::string> said;
HANDLE bufferReady;
HANDLE dataReady;
const DebugBuffer *buffer;

DWORD WINAPI Monitor(LPVOID)
{
    for (;;) {
        SetEvent(bufferReady);
        if (WaitForSingleObject(dataReady, INFINITE) != WAIT_OBJECT_0)
            return 0;
        if (buffer->processId != GetCurrentProcessId())
            continue;
        std::string text(buffer->text, strnlen(buffer->text, sizeof(buffer->text)));
        EnterCriticalSection(&lock);
        said.push_back(text);
        LeaveCriticalSection(&lock);
    }
}

}  // namespace

bool StartDebugOutputCapture()
{
    static bool started;
    if (started)
        return true;
    bufferReady = CreateEventW(NULL, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    dataReady = CreateEventW(NULL, FALSE, FALSE, L"DBWIN_DATA_READY");
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(DebugBuffer),
                                        L"DBWIN_BUFFER");
    if (bufferReady == NULL || dataReady == NULL || mapping == NULL)
        return false;
    buffer = static_cast<const DebugBuffer *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DebugBuffer)));
    if (buffer == NULL)
        return false;
    InitializeCriticalSection(&lock);
    HANDLE thread = CreateThread(NULL, 0, Monitor, NULL, 0, NULL);
    if (thread == NULL)
        return false;
    CloseHandle(thread);
    started = true;
    return true;
}

std::vector<std::string> TakeDebugOutput()
{
    std::vector<std::string> taken;
    if (!StartDebugOutputCapture())
        return taken;
    // A sender returns once its text is in the buffer, before the monitor has
    // added it to the list; but the next sender waits until the monitor is
    // done. So a mark of our own, once it is in the list, comes after
    // everything said before this call.
    static unsigned takes;
    char mark[64];
    wsprintfA(mark, "debug output capture: take %u\n", ++takes);
    OutputDebugStringA(mark);
    DWORD start = GetTickCount();
    for (;;) {
        EnterCriticalSection(&lock);
        for (size_t i = 0; i < said.size(); i++) {
            if (said[i] == mark) {
                taken.assign(said.begin(), said.begin() + i);
                said.erase(said.begin(), said.begin() + i + 1);
                LeaveCriticalSection(&lock);
                return taken;
            }
        }
        LeaveCriticalSection(&lock);
        // No monitor answered (the channel is another's): what there is.
        if (GetTickCount() - start > 5000)
            break;
        Sleep(1);
    }
    EnterCriticalSection(&lock);
    taken.swap(said);
    LeaveCriticalSection(&lock);
    return taken;
}
