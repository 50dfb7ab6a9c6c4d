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

void JudgeTilts(const TiltPose *level, const TiltPose *side, const TiltPose *front, const BridgeAxes *inUse,
                TiltJudgement *judgement)
{
    const TiltPose *tilts[2] = {side, front};
    const int wanted[2] = {1, 0};
    TiltVerdict verdicts[2];
    int axis[2] = {0, 0}, sign[2] = {1, 1};
    judgement->Flat = !level->Settled || (level->X > -TILT_HALF_G && level->X < TILT_HALF_G &&
                                          level->Y > -TILT_HALF_G && level->Y < TILT_HALF_G);
    for (int i = 0; i < 2; i++) {
        if (!level->Settled || !tilts[i]->Settled) {
            verdicts[i] = TILT_UNSETTLED;
            continue;
        }
        const LONG change[2] = {tilts[i]->X - level->X, tilts[i]->Y - level->Y};
        verdicts[i] = ReadTilt(change, wanted[i], &axis[i], &sign[i]);
        // Off the flat, gravity moves x too as the side goes down: y alone
        // tells which way the window goes.
        if (!judgement->Flat && i == 0 && verdicts[i] == TILT_UNCLEAR) {
            axis[i] = 1;
            sign[i] = change[1] < 0 ? -1 : 1;
            verdicts[i] = sign[i] > 0 ? TILT_RIGHT : TILT_REVERSED;
        }
    }
    if (!judgement->Flat)
        verdicts[1] = TILT_NOT_JUDGED;
    judgement->Side = verdicts[0];
    judgement->Front = verdicts[1];
    judgement->Correctable = judgement->Flat ? Seen(verdicts[0]) && Seen(verdicts[1]) && axis[0] != axis[1]
                                             : Seen(verdicts[0]);
    judgement->Correction = *inUse;
    if (!judgement->Correctable)
        return;
    // The record's Y is to follow the side tilt and its X the front tilt, each
    // taken from the mapping that now feeds the record's axis it moved; off
    // the flat, X takes what Y gave up.
    for (int i = 0; i < (judgement->Flat ? 2 : 1); i++) {
        int record = wanted[i];
        judgement->Correction.Source[record] = inUse->Source[axis[i]];
        judgement->Correction.Sign[record] = sign[i] * inUse->Sign[axis[i]];
    }
    if (!judgement->Flat && axis[0] == 0) {
        judgement->Correction.Source[0] = inUse->Source[1];
        judgement->Correction.Sign[0] = inUse->Sign[1];
    }
}

BOOL TiltConsoleAttached(void)
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

