// Reading a 32-bit program file held in memory: its headers and which DLLs it
// imports. Shared by the file's tests and the footprint benchmark.
#pragma once

#include <windows.h>

// Copies the image's NT headers; FALSE unless the DOS and NT headers, a 32-bit
// optional header and the section table all lie within the image.
BOOL ReadImageHeaders(const BYTE *image, DWORD size, IMAGE_NT_HEADERS32 *headers);

// Calls visit with the name of every imported DLL, in the directory's order;
// FALSE when the image, its directory or a name cannot be read.
BOOL ForEachImportedDll(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                        void *context);
