// The release as a Windows user gets it, in a fresh prefix of its own: the installer
// run silently, upgraded and uninstalled again, its bridge component, and the portable zip.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fake_sysfs.h"
#include "support/readout_oracle.h"
#include "support/screen_capture.h"
#include "support/test_support.h"

namespace {

typedef std::vector<unsigned char> Bytes;

const DWORD RUN_BOUND_MS = 120000;
const DWORD START_BOUND_MS = 60000;

const wchar_t UNINSTALL_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAMBRILO";
// What the installer knows of the bridge that it put at the library path.
const wchar_t BRIDGE_RECORD_KEY[] = L"Software\\TAMBRILO\\PlacedBridge";
const wchar_t BRIDGE_RECORD_PARENT[] = L"Software\\TAMBRILO";
const wchar_t SESSION_MANAGER_KEY[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t PENDING_RENAMES[] = L"PendingFileRenameOperations";

// ---- What the build says the release is ----

// A Unix path of the build, as Wine shows it on drive Z:.
std::wstring FromUnix(const std::string &path)
{
    return L"Z:" + std::wstring(path.begin(), path.end());
}

std::wstring Environment(const wchar_t *name)
{
    wchar_t value[1024] = L"";
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? value : L"";
}

Bytes ReadFileBytes(const std::wstring &path)
{
    Bytes bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(file, NULL);
    bytes.resize(size);
    DWORD read = 0;
    if (size == 0 || !ReadFile(file, bytes.data(), size, &read, NULL))
        read = 0;
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

std::string Lower(std::wstring text)
{
    std::string out = Narrow(text);
    for (char &c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct ReleaseFile {
    std::wstring name;      // in the zip and the installation folder
    std::wstring source;    // the build's file
    std::string bridge;     // the installer's key for a bridge, or empty
};

// A build's list of release files, named by the environment variable:
// "file NAME SOURCE" or "bridge NAME SOURCE KEY TITLE TITLE_JA", tab-separated.
std::vector<ReleaseFile> ReleaseFiles(const wchar_t *listVariable = L"TAMBRILO_RELEASE_LIST")
{
    std::vector<ReleaseFile> files;
    Bytes list = ReadFileBytes(Environment(listVariable));
    std::string text(list.begin(), list.end());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        if (fields.size() < 3)
            continue;
        ReleaseFile file = {std::wstring(fields[1].begin(), fields[1].end()), FromUnix(fields[2]),
                            fields[0] == "bridge" && fields.size() > 3 ? fields[3] : std::string()};
        files.push_back(file);
    }
    return files;
}

// ---- Processes, folders, the registry ----

// Whether the uninstaller's copy runs: NSIS runs an uninstaller from a copy
// of itself in a temporary folder, named Un_A.exe (Un_B.exe when that name is
// taken), and the uninstaller that was started ends at once.
bool UninstallerCopyRuns()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool runs = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !runs; more = Process32NextW(snapshot, &entry))
        runs = lstrlenW(entry.szExeFile) == 8 &&
               CompareStringOrdinal(entry.szExeFile, 3, L"Un_", 3, TRUE) == CSTR_EQUAL &&
               CompareStringOrdinal(entry.szExeFile + 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL;
    CloseHandle(snapshot);
    return runs;
}

DWORD RunAndWait(const std::wstring &commandLine)
{
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
        ADD_FAILURE() << Narrow(commandLine) << ": error " << GetLastError();
        return ~0u;
    }
    DWORD code = ~0u;
    if (WaitForSingleObject(pi.hProcess, RUN_BOUND_MS) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        ADD_FAILURE() << Narrow(commandLine) << " did not end";
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

bool SixtyFourBitWindows()
{
    return !NativeSystemLibraryPath().empty();
}

// Where the installer belongs: a 32-bit program's folder of programs.
std::wstring InstallFolder()
{
    return SixtyFourBitWindows() ? L"C:\\Program Files (x86)\\TAMBRILO" : L"C:\\Program Files\\TAMBRILO";
}

bool JapaneseSystem()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

// The installer's Start-menu folder, and a shortcut in it.
std::wstring ShortcutFolder()
{
    wchar_t programs[MAX_PATH] = L"";
    SHGetFolderPathW(NULL, CSIDL_COMMON_PROGRAMS, NULL, SHGFP_TYPE_CURRENT, programs);
    return std::wstring(programs) + L"\\TAMBRILO";
}

std::wstring Shortcut(const std::wstring &name = L"TAMBRILO")
{
    return ShortcutFolder() + L"\\" + name + L".lnk";
}

// The sensor check's shortcut, named in the installer's language.
std::wstring CheckShortcut()
{
    return Shortcut(JapaneseSystem() ? L"\u30bb\u30f3\u30b5\u30fc\u306e\u30c1\u30a7\u30c3\u30af" : L"Check the sensor");
}

// A text value under HKLM, in the registry view of 32-bit programs, where a
// 32-bit installer writes; empty when absent.
std::wstring InstallerValue(const wchar_t *key, const wchar_t *name)
{
    wchar_t value[1024] = L"";
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY, NULL, value, &size) !=
        ERROR_SUCCESS)
        return L"";
    return value;
}

std::wstring UninstallValue(const wchar_t *name)
{
    return InstallerValue(UNINSTALL_KEY, name);
}

// Where the file at the fixed library path really is: on 64-bit Windows in the
// folder that 32-bit programs see as their system32.
std::wstring LibraryFile()
{
    std::wstring path = SENSOR_LIBRARY_PATH;
    wchar_t folder[MAX_PATH] = L"";
    UINT length = GetSystemWow64DirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return path;
    return folder + path.substr(path.find_last_of(L'\\'));
}

// The library path as the installer names it to the user: where the file
// really is, in SysWOW64 on 64-bit Windows.
std::string ShownLibrary()
{
    std::string path = Narrow(SENSOR_LIBRARY_PATH);
    size_t at = path.find("\\system32\\");
    if (SixtyFourBitWindows() && at != std::string::npos)
        path.replace(at, 10, "\\SysWOW64\\");
    return path;
}

// The files and folders that Windows deletes at the next restart: the pending
// renames without a target, in lower case, without the \??\ before them.
std::set<std::string> DeletedAtRestart()
{
    std::set<std::string> deleted;
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, PENDING_RENAMES, RRF_RT_REG_MULTI_SZ, NULL, NULL,
                     &size) != ERROR_SUCCESS)
        return deleted;
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, PENDING_RENAMES, RRF_RT_REG_MULTI_SZ, NULL,
                     data.data(), &size) != ERROR_SUCCESS)
        return deleted;
    // Pairs of source and target, each ended by its NUL; an empty target deletes.
    std::vector<std::wstring> strings;
    for (size_t at = 0; at < size / sizeof(wchar_t);) {
        std::wstring text = data.data() + at;
        strings.push_back(text);
        at += text.size() + 1;
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        std::wstring source = strings[i];
        if (source.compare(0, 4, L"\\??\\") == 0)
            source = source.substr(4);
        // A folder may come with a backslash at its end.
        if (!source.empty() && source.back() == L'\\')
            source.pop_back();
        if (!source.empty() && strings[i + 1].empty())
            deleted.insert(Lower(source));
    }
    return deleted;
}

