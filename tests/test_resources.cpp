// The built TAMBRILO.exe as the system sees it: its resources read back through
// the Win32 resource API, and its PE headers and imports read from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "pe_image.h"
#include "res/resource_ids.h"
#include "crafted_dll.h"
#include "support/test_support.h"

namespace {

// Checks the built program from outside: its resources are mapped as data and compared with tables
// of expected entries, and its file bytes go to the PE reading functions. Program() keeps one
// module handle for the resource tests, which assert that it is not null before using it, and
// Resource() copies a single entry into Bytes. A Reader walks such bytes field by field and
// remembers running off the end, so a test that reads a whole resource checks both its overrun
// flag and its final position. The ProgramFile tests read the file from disk or craft DLL images,
// and expect damaged ones to be refused.
typedef std::vector<unsigned char> Bytes;

// Resource type numbers as stored in the resource directory.
enum ResourceType : WORD {
    // Plain numbers, unlike the RT_ macros, which are pointers made by MAKEINTRESOURCE. They can
    // therefore sit in WORD tables and be printed, and are turned into pointers only at the API
    // calls.
    TYPE_ICON = 3,
    TYPE_MENU = 4,
    TYPE_DIALOG = 5,
    TYPE_STRING = 6,
    TYPE_ACCELERATOR = 9,
    TYPE_GROUP_ICON = 14,
    TYPE_MANIFEST = 24,
};

// MAKELANGID puts the sublanguage above the low ten bits: 1 << 10 | 0x11 gives 0x0411 for
// Japanese, and 1 << 10 | 0x09 gives 0x0409 for US English.
const WORD JAPANESE = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
const WORD ENGLISH_US = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
static_assert(JAPANESE == 0x0411 && ENGLISH_US == 0x0409, "language identifiers");

// The program sits beside the test executable.
std::wstring ProgramPath()
{
    return BesideThisProgram(L"TAMBRILO.exe");
}

// Mapped for its resources only: none of its code runs.
HMODULE Program()
{
    // Loaded on the first call and kept until the process ends, so handles from FindResourceExW
    // stay usable across tests. A failed load is remembered as NULL too. Tests must assert on that
    // first, because the resource functions take a NULL module to mean the test executable itself.
    static HMODULE module = LoadLibraryExW(ProgramPath().c_str(), NULL,
                                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return module;
}

// Returns a copy of one resource. When it is absent or does not load, the test is marked failed
// but goes on with an empty result, so callers that index the bytes must check the size
// themselves.
Bytes Resource(WORD type, WORD id, WORD language)
{
    HRSRC found = FindResourceExW(Program(), MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), language);
    if (found == NULL) {
        ADD_FAILURE() << "no resource of type " << type << ", id " << id << ", language " << language;
        return Bytes();
    }
    HGLOBAL loaded = LoadResource(Program(), found);
    const unsigned char *data = static_cast<const unsigned char *>(LockResource(loaded));
    if (data == NULL) {
        ADD_FAILURE() << "resource of type " << type << ", id " << id << " does not load";
        return Bytes();
    }
    // A resource carries no end mark of its own, so its length has to come from SizeofResource.
    return Bytes(data, data + SizeofResource(Program(), found));
}

// Two digits a byte, sixteen bytes a row, so that a mismatch between two resources shows up as
// differing rows. The bytes 0x10, 0x00 become "10 00".
std::string Hex(const Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The separator goes before a byte and not after it, which leaves no trailing blank. The
        // byte at index 16 is the first to start a new row.
        if (i > 0)
            text += (i % 16 == 0) ? '\n' : ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string HexNumber(DWORD value)
{
    // The text is ten characters and a terminating zero, since a DWORD never needs more than eight
    // hex digits.
    char szBuff[16];
    snprintf(szBuff, sizeof szBuff, "0x%08lX", static_cast<unsigned long>(value));
    return szBuff;
}

// Low byte first, as resources store their words: 0x0411 is appended as 11 04.
void AppendWord(Bytes &bytes, WORD value)
{
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

// UTF-16 units and the terminating zero.
void AppendText(Bytes &bytes, const wchar_t *text)
{
    for (; *text != 0; ++text)
        AppendWord(bytes, static_cast<WORD>(*text));
    AppendWord(bytes, 0);
}

// Little-endian reading that stops at the end instead of running past it.
struct Reader {
    // Points at the caller's bytes without copying them, so they must outlive the reader.
    const Bytes *bytes;
    size_t at;
    // Set by the first read that does not fit and never cleared, so one check at the end covers
    // the whole walk.
    bool overrun;
};

// The argument must be a named Bytes object. A temporary would be gone by the time the returned
// reader is used.
Reader StartReading(const Bytes &bytes, size_t at = 0)
{
    Reader reader = {&bytes, at, false};
    return reader;
}

// Reads `width` bytes, four at most, as a little-endian number: 11 04 gives 0x0411. The typed
// readers below all come through here, so the bounds check exists once.
DWORD ReadUnsigned(Reader &reader, size_t width)
{
    if (reader.at + width > reader.bytes->size()) {
        reader.overrun = true;
        // Moving to the end makes the later reads fail as well, instead of picking up a narrower
        // field from the middle of a truncated one. The zero returned can look like a valid field,
        // so callers must look at `overrun`.
        reader.at = reader.bytes->size();
        return 0;
    }
    DWORD value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= static_cast<DWORD>((*reader.bytes)[reader.at + i]) << (8 * i);
    reader.at += width;
    return value;
}

BYTE ReadByte(Reader &reader) { return static_cast<BYTE>(ReadUnsigned(reader, 1)); }
WORD ReadWord(Reader &reader) { return static_cast<WORD>(ReadUnsigned(reader, 2)); }
DWORD ReadDword(Reader &reader) { return ReadUnsigned(reader, 4); }
// The cast restores the sign of dialog coordinates: 0xFFFF reads as -1.
short ReadShort(Reader &reader) { return static_cast<short>(ReadWord(reader)); }

std::wstring ReadText(Reader &reader)
{
    std::wstring text;
    // The terminating zero is consumed but not kept, which leaves the reader on the next field.
    // Text without a terminator ends at the overrun instead of looping.
    for (WORD unit = ReadWord(reader); unit != 0 && !reader.overrun; unit = ReadWord(reader))
        text += static_cast<wchar_t>(unit);
    return text;
}

void AlignToDword(Reader &reader)
{
    // Rounds up to a multiple of four counted from the start of the bytes: 26 becomes 28, and 28
    // stays. The minimum keeps the position from passing the end when the last bytes do not fill a
    // DWORD.
    reader.at = std::min(reader.bytes->size(), (reader.at + 3) & ~static_cast<size_t>(3));
}

// A dialog template's "ordinal or text" field.
struct NameOrOrdinal {
    // Tells which of the other two members counts. The unused one keeps its empty value, 0 or no
    // text, so a test may compare both without branching.
    bool isOrdinal;
    WORD ordinal;
    std::wstring text;
};

NameOrOrdinal ReadNameOrOrdinal(Reader &reader)
{
    NameOrOrdinal field = {false, 0, std::wstring()};
    size_t start = reader.at;
    // 0xFFFF announces an ordinal in the next word. Any other word is already the first character
    // of the text, so the reader goes back to `start` and reads it again. A lone zero word thus
    // gives empty text, the form of an absent menu or default class.
    if (ReadWord(reader) == 0xFFFF) {
        field.isOrdinal = true;
        field.ordinal = ReadWord(reader);
    } else {
        reader.at = start;
        field.text = ReadText(reader);
    }
    return field;
}

// ---- Inventory --------------------------------------------------------------

std::string Describe(LPCWSTR type, LPCWSTR name, WORD language)
{
    char szLine[128];
    // Types and names are either small integers carried in the pointer or real strings.
    // Dereferencing the integer kind would crash, so IS_INTRESOURCE decides first, and the quotes
    // keep a name "7" distinct from the number 7.
    std::string typeText = IS_INTRESOURCE(type) ? std::to_string(reinterpret_cast<ULONG_PTR>(type))
                                                : "\"" + Narrow(type) + "\"";
    std::string nameText = IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name))
                                                : "\"" + Narrow(name) + "\"";
    snprintf(szLine, sizeof szLine, "type %s, id %s, language 0x%04X", typeText.c_str(), nameText.c_str(),
             language);
    return szLine;
}

// The innermost of three nested callbacks: OnType enumerates names, OnName enumerates languages,
// and this one records a line. `param` is the test's vector, handed down unchanged through all
// three.
BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param)
{
    reinterpret_cast<std::vector<std::string> *>(param)->push_back(Describe(type, name, language));
    // Returning FALSE would end the enumeration early and leave resources out of the list.
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param)
{
    EnumResourceLanguagesW(module, type, name, OnLanguage, param);
    return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR param)
{
    EnumResourceNamesW(module, type, OnName, param);
    return TRUE;
}

