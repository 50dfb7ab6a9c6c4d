// Reading a program file held in memory: its machine and kind from the headers,
// and for a 32-bit image the DLLs it imports and the names it exports.
#pragma once

#include <windows.h>

// What the file header and the optional header's magic say; the same for
// 32-bit and 64-bit images.
struct ImageHeader {
    WORD Machine;           // IMAGE_FILE_MACHINE_I386, IMAGE_FILE_MACHINE_AMD64, ...
    WORD Characteristics;   // IMAGE_FILE_DLL among them
    WORD OptionalMagic;     // IMAGE_NT_OPTIONAL_HDR32_MAGIC or IMAGE_NT_OPTIONAL_HDR64_MAGIC
};

// Names longer than this (a compiler's decorated names stop at 4,096
// characters) are taken for damage, so that no name costs more than this to find.
const DWORD IMAGE_NAME_LIMIT = 4096;

// FALSE when the image has no DOS header, no PE signature or no room for the
// file header and the optional header's magic.
BOOL ReadImageHeader(const BYTE *image, DWORD size, ImageHeader *header);

// Copies a 32-bit image's NT headers; FALSE unless the DOS and NT headers, a
// 32-bit optional header and the section table all lie within the image.
BOOL ReadImageHeaders(const BYTE *image, DWORD size, IMAGE_NT_HEADERS32 *headers);

// The tables' lengths as the headers give them, read without walking the
// tables' names: sections, import descriptors before the directory's last
// (empty) one, and names in the export directory. A missing or damaged
// directory counts 0. FALSE when ReadImageHeaders would be.
struct ImageTableSizes {
    DWORD Sections;
    DWORD ImportedDlls;
    DWORD ExportedNames;
};
BOOL ReadImageTableSizes(const BYTE *image, DWORD size, ImageTableSizes *sizes);

// Each walk below costs about (sections + IMAGE_NAME_LIMIT) for each name.

// Calls visit with the name of every imported DLL, in the directory's order;
// FALSE when the image, its directory or a name cannot be read.
BOOL ForEachImportedDll(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                        void *context);

// Calls visit with every name in the export directory, in its order; TRUE with
// no call when the image exports nothing; FALSE when the image, the directory
// or a name cannot be read.
BOOL ForEachExportedName(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                         void *context);
