// Shared helpers of the tests: swapping the installed Sensor.DLL, pumping the
// thread's messages, test window classes and a plain window to hand to the code.
#include "test_support.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

// Swaps the library file at the fixed path and gives the tests their own readings of windows,
// threads, fonts and system texts. Each install first goes through RemoveSensorLibrary, which
// checks that the test entry may touch the path and then empties it. `nativeStandInInstalled`
// remembers between installs that the copy in the 64-bit folder came from here. The window helpers
// work on the calling thread: PlainWindowProc counts timer messages while PumpMessages dispatches
// them.
int PlainWindowTimerMessages;
WPARAM PlainWindowLastTimerId;

std::wstring BesideThisProgram(const wchar_t *name)
{
    wchar_t path[MAX_PATH];
    if (!PathBesideThisProgram(name, path, MAX_PATH))
        return name;
    return path;
}

bool RunningUnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll has this export and the one of Windows does not, so finding it is enough; it is
    // not called.
    return ntdll != NULL && GetProcAddress(ntdll, "wine_get_version") != NULL;
}

std::string ReadWholeFile(const std::wstring &path)
{
    std::string bytes;
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    char chunk[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop. A read error
    // later in the file keeps the bytes read so far.
    while (hFile != INVALID_HANDLE_VALUE && ReadFile(hFile, chunk, sizeof(chunk), &got, NULL) && got > 0)
        bytes.append(chunk, got);
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    return bytes;
}

bool UnderFileSizeLimit()
{
    // Without a buffer the call returns the size needed, terminator included, and 0 for a variable
    // that is not set.
    return GetEnvironmentVariableW(L"TAMBRILO_FILE_SIZE_LIMIT", NULL, 0) != 0;
}

::testing::AssertionResult LoadSensorLibrary(const wchar_t *path, HMODULE *module,
                                             PFN_GET_ACCELEROMETER_DATA *sample)
{
    *sample = NULL;
    *module = LoadLibraryW(path);
    if (*module == NULL)
        return ::testing::AssertionFailure() << "loading " << Narrow(path) << ": error " << GetLastError();
    *sample = LibraryEntry<PFN_GET_ACCELEROMETER_DATA>(*module, SENSOR_EXPORT_NAME);
    if (*sample == NULL)
        return ::testing::AssertionFailure() << Narrow(path) << " lacks " << SENSOR_EXPORT_NAME;
    return ::testing::AssertionSuccess();
}

std::wstring NativeSystemLibraryPath()
{
    BOOL wow64 = FALSE;
    // Only a 32-bit process on 64-bit Windows gets past this; a 64-bit process has no second
    // system folder to name.
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        return std::wstring();
    // The same file in the Windows folder's Sysnative, the 32-bit side's name
    // for the 64-bit system32.
    std::wstring path = SENSOR_LIBRARY_PATH;
    // Cuts out the folder between the last two backslashes. In C:\Windows\system32\Sensor.DLL they
    // stand at 19 and 10, which gives C:\Windows\Sysnative\Sensor.DLL.
    size_t file = path.find_last_of(L'\\');
    size_t folder = path.find_last_of(L'\\', file - 1);
    return path.substr(0, folder) + L"\\Sysnative" + path.substr(file);
}

// Set while this program has a stand-in in the 64-bit system folder, which
// only it may take away again: a real library there is left alone.
static bool nativeStandInInstalled;

// Only entries that say so may change what lies at the fixed path: under Wine
// each has a prefix of its own, and on Windows they take turns with the file.
static void RemoveSensorLibrary(void)
{
    char installs[4] = "";
    ASSERT_EQ(1u, GetEnvironmentVariableA("TAMBRILO_TEST_INSTALLS_SENSOR", installs, sizeof(installs)))
        << "this ctest entry does not say that it changes the installed library: mark it INSTALLED_SENSOR";
    DeleteFileW(SENSOR_LIBRARY_PATH);
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(SENSOR_LIBRARY_PATH));
    if (nativeStandInInstalled) {
        ASSERT_TRUE(DeleteFileW(NativeSystemLibraryPath().c_str())) << "error " << GetLastError();
        nativeStandInInstalled = false;
    }
}

void InstallSensorLibrary(SensorInstall install)
{
    if (install == SENSOR_MISSING) {
        RemoveSensorLibrary();
        return;
    }
    if (install == SENSOR_ONLY_IN_NATIVE_SYSTEM) {
        RemoveSensorLibrary();
        std::wstring target = NativeSystemLibraryPath();
        ASSERT_FALSE(target.empty()) << "only 64-bit Windows has a second system folder";
        std::wstring source = BesideThisProgram(L"SensorStandIn.dll");
        // A library already in the 64-bit system folder is not this program's to replace.
        ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), TRUE))
            << "copying " << Narrow(source) << " to " << Narrow(target) << ": error " << GetLastError();
        // Set only once the copy is made. Setting it earlier would let a later removal delete a
        // library that was there before.
        nativeStandInInstalled = true;
        return;
    }
    // The two kinds that leave the fixed path empty have returned above, so the last choice here
    // stands for SENSOR_NO_EXPORT.
    InstallFileAsSensorLibrary(install == SENSOR_STANDIN          ? L"SensorStandIn.dll"
                               : install == SENSOR_BRIDGE_LINUX   ? L"SensorBridgeLinux.dll"
                               : install == SENSOR_BRIDGE_WINDOWS ? L"SensorBridgeWindows.dll"
                                                                  : L"SensorStandIn_NoExport.dll");
}