struct InventoryEntry {
    WORD type;
    WORD id;
    WORD language;
};

// Besides the icon groups and their images (below). Strings 103 and 109 share
// the string block 7 (identifiers 96 to 111).
const InventoryEntry inventory[] = {
    {TYPE_STRING, 7, JAPANESE},
    {TYPE_MENU, IDR_MAIN_MENU, JAPANESE},
    {TYPE_ACCELERATOR, IDR_MAIN_MENU, JAPANESE},
    {TYPE_DIALOG, IDD_VERSION_BOX, JAPANESE},
    {TYPE_MANIFEST, 1, ENGLISH_US},
};

// ---- Icons ------------------------------------------------------------------

struct IconImage {
    // One byte is enough for the sizes used here, 48 at most.
    BYTE size;          // width and height in pixels
    // 0 for the 8-bit images, because 256 colours do not fit in a byte, and for the 32-bit ones,
    // which have no palette.
    BYTE colours;       // the directory's colour count
    WORD bitsPerPixel;
    // Header, palette, colour rows and mask rows together. For 32 pixels at 4 bits that is 40 + 64
    // + 32 * 16 + 32 * 4 = 744.
    DWORD bytes;        // stored size
};

// The order matters: it is the order of the entries in each group directory, and an image's index
// here is added to the group's first identifier.
const IconImage iconImages[] = {
    {32, 16, 4, 744}, {16, 16, 4, 296},
    {48, 0, 8, 3752}, {32, 0, 8, 2216}, {16, 0, 8, 1384},
    {48, 0, 32, 9640}, {32, 0, 32, 4264}, {16, 0, 32, 1128},
};
const WORD IMAGES_PER_GROUP = sizeof(iconImages) / sizeof(iconImages[0]);

// Each group lists the same eight images, stored once for each group under
// consecutive identifiers.
struct IconGroup {
    WORD id;
    WORD firstImage;
};

// With eight images a group, the first takes identifiers 1 to 8 and the second 9 to 16. Adding an
// image moves the start of the second group.
const IconGroup iconGroups[] = {
    {IDI_MAIN_LARGE, 1},
    {IDI_MAIN_SMALL, 9},
};