namespace {

const TiltConsole *Console;
// What ended the check early (the library wrote past its record, or gave no
// sample), or CHECK_WORKS while it goes on.
CheckExit Fault;
DWORD Calls;

// A pose's line of the summary, two columns in; laid out as one text, so that
// a wrapped line goes on under its own.
void TellPose(LPCWSTR name, LPCWSTR values, LPCWSTR window, LPCWSTR verdict)
{
    WCHAR text[TEXT_LIMIT] = L"  ";
    StringCchPrintfW(text + 2, TEXT_LIMIT - 2, Say(MSG_TILT_LINE), name, values, window, verdict);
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

// A reading under the findings' margin, written over the last one until `keep`.
void ShowReading(MessageKey key, LONG x, LONG y, BOOL keep)
{
    WCHAR text[TEXT_LIMIT];
    StringCchPrintfW(text, TEXT_LIMIT, L"%s", INDENT);
    size_t used = lstrlenW(text);
    StringCchPrintfW(text + used, TEXT_LIMIT - used, Say(key), x, y);
    Console->Live(text, keep);
}

// One guarded call, and the calibrated x and y as the program computes them
// (calibrated on the first sample). FALSE when it gave none, or when the
// library wrote past the record, which ends the check as the plain check ends.
BOOL TakeSample(const SensorRecord *first, LONG *x, LONG *y)
{
    SensorRecord record;
    BOOL overran;
    LONG result = Console->Sample(&record, &overran);
    Calls++;
    if (overran) {
        Console->Live(L"", TRUE);
        Find(Say(MSG_LABEL_PROBLEM), MSG_OVERRUNS, 1, Calls);
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_OVERRUNS_ADVICE);
        Fault = CHECK_WRITES_PAST_RECORD;
        return FALSE;
    }
    LONG offsetX, offsetY;
    TakeCalibration(first, &offsetX, &offsetY);
    CalibrateSample(&record, offsetX, offsetY, x, y);
    return result != 0;
}

BOOL IsEnter(const INPUT_RECORD *input)
{
    return input->EventType == KEY_EVENT && input->Event.KeyEvent.bKeyDown &&
           (input->Event.KeyEvent.wVirtualKeyCode == VK_RETURN || input->Event.KeyEvent.uChar.UnicodeChar == L'\r');
}

// Waits for Enter, showing the readings meanwhile at the program's pace, so
// that the user sees the tilt arrive before saying that it is there.
void WaitForEnter(const SensorRecord *first)
{
    HANDLE hInput = GetStdHandle(STD_INPUT_HANDLE);
    while (Fault == CHECK_WORKS) {
        LONG x, y;
        if (TakeSample(first, &x, &y) && Console->IsConsole)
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
CheckExit HoldPose(const SensorRecord *first, TiltPose *pose)
{
    LONG x[POSE_SAMPLE_LIMIT], y[POSE_SAMPLE_LIMIT];
    DWORD count = 0;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    pose->Settled = FALSE;
    for (DWORD call = 0; call < POSE_SAMPLE_LIMIT && Fault == CHECK_WORKS; call++) {
        QueryPerformanceCounter(&now);
        LONG wait = static_cast<LONG>(call * SAMPLE_INTERVAL_MS) -
                    static_cast<LONG>((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
        if (wait > 0)
            Sleep(static_cast<DWORD>(wait));
        if (!TakeSample(first, &x[count], &y[count]))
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
        if (Console->IsConsole)
            ShowReading(MSG_TILT_SETTLING, x[count - 1], y[count - 1], FALSE);
    }
    if (Fault != CHECK_WORKS)
        return Fault;
    if (count == 0) {
        Console->Live(L"", TRUE);
        Find(Say(MSG_LABEL_PROBLEM), MSG_TILT_NO_SAMPLES, TILT_SETTLE_LIMIT_MS / 1000);
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_NO_SAMPLES_ADVICE);
        return CHECK_NO_SAMPLES;
    }
    pose->X = x[count - 1];
    pose->Y = y[count - 1];
    WCHAR text[TEXT_LIMIT];
    StringCchPrintfW(text, TEXT_LIMIT, L"%s", INDENT);
    size_t used = lstrlenW(text);
    StringCchPrintfW(text + used, TEXT_LIMIT - used, Say(MSG_TILT_NOT_SETTLED), TILT_SETTLE_LIMIT_MS / 1000, pose->X,
                     pose->Y);
    Console->Live(text, TRUE);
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
    const MessageKey words[] = {MSG_TILT_VERDICT_RIGHT,     MSG_TILT_VERDICT_REVERSED, MSG_TILT_VERDICT_SWAPPED,
                                MSG_TILT_VERDICT_TOO_SMALL, MSG_TILT_VERDICT_UNCLEAR,  MSG_TILT_VERDICT_UNSETTLED,
                                MSG_TILT_VERDICT_NOT_JUDGED};
    WCHAR szAxis[2] = {AXIS_NAMES[shown], L'\0'};
    if (verdict == TILT_SWAPPED)
        StringCchPrintfW(szVerdict, 128, Say(words[verdict]), szAxis);
    else if (verdict == TILT_TOO_SMALL)
        StringCchPrintfW(szVerdict, 128, Say(words[verdict]), TILT_LEAST_CHANGE);
    else
        StringCchCopyW(szVerdict, 128, Say(words[verdict]));
    TellPose(Say(name), szValues, WindowWord(pose->Y), szVerdict);
}

// A setting or a command on a line of its own, whole, so that it can be
// copied as it is.
void ShowCommand(LPCWSTR format, ...)
{
    WCHAR command[TEXT_LIMIT];
    command[0] = L' ';
    va_list args;
    va_start(args, format);
    StringCchVPrintfW(command + 1, TEXT_LIMIT - 1, format, args);
    va_end(args);
    Console->Report(L"", command);
}

// How the user keeps the setting: the launcher's settings file where it named
// one, else the shell's profile and the prefix's environment (under Wine in
// the user's own prefix, the command names it).
void AdviseKeepingOnLinux(LPCWSTR szAxes)
{
    WCHAR settings[MAX_PATH], prefix[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(SETTINGS_FILE_VARIABLE, settings, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        if (SafeInACommand(settings)) {
            Find(L"", MSG_TILT_KEEP_SETTINGS_FILE);
            ShowCommand(L"%s", settings);
        } else {
            Find(L"", MSG_TILT_KEEP_SETTINGS_FILE_UNNAMED);
        }
        ShowCommand(L"%s=%s", BRIDGE_AXES_VARIABLE, szAxes);
        Find(L"", MSG_TILT_KEEP_OFFERED);
        return;
    }
    Find(L"", MSG_TILT_KEEP_DEBIAN);
    ShowCommand(L"export %s=%s", BRIDGE_AXES_VARIABLE, szAxes);
    Find(L"", MSG_TILT_KEEP_PREFIX);
    length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    if (length > 0 && length < MAX_PATH && SafeInACommand(prefix))
        ShowCommand(L"WINEPREFIX='%s' wine reg add \"HKCU\\Environment\" /v %s /d %s /f", prefix,
                    BRIDGE_AXES_VARIABLE, szAxes);
    else
        ShowCommand(L"wine reg add \"HKCU\\Environment\" /v %s /d %s /f", BRIDGE_AXES_VARIABLE, szAxes);
}

// The setting that corrects the axes, and how to keep it.
CheckExit AdviseSetting(const BridgeAxes *correction, const BridgeWords *bridge)
{
    if (bridge->Kind != LIBRARY_BRIDGE_LINUX && bridge->Kind != LIBRARY_BRIDGE_WINDOWS) {
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_FIX_OTHER);
        return CHECK_AXES_WRONG;
    }
    if (!bridge->AxesKnown) {
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_AXES_UNKNOWN, BRIDGE_AXES_VARIABLE);
        return CHECK_AXES_WRONG;
    }
    WCHAR szAxes[BRIDGE_AXES_TEXT_LENGTH];
    FormatBridgeAxes(correction, szAxes, BRIDGE_AXES_TEXT_LENGTH);
    NoteResultSetting(BRIDGE_AXES_VARIABLE, szAxes);
    Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_TILT_FIX_SETTING, BRIDGE_AXES_VARIABLE);
    ShowCommand(L"%s=%s", BRIDGE_AXES_VARIABLE, szAxes);
    if (bridge->Kind == LIBRARY_BRIDGE_LINUX) {
        AdviseKeepingOnLinux(szAxes);
    } else {
        Find(L"", MSG_TILT_KEEP_WINDOWS);
        ShowCommand(L"setx %s %s", BRIDGE_AXES_VARIABLE, szAxes);
    }
    return CHECK_AXES_WRONG;
}

// A sensor that does not lie flat: where it is, that the side tilt was judged
// alone, and how the front-back axis is read right.
void ReportNotFlat(const TiltPose *level, BOOL inTheDisplay)
{
    BOOL onX = level->X <= -TILT_HALF_G || level->X >= TILT_HALF_G;
    WCHAR szAxis[2] = {onX ? L'x' : L'y', L'\0'};
    Find(Say(MSG_LABEL_NOTE), inTheDisplay ? MSG_TILT_IN_THE_DISPLAY : MSG_TILT_NOT_FLAT, szAxis,
         onX ? level->X : level->Y);
    Find(Say(MSG_LABEL_NOTE), MSG_TILT_NOT_FLAT_FRONT, BRIDGE_AXES_VARIABLE);
}

CheckExit JudgeAndAdvise(const TiltPose poses[3], const BridgeWords *bridge)
{
    TiltJudgement judgement;
    JudgeTilts(&poses[0], &poses[1], &poses[2], &bridge->Axes, &judgement);

    Console->Write(L"\n");
    WCHAR szLevel[64];
    StringCchPrintfW(szLevel, 64, L"x %+ld, y %+ld", poses[0].X, poses[0].Y);
    BOOL offCentre = TiltMovesWindow(poses[0].Y);
    TellPose(Say(MSG_TILT_POSE_LEVEL), szLevel, WindowWord(poses[0].Y),
             Say(!poses[0].Settled ? MSG_TILT_VERDICT_UNSETTLED
                                   : offCentre ? MSG_TILT_VERDICT_OFF_CENTRE : MSG_TILT_VERDICT_CENTRED));
    ReportTilt(MSG_TILT_POSE_SIDE, &poses[1], judgement.Side, 1);
    ReportTilt(MSG_TILT_POSE_FRONT, &poses[2], judgement.Front, 0);
    Console->Write(L"\n");
    if (poses[0].Settled && offCentre)
        Find(Say(MSG_LABEL_NOTE), MSG_TILT_OFF_CENTRE_NOTE, poses[0].Y);
    if (!judgement.Flat)
        ReportNotFlat(&poses[0], bridge->Location == LOCATION_DISPLAY);

    if (judgement.Side == TILT_RIGHT && (judgement.Front == TILT_RIGHT || judgement.Front == TILT_NOT_JUDGED)) {
        Find(Say(MSG_LABEL_OK), judgement.Flat ? MSG_TILT_ALL_RIGHT : MSG_TILT_SIDE_RIGHT);
        return CHECK_WORKS;
    }
    if (!Seen(judgement.Side) || (judgement.Flat && !Seen(judgement.Front))) {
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
    return AdviseSetting(&judgement.Correction, bridge);
}

} // namespace

CheckExit RunTiltCheck(const TiltConsole *console)
{
    Console = console;
    Fault = CHECK_WORKS;
    Calls = 0;

    // The first call, as the program's: its zero-g references calibrate the
    // rest, or nothing does when it gives no sample.
    SensorRecord first;
    BOOL overran;
    LONG result = Console->Sample(&first, &overran);
    Calls++;
    if (overran) {
        Find(Say(MSG_LABEL_PROBLEM), MSG_OVERRUNS, 1, Calls);
        Find(Say(MSG_LABEL_WHAT_TO_DO), MSG_OVERRUNS_ADVICE);
        return CHECK_WRITES_PAST_RECORD;
    }
    if (result == 0)
        ZeroMemory(&first, sizeof(first));

    // Asked after that call, when a bridge has opened its source and read its axes.
    const BridgeWords *described = Console->Describe();
    BridgeWords bridge;
    if (described != NULL)
        bridge = *described;
    else
        ReadBridgeWords(NULL, &bridge);
    NoteResultDescription(&bridge);

    Console->Write(L"\n");
    Find(L"", MSG_TILT_INTRO);
    if (bridge.Kind == LIBRARY_BRIDGE_LINUX || bridge.Kind == LIBRARY_BRIDGE_WINDOWS) {
        // Its name, its source and its axes.
        WCHAR szAxes[BRIDGE_AXES_TEXT_LENGTH], szBridge[TEXT_LIMIT];
        FormatBridgeAxes(&bridge.Axes, szAxes, BRIDGE_AXES_TEXT_LENGTH);
        StringCchPrintfW(szBridge, TEXT_LIMIT, L"%s; %s%s; %s%s", bridge.Name, BRIDGE_LINE_SOURCE, bridge.Source,
                         BRIDGE_LINE_AXES, bridge.AxesKnown ? szAxes : L"?");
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
        WaitForEnter(&first);
        if (Fault != CHECK_WORKS)
            return Fault;
        CheckExit code = HoldPose(&first, &poses[i]);
        if (code != CHECK_WORKS)
            return code;
    }
    return JudgeAndAdvise(poses, &bridge);
}