bool UninstallKeyExists(REGSAM view)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The names in a folder, in lower case.
std::set<std::string> NamesIn(const std::wstring &folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.insert(Lower(name));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

// Every file and folder under `folder`, with its size, but the temporary
// folders, where the uninstaller runs a copy of itself that Windows removes
// later.
void ListTree(const std::wstring &folder, std::set<std::string> &out)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        if (Lower(name) == "temp")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.insert(Lower(path) + "\\");
            ListTree(path, out);
        } else {
            out.insert(Lower(path) + " " + std::to_string(found.nFileSizeLow));
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Every key, value name and text value under the key that names TAMBRILO.
void FindInRegistry(HKEY root, const std::wstring &path, REGSAM view, std::set<std::string> &out)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return;
    wchar_t name[512];
    for (DWORD i = 0;; i++) {
        DWORD length = 512;
        BYTE data[2048];
        DWORD size = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        LONG result = RegEnumValueW(key, i, name, &length, NULL, &type, data, &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            continue;
        std::wstring text = name;
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
            data[size] = 0;
            data[size + 1] = 0;
            text += L"=" + std::wstring(reinterpret_cast<wchar_t *>(data));
        }
        if (Lower(text).find("tambrilo") != std::string::npos)
            out.insert(Narrow(path) + ": " + Narrow(text));
    }
    for (DWORD i = 0;; i++) {
        DWORD length = 512;
        LONG result = RegEnumKeyExW(key, i, name, &length, NULL, NULL, NULL, NULL);
        if (result != ERROR_SUCCESS)
            break;
        std::wstring sub = path + L"\\" + name;
        if (Lower(name).find("tambrilo") != std::string::npos)
            out.insert(Narrow(sub));
        // File types, which an installer of a program without documents
        // leaves alone, are most of the registry; the other view is a view;
        // Perflib's texts are made on every read, slowly.
        if ((path == L"Software" && (Lower(name) == "classes" || Lower(name) == "wow6432node")) ||
            Lower(name) == "perflib")
            continue;
        FindInRegistry(root, sub, view, out);
    }
    RegCloseKey(key);
}

// What the tests compare before the installation and after the uninstall.
struct Snapshot {
    std::set<std::string> files;
    std::set<std::string> registry;
};

Snapshot TakeSnapshot()
{
    Snapshot snapshot;
    // Where an installer writes; the rest of the profile (Roaming's Templates
    // too) leads into the Unix home folder.
    std::vector<std::wstring> roots = {L"C:\\Program Files", L"C:\\Program Files (x86)", L"C:\\ProgramData",
                                       L"C:\\windows"};
    for (int folder : {CSIDL_STARTMENU, CSIDL_LOCAL_APPDATA}) {
        wchar_t path[MAX_PATH] = L"";
        if (SUCCEEDED(SHGetFolderPathW(NULL, folder, NULL, SHGFP_TYPE_CURRENT, path)))
            roots.push_back(path);
    }
    for (const std::wstring &root : roots)
        ListTree(root, snapshot.files);
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        FindInRegistry(HKEY_LOCAL_MACHINE, L"Software", view, snapshot.registry);
        FindInRegistry(HKEY_CURRENT_USER, L"Software", view, snapshot.registry);
    }
    return snapshot;
}

std::vector<std::string> Difference(const std::set<std::string> &a, const std::set<std::string> &b)
{
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::string Join(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += "\n  " + line;
    return text;
}

// Starts the program as the shell does; it shows its main window and ends
// with 0 when that is closed.
void ExpectStartsAndShowsItsWindow(const std::wstring &exe)
{
    SCOPED_TRACE(Narrow(exe));
    PROCESS_INFORMATION program = {};
    ASSERT_TRUE(LaunchProgram(exe.c_str(), SW_SHOWNORMAL, &program)) << "error " << GetLastError();
    HWND hWnd = NULL;
    EXPECT_TRUE(PumpUntil(START_BOUND_MS, [&] {
        return (hWnd = FindTopLevelWindow(program.dwProcessId, L"TAMBRILO", NULL)) != NULL;
    })) << "the main window appears";
    PostMessageW(hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program.hProcess, START_BOUND_MS));
    DWORD code = 1;
    GetExitCodeProcess(program.hProcess, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(program.hProcess);
    CloseHandle(program.hThread);
}

// ---- The installer ----

std::string Utf8(const std::wstring &text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0, NULL, NULL);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, NULL, NULL);
    return out;
}

// A log as the installer writes it, UTF-16 with a byte-order mark, in UTF-8;
// empty when it is not such a file.
std::string LogText(const Bytes &bytes)
{
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
        return "";
    std::wstring text;
    for (size_t at = 2; at + 1 < bytes.size(); at += 2)
        text += static_cast<wchar_t>(bytes[at] | (bytes[at + 1] << 8));
    return Utf8(text);
}

// What the installer's log says, in its language, of what it did at the library path.
std::string PlacedNote(const ReleaseFile &bridge)
{
    return JapaneseSystem() ? Narrow(bridge.name) + " を " + ShownLibrary() + " に配置しました"
                            : "Put " + Narrow(bridge.name) + " at " + ShownLibrary();
}

std::string TheirsNote()
{
    return JapaneseSystem() ? ShownLibrary() + " にはセットアップが配置したものではないファイルがすでにあるため、"
                                               "そのまま残し、ブリッジは配置しませんでした"
                            : ShownLibrary() + " is there already and was not put there by setup: left as it is, "
                                               "and no bridge put there";
}

std::string NoBridgeNote()
{
    return JapaneseSystem() ? "ブリッジが選択されていないため、" + ShownLibrary() + " には何も配置しませんでした"
                            : "No bridge chosen, none put at " + ShownLibrary();
}

// Where a shortcut leads.
std::wstring ShortcutTarget(const std::wstring &shortcut)
{
    IShellLinkW *link = NULL;
    if (CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                         reinterpret_cast<void **>(&link)) != S_OK)
        return L"";
    wchar_t target[MAX_PATH] = L"";
    IPersistFile *file = NULL;
    if (link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)) == S_OK) {
        if (file->Load(shortcut.c_str(), STGM_READ) == S_OK)
            link->GetPath(target, MAX_PATH, NULL, 0);
        file->Release();
    }
    link->Release();
    return target;
}

