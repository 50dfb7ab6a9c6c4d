// The Linux bridge's problems, one row each of one table: what each says, with
// the particulars (paths, values, variables) that its text takes.
#include "linux_problems.h"

#include <stddef.h>

// Defines the message rows that the bridge's code passes by address to SayBridgeProblem, followed
// by the particulars for the row's placeholders. Number, order and types of those arguments must
// match the text: %s takes wide text, %hs narrow text such as a sysfs value, %lu an unsigned long
// and %.0f a double. A const at namespace scope is private to its file by default, so each
// definition needs its extern to be linked from elsewhere.
extern const BridgeProblemKind LINUX_SOURCE_VARIABLE = {L"%s is none of auto, %s, iio:deviceN", NULL, NULL};
extern const BridgeProblemKind LINUX_ROOT_NOT_ABSOLUTE = {
    L"%s is not an absolute Unix path (such as /tmp/tree) of fewer than %lu characters", NULL, NULL};
// The root is kept without its final slash and is empty for "/", so the text supplies the slash:
// "/tmp/tree/" or plain "/".
extern const BridgeProblemKind LINUX_ROOT_UNREACHABLE = {
    L"the directory %s/ cannot be reached, neither through %s\\ nor %s", NULL, NULL};
// Its advice names the modules to load (linux_sources.cpp).
extern const BridgeProblemKind LINUX_NO_ACCELEROMETER = {L"no accelerometer under %s/ (looked for %s)", NULL, NULL};
extern const BridgeProblemKind LINUX_NO_PLATFORM_DEVICE = {L"no %s under %s%s", NULL, NULL};
extern const BridgeProblemKind LINUX_NO_IIO_DEVICE = {L"no IIO accelerometer under %s%s%s", NULL, NULL};
extern const BridgeProblemKind LINUX_PATH_TOO_LONG = {L"%s: the path is too long", NULL, NULL};
// Its advice names the file (linux_files.cpp).
extern const BridgeProblemKind LINUX_FILE_DENIED = {L"%s cannot be opened (error %lu: this user may not read it)",
                                                    NULL, NULL};
extern const BridgeProblemKind LINUX_FILE_UNOPENED = {L"%s cannot be opened (error %lu)", NULL, NULL};
extern const BridgeProblemKind LINUX_FILE_UNREAD = {L"%s cannot be read (error %lu)", NULL, NULL};
// PaceBusyRetries knows this row by its address: it and LINUX_DEVICE_STREAMING make the wait grow
// from 500 to 4000 ms, while any other kind resets it.
extern const BridgeProblemKind LINUX_FILE_BUSY = {L"%s cannot be read (error %lu: the device is busy)", NULL, NULL};
extern const BridgeProblemKind LINUX_FILE_EMPTY = {L"%s is empty", NULL, NULL};
extern const BridgeProblemKind LINUX_FILE_TOO_LONG = {L"%s is longer than any value", NULL, NULL};
extern const BridgeProblemKind LINUX_FILE_NUL = {L"%s holds a NUL byte", NULL, NULL};
extern const BridgeProblemKind LINUX_FILE_MALFORMED = {L"%s does not hold %s", NULL, NULL};
extern const BridgeProblemKind LINUX_NO_SCALE = {L"%s has no scale for %s", NULL, NULL};
// An IIO scale is in m/s² a count, so a larger one means fewer counts: 0.009576806 gives 9.80665 /
// 0.009576806, about 1024 counts for 1 g.
extern const BridgeProblemKind LINUX_SCALE_TOO_COARSE = {
    L"%s holds the scale %hs, by which 1 g is fewer than %.0f raw counts: no tilt would show", NULL, NULL};
extern const BridgeProblemKind LINUX_SCALE_TOO_FINE = {
    L"%s holds the scale %hs, by which 1 g is more than %.0f raw counts, beyond what a raw value holds", NULL, NULL};
extern const BridgeProblemKind LINUX_OFFSET_TOO_LARGE = {
    L"%s holds the offset %hs, more than %.0f g at its scale: no accelerometer's range is wider", NULL, NULL};
// Its advice names the enable file (driver_iio.cpp).
extern const BridgeProblemKind LINUX_DEVICE_STREAMING = {
    L"%s reads 1: another program streams this accelerometer through its buffer, and its driver refuses other "
    L"reads meanwhile",
    NULL, NULL};
extern const BridgeProblemKind LINUX_MATRIX_VARIABLE = {L"%s is not %s", NULL, NULL};
extern const BridgeProblemKind LINUX_MATRIX_UDEV = {L"ACCEL_MOUNT_MATRIX in %s is not %s", NULL, NULL};
