// The Linux bridge's problems, one row each of one table: what each says, with
// the particulars (paths, values, variables) that its text takes.
#pragma once

#include "bridge_problem.h"

// The variables and the root.
extern const BridgeProblemKind LINUX_SOURCE_VARIABLE;     // the variable, the kinds' names
extern const BridgeProblemKind LINUX_ROOT_NOT_ABSOLUTE;   // the variable, the longest length
extern const BridgeProblemKind LINUX_ROOT_UNREACHABLE;    // the root, the two ways tried
// Finding a device.
extern const BridgeProblemKind LINUX_NO_ACCELEROMETER;    // the root, the kinds looked for
extern const BridgeProblemKind LINUX_NO_PLATFORM_DEVICE;  // the kind, the root, its directory
extern const BridgeProblemKind LINUX_NO_IIO_DEVICE;       // the root, the IIO directory, " by that number" or ""
// A file.
extern const BridgeProblemKind LINUX_PATH_TOO_LONG;       // the path
extern const BridgeProblemKind LINUX_FILE_DENIED;         // the path; its advice names it
extern const BridgeProblemKind LINUX_FILE_UNOPENED;       // the path, the error
extern const BridgeProblemKind LINUX_FILE_UNREAD;         // the path, the error
extern const BridgeProblemKind LINUX_FILE_BUSY;           // the path, the error (ERROR_BUSY, the driver's EBUSY)
extern const BridgeProblemKind LINUX_FILE_EMPTY;          // the path
extern const BridgeProblemKind LINUX_FILE_TOO_LONG;       // the path
extern const BridgeProblemKind LINUX_FILE_NUL;            // the path
extern const BridgeProblemKind LINUX_FILE_MALFORMED;      // the path, what it should hold
// An IIO device's values.
extern const BridgeProblemKind LINUX_NO_SCALE;            // the device's directory, the raw file
// The file, its text, the bound (IIO_FEWEST_COUNTS_A_G, IIO_MOST_COUNTS_A_G, IIO_WIDEST_OFFSET_G).
extern const BridgeProblemKind LINUX_SCALE_TOO_COARSE;
extern const BridgeProblemKind LINUX_SCALE_TOO_FINE;
extern const BridgeProblemKind LINUX_OFFSET_TOO_LARGE;
// Busy reads, and the buffer that streams: its enable file; its advice names it.
extern const BridgeProblemKind LINUX_DEVICE_STREAMING;
extern const BridgeProblemKind LINUX_MATRIX_VARIABLE;     // the variable, the matrix's form
extern const BridgeProblemKind LINUX_MATRIX_UDEV;         // udev's record, the matrix's form