// Names in the library's folder that the uninstaller gave a bridge in use.
std::vector<std::wstring> MovedAsideBridges()
{
    std::wstring library = LibraryFile();
    std::wstring folder = library.substr(0, library.find_last_of(L'\\'));
    std::vector<std::wstring> names;
    for (const std::string &name : NamesIn(folder))
        if (name.find(".removed-by-tambrilo-setup") != std::string::npos)
            names.push_back(folder + L"\\" + std::wstring(name.begin(), name.end()));
    return names;
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RunningUnderWine())
            GTEST_SKIP() << "installs into the machine; run it through tools/test.sh, in a prefix of its own";
        files = ReleaseFiles();
        ASSERT_FALSE(files.empty()) << "the build's list of release files (TAMBRILO_RELEASE_LIST)";
        setup = FromUnix(Narrow(Environment(L"TAMBRILO_SETUP")));
        ASSERT_TRUE(Exists(setup)) << Narrow(setup);
        ASSERT_FALSE(Exists(InstallFolder())) << "a fresh prefix";
        // Nothing at the library path unless a test puts something there.
        DeleteFileW(SENSOR_LIBRARY_PATH);
        CoInitialize(NULL);
    }

    // A test that stopped half-way leaves no installation to the next, nor a
    // bridge record, nor deletes at a restart (this prefix has no others).
    void TearDown() override
    {
        if (UninstallKeyExists(0))
            Uninstall();
        DeleteFileW(SENSOR_LIBRARY_PATH);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, BRIDGE_RECORD_KEY, KEY_WOW64_32KEY, 0);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, BRIDGE_RECORD_PARENT, KEY_WOW64_32KEY, 0);
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, PENDING_RENAMES);
        DeleteFileW((InstallFolder() + L"\\uninstall.log").c_str());
        RemoveDirectoryW(InstallFolder().c_str());
        CoUninitialize();
    }

    DWORD Install(const std::wstring &options)
    {
        return InstallFrom(setup, options);
    }

    DWORD InstallFrom(const std::wstring &installer, const std::wstring &options)
    {
        return RunAndWait(L"\"" + installer + L"\" /S" + options);
    }

    // As a script does it, with the entry's quiet command, which ends when
    // the uninstall is done; its exit code.
    DWORD RunUninstaller()
    {
        std::wstring command = UninstallValue(L"QuietUninstallString");
        EXPECT_FALSE(command.empty()) << "the entry says how to uninstall quietly";
        return command.empty() ? ~0u : RunAndWait(command);
    }

    void Uninstall()
    {
        EXPECT_EQ(0u, RunUninstaller()) << Log(L"uninstall.log");
        EXPECT_FALSE(UninstallKeyExists(0)) << "the entry goes";
        // The uninstaller's file and the folder go when it has ended.
        EXPECT_TRUE(PumpUntil(RUN_BOUND_MS, [&] { return !Exists(InstallFolder()); }))
            << "the installation folder goes";
    }

    // An uninstall that stops before it removes anything: it fails, and its log says why.
    void UninstallThatStops(const std::string &why)
    {
        EXPECT_EQ(2u, RunUninstaller()) << "an uninstall that stops says so in its exit code";
        std::string log = Log(L"uninstall.log");
        EXPECT_NE(std::string::npos, log.find(why)) << log;
        EXPECT_TRUE(PumpUntil(RUN_BOUND_MS, [] { return !UninstallerCopyRuns(); })) << "the uninstaller's copy ends";
    }

    std::string Log(const wchar_t *name)
    {
        return LogText(ReadFileBytes(InstallFolder() + L"\\" + name));
    }

    std::string InstallLog()
    {
        return Log(L"install.log");
    }

    // The installation's files and folders, with their sizes, but the uninstall log.
    std::set<std::string> Installed()
    {
        std::set<std::string> tree;
        ListTree(InstallFolder(), tree);
        for (auto at = tree.begin(); at != tree.end();)
            at = at->find("\\uninstall.log ") != std::string::npos ? tree.erase(at) : std::next(at);
        return tree;
    }

    std::vector<ReleaseFile> Bridges()
    {
        std::vector<ReleaseFile> bridges;
        for (const ReleaseFile &f : files)
            if (!f.bridge.empty())
                bridges.push_back(f);
        return bridges;
    }

    const ReleaseFile *Bridge(const std::string &key)
    {
        for (const ReleaseFile &f : files)
            if (f.bridge == key)
                return &f;
        return nullptr;
    }

    std::vector<ReleaseFile> files;
    std::wstring setup;
};

struct LibraryCase {
    const char *name;
    bool libraryBefore;     // someone else's library at the fixed path before the installation
    bool replacedAfter;     // ... or put over the installed bridge before the uninstall
};

// The snapshot without the library at the fixed path, which each case checks by its bytes.
std::set<std::string> WithoutLibrary(const std::set<std::string> &files)
{
    std::set<std::string> rest;
    for (const std::string &entry : files)
        if (entry.find("\\sensor.dll ") == std::string::npos)
            rest.insert(entry);
    return rest;
}

// After the uninstall: the files as before but the library at the fixed path,
// which each case checks by its bytes, and no registry entry naming TAMBRILO.
void ExpectNothingOfTambriloLeft(const Snapshot &before)
{
    Snapshot after = TakeSnapshot();
    std::set<std::string> was = WithoutLibrary(before.files);
    std::set<std::string> is = WithoutLibrary(after.files);
    EXPECT_EQ("", Join(Difference(is, was))) << "files left behind";
    EXPECT_EQ("", Join(Difference(was, is))) << "files gone that were there before";
    EXPECT_EQ("", Join({after.registry.begin(), after.registry.end()})) << "registry entries naming TAMBRILO";
}

