// 32-bit DLL images built from bytes for the tests and benchmarks of hostile library
// files: headers and sections laid out by hand, the tables placed where one wants.
#pragma once

#include <windows.h>
#include <vector>


// The layout: the NT headers at CRAFTED_NT_AT, the section table behind them,
// and every section mapping CRAFTED_DATA_RVA onwards to the file's bytes from
// CRAFTED_DATA_AT to its end.
const DWORD CRAFTED_NT_AT = 0x40;
const DWORD CRAFTED_DATA_AT = 0x200;
const DWORD CRAFTED_DATA_RVA = 0x1000;

// A DLL of `size` bytes (at least CRAFTED_DATA_AT) with `sections` such
// sections and no tables; zeros elsewhere.
std::vector<BYTE> CraftDll(DWORD size, WORD sections = 1);
IMAGE_NT_HEADERS32 *CraftedHeaders(std::vector<BYTE> &image);
IMAGE_SECTION_HEADER *CraftedSection(std::vector<BYTE> &image, WORD index);
// The file offset of an address in the first section.
DWORD CraftedOffset(std::vector<BYTE> &image, DWORD rva);

// Puts a table at an address and points the data directory's entry at it.
void PutImportDescriptors(std::vector<BYTE> &image, DWORD rva, DWORD count, DWORD nameRva);
void PutExportNames(std::vector<BYTE> &image, DWORD rva, DWORD count, DWORD nameRva);

// A DLL whose import directory holds `count` descriptors, all naming one DLL
// that is nowhere: each is looked for as Windows looks for a DLL.
std::vector<BYTE> CraftImports(DWORD count);
// A DLL of `size` bytes (0: just large enough) whose `count` export names all
// start at one address and end only with the file's last byte: every search
// for a name's end reads the rest of the file.
std::vector<BYTE> CraftExportNames(DWORD count, DWORD size = 0);
