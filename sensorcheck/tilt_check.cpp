// sensorcheck --tilt: three poses held by the user, each sampled until it
// settles, judged per axis against the way the program moves its window.
#include "tilt_check.h"

#include "../program/sensor/sensor_rules.h"
#include "check_result.h"
#include "check_text.h"

#include <stdarg.h>
#include <strsafe.h>
#include <wchar.h>

namespace {

// Room for every sample that one pose may take before its time is up.
const DWORD POSE_SAMPLE_LIMIT = TILT_SETTLE_LIMIT_MS / SAMPLE_INTERVAL_MS + 1;
// The margin of the check's findings, for lines set under one.
const WCHAR INDENT[] = L"            ";
// Takes a console's line back to its start, blank, for a reading written over the last.
const WCHAR BLANK_LINE[] = L"\r                                                                              \r";

const WCHAR AXIS_NAMES[2] = {L'x', L'y'};

// How a tilt's change from level reads against the axis it must move (0: x, 1: y).
TiltVerdict ReadTilt(const LONG change[2], int wanted, int *axis, int *sign)
{
    LONG size[2] = {change[0] < 0 ? -change[0] : change[0], change[1] < 0 ? -change[1] : change[1]};
    *axis = size[0] > size[1] ? 0 : 1;
    *sign = change[*axis] < 0 ? -1 : 1;
    if (size[*axis] < TILT_LEAST_CHANGE)
        return TILT_TOO_SMALL;
    if (size[*axis] < 2 * size[1 - *axis])
        return TILT_UNCLEAR;
    if (*axis != wanted)
        return TILT_SWAPPED;
    return *sign > 0 ? TILT_RIGHT : TILT_REVERSED;
}

BOOL Seen(TiltVerdict verdict)
{
    return verdict == TILT_RIGHT || verdict == TILT_REVERSED || verdict == TILT_SWAPPED;
}

BOOL BeginsWith(LPCWSTR line, int length, LPCWSTR label)
{
    int prefix = lstrlenW(label);
    return length >= prefix && wcsncmp(line, label, static_cast<size_t>(prefix)) == 0;
}

// The value after a line's label, up to the bridge's remark in parentheses.
BOOL LabelledValue(LPCWSTR line, int length, LPCWSTR label, LPWSTR szValue, DWORD cchValue)
{
    if (!BeginsWith(line, length, label))
        return FALSE;
    int prefix = lstrlenW(label);
    int end = prefix;
    while (end < length && line[end] != L'(')
        end++;
    while (end > prefix && line[end - 1] == L' ')
        end--;
    return SUCCEEDED(StringCchCopyNW(szValue, cchValue, line + prefix, static_cast<size_t>(end - prefix)));
}

BOOL LineIs(LPCWSTR line, int length, LPCWSTR text)
{
    return length == lstrlenW(text) && wcsncmp(line, text, static_cast<size_t>(length)) == 0;
}

} // namespace

BOOL ReadingsSettled(const LONG *x, const LONG *y, DWORD count)
{
    if (count < TILT_SETTLE_SAMPLES)
        return FALSE;
    const LONG *values[2] = {x, y};
    for (const LONG *axis : values) {
        LONG low = axis[count - TILT_SETTLE_SAMPLES], high = low;
        for (DWORD i = count - TILT_SETTLE_SAMPLES; i < count; i++) {
            low = axis[i] < low ? axis[i] : low;
            high = axis[i] > high ? axis[i] : high;
        }
        if (high - low > TILT_SETTLE_COUNTS)
            return FALSE;
    }
    return TRUE;
}

TiltSource SourceOfDescription(LPCWSTR description, BridgeAxes *axes, BOOL *axesKnown)
{
    DefaultBridgeAxes(axes);
    *axesKnown = FALSE;
    int at = 0, start, length;
    if (description == NULL || !NextDescriptionLine(description, &at, &start, &length))
        return TILT_SOURCE_OTHER;
    TiltSource source = TILT_SOURCE_OTHER;
    if (LineIs(description + start, length, BRIDGE_NAME_LINUX))
        source = TILT_SOURCE_LINUX_BRIDGE;
    else if (LineIs(description + start, length, BRIDGE_NAME_WINDOWS))
        source = TILT_SOURCE_WINDOWS_BRIDGE;
    else
        return TILT_SOURCE_OTHER;
    while (NextDescriptionLine(description, &at, &start, &length)) {
        WCHAR szValue[BRIDGE_AXES_TEXT_LENGTH * 2];
        BridgeAxes parsed;
        if (LabelledValue(description + start, length, BRIDGE_LINE_AXES, szValue, ARRAYSIZE(szValue)) &&
            ParseBridgeAxes(szValue, &parsed)) {
            *axes = parsed;
            *axesKnown = TRUE;
            break;
        }
    }
    return source;
}

