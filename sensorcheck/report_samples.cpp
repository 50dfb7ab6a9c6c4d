// The sensor check's sampling and what it says of it: the progress, the statistics
// per field, the verdicts with what to do for the library at the path.
#include "check_reports.h"

#include "check_guard.h"
#include "check_output.h"
#include "check_text.h"
#include "messages.h"

#include <strsafe.h>

namespace {


// One line rewritten in place on a console; elsewhere a plain line each second.
void ShowProgress(DWORD call, DWORD calls, DWORD elapsed, const SampleSummary *summary, LONG x, LONG y)
{
    // ShowProgress gets a count that starts at 1, so at 100 ms a call the multiples of 10 fall on
    // full seconds. The last call passes as well, so that redirected output ends with the final
    // state.
    if (!OutputIsConsole() && call % 10 != 0 && call != calls)
        return;
    WCHAR szLine[TEXT_LIMIT];
    FormatProgress(elapsed, call, calls, summary->ZeroResults, summary->Samples > 0, x, y, szLine, TEXT_LIMIT);
    ShowLive(szLine, call == calls);
}

// A field's values as the findings give them: one value where it held still,
// else its range.
void FormatRange(const FieldSummary *field, LPWSTR szText, DWORD cchText)
{
    // A field that read 512 throughout gives "512" alone, not a range from 512 to 512.
    if (field->Min == field->Max)
        StringCchPrintfW(szText, cchText, L"%ld", field->Min);
    else
        StringCchPrintfW(szText, cchText, Say(MSG_RANGE), field->Min, field->Max);
}

// One row of the statistics, its name padded to the column in console columns.
void PrintRow(LPCWSTR name, LONG min, LONG max, double mean, double spread)
{
    WCHAR padded[64], row[TEXT_LIMIT];
    PadToColumns(name, 22, FALSE, padded, 64);
    // Each number's width and the space before it make up the heading widths in PrintStatistics:
    // 1+8 is 9, 1+10 is 11, 1+9 is 10. Change both together or the columns drift apart.
    StringCchPrintfW(row, TEXT_LIMIT, L"%s %8ld %8ld %10.2f %9.2f\n", padded, min, max, mean, spread);
    WriteText(row);
}

} // namespace

// Both the failed creation in StartTrace and the failed write in TakeSamples end here. The caller
// passes the code it saved, since its own report in between could change GetLastError.
void AdviseOnTrace(DWORD error)
{
    Report(MSG_LABEL_WHAT_TO_DO, error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? MSG_TRACE_DISK_ADVICE
                                                                                              : MSG_TRACE_FOLDER_ADVICE);
}

