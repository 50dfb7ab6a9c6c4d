// Reading the import directory of a 32-bit program file held in memory: which
// DLLs it needs. Shared by the file's tests and the footprint benchmark.
#pragma once

#include <windows.h>

// Calls visit with the name of every imported DLL, in the directory's order;
// FALSE when the image, its directory or a name cannot be read.
BOOL ForEachImportedDll(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                        void *context);