void JudgeTilts(const TiltPose *level, const TiltPose *side, const TiltPose *front, const BridgeAxes *inUse,
                TiltJudgement *judgement)
{
    const TiltPose *tilts[2] = {side, front};
    const int wanted[2] = {1, 0};
    TiltVerdict verdicts[2];
    int axis[2] = {0, 0}, sign[2] = {1, 1};
    for (int i = 0; i < 2; i++) {
        if (!level->Settled || !tilts[i]->Settled) {
            verdicts[i] = TILT_UNSETTLED;
            continue;
        }
        const LONG change[2] = {tilts[i]->X - level->X, tilts[i]->Y - level->Y};
        verdicts[i] = ReadTilt(change, wanted[i], &axis[i], &sign[i]);
    }
    judgement->Side = verdicts[0];
    judgement->Front = verdicts[1];
    judgement->Correctable = Seen(verdicts[0]) && Seen(verdicts[1]) && axis[0] != axis[1];
    judgement->Correction = *inUse;
    if (!judgement->Correctable)
        return;
    // The record's Y is to follow the side tilt and its X the front tilt, each
    // taken from the mapping that now feeds the record's axis it moved.
    for (int i = 0; i < 2; i++) {
        int record = wanted[i];
        judgement->Correction.Source[record] = inUse->Source[axis[i]];
        judgement->Correction.Sign[record] = sign[i] * inUse->Sign[axis[i]];
    }
}

BOOL TiltConsoleAttached(void)
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

namespace {

const TiltConsole *Console;

void Tell(int key, ...)
{
    WCHAR text[TEXT_LIMIT];
    va_list args;
    va_start(args, key);
    StringCchVPrintfW(text, TEXT_LIMIT, Say(static_cast<MessageKey>(key)), args);
    va_end(args);
    Console->Write(text);
}

// A finding under its label; the label as a text for the steps' numbers.
void Find(LPCWSTR label, int key, ...)
{
    WCHAR text[TEXT_LIMIT];
    va_list args;
    va_start(args, key);
    StringCchVPrintfW(text, TEXT_LIMIT, Say(static_cast<MessageKey>(key)), args);
    va_end(args);
    Console->Report(label, text);
}

void ShowReading(MessageKey key, LONG x, LONG y, BOOL final)
{
    if (!Console->IsConsole && !final)
        return;
    if (Console->IsConsole)
        Console->Write(BLANK_LINE);
    Console->Write(INDENT);
    Tell(key, x, y);
    if (final)
        Console->Write(L"\n");
}

// One call, and the calibrated x and y as the program computes them: the
// averaged values less the first sample's zero-g. FALSE when it gave none.
BOOL TakeSample(PFN_GET_ACCELEROMETER_DATA sample, const SensorRecord *first, LONG *x, LONG *y)
{
    SensorRecord record;
    ZeroMemory(&record, sizeof(record));
    Console->Enter(MSG_IN_SAMPLE_CALL);
    LONG result = sample(&record);
    Console->Leave();
    *x = static_cast<LONG>(record.LatestAccelDataX) - first->LatestZeroG_X;
    *y = static_cast<LONG>(record.LatestAccelDataY) - first->LatestZeroG_Y;
    return result != 0;
}

BOOL IsEnter(const INPUT_RECORD *input)
{
    return input->EventType == KEY_EVENT && input->Event.KeyEvent.bKeyDown &&
           (input->Event.KeyEvent.wVirtualKeyCode == VK_RETURN || input->Event.KeyEvent.uChar.UnicodeChar == L'\r');
}

// Waits for Enter, showing the readings meanwhile at the program's pace, so
// that the user sees the tilt arrive before saying that it is there.
void WaitForEnter(PFN_GET_ACCELEROMETER_DATA sample, const SensorRecord *first)
{
    HANDLE hInput = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
        LONG x, y;
        if (TakeSample(sample, first, &x, &y))
            ShowReading(MSG_TILT_NOW, x, y, FALSE);
        DWORD started = GetTickCount();
        for (;;) {
            DWORD waited = GetTickCount() - started;
            if (waited >= SAMPLE_INTERVAL_MS)
                break;
            DWORD ready = WaitForSingleObject(hInput, SAMPLE_INTERVAL_MS - waited);
            if (ready == WAIT_TIMEOUT)
                break;
            INPUT_RECORD input;
            DWORD read = 0;
            // A console that cannot be waited on or read gives no Enter: go on without it.
            if (ready != WAIT_OBJECT_0 || !ReadConsoleInputW(hInput, &input, 1, &read))
                return;
            if (read == 1 && IsEnter(&input))
                return;
        }
    }
}

