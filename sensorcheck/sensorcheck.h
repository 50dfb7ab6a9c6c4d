// The sensor check's findings as plain values: its exit codes, what the library
// file is, how its export names match, and the samples' statistics and verdicts.
#pragma once

#include "../program/sensor/sensor_library.h"
#include "../program/sensor/sensor_rules.h"
#include "check_description.h"
#include "trace/trace_format.h"

// The check samples as the program does, 10 times a second.
const DWORD SAMPLE_INTERVAL_MS = 100;
// Room for one text that the check says, terminator included; longer ones are cut.
const DWORD TEXT_LIMIT = 2048;

// One code per class of problem; when several samples' problems apply, the
// lowest code is the exit code.
enum CheckExit {
    CHECK_WORKS = 0,
    CHECK_TRACE_NOT_WRITTEN = 1,
    CHECK_BAD_ARGUMENTS = 2,
    CHECK_NO_LIBRARY = 3,
    CHECK_NOT_32BIT_DLL = 4,
    CHECK_DOES_NOT_LOAD = 5,
    CHECK_NO_EXPORT = 6,
    CHECK_NO_SAMPLES = 7,
    CHECK_WRITES_PAST_RECORD = 8,
    CHECK_FROZEN = 9,
    CHECK_ZERO_G = 10,
    CHECK_TEMPERATURE = 11,
    CHECK_OFF_CENTRE = 12,
    CHECK_HANGS = 13,
    CHECK_CRASHES = 14,
    // sensorcheck --tilt's own outcomes.
    CHECK_AXES_WRONG = 15,
    CHECK_TILT_UNSEEN = 16,
};

// What the file's headers say it is.
enum ImageKind {
    IMAGE_NOT_PE,           // no program file at all
    IMAGE_64BIT,            // a 64-bit image (PE32+)
    IMAGE_OTHER_MACHINE,    // a 32-bit image for another processor
    IMAGE_NOT_DLL,          // a 32-bit x86 program, not a library
    IMAGE_DLL32,            // a 32-bit x86 DLL, as the program needs
};
ImageKind JudgeImage(const BYTE *image, DWORD size, WORD *machine);

// How an exported name stands to the wanted one: the same; the same function
// under a compiler's decoration (_Name@4, Name@4, _Name); close to it (case
// aside, or a few letters off); or another name.
enum ExportMatch { EXPORT_OTHER, EXPORT_NEAR, EXPORT_DECORATED, EXPORT_EXACT };
ExportMatch MatchExportName(const char *name, const char *wanted);

// Beyond these a file is not taken for a sensor library, and its names are
// neither read nor looked for: the Windows loader's own limit on sections, far
// more imports and exports than a sensor library has, and a size no library
// comes near. They bound the time that judging any file takes.
const DWORD LIBRARY_SIZE_LIMIT = 64 * 1024 * 1024;
const DWORD SECTION_LIMIT = 96;
const DWORD IMPORT_LIMIT = 64;
const DWORD EXPORT_LIMIT = 4096;

// What a file has more of than a sensor library could: too much of it, and
// the file is not read further.
enum ImplausiblePart {
    PLAUSIBLE,
    IMPLAUSIBLE_BYTES,
    IMPLAUSIBLE_SECTIONS,
    IMPLAUSIBLE_IMPORTED_DLLS,
    IMPLAUSIBLE_EXPORTED_NAMES,
};

// The library file as read from the disk, before Windows loads it.
struct LibraryFile {
    DWORD Error;            // the system's error when it cannot be read, else 0
    DWORD Size;
    ImageKind Kind;
    WORD Machine;
    BYTE Start[8];          // its first bytes, to show what a non-program file is
    DWORD StartLength;
    BOOL ExportsRead;       // FALSE when the export directory is damaged
    DWORD ExportCount;
    BOOL HasExport;         // SENSOR_EXPORT_NAME itself
    BOOL HasDescribe;       // SENSOR_DESCRIBE_EXPORT_NAME
    char Decorated[64];     // a decorated form of SENSOR_EXPORT_NAME, or empty
    char Near[64];          // a name close to it, or empty
    char Others[160];       // the first few export names, comma-separated, cut when long
    BOOL OthersCut;
    char Missing[160];      // the imported DLLs that this system does not find, the same way
    BOOL MissingCut;
    ImplausiblePart Implausible;    // what the file has beyond its limit above, or PLAUSIBLE
    ULONGLONG ImplausibleCount;
};
// FALSE (with Error set) when the file cannot be opened or read.
BOOL InspectLibraryFile(LPCWSTR szPath, LibraryFile *file);
// A name of the library's (an export, a DLL) in the check's text; empty when
// it cannot be read in the system's code page.
void Widen(const char *text, LPWSTR szWide, DWORD cchWide);

// The samples so far, summed up as they come.
struct FieldSummary {
    LONG Min;
    LONG Max;
    double Sum;
    double SumOfSquares;
};
struct SampleSummary {
    DWORD Calls;
    DWORD ZeroResults;
    DWORD Samples;          // calls with a non-zero result; the fields count only these
    DWORD Overruns;         // calls that wrote past the record
    BOOL Changed;           // a field of some sample differs from the first sample's
    SensorRecord First;
    FieldSummary Field[RECORD_FIELD_COUNT];   // in RecordFieldValues' order
    FieldSummary CalibratedX;                 // calibrated on the first sample, as the program does
    FieldSummary CalibratedY;
};
void StartSummary(SampleSummary *summary);
void AddSample(SampleSummary *summary, LONG result, const SensorRecord *record, BOOL overran);
double SummaryMean(const SampleSummary *summary, const FieldSummary *field);
double SummarySpread(const SampleSummary *summary, const FieldSummary *field);   // standard deviation

// What the samples must look like: zero-g near the middle of the 10-bit
// range, a laptop's temperature, and no move while at rest.
const LONG ZERO_G_LOW = 256;
const LONG ZERO_G_HIGH = 767;
const LONG TEMPERATURE_LOW = 5;
const LONG TEMPERATURE_HIGH = 85;
// At rest: the averaged X and Y spread no more than this (noise, not motion).
const double REST_SPREAD = 1.5;

// A source's steps of at least about a count show its noise in the record.
const double RESOLUTION_SHOWS_NOISE = 0.9;

BOOL SummaryAtRest(const SampleSummary *summary);
// Whether a still machine's readings must still change: not where the source
// may hold still at rest, nor where its steps are finer than the record's
// counts, so that its noise rounds away.
BOOL NoiseMustShow(const SourceTraits *traits);
// The bit of a problem in a mask of them: bit N for exit code N.
DWORD ProblemBit(CheckExit code);
// A mask with bit N set for every problem whose exit code is N (CHECK_NO_SAMPLES
// to CHECK_OFF_CENTRE), judged by what the source can know (UNSAID_TRAITS: as
// the sensor's own library); 0 when the samples look right.
DWORD JudgeSamples(const SampleSummary *summary, const SourceTraits *traits);
// The sampling's progress line after `call` of `calls` calls, `elapsed` ms in,
// with the last calibrated x and y where a call gave a sample.
void FormatProgress(DWORD elapsed, DWORD call, DWORD calls, DWORD zeroResults, BOOL sampled, LONG x, LONG y,
                    LPWSTR szLine, DWORD cchLine);
// The lowest code in a mask of them (JudgeSamples' and any other problem's
// bit), or CHECK_WORKS for an empty one.
CheckExit ExitCodeOf(DWORD problems);
