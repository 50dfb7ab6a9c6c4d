// Stands in for <windows.h> (and <strsafe.h>) in the native fuzz builds: the few
// Windows types, program-file structures and calls that the parsers use, on the C library.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

// The types, with Windows' sizes: long is 32 bits there.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef unsigned int UINT;
typedef int BOOL;
typedef char CHAR;
typedef wchar_t WCHAR;  // 32 bits here; the parsers do not depend on its width
typedef const WCHAR *LPCWSTR;
typedef WCHAR *LPWSTR;
typedef const CHAR *LPCSTR;
typedef CHAR *LPSTR;
typedef size_t SIZE_T;
typedef void *HANDLE;
typedef int32_t HRESULT;

#define TRUE 1
#define FALSE 0
#define WINAPI
// The u suffix keeps this a 32-bit unsigned value like DWORD, so comparisons with a DWORD do not
// mix signs.
#define MAXDWORD 0xFFFFFFFFu
// The value -1 is also what a failed open() returns, so it can never be mistaken for a real
// descriptor turned into a HANDLE. Descriptor 0 becomes a null HANDLE, which is why failure is
// told by this value and not by NULL.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define ZeroMemory(block, length) memset((block), 0, (length))
#define CopyMemory(to, from, length) memcpy((to), (from), (length))

// The program file's structures, as the PE format lays them out.
#define IMAGE_DOS_SIGNATURE 0x5A4D
#define IMAGE_NT_SIGNATURE 0x00004550
#define IMAGE_NT_OPTIONAL_HDR32_MAGIC 0x10B
#define IMAGE_NT_OPTIONAL_HDR64_MAGIC 0x20B
#define IMAGE_FILE_MACHINE_I386 0x014C
#define IMAGE_FILE_MACHINE_IA64 0x0200
#define IMAGE_FILE_MACHINE_AMD64 0x8664
#define IMAGE_FILE_MACHINE_ARM64 0xAA64
#define IMAGE_FILE_DLL 0x2000
#define IMAGE_NUMBEROF_DIRECTORY_ENTRIES 16
#define IMAGE_DIRECTORY_ENTRY_EXPORT 0
#define IMAGE_DIRECTORY_ENTRY_IMPORT 1
#define IMAGE_SIZEOF_SHORT_NAME 8

