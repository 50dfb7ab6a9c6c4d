// Fake sysfs trees for the bridge tests: a fresh directory that stands in for
// '/', files in the kernel's formats, and Unix commands for what Win32 cannot make.
#include "fake_sysfs.h"

#include "../../program/sensor/system_helpers.h"

#include <vector>

// Builds and drives directory trees that stand in for a Linux sysfs, reaching each file by two
// names: a Windows path for Win32 calls and a Unix path for shell commands. MakeFakeTree or
// FindFuseTree fills in both names first, and the functions that take a tree append their paths to
// them. Files are replaced through a ".new" neighbour, or written in place where the file must
// stay the same one. Work handed to the Linux side is not waited on as a process; marker files
// tell when it is done.
std::string UnixFileName(const std::wstring &path)
{
    typedef char *(CDECL * PFN_WINE_GET_UNIX_FILE_NAME)(LPCWSTR);
    PFN_WINE_GET_UNIX_FILE_NAME convert =
        ResolveExport<PFN_WINE_GET_UNIX_FILE_NAME>(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    // Only Wine's kernel32 has this export, so on Windows itself the answer is the empty string.
    if (convert == NULL)
        return std::string();
    char *name = convert(path.c_str());
    if (name == NULL)
        return std::string();
    std::string result = name;
    // Wine allocates the name on the process heap and leaves it to the caller to free, hence the
    // copy first.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Turns each byte into one wide character without decoding any code page, so the text has to be
// ASCII.
static std::wstring Widen(const std::string &text)
{
    return std::wstring(text.begin(), text.end());
}

bool MakeFakeTree(FakeTree *tree)
{
    // Counts on over all calls, so that two trees made by one process never try the same name.
    static int made;
    wchar_t temp[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, temp);
    // A length of MAX_PATH or more is the size that would have been needed; the buffer then holds
    // no usable path.
    if (length == 0 || length >= MAX_PATH)
        return false;
    // Wine reuses process ids: a tree that an interrupted run left behind
    // keeps its name.
    for (int tries = 0; tries < 100; tries++) {
        wchar_t name[64];
        wsprintfW(name, L"tambrilo-tree-%lu-%d", GetCurrentProcessId(), made++);
        tree->windows = std::wstring(temp) + name;
        if (CreateDirectoryW(tree->windows.c_str(), NULL)) {
            tree->unix = UnixFileName(tree->windows);
            // Without a Unix name the shell commands could not reach the tree, so it does not
            // count as made.
            return !tree->unix.empty();
        }
    }
    return false;
}

std::wstring TreePath(const FakeTree &tree, const std::string &path)
{
    // The temporary path plus "/sys/devices" ends in "\sys\devices"; an empty path gives the
    // tree's own directory.
    std::wstring result = tree.windows + Widen(path);
    for (wchar_t &c : result) {
        if (c == L'/')
            c = L'\\';
    }
    return result;
}

std::wstring TreeRoot(const FakeTree &tree)
{
    return Widen(tree.unix);
}

std::string TreeUnixPath(const FakeTree &tree, const std::string &path)
{
    return tree.unix + path;
}

bool MakeTreeDirectory(const FakeTree &tree, const std::string &path)
{
    // Makes one level per turn: for "/sys/devices" the search from index 1 finds the slash at 4
    // and makes "/sys", then finds none, and substr up to npos makes the whole path. A directory
    // that is already there is no failure.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::wstring part = TreePath(tree, path.substr(0, slash));
        if (!CreateDirectoryW(part.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// The bytes into "<path>.new"; then true with `held` false when that
// replaced the file, or with `held` true when a program holds it open.
static bool WriteFresh(const FakeTree &tree, const std::string &path, const std::string &bytes, bool *held)
{
    // A file directly in the tree's root has its slash at 0 and needs no directory made.
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeTreeDirectory(tree, path.substr(0, slash)))
        return false;
    std::wstring target = TreePath(tree, path);
    std::wstring fresh = target + L".new";
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Empty content skips the write; `written` stays 0, which equals the size, so the check below
    // still passes.
    BOOL wrote = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    // The handle shares nothing, so it must be closed before the file can be moved.
    CloseHandle(file);
    if (!wrote || written != bytes.size())
        return false;
    *held = false;
    if (MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    // Wine does not replace a file that a program holds open; Linux does, in
    // one step, as a reader holding the old file expects.
    *held = GetLastError() == ERROR_ACCESS_DENIED;
    // Any other error is a plain failure. When held, the bytes stay in the ".new" file, and the
    // caller has to move it over the target.
    return *held;
}

bool WriteTreeFile(const FakeTree &tree, const std::string &path, const std::string &bytes)
{
    return WriteTreeFiles(tree, {{path, bytes}});
}

bool WriteTreeFiles(const FakeTree &tree, const std::vector<std::pair<std::string, std::string>> &files)
{
    // Collects one mv for each held file, joined by " && ", so that a failing move stops the rest
    // and keeps the marker from appearing. They run only after every file's bytes are written.
    std::string moves;
    for (const auto &file : files) {
        bool held = false;
        if (!WriteFresh(tree, file.first, file.second, &held))
            return false;
        if (held) {
            std::string unixTarget = TreeUnixPath(tree, file.first);
            moves += (moves.empty() ? "" : " && ") + ("mv -f '" + unixTarget + ".new' '" + unixTarget + "'");
        }
    }
    return moves.empty() || RunUnixShell(tree, moves, "/.moved", 10000);
}

// Deletes depth first, since RemoveDirectoryW takes only empty directories. A path that does not
// exist counts as removed.
static bool RemoveWindowsPath(const std::wstring &path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // DeleteFileW refuses a read-only file, so its attributes are cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        return DeleteFileW(path.c_str()) != FALSE;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        // Results of the inner removals are not looked at: whatever stays behind makes the
        // RemoveDirectoryW below fail.
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                RemoveWindowsPath(path + L"\\" + name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return RemoveDirectoryW(path.c_str()) != FALSE;
}

bool RemoveTreePath(const FakeTree &tree, const std::string &path)
{
    std::wstring target = TreePath(tree, path);
    if (RemoveWindowsPath(target) || GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    // Wine removes no FIFO; Linux does. The marker goes beside the tree.
    FakeTree beside = {tree.windows + L"-gone", tree.unix + "-gone"};
    // A marker inside the tree could not be created if the path removed is the tree itself. With
    // an empty marker path, the "-gone" name itself is the marker. The result is not needed, as
    // the next line looks at the target.
    RunUnixShell(beside, "rm -rf '" + TreeUnixPath(tree, path) + "'", "", 5000);
    return GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool StartUnixShell(const std::string &command)
{
    // The command sits between double quotes, so it must hold none itself; the callers here put
    // their paths in single quotes.
    std::string line = "/bin/sh -c \"" + command + "\"";
    // CreateProcessA takes a writable, terminated buffer, not a constant string.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    return CreateProcessA(NULL, buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi) != FALSE;
}

bool RunUnixShell(const FakeTree &tree, const std::string &command, const std::string &marker, DWORD milliseconds)
{
    std::wstring markerPath = TreePath(tree, marker);
    // A marker left by an earlier run would end the wait before the command has done anything.
    DeleteFileW(markerPath.c_str());
    // The touch runs only if the command succeeds, so a failing command shows up as a timeout, not
    // as an early false.
    if (!StartUnixShell(command + " && touch '" + TreeUnixPath(tree, marker) + "'"))
        return false;
    DWORD start = GetTickCount();
    while (GetFileAttributesW(markerPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The unsigned difference stays right when the tick count wraps round to 0.
        if (GetTickCount() - start >= milliseconds)
            return false;
        Sleep(10);
    }
    DeleteFileW(markerPath.c_str());
    return true;
}

// Each FIFO is held open for reading and writing, so that the bridge's open
// never waits for a writer (which would hold up the wineserver) and a read
// waits for data, not for an end; FIONREAD tells whether the last sample was
// read. The first sample comes a whole period after the start.
static const char SLOW_DEVICE_SCRIPT[] = R"(import fcntl, os, struct, sys, termios, time
device, values, period, axes = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
end = time.time() + 120
fds = {}
try:
    for axis in axes:
        path = os.path.join(device, 'in_accel_%s_raw' % axis)
        os.mkfifo(path + '.fifo')
        os.rename(path + '.fifo', path)
        fds[axis] = os.open(path, os.O_RDWR | os.O_NONBLOCK)
    open(os.path.join(values, 'ready-' + axes), 'w').close()
    tick = time.time()
    while time.time() < end and not os.path.exists(os.path.join(values, 'stop')):
        tick += period
        time.sleep(max(0, tick - time.time()))
        for axis, fd in fds.items():
            if struct.unpack('i', fcntl.ioctl(fd, termios.FIONREAD, bytes(4)))[0] == 0:
                with open(os.path.join(values, axis), 'rb') as value:
                    os.write(fd, value.read())
finally:
    for axis in fds:
        path = os.path.join(device, 'in_accel_%s_raw' % axis)
        with open(path + '.plain', 'wb') as plain:
            plain.write(b'0\n')
        os.rename(path + '.plain', path)
    for fd in fds.values():
        os.close(fd)
    open(os.path.join(values, 'stopped-' + axes), 'w').close()
)";

// Polls every 10 ms until the path is visible to Win32. The file's existence is the whole signal;
// its content is not read.
static bool WaitForTreeFile(const FakeTree &tree, const std::string &path, DWORD milliseconds)
{
    std::wstring marker = TreePath(tree, path);
    for (DWORD start = GetTickCount(); GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES;) {
        if (GetTickCount() - start >= milliseconds)
            return false;
        Sleep(10);
    }
    return true;
}

bool StartSlowDevice(const FakeTree &tree, const std::string &device, double periodSeconds, const std::string &axes)
{
    std::string values = SLOW_DEVICE_VALUES;
    if (!WriteTreeFile(tree, values + "/device.py", SLOW_DEVICE_SCRIPT))
        return false;
    char period[32];
    // wsprintfA has no floating-point format, so the period is put together from whole seconds and
    // milliseconds: 1.5 gives 1 and 1500 % 1000 = 500, thus "1.500". Fractions of a millisecond
    // are cut off.
    wsprintfA(period, "%d.%03d", static_cast<int>(periodSeconds), static_cast<int>(periodSeconds * 1000) % 1000);
    // The arguments follow the order in which the script reads sys.argv: device, values, period,
    // axes. It writes the ready file after its FIFOs are in place and open, so a true result means
    // that reads already wait for samples.
    return StartUnixShell("exec python3 '" + TreeUnixPath(tree, values + "/device.py") + "' '" +
                          TreeUnixPath(tree, device) + "' '" + TreeUnixPath(tree, values) + "' " + period + " " +
                          axes) &&
           WaitForTreeFile(tree, values + "/ready-" + axes, 10000);
}

bool StopSlowDevice(const FakeTree &tree, const std::string &axes)
{
    std::string values = SLOW_DEVICE_VALUES;
    // The stop file is seen by every helper that uses these values, while the wait is for the one
    // started with the same `axes` text. That helper writes its stopped file last, after plain
    // files have replaced the FIFOs.
    return WriteTreeFile(tree, values + "/stop", "") && WaitForTreeFile(tree, values + "/stopped-" + axes, 10000);
}

bool FindFuseTree(FakeTree *tree, std::string *why)
{
    wchar_t folder[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(FUSE_SYSFS_VARIABLE, folder, MAX_PATH);
    // Only an absolute Unix path is accepted, because it is appended directly to the prefix below.
    if (length == 0 || length >= MAX_PATH || folder[0] != L'/') {
        *why = "TAMBRILO_FUSE_SYSFS names no folder: the ctest entry's fixture (fuse_sysfs_mount) mounts the fake sysfs";
        return false;
    }
    tree->unix.clear();
    for (DWORD i = 0; i < length; i++)
        tree->unix += static_cast<char>(folder[i]);
    tree->windows = L"\\\\?\\unix" + std::wstring(folder);
    for (wchar_t &c : tree->windows) {
        if (c == L'/')
            c = L'\\';
    }
    // The folder can exist with nothing mounted on it; the control file shows that the file system
    // is there.
    if (GetFileAttributesW(TreePath(*tree, "/control").c_str()) == INVALID_FILE_ATTRIBUTES) {
        *why = "no fake sysfs is mounted at " + tree->unix + " (its control file is missing)";
        return false;
    }
    return true;
}

bool WriteTreeInPlace(const FakeTree &tree, const std::string &path, const std::string &text)
{
    // Opens only an existing file and does not truncate it, and shares it so that a program
    // holding it open does not block the write.
    HANDLE file = CreateFileW(TreePath(tree, path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The whole text goes in a single write, and a short write counts as failure.
    BOOL wrote = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
    CloseHandle(file);
    return wrote && written == text.size();
}

bool TellFuseTree(const FakeTree &tree, const std::string &command)
{
    // The newline ends the command for the reader of the control file.
    return WriteTreeInPlace(tree, "/control", command + "\n");
}

std::string ReadTreeText(const FakeTree &tree, const std::string &path)
{
    HANDLE file = CreateFileW(TreePath(tree, path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    char text[4096];
    DWORD got = 0;
    // One read takes at most 4096 bytes, so longer text is cut there. An empty file and a failed
    // read both give the empty string.
    BOOL read = ReadFile(file, text, sizeof(text), &got, NULL);
    CloseHandle(file);
    return read ? std::string(text, got) : std::string();
}