TEST_F(InstallerTest, SilentInstallPutsFilesShortcutsAndEntryInPlaceAndTheInstalledProgramStarts)
{
    ASSERT_EQ(0u, Install(L" /BRIDGE=none"));

    // The release files, byte for byte, beside the uninstaller and the log; nothing else.
    std::set<std::string> expected = {Lower(L"install.log"), Lower(L"uninstall.exe")};
    for (const ReleaseFile &f : files) {
        SCOPED_TRACE(Narrow(f.name));
        expected.insert(Lower(f.name));
        Bytes installed = ReadFileBytes(InstallFolder() + L"\\" + f.name);
        ASSERT_FALSE(installed.empty());
        EXPECT_TRUE(installed == ReadFileBytes(f.source)) << "the build's file, unchanged";
        // A text for Notepad of Windows 7 has CR LF line ends, each one.
        if (Lower(f.name).size() > 4 && Lower(f.name).substr(Lower(f.name).size() - 4) == ".txt") {
            size_t lines = 0;
            for (size_t at = 0; at < installed.size(); at++) {
                if (installed[at] == '\n') {
                    lines++;
                    EXPECT_TRUE(at > 0 && installed[at - 1] == '\r') << "a bare LF at byte " << at;
                }
            }
            EXPECT_GT(lines, 1u);
        }
    }
    EXPECT_EQ(expected, NamesIn(InstallFolder()));
    EXPECT_FALSE(Exists(SENSOR_LIBRARY_PATH)) << "no bridge with /BRIDGE=none";
    std::string log = InstallLog();
    EXPECT_NE(std::string::npos, log.find(NoBridgeNote())) << log;

    // The Start-menu shortcuts lead to the installed program and its sensor check.
    EXPECT_EQ(Lower(InstallFolder() + L"\\TAMBRILO.exe"), Lower(ShortcutTarget(Shortcut()))) << Narrow(Shortcut());
    EXPECT_EQ(Lower(InstallFolder() + L"\\sensorcheck.exe"), Lower(ShortcutTarget(CheckShortcut())))
        << Narrow(CheckShortcut());
    EXPECT_EQ(2u, NamesIn(ShortcutFolder()).size()) << "TAMBRILO and the sensor check";

    // The Apps and Features entry, with its uninstaller, its publisher, and
    // the installed README in the installer's language as its readme and help.
    EXPECT_EQ("TAMBRILO", Narrow(UninstallValue(L"DisplayName")));
    EXPECT_EQ(Narrow(Environment(L"TAMBRILO_VERSION")), Narrow(UninstallValue(L"DisplayVersion")));
    EXPECT_EQ(Lower(L"\"" + InstallFolder() + L"\\uninstall.exe\""), Lower(UninstallValue(L"UninstallString")));
    EXPECT_EQ(Lower(L"\"" + InstallFolder() + L"\\uninstall.exe\" /S _?=" + InstallFolder()),
              Lower(UninstallValue(L"QuietUninstallString")));
    EXPECT_EQ("The TAMBRILO developers", Narrow(UninstallValue(L"Publisher")));
    std::wstring readme = InstallFolder() + (JapaneseSystem() ? L"\\README.ja.txt" : L"\\README.txt");
    for (const wchar_t *name : {L"Readme", L"HelpLink"}) {
        SCOPED_TRACE(Narrow(name));
        EXPECT_EQ(Lower(readme), Lower(UninstallValue(name)));
    }
    EXPECT_TRUE(Exists(readme));

    // Started where the shortcut leads, as the shell does, it shows its window.
    ExpectStartsAndShowsItsWindow(ShortcutTarget(Shortcut()));

    Uninstall();
    EXPECT_FALSE(Exists(ShortcutFolder())) << "the shortcuts and their folder go";
}

// Silently too, the installer speaks the system's language (Wine's, from
// LANG): the log's first line names it; the files are the same either way
// (the test above, which the Japanese entry runs as well).
TEST_F(InstallerTest, SpeaksTheSystemLanguageSilentlyToo)
{
    bool japanese = JapaneseSystem();
    std::wstring wanted = Environment(L"TAMBRILO_TEST_LANGUAGE");
    if (!wanted.empty()) {
        EXPECT_EQ(wanted == L"ja", japanese) << "the entry's LANG did not give Wine its language";
    }
    ASSERT_EQ(0u, Install(L""));
    std::string log = InstallLog();
    std::string folder = Narrow(InstallFolder());
    EXPECT_EQ(japanese ? "TAMBRILO " + Narrow(Environment(L"TAMBRILO_VERSION")) + " を " + folder + " にインストールします"
                       : "Installing TAMBRILO " + Narrow(Environment(L"TAMBRILO_VERSION")) + " into " + folder,
              log.substr(0, log.find('\r')))
        << log;
    // The language itself is the user's to know, not the log's to say.
    for (const char *code : {"1033", "1041", "language", "言語"})
        EXPECT_EQ(std::string::npos, log.find(code)) << code << " in " << log;
    // Under Wine, the Japanese font is linked into the UI fonts (the font's
    // drawing is tested in a prefix of a Wine user's, installer_plain_prefix).
    EXPECT_NE(std::string::npos, log.find(japanese ? "日本語フォント IPAGothic を Wine のメニューとダイアログのフォントにリンクしました"
                                                   : "Linked the Japanese font IPAGothic into Wine's menu and dialog fonts"))
        << log;
    Uninstall();
}

struct DefaultCase {
    const char *name;
    bool libraryBefore;     // someone else's library at the fixed path before the installation
};

// Without /BRIDGE, under Wine, the Linux bridge goes where no library is, and
// the installed TAMBRILO reads the machine's sensor through it; where a
// library is, nothing is put there, and the log says so.
TEST_F(InstallerTest, TheDefaultInstallPlacesTheBridgeThatFitsWhereNoLibraryIs)
{
    const ReleaseFile *linux = Bridge("linux");
    if (linux == nullptr)
        GTEST_SKIP() << "this release carries no Linux bridge";
    const std::wstring theirsFile = BesideThisProgram(L"SensorStandIn_NoExport.dll");
    Bytes theirs = ReadFileBytes(theirsFile);
    ASSERT_FALSE(theirs.empty());
    // An hdaps accelerometer at rest, which TAMBRILO.exe finds through the environment it inherits.
    FakeTree tree;
    ASSERT_TRUE(MakeFakeTree(&tree));
    const std::string hdaps = "/sys/devices/platform/hdaps/";
    ASSERT_TRUE(WriteTreeFile(tree, hdaps + "calibrate", "(500,512)\n"));
    ASSERT_TRUE(WriteTreeFile(tree, hdaps + "temp1", "40\n"));
    ASSERT_TRUE(WriteTreeFile(tree, hdaps + "position", "(500,512)\n"));
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", TreeRoot(tree).c_str());
    const DefaultCase cases[] = {
        {"no library yet", false},
        {"a library there already", true},
    };
    for (const DefaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.libraryBefore) {
            ASSERT_TRUE(CopyFileW(theirsFile.c_str(), SENSOR_LIBRARY_PATH, FALSE));
        }
        Snapshot before = TakeSnapshot();
        ASSERT_EQ(0u, Install(L""));
        std::string log = InstallLog();
        if (c.libraryBefore) {
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == theirs) << "byte-identical";
            EXPECT_NE(std::string::npos, log.find(TheirsNote())) << log;
        } else {
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == ReadFileBytes(linux->source)) << "the Linux bridge";
            EXPECT_NE(std::string::npos, log.find(PlacedNote(*linux))) << log;
            // The sensor check ran quietly on the bridge just placed, and its verdict is in the log.
            std::string checked = JapaneseSystem() ? "センサー チェック: " : "Sensor check: ";
            size_t check = log.find(checked, log.find(PlacedNote(*linux)));
            EXPECT_NE(std::string::npos, check) << log;
            EXPECT_GT(log.find('\r', check), check + checked.size()) << "a verdict after it: " << log;

            PROCESS_INFORMATION program = {};
            ASSERT_TRUE(LaunchProgram((InstallFolder() + L"\\TAMBRILO.exe").c_str(), SW_SHOWNORMAL, &program));
            HWND hWnd = NULL;
            EXPECT_TRUE(PumpUntil(START_BOUND_MS, [&] {
                return (hWnd = FindTopLevelWindow(program.dwProcessId, L"TAMBRILO", NULL)) != NULL;
            })) << "the main window appears";
            SensorRecord rest = {};
            rest.LatestRawAccelDataX = rest.LatestAccelDataX = rest.LatestZeroG_X = 500;
            rest.LatestRawAccelDataY = rest.LatestAccelDataY = rest.LatestZeroG_Y = 512;
            rest.Temperature = 40;
            EXPECT_TRUE(ScreenShows(hWnd, ReadoutAt(ReadoutLines(rest, 0, 0)), "the fake hdaps at rest"));
            PostMessageW(hWnd, WM_CLOSE, 0, 0);
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program.hProcess, START_BOUND_MS));
            CloseHandle(program.hProcess);
            CloseHandle(program.hThread);
        }
        Uninstall();
        if (c.libraryBefore)
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == theirs) << "untouched by the uninstaller";
        else
            EXPECT_FALSE(Exists(SENSOR_LIBRARY_PATH)) << "the bridge that the installer put there goes";
        ExpectNothingOfTambriloLeft(before);
        DeleteFileW(SENSOR_LIBRARY_PATH);
    }
    SetEnvironmentVariableW(L"TAMBRILO_SYSFS_ROOT", NULL);
    RemoveTreePath(tree, "");
}