// Samples at the program's pace until the pose settles or its time is up;
// CHECK_NO_SAMPLES when no call gave a sample in all that time.
CheckExit HoldPose(PFN_GET_ACCELEROMETER_DATA sample, const SensorRecord *first, TiltPose *pose)
{
    LONG x[POSE_SAMPLE_LIMIT], y[POSE_SAMPLE_LIMIT];
    DWORD count = 0;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    pose->Settled = FALSE;
    for (DWORD call = 0; call < POSE_SAMPLE_LIMIT; call++) {
        QueryPerformanceCounter(&now);
        LONG wait = static_cast<LONG>(call * SAMPLE_INTERVAL_MS) -
                    static_cast<LONG>((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
        if (wait > 0)
            Sleep(static_cast<DWORD>(wait));
        if (!TakeSample(sample, first, &x[count], &y[count]))
            continue;
        count++;
        if (ReadingsSettled(x, y, count)) {
            LONG sum[2] = {0, 0};
            for (DWORD i = count - TILT_SETTLE_SAMPLES; i < count; i++) {
                sum[0] += x[i];
                sum[1] += y[i];
            }
            const LONG half = TILT_SETTLE_SAMPLES / 2;
            pose->X = (sum[0] + (sum[0] < 0 ? -half : half)) / static_cast<LONG>(TILT_SETTLE_SAMPLES);
            pose->Y = (sum[1] + (sum[1] < 0 ? -half : half)) / static_cast<LONG>(TILT_SETTLE_SAMPLES);
            pose->Settled = TRUE;
            ShowReading(MSG_TILT_SETTLED, pose->X, pose->Y, TRUE);
            return CHECK_WORKS;
        }
        ShowReading(MSG_TILT_SETTLING, x[count - 1], y[count - 1], FALSE);
    }
    if (count == 0) {
        if (Console->IsConsole)
            Console->Write(L"\n");
        Find(Say(MSG_LABEL_PROBLEM), MSG_TILT_NO_SAMPLES, TILT_SETTLE_LIMIT_MS / 1000);
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_NO_SAMPLES_ADVICE);
        return CHECK_NO_SAMPLES;
    }
    pose->X = x[count - 1];
    pose->Y = y[count - 1];
    if (Console->IsConsole)
        Console->Write(BLANK_LINE);
    Console->Write(INDENT);
    Tell(MSG_TILT_NOT_SETTLED, TILT_SETTLE_LIMIT_MS / 1000, pose->X, pose->Y);
    return CHECK_WORKS;
}

LPCWSTR WindowWord(LONG y)
{
    if (!TiltMovesWindow(y))
        return Say(MSG_TILT_WINDOW_STAYS);
    return Say(y > 0 ? MSG_TILT_WINDOW_RIGHT : MSG_TILT_WINDOW_LEFT);
}

// One pose's line: what it read, what the window would do, and the verdict.
// `wanted` is the axis that the tilt must move (0: x, 1: y).
void ReportTilt(MessageKey name, const TiltPose *pose, TiltVerdict verdict, int wanted)
{
    WCHAR szValues[64], szVerdict[128];
    const LONG values[2] = {pose->X, pose->Y};
    int shown = verdict == TILT_SWAPPED ? 1 - wanted : wanted;
    if (verdict == TILT_RIGHT || verdict == TILT_REVERSED || verdict == TILT_SWAPPED)
        StringCchPrintfW(szValues, 64, L"%c %+ld", AXIS_NAMES[shown], values[shown]);
    else
        StringCchPrintfW(szValues, 64, L"x %+ld, y %+ld", pose->X, pose->Y);
    const MessageKey words[] = {MSG_TILT_VERDICT_RIGHT, MSG_TILT_VERDICT_REVERSED, MSG_TILT_VERDICT_SWAPPED,
                                MSG_TILT_VERDICT_TOO_SMALL, MSG_TILT_VERDICT_UNCLEAR, MSG_TILT_VERDICT_UNSETTLED};
    WCHAR szAxis[2] = {AXIS_NAMES[shown], L'\0'};
    if (verdict == TILT_SWAPPED)
        StringCchPrintfW(szVerdict, 128, Say(words[verdict]), szAxis);
    else if (verdict == TILT_TOO_SMALL)
        StringCchPrintfW(szVerdict, 128, Say(words[verdict]), TILT_LEAST_CHANGE);
    else
        StringCchCopyW(szVerdict, 128, Say(words[verdict]));
    Console->Write(L"  ");
    Tell(MSG_TILT_LINE, Say(name), szValues, WindowWord(pose->Y), szVerdict);
}

// A setting or a command on a line of its own, under the findings' margin,
// so that it can be copied as it is.
void ShowCommand(LPCWSTR format, LPCWSTR szAxes)
{
    WCHAR command[160], line[192];
    StringCchPrintfW(command, 160, format, BRIDGE_AXES_VARIABLE, szAxes);
    StringCchPrintfW(line, 192, L"%s%s\n", INDENT, command);
    Console->Write(line);
}

CheckExit JudgeAndAdvise(const TiltPose poses[3], TiltSource source, const BridgeAxes *inUse, BOOL axesKnown)
{
    TiltJudgement judgement;
    JudgeTilts(&poses[0], &poses[1], &poses[2], inUse, &judgement);

    Console->Write(L"\n");
    WCHAR szLevel[64];
    StringCchPrintfW(szLevel, 64, L"x %+ld, y %+ld", poses[0].X, poses[0].Y);
    BOOL offCentre = TiltMovesWindow(poses[0].Y);
    Console->Write(L"  ");
    Tell(MSG_TILT_LINE, Say(MSG_TILT_POSE_LEVEL), szLevel, WindowWord(poses[0].Y),
         Say(!poses[0].Settled ? MSG_TILT_VERDICT_UNSETTLED
                               : offCentre ? MSG_TILT_VERDICT_OFF_CENTRE : MSG_TILT_VERDICT_CENTRED));
    ReportTilt(MSG_TILT_POSE_SIDE, &poses[1], judgement.Side, 1);
    ReportTilt(MSG_TILT_POSE_FRONT, &poses[2], judgement.Front, 0);
    Console->Write(L"\n");
    if (poses[0].Settled && offCentre)
        Find(Say(MSG_LABEL_NOTE), MSG_TILT_OFF_CENTRE_NOTE, poses[0].Y);

    if (judgement.Side == TILT_RIGHT && judgement.Front == TILT_RIGHT) {
        Find(Say(MSG_LABEL_OK), MSG_TILT_ALL_RIGHT);
        return CHECK_WORKS;
    }
    if (!Seen(judgement.Side) || !Seen(judgement.Front)) {
        Find(Say(MSG_LABEL_PROBLEM), MSG_TILT_UNSEEN);
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_UNSEEN_ADVICE);
        return CHECK_TILT_UNSEEN;
    }
    if (!judgement.Correctable) {
        WCHAR szAxis[2] = {judgement.Side == TILT_SWAPPED ? L'x' : L'y', L'\0'};
        Find(Say(MSG_LABEL_PROBLEM), MSG_TILT_SAME_AXIS, szAxis);
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_SAME_AXIS_ADVICE);
        return CHECK_AXES_WRONG;
    }
    if (judgement.Side == TILT_SWAPPED) {
        Find(Say(MSG_LABEL_PROBLEM), MSG_TILT_SWAPPED);
    } else {
        if (judgement.Side == TILT_REVERSED)
            Find(Say(MSG_LABEL_PROBLEM), MSG_TILT_SIDE_REVERSED);
        if (judgement.Front == TILT_REVERSED)
            Find(Say(MSG_LABEL_PROBLEM), MSG_TILT_FRONT_REVERSED);
    }
    if (source == TILT_SOURCE_OTHER) {
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_FIX_OTHER);
        return CHECK_AXES_WRONG;
    }
    if (!axesKnown) {
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_AXES_UNKNOWN, BRIDGE_AXES_VARIABLE);
        return CHECK_AXES_WRONG;
    }
    WCHAR szAxes[BRIDGE_AXES_TEXT_LENGTH];
    FormatBridgeAxes(&judgement.Correction, szAxes, BRIDGE_AXES_TEXT_LENGTH);
    NoteResultSetting(BRIDGE_AXES_VARIABLE, szAxes);
    Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_FIX_SETTING, BRIDGE_AXES_VARIABLE);
    ShowCommand(L"%s=%s", szAxes);
    if (source == TILT_SOURCE_LINUX_BRIDGE) {
        Find(L"", MSG_TILT_KEEP_DEBIAN);
        ShowCommand(L"export %s=%s", szAxes);
        Find(L"", MSG_TILT_KEEP_PREFIX);
        ShowCommand(L"wine reg add \"HKCU\\Environment\" /v %s /d %s /f", szAxes);
    } else {
        Find(L"", MSG_TILT_KEEP_WINDOWS);
        ShowCommand(L"setx %s %s", szAxes);
    }
    return CHECK_AXES_WRONG;
}

} // namespace

