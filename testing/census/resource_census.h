// A count of what a process holds: GDI and USER objects, committed private
// memory and busy heap blocks; taken inside the process being counted.
#pragma once

#include <windows.h>

struct ResourceCensus {
    DWORD GdiObjects;
    DWORD UserObjects;      // windows of this process and its menus
    DWORD PrivateBytes;     // committed private memory
    DWORD HeapBlocks;       // busy blocks over all of the process's heaps
    DWORD HeapBytes;        // their total size
};

void TakeResourceCensus(ResourceCensus *census);