TEST_F(InstallerTest, TheBridgeGoesOnlyWhereNoLibraryIsAndUninstallLeavesNothingOfTambrilo)
{
    std::vector<ReleaseFile> bridges = Bridges();
    if (bridges.empty())
        GTEST_SKIP() << "this release carries no bridge";
    // Someone else's library: any file that is not a bridge will do.
    const std::wstring theirsFile = BesideThisProgram(L"SensorStandIn_NoExport.dll");
    Bytes theirs = ReadFileBytes(theirsFile);
    ASSERT_FALSE(theirs.empty());
    const LibraryCase cases[] = {
        {"no library yet", false, false},
        {"a library there already", true, false},
        {"a library put over the bridge after the installation", false, true},
    };
    for (const ReleaseFile &bridge : bridges) {
        for (const LibraryCase &c : cases) {
            SCOPED_TRACE(bridge.bridge + ", " + c.name);
            if (c.libraryBefore) {
                ASSERT_TRUE(CopyFileW(theirsFile.c_str(), SENSOR_LIBRARY_PATH, FALSE));
            }
            Snapshot before = TakeSnapshot();
            ASSERT_EQ(0u, Install(L" /BRIDGE=" + std::wstring(bridge.bridge.begin(), bridge.bridge.end())));
            std::string log = InstallLog();
            if (c.libraryBefore) {
                EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == theirs) << "byte-identical";
                EXPECT_NE(std::string::npos, log.find(TheirsNote())) << log;
            } else {
                EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == ReadFileBytes(bridge.source)) << "the bridge";
                EXPECT_NE(std::string::npos, log.find(PlacedNote(bridge))) << log;
                if (SixtyFourBitWindows()) {
                    EXPECT_TRUE(Exists(L"C:\\windows\\syswow64\\Sensor.DLL")) << "where 32-bit programs look";
                    EXPECT_FALSE(Exists(NativeSystemLibraryPath())) << "not in the 64-bit system32";
                }
            }
            if (c.replacedAfter) {
                ASSERT_TRUE(CopyFileW(theirsFile.c_str(), SENSOR_LIBRARY_PATH, FALSE));
            }

            Uninstall();
            if (c.libraryBefore || c.replacedAfter)
                EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == theirs) << "untouched by the uninstaller";
            else
                EXPECT_FALSE(Exists(SENSOR_LIBRARY_PATH)) << "the bridge that the installer put there goes";
            ExpectNothingOfTambriloLeft(before);
            DeleteFileW(SENSOR_LIBRARY_PATH);
        }
    }
}

struct UpgradeCase {
    const char *name;
    bool theirsBetween;     // someone else's library put over the first installation's bridge
    bool loaded;            // the first installation's bridge loaded by a program during the upgrade
    int chosen;             // the bridge that the upgrade is told to place (/BRIDGE=), -1: none named
    int expected;           // the later release's bridge at the path after the upgrade, -1: theirs
};