CheckExit RunTiltCheck(const TiltConsole *console, PFN_GET_ACCELEROMETER_DATA sample,
                 PFN_TAMBRILO_SENSOR_DESCRIBE describe)
{
    Console = console;

    // The first call, as the program's: its zero-g references calibrate the
    // rest, or nothing does when it gives no sample.
    SensorRecord first;
    ZeroMemory(&first, sizeof(first));
    Console->Enter(MSG_IN_SAMPLE_CALL);
    LONG result = sample(&first);
    Console->Leave();
    if (result == 0)
        ZeroMemory(&first, sizeof(first));

    // Asked after that call, when a bridge has opened its source and read its axes.
    WCHAR szDescription[BRIDGE_DESCRIPTION_LENGTH] = L"";
    if (describe != NULL) {
        Console->Enter(MSG_IN_DESCRIPTION);
        DWORD length = describe(szDescription, BRIDGE_DESCRIPTION_LENGTH);
        Console->Leave();
        szDescription[length < BRIDGE_DESCRIPTION_LENGTH ? length : BRIDGE_DESCRIPTION_LENGTH - 1] = L'\0';
    }
    BridgeAxes inUse;
    BOOL axesKnown;
    TiltSource source = SourceOfDescription(szDescription, &inUse, &axesKnown);
    NoteResultDescription(describe != NULL ? szDescription : NULL);

    Console->Write(L"\n");
    Find(L"", MSG_TILT_INTRO);
    if (source != TILT_SOURCE_OTHER) {
        // Its name, its source and its axes, as it wrote them.
        WCHAR szLines[3][256] = {L"", L"", L""};
        int at = 0, start, length;
        for (int i = 0; NextDescriptionLine(szDescription, &at, &start, &length); i++) {
            int row = i < 2 ? i : 2;
            if (i < 2 || BeginsWith(szDescription + start, length, BRIDGE_LINE_AXES))
                PrintableLine(szDescription + start, length, szLines[row], 256);
        }
        WCHAR szBridge[800];
        StringCchPrintfW(szBridge, 800, L"%s; %s; %s", szLines[0], szLines[1], szLines[2]);
        Console->Report(Say(MSG_LABEL_BRIDGE), szBridge);
    }

    const MessageKey prompts[3] = {MSG_TILT_PROMPT_LEVEL, MSG_TILT_PROMPT_SIDE, MSG_TILT_PROMPT_FRONT};
    TiltPose poses[3];
    for (int i = 0; i < 3; i++) {
        WCHAR szStep[8];
        StringCchPrintfW(szStep, 8, L"%d.", i + 1);
        Console->Write(L"\n");
        // Keys pressed before the prompt do not count.
        FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
        Find(szStep, prompts[i]);
        WaitForEnter(sample, &first);
        CheckExit code = HoldPose(sample, &first, &poses[i]);
        if (code != CHECK_WORKS)
            return code;
    }
    return JudgeAndAdvise(poses, source, &inUse, axesKnown);
}