// Starts the summary itself and fills it call by call. FALSE means only that the trace broke off;
// the sampling still runs to its end and the summary is complete. *span gets the start time of the
// last call, in ms.
BOOL TakeSamples(PFN_GET_ACCELEROMETER_DATA sample, DWORD seconds, HANDLE hTrace, const BridgeWords *words,
                 SampleSummary *summary, DWORD *span)
{
    const DWORD calls = seconds * (1000 / SAMPLE_INTERVAL_MS);
    // Stays TRUE when no trace was asked for, so the caller does not count that as a failure.
    BOOL traced = TRUE;
    // Wine's tick count lags the time by up to a tick; the performance counter does not.
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    auto elapsed = [&]() {
        QueryPerformanceCounter(&now);
        // Multiplying before dividing keeps the milliseconds, which whole seconds would lose.
        return static_cast<DWORD>((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
    };
    DWORD last = 0;
    LONG x = 0, y = 0;
    StartSummary(summary);
    for (DWORD call = 0; call < calls; call++) {
        // Each call is due at a multiple of 100 ms from the start, not from the call before, so
        // delays do not add up: with 530 ms gone, call 6 waits 70. When it is late, 600 - 650
        // wraps as unsigned and the cast turns it into -50, so there is no sleep.
        LONG wait = static_cast<LONG>(call * SAMPLE_INTERVAL_MS - elapsed());
        if (wait > 0)
            Sleep(static_cast<DWORD>(wait));

        TraceSample taken;
        // Read before the call, so that a slow library does not shift its own time stamp.
        taken.Milliseconds = elapsed();
        BOOL overran;
        taken.Result = TakeOneSample(sample, &taken.Record, words, &overran);
        last = taken.Milliseconds;
        // Must come before the calibration below, which reads summary->First, the first sample's
        // record.
        AddSample(summary, taken.Result, &taken.Record, overran);
        // A call that returned 0 leaves x and y as they were, and the progress line goes on
        // showing the last sample.
        if (taken.Result != 0) {
            LONG offsetX, offsetY;
            TakeCalibration(&summary->First, &offsetX, &offsetY);
            CalibrateSample(&taken.Record, offsetX, offsetY, &x, &y);
        }
        // After one failed write, traced keeps the rest from being tried, so the problem is
        // reported once.
        if (hTrace != INVALID_HANDLE_VALUE && traced && !WriteTraceSample(hTrace, &taken)) {
            DWORD error = GetLastError();
            WCHAR szText[512];
            SystemText(error, szText, 512);
            // Counted from 0, call is also the number of samples already written: a failure at
            // call 5 comes after samples 0 to 4.
            Report(MSG_LABEL_PROBLEM, MSG_TRACE_WRITE_FAILED, call, szText, error);
            AdviseOnTrace(error);
            traced = FALSE;
        }
        ShowProgress(call + 1, calls, last, summary, x, y);
    }
    *span = last;
    return traced;
}

void PrintStatistics(const SampleSummary *summary, DWORD span)
{
    Print(MSG_STATISTICS_CALLS, summary->Calls);
    // A rate needs an interval between two calls, and a span of 0 would divide by zero.
    if (summary->Calls >= 2 && span > 0) {
        // In tenths of a call per second, over one interval fewer than calls: 300 calls over 29900
        // ms give 299 * 10000 / 29900 = 100, shown as 10.0. ULL keeps the product from overflowing
        // 32 bits.
        DWORD rate = static_cast<DWORD>((summary->Calls - 1) * 10000ULL / span);
        Print(MSG_STATISTICS_RATE, span / 1000, span % 1000 / 100, rate / 10, rate % 10);
    }
    // In tenths of a percent, rounded down: 7 of 300 calls give 23, shown as 2.3.
    DWORD share = summary->Calls == 0 ? 0 : static_cast<DWORD>(summary->ZeroResults * 1000ULL / summary->Calls);
    Print(MSG_STATISTICS_ZERO_RESULTS, summary->ZeroResults, share / 10, share % 10);
    if (summary->Samples == 0)
        return;

    const struct {
        MessageKey Name;
        int Columns;
    } heads[] = {{MSG_COLUMN_FIELD, 22}, {MSG_COLUMN_MIN, 9}, {MSG_COLUMN_MAX, 9}, {MSG_COLUMN_MEAN, 11},
                 {MSG_COLUMN_SPREAD, 10}};
    WriteText(L"\n");
    for (const auto &head : heads) {
        WCHAR padded[64];
        PadToColumns(Say(head.Name), head.Columns, head.Name != MSG_COLUMN_FIELD, padded, 64);
        WriteText(padded);
    }
    WriteText(L"\n");
    for (DWORD i = 0; i < RECORD_FIELD_COUNT; i++) {
        WCHAR szName[32];
        // A failed conversion may leave the buffer without a terminator; emptied, the row still
        // prints its numbers.
        if (MultiByteToWideChar(CP_ACP, 0, RecordFieldName(i), -1, szName, 32) == 0)
            szName[0] = L'\0';
        const FieldSummary *field = &summary->Field[i];
        PrintRow(szName, field->Min, field->Max, SummaryMean(summary, field), SummarySpread(summary, field));
    }
    const FieldSummary *calibrated[2] = {&summary->CalibratedX, &summary->CalibratedY};
    const MessageKey names[2] = {MSG_CALIBRATED_X, MSG_CALIBRATED_Y};
    for (int i = 0; i < 2; i++)
        PrintRow(Say(names[i]), calibrated[i]->Min, calibrated[i]->Max, SummaryMean(summary, calibrated[i]),
                 SummarySpread(summary, calibrated[i]));
    Print(MSG_CALIBRATED_NOTE);
}

// Expects the mask that JudgeSamples made from this same summary and these traits. An overrun does
// not end the report, but a lack of samples does, since no field then holds a reading to judge.
void ReportVerdicts(const SampleSummary *summary, DWORD problems, const BridgeWords *words)
{
    // CHECK_FROZEN is 9, for example, so it is tested as bit 9 of the mask, 0x200.
    auto has = [problems](CheckExit code) { return (problems & ProblemBit(code)) != 0; };
    // The bridge's advice, until a finding takes it.
    LPCWSTR advice = words->Advice;
    if (has(CHECK_WRITES_PAST_RECORD)) {
        Report(MSG_LABEL_PROBLEM, MSG_OVERRUNS, summary->Overruns, summary->Calls);
        Report(MSG_LABEL_WHAT_TO_DO, MSG_OVERRUNS_ADVICE);
    }
    if (has(CHECK_NO_SAMPLES)) {
        Report(MSG_LABEL_PROBLEM, MSG_NO_SAMPLES, summary->Calls);
        ReportWhatToDo(&advice, AdviceForLibrary(MSG_NO_SAMPLES_ADVICE, words->Kind));
        return;
    }

    const FieldSummary *zeroX = &summary->Field[FIELD_ZERO_G_X], *zeroY = &summary->Field[FIELD_ZERO_G_Y];
    const FieldSummary *temperature = &summary->Field[FIELD_TEMPERATURE];
    // Readings that held still without this bit are only noted, as the source may rightly show no
    // noise. A single sample gets no line, having nothing to compare with.
    if (has(CHECK_FROZEN)) {
        Report(MSG_LABEL_PROBLEM, MSG_FROZEN, summary->Samples);
        ReportWhatToDo(&advice, AdviceForLibrary(MSG_FROZEN_ADVICE, words->Kind));
    } else if (summary->Samples >= 2 && !summary->Changed) {
        Report(MSG_LABEL_NOTE, MSG_STAYED_STILL, summary->Samples);
    } else if (summary->Samples >= 2) {
        Report(MSG_LABEL_OK, MSG_READINGS_CHANGE);
    }
    WCHAR szZeroX[48], szZeroY[48], szTemperature[48];
    FormatRange(zeroX, szZeroX, 48);
    FormatRange(zeroY, szZeroY, 48);
    FormatRange(temperature, szTemperature, 48);
    if (has(CHECK_ZERO_G)) {
        Report(MSG_LABEL_PROBLEM, MSG_ZERO_G_OUTSIDE, szZeroX, szZeroY, ZERO_G_LOW, ZERO_G_HIGH);
        Report(MSG_LABEL_WHAT_TO_DO, AdviceForLibrary(MSG_ZERO_G_ADVICE, words->Kind));
    } else {
        Report(MSG_LABEL_OK, MSG_ZERO_G_WITHIN, szZeroX, szZeroY, ZERO_G_LOW, ZERO_G_HIGH);
    }
    // Tested before the source's lack of a temperature, so a problem in the mask is never hidden
    // by that note.
    if (has(CHECK_TEMPERATURE)) {
        Report(MSG_LABEL_PROBLEM, MSG_TEMPERATURE_OUTSIDE, szTemperature, TEMPERATURE_LOW, TEMPERATURE_HIGH);
        Report(MSG_LABEL_WHAT_TO_DO, AdviceForLibrary(MSG_TEMPERATURE_ADVICE, words->Kind));
    } else if (words->Traits.Temperature == TEMPERATURE_NONE) {
        Report(MSG_LABEL_NOTE, MSG_NO_TEMPERATURE);
    } else {
        Report(MSG_LABEL_OK, MSG_TEMPERATURE_WITHIN, szTemperature, TEMPERATURE_LOW, TEMPERATURE_HIGH);
    }
    double y = SummaryMean(summary, &summary->CalibratedY);
    if (has(CHECK_OFF_CENTRE)) {
        // The sign of the mean calibrated Y names the side, and TILT_DEAD_ZONE + 1 is the first
        // count beyond the dead zone.
        Report(MSG_LABEL_PROBLEM, MSG_OFF_CENTRE, SummarySpread(summary, &summary->Field[FIELD_ACCEL_X]),
               SummarySpread(summary, &summary->Field[FIELD_ACCEL_Y]), y, TILT_DEAD_ZONE + 1,
               Say(y > 0 ? MSG_TO_THE_RIGHT : MSG_TO_THE_LEFT));
        Report(MSG_LABEL_WHAT_TO_DO, MSG_OFF_CENTRE_ADVICE);
    } else if (SummaryAtRest(summary)) {
        Report(MSG_LABEL_OK, MSG_CENTRED, y);
    } else {
        // With the machine moving, the mean of Y cannot tell whether it is centred, so the spread
        // is noted instead of a verdict.
        Report(MSG_LABEL_NOTE, MSG_MOVED, SummarySpread(summary, &summary->Field[FIELD_ACCEL_Y]));
    }
    // Advice that no verdict took is the bridge's own word on its source.
    if (advice[0] != L'\0')
        ReportWhatToDo(&advice, MSG_NO_SAMPLES_ADVICE);
}
