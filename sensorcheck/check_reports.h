// The sensor check's reports: the verdicts on the library file and its
// loading, and the sampling with its statistics and verdicts.
#pragma once

#include "check_description.h"
#include "sensorcheck.h"

// The file on the disk, before Windows loads it, read once into *file for the
// later steps; CHECK_WORKS when loading it is worth a try.
CheckExit CheckLibraryFile(LibraryFile *file);
// Why Windows did not load the library (its error is GetLastError's).
void ReportDoesNotLoad(const LibraryFile *file);
// Why the export is not found (its error is GetLastError's), and what to do.
void ReportMissingExport(const LibraryFile *file);

// Calls the export 10 times a second on a fixed schedule, writing each call to
// the trace (INVALID_HANDLE_VALUE for none); FALSE when the trace stopped being
// written. *span is the time from the first call to the last.
BOOL TakeSamples(PFN_GET_ACCELEROMETER_DATA sample, DWORD seconds, HANDLE hTrace, const BridgeWords *words,
                 SampleSummary *summary, DWORD *span);
void PrintStatistics(const SampleSummary *summary, DWORD span);
// The verdicts on the samples by the problems found, with what to do; the
// bridge's advice goes with the first finding that wants advice, or last.
void ReportVerdicts(const SampleSummary *summary, DWORD problems, const BridgeWords *words);
// What to do when the trace cannot be written, by the system's reason.
void AdviseOnTrace(DWORD error);