// Compares complete lists, so a missing, an extra and a duplicated resource each fail. The five
// entries of `inventory` and nine for each icon group make 23 lines.
TEST(ProgramResources, InventoryIsExactlyTheProgramsOwn)
{
    ASSERT_NE(nullptr, Program()) << Narrow(ProgramPath());
    // Blocks hold sixteen strings and are numbered from 1, so 103 / 16 + 1 = 7. An identifier
    // moved to another block stops the build here, before the tables above go out of date.
    static_assert(IDS_TITLE_TEXT / 16 + 1 == 7 && IDS_CLASS_TEXT / 16 + 1 == 7, "one string block");

    std::vector<std::string> found;
    EXPECT_TRUE(EnumResourceTypesW(Program(), OnType, reinterpret_cast<LONG_PTR>(&found)));
    std::vector<std::string> expected;
    for (const InventoryEntry &e : inventory)
        expected.push_back(Describe(MAKEINTRESOURCEW(e.type), MAKEINTRESOURCEW(e.id), e.language));
    for (const IconGroup &g : iconGroups) {
        expected.push_back(Describe(MAKEINTRESOURCEW(TYPE_GROUP_ICON), MAKEINTRESOURCEW(g.id), JAPANESE));
        for (WORD i = 0; i < IMAGES_PER_GROUP; ++i)
            expected.push_back(Describe(MAKEINTRESOURCEW(TYPE_ICON), MAKEINTRESOURCEW(g.firstImage + i), JAPANESE));
    }
    // The system enumerates in its own order, which differs from that of the tables. Sorting both
    // sides leaves only the contents to compare.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, found);
}

// ---- Strings ----------------------------------------------------------------

struct StringEntry {
    UINT id;
    const wchar_t *text;
};

const StringEntry strings[] = {
    {IDS_TITLE_TEXT, L"TAMBRILO"},
    {IDS_CLASS_TEXT, L"TAMBRILO"},
};

// Walks the raw block first, which shows unexpected strings as well, and then asks the system for
// the two known ones.
TEST(ProgramResources, StringBlockHoldsTitleAndClassNameAlone)
{
    ASSERT_NE(nullptr, Program());
    Bytes block = Resource(TYPE_STRING, IDS_TITLE_TEXT / 16 + 1, JAPANESE);
    Reader reader = StartReading(block);
    for (UINT slot = 0; slot < 16; ++slot) {
        // The first identifier of the block is 96, so slot 7 is string 103 and slot 13 is string
        // 109.
        UINT id = (IDS_TITLE_TEXT / 16) * 16 + slot;
        SCOPED_TRACE("string " + std::to_string(id));
        // Stays empty for identifiers not in the table, and an unused slot is stored as a zero
        // length, so those compare equal.
        std::wstring expected;
        for (const StringEntry &s : strings) {
            if (s.id == id)
                expected = s.text;
        }
        // Strings in a block are counted, not terminated. Reading up to a zero, as ReadText does,
        // would run into the next slot.
        WORD length = ReadWord(reader);
        std::wstring text;
        for (WORD i = 0; i < length; ++i)
            text += static_cast<wchar_t>(ReadWord(reader));
        EXPECT_EQ(Narrow(expected), Narrow(text));
    }
    // Needed beside the size check below, which an overrun would pass: the reader is then parked
    // exactly at the end.
    EXPECT_FALSE(reader.overrun);
    EXPECT_EQ(block.size(), reader.at) << "nothing follows the sixteen strings";

    for (const StringEntry &s : strings) {
        SCOPED_TRACE("LoadStringW " + std::to_string(s.id));
        wchar_t szBuff[100] = {0};
        // LoadStringW returns the length without the terminating zero, and 0 when the string is
        // missing.
        EXPECT_EQ(static_cast<int>(wcslen(s.text)), LoadStringW(Program(), s.id, szBuff, 100));
        EXPECT_EQ(Narrow(s.text), Narrow(szBuff));
    }
}

// ---- Menu -------------------------------------------------------------------

struct MenuEntry {
    WORD flags;         // as stored: MF_POPUP 0x10, MF_END 0x80
    WORD command;       // 0 for a pop-up, which stores none
    const wchar_t *caption;
};

// ファイル(&F) / アプリケーションの終了(&X) / ヘルプ(&H) / バージョン情報(&A)...
const MenuEntry menuEntries[] = {
    {0x10, 0, L"\u30D5\u30A1\u30A4\u30EB(&F)"},
    {0x80, IDM_QUIT, L"\u30A2\u30D7\u30EA\u30B1\u30FC\u30B7\u30E7\u30F3\u306E\u7D42\u4E86(&X)"},
    {0x90, 0, L"\u30D8\u30EB\u30D7(&H)"},
    {0x80, IDM_SHOW_VERSION, L"\u30D0\u30FC\u30B8\u30E7\u30F3\u60C5\u5831(&A)..."},
};

// Builds the whole expected template from the table and compares it byte for byte, so wrong flags,
// order or trailing data all fail.
TEST(ProgramResources, MenuTemplateIsTheClassicTwoPopupMenu)
{
    ASSERT_NE(nullptr, Program());
    Bytes expected;
    AppendWord(expected, 0);   // version
    AppendWord(expected, 0);   // header size
    for (const MenuEntry &e : menuEntries) {
        AppendWord(expected, e.flags);
        // A pop-up has no command field. Writing a zero for it would shift everything after it by
        // two bytes.
        if ((e.flags & MF_POPUP) == 0)
            AppendWord(expected, e.command);
        AppendText(expected, e.caption);
    }
    EXPECT_EQ(Hex(expected), Hex(Resource(TYPE_MENU, IDR_MAIN_MENU, JAPANESE)));
}