// Fourteen words, e_res, two more words and e_res2 take 60 bytes, so e_lfanew falls at offset 60
// and the struct needs no packing. In the PE format that field holds the file offset of the NT
// headers.
struct IMAGE_DOS_HEADER {
    WORD e_magic, e_cblp, e_cp, e_crlc, e_cparhdr, e_minalloc, e_maxalloc, e_ss, e_sp, e_csum, e_ip, e_cs,
        e_lfarlc, e_ovno, e_res[4], e_oemid, e_oeminfo, e_res2[10];
    LONG e_lfanew;
};
struct IMAGE_FILE_HEADER {
    WORD Machine;
    WORD NumberOfSections;
    DWORD TimeDateStamp;
    DWORD PointerToSymbolTable;
    DWORD NumberOfSymbols;
    WORD SizeOfOptionalHeader;
    WORD Characteristics;
};
struct IMAGE_DATA_DIRECTORY {
    DWORD VirtualAddress;
    DWORD Size;
};
// The 32-bit layout: 96 bytes of fixed fields, then 16 directories of 8 bytes, 224 in all. A
// 64-bit file has no BaseOfData and wider address fields, so its directories start further on;
// Magic must be looked at before the later fields are trusted to lie here.
struct IMAGE_OPTIONAL_HEADER32 {
    WORD Magic;
    BYTE MajorLinkerVersion, MinorLinkerVersion;
    DWORD SizeOfCode, SizeOfInitializedData, SizeOfUninitializedData, AddressOfEntryPoint, BaseOfCode, BaseOfData,
        ImageBase, SectionAlignment, FileAlignment;
    WORD MajorOperatingSystemVersion, MinorOperatingSystemVersion, MajorImageVersion, MinorImageVersion,
        MajorSubsystemVersion, MinorSubsystemVersion;
    DWORD Win32VersionValue, SizeOfImage, SizeOfHeaders, CheckSum;
    WORD Subsystem, DllCharacteristics;
    DWORD SizeOfStackReserve, SizeOfStackCommit, SizeOfHeapReserve, SizeOfHeapCommit, LoaderFlags,
        NumberOfRvaAndSizes;
    IMAGE_DATA_DIRECTORY DataDirectory[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};
struct IMAGE_NT_HEADERS32 {
    DWORD Signature;
    IMAGE_FILE_HEADER FileHeader;
    IMAGE_OPTIONAL_HEADER32 OptionalHeader;
};
// Addresses in the directories are relative to the loaded image, not to the file. A section maps
// them: with VirtualAddress 0x1000 and PointerToRawData 0x400, address 0x1010 lies at file offset
// 0x410.
struct IMAGE_SECTION_HEADER {
    BYTE Name[IMAGE_SIZEOF_SHORT_NAME];
    union {
        DWORD PhysicalAddress;
        DWORD VirtualSize;
    } Misc;
    DWORD VirtualAddress, SizeOfRawData, PointerToRawData, PointerToRelocations, PointerToLinenumbers;
    WORD NumberOfRelocations, NumberOfLinenumbers;
    DWORD Characteristics;
};
// In a PE file these stand in an array that ends with a zeroed entry, not with a count, so a walk
// needs its own bound against the file's length.
struct IMAGE_IMPORT_DESCRIPTOR {
    union {
        DWORD Characteristics;
        DWORD OriginalFirstThunk;
    };
    DWORD TimeDateStamp, ForwarderChain, Name, FirstThunk;
};
struct IMAGE_EXPORT_DIRECTORY {
    DWORD Characteristics, TimeDateStamp;
    WORD MajorVersion, MinorVersion;
    DWORD Name, Base, NumberOfFunctions, NumberOfNames, AddressOfFunctions, AddressOfNames, AddressOfNameOrdinals;
};
// The structures mirror bytes in a file, so a changed type or padding would shift each field after
// it. This stops the build instead; for the NT headers the sum is 4 + 20 + 224 = 248.
static_assert(sizeof(IMAGE_DOS_HEADER) == 64 && sizeof(IMAGE_NT_HEADERS32) == 248 &&
                  sizeof(IMAGE_SECTION_HEADER) == 40 && sizeof(IMAGE_IMPORT_DESCRIPTOR) == 20 &&
                  sizeof(IMAGE_EXPORT_DIRECTORY) == 40,
              "the PE format's sizes");

// Text: ANSI is taken as Latin-1, byte for character.
// The languages, as the message tables name them.
typedef WORD LANGID;
// The low ten bits are the language and the rest the sublanguage: 0x0411 gives 0x11,
// LANG_JAPANESE, whatever the region.
#define PRIMARYLANGID(language) (static_cast<WORD>(language) & 0x3FF)
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define ARRAYSIZE(array) (sizeof(array) / sizeof((array)[0]))

#define CP_ACP 0
#define CP_UTF8 65001

// As in Windows, a null text has length 0 here, whereas strlen and wcslen must not be given one.
inline int lstrlenA(LPCSTR text) { return text == NULL ? 0 : static_cast<int>(strlen(text)); }
inline int lstrlenW(LPCWSTR text) { return text == NULL ? 0 : static_cast<int>(wcslen(text)); }
// Compares by character value, without the locale's ordering that Windows applies, and neither
// text may be null.
inline int lstrcmpA(LPCSTR a, LPCSTR b) { return strcmp(a, b); }
inline int lstrcmpW(LPCWSTR a, LPCWSTR b) { return wcscmp(a, b); }
// Case is folded in ASCII alone, which is all that the parsers' own texts hold.
inline WCHAR StandInFold(WCHAR c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }
// Stops at the first difference after folding, or when both texts end together, which gives 0. A
// shorter text that begins the longer one sorts first, as its NUL is compared with a character.
inline int lstrcmpiW(LPCWSTR a, LPCWSTR b)
{
    for (;; a++, b++) {
        WCHAR x = StandInFold(*a);
        WCHAR y = StandInFold(*b);
        if (x != y || x == L'\0')
            return x < y ? -1 : x > y;
    }
}

#define LOCALE_INVARIANT 0x007F
#define NORM_IGNORECASE 0x00000001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Reads all of both lengths given (a negative one: up to the NUL) whatever it
// finds on the way, as Windows weighs whole strings, so that a count past the
// end of a caller's text shows in the fuzz build.
inline int CompareStringW(DWORD, DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength)
{
    // A given length is taken as it is, even past a NUL; only a negative one is measured.
    size_t aCount = aLength < 0 ? wcslen(a) : static_cast<size_t>(aLength);
    size_t bCount = bLength < 0 ? wcslen(b) : static_cast<size_t>(bLength);
    int result = CSTR_EQUAL;
    // Runs to the longer of the two lengths and does not break at a difference, since the later
    // reads are the point of the loop.
    for (size_t i = 0; i < aCount || i < bCount; i++) {
        WCHAR x = i >= aCount ? L'\0' : (flags & NORM_IGNORECASE) != 0 ? StandInFold(a[i]) : a[i];
        WCHAR y = i >= bCount ? L'\0' : (flags & NORM_IGNORECASE) != 0 ? StandInFold(b[i]) : b[i];
        // Only the first difference sets the result. The end of a text is tested apart from its
        // characters, so a counted NUL still differs from the end: "ab" against "abc" is less, and
        // "a" with its NUL counted is greater than "a" alone.
        if (result == CSTR_EQUAL && (i >= aCount || i >= bCount || x != y))
            result = i >= aCount ? CSTR_LESS_THAN
                     : i >= bCount ? CSTR_GREATER_THAN
                     : x < y       ? CSTR_LESS_THAN
                                   : CSTR_GREATER_THAN;
    }
    return result;
}

inline int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int length, LPWSTR wide, int capacity)
{
    // A negative length counts the NUL too, so "abc" with -1 gives 4 and the result is terminated.
    // With an explicit length no NUL is added.
    int count = length < 0 ? static_cast<int>(strlen(text)) + 1 : length;
    // A capacity of 0 asks for the size needed and writes nothing. A capacity that is too small
    // also writes nothing, but returns 0.
    if (capacity == 0)
        return count;
    if (count > capacity)
        return 0;
    // The cast through unsigned char keeps bytes from 0x80 up as 0x80 to 0xFF; a signed char would
    // turn them negative. The code page is ignored, so CP_UTF8 text is widened byte by byte as
    // well.
    for (int i = 0; i < count; i++)
        wide[i] = static_cast<unsigned char>(text[i]);
    return count;
}

