// Walks a program image's headers, import descriptors and export names, copying
// every structure out through one check against the image's size, so that a damaged file gives FALSE.
#include "pe_image.h"

#include <stddef.h>
#include <string.h>

namespace {

// The 32-bit image's headers, copied out, and where its section table lies.
struct Image32 {
    const BYTE *Bytes;
    DWORD Size;
    IMAGE_NT_HEADERS32 Nt;
    DWORD SectionTable;     // file offset of the first section header
};

// Copies `length` bytes at `offset`. Offsets are summed in 64 bits by the
// callers and checked here against what is left, so that no sum can wrap round
// to a small one that passes.
BOOL ReadAt(const BYTE *image, DWORD size, ULONGLONG offset, DWORD length, void *out)
{
    if (offset > size || size - offset < length)
        return FALSE;
    memcpy(out, image + offset, length);
    return TRUE;
}

// The PE signature's offset, or 0 when the DOS header or the signature is missing.
DWORD SignatureOffset(const BYTE *image, DWORD size)
{
    IMAGE_DOS_HEADER dos;
    DWORD signature;
    if (!ReadAt(image, size, 0, sizeof(dos), &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 ||
        !ReadAt(image, size, static_cast<DWORD>(dos.e_lfanew), sizeof(signature), &signature))
        return 0;
    return signature == IMAGE_NT_SIGNATURE ? static_cast<DWORD>(dos.e_lfanew) : 0;
}

// The headers of a 32-bit image whose section table lies inside it.
BOOL Headers32(const BYTE *image, DWORD size, Image32 *out)
{
    DWORD at = SignatureOffset(image, size);
    if (at == 0 || !ReadAt(image, size, at, sizeof(out->Nt), &out->Nt) ||
        out->Nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return FALSE;
    ULONGLONG table = static_cast<ULONGLONG>(at) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                      out->Nt.FileHeader.SizeOfOptionalHeader;
    ULONGLONG tableSize = static_cast<ULONGLONG>(out->Nt.FileHeader.NumberOfSections) * sizeof(IMAGE_SECTION_HEADER);
    if (table > size || size - table < tableSize)
        return FALSE;
    out->Bytes = image;
    out->Size = size;
    out->SectionTable = static_cast<DWORD>(table);
    return TRUE;
}

// Where `length` bytes at that address lie in the file: FALSE when no section
// holds the address or the bytes would run past the end of the file.
BOOL OffsetOfAddress(const Image32 *image, DWORD rva, DWORD length, DWORD *offset)
{
    for (WORD i = 0; i < image->Nt.FileHeader.NumberOfSections; i++) {
        IMAGE_SECTION_HEADER section;
        if (!ReadAt(image->Bytes, image->Size, image->SectionTable + static_cast<ULONGLONG>(i) * sizeof(section),
                    sizeof(section), &section))
            return FALSE;
        DWORD extent = section.Misc.VirtualSize > section.SizeOfRawData ? section.Misc.VirtualSize
                                                                        : section.SizeOfRawData;
        if (rva < section.VirtualAddress || rva - section.VirtualAddress >= extent)
            continue;
        ULONGLONG at = static_cast<ULONGLONG>(section.PointerToRawData) + (rva - section.VirtualAddress);
        if (at > image->Size || image->Size - at < length)
            return FALSE;
        *offset = static_cast<DWORD>(at);
        return TRUE;
    }
    return FALSE;
}

// A name at that address, terminated within IMAGE_NAME_LIMIT bytes inside the image, or NULL.
const char *NameAt(const Image32 *image, DWORD rva)
{
    DWORD at;
    if (!OffsetOfAddress(image, rva, 1, &at))
        return NULL;
    DWORD room = image->Size - at < IMAGE_NAME_LIMIT ? image->Size - at : IMAGE_NAME_LIMIT;
    if (memchr(image->Bytes + at, '\0', room) == NULL)
        return NULL;
    return reinterpret_cast<const char *>(image->Bytes + at);
}

// The import directory's file offset.
BOOL ImportDirectory(const Image32 *image, DWORD *directory)
{
    const IMAGE_DATA_DIRECTORY *entry = &image->Nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    return OffsetOfAddress(image, entry->VirtualAddress, sizeof(IMAGE_IMPORT_DESCRIPTOR), directory);
}

// The export directory; FALSE with *present FALSE when the image exports nothing,
// with *present TRUE when the directory cannot be read.
BOOL ExportDirectory(const Image32 *image, IMAGE_EXPORT_DIRECTORY *exports, BOOL *present)
{
    const IMAGE_DATA_DIRECTORY *entry = &image->Nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    *present = image->Nt.OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_EXPORT &&
               entry->VirtualAddress != 0;
    DWORD directory;
    return *present && OffsetOfAddress(image, entry->VirtualAddress, sizeof(*exports), &directory) &&
           ReadAt(image->Bytes, image->Size, directory, sizeof(*exports), exports);
}

} // namespace

BOOL ReadImageHeader(const BYTE *image, DWORD size, ImageHeader *header)
{
    DWORD at = SignatureOffset(image, size);
    ULONGLONG file = static_cast<ULONGLONG>(at) + sizeof(DWORD);
    IMAGE_FILE_HEADER fileHeader;
    if (at == 0 || !ReadAt(image, size, file, sizeof(fileHeader), &fileHeader) ||
        !ReadAt(image, size, file + sizeof(fileHeader), sizeof(WORD), &header->OptionalMagic))
        return FALSE;
    header->Machine = fileHeader.Machine;
    header->Characteristics = fileHeader.Characteristics;
    return TRUE;
}

BOOL ReadImageHeaders(const BYTE *image, DWORD size, IMAGE_NT_HEADERS32 *headers)
{
    Image32 read;
    if (!Headers32(image, size, &read))
        return FALSE;
    *headers = read.Nt;
    return TRUE;
}

BOOL ReadImageTableSizes(const BYTE *image, DWORD size, ImageTableSizes *sizes)
{
    Image32 read;
    DWORD directory;
    IMAGE_EXPORT_DIRECTORY exports;
    BOOL present;
    if (!Headers32(image, size, &read))
        return FALSE;
    sizes->Sections = read.Nt.FileHeader.NumberOfSections;
    sizes->ImportedDlls = 0;
    sizes->ExportedNames = ExportDirectory(&read, &exports, &present) ? exports.NumberOfNames : 0;
    if (!ImportDirectory(&read, &directory))
        return TRUE;
    // Only each descriptor's name field: the count stays one pass over the directory.
    for (ULONGLONG at = directory;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR), sizes->ImportedDlls++) {
        DWORD name;
        if (!ReadAt(image, size, at + offsetof(IMAGE_IMPORT_DESCRIPTOR, Name), sizeof(name), &name) || name == 0)
            return TRUE;
    }
}

BOOL ForEachImportedDll(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                        void *context)
{
    Image32 read;
    DWORD directory;
    if (!Headers32(image, size, &read) || !ImportDirectory(&read, &directory))
        return FALSE;
    for (ULONGLONG at = directory;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR import;
        if (!ReadAt(image, size, at, sizeof(import), &import))
            return FALSE;
        if (import.Name == 0)
            return TRUE;
        const char *name = NameAt(&read, import.Name);
        if (name == NULL)
            return FALSE;
        visit(name, context);
    }
}

BOOL ForEachExportedName(const BYTE *image, DWORD size, void (*visit)(const char *szName, void *context),
                         void *context)
{
    Image32 read;
    IMAGE_EXPORT_DIRECTORY exports;
    BOOL present;
    if (!Headers32(image, size, &read))
        return FALSE;
    if (!ExportDirectory(&read, &exports, &present))
        return !present;
    if (exports.NumberOfNames == 0)
        return TRUE;
    DWORD names;
    if (exports.NumberOfNames > MAXDWORD / sizeof(DWORD) ||
        !OffsetOfAddress(&read, exports.AddressOfNames, exports.NumberOfNames * static_cast<DWORD>(sizeof(DWORD)),
                         &names))
        return FALSE;
    for (DWORD i = 0; i < exports.NumberOfNames; i++) {
        DWORD rva;
        const char *name = ReadAt(image, size, names + static_cast<ULONGLONG>(i) * sizeof(rva), sizeof(rva), &rva)
                               ? NameAt(&read, rva)
                               : NULL;
        if (name == NULL)
            return FALSE;
        visit(name, context);
    }
    return TRUE;
}
