// The sensor trace: a CSV file with one line per call of the library (the time,
// the result, the record's eight fields), written, read and replayed through here.
#pragma once

#include "../../program/sensor/record_fields.h"

const DWORD TRACE_VERSION = 1;
// A line longer than this, line end excluded, is refused rather than read.
const DWORD TRACE_LINE_LIMIT = 256;
// A trace with more samples than this (more than a day at 10 a second) is refused.
const DWORD TRACE_SAMPLE_LIMIT = 1000000;

struct TraceSample {
    DWORD Milliseconds;     // since the first call of the recording
    LONG Result;            // what the call returned
    SensorRecord Record;    // the record after the call, whatever the result
};


// Why a trace was refused; Line is 0 for the file as a whole.
struct TraceProblem {
    DWORD Line;
    WCHAR Text[160];
};

// The header line (line end included) into buffer: its length, or 0 when it does not fit.
DWORD FormatTraceHeader(char *buffer, DWORD capacity);
// One sample's line (line end included): its length, or 0 when it does not fit.
DWORD FormatTraceSample(const TraceSample *sample, char *buffer, DWORD capacity);
// A line without its line end. FALSE with the problem when it is not the
// header of this format and version, or not a sample.
BOOL ParseTraceHeader(const char *line, TraceProblem *problem);
BOOL ParseTraceSample(const char *line, TraceSample *sample, TraceProblem *problem);

// Writing a trace: the file is created with its header, a new file unless
// `overwrite` allows replacing one; INVALID_HANDLE_VALUE, or FALSE, with the
// system's error as the last error (ERROR_FILE_EXISTS for a file that is
// there) when it cannot be written. Every line is written whole or not at all,
// so that a trace cut short by a full disk keeps every sample before the failure.
HANDLE CreateTraceFile(LPCWSTR szPath, BOOL overwrite);
BOOL WriteTraceSample(HANDLE hFile, const TraceSample *sample);

// A whole trace read into memory from the process heap.
struct Trace {
    TraceSample *Samples;
    DWORD Count;
};
// FALSE with the problem (file, line) when the file cannot be opened, has no
// header of this version, holds a malformed line, goes back in time, or holds
// no sample; the trace is then empty. TRUE with the samples otherwise; a last
// line without its line end, cut off by a write that failed, is then left out
// and the problem says so (its text is empty when the whole file was taken).
BOOL LoadTrace(LPCWSTR szPath, Trace *trace, TraceProblem *problem);
void FreeTrace(Trace *trace);
// "FILE, line N: problem" (or "FILE: problem" for the file as a whole).
void DescribeTraceProblem(LPCWSTR szPath, const TraceProblem *problem, LPWSTR szText, DWORD cchText);

// The index of the sample that a replay started `elapsed` milliseconds ago
// gives: the last one whose time has come, looping at the end. Times count
// from the first sample, and each sample comes due half a recorded interval
// early, so that a caller at the recording's rate gets each sample once even
// when its timer runs a little earlier than the recorder's did.
DWORD TraceSampleAt(const Trace *trace, DWORD elapsed);