// strsafe: the result always terminated, truncation reported.
#define S_OK 0
// The cast makes the code negative as a 32-bit HRESULT, which is what FAILED and SUCCEEDED test.
#define STRSAFE_E_INSUFFICIENT_BUFFER static_cast<HRESULT>(0x8007007A)
#define STRSAFE_E_INVALID_PARAMETER static_cast<HRESULT>(0x80070057)
#define FAILED(hr) ((hr) < 0)
#define SUCCEEDED(hr) ((hr) >= 0)

// Windows' printf family reads %s and %c in a wide function as wide text, l on
// an integer as 32 bits and I64 as 64; the C library's formats say the same as
// %ls, %lc, no size and ll.
template <typename C>
void StandInFormat(const C *in, C *out, size_t capacity, bool wide)
{
    size_t at = 0;
    // Keeps one place free for the NUL and silently drops what does not fit, so the capacity must
    // be at least 1.
    auto put = [&](C c) {
        if (at + 1 < capacity)
            out[at++] = c;
    };
    while (*in != 0) {
        if (*in != '%') {
            put(*in++);
            continue;
        }
        put(*in++);
        // Flags, width and precision mean the same in both families and pass through. The range
        // check comes before the cast, so that a wide character is not cut down to one in the
        // list, and it excludes 0, which strchr would find as the list's own end.
        while (*in > 0 && *in < 128 && strchr("-+ #0123456789.*", static_cast<char>(*in)) != NULL)
            put(*in++);
        int size = 0;  // 'h', 'l' or 8 for 64 bits
        // Each character is looked at only when the one before it matched, so a format that ends
        // after "I" is not read past its NUL.
        if (in[0] == 'I' && in[1] == '6' && in[2] == '4') {
            size = 8;
            in += 3;
        } else if (in[0] == 'l' && in[1] == 'l') {
            size = 8;
            in += 2;
        } else if (*in == 'l' || *in == 'h') {
            size = static_cast<char>(*in++);
        }
        C conversion = *in;
        // The format ended inside a conversion; nothing is left to translate.
        if (conversion == 0)
            break;
        in++;
        if (conversion == 's' || conversion == 'c' || conversion == 'S' || conversion == 'C') {
            bool upper = conversion == 'S' || conversion == 'C';
            // Lower case means the function's own width and upper case the other one, unless h or
            // l decides. In a wide function %s becomes %ls, while %S and %hs become %s; in a
            // narrow one %S becomes %ls.
            bool wideText = size == 'l' || (size != 'h' && (wide != upper));
            if (wideText)
                put('l');
            put(upper ? conversion - 'A' + 'a' : conversion);
        } else {
            // A single l is dropped, because the 32-bit types are int-sized here: %lu becomes %u,
            // and %I64u becomes %llu. A "%%" also comes this way and is copied whole.
            if (size == 8) {
                put('l');
                put('l');
            } else if (size == 'h') {
                put('h');
            }
            put(conversion);
        }
    }
    out[at] = 0;
}

