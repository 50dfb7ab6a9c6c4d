// The sensor check's statistics over the samples, its verdicts on them by what the
// source can know (frozen, zero-g, temperature, y off centre), and its progress line.
#include "sensorcheck.h"

#include "messages.h"

#include <math.h>
#include <strsafe.h>

namespace {

// Gathers samples into running totals and judges them afterwards, so no list of samples is kept.
// StartSummary must run first; AddSample then takes each call, and JudgeSamples reads the totals
// and returns one bit for each problem, from which ExitCodeOf picks a single exit code. Means and
// spreads divide by the count of samples, which leaves out calls that returned 0.
void StartField(FieldSummary *field)
{
    field->Min = 0;
    field->Max = 0;
    field->Sum = 0;
    field->SumOfSquares = 0;
}

void AddValue(FieldSummary *field, LONG value, BOOL first)
{
    // Without `first`, the zeros of StartField would count as a value: 500 and 510 would leave Min
    // at 0.
    if (first || value < field->Min)
        field->Min = value;
    if (first || value > field->Max)
        field->Max = value;
    field->Sum += value;
    // The cast comes before the product, since the square of 50000 is already too large for a
    // LONG.
    field->SumOfSquares += static_cast<double>(value) * value;
}

BOOL Within(const FieldSummary *field, LONG low, LONG high)
{
    return field->Min >= low && field->Max <= high;
}

} // namespace

void StartSummary(SampleSummary *summary)
{
    ZeroMemory(summary, sizeof(*summary));
    for (DWORD i = 0; i < RECORD_FIELD_COUNT; i++)
        StartField(&summary->Field[i]);
    StartField(&summary->CalibratedX);
    StartField(&summary->CalibratedY);
}

void AddSample(SampleSummary *summary, LONG result, const SensorRecord *record, BOOL overran)
{
    summary->Calls++;
    // Counted before the return below, so an overrun in a call that gave no sample still tells.
    if (overran)
        summary->Overruns++;
    if (result == 0) {
        summary->ZeroResults++;
        return;
    }
    // Taken before Samples goes up, as AddValue needs it for each field.
    BOOL first = summary->Samples == 0;
    if (first)
        summary->First = *record;
    summary->Samples++;

    LONG values[RECORD_FIELD_COUNT], firstValues[RECORD_FIELD_COUNT];
    RecordFieldValues(record, values);
    RecordFieldValues(&summary->First, firstValues);
    for (DWORD i = 0; i < RECORD_FIELD_COUNT; i++) {
        AddValue(&summary->Field[i], values[i], first);
        // Compared with the first sample, not the one before; once set, Changed stays set even if
        // the values return.
        if (values[i] != firstValues[i])
            summary->Changed = TRUE;
    }
    LONG offsetX, offsetY, x, y;
    // The offsets come from the first sample at each call, so all samples share one reference.
    TakeCalibration(&summary->First, &offsetX, &offsetY);
    CalibrateSample(record, offsetX, offsetY, &x, &y);
    AddValue(&summary->CalibratedX, x, first);
    AddValue(&summary->CalibratedY, y, first);
}

double SummaryMean(const SampleSummary *summary, const FieldSummary *field)
{
    return summary->Samples == 0 ? 0.0 : field->Sum / summary->Samples;
}

double SummarySpread(const SampleSummary *summary, const FieldSummary *field)
{
    if (summary->Samples == 0)
        return 0.0;
    double mean = field->Sum / summary->Samples;
    // The mean of the squares less the square of the mean: 1 and 3 give 10 / 2 - 4 = 1.
    double variance = field->SumOfSquares / summary->Samples - mean * mean;
    // Rounding can leave a tiny negative variance for equal values.
    return variance > 0.0 ? sqrt(variance) : 0.0;
}

BOOL SummaryAtRest(const SampleSummary *summary)
{
    // With no samples the spread is 0, which would pass for rest.
    return summary->Samples > 0 && SummarySpread(summary, &summary->Field[FIELD_ACCEL_X]) <= REST_SPREAD &&
           SummarySpread(summary, &summary->Field[FIELD_ACCEL_Y]) <= REST_SPREAD;
}

DWORD ProblemBit(CheckExit code)
{
    // Code 3 gives 8; a code must stay below 32 to have a bit.
    return 1u << code;
}

BOOL NoiseMustShow(const SourceTraits *traits)
{
    if (traits->AtRest == AT_REST_MAY_HOLD_STILL)
        return FALSE;
    // A Resolution of 0.0 counts as one that shows noise; only a lower one that is not zero
    // excuses still values.
    return traits->Resolution == 0.0 || traits->Resolution >= RESOLUTION_SHOWS_NOISE;
}

DWORD JudgeSamples(const SampleSummary *summary, const SourceTraits *traits)
{
    DWORD problems = 0;
    if (summary->Overruns > 0)
        problems |= ProblemBit(CHECK_WRITES_PAST_RECORD);
    // Leaves before the range tests, which would judge the zeros of StartSummary.
    if (summary->Samples == 0)
        return problems | ProblemBit(CHECK_NO_SAMPLES);
    // A single sample has nothing to differ from.
    if (summary->Samples >= 2 && !summary->Changed && NoiseMustShow(traits))
        problems |= ProblemBit(CHECK_FROZEN);
    if (!Within(&summary->Field[FIELD_ZERO_G_X], ZERO_G_LOW, ZERO_G_HIGH) ||
        !Within(&summary->Field[FIELD_ZERO_G_Y], ZERO_G_LOW, ZERO_G_HIGH))
        problems |= ProblemBit(CHECK_ZERO_G);
    if (traits->Temperature != TEMPERATURE_NONE &&
        !Within(&summary->Field[FIELD_TEMPERATURE], TEMPERATURE_LOW, TEMPERATURE_HIGH))
        problems |= ProblemBit(CHECK_TEMPERATURE);
    // The mean cut toward zero to whole counts: off centre from the first y
    // that moves the window.
    LONG restY = static_cast<LONG>(SummaryMean(summary, &summary->CalibratedY));
    if (SummaryAtRest(summary) && TiltMovesWindow(restY))
        problems |= ProblemBit(CHECK_OFF_CENTRE);
    return problems;
}

CheckExit ExitCodeOf(DWORD problems)
{
    // Goes upward, so the lowest code wins when several bits are set.
    for (DWORD code = CHECK_TRACE_NOT_WRITTEN; code <= CHECK_CRASHES; code++)
        if ((problems & ProblemBit(static_cast<CheckExit>(code))) != 0)
            return static_cast<CheckExit>(code);
    return CHECK_WORKS;
}

void FormatProgress(DWORD elapsed, DWORD call, DWORD calls, DWORD zeroResults, BOOL sampled, LONG x, LONG y,
                    LPWSTR szLine, DWORD cchLine)
{
    WCHAR szLast[48];
    if (sampled)
        StringCchPrintfW(szLast, 48, L"x %+ld, y %+ld", x, y);
    else
        StringCchCopyW(szLast, 48, Say(MSG_NO_SAMPLE_YET));
    // Tenths are cut, not rounded: 12380 ms gives 12 and 3.
    StringCchPrintfW(szLine, cchLine, Say(MSG_PROGRESS), elapsed / 1000, elapsed % 1000 / 100, call, calls,
                     zeroResults, szLast);
}
