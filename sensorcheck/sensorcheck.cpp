// sensorcheck: loads Sensor.DLL as TAMBRILO does, says in plain words what it
// finds and what to do, then samples it for a while and judges the readings.
#include "sensorcheck.h"

#include "../bridges/common/bridge_interface.h"
#include "../program/sensor/system_helpers.h"
#include "advice_key.h"
#include "check_arguments.h"
#include "check_guard.h"
#include "check_output.h"
#include "check_reports.h"
#include "check_result.h"
#include "check_text.h"
#include "tilt_check.h"

#include <strsafe.h>

namespace {

const int DESCRIPTION_INDENT = 14;

// The bridge's description as it wrote it, a line each, indented under its
// label, but for the advice (said under "what to do") and its key, which is
// for tools; read into *words, its advice in the check's own words where it
// knows the advice's key.
void ReportDescription(MessageKey heading, LPCWSTR szText, BridgeWords *words)
{
    Report(MSG_LABEL_BRIDGE, heading);
    int at = 0, start, length;
    while (NextDescriptionLine(szText, &at, &start, &length)) {
        if (IsAdviceLine(szText + start, length) || IsAdviceKeyLine(szText + start, length))
            continue;
        WCHAR printable[BRIDGE_DESCRIPTION_LENGTH], line[BRIDGE_DESCRIPTION_LENGTH + DESCRIPTION_INDENT + 2];
        PrintableLine(szText + start, length, printable, BRIDGE_DESCRIPTION_LENGTH);
        StringCchPrintfW(line, ARRAYSIZE(line), L"%*s%s\n", DESCRIPTION_INDENT, L"", printable);
        WriteText(line);
    }
    ReadBridgeWords(szText, words);
    NoteResultDescription(words);
}

// The tilt check's calls into the library, guarded as the plain check's: the
// record's guard, the fenced description buffer, the watchdog and the crash
// report with the bridge's words.
PFN_GET_ACCELEROMETER_DATA TiltSample;
PFN_TAMBRILO_SENSOR_DESCRIBE TiltDescribe;
BridgeWords TiltWords;

LONG SampleForTilt(SensorRecord *record, BOOL *overran)
{
    return TakeOneSample(TiltSample, record, &TiltWords, overran);
}

const BridgeWords *DescribeForTilt(void)
{
    if (TiltDescribe == NULL)
        return NULL;
    WCHAR szText[BRIDGE_DESCRIPTION_LENGTH];
    Describe(TiltDescribe, szText);
    ReadBridgeWords(szText, &TiltWords);
    return &TiltWords;
}

// --describe: the first call as the program makes it, then the bridge's own
// words as they are, so that a launcher can say why there are no readings.
int DescribeAfterFirstCall(HMODULE hDll, PFN_GET_ACCELEROMETER_DATA sample, PFN_TAMBRILO_SENSOR_DESCRIBE describe)
{
    SensorRecord record;
    BOOL overran;
    BOOL sampled = TakeOneSample(sample, &record, NULL, &overran) != 0;
    BridgeWords words;
    ReadBridgeWords(NULL, &words);
    if (describe != NULL) {
        WCHAR szText[BRIDGE_DESCRIPTION_LENGTH];
        Describe(describe, szText);
        ReportDescription(MSG_DESCRIBES_ITSELF, szText, &words);
    }
    if (overran) {
        Report(MSG_LABEL_PROBLEM, MSG_OVERRUNS, 1, 1);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_OVERRUNS_ADVICE);
        ReleaseTheLibrary(hDll);
        return Finish(CHECK_WRITES_PAST_RECORD);
    }
    if (sampled) {
        Report(MSG_LABEL_OK, MSG_FIRST_CALL_SAMPLED);
        // The bridge's fix for its source as it is (a slow device's rate).
        LPCWSTR advice = words.Advice;
        if (advice[0] != L'\0')
            ReportWhatToDo(&advice, MSG_NO_SAMPLES_ADVICE);
    } else {
        Report(MSG_LABEL_PROBLEM, MSG_FIRST_CALL_RETURNED_0);
        LPCWSTR advice = words.Advice;
        if (advice[0] != L'\0')
            ReportWhatToDo(&advice, MSG_NO_SAMPLES_ADVICE);
    }
    ReleaseTheLibrary(hDll);
    return Finish(sampled ? CHECK_WORKS : CHECK_NO_SAMPLES);
}

// The trace file, made before the sampling; INVALID_HANDLE_VALUE, with the
// check's verdict in *code, when it cannot be.
HANDLE StartTrace(const Options *options, int *code)
{
    HANDLE hTrace = CreateTraceFile(options->RecordPath, options->Overwrite);
    if (hTrace != INVALID_HANDLE_VALUE)
        return hTrace;
    DWORD error = GetLastError();
    // Made since the check began.
    if (error == ERROR_FILE_EXISTS) {
        WriteText(L"\n");
        RecordPathIsFree(options);
        *code = CHECK_BAD_ARGUMENTS;
        return INVALID_HANDLE_VALUE;
    }
    WCHAR szText[512];
    SystemText(error, szText, 512);
    Report(MSG_LABEL_PROBLEM, MSG_TRACE_CANNOT_BE_WRITTEN, options->RecordPath, szText, error);
    AdviseOnTrace(error);
    *code = CHECK_TRACE_NOT_WRITTEN;
    return INVALID_HANDLE_VALUE;
}

