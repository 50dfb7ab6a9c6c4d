// Fake sysfs trees for the bridge tests: a fresh directory that stands in for
// '/', files in the kernel's formats, and Unix commands for what Win32 cannot make.
#pragma once

#include <windows.h>
#include <string>
#include <utility>
#include <vector>

// Wine's own conversion of a Windows path to the Unix one; empty outside Wine.
std::string UnixFileName(const std::wstring &path);

struct FakeTree {
    std::wstring windows;       // the directory as this program names it
    std::string unix;           // the same directory as Linux names it
};

// A new, empty directory under the temporary directory; false when none could be made.
bool MakeFakeTree(FakeTree *tree);
// The Windows name of a path inside the tree ("/sys/devices/...").
std::wstring TreePath(const FakeTree &tree, const std::string &path);
std::string TreeUnixPath(const FakeTree &tree, const std::string &path);
// The tree's Linux name as the Linux bridge's root variable takes it.
std::wstring TreeRoot(const FakeTree &tree);
// Writes the bytes into the file at that path, making its directories. An
// existing file is replaced in one step, so that a reader never sees it half written.
bool WriteTreeFile(const FakeTree &tree, const std::string &path, const std::string &bytes);
// Writes several files so, each of them replaced in one step; those that a
// program holds open are replaced by one Unix command together.
bool WriteTreeFiles(const FakeTree &tree, const std::vector<std::pair<std::string, std::string>> &files);
bool MakeTreeDirectory(const FakeTree &tree, const std::string &path);
// Removes the file or directory at that path with all it holds; true once it is gone.
bool RemoveTreePath(const FakeTree &tree, const std::string &path);

// Starts /bin/sh -c with that command line on the Linux side. Wine hands back
// no handle to wait on for a Unix program, so the caller waits for the effect.
bool StartUnixShell(const std::string &command);
// Runs the command and waits (up to `milliseconds`) until `marker` exists in
// the tree, which the command is to create when done.
bool RunUnixShell(const FakeTree &tree, const std::string &command, const std::string &marker, DWORD milliseconds);

// An IIO accelerometer that gives a fresh sample once a period and whose reads
// of in_accel_<axis>_raw wait for it, as some polled drivers' do: a Unix
// helper turns those raw files of `axes` ("y", "xz", "xyz") into FIFOs and
// writes each its value from SLOW_DEVICE_VALUES (files "x", "y", "z" there,
// written beforehand) once a period, when its last was read. It stops by
// StopSlowDevice (each helper started), or after two minutes, leaving plain
// files in their place. Wine's GetFileAttributesW does not see a FIFO, so
// the files that the bridge looks for (x and z) become FIFOs only once it
// has found the device.
const char SLOW_DEVICE_VALUES[] = "/slow-device";
bool StartSlowDevice(const FakeTree &tree, const std::string &device, double periodSeconds, const std::string &axes);
bool StopSlowDevice(const FakeTree &tree, const std::string &axes);

// The FUSE file system of fuse_sysfs.py, which serves an IIO accelerometer as
// sysfs does (values made at each read, changed in place, a driver's errors),
// mounted by the tests' fixture at the folder that this variable names.
const wchar_t FUSE_SYSFS_VARIABLE[] = L"TAMBRILO_FUSE_SYSFS";
// The mounted tree; false, with *why, when the variable names none.
bool FindFuseTree(FakeTree *tree, std::string *why);
// One of fuse_sysfs.py's commands ("pose 0 0 1", "fail in_accel_x_raw EIO", ...).
bool TellFuseTree(const FakeTree &tree, const std::string &command);
// A file's text, as one read from its start gives it; empty when it cannot be read.
std::string ReadTreeText(const FakeTree &tree, const std::string &path);
// Writes the text into the file in place, as a program writes a sysfs attribute.
bool WriteTreeInPlace(const FakeTree &tree, const std::string &path, const std::string &text);
