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
    EnterCriticalSection(&lock);
    taken.swap(said);
    LeaveCriticalSection(&lock);
    return taken;
}
