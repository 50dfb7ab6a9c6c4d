// The sensor check's texts in English, by key; the Japanese table holds the
// same keys, each text taking the same arguments in the same order.
#include "messages.h"

#include "../bridges/common/bridge_advice.h"

namespace {

// Holds the English wording of the check as rows of key and text, which FindMessage searches by
// key, so a row's place does not matter. Many texts are printf formats: their placeholders must
// match in type and order what the code that prints them passes, and the compiler cannot check
// this, because the format arrives through Say. MSG_PROGRESS, for one, takes five unsigned longs
// and then a string, and a literal percent sign is written %%. The advice and chip rows mostly
// take their wording from macros in bridge_advice.h, so a change there changes the text here.
const Message TEXTS[] = {
    {MSG_LABEL_PROBLEM, L"PROBLEM"},
    {MSG_LABEL_OK, L"ok"},
    {MSG_LABEL_NOTE, L"note"},
    {MSG_LABEL_WHAT_TO_DO, L"what to do"},
    {MSG_LABEL_BRIDGE, L"bridge"},
    {MSG_LABEL_TRACE, L"trace"},

    {MSG_EXIT_WORKS, L"the sensor works"},
    {MSG_EXIT_TRACE_NOT_WRITTEN, L"the trace file could not be written"},
    {MSG_EXIT_BAD_ARGUMENTS, L"bad arguments"},
    {MSG_EXIT_NO_LIBRARY, L"no library file at the path"},
    {MSG_EXIT_NOT_32BIT_DLL, L"the file is not a 32-bit DLL"},
    {MSG_EXIT_DOES_NOT_LOAD, L"Windows does not load the library"},
    {MSG_EXIT_NO_EXPORT, L"the library lacks the export %s"},
    {MSG_EXIT_NO_SAMPLES, L"every call returned 0: no samples"},
    {MSG_EXIT_WRITES_PAST_RECORD, L"the library writes past the 20-byte record"},
    {MSG_EXIT_FROZEN, L"the readings are frozen"},
    {MSG_EXIT_ZERO_G, L"the zero-g references are implausible"},
    {MSG_EXIT_TEMPERATURE, L"the temperature is implausible"},
    {MSG_EXIT_OFF_CENTRE, L"at rest, calibrated y is beyond the dead zone"},
    {MSG_EXIT_HANGS, L"a call into the library does not return"},
    {MSG_EXIT_CRASHES, L"the library crashes"},

    {MSG_USAGE, L"Usage: %s [--seconds N] [--record FILE] [--overwrite] [--lang %s]\n"
                L"       %s --describe\n"
                L"       %s --tilt\n"
                L"       %s --help\n\n"
                L"Loads %s as TAMBRILO does and says what it\n"
                L"finds, then samples it 10 times a second for N seconds (%lu unless given;\n"
                L"1 to %lu) and judges the readings.\n\n"
                L"  --seconds N     sample for N seconds\n"
                L"%s"
                L"  --overwrite     let --record replace a FILE that is there\n"
                L"  --describe      call the library once, as TAMBRILO does first, and print\n"
                L"                  a bridge's own description instead of sampling\n"
                L"  --tilt          check the axes by hand: hold the machine level, then lower\n"
                L"                  its right side, then its front edge; says which way the\n"
                L"                  window would slide, and the setting that corrects it\n"
                L"  --lang %s    speak this language (unless given, the one of Windows'\n"
                L"                  display)\n"
                L"%s\n"
                L"Exit codes (the lowest that applies):\n"},
    {MSG_USAGE_RESULT, L"  --result FILE   also write the result to FILE for a launcher, one\n"
                       L"                  name=value line each (exit, outcome, advice, ...); with\n"
                       L"                  any of the forms above\n"},
    {MSG_USAGE_RECORD_IN_A_TREE, L"  --record FILE   write every sample to FILE, a CSV trace that the\n"
                                 L"                  simulated sensor replays (TAMBRILO_SENSOR_REPLAY=FILE)\n"
                                 L"                  and tools/plot_trace.py draws; a FILE that is there\n"
                                 L"                  already is refused (exit code 2)\n"},
    {MSG_USAGE_RECORD, L"  --record FILE   write every sample to FILE, a CSV trace of the readings\n"
                       L"                  to send with a report; a FILE that is there already is\n"
                       L"                  refused (exit code 2)\n"},
    {MSG_BAD_SECONDS, L"%s: --seconds takes a whole number from 1 to %lu, not \"%s\"\n\n"},
    {MSG_BAD_LANGUAGE, L"%s: --lang takes %s, not \"%s\"\n\n"},
    {MSG_VALUE_MISSING, L"%s: a value is missing after \"%s\"\n\n"},
    {MSG_UNKNOWN_ARGUMENT, L"%s: unknown argument \"%s\"\n\n"},

    {MSG_CONSOLE_TITLE, L"TAMBRILO sensor check"},
    {MSG_HEADER, L"TAMBRILO sensor check of %s\n\n"},
    {MSG_HEADER_ON_64BIT, L"TAMBRILO sensor check of %s\n(on this 64-bit Windows, the file %s)\n\n"},
    {MSG_PATH_ON_64BIT, L"%s (on this 64-bit Windows, the file %s)"},
    {MSG_BRIDGE_BESIDE, L"%s, a TAMBRILO bridge, sits beside this check in %s. To use it, run this command in "
                        L"that folder at a Command Prompt started as administrator:\n    copy %s %s"},
    {MSG_RESULT, L"\nResult: %s (exit code %d).\n"},
    {MSG_RESULT_NOT_WRITTEN, L"The result file %s cannot be written: \"%s\" (error %lu)."},
    {MSG_PRESS_A_KEY, L"\nPress a key to close this window.\n"},
    {MSG_NO_SYSTEM_TEXT, L"(the system has no text for it)"},
    {MSG_WINDOWS_ANSWERS, L"Windows answers TAMBRILO's request for it with \"%s\" (error %lu), which TAMBRILO "
                          L"shows; it takes no samples."},

    {MSG_IN_START_UP, L"start-up (LoadLibraryW)"},
    {MSG_IN_RELEASE, L"release (FreeLibrary)"},
    {MSG_IN_DESCRIPTION, L"description (%s)"},
    {MSG_IN_SAMPLE_CALL, L"sample call (%s)"},
    {MSG_HANGS, L"The library's %s has not returned after %lu s. TAMBRILO calls it on its only thread, so its "
                L"window would freeze."},
    {MSG_HANGS_ADVICE, L"The sensor or its driver does not answer: check in Device Manager that both are there and "
                       L"working, or install the library that matches this machine."},
    {MSG_HANGS_ADVICE_BRIDGE, L"The source that the bridge reads (named above) does not answer: check that its "
                              L"driver runs, and report it with this output if it does."},
    {MSG_HANGS_ADVICE_LINUX, L"A file under /sys that the bridge reads does not answer, so the driver is stuck: "
                             L"as root, reload its module (modprobe -r, then modprobe), or restart the machine."},
    {MSG_CRASHES, L"The library crashed in its %s (exception 0x%08lX at address %p). TAMBRILO would crash the "
                  L"same way."},
    {MSG_CRASHES_ADVICE, L"Install the library that matches this machine and TAMBRILO's 20-byte record; for a "
                         L"bridge, report the crash with this output."},

    {MSG_CRASHES_ADVICE_BRIDGE, L"A bridge must not crash, whatever its source does: report the crash with this "
                                L"output."},
    {MSG_DESCRIPTION_OVERRUN, L"It wrote past the end of the %lu characters that it was given for its "
                              L"description."},

    {MSG_SOME_64BIT_PROCESSOR, L"a 64-bit processor"},
    {MSG_NO_NATIVE_LIBRARY_EITHER, L"This is 64-bit Windows: when a 32-bit program such as TAMBRILO opens %s, "
                                   L"Windows opens the file of that name in %s\\SysWOW64 instead. The 64-bit "
                                   L"%s\\System32 holds no Sensor.DLL either."},
    {MSG_NATIVE_LIBRARY_INSTEAD, L"A Sensor.DLL%s sits in %s\\System32, the 64-bit system folder, instead. On "
                                 L"64-bit Windows a 32-bit program such as TAMBRILO sees %s\\SysWOW64 under the "
                                 L"name system32."},
    {MSG_A_64BIT_ONE, L" (a 64-bit one)"},
    {MSG_A_32BIT_ONE, L" (a 32-bit one)"},
    {MSG_NATIVE_LIBRARY_ADVICE, L"Put the sensor's 32-bit Sensor.DLL in %s\\SysWOW64, where TAMBRILO sees it as "
                                L"the Sensor.DLL in system32."},

    {MSG_NO_FILE, L"There is no file at %s."},
    {MSG_NO_FILE_ADVICE, L"Install the sensor's 32-bit Sensor.DLL, or a TAMBRILO bridge, at exactly %s: TAMBRILO "
                         L"looks for it nowhere else."},
    {MSG_FILE_UNREADABLE, L"The file at %s cannot be read here: \"%s\" (error %lu). Loading it is tried all the "
                          L"same."},
    {MSG_FILE_EMPTY, L"The file at %s is empty (0 bytes)."},
    {MSG_FILE_NOT_PE, L"The file at %s (%lu bytes) is not a Windows program file at all: it lacks the MZ and PE "
                      L"headers that every DLL begins with (its first bytes are %s)."},
    {MSG_FILE_NOT_PE_ADVICE, L"The file is damaged, or something else renamed. Replace it with the sensor's 32-bit "
                             L"Sensor.DLL or a TAMBRILO bridge."},
    {MSG_FILE_64BIT, L"The file at %s is a 64-bit DLL (for %s). TAMBRILO is a 32-bit program, and a 32-bit program "
                     L"can load only a 32-bit DLL."},
    {MSG_FILE_64BIT_ADVICE, L"Install the 32-bit (x86) build of the library instead. On 64-bit Windows it belongs "
                            L"in C:\\Windows\\SysWOW64, the folder a 32-bit program sees as system32."},
    {MSG_FILE_OTHER_MACHINE, L"The file at %s is built for another processor (machine 0x%04X), not for x86."},
    {MSG_FILE_OTHER_MACHINE_ADVICE, L"Install the 32-bit x86 build of the library."},
    {MSG_FILE_NOT_DLL, L"The file at %s is a 32-bit program (an .exe renamed), not a DLL."},
    {MSG_FILE_NOT_DLL_ADVICE, L"Replace it with the sensor's 32-bit Sensor.DLL or a TAMBRILO bridge."},
    {MSG_FILE_OK, L"The file is there: %s bytes, a 32-bit DLL."},
    {MSG_FILE_IMPLAUSIBLE, L"The file at %s is not a plausible sensor library: %s %s. The check does not load it."},
    {MSG_PART_BYTES, L"bytes"},
    {MSG_PART_SECTIONS, L"sections"},
    {MSG_PART_IMPORTED_DLLS, L"imported DLLs"},
    {MSG_PART_EXPORTED_NAMES, L"exported names"},

    {MSG_DOES_NOT_LOAD, L"Windows does not load the library: \"%s\" (error %lu), which TAMBRILO shows; it takes no "
                        L"samples."},
    {MSG_NEEDS_MISSING_DLLS, L"It needs %s, which Windows does not find."},
    {MSG_MISSING_DLL_ADVICE, L"A DLL that the library needs is missing: reinstall the library with everything it "
                             L"came with (a runtime it names above belongs beside it in the system folder)."},
    {MSG_START_UP_ADVICE, L"The library's own start-up failed or it is damaged: reinstall it, and check in Device "
                          L"Manager that its sensor and driver are there."},
    {MSG_AND_MORE, L", and more"},

    {MSG_NO_EXPORT, L"Windows loads the library, but it has no export named %s: \"%s\" (error %lu), which TAMBRILO "
                    L"shows; it takes no samples."},
    {MSG_DECORATED_EXPORT, L"It exports %s instead: the same function under the decorated name that a compiler "
                           L"gives a __stdcall function, which Windows does not match to the plain name."},
    {MSG_DECORATED_EXPORT_ADVICE, L"Rebuild the library so that it exports the plain name: with a .def file "
                                  L"(EXPORTS %s) or, with MSVC, /EXPORT:%s=_%s@4."},
    {MSG_NEAR_EXPORT, L"It exports %s, which is close but not the same: Windows matches export names exactly, case "
                      L"included."},
    {MSG_NEAR_EXPORT_ADVICE, L"Rebuild it to export exactly %s, or install the sensor's own Sensor.DLL."},
    {MSG_EXPORTS_DAMAGED, L"Its export directory is damaged."},
    {MSG_NO_EXPORTS, L"It exports no names at all."},
    {MSG_EXPORT_LIST, L"Its %lu exports are: %s."},
    {MSG_NOT_SENSOR_LIBRARY_ADVICE, L"This is not the sensor's library, or a damaged build of it. Install the "
                                    L"sensor's 32-bit Sensor.DLL, or a TAMBRILO bridge, at %s."},
    {MSG_LOADS, L"Windows loads it, and it exports %s."},

    {MSG_DESCRIBES_ITSELF, L"It describes itself:"},
    {MSG_DESCRIBES_AFTER_SAMPLING, L"After sampling it says:"},
    {MSG_FIRST_CALL_SAMPLED, L"The first call gave a sample."},
    {MSG_FIRST_CALL_RETURNED_0, L"The first call returned 0: no sample, and TAMBRILO's window stays blank."},

    {MSG_TRACE_CANNOT_BE_WRITTEN, L"The trace %s cannot be written: \"%s\" (error %lu)."},
    {MSG_TRACE_FOLDER_ADVICE, L"Name a file in a folder that exists and that you may write to."},
    {MSG_TRACE_DISK_ADVICE, L"Make room on the disk that holds the trace, or record it to another one."},
    {MSG_TRACE_WRITE_FAILED, L"Writing the trace failed after %lu samples: \"%s\" (error %lu). The trace keeps "
                             L"those samples, every line whole; sampling goes on."},
    {MSG_RECORD_IS_A_FOLDER, L"%s: %s is a folder; --record takes the name of a file for the trace.\n"},
    {MSG_RECORD_IS_THERE, L"%s: %s is there already, and --record does not replace a file; name another "
                          L"file, or add --overwrite to replace it with the trace.\n"},
    {MSG_TRACE_WRITTEN, L"%lu samples written to %s."},

    {MSG_SAMPLING, L"\nSampling 10 times a second for %lu s%s:\n"},
    {MSG_SAMPLING_RECORDED, L", recording the trace"},
    {MSG_PROGRESS, L"  %lu.%lu s: %lu of %lu calls, %lu returned 0, %s"},
    {MSG_NO_SAMPLE_YET, L"no sample yet"},

    {MSG_STATISTICS_CALLS, L"\n%lu calls"},
    {MSG_STATISTICS_RATE, L" in %lu.%lu s: %lu.%lu calls/s"},
    {MSG_STATISTICS_ZERO_RESULTS, L"; %lu returned 0 (%lu.%lu %%).\n"},
    {MSG_COLUMN_FIELD, L"field"},
    {MSG_COLUMN_MIN, L"min"},
    {MSG_COLUMN_MAX, L"max"},
    {MSG_COLUMN_MEAN, L"mean"},
    {MSG_COLUMN_SPREAD, L"spread"},
    {MSG_CALIBRATED_X, L"calibrated x"},
    {MSG_CALIBRATED_Y, L"calibrated y"},
    {MSG_CALIBRATED_NOTE, L"(calibrated: averaged minus the first sample's zero-g, as TAMBRILO shows it)\n\n"},

    {MSG_OVERRUNS, L"In %lu of %lu calls the library wrote past the 20-byte record it was given. TAMBRILO keeps "
                   L"that record among its own data, which such a library overwrites."},
    {MSG_OVERRUNS_ADVICE, L"The library expects another record layout: install the one that fills TAMBRILO's "
                          L"20-byte record, or fix the bridge."},
    {MSG_NO_SAMPLES, L"Every one of the %lu calls returned 0: the library is there but gives no readings, and "
                     L"TAMBRILO's window stays blank."},
    {MSG_NO_SAMPLES_ADVICE, L"Check in Device Manager that the sensor is there and its driver or service runs; a "
                            L"TAMBRILO bridge's description above says which source it reads."},
    {MSG_NO_SAMPLES_ADVICE_LINUX, L"Check that the accelerometer's driver is loaded (lsmod) and that this user may "
                                  L"read its files under /sys; the description above names where the bridge "
                                  L"looked."},
    {MSG_FROZEN, L"Not one field changed over %lu samples, not even the raw values, which a live sensor's noise "
                 L"always moves: the library returns a fixed record."},
    {MSG_FROZEN_ADVICE, L"Check that the sensor's driver runs and updates its readings; a bridge may read a source "
                        L"that has stopped. Tilting the machine during the check must move them."},
    {MSG_FROZEN_ADVICE_BRIDGE, L"The source that the bridge reads (named above) has stopped: check that its "
                               L"driver runs. Tilting the machine during the check must move the readings."},
    {MSG_FROZEN_ADVICE_LINUX, L"The driver's files under /sys have stopped changing: read the source's file named "
                              L"above twice, tilting the machine in between; if it stays the same, reload the "
                              L"driver's module as root (modprobe -r, then modprobe)."},
    {MSG_READINGS_CHANGE, L"The readings change from sample to sample."},
    {MSG_STAYED_STILL, L"The readings did not change: the machine stayed still. This source holds its readings at "
                       L"rest, or its noise is finer than one count of the record, so %lu samples alike are no "
                       L"fault."},
    {MSG_RANGE, L"%ld..%ld"},
    {MSG_ZERO_G_OUTSIDE, L"The zero-g references (X %s, Y %s) lie outside %ld..%ld, the middle of the "
                         L"sensor's range where it reads at rest. TAMBRILO subtracts them, so its calibrated x and "
                         L"y will be far off."},
    {MSG_ZERO_G_ADVICE, L"Recalibrate the sensor with its own utility; for a bridge, check how it scales its source "
                        L"to the sensor's 10-bit range."},
    {MSG_ZERO_G_ADVICE_BRIDGE, L"The bridge scales its source to the sensor's 10-bit range: check the source named "
                               L"above, and report it with this output."},
    {MSG_ZERO_G_WITHIN, L"The zero-g references (X %s, Y %s) lie within %ld..%ld."},
    {MSG_TEMPERATURE_OUTSIDE, L"The temperature reads %s C, outside %ld..%ld C: the field is not filled, or "
                              L"the record's layout is not the one TAMBRILO reads."},
    {MSG_TEMPERATURE_ADVICE, L"Install the sensor's own library for this machine; for a bridge, check its "
                             L"temperature source."},
    {MSG_TEMPERATURE_ADVICE_BRIDGE, L"The bridge passes on its source's temperature as it reads it: check the "
                                    L"source named above, and report it with this output."},
    {MSG_TEMPERATURE_ADVICE_LINUX, L"The Linux bridge passes on the driver's temperature as it reads it: compare it "
                                   L"with the driver's own file under /sys (for hdaps, temp1), and report it with "
                                   L"this output."},
    {MSG_TEMPERATURE_WITHIN, L"The temperature reads %s C, within %ld..%ld C."},
    {MSG_NO_TEMPERATURE, L"No temperature: this sensor has none, and the record's field stays 0."},
    {MSG_OFF_CENTRE, L"The machine was at rest (averaged X and Y spread %.2f and %.2f), yet calibrated y averaged "
                     L"%+.1f, beyond the dead zone (|y| < %ld): TAMBRILO's window would keep sliding %s on its "
                     L"own."},
    {MSG_TO_THE_RIGHT, L"right"},
    {MSG_TO_THE_LEFT, L"left"},
    {MSG_OFF_CENTRE_ADVICE, L"Start TAMBRILO (and this check) with the machine level and still: both calibrate on "
                            L"the first sample. If it was level, the sensor's zero-g Y does not match its level "
                            L"reading: recalibrate it."},
    {MSG_CENTRED, L"At rest, calibrated y averaged %+.1f: inside the dead zone, so the window stays put."},
    {MSG_MOVED, L"The machine moved during the check (averaged Y spread %.1f), so its rest position is not judged; "
                L"check again with the machine still to judge it."},
    // sensorcheck --tilt
    {MSG_EXIT_AXES_WRONG, L"--tilt: the axes are reversed or swapped"},
    {MSG_EXIT_TILT_UNSEEN, L"--tilt: no clear tilt was seen"},
    {MSG_TILT_NEEDS_CONSOLE, L"%s: --tilt asks you to tilt the machine and press Enter at each step, so it "
                             L"needs a console to read the key from, and its input is a pipe or a file. Run it in a "
                             L"Command Prompt window or a terminal.\n"},
    {MSG_TILT_ALONE, L"%s: --tilt goes only with --lang and --result, not \"%s\"\n\n"},
    {MSG_TILT_INTRO, L"Tilt check. TAMBRILO slides its window by the calibrated y, to the right when y is "
                     L"positive; x moves nothing. So y must grow when the machine's right side is lower, and x "
                     L"when its front edge is lower. At each step, put the machine in place (its readings show as it "
                     L"moves), press Enter, and hold it still until the readings settle; Ctrl+C ends the check."},
    {MSG_TILT_PROMPT_LEVEL, L"Put the machine on a level surface, such as a table, and keep it still. Then press "
                            L"Enter."},
    {MSG_TILT_PROMPT_SIDE, L"Lower the machine's right side: raise its left side by about a hand's width (5 to "
                           L"10 cm) and hold it there. Then press Enter."},
    {MSG_TILT_PROMPT_FRONT, L"Put it level again, then lower its front edge (the side nearest you): raise its back "
                            L"by about a hand's width and hold it there. Then press Enter."},
    {MSG_TILT_NOW, L"now: x %+ld, y %+ld"},
    {MSG_TILT_SETTLING, L"waiting for the readings to settle: x %+ld, y %+ld"},
    {MSG_TILT_SETTLED, L"settled: x %+ld, y %+ld"},
    {MSG_TILT_NOT_SETTLED, L"the readings did not settle within %lu s (last: x %+ld, y %+ld)\n"},
    {MSG_TILT_NO_SAMPLES, L"Every call returned 0 for %lu s: there are no readings to judge the tilt by."},
    {MSG_TILT_NO_SAMPLES_ADVICE, L"Run sensorcheck without --tilt: it says why the library gives no readings and "
                                 L"what to do."},
    {MSG_TILT_POSE_LEVEL, L"level"},
    {MSG_TILT_POSE_SIDE, L"right side lower"},
    {MSG_TILT_POSE_FRONT, L"front edge lower"},
    {MSG_TILT_LINE, L"%s: %s, %s \x2014 %s\n"},
    {MSG_TILT_WINDOW_STAYS, L"the window stays put"},
    {MSG_TILT_WINDOW_RIGHT, L"the window slides right"},
    {MSG_TILT_WINDOW_LEFT, L"the window slides left"},
    {MSG_TILT_VERDICT_RIGHT, L"right"},
    {MSG_TILT_VERDICT_REVERSED, L"reversed"},
    {MSG_TILT_VERDICT_SWAPPED, L"swapped: the tilt reads on %s"},
    {MSG_TILT_VERDICT_TOO_SMALL, L"too small to tell (%ld counts are needed)"},
    {MSG_TILT_VERDICT_UNCLEAR, L"unclear: both axes moved"},
    {MSG_TILT_VERDICT_UNSETTLED, L"not settled"},
    {MSG_TILT_VERDICT_CENTRED, L"centred"},
    {MSG_TILT_VERDICT_OFF_CENTRE, L"off centre"},
    {MSG_TILT_OFF_CENTRE_NOTE, L"Level, y reads %+ld, beyond the dead zone, so the window would slide on its own. "
                               L"TAMBRILO calibrates on its first sample: start it with the machine level and "
                               L"still (sensorcheck without --tilt judges this)."},
    {MSG_TILT_ALL_RIGHT, L"The axes are right: the window slides toward the lower side, and x grows as the front "
                         L"edge goes down."},
    {MSG_TILT_UNSEEN, L"The check could not tell the axes: a tilt was too small, unclear, or did not settle (see "
                      L"above)."},
    {MSG_TILT_UNSEEN_ADVICE, L"Run it again. At each step, raise the side opposite the one to lower by about a "
                             L"hand's width (5 to 10 cm), and rest the machine so that it stays still."},
    {MSG_TILT_SAME_AXIS, L"Both tilts read on %s, so no swap of x and y and no change of sign puts them right. "
                         L"The sensor may read the machine's third axis: a machine that stands upright, or a "
                         L"sensor in the display."},
    {MSG_TILT_SAME_AXIS_ADVICE, L"A TAMBRILO bridge takes the third axis in TAMBRILO_SENSOR_AXES (x,-z for a "
                                L"machine that stands upright), and the Linux bridge an IIO sensor's mount matrix "
                                L"in TAMBRILO_ACCEL_MOUNT_MATRIX: see docs/bridges.md. Another library must be set "
                                L"right in its own settings."},
    {MSG_TILT_SWAPPED, L"The two tilts read on each other's axis: the left-right tilt on x and the front-back tilt "
                       L"on y, so the window would follow the front-back tilt and not the left-right one."},
    {MSG_TILT_SIDE_REVERSED, L"The left-right tilt reads reversed: with the right side lower, y falls, so the "
                             L"window would slide uphill, toward the raised side."},
    {MSG_TILT_FRONT_REVERSED, L"The front-back tilt reads reversed: with the front edge lower, x falls."},
    {MSG_TILT_FIX_OTHER, L"This library is not a TAMBRILO bridge, so nothing in TAMBRILO turns its axes: set them "
                         L"right in the library's own settings (its driver's or its control panel's), then check "
                         L"again."},
    {MSG_TILT_AXES_UNKNOWN, L"The bridge does not say which axes it uses, so the exact setting cannot be worked "
                            L"out; %s in docs/bridges.md says how to set the axes."},
    {MSG_TILT_FIX_SETTING, L"This bridge reads the environment variable %s. Start TAMBRILO with this setting "
                           L"(and run this check with it to see the axes right):"},
    {MSG_TILT_KEEP_DEBIAN, L"To make it last with the Debian package, export it before tambrilo starts, for "
                           L"instance with this line in ~/.profile:"},
    {MSG_TILT_KEEP_PREFIX, L"In a Wine prefix of your own, put it in the prefix's environment, where it holds over "
                           L"the shell's:"},
    {MSG_TILT_KEEP_WINDOWS, L"To make it last, put it in your user environment variables (System Properties, "
                            L"Environment Variables), which programs started afterwards see, or at the Command "
                            L"Prompt:"},

    {MSG_TILT_VERDICT_NOT_JUDGED, L"not judged"},
    {MSG_TILT_SIDE_RIGHT, L"The left-right tilt is right: the window slides toward the lower side."},
    {MSG_TILT_NOT_FLAT, L"Level, %s reads %+ld, half a g or more: the sensor does not lie flat. It sits in the lid (the "
                        L"display), or the machine stands on its edge. TAMBRILO slides its window by y alone, so the "
                        L"check judged the left-right tilt on its own."},
    {MSG_TILT_IN_THE_DISPLAY, L"Level, %s reads %+ld, half a g or more: the sensor does not lie flat, and the bridge says "
                              L"that it sits in the display. TAMBRILO slides its window by y alone, so the check judged "
                              L"the left-right tilt on its own."},
    {MSG_TILT_NOT_FLAT_FRONT, L"For x to follow the front edge, the bridge has to read the axis that points out of the "
                              L"lid: in %s, put z (or -z) in place of the axis that reads gravity, or give an IIO "
                              L"sensor's mount matrix in TAMBRILO_ACCEL_MOUNT_MATRIX (see docs/bridges.md). To check "
                              L"it, run this check again with the setting: level then reads x and y near 0, and x "
                              L"grows as the front edge goes down."},
    {MSG_TILT_KEEP_SETTINGS_FILE, L"To make it last, add the line below to TAMBRILO's settings file, which tambrilo reads at "
                                  L"every start:"},
    {MSG_TILT_KEEP_SETTINGS_FILE_UNNAMED, L"To make it last, add this line to TAMBRILO's settings file (the one that "
                                          L"TAMBRILO_SETTINGS_FILE names), which tambrilo reads at every start:"},
    {MSG_TILT_KEEP_OFFERED, L"Run as tambrilo --tilt, the check ends by offering to save it there."},
    {MSG_ADVICE_WINDOWS_NO_ACCELEROMETER, BRIDGE_ADVICE_TEXT_WINDOWS_NO_ACCELEROMETER},
    {MSG_ADVICE_WINDOWS_NO_SENSOR_API, BRIDGE_ADVICE_TEXT_WINDOWS_NO_SENSOR_API},
    {MSG_ADVICE_WINDOWS_UNDER_WINE, BRIDGE_ADVICE_TEXT_WINDOWS_UNDER_WINE},
    {MSG_ADVICE_WINDOWS_POLICY, BRIDGE_ADVICE_TEXT_WINDOWS_POLICY},
    {MSG_ADVICE_WINDOWS_ACCESS_DENIED, BRIDGE_ADVICE_TEXT_WINDOWS_ACCESS_DENIED},
    {MSG_ADVICE_LINUX_LOAD_MODULE, BRIDGE_ADVICE_TEXT_LINUX_LOAD_MODULE},
    {MSG_ADVICE_LINUX_PERMISSION, BRIDGE_ADVICE_TEXT_LINUX_PERMISSION},
    {MSG_ADVICE_LINUX_RAISE_RATE, BRIDGE_ADVICE_TEXT_LINUX_RAISE_RATE},
    {MSG_ADVICE_MODULE_FOR, BRIDGE_ADVICE_TEXT_MODULE_FOR},
    {MSG_ADVICE_MODULE_APART, BRIDGE_ADVICE_TEXT_MODULE_APART},
    {MSG_CHIPS_HDAPS, BRIDGE_CHIPS_HDAPS},
    {MSG_CHIPS_APPLESMC, BRIDGE_CHIPS_APPLESMC},
    {MSG_CHIPS_HP_ACCEL, BRIDGE_CHIPS_HP_ACCEL},
    {MSG_CHIPS_HID_SENSOR_ACCEL_3D, BRIDGE_CHIPS_HID_SENSOR_ACCEL_3D},
    {MSG_ADVICE_LINUX_PERMISSION_IN_WORDS, L"This user may not read a file of the device, whose name holds characters that a shell "
                                           L"reads as its own, so the check gives no command for it. As root, let every user "
                                           L"read that file (the description above names it), then start TAMBRILO again."},
    {MSG_ADVICE_LINUX_RAISE_RATE_IN_WORDS, L"This device's sampling rate is too low, and the name of its rate file holds "
                                           L"characters that a shell reads as its own, so the check gives no command for it. "
                                           L"Raise the rate as docs/bridges.md says under Slow devices."},
    {MSG_ADVICE_LINUX_DEVICE_BUSY, BRIDGE_ADVICE_TEXT_LINUX_DEVICE_BUSY},
    {MSG_DESCRIPTION_OVERRUN_ADVICE, L"Fix the bridge so that it writes no more of its description than the capacity it "
                                     L"is given, terminator included. TAMBRILO does not read the description, so its "
                                     L"samples do not suffer; but a library that writes past one buffer may write past "
                                     L"others."},
    {MSG_LANGUAGE_OR, L" or "},
};

} // namespace

// The name is what --lang is compared with, and LANG_ENGLISH is what MessageTableFor compares with
// the primary part of a language identifier. The count comes from the array itself, so a new row
// is found without any other change. This table is also where Say looks when the chosen one lacks
// a key, so a key missing here as well comes out as an empty text. A const at namespace scope is
// private to its file in C++ unless declared extern before; the declaration in messages.h does
// that, so the include has to stay.
const MessageTable ENGLISH_MESSAGES = {L"en", LANG_ENGLISH, TEXTS, ARRAYSIZE(TEXTS)};