TEST_F(InstallerTest, AnUpgradeReplacesOurBridgeByItsNewVersionWhichItsUninstallRemoves)
{
    std::vector<ReleaseFile> bridges = Bridges();
    if (bridges.empty())
        GTEST_SKIP() << "this release carries no bridge";
    std::wstring nextSetup = FromUnix(Narrow(Environment(L"TAMBRILO_NEXT_SETUP")));
    ASSERT_TRUE(Exists(nextSetup)) << Narrow(nextSetup);
    // The later release's bridges, in the order of this one's, each one byte apart.
    std::vector<Bytes> next;
    for (const ReleaseFile &bridge : bridges) {
        SCOPED_TRACE(Narrow(bridge.name));
        Bytes now = ReadFileBytes(bridge.source), later;
        for (const ReleaseFile &f : ReleaseFiles(L"TAMBRILO_NEXT_RELEASE_LIST"))
            if (f.name == bridge.name)
                later = ReadFileBytes(f.source);
        ASSERT_EQ(now.size(), later.size());
        size_t apart = 0;
        for (size_t i = 0; i < now.size(); i++)
            apart += now[i] != later[i];
        ASSERT_EQ(1u, apart) << "bytes apart";
        next.push_back(later);
    }
    const std::wstring theirsFile = BesideThisProgram(L"SensorStandIn_NoExport.dll");
    Bytes theirs = ReadFileBytes(theirsFile);
    ASSERT_FALSE(theirs.empty());
    const UpgradeCase cases[] = {
        {"the same bridge chosen again", false, false, 0, 0},
        {"no bridge named: the one in place", false, false, -1, 0},
        {"the other bridge chosen", false, false, 1, 1},
        {"their library put over the bridge before the upgrade", true, false, 0, -1},
        {"the bridge loaded by a program: moved aside, then replaced", false, true, 0, 0},
    };
    std::string path = ShownLibrary();
    auto option = [&](int bridge) {
        return bridge < 0 ? std::wstring() : L" /BRIDGE=" + std::wstring(bridges[bridge].bridge.begin(),
                                                                          bridges[bridge].bridge.end());
    };
    for (const UpgradeCase &c : cases) {
        if (c.chosen >= static_cast<int>(bridges.size()))
            continue;
        SCOPED_TRACE(c.name);
        Snapshot before = TakeSnapshot();
        ASSERT_EQ(0u, Install(option(0)));
        if (c.theirsBetween) {
            ASSERT_TRUE(CopyFileW(theirsFile.c_str(), SENSOR_LIBRARY_PATH, FALSE));
        }
        // Mapped as the loader maps it, without running its code.
        HMODULE loaded = c.loaded ? LoadLibraryExW(SENSOR_LIBRARY_PATH, NULL, DONT_RESOLVE_DLL_REFERENCES) : NULL;
        if (c.loaded) {
            ASSERT_NE(nullptr, loaded) << "error " << GetLastError();
        }

        ASSERT_EQ(0u, InstallFrom(nextSetup, option(c.chosen)));
        EXPECT_EQ(Narrow(Environment(L"TAMBRILO_NEXT_VERSION")), Narrow(UninstallValue(L"DisplayVersion")));
        std::string log = InstallLog();
        if (c.expected < 0) {
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == theirs) << "untouched by the upgrade";
            EXPECT_NE(std::string::npos, log.find(TheirsNote())) << log;
        } else {
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == next[c.expected]) << "the later release's bridge";
            EXPECT_NE(std::string::npos, log.find("Put " + Narrow(bridges[c.expected].name) + " at " + path +
                                                  ", in place of the bridge that an earlier installation put there"))
                << log;
        }
        if (c.loaded) {
            std::vector<std::wstring> aside = MovedAsideBridges();
            ASSERT_EQ(1u, aside.size());
            std::string renamed = Lower(std::wstring(path.begin(), path.end()) + L" was in use: renamed to " + aside[0]);
            EXPECT_NE(std::string::npos, Lower(std::wstring(log.begin(), log.end())).find(renamed)) << log;
            std::set<std::string> deleted = DeletedAtRestart();
            EXPECT_EQ(1u, deleted.count(Lower(aside[0]))) << Join({deleted.begin(), deleted.end()});
            EXPECT_EQ(0u, deleted.count(Lower(LibraryFile()))) << "never the library path itself";
        }

        Uninstall();
        if (c.expected < 0)
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == theirs) << "untouched by the uninstaller";
        else
            EXPECT_FALSE(Exists(SENSOR_LIBRARY_PATH)) << "the later release's uninstaller removes its bridge";
        if (loaded != NULL) {
            FreeLibrary(loaded);
            wchar_t system[MAX_PATH] = L"";
            GetSystemDirectoryW(system, MAX_PATH);
            EXPECT_EQ(0u, RunAndWait(std::wstring(system) + L"\\wineboot.exe -r"));
            EXPECT_TRUE(MovedAsideBridges().empty()) << "deleted at the restart";
        }
        ExpectNothingOfTambriloLeft(before);
        DeleteFileW(SENSOR_LIBRARY_PATH);
    }
}

struct InUseCase {
    const char *name;
    bool loaded;    // held as a loaded library, which can be renamed; else open without sharing delete
};

// A bridge that a program holds at the uninstall: as a library that it has
// loaded (as TAMBRILO or the sensor check do), it is renamed in its folder and
// only that name is deleted at the restart; held open so that it cannot even
// be renamed, the uninstall stops and removes nothing. Either way a library
// copied to the path before the restart (the maker's, say) survives it.
TEST_F(InstallerTest, ABridgeInUseAtTheUninstallIsNeverDeletedByItsPathAtTheRestart)
{
    std::vector<ReleaseFile> bridges = Bridges();
    if (bridges.empty())
        GTEST_SKIP() << "this release carries no bridge";
    const ReleaseFile &bridge = bridges[0];
    const std::wstring option = L" /BRIDGE=" + std::wstring(bridge.bridge.begin(), bridge.bridge.end());
    const std::string path = ShownLibrary();
    const std::wstring theirsFile = BesideThisProgram(L"SensorStandIn_NoExport.dll");
    Bytes theirs = ReadFileBytes(theirsFile);
    ASSERT_FALSE(theirs.empty());
    const InUseCase cases[] = {
        {"held open", false},
        {"loaded", true},
    };
    for (const InUseCase &c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot before = TakeSnapshot();
        ASSERT_EQ(0u, Install(option));
        Bytes placed = ReadFileBytes(SENSOR_LIBRARY_PATH);
        ASSERT_TRUE(placed == ReadFileBytes(bridge.source));
        HMODULE loaded = NULL;
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.loaded) {
            loaded = LoadLibraryExW(SENSOR_LIBRARY_PATH, NULL, DONT_RESOLVE_DLL_REFERENCES);
            ASSERT_NE(nullptr, loaded) << "error " << GetLastError();
        } else {
            // As a program holds a file that it reads: others may read it
            // but neither write, rename nor delete it.
            held = CreateFileW(SENSOR_LIBRARY_PATH, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, held) << "error " << GetLastError();
            // An upgrade cannot replace it, and says so; the earlier bridge stays its own.
            std::wstring nextSetup = FromUnix(Narrow(Environment(L"TAMBRILO_NEXT_SETUP")));
            ASSERT_EQ(0u, InstallFrom(nextSetup, option));
            EXPECT_NE(std::string::npos, InstallLog().find("Could not put " + Narrow(bridge.name) + " at " + path))
                << InstallLog();
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == placed) << "the earlier bridge";
        }

        if (c.loaded) {
            Uninstall();
            EXPECT_FALSE(Exists(SENSOR_LIBRARY_PATH)) << "renamed at once";
            std::vector<std::wstring> aside = MovedAsideBridges();
            EXPECT_EQ(1u, aside.size());
            std::set<std::string> deleted = DeletedAtRestart();
            for (const std::wstring &name : aside) {
                EXPECT_TRUE(ReadFileBytes(name) == placed);
                EXPECT_EQ(1u, deleted.count(Lower(name))) << Join({deleted.begin(), deleted.end()});
            }
            EXPECT_EQ(0u, deleted.count(Lower(LibraryFile()))) << Join({deleted.begin(), deleted.end()});
            EXPECT_TRUE(InstallerValue(BRIDGE_RECORD_KEY, L"SHA256").empty()) << "nothing of ours at the path";
        } else {
            std::set<std::string> installed = Installed();
            UninstallThatStops("Another program holds " + path + " open: nothing was uninstalled.");
            EXPECT_EQ(installed, Installed()) << "nothing removed";
            EXPECT_TRUE(UninstallKeyExists(0));
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == placed) << "still there";
            EXPECT_EQ(0u, DeletedAtRestart().count(Lower(LibraryFile())));
        }

        // Released, and another library copied to the path; then the restart,
        // as Wine carries out the deletes pending at its boot.
        if (loaded != NULL)
            FreeLibrary(loaded);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        ASSERT_TRUE(CopyFileW(theirsFile.c_str(), SENSOR_LIBRARY_PATH, FALSE));
        wchar_t system[MAX_PATH] = L"";
        GetSystemDirectoryW(system, MAX_PATH);
        EXPECT_EQ(0u, RunAndWait(std::wstring(system) + L"\\wineboot.exe -r"));
        EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == theirs) << "the other library survives the restart";
        EXPECT_TRUE(MovedAsideBridges().empty()) << "the renamed bridge is deleted at the restart";
        EXPECT_TRUE(DeletedAtRestart().empty());

        // The installation that stopped goes now, and leaves their library.
        if (UninstallKeyExists(0))
            Uninstall();
        EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == theirs) << "untouched by the uninstaller";
        ExpectNothingOfTambriloLeft(before);
        DeleteFileW(SENSOR_LIBRARY_PATH);
    }
}