TEST(ProgramResources, SystemBuildsTheMenuAsTwoPopupsOfOneCommandEach)
{
    ASSERT_NE(nullptr, Program());
    HMENU menu = LoadMenuW(Program(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(2, GetMenuItemCount(menu));
    for (int popup = 0; popup < 2; ++popup) {
        SCOPED_TRACE("pop-up " + std::to_string(popup + 1));
        // The table alternates pop-up and item, so the second pop-up uses entries 2 and 3.
        const MenuEntry &bar = menuEntries[2 * popup];
        const MenuEntry &item = menuEntries[2 * popup + 1];
        wchar_t szString[100] = {0};
        GetMenuStringW(menu, popup, szString, 100, MF_BYPOSITION);
        EXPECT_EQ(Narrow(bar.caption), Narrow(szString));
        HMENU sub = GetSubMenu(menu, popup);
        ASSERT_NE(nullptr, sub);
        ASSERT_EQ(1, GetMenuItemCount(sub));
        EXPECT_EQ(item.command, GetMenuItemID(sub, 0));
        GetMenuStringW(sub, 0, szString, 100, MF_BYPOSITION);
        EXPECT_EQ(Narrow(item.caption), Narrow(szString));
        // The bits masked in must all be clear: the command is enabled, unchecked and not a
        // separator.
        EXPECT_EQ(0u, GetMenuState(sub, 0, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR));
    }
    DestroyMenu(menu);
}

// ---- Accelerators -----------------------------------------------------------

struct AcceleratorEntry {
    WORD flags;         // as stored: FALT 0x10, end of table 0x80
    WORD key;           // a character code: no FVIRTKEY
    WORD command;
};

// The end mark belongs on the last entry alone, hence 0x90, which is 0x80 | 0x10. A new last entry
// has to take the mark over.
const AcceleratorEntry acceleratorEntries[] = {
    {0x10, '?', IDM_SHOW_VERSION},
    {0x90, '/', IDM_SHOW_VERSION},
};

TEST(ProgramResources, AcceleratorsAreAltQuestionMarkAndAltSlash)
{
    ASSERT_NE(nullptr, Program());
    Bytes expected;
    for (const AcceleratorEntry &e : acceleratorEntries) {
        AppendWord(expected, e.flags);
        AppendWord(expected, e.key);
        AppendWord(expected, e.command);
        // Pads the three words to the eight bytes that a stored accelerator occupies.
        AppendWord(expected, 0);
    }
    EXPECT_EQ(Hex(expected), Hex(Resource(TYPE_ACCELERATOR, IDR_MAIN_MENU, JAPANESE)));

    HACCEL table = LoadAcceleratorsW(Program(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    ASSERT_NE(nullptr, table);
    // Has more room than the two expected entries, so that a third would raise the returned count
    // instead of being cut off.
    ACCEL accel[4];
    ASSERT_EQ(2, CopyAcceleratorTableW(table, accel, 4));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("accelerator " + std::to_string(i + 1));
        // The mask drops the table's end bit. Equality with FALT also rules out Shift, Ctrl and
        // FVIRTKEY.
        EXPECT_EQ(FALT, accel[i].fVirt & 0x7F) << "Alt alone, a character rather than a virtual key";
        EXPECT_EQ(acceleratorEntries[i].key, accel[i].key);
        EXPECT_EQ(acceleratorEntries[i].command, accel[i].cmd);
    }
    DestroyAcceleratorTable(table);
}

// ---- About box --------------------------------------------------------------

struct DialogControl {
    DWORD style;
    short x, y, cx, cy;
    // 0xFFFFFFFF is -1 as a DWORD, the usual identifier for static controls that nothing refers
    // to.
    DWORD id;
    WORD classOrdinal;  // 0x0080 button, 0x0082 static
    WORD textOrdinal;   // non-zero: the text names a resource by number
    const wchar_t *text;
};

// Listed in template order, which is also the order in which the dialog manager creates the
// controls.
const DialogControl aboutControls[] = {
    // WS_CHILD | WS_VISIBLE | SS_ICON
    {0x50000003, 14, 14, 21, 20, 0xFFFFFFFF, 0x0082, IDI_MAIN_LARGE, L""},
    // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX | SS_LEFT
    {0x50020080, 42, 14, 114, 8, 0xFFFFFFFF, 0x0082, 0, L"TAMBRILO, Version 1.0"},
    // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
    {0x50020000, 42, 26, 114, 8, 0xFFFFFFFF, 0x0082, 0, L"Copyright (C) 2026 TAMBRILO"},
    // WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON
    {0x50030001, 113, 41, 50, 14, IDOK, 0x0080, 0, L"OK"},
};

// Reads the template strictly in stored order. Every field has to be consumed even where its value
// is dull, since the position of the next depends on it.
TEST(ProgramResources, AboutBoxIsTheExtendedTemplateWithFourControls)
{
    ASSERT_NE(nullptr, Program());
    Bytes bytes = Resource(TYPE_DIALOG, IDD_VERSION_BOX, JAPANESE);
    Reader r = StartReading(bytes);

    EXPECT_EQ(1, ReadWord(r)) << "version";
    EXPECT_EQ(0xFFFF, ReadWord(r)) << "extended template signature";
    EXPECT_EQ(0u, ReadDword(r)) << "help identifier";
    EXPECT_EQ(0u, ReadDword(r)) << "extended style";
    // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS
    EXPECT_EQ("0x80C800C8", HexNumber(ReadDword(r))) << "style";
    WORD controls = ReadWord(r);
    EXPECT_EQ(4, controls);
    EXPECT_EQ(0, ReadShort(r)) << "x";
    EXPECT_EQ(0, ReadShort(r)) << "y";
    EXPECT_EQ(170, ReadShort(r)) << "width";
    EXPECT_EQ(62, ReadShort(r)) << "height";
    NameOrOrdinal menu = ReadNameOrOrdinal(r);
    EXPECT_TRUE(!menu.isOrdinal && menu.text.empty()) << "no menu";
    NameOrOrdinal windowClass = ReadNameOrOrdinal(r);
    EXPECT_TRUE(!windowClass.isOrdinal && windowClass.text.empty()) << "the dialog class";
    // バージョン情報 TAMBRILO
    EXPECT_EQ(Narrow(L"\u30D0\u30FC\u30B8\u30E7\u30F3\u60C5\u5831 TAMBRILO"), Narrow(ReadText(r)));
    // The font fields exist only because the style includes DS_SETFONT. Without that bit the
    // controls would follow the title directly.
    EXPECT_EQ(9, ReadWord(r)) << "points";
    EXPECT_EQ(0, ReadWord(r)) << "weight";
    EXPECT_EQ(0, ReadByte(r)) << "italic";
    EXPECT_EQ(DEFAULT_CHARSET, ReadByte(r)) << "character set";
    EXPECT_EQ("MS UI Gothic", Narrow(ReadText(r)));
    // Checked before the controls, because the zeros returned after an overrun would match many of
    // the expected values.
    ASSERT_FALSE(r.overrun);
    ASSERT_EQ(4, controls);

    for (size_t i = 0; i < 4; ++i) {
        const DialogControl &c = aboutControls[i];
        SCOPED_TRACE("control " + std::to_string(i + 1));
        // Each control starts on a DWORD boundary, while the texts before it can end on any even
        // offset. Without this step a control after odd-length data would be read two bytes early.
        AlignToDword(r);
        EXPECT_EQ(0u, ReadDword(r)) << "help identifier";
        EXPECT_EQ(0u, ReadDword(r)) << "extended style";
        EXPECT_EQ(HexNumber(c.style), HexNumber(ReadDword(r))) << "style";
        EXPECT_EQ(c.x, ReadShort(r)) << "x";
        EXPECT_EQ(c.y, ReadShort(r)) << "y";
        EXPECT_EQ(c.cx, ReadShort(r)) << "width";
        EXPECT_EQ(c.cy, ReadShort(r)) << "height";
        EXPECT_EQ(c.id, ReadDword(r)) << "identifier";
        NameOrOrdinal controlClass = ReadNameOrOrdinal(r);
        EXPECT_TRUE(controlClass.isOrdinal) << Narrow(controlClass.text);
        EXPECT_EQ(c.classOrdinal, controlClass.ordinal);
        NameOrOrdinal text = ReadNameOrOrdinal(r);
        // The icon control names its picture by number and the others carry text.
        // ReadNameOrOrdinal leaves the unused half empty, so the two checks below hold for both
        // kinds.
        EXPECT_EQ(c.textOrdinal != 0, text.isOrdinal);
        EXPECT_EQ(c.textOrdinal, text.ordinal);
        EXPECT_EQ(Narrow(c.text), Narrow(text.text));
        // A count of zero means that no creation data follows, so the next control begins after
        // alignment only.
        EXPECT_EQ(0, ReadWord(r)) << "creation data";
    }
    EXPECT_FALSE(r.overrun);
    EXPECT_EQ(bytes.size(), r.at) << "nothing follows the last control";
}

// ---- Icon groups and images -------------------------------------------------

size_t RowBytes(size_t width, size_t bitsPerPixel)
{
    // Bitmap rows are padded to whole DWORDs. At one bit a pixel, 16 pixels take (16 + 31) / 32 *
    // 4 = 4 bytes and 48 pixels take 8, not 6.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// A directory is a header of 6 bytes and an entry of 14 bytes for each image, 118 bytes for eight.
// Both are read in stored order.
TEST(ProgramResources, IconGroupsListTheEightImagesInOrder)
{
    ASSERT_NE(nullptr, Program());
    for (const IconGroup &g : iconGroups) {
        SCOPED_TRACE("icon group " + std::to_string(g.id));
        Bytes directory = Resource(TYPE_GROUP_ICON, g.id, JAPANESE);
        Reader r = StartReading(directory);
        EXPECT_EQ(0, ReadWord(r)) << "reserved";
        EXPECT_EQ(1, ReadWord(r)) << "type: icon";
        ASSERT_EQ(IMAGES_PER_GROUP, ReadWord(r));
        for (WORD i = 0; i < IMAGES_PER_GROUP; ++i) {
            const IconImage &image = iconImages[i];
            SCOPED_TRACE("entry " + std::to_string(i + 1));
            EXPECT_EQ(image.size, ReadByte(r)) << "width";
            EXPECT_EQ(image.size, ReadByte(r)) << "height";
            EXPECT_EQ(image.colours, ReadByte(r)) << "colour count";
            EXPECT_EQ(0, ReadByte(r)) << "reserved";
            EXPECT_EQ(1, ReadWord(r)) << "planes";
            EXPECT_EQ(image.bitsPerPixel, ReadWord(r)) << "bits per pixel";
            EXPECT_EQ(image.bytes, ReadDword(r)) << "stored size";
            // Identifiers run on from the group's first: the third entry of the second group must
            // name image 11.
            EXPECT_EQ(g.firstImage + i, ReadWord(r)) << "image identifier";
        }
        EXPECT_FALSE(r.overrun);
        EXPECT_EQ(directory.size(), r.at);
    }
}

// Palette index or 32-bit pixel value at (x, y), counted from the bottom row.
DWORD PixelValue(const Bytes &colour, size_t offset, size_t width, size_t bitsPerPixel, size_t x, size_t y)
{
    // Rows are stored bottom up, so y = 0 is the lowest row of the picture.
    size_t row = offset + y * RowBytes(width, bitsPerPixel);
    // Two pixels share a byte with the left one in the high half: 0x3A holds index 3 for even x
    // and 10 for odd x.
    if (bitsPerPixel == 4)
        return (colour[row + x / 2] >> ((x % 2 == 0) ? 4 : 0)) & 0x0F;
    if (bitsPerPixel == 8)
        return colour[row + x];
    // The stored bytes are blue, green, red, alpha. Read little-endian they put alpha in the top
    // byte, where the caller looks for it.
    Reader r = StartReading(colour, row + 4 * x);
    return ReadDword(r);
}

TEST(ProgramResources, IconImagesAreUncompressedPicturesSharedByBothGroups)
{
    ASSERT_NE(nullptr, Program());
    for (WORD i = 0; i < IMAGES_PER_GROUP; ++i) {
        const IconImage &image = iconImages[i];
        SCOPED_TRACE("image " + std::to_string(i + 1) + ": " + std::to_string(image.size) + " pixels, " +
                     std::to_string(image.bitsPerPixel) + " bits");
        Bytes large = Resource(TYPE_ICON, iconGroups[0].firstImage + i, JAPANESE);
        Bytes small = Resource(TYPE_ICON, iconGroups[1].firstImage + i, JAPANESE);
        EXPECT_TRUE(large == small) << "the two groups hold the same image";
        // Must hold before going on: with the layout check further down it keeps the unchecked
        // indexing of the pixel loop inside the image.
        ASSERT_EQ(image.bytes, large.size());

        size_t size = image.size;
        size_t bpp = image.bitsPerPixel;
        Reader r = StartReading(large);
        EXPECT_EQ(40u, ReadDword(r)) << "header size";
        EXPECT_EQ(size, ReadDword(r)) << "width";
        // An icon's header counts the colour rows and the mask rows together, so a 32-pixel image
        // says 64.
        EXPECT_EQ(2 * size, ReadDword(r)) << "height: colour bits and mask";
        EXPECT_EQ(1, ReadWord(r)) << "planes";
        EXPECT_EQ(bpp, ReadWord(r)) << "bits per pixel";
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), ReadDword(r)) << "uncompressed";
        // Four bytes a colour: 64 for 4 bits and 1,024 for 8 bits. For 32 pixels at 8 bits the
        // colour data then starts at 1,064 and the mask at 2,088, and its 128 bytes end at the
        // stored size, 2,216.
        size_t paletteBytes = (bpp == 32) ? 0 : (size_t(1) << bpp) * 4;
        size_t colourOffset = 40 + paletteBytes;
        size_t maskOffset = colourOffset + size * RowBytes(size, bpp);
        ASSERT_EQ(large.size(), maskOffset + size * RowBytes(size, 1)) << "header, palette, colour, mask";

        // A picture on a transparent surround, not an empty or uniform image.
        size_t transparent = 0, partialAlpha = 0;
        std::set<DWORD> opaqueValues;
        for (size_t y = 0; y < size; ++y) {
            for (size_t x = 0; x < size; ++x) {
                // The leftmost pixel is the top bit of a mask byte: x = 10 is bit 5 of byte 1.
                bool masked = ((large[maskOffset + y * RowBytes(size, 1) + x / 8] >> (7 - x % 8)) & 1) != 0;
                DWORD value = PixelValue(large, colourOffset, size, bpp, x, y);
                DWORD alpha = value >> 24;
                // 32-bit images carry transparency in their alpha, palette images only in the
                // mask. The check inside therefore matters for 32 bits, where the two have to
                // agree; for a palette image it holds by itself.
                if (bpp == 32 ? alpha == 0 : masked) {
                    ++transparent;
                    EXPECT_TRUE(masked) << "transparent pixel (" << x << ", " << y << ") is masked";
                } else {
                    opaqueValues.insert(value);
                    if (bpp == 32 && alpha < 255)
                        ++partialAlpha;
                }
            }
        }
        EXPECT_GT(transparent, 0u);
        // For 32 pixels the limit is 768 of 1,024, so at least a quarter of the picture must show.
        EXPECT_LT(transparent, size * size * 3 / 4);
        EXPECT_GE(opaqueValues.size(), 5u) << "colours in use";
        if (bpp == 32) {
            EXPECT_GT(partialAlpha, 0u) << "anti-aliased edges";
        }

        // TRUE asks for an icon, not a cursor, and 0x00030000 is the format version that the
        // function expects.
        HICON icon = CreateIconFromResourceEx(&large[0], static_cast<DWORD>(large.size()), TRUE, 0x00030000,
                                              image.size, image.size, LR_DEFAULTCOLOR);
        ASSERT_NE(nullptr, icon) << "the system takes it as an icon image";
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap;
        ASSERT_NE(0, GetObjectW(info.hbmColor, sizeof bitmap, &bitmap));
        EXPECT_EQ(image.size, bitmap.bmWidth);
        EXPECT_EQ(image.size, bitmap.bmHeight);
        // GetIconInfo makes new bitmaps that belong to the caller, and DestroyIcon does not
        // release them.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

// ---- Manifest ---------------------------------------------------------------

TEST(ProgramResources, ManifestRunsAsInvokerWithoutUiAccess)
{
    ASSERT_NE(nullptr, Program());
    Bytes bytes = Resource(TYPE_MANIFEST, 1, ENGLISH_US);
    // The iterators below reach three bytes in, which would be invalid on the empty result of a
    // failed Resource() call.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ("ef bb bf", Hex(Bytes(bytes.begin(), bytes.begin() + 3))) << "UTF-8 byte-order mark";
    std::string xml(bytes.begin() + 3, bytes.end());
    EXPECT_NE(std::string::npos, xml.find("manifestVersion=\"1.0\""));
    // The blank after the name ensures that the match is the opening tag with attributes, not a
    // closing tag.
    size_t start = xml.find("<requestedExecutionLevel ");
    ASSERT_NE(std::string::npos, start) << xml;
    // Cuts out that one tag, so a level or uiAccess attribute elsewhere in the manifest cannot
    // satisfy the checks.
    std::string element = xml.substr(start, xml.find('>', start) - start);
    EXPECT_NE(std::string::npos, element.find(" level=\"asInvoker\"")) << element;
    EXPECT_NE(std::string::npos, element.find(" uiAccess=\"false\"")) << element;
}

// ---- PE headers and imports -------------------------------------------------

Bytes ProgramFile()
{
    // Returned empty when the file cannot be opened or read. The callers' ReadHeaders assertion
    // then fails and prints the path.
    Bytes bytes;
    HANDLE file = CreateFileW(ProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, NULL));
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, NULL))
        read = 0;
    // Keeps only what was really read, so no zero filling from the earlier resize is taken for
    // file contents.
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

bool ReadHeaders(const Bytes &file, IMAGE_NT_HEADERS32 *headers)
{
    return ReadImageHeaders(file.data(), static_cast<DWORD>(file.size()), headers) != FALSE;
}

std::string Lower(std::string text)
{
    // Import tables may spell a DLL name in either case. The cast to unsigned char is needed
    // because tolower is undefined for negative values other than EOF.
    for (char &c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(ProgramFile, IsA32BitGuiProgramWithNxAndAslr)
{
    Bytes file = ProgramFile();
    IMAGE_NT_HEADERS32 headers;
    ASSERT_TRUE(ReadHeaders(file, &headers)) << Narrow(ProgramPath());
    const IMAGE_FILE_HEADER &fh = headers.FileHeader;
    const IMAGE_OPTIONAL_HEADER32 &oh = headers.OptionalHeader;
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, fh.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, oh.Magic);
    EXPECT_NE(0, fh.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE);
    EXPECT_EQ(0, fh.Characteristics & IMAGE_FILE_DLL);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, oh.Subsystem);
    EXPECT_NE(0, oh.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
    EXPECT_NE(0, oh.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
    // Without relocations the loader could not move the image, whatever the flag says.
    EXPECT_EQ(0, fh.Characteristics & IMAGE_FILE_RELOCS_STRIPPED);
    // The relocation directory must also have contents, which the flag checked above does not
    // show.
    EXPECT_GT(oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0u);
}

// The program file spoilt as a damaged or cut-off download would be: the
// reader refuses it instead of reading past the end or trusting a wrong mark.
TEST(ProgramFile, ADamagedImageIsRefused)
{
    Bytes file = ProgramFile();
    IMAGE_NT_HEADERS32 headers;
    // The undamaged file has to be accepted first. Otherwise the refusals below would prove
    // nothing, and the offsets computed from its headers would be meaningless.
    ASSERT_TRUE(ReadHeaders(file, &headers)) << Narrow(ProgramPath());
    IMAGE_DOS_HEADER dos;
    memcpy(&dos, file.data(), sizeof(dos));
    const size_t ntEnd = dos.e_lfanew + sizeof(IMAGE_NT_HEADERS32);
    // The section table starts after the optional header, whose length is taken from the file
    // header and not from the structure's size.
    const size_t sectionsEnd = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                               headers.FileHeader.SizeOfOptionalHeader +
                               headers.FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER);

    struct Damage {
        const char *name;
        size_t keep;            // bytes kept from the start
        size_t at;              // where a byte is overwritten, or SIZE_MAX
        BYTE value;
    };
    // Each case cuts the file or overwrites a byte, not both. Numbers are little-endian, so offset
    // + 3 is the top byte of e_lfanew: 0x7F makes it huge and 0x80 makes it negative. The second
    // byte of Magic turns 0x010B into 0x020B, the 64-bit mark.
    const Damage cases[] = {
        {"empty", 0, SIZE_MAX, 0},
        {"cut inside the DOS header", sizeof(IMAGE_DOS_HEADER) - 1, SIZE_MAX, 0},
        {"cut inside the NT headers", ntEnd - 1, SIZE_MAX, 0},
        {"cut inside the section table", sectionsEnd - 1, SIZE_MAX, 0},
        {"no MZ mark", file.size(), 0, 'X'},
        {"no PE mark", file.size(), static_cast<size_t>(dos.e_lfanew), 'X'},
        {"a 64-bit optional header's mark", file.size(),
         dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + offsetof(IMAGE_OPTIONAL_HEADER32, Magic) + 1,
         0x02},
        {"NT headers placed past the end", file.size(), offsetof(IMAGE_DOS_HEADER, e_lfanew) + 3, 0x7F},
        {"NT headers placed before the start", file.size(), offsetof(IMAGE_DOS_HEADER, e_lfanew) + 3, 0x80},
    };
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.keep, file.size());
        // A block of exactly the kept size, so that nothing lies behind it.
        std::vector<BYTE> damaged(file.begin(), file.begin() + c.keep);
        if (c.at != SIZE_MAX) {
            ASSERT_LT(c.at, damaged.size());
            damaged[c.at] = c.value;
        }
        EXPECT_FALSE(ReadImageHeaders(damaged.data(), static_cast<DWORD>(damaged.size()), &headers));
        // The callback captures nothing, since it is passed as a plain function pointer, so the
        // count travels through the context argument. It must stay 0: a refused image may not
        // report names first.
        int visited = 0;
        EXPECT_FALSE(ForEachImportedDll(damaged.data(), static_cast<DWORD>(damaged.size()),
                                        [](const char *, void *context) { ++*static_cast<int *>(context); },
                                        &visited));
        EXPECT_EQ(0, visited);
    }
}

// Runs `read` on the image placed right behind a page that may not be touched,
// then right before one, so that a read outside the image faults.
template <typename Read>
void ReadBetweenGuardPages(const std::vector<BYTE> &image, Read read)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const DWORD page = system.dwPageSize;
    // Rounded up to whole pages. With 4,096-byte pages, a 1,024-byte image needs one page, and the
    // block has three with the two guards.
    const DWORD pages = (static_cast<DWORD>(image.size()) + page - 1) / page;
    BYTE *block = static_cast<BYTE *>(VirtualAlloc(NULL, (pages + 2) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, block);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(block, page, PAGE_NOACCESS, &old));
    ASSERT_TRUE(VirtualProtect(block + (pages + 1) * page, page, PAGE_NOACCESS, &old));
    // The first copy starts right after the leading guard and catches reads before the image. The
    // second ends right at the trailing guard and catches reads past it. In the example they lie
    // at 4,096 and 7,168.
    BYTE *const places[] = {block + page, block + (pages + 1) * page - image.size()};
    for (BYTE *copy : places) {
        memcpy(copy, image.data(), image.size());
        read(copy, static_cast<DWORD>(image.size()));
    }
    // MEM_RELEASE frees the whole reservation and requires a size of 0.
    VirtualFree(block, 0, MEM_RELEASE);
}

