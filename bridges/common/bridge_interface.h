// What a TAMBRILO bridge exports beside ShockproofGetAccelerometerData: a short
// text that says which source it reads, what went wrong last and what to do.
#pragma once

#include <windows.h>

// Fills text with at most capacity units, terminator included (cut when it does
// not fit; nothing written for capacity 0) and returns the units written
// before the terminator. Safe to call from any thread, before or after samples.
typedef DWORD (WINAPI *PFN_TAMBRILO_SENSOR_DESCRIBE)(LPWSTR text, DWORD capacity);

const char SENSOR_DESCRIBE_EXPORT_NAME[] = "TambriloSensorDescribe";

// The longest description a bridge writes, terminator included: a reader
// that offers this much gets it whole. A reader must still treat the text as
// outside input, for any library may sit at the path.
const DWORD BRIDGE_DESCRIPTION_LENGTH = 2048;

// The names that the project's bridges give on their description's first
// line, by which a tool tells them apart: what reads TAMBRILO_SENSOR_AXES
// (bridge_axes.h), how its user sets a variable, advice in the platform's terms.
const WCHAR BRIDGE_NAME_LINUX[] = L"SensorBridgeLinux";
const WCHAR BRIDGE_NAME_WINDOWS[] = L"SensorBridgeWindows";

// The description is lines ended by \n. Its first line names the bridge, its
// second says the source (or that none is open yet), then one item a line,
// each beginning with its label. People read the lines as they are; a tool
// reads the labelled ones below and shows the rest as they are.
const WCHAR BRIDGE_LINE_SOURCE[] = L"source: ";         // the second line: the source in use or looked for
const WCHAR BRIDGE_LINE_AXES[] = L"axes: ";             // "x,y (default)" or the variable's value
const WCHAR BRIDGE_LINE_RATE[] = L"rate: ";             // "N Hz…": the sampler's rate, and the device's
const WCHAR BRIDGE_LINE_READINGS[] = L"readings: ";     // good readings since the library loaded
const WCHAR BRIDGE_LINE_LAST_PROBLEM[] = L"last problem: ";  // the latest problem's text, or BRIDGE_NO_PROBLEM
const WCHAR BRIDGE_NO_PROBLEM[] = L"none";

// Where the bridge knows the fix for its problem: the fix in an English
// sentence, and on the next line its key with the key's arguments, so that a
// tool can say the same fix in the user's language:
//   advice: <sentence>
//   advice key: <key>[; <name>=<value>]...
// A key is lower-case letters, digits and '-'; a name the same; a value any
// text without ';' or a line end. A key a reader does not know it shows as
// the sentence. The keys the bridges give are listed in docs/bridges.md.
const WCHAR BRIDGE_LINE_ADVICE[] = L"advice: ";
const WCHAR BRIDGE_LINE_ADVICE_KEY[] = L"advice key: ";
const WCHAR BRIDGE_ADVICE_ARGUMENT_SEPARATOR[] = L"; ";

// What the source can know, so that a tool judges its readings by what they
// can show. Each line is given by every bridge, after the opening's:
//   temperature: given | none       the record's temperature is the source's own, or 0 for "none"
//   resolution: <counts>            the source's smallest step in the record's counts (decimal, '.')
//   at rest: noisy | may hold still a still machine's raw values always move, or may stay the same
const WCHAR BRIDGE_LINE_TEMPERATURE[] = L"temperature: ";
const WCHAR BRIDGE_LINE_RESOLUTION[] = L"resolution: ";
const WCHAR BRIDGE_LINE_AT_REST[] = L"at rest: ";
const WCHAR BRIDGE_TEMPERATURE_GIVEN[] = L"given";
const WCHAR BRIDGE_TEMPERATURE_NONE[] = L"none";
const WCHAR BRIDGE_AT_REST_NOISY[] = L"noisy";
const WCHAR BRIDGE_AT_REST_MAY_HOLD_STILL[] = L"may hold still";

// Where the source sits, given where the bridge knows it, after the capability
// lines: the first word is "base" or "display"; the rest of the line is for
// people. In the display the window follows the lid, whose front-back tilt is
// the hinge's angle.
//   location: base | display <words>
const WCHAR BRIDGE_LINE_LOCATION[] = L"location: ";
const WCHAR BRIDGE_LOCATION_BASE[] = L"base";
const WCHAR BRIDGE_LOCATION_DISPLAY[] = L"display";

// The advice keys and their arguments' names, in both the bridges and the
// tools that translate them.
const WCHAR BRIDGE_ADVICE_WINDOWS_NO_ACCELEROMETER[] = L"windows-no-accelerometer";
const WCHAR BRIDGE_ADVICE_WINDOWS_NO_SENSOR_API[] = L"windows-no-sensor-api";  // file=<the bridge's path>
// The Windows bridge under Wine, which has no Sensor API: the Linux bridge in its place.
const WCHAR BRIDGE_ADVICE_WINDOWS_UNDER_WINE[] = L"windows-under-wine";        // file=<the bridge's path>
const WCHAR BRIDGE_ADVICE_WINDOWS_POLICY[] = L"windows-policy";
const WCHAR BRIDGE_ADVICE_WINDOWS_ACCESS_DENIED[] = L"windows-access-denied";
const WCHAR BRIDGE_ADVICE_LINUX_LOAD_MODULE[] = L"linux-load-module";    // modules=<m1>,<m2>,...
const WCHAR BRIDGE_ADVICE_LINUX_PERMISSION[] = L"linux-permission";      // file=<path>
const WCHAR BRIDGE_ADVICE_LINUX_RAISE_RATE[] = L"linux-raise-rate";      // rate=<Hz>; to=<Hz>; file=<path>
// Another program streams the device through its buffer (on a desktop,
// iio-sensor-proxy for the screen's rotation), so its raw reads answer busy.
const WCHAR BRIDGE_ADVICE_LINUX_DEVICE_BUSY[] = L"linux-device-busy";    // file=<the buffer's enable file>
const WCHAR BRIDGE_ADVICE_ARG_MODULES[] = L"modules";
const WCHAR BRIDGE_ADVICE_ARG_FILE[] = L"file";
const WCHAR BRIDGE_ADVICE_ARG_RATE[] = L"rate";
const WCHAR BRIDGE_ADVICE_ARG_TO[] = L"to";