// Copies of the installed TAMBRILO, each started as the shell starts it,
// with its main window up.
class RunningCopies {
public:
    explicit RunningCopies(int count)
    {
        for (int i = 0; i < count; i++) {
            PROCESS_INFORMATION program = {};
            EXPECT_TRUE(LaunchProgram((InstallFolder() + L"\\TAMBRILO.exe").c_str(), SW_SHOWNORMAL, &program));
            EXPECT_TRUE(PumpUntil(START_BOUND_MS, [&] {
                return FindTopLevelWindow(program.dwProcessId, L"TAMBRILO", NULL) != NULL;
            })) << "the main window of copy " << i + 1 << " appears";
            programs.push_back(program);
        }
    }
    ~RunningCopies()
    {
        for (PROCESS_INFORMATION &program : programs) {
            ResumeThread(program.hThread);
            if (WaitForSingleObject(program.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(program.hProcess, 1);
            CloseHandle(program.hProcess);
            CloseHandle(program.hThread);
        }
    }
    // Each has ended with 0, as its File menu's Exit ends it, and the log
    // (where it is kept) says it closed.
    void ExpectAllClosedAsByExit(const std::string &log = "")
    {
        for (PROCESS_INFORMATION &program : programs) {
            SCOPED_TRACE("process " + std::to_string(program.dwProcessId));
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program.hProcess, 0)) << "closed";
            DWORD code = 1;
            GetExitCodeProcess(program.hProcess, &code);
            EXPECT_EQ(0u, code) << "as its File menu's Exit ends it";
            if (!log.empty()) {
                EXPECT_NE(std::string::npos, log.find(ClosedNote(program.dwProcessId))) << log;
            }
        }
    }
    static std::string ClosedNote(DWORD process)
    {
        return JapaneseSystem() ? "実行中だった TAMBRILO (プロセス " + std::to_string(process) + ") を終了しました"
                                : "Closed TAMBRILO (process " + std::to_string(process) + "), which was running";
    }
    std::vector<PROCESS_INFORMATION> programs;
};

// The installed TAMBRILO runs, twice, on the bridge that the installer put
// there. The silent uninstall closes both in one pass as their File menu's
// Exit does, and then removes everything of ours; a copy that does not close
// stops the uninstall, which then fails, and the log names that copy alone.
TEST_F(InstallerTest, AnUninstallWhileTambriloRunsClosesEveryCopyAndLeavesNothingOfOurs)
{
    for (bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "the second copy does not close" : "both close");
        Snapshot before = TakeSnapshot();
        ASSERT_EQ(0u, Install(L""));
        RunningCopies copies(2);
        if (stuck) {
            const PROCESS_INFORMATION &second = copies.programs[1];
            ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(second.hThread));
            std::set<std::string> installed = Installed();
            UninstallThatStops("TAMBRILO (process " + std::to_string(second.dwProcessId) +
                               ") was asked to close and is still running: nothing was uninstalled.");
            std::string log = Log(L"uninstall.log");
            EXPECT_EQ(std::string::npos, log.find("(process " + std::to_string(copies.programs[0].dwProcessId) +
                                                  ") was asked to close"))
                << "only the copy that stays is said not to close: " << log;
            EXPECT_EQ(installed, Installed()) << "nothing removed";
            EXPECT_TRUE(UninstallKeyExists(0));
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(second.hProcess, 0)) << "still running";
            ResumeThread(second.hThread);
            // Running again, it takes the request to close that waited in its
            // queue, and ends as its Exit ends it.
            EXPECT_TRUE(PumpUntil(START_BOUND_MS,
                                  [&] { return WaitForSingleObject(second.hProcess, 0) == WAIT_OBJECT_0; }))
                << "the second copy ends once it runs";
            DWORD code = 1;
            GetExitCodeProcess(second.hProcess, &code);
            EXPECT_EQ(0u, code) << "as its File menu's Exit ends it";
            // Both were asked and closed: two start anew for the uninstall that succeeds.
            for (PROCESS_INFORMATION &program : copies.programs) {
                PROCESS_INFORMATION again = {};
                ASSERT_TRUE(LaunchProgram((InstallFolder() + L"\\TAMBRILO.exe").c_str(), SW_SHOWNORMAL, &again));
                CloseHandle(program.hProcess);
                CloseHandle(program.hThread);
                program = again;
                EXPECT_TRUE(PumpUntil(START_BOUND_MS, [&] {
                    return FindTopLevelWindow(again.dwProcessId, L"TAMBRILO", NULL) != NULL;
                }));
            }
        }
        Uninstall();
        // The uninstall's log goes with the folder.
        copies.ExpectAllClosedAsByExit();
        EXPECT_FALSE(Exists(SENSOR_LIBRARY_PATH)) << "the bridge goes with it";
        EXPECT_TRUE(MovedAsideBridges().empty()) << "nothing left for a restart";
        // But the uninstaller's own copy in the temporary folder.
        std::set<std::string> deleted = DeletedAtRestart();
        std::string temp = Lower(Environment(L"TEMP"));
        for (const std::string &path : deleted)
            EXPECT_EQ(0u, path.compare(0, temp.size(), temp)) << path << " deleted at the restart";
        ExpectNothingOfTambriloLeft(before);
        DeleteFileW(SENSOR_LIBRARY_PATH);
    }
}