void InstallFileAsSensorLibrary(const wchar_t *name)
{
    RemoveSensorLibrary();
    // A failed ASSERT returns only from the function it stands in, so the removal's failure has to
    // be asked for here.
    if (::testing::Test::HasFatalFailure())
        return;
    std::wstring source = BesideThisProgram(name);
    ASSERT_TRUE(CopyFileW(source.c_str(), SENSOR_LIBRARY_PATH, FALSE))
        << "copying " << Narrow(source) << ": error " << GetLastError();
}

void InstallTextAsSensorLibrary(const char *text)
{
    // The terminator is not written: "abc" makes a file of 3 bytes.
    InstallBytesAsSensorLibrary(text, lstrlenA(text));
}

void InstallBytesAsSensorLibrary(const void *bytes, DWORD size)
{
    RemoveSensorLibrary();
    if (::testing::Test::HasFatalFailure())
        return;
    HANDLE hFile = CreateFileW(SENSOR_LIBRARY_PATH, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile) << "error " << GetLastError();
    DWORD written = 0;
    BOOL wrote = WriteFile(hFile, bytes, size, &written, NULL);
    // Closed before the assertion, which may return, so that no open handle keeps the file from
    // being loaded or deleted.
    CloseHandle(hFile);
    // A write can report success and still be cut short, so the count is checked as well.
    ASSERT_TRUE(wrote && written == size) << "writing " << size << " bytes: error " << GetLastError();
}

void PumpMessages(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        // The queue is emptied before the time is checked, so PumpMessages(0) still dispatches
        // what is waiting.
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            return;
        // Wakes early for new messages. Waiting only for the remainder keeps the total near
        // `milliseconds` however often that happens.
        MsgWaitForMultipleObjects(0, NULL, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

static LRESULT CALLBACK PlainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        PlainWindowTimerMessages++;
        PlainWindowLastTimerId = wParam;
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

bool RegisterTestWindowClass(const wchar_t *className, WNDPROC proc, UINT style, HBRUSH background)
{
    WNDCLASSW wc = {};
    if (GetClassInfoW(GetModuleHandleW(NULL), className, &wc))
        return true;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return RegisterClassW(&wc) != 0;
}

HWND CreatePlainWindow(int x, int y, int width, int height)
{
    RegisterTestWindowClass(L"TambriloTestPlainWindow", PlainWindowProc, 0,
                            static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Zeroed before the window exists, so no early message is lost. Plain windows share this
    // count, and creating another restarts it.
    PlainWindowTimerMessages = 0;
    HWND hWnd = CreateWindowExW(0, L"TambriloTestPlainWindow", L"test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                x, y, width, height, NULL, NULL, GetModuleHandleW(NULL), NULL);
    PumpMessages(0);
    return hWnd;
}

std::vector<DWORD> ThreadIdsOfProcess(DWORD processId)
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    THREADENTRY32 entry = {};
    // Thread32First fails unless the structure's size is filled in.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever process id it is given, so the owner
        // is checked here.
        if (entry.th32OwnerProcessID == processId)
            ids.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return ids;
}

DWORD ThreadsOfProcess(DWORD processId)
{
    return static_cast<DWORD>(ThreadIdsOfProcess(processId).size());
}

RECT WindowRect(HWND hWnd)
{
    RECT rect = {};
    GetWindowRect(hWnd, &rect);
    return rect;
}

RECT ClientOnScreen(HWND hWnd)
{
    RECT client = {};
    GetClientRect(hWnd, &client);
    // Maps the rectangle as two points, its corners. A client area of 384 by 240 whose corner is
    // at (108, 130) becomes (108, 130)-(492, 370).
    MapWindowPoints(hWnd, NULL, reinterpret_cast<POINT *>(&client), 2);
    return client;
}

std::string DescribeRect(const RECT &rect)
{
    // Four numbers of up to 11 characters, 9 of punctuation and the terminator need 54, so the
    // buffer has room to spare.
    char text[96];
    wsprintfA(text, "(%ld, %ld)-(%ld, %ld)", rect.left, rect.top, rect.right, rect.bottom);
    return text;
}

LONG SystemFixedFontLineHeight()
{
    HDC hdc = CreateCompatibleDC(NULL);
    // A new device context starts with the system font, so the fixed one must be selected before
    // measuring. Being a stock object, it needs no deletion.
    SelectObject(hdc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICW tm = {};
    GetTextMetricsW(hdc, &tm);
    DeleteDC(hdc);
    return tm.tmHeight + tm.tmExternalLeading;
}

void ResetSensorLink()
{
    SensorLink = SensorLinkState();
    // The message text lies outside SensorLinkState, so the assignment above does not clear it.
    ZeroMemory(MessageLine, sizeof(MessageLine));
}

std::wstring SystemErrorText(DWORD code)
{
    // The system sizes the buffer, so that no text is too long to be compared.
    LPWSTR text = NULL;
    // With ALLOCATE_BUFFER the function stores a pointer through this argument, hence the cast.
    // IGNORE_INSERTS leaves marks such as %1 as they are, since there are no arguments to fill
    // them.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, code, 0, reinterpret_cast<LPWSTR>(&text), 0, NULL);
    std::wstring result = length != 0 && text != NULL ? std::wstring(text, length) : std::wstring();
    // LocalFree accepts NULL, so the case without a text needs no branch.
    LocalFree(text);
    return result;
}

std::string Narrow(const std::wstring &text)
{
    std::string out;
    for (wchar_t c : text) {
        if (c == L'\n')
            out += "\\n";
        else if (c == L'\r')
            out += "\\r";
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else {
            char hex[12];
            wsprintfA(hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}
