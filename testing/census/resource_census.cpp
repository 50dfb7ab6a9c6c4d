// Counts the calling process's GDI and USER objects, private bytes and heap
// blocks, for leak checks that must also work where the system counters don't.
#include "resource_census.h"

#include <psapi.h>

// Wine answers 0 from GetGuiResources and from PrivateUsage. There the objects
// can be counted instead: a GDI or menu handle value without its generation
// bits names its slot whatever object lives in it.
static const UINT HANDLE_SLOTS = 0x10000;
static const UINT FIRST_USER_SLOT = 0x20;

static DWORD CountGdiSlots(void)
{
    DWORD count = 0;
    for (UINT slot = 0; slot < HANDLE_SLOTS; slot++) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(slot))) != 0)
            count++;
    }
    return count;
}

struct WindowTally {
    DWORD self;
    DWORD count;
};

static BOOL CALLBACK TallyWindow(HWND hWnd, LPARAM lParam)
{
    WindowTally *tally = reinterpret_cast<WindowTally *>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hWnd, &owner);
    if (owner == tally->self)
        tally->count++;
    return TRUE;
}

static BOOL CALLBACK TallyTopLevel(HWND hWnd, LPARAM lParam)
{
    TallyWindow(hWnd, lParam);
    EnumChildWindows(hWnd, TallyWindow, lParam);
    return TRUE;
}

// Windows are counted by enumeration (asking for every slot costs a server
// round trip per empty one); menus live in the process and are cheap to probe.
static DWORD CountUserObjects(void)
{
    WindowTally tally = {GetCurrentProcessId(), 0};
    EnumWindows(TallyTopLevel, reinterpret_cast<LPARAM>(&tally));
    for (HWND hWnd = FindWindowExW(HWND_MESSAGE, NULL, NULL, NULL); hWnd != NULL;
         hWnd = FindWindowExW(HWND_MESSAGE, hWnd, NULL, NULL))
        TallyTopLevel(hWnd, reinterpret_cast<LPARAM>(&tally));

    DWORD count = tally.count;
    for (UINT slot = FIRST_USER_SLOT; slot < HANDLE_SLOTS; slot += 2) {
        if (IsMenu(reinterpret_cast<HMENU>(static_cast<UINT_PTR>(slot))))
            count++;
    }
    return count;
}

static void CountHeapBlocks(ResourceCensus *census)
{
    HANDLE heaps[64];
    DWORD heapCount = GetProcessHeaps(64, heaps);
    if (heapCount > 64)
        heapCount = 64;
    for (DWORD i = 0; i < heapCount; i++) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                census->HeapBlocks++;
                census->HeapBytes += entry.cbData;
            }
        }
        HeapUnlock(heaps[i]);
    }
}

void TakeResourceCensus(ResourceCensus *census)
{
    ZeroMemory(census, sizeof(*census));
    HANDLE hProcess = GetCurrentProcess();

    census->GdiObjects = GetGuiResources(hProcess, GR_GDIOBJECTS);
    if (census->GdiObjects == 0)
        census->GdiObjects = CountGdiSlots();
    census->UserObjects = GetGuiResources(hProcess, GR_USEROBJECTS);
    if (census->UserObjects == 0)
        census->UserObjects = CountUserObjects();

    PROCESS_MEMORY_COUNTERS counters;
    ZeroMemory(&counters, sizeof(counters));
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(hProcess, &counters, sizeof(counters)))
        census->PrivateBytes = static_cast<DWORD>(counters.PagefileUsage);

    CountHeapBlocks(census);
}
