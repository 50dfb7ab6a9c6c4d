// The sensor check's look at the library file itself: what kind of program file
// it is, and whether it exports the sample function under its name or a near one.
#include "sensorcheck.h"

#include "../bridges/common/bridge_interface.h"
#include "pe_image.h"

#include <strsafe.h>
#include <string.h>

// Looks at a library file as data, running none of its code, and gathers the findings in one
// LibraryFile. InspectLibraryFile clears that struct, maps the file and passes the view to
// InspectImage, which goes on to the import and export tables only for a 32-bit x86 image with
// table lengths inside the limits. The table walks hand each name to NoteExport or NoteImport,
// with the LibraryFile as their context. The names are copied into it, so it stays valid once the
// view is gone.
ImageKind JudgeImage(const BYTE *image, DWORD size, WORD *machine)
{
    ImageHeader header;
    *machine = 0;
    if (!ReadImageHeader(image, size, &header))
        return IMAGE_NOT_PE;
    *machine = header.Machine;
    // Either sign is enough, the header's format or the machine. Tested before the I386 check, so
    // a 64-bit header that claims an I386 machine still counts as 64-bit.
    if (header.OptionalMagic == IMAGE_NT_OPTIONAL_HDR64_MAGIC || header.Machine == IMAGE_FILE_MACHINE_AMD64 ||
        header.Machine == IMAGE_FILE_MACHINE_IA64 || header.Machine == IMAGE_FILE_MACHINE_ARM64)
        return IMAGE_64BIT;
    if (header.Machine != IMAGE_FILE_MACHINE_I386)
        return IMAGE_OTHER_MACHINE;
    if (header.OptionalMagic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return IMAGE_NOT_PE;
    return (header.Characteristics & IMAGE_FILE_DLL) != 0 ? IMAGE_DLL32 : IMAGE_NOT_DLL;
}

namespace {

// Sizes the row in EditDistance, so MatchExportName turns away names of this length or more before
// it calls there.
const DWORD NAME_LIMIT = 64;
// More letters off than this, and a name is another name.
const DWORD NEAR_DISTANCE = 3;

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits (insert, delete, replace) between the two, case aside; both shorter than NAME_LIMIT.
DWORD EditDistance(const char *a, DWORD lengthA, const char *b, DWORD lengthB)
{
    // One row of the distance table, overwritten in place: before round i, row[j] is the distance
    // between the first i - 1 letters of a and the first j of b.
    DWORD row[NAME_LIMIT + 1];
    for (DWORD j = 0; j <= lengthB; j++)
        row[j] = j;
    for (DWORD i = 1; i <= lengthA; i++) {
        DWORD diagonal = row[0];
        row[0] = i;
        for (DWORD j = 1; j <= lengthB; j++) {
            DWORD above = row[j];
            // The cheapest of replacing or keeping a letter, dropping one of a, and adding one of
            // b. For "ab" against "b" the row goes from 0 1 to 1 1 to 2 1, so the distance is 1.
            DWORD best = diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
            if (above + 1 < best)
                best = above + 1;
            if (row[j - 1] + 1 < best)
                best = row[j - 1] + 1;
            row[j] = best;
            // Saved before the next column needs it, since row[j] now holds this round's value.
            diagonal = above;
        }
    }
    return row[lengthB];
}

} // namespace

// The first rule that fits decides. With "Read" wanted, "_Read@4" is decorated, while "read" is
// only near: case counts in the first two comparisons and not in the distance.
ExportMatch MatchExportName(const char *name, const char *wanted)
{
    if (strcmp(name, wanted) == 0)
        return EXPORT_EXACT;
    DWORD length = static_cast<DWORD>(strlen(name));
    DWORD wantedLength = static_cast<DWORD>(strlen(wanted));
    if (length >= NAME_LIMIT || wantedLength >= NAME_LIMIT)
        return EXPORT_OTHER;

    // The undecorated core: without a leading underscore and a trailing @ and
    // the argument bytes.
    const char *core = name[0] == '_' ? name + 1 : name;
    DWORD coreLength = length - static_cast<DWORD>(core - name);
    const char *at = strrchr(core, '@');
    // Only digits up to the very end make a suffix, so "Read@" and "Read@4x" keep theirs as part
    // of the name. For "_Read@4" the core's length goes from 6 to 4.
    if (at != NULL && at[1] != '\0' && strspn(at + 1, "0123456789") == strlen(at + 1))
        coreLength = static_cast<DWORD>(at - core);
    if (coreLength == wantedLength && strncmp(core, wanted, coreLength) == 0)
        return EXPORT_DECORATED;
    // Measured on the core, so that the decoration uses up none of the edits allowed.
    return EditDistance(core, coreLength, wanted, wantedLength) <= NEAR_DISTANCE ? EXPORT_NEAR : EXPORT_OTHER;
}

namespace {

// Adds a name to a comma-separated list; a name that would overflow it cuts
// the list there, and the check says in its own words that more follow.
void AppendName(char *list, size_t capacity, BOOL *cut, const char *name)
{
    size_t used = strlen(list);
    // After the first name that did not fit, shorter ones are kept out too; the list stays an
    // unbroken run from the start.
    if (*cut)
        return;
    // The 2 is for the separator, and the strict comparison leaves room for the terminator: with a
    // capacity of 10 and 3 used, a name of 4 fits and one of 5 does not.
    if (used + 2 + strlen(name) < capacity) {
        if (used > 0)
            StringCchCatA(list, capacity, ", ");
        StringCchCatA(list, capacity, name);
    } else {
        *cut = TRUE;
    }
}

void NoteImport(const char *name, void *context)
{
    LibraryFile *file = static_cast<LibraryFile *>(context);
    // As data: found the way Windows looks for it, and none of its code runs.
    HMODULE hDll = LoadLibraryExA(name, NULL, LOAD_LIBRARY_AS_DATAFILE);
    // The load was only a test, so the handle goes back at once. A load that fails for whatever
    // reason lists the name as missing.
    if (hDll != NULL)
        FreeLibrary(hDll);
    else
        AppendName(file->Missing, sizeof(file->Missing), &file->MissingCut, name);
}

void NoteExport(const char *name, void *context)
{
    LibraryFile *file = static_cast<LibraryFile *>(context);
    file->ExportCount++;
    if (strcmp(name, SENSOR_DESCRIBE_EXPORT_NAME) == 0)
        file->HasDescribe = TRUE;
    switch (MatchExportName(name, SENSOR_EXPORT_NAME)) {
    case EXPORT_EXACT:
        file->HasExport = TRUE;
        break;
    case EXPORT_DECORATED:
        // The first decorated name is kept and later ones do not replace it; the same goes for
        // Near below.
        if (file->Decorated[0] == '\0')
            StringCchCopyA(file->Decorated, sizeof(file->Decorated), name);
        break;
    case EXPORT_NEAR:
        if (file->Near[0] == '\0')
            StringCchCopyA(file->Near, sizeof(file->Near), name);
        break;
    case EXPORT_OTHER:
        break;
    }
    // Outside the switch, so the list takes in exact, decorated and near names as well.
    AppendName(file->Others, sizeof(file->Others), &file->OthersCut, name);
}

// TRUE, with what is beyond its limit, when a table is.
BOOL TooLong(const ImageTableSizes *sizes, LibraryFile *file)
{
    const struct {
        DWORD Length;
        DWORD Limit;
        ImplausiblePart Part;
    } tables[] = {
        {sizes->Sections, SECTION_LIMIT, IMPLAUSIBLE_SECTIONS},
        {sizes->ImportedDlls, IMPORT_LIMIT, IMPLAUSIBLE_IMPORTED_DLLS},
        {sizes->ExportedNames, EXPORT_LIMIT, IMPLAUSIBLE_EXPORTED_NAMES},
    };
    // The first table over its limit is the one reported; a length equal to the limit still
    // passes.
    for (const auto &table : tables) {
        if (table.Length > table.Limit) {
            file->Implausible = table.Part;
            file->ImplausibleCount = table.Length;
            return TRUE;
        }
    }
    return FALSE;
}

void InspectImage(const BYTE *image, DWORD size, LibraryFile *file)
{
    // Taken before the image is judged, so the first bytes are there for a file that is no program
    // too.
    file->StartLength = size < sizeof(file->Start) ? size : sizeof(file->Start);
    CopyMemory(file->Start, image, file->StartLength);
    file->Kind = JudgeImage(image, size, &file->Machine);
    if (file->Kind != IMAGE_DLL32 && file->Kind != IMAGE_NOT_DLL)
        return;
    ImageTableSizes sizes;
    // Has to come before the walks below, which would otherwise go through a table of any length
    // the file claims.
    if (ReadImageTableSizes(image, size, &sizes) && TooLong(&sizes, file))
        return;
    file->ExportsRead = ForEachExportedName(image, size, NoteExport, file);
    ForEachImportedDll(image, size, NoteImport, file);
}

} // namespace

BOOL InspectLibraryFile(LPCWSTR szPath, LibraryFile *file)
{
    // Zeroes make the name lists empty strings, the cut flags FALSE and Error 0, on which
    // AppendName and the last return rely.
    ZeroMemory(file, sizeof(*file));
    file->Kind = IMAGE_NOT_PE;
    HANDLE hFile = CreateFileW(szPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        file->Error = GetLastError();
        return FALSE;
    }
    DWORD high = 0;
    file->Size = GetFileSize(hFile, &high);
    // GetFileSize returns only the low half: without high, a file of 4 GB and 10 bytes would pass
    // for one of 10.
    if (high != 0 || file->Size > LIBRARY_SIZE_LIMIT) {
        file->Implausible = IMPLAUSIBLE_BYTES;
        file->ImplausibleCount = (static_cast<ULONGLONG>(high) << 32) | file->Size;
        CloseHandle(hFile);
        return TRUE;
    }
    // An empty file cannot be mapped; it is reported by its Size of 0 and not as an error.
    if (file->Size == 0) {
        CloseHandle(hFile);
        return TRUE;
    }
    HANDLE hMapping = CreateFileMappingW(hFile, NULL, PAGE_READONLY, 0, 0, NULL);
    const BYTE *image = hMapping != NULL ? static_cast<const BYTE *>(MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0))
                                         : NULL;
    // Covers a failed mapping and a failed view alike, and reads the error before the clean-up
    // calls can replace it.
    if (image == NULL)
        file->Error = GetLastError();
    else
        InspectImage(image, file->Size, file);
    if (image != NULL)
        UnmapViewOfFile(image);
    if (hMapping != NULL)
        CloseHandle(hMapping);
    CloseHandle(hFile);
    // Only a failure to map sets Error by this point, so a file that is no usable library still
    // gives TRUE, with the verdict in Kind.
    return file->Error == 0;
}

// The -1 has the terminator converted too. A text that does not fit comes out empty, not cut, so
// szWide needs room for at least one unit.
void Widen(const char *text, LPWSTR szWide, DWORD cchWide)
{
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, szWide, static_cast<int>(cchWide)) == 0)
        szWide[0] = L'\0';
}
