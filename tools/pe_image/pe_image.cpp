// A 32-bit image's headers and import descriptors, every offset checked against
// the image's size, so that a damaged file gives FALSE rather than a crash.
#include "pe_image.h"

#include <string.h>

// The file offset of an address in the image, or 0 when no section holds it.
static DWORD OffsetOfAddress(const IMAGE_NT_HEADERS32 *nt, DWORD rva)
{
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++, section++) {
        DWORD size = section->Misc.VirtualSize > section->SizeOfRawData ? section->Misc.VirtualSize
                                                                         : section->SizeOfRawData;
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size)
            return section->PointerToRawData + (rva - section->VirtualAddress);
    }
    return 0;
}

// The NT headers inside the image, or NULL when they or the section table
// after them do not lie within it.
static const IMAGE_NT_HEADERS32 *NtHeaders(const BYTE *image, DWORD size)
{
    const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image);
    if (image == NULL || size < sizeof(*dos) || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
        static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > size)
        return NULL;
    const IMAGE_NT_HEADERS32 *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(image + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return NULL;
    DWORD sections = static_cast<DWORD>(reinterpret_cast<const BYTE *>(IMAGE_FIRST_SECTION(nt)) - image);
    if (sections + nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER) > size)
        return NULL;
    return nt;
}

BOOL ReadImageHeaders(const BYTE *image, DWORD size, IMAGE_NT_HEADERS32 *headers)
{
    const IMAGE_NT_HEADERS32 *nt = NtHeaders(image, size);
    if (nt == NULL)
        return FALSE;
    *headers = *nt;
    return TRUE;
}

BOOL ForEachImportedDll(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                        void *context)
{
    const IMAGE_NT_HEADERS32 *nt = NtHeaders(image, size);
    if (nt == NULL)
        return FALSE;
    DWORD directory = OffsetOfAddress(nt, nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    if (directory == 0)
        return FALSE;
    for (DWORD at = directory; at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= size; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const IMAGE_IMPORT_DESCRIPTOR *import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(image + at);
        if (import->Name == 0)
            return TRUE;
        DWORD name = OffsetOfAddress(nt, import->Name);
        if (name == 0 || name >= size || memchr(image + name, '\0', size - name) == NULL)
            return FALSE;
        visit(reinterpret_cast<const char *>(image + name), context);
    }
    return FALSE;
}