// Everything after the file check, with the library loaded as the program loads it.
int CheckLoadedLibrary(const Options *options, const LibraryFile *file)
{
    HMODULE hDll = LoadTheLibrary();
    if (hDll == NULL) {
        ReportDoesNotLoad(file);
        return Finish(CHECK_DOES_NOT_LOAD);
    }
    PFN_GET_ACCELEROMETER_DATA sample = ResolveExport<PFN_GET_ACCELEROMETER_DATA>(hDll, SENSOR_EXPORT_NAME);
    if (sample == NULL) {
        ReportMissingExport(file);
        ReleaseTheLibrary(hDll);
        return Finish(CHECK_NO_EXPORT);
    }
    WCHAR szExport[64];
    Widen(SENSOR_EXPORT_NAME, szExport, 64);
    Report(MSG_LABEL_OK, MSG_LOADS, szExport);

    PFN_TAMBRILO_SENSOR_DESCRIBE describe =
        ResolveExport<PFN_TAMBRILO_SENSOR_DESCRIBE>(hDll, SENSOR_DESCRIBE_EXPORT_NAME);
    if (options->Describe)
        return DescribeAfterFirstCall(hDll, sample, describe);
    if (options->Tilt) {
        TiltSample = sample;
        TiltDescribe = describe;
        ReadBridgeWords(NULL, &TiltWords);
        const TiltConsole console = {WriteText, ReportText, ShowLive, SampleForTilt, DescribeForTilt,
                                     OutputIsConsole()};
        CheckExit code = RunTiltCheck(&console);
        ReleaseTheLibrary(hDll);
        return Finish(code);
    }
    WCHAR szBefore[BRIDGE_DESCRIPTION_LENGTH], szAfter[BRIDGE_DESCRIPTION_LENGTH];
    BridgeWords words;
    ReadBridgeWords(NULL, &words);
    if (describe != NULL) {
        Describe(describe, szBefore);
        ReportDescription(MSG_DESCRIBES_ITSELF, szBefore, &words);
    }

    HANDLE hTrace = INVALID_HANDLE_VALUE;
    if (options->RecordPath != NULL) {
        int code;
        hTrace = StartTrace(options, &code);
        if (hTrace == INVALID_HANDLE_VALUE) {
            ReleaseTheLibrary(hDll);
            return Finish(static_cast<CheckExit>(code));
        }
    }

    Print(MSG_SAMPLING, options->Seconds, hTrace != INVALID_HANDLE_VALUE ? Say(MSG_SAMPLING_RECORDED) : L"");
    SampleSummary summary;
    DWORD span = 0;
    BOOL traced = TakeSamples(sample, options->Seconds, hTrace, &words, &summary, &span);
    if (hTrace != INVALID_HANDLE_VALUE) {
        CloseHandle(hTrace);
        if (traced)
            Report(MSG_LABEL_TRACE, MSG_TRACE_WRITTEN, summary.Calls, options->RecordPath);
    }
    if (describe != NULL) {
        Describe(describe, szAfter);
        if (lstrcmpW(szBefore, szAfter) != 0)
            ReportDescription(MSG_DESCRIBES_AFTER_SAMPLING, szAfter, &words);
    }

    PrintStatistics(&summary, span);
    DWORD problems = JudgeSamples(&summary, &words.Traits);
    ReportVerdicts(&summary, problems, &words);
    ReleaseTheLibrary(hDll);
    if (!traced)
        problems |= ProblemBit(CHECK_TRACE_NOT_WRITTEN);
    return Finish(ExitCodeOf(problems));
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    StartOutput();
    SetErrorMode(SEM_FAILCRITICALERRORS);

    Options options;
    WriteResultTo(ResultPathOf(argc, argv));
    if (!ChooseLanguage(argc, argv) || !ParseArguments(argc, argv, &options)) {
        Usage();
        return EndWithResult(CHECK_BAD_ARGUMENTS);
    }
    NameTheConsoleWindow();
    if (options.Help) {
        // No check was made, so there is no result to give.
        Usage();
        return CHECK_WORKS;
    }
    if (options.Tilt && !TiltHasAConsole())
        return EndWithResult(CHECK_BAD_ARGUMENTS);
    if (options.RecordPath != NULL && !RecordPathIsFree(&options))
        return EndWithResult(CHECK_BAD_ARGUMENTS);

    StartGuard();
    WCHAR szReal[MAX_PATH];
    WhereTheLibraryIs(szReal, MAX_PATH);
    Print(lstrcmpiW(szReal, SENSOR_LIBRARY_PATH) == 0 ? MSG_HEADER : MSG_HEADER_ON_64BIT, SENSOR_LIBRARY_PATH, szReal);
    LibraryFile file;
    CheckExit code = CheckLibraryFile(&file);
    if (code != CHECK_WORKS)
        return Finish(code);
    return CheckLoadedLibrary(&options, &file);
}