// Tables whose section puts their raw data at a file offset near 4 GB: in a
// 32-bit process an offset plus a size wraps round to a small number, and a
// check written as a sum lets the read land before the image.
TEST(ProgramFile, TablesPlacedNearTheEndOfTheAddressSpaceAreRefused)
{
    // Adding 0x20 to it in 32 bits gives 0x10, which a check on the sum would accept as lying
    // inside the file.
    static const DWORD nearTop = 0xFFFFFFF0;
    static const DWORD secondRva = CRAFTED_DATA_RVA + 0x1000;
    struct Case {
        const char *name;
        void (*place)(std::vector<BYTE> &image);
        // Expected results of ForEachImportedDll and ForEachExportedName. As the cases show, an
        // image given no export names is expected to yield TRUE, but one given no import
        // descriptors FALSE.
        BOOL importsRead, exportsRead;
        // Expected ImportedDlls from ReadImageTableSizes. It is 1 where the descriptor can be read
        // but the name cannot, although the enumeration then fails.
        DWORD importsCounted;
    };
    const Case cases[] = {
        {"the import directory", [](std::vector<BYTE> &image) {
             PutImportDescriptors(image, CRAFTED_DATA_RVA, 1, CRAFTED_DATA_RVA + 0x100);
             CraftedSection(image, 0)->PointerToRawData = nearTop;
         }, FALSE, TRUE, 0},
        {"an imported DLL's name", [](std::vector<BYTE> &image) {
             PutImportDescriptors(image, CRAFTED_DATA_RVA, 1, secondRva);
         }, FALSE, TRUE, 1},
        {"the export directory", [](std::vector<BYTE> &image) {
             PutExportNames(image, CRAFTED_DATA_RVA, 1, CRAFTED_DATA_RVA + 0x100);
             CraftedSection(image, 0)->PointerToRawData = nearTop;
         }, FALSE, FALSE, 0},
        {"the export names' addresses", [](std::vector<BYTE> &image) {
             PutExportNames(image, CRAFTED_DATA_RVA, 1, CRAFTED_DATA_RVA + 0x100);
             IMAGE_EXPORT_DIRECTORY *exports =
                 reinterpret_cast<IMAGE_EXPORT_DIRECTORY *>(&image[CraftedOffset(image, CRAFTED_DATA_RVA)]);
             // The export directory itself stays readable here; only the array of name addresses
             // moves to the far section.
             exports->AddressOfNames = secondRva;
         }, FALSE, FALSE, 0},
        {"an exported name", [](std::vector<BYTE> &image) {
             PutExportNames(image, CRAFTED_DATA_RVA, 1, secondRva);
         }, FALSE, FALSE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 1,024 bytes; the second section (where some cases point) lies near the top.
        std::vector<BYTE> image = CraftDll(1024, 2);
        // Points into the vector's own storage, so it is valid only while the image is not
        // resized.
        IMAGE_SECTION_HEADER *second = CraftedSection(image, 1);
        second->VirtualAddress = secondRva;
        second->PointerToRawData = nearTop;
        // Runs after the second section has been moved, so tables that refer to `secondRva`
        // already lead near the top.
        c.place(image);
        ReadBetweenGuardPages(image, [&c](const BYTE *copy, DWORD size) {
            IMAGE_NT_HEADERS32 headers;
            // The headers are intact, so a refusal below is due to the table's placement alone.
            EXPECT_TRUE(ReadImageHeaders(copy, size, &headers));
            int visited = 0;
            auto count = [](const char *, void *context) { ++*static_cast<int *>(context); };
            EXPECT_EQ(c.importsRead, ForEachImportedDll(copy, size, count, &visited));
            EXPECT_EQ(c.exportsRead, ForEachExportedName(copy, size, count, &visited));
            // Both enumerations share the counter, so this shows that neither reported a name.
            EXPECT_EQ(0, visited);
            ImageTableSizes sizes;
            EXPECT_TRUE(ReadImageTableSizes(copy, size, &sizes));
            EXPECT_EQ(c.importsCounted, sizes.ImportedDlls);
        });
    }
}

// Libraries every Windows installation has; the compiler's own runtime
// libraries (libstdc++, libgcc, libwinpthread) must be linked in instead.
const char *const systemLibraries[] = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "ntdll.dll", "advapi32.dll", "ucrtbase.dll",
};

