// Walks a program image's headers, import descriptors and export names with
// every offset checked against the image's size, so that a damaged file gives FALSE.
#include "pe_image.h"

#include <string.h>

// The file offset of an address in the image, or 0 when no section holds it.
static DWORD OffsetOfAddress(const IMAGE_NT_HEADERS32 *nt, DWORD rva)
{
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++, section++) {
        // The larger of the two sizes counts, so an address past the section's raw data can still
        // match and the offset may lie beyond the file; callers compare it with the image's size.
        // With VirtualAddress 0x2000 and PointerToRawData 0x600, rva 0x2010 gives 0x610.
        DWORD size = section->Misc.VirtualSize > section->SizeOfRawData ? section->Misc.VirtualSize
                                                                         : section->SizeOfRawData;
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size)
            return section->PointerToRawData + (rva - section->VirtualAddress);
    }
    return 0;
}

// The PE signature's offset, or 0 when the DOS header or the signature is missing.
static DWORD SignatureOffset(const BYTE *image, DWORD size)
{
    const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image);
    // The size test comes first: it guards the read of e_magic and keeps size - sizeof(DWORD) from
    // wrapping. e_lfanew is signed, so zero and negative values are refused before the cast.
    if (size < sizeof(*dos) || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0 ||
        static_cast<DWORD>(dos->e_lfanew) > size - sizeof(DWORD))
        return 0;
    DWORD signature;
    // Copied because e_lfanew need not be a multiple of four.
    memcpy(&signature, image + dos->e_lfanew, sizeof(signature));
    return signature == IMAGE_NT_SIGNATURE ? static_cast<DWORD>(dos->e_lfanew) : 0;
}

// The headers of a 32-bit image whose section table lies inside it, or NULL.
static const IMAGE_NT_HEADERS32 *Headers32(const BYTE *image, DWORD size)
{
    DWORD at = SignatureOffset(image, size);
    if (at == 0 || at + sizeof(IMAGE_NT_HEADERS32) > size)
        return NULL;
    const IMAGE_NT_HEADERS32 *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(image + at);
    // A 64-bit optional header places its data directories elsewhere, so reading one through this
    // struct would give wrong fields.
    if (nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return NULL;
    // IMAGE_FIRST_SECTION goes by SizeOfOptionalHeader from the file, so the table's start has to
    // be measured. At offset 376, three sections of 40 bytes need an image of at least 496.
    // OffsetOfAddress walks the table without a size and relies on this check.
    DWORD sections = static_cast<DWORD>(reinterpret_cast<const BYTE *>(IMAGE_FIRST_SECTION(nt)) - image);
    if (sections + nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER) > size)
        return NULL;
    return nt;
}

// A terminated name at that address inside the image, or NULL.
static const char *NameAt(const IMAGE_NT_HEADERS32 *nt, const BYTE *image, DWORD size, DWORD rva)
{
    DWORD at = OffsetOfAddress(nt, rva);
    // The search for the terminator stops at the image's end, so a returned name can be read as a
    // C string.
    if (at == 0 || at >= size || memchr(image + at, '\0', size - at) == NULL)
        return NULL;
    return reinterpret_cast<const char *>(image + at);
}

// Goes through SignatureOffset instead of Headers32, so 64-bit images are accepted too: the file
// header and the magic after it lie at the same place in both formats. On FALSE the caller's
// header is untouched.
BOOL ReadImageHeader(const BYTE *image, DWORD size, ImageHeader *header)
{
    DWORD at = SignatureOffset(image, size);
    DWORD file = at + sizeof(DWORD);
    if (at == 0 || file + sizeof(IMAGE_FILE_HEADER) + sizeof(WORD) > size)
        return FALSE;
    IMAGE_FILE_HEADER fileHeader;
    memcpy(&fileHeader, image + file, sizeof(fileHeader));
    header->Machine = fileHeader.Machine;
    header->Characteristics = fileHeader.Characteristics;
    memcpy(&header->OptionalMagic, image + file + sizeof(IMAGE_FILE_HEADER), sizeof(WORD));
    return TRUE;
}

BOOL ReadImageHeaders(const BYTE *image, DWORD size, IMAGE_NT_HEADERS32 *headers)
{
    const IMAGE_NT_HEADERS32 *nt = Headers32(image, size);
    if (nt == NULL)
        return FALSE;
    *headers = *nt;
    return TRUE;
}

// Names are visited as they are found, so FALSE can follow some visits. Each name points into the
// image and lives as long as it does.
BOOL ForEachImportedDll(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                        void *context)
{
    const IMAGE_NT_HEADERS32 *nt = Headers32(image, size);
    if (nt == NULL)
        return FALSE;
    DWORD directory = OffsetOfAddress(nt, nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    if (directory == 0)
        return FALSE;
    // The directory's own Size is not consulted; a descriptor with a zero Name ends the list.
    for (DWORD at = directory; at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= size; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const IMAGE_IMPORT_DESCRIPTOR *import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(image + at);
        if (import->Name == 0)
            return TRUE;
        const char *name = NameAt(nt, image, size, import->Name);
        if (name == NULL)
            return FALSE;
        visit(name, context);
    }
    // The image ended before a closing descriptor.
    return FALSE;
}

BOOL ForEachExportedName(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                         void *context)
{
    const IMAGE_NT_HEADERS32 *nt = Headers32(image, size);
    if (nt == NULL)
        return FALSE;
    const IMAGE_DATA_DIRECTORY *entry = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // Having no export directory is a valid image with nothing to visit, hence TRUE.
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT || entry->VirtualAddress == 0)
        return TRUE;
    DWORD directory = OffsetOfAddress(nt, entry->VirtualAddress);
    if (directory == 0 || directory > size || size - directory < sizeof(IMAGE_EXPORT_DIRECTORY))
        return FALSE;
    const IMAGE_EXPORT_DIRECTORY *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(image + directory);
    DWORD names = OffsetOfAddress(nt, exports->AddressOfNames);
    if (exports->NumberOfNames == 0)
        return TRUE;
    // Dividing the remaining bytes avoids a product that could wrap: 0x40000001 names times 4
    // would be 4 in 32 bits. With 10 bytes left, two names fit.
    if (names == 0 || names > size || (size - names) / sizeof(DWORD) < exports->NumberOfNames)
        return FALSE;
    for (DWORD i = 0; i < exports->NumberOfNames; i++) {
        DWORD rva;
        // The table holds addresses of names, not the names, and may be unaligned in the file.
        memcpy(&rva, image + names + i * sizeof(DWORD), sizeof(rva));
        const char *name = NameAt(nt, image, size, rva);
        if (name == NULL)
            return FALSE;
        visit(name, context);
    }
    return TRUE;
}