// An upgrade while two copies of the installed TAMBRILO run closes both the
// same way, and then replaces its files and its bridge, which they no longer hold.
TEST_F(InstallerTest, AnUpgradeWhileTambriloRunsClosesEveryCopyFirst)
{
    std::vector<ReleaseFile> bridges = Bridges();
    if (bridges.empty())
        GTEST_SKIP() << "this release carries no bridge";
    std::wstring nextSetup = FromUnix(Narrow(Environment(L"TAMBRILO_NEXT_SETUP")));
    const std::wstring option = L" /BRIDGE=" + std::wstring(bridges[0].bridge.begin(), bridges[0].bridge.end());
    Snapshot before = TakeSnapshot();
    ASSERT_EQ(0u, Install(option));
    {
        RunningCopies copies(2);
        ASSERT_EQ(0u, InstallFrom(nextSetup, option)) << InstallLog();
        copies.ExpectAllClosedAsByExit(InstallLog());
    }
    EXPECT_EQ(Narrow(Environment(L"TAMBRILO_NEXT_VERSION")), Narrow(UninstallValue(L"DisplayVersion")));
    for (const ReleaseFile &f : ReleaseFiles(L"TAMBRILO_NEXT_RELEASE_LIST")) {
        SCOPED_TRACE(Narrow(f.name));
        EXPECT_TRUE(ReadFileBytes(InstallFolder() + L"\\" + f.name) == ReadFileBytes(f.source));
        if (f.name == bridges[0].name) {
            EXPECT_TRUE(ReadFileBytes(SENSOR_LIBRARY_PATH) == ReadFileBytes(f.source)) << "the later bridge";
        }
    }
    EXPECT_TRUE(MovedAsideBridges().empty()) << "no program held the bridge any more";
    Uninstall();
    ExpectNothingOfTambriloLeft(before);
}

TEST_F(InstallerTest, AnUnknownBridgeIsRefusedAndNothingIsInstalled)
{
    for (const wchar_t *option : {L" /BRIDGE=nonesuch", L" /BRIDGE="}) {
        SCOPED_TRACE(Narrow(option));
        EXPECT_EQ(2u, Install(option));
        EXPECT_FALSE(Exists(InstallFolder()));
        EXPECT_FALSE(UninstallKeyExists(0));
        EXPECT_FALSE(Exists(SENSOR_LIBRARY_PATH));
    }
}

// ---- The portable zip ----

WORD Word(const Bytes &b, size_t at)
{
    return at + 2 <= b.size() ? static_cast<WORD>(b[at] | (b[at + 1] << 8)) : 0;
}

DWORD Dword(const Bytes &b, size_t at)
{
    return at + 4 <= b.size() ? static_cast<DWORD>(Word(b, at) | (static_cast<DWORD>(Word(b, at + 2)) << 16)) : 0;
}

// The names in the zip's central directory, found from its end record.
bool ReadZipDirectory(const Bytes &zip, std::vector<std::string> &names)
{
    const size_t END_RECORD = 22;
    if (zip.size() < END_RECORD)
        return false;
    size_t end = zip.size() - END_RECORD;
    while (end > 0 && Dword(zip, end) != 0x06054b50)
        end--;
    if (Dword(zip, end) != 0x06054b50)
        return false;
    size_t at = Dword(zip, end + 16);
    for (WORD i = 0; i < Word(zip, end + 10); i++) {
        if (Dword(zip, at) != 0x02014b50)
            return false;
        WORD nameLength = Word(zip, at + 28);
        if (at + 46 + nameLength > zip.size())
            return false;
        names.push_back(std::string(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength));
        at += 46 + nameLength + Word(zip, at + 30) + Word(zip, at + 32);
    }
    return true;
}

TEST(ReleaseZip, HoldsExactlyTheReleaseFilesAndTheProgramRunsFromAnUnpackedFolder)
{
    if (!RunningUnderWine())
        GTEST_SKIP() << "unpacks with the Unix unzip; run it through tools/test.sh";
    std::string zipPath = Narrow(Environment(L"TAMBRILO_ZIP"));
    Bytes zip = ReadFileBytes(FromUnix(zipPath));
    std::vector<std::string> names, expected;
    ASSERT_TRUE(ReadZipDirectory(zip, names)) << zipPath;
    std::vector<ReleaseFile> files = ReleaseFiles();
    for (const ReleaseFile &f : files)
        expected.push_back(Narrow(f.name));
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names) << "the release files, at the top, and nothing else";

    // Unpacked by unzip into a new folder; the marker shows that it has ended.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"tambrilo-unpacked";
    std::wstring marker = folder + L".done";
    DeleteFileW(marker.c_str());
    std::string unixFolder = UnixFileName(folder);
    ASSERT_FALSE(unixFolder.empty());
    std::string command = "/bin/sh -c \"rm -rf '" + unixFolder + "' && /usr/bin/unzip -q '" + zipPath +
                          "' -d '" + unixFolder + "'; touch '" + unixFolder + ".done'\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // Wine gives no handle to wait on for a Unix program.
    ASSERT_TRUE(CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    ASSERT_TRUE(PumpUntil(RUN_BOUND_MS, [&] { return Exists(marker); })) << command;
    for (const ReleaseFile &f : files) {
        SCOPED_TRACE(Narrow(f.name));
        EXPECT_TRUE(ReadFileBytes(folder + L"\\" + f.name) == ReadFileBytes(f.source));
    }

    // The READMEs are for Windows users: Notepad's line ends and byte-order
    // mark, plain text, and none of the developers' commands.
    const char *const developerWords[] = {"tools/", ".sh", "cmake", "git ", "ctest", "](", "```", "\n#"};
    for (const wchar_t *name : {L"README.txt", L"README.ja.txt"}) {
        SCOPED_TRACE(Narrow(name));
        Bytes bytes = ReadFileBytes(folder + L"\\" + name);
        ASSERT_GE(bytes.size(), 3u);
        EXPECT_TRUE(bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) << "a UTF-8 byte-order mark";
        std::string text(bytes.begin() + 3, bytes.end());
        size_t lines = 0;
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at++, lines++)
            EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare LF after " << text.substr(at > 40 ? at - 40 : 0, 40);
        EXPECT_GT(lines, 20u);
        EXPECT_NE(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, NULL, 0)) << "UTF-8";
        for (const char *word : developerWords)
            EXPECT_EQ(std::string::npos, text.find(word)) << word;
        EXPECT_NE(std::string::npos, text.find("SysWOW64")) << "where the bridge goes on 64-bit Windows";
        EXPECT_NE(std::string::npos, text.find("SensorBridgeWindows.dll")) << "which bridge on Windows";
    }

    ExpectStartsAndShowsItsWindow(folder + L"\\TAMBRILO.exe");
}

}  // namespace