inline HRESULT StringCchVPrintfA(LPSTR text, size_t capacity, LPCSTR format, va_list args)
{
    if (capacity == 0)
        return STRSAFE_E_INVALID_PARAMETER;
    // Holds the translated format, not the result. Translation can lengthen it, as %s may become
    // %ls, and it must fit in 511 characters.
    char translated[512];
    StandInFormat(format, translated, sizeof(translated), false);
    int length = vsnprintf(text, capacity, translated, args);
    // vsnprintf returns the length that the whole text would have had, so one equal to the
    // capacity is already cut: "hello" into 4 gives "hel" and the error.
    if (length < 0 || static_cast<size_t>(length) >= capacity) {
        text[length < 0 ? 0 : capacity - 1] = '\0';
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    return S_OK;
}

inline HRESULT StringCchVPrintfW(LPWSTR text, size_t capacity, LPCWSTR format, va_list args)
{
    if (capacity == 0)
        return STRSAFE_E_INVALID_PARAMETER;
    WCHAR translated[512];
    StandInFormat(format, translated, sizeof(translated) / sizeof(translated[0]), true);
    int length = vswprintf(text, capacity, translated, args);
    // Unlike vsnprintf, vswprintf gives a negative result when the text does not fit, not the
    // length needed, so there is no length to compare. The terminator is then written here, since
    // the C standard does not promise one.
    if (length < 0) {
        text[capacity - 1] = L'\0';
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    return S_OK;
}

inline HRESULT StringCchPrintfA(LPSTR text, size_t capacity, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT result = StringCchVPrintfA(text, capacity, format, args);
    va_end(args);
    return result;
}

inline HRESULT StringCchPrintfW(LPWSTR text, size_t capacity, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT result = StringCchVPrintfW(text, capacity, format, args);
    va_end(args);
    return result;
}

template <typename C>
HRESULT StandInCopy(C *text, size_t capacity, size_t at, const C *from)
{
    // Needs at below capacity, which both callers see to, so that there is room for the NUL. With
    // capacity 4, "abc" fits and gives S_OK; "abcd" leaves "abc" and reports the cut, as *from is
    // then still 'd'.
    for (; at + 1 < capacity && *from != 0; at++, from++)
        text[at] = *from;
    text[at] = 0;
    return *from == 0 ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

template <typename C>
HRESULT StandInCat(C *text, size_t capacity, const C *from)
{
    size_t at = 0;
    while (at < capacity && text[at] != 0)
        at++;
    // No NUL within the capacity means that the text is not a valid string, and nothing is
    // written. The same test catches a capacity of 0, so the callers need no check of their own.
    return at == capacity ? STRSAFE_E_INVALID_PARAMETER : StandInCopy(text, capacity, at, from);
}

inline HRESULT StringCchCopyA(LPSTR text, size_t capacity, LPCSTR from)
{
    return capacity == 0 ? STRSAFE_E_INVALID_PARAMETER : StandInCopy(text, capacity, 0, from);
}
inline HRESULT StringCchCopyW(LPWSTR text, size_t capacity, LPCWSTR from)
{
    return capacity == 0 ? STRSAFE_E_INVALID_PARAMETER : StandInCopy(text, capacity, 0, from);
}
inline HRESULT StringCchCopyNW(LPWSTR text, size_t capacity, LPCWSTR from, size_t count)
{
    if (capacity == 0)
        return STRSAFE_E_INVALID_PARAMETER;
    size_t at = 0;
    // The count is tested before from[at] is read, here and in the return below, so the source
    // needs no NUL within its first count characters. Stopping at the count is success: 2 of "abc"
    // gives "ab" and S_OK, but with capacity 2 it gives "a" and the error.
    while (at < count && from[at] != 0 && at + 1 < capacity) {
        text[at] = from[at];
        at++;
    }
    text[at] = 0;
    return at < count && from[at] != 0 ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}
inline HRESULT StringCchCatA(LPSTR text, size_t capacity, LPCSTR from) { return StandInCat(text, capacity, from); }
inline HRESULT StringCchCatW(LPWSTR text, size_t capacity, LPCWSTR from) { return StandInCat(text, capacity, from); }

// The process heap, on the C library's.
#define HEAP_ZERO_MEMORY 0x00000008
// Only has to be non-null; the heap functions below ignore it.
inline HANDLE GetProcessHeap(void) { return reinterpret_cast<HANDLE>(1); }
inline void *HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes)
{
    return (flags & HEAP_ZERO_MEMORY) != 0 ? calloc(1, bytes) : malloc(bytes);
}
// On failure the result is NULL and the old block stays allocated, so a caller must keep its old
// pointer until it has checked the new one.
inline void *HeapReAlloc(HANDLE, DWORD, void *block, SIZE_T bytes) { return realloc(block, bytes); }
inline BOOL HeapFree(HANDLE, DWORD, void *block)
{
    free(block);
    return TRUE;
}

// Files, by their path as plain ASCII, on the C library's descriptors.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_FILE_EXISTS 80
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122

union LARGE_INTEGER {
    LONGLONG QuadPart;
};

// One error for each thread, starting at 0. Returning a reference lets SetLastError write through
// it, and as the function is inline, every source file that includes this shares the same
// variable.
inline DWORD &StandInLastError(void)
{
    static thread_local DWORD error;
    return error;
}
inline DWORD GetLastError(void) { return StandInLastError(); }
inline void SetLastError(DWORD error) { StandInLastError() = error; }

// The C library's error as the system's, for the few that the parsers tell apart.
inline void StandInFailed(void)
{
    // Reads errno, so it must be called straight after the failed call, before another can change
    // it. Any error not named here is reported as access denied.
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND
                 : errno == EEXIST ? ERROR_FILE_EXISTS
                 : errno == ENOSPC ? ERROR_DISK_FULL
                                   : ERROR_ACCESS_DENIED);
}

inline void StandInPath(LPCWSTR path, char name[4096])
{
    // Cuts the path at 4095 characters and keeps only the low byte of each, hence the need for
    // ASCII.
    size_t length = 0;
    for (; path[length] != L'\0' && length + 1 < 4096; length++)
        name[length] = static_cast<char>(path[length]);
    name[length] = '\0';
}

inline int StandInDescriptor(HANDLE file) { return static_cast<int>(reinterpret_cast<intptr_t>(file)); }

inline HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, void *, DWORD disposition, DWORD, HANDLE)
{
    char name[4096];
    StandInPath(path, name);
    // Write access wins: with GENERIC_WRITE the file is opened for writing alone, even if
    // GENERIC_READ is asked for too.
    int flags = (access & GENERIC_WRITE) != 0 ? O_WRONLY : O_RDONLY;
    // Any other disposition adds no flag, so the file must already exist. O_EXCL makes CREATE_NEW
    // fail on an existing file, which reaches the caller as ERROR_FILE_EXISTS.
    if (disposition == CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    else if (disposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    int fd = open(name, flags, 0644);
    if (fd < 0) {
        StandInFailed();
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}
inline BOOL DeleteFileW(LPCWSTR path)
{
    char name[4096];
    StandInPath(path, name);
    if (unlink(name) == 0)
        return TRUE;
    StandInFailed();
    return FALSE;
}
inline BOOL ReadFile(HANDLE file, void *buffer, DWORD length, DWORD *got, void *)
{
    // May give fewer bytes than asked for. The end of the file is no failure: it returns TRUE with
    // 0 bytes got, so a reading loop must test the count too.
    ssize_t count = read(StandInDescriptor(file), buffer, length);
    *got = count < 0 ? 0 : static_cast<DWORD>(count);
    if (count < 0)
        StandInFailed();
    return count >= 0;
}
inline BOOL WriteFile(HANDLE file, const void *buffer, DWORD length, DWORD *written, void *)
{
    // A write that is cut short still returns TRUE, so the caller has to compare the written count
    // with the length.
    ssize_t count = write(StandInDescriptor(file), buffer, length);
    *written = count < 0 ? 0 : static_cast<DWORD>(count);
    if (count < 0)
        StandInFailed();
    return count >= 0;
}
inline BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER *position, DWORD method)
{
    // The distance is signed, so it can go back from the current place or the end. A method other
    // than the first two counts from the end.
    off_t at = lseek(StandInDescriptor(file), static_cast<off_t>(distance.QuadPart),
                     method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END);
    if (at < 0) {
        StandInFailed();
        return FALSE;
    }
    // The new position is optional, and is left untouched when the seek fails.
    if (position != NULL)
        position->QuadPart = at;
    return TRUE;
}
inline BOOL SetEndOfFile(HANDLE file)
{
    // The file ends where its pointer stands, so the caller seeks there first; a pointer past the
    // present end lengthens the file.
    off_t at = lseek(StandInDescriptor(file), 0, SEEK_CUR);
    return at >= 0 && ftruncate(StandInDescriptor(file), at) == 0;
}
inline BOOL CloseHandle(HANDLE file) { return close(StandInDescriptor(file)) == 0; }