TEST(ProgramFile, ImportsOnlySystemLibraries)
{
    Bytes file = ProgramFile();
    IMAGE_NT_HEADERS32 headers;
    ASSERT_TRUE(ReadHeaders(file, &headers)) << Narrow(ProgramPath());
    // A set, so a DLL with several descriptors counts once. Names go in as lower case to match the
    // spelling in `systemLibraries`.
    std::set<std::string> names;
    ASSERT_TRUE(ForEachImportedDll(file.data(), static_cast<DWORD>(file.size()),
                                   [](const char *szName, void *context) {
                                       static_cast<std::set<std::string> *>(context)->insert(Lower(szName));
                                   },
                                   &names))
        << "the import directory and every name in it can be read";

    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        // The prefix is 11 characters long and marks the API set names, which Windows maps to its
        // own libraries. A shorter name simply compares unequal.
        bool system = name.compare(0, 11, "api-ms-win-") == 0;
        for (const char *library : systemLibraries)
            system = system || name == library;
        EXPECT_TRUE(system) << "imports a library that is not part of Windows";
    }
    // Guards against an import walk that succeeds but finds nothing, which the loop above would
    // pass without a single check.
    for (const char *used : {"kernel32.dll", "user32.dll", "gdi32.dll"}) {
        SCOPED_TRACE(used);
        EXPECT_EQ(1u, names.count(used)) << "the program's own calls land here";
    }
}

}  // namespace
