// Fuzz target: the program-file reader on any bytes, with what its walks give
// checked against the table sizes it reads without walking.
#include "pe_image.h"

#include <stdint.h>

namespace {

void CountName(const char *szName, void *context)
{
    if (strnlen(szName, IMAGE_NAME_LIMIT) == IMAGE_NAME_LIMIT)
        abort();  // a name that does not end within the limit
    ++*static_cast<DWORD *>(context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const DWORD length = static_cast<DWORD>(size);
    ImageHeader header;
    ReadImageHeader(data, length, &header);
    IMAGE_NT_HEADERS32 headers;
    ImageTableSizes sizes;
    BOOL read = ReadImageHeaders(data, length, &headers);
    if (ReadImageTableSizes(data, length, &sizes) != read)
        abort();
    DWORD imports = 0, exports = 0;
    if (ForEachImportedDll(data, length, CountName, &imports) && imports != sizes.ImportedDlls)
        abort();
    if (ForEachExportedName(data, length, CountName, &exports) && read && exports != sizes.ExportedNames)
        abort();
    return 0;
}
