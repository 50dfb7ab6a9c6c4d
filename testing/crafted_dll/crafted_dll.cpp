// 32-bit DLL images built from bytes: the headers a loader reads, sections over
// the file's data, import descriptors and export names at given addresses or at length.
#include "crafted_dll.h"

#include <algorithm>
#include <string.h>

namespace {

const DWORD SECTION_ALIGNMENT = 0x1000;
const DWORD FILE_ALIGNMENT = 0x200;

template <typename T>
void Put(std::vector<BYTE> &image, DWORD at, const T &value)
{
    memcpy(&image[at], &value, sizeof(value));
}

} // namespace

std::vector<BYTE> CraftDll(DWORD size, WORD sections)
{
    std::vector<BYTE> image(size < CRAFTED_DATA_AT ? CRAFTED_DATA_AT : size, 0);
    IMAGE_DOS_HEADER dos = {};
    dos.e_magic = IMAGE_DOS_SIGNATURE;
    dos.e_lfanew = CRAFTED_NT_AT;
    Put(image, 0, dos);

    DWORD data = static_cast<DWORD>(image.size()) - CRAFTED_DATA_AT;
    DWORD table = CRAFTED_NT_AT + sizeof(IMAGE_NT_HEADERS32);
    DWORD headersEnd = table + sections * static_cast<DWORD>(sizeof(IMAGE_SECTION_HEADER));
    if (headersEnd > CRAFTED_DATA_AT) {
        // Many sections: the data moves behind their table.
        image.resize(headersEnd + data);
    }
    DWORD dataAt = static_cast<DWORD>(image.size()) - data;
    IMAGE_NT_HEADERS32 nt = {};
    nt.Signature = IMAGE_NT_SIGNATURE;
    nt.FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
    nt.FileHeader.NumberOfSections = sections;
    nt.FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER32);
    nt.FileHeader.Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_DLL;
    IMAGE_OPTIONAL_HEADER32 &oh = nt.OptionalHeader;
    oh.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    oh.ImageBase = 0x10000000;
    oh.SectionAlignment = SECTION_ALIGNMENT;
    oh.FileAlignment = FILE_ALIGNMENT;
    oh.MajorOperatingSystemVersion = 4;
    oh.MajorSubsystemVersion = 4;
    oh.SizeOfImage = CRAFTED_DATA_RVA + (data + SECTION_ALIGNMENT - 1) / SECTION_ALIGNMENT * SECTION_ALIGNMENT;
    oh.SizeOfHeaders = dataAt;
    oh.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_GUI;
    oh.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    Put(image, CRAFTED_NT_AT, nt);

    for (WORD i = 0; i < sections; i++) {
        IMAGE_SECTION_HEADER section = {};
        memcpy(section.Name, ".data", 5);
        section.Misc.VirtualSize = data;
        section.VirtualAddress = CRAFTED_DATA_RVA;
        section.SizeOfRawData = data;
        section.PointerToRawData = dataAt;
        section.Characteristics = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ;
        Put(image, table + i * static_cast<DWORD>(sizeof(section)), section);
    }
    return image;
}

IMAGE_NT_HEADERS32 *CraftedHeaders(std::vector<BYTE> &image)
{
    return reinterpret_cast<IMAGE_NT_HEADERS32 *>(&image[CRAFTED_NT_AT]);
}

IMAGE_SECTION_HEADER *CraftedSection(std::vector<BYTE> &image, WORD index)
{
    return reinterpret_cast<IMAGE_SECTION_HEADER *>(&image[CRAFTED_NT_AT + sizeof(IMAGE_NT_HEADERS32)]) + index;
}

DWORD CraftedOffset(std::vector<BYTE> &image, DWORD rva)
{
    return CraftedSection(image, 0)->PointerToRawData + (rva - CRAFTED_DATA_RVA);
}

void PutImportDescriptors(std::vector<BYTE> &image, DWORD rva, DWORD count, DWORD nameRva)
{
    DWORD at = CraftedOffset(image, rva);
    IMAGE_IMPORT_DESCRIPTOR import = {};
    import.Name = nameRva;
    for (DWORD i = 0; i < count; i++)
        Put(image, at + i * static_cast<DWORD>(sizeof(import)), import);
    IMAGE_DATA_DIRECTORY &entry = CraftedHeaders(image)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    entry.VirtualAddress = rva;
    entry.Size = (count + 1) * static_cast<DWORD>(sizeof(import));
}

void PutExportNames(std::vector<BYTE> &image, DWORD rva, DWORD count, DWORD nameRva)
{
    DWORD at = CraftedOffset(image, rva);
    IMAGE_EXPORT_DIRECTORY exports = {};
    exports.NumberOfNames = count;
    exports.AddressOfNames = rva + sizeof(exports);
    Put(image, at, exports);
    for (DWORD i = 0; i < count; i++)
        Put(image, at + static_cast<DWORD>(sizeof(exports)) + i * static_cast<DWORD>(sizeof(DWORD)), nameRva);
    IMAGE_DATA_DIRECTORY &entry = CraftedHeaders(image)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    entry.VirtualAddress = rva;
    entry.Size = static_cast<DWORD>(sizeof(exports)) + count * static_cast<DWORD>(sizeof(DWORD));
}

std::vector<BYTE> CraftImports(DWORD count)
{
    const char name[] = "NoSuchLibrary.dll";
    const DWORD nameRva = CRAFTED_DATA_RVA + (count + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    std::vector<BYTE> image = CraftDll(CRAFTED_DATA_AT + (nameRva - CRAFTED_DATA_RVA) + sizeof(name));
    PutImportDescriptors(image, CRAFTED_DATA_RVA, count, nameRva);
    memcpy(&image[CraftedOffset(image, nameRva)], name, sizeof(name));
    return image;
}

std::vector<BYTE> CraftExportNames(DWORD count, DWORD size)
{
    const DWORD nameRva = CRAFTED_DATA_RVA + sizeof(IMAGE_EXPORT_DIRECTORY) + count * sizeof(DWORD);
    const DWORD least = CRAFTED_DATA_AT + (nameRva - CRAFTED_DATA_RVA) + 16;
    std::vector<BYTE> image = CraftDll(size > least ? size : least);
    PutExportNames(image, CRAFTED_DATA_RVA, count, nameRva);
    std::fill(image.begin() + CraftedOffset(image, nameRva), image.end() - 1, 'A');
    return image;
}
