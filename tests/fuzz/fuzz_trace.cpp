// Fuzz target: the trace reader on any file, and on any single line; every
// sample that it accepts is written back and read again unchanged.
#include "trace_format.h"

#include <stdint.h>
#include <string>

namespace {

// The file that each input is written to, made once for the run.
char FileName[64];
WCHAR WideName[64];

void RemoveFile(void)
{
    unlink(FileName);
}

void ExpectRoundTrip(const TraceSample *sample)
{
    char line[TRACE_LINE_LIMIT + 2];
    DWORD length = FormatTraceSample(sample, line, sizeof(line));
    if (length < 2)
        abort();
    line[length - 2] = '\0';  // the line end
    TraceSample again;
    TraceProblem problem;
    if (!ParseTraceSample(line, &again, &problem) || memcmp(&again, sample, sizeof(again)) != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // In memory where the system offers it: a run writes the file for every input.
    const char *folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(FileName, sizeof(FileName), "%s/tambrilo-fuzz-trace-%d.csv", folder, static_cast<int>(getpid()));
    for (size_t i = 0; i < sizeof(FileName); i++)
        WideName[i] = static_cast<unsigned char>(FileName[i]);
    atexit(RemoveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    TraceSample sample;
    TraceProblem problem;
    ParseTraceHeader(text.c_str(), &problem);
    if (ParseTraceSample(text.c_str(), &sample, &problem))
        ExpectRoundTrip(&sample);

    FILE *file = fopen(FileName, "wb");
    if (file == NULL || fwrite(data, 1, size, file) != size || fclose(file) != 0)
        abort();
    Trace trace;
    if (LoadTrace(WideName, &trace, &problem)) {
        for (DWORD i = 0; i < trace.Count; i++) {
            ExpectRoundTrip(&trace.Samples[i]);
            if (i > 0 && trace.Samples[i].Milliseconds < trace.Samples[i - 1].Milliseconds)
                abort();
        }
        for (DWORD elapsed : {0u, 99u, trace.Samples[trace.Count - 1].Milliseconds, MAXDWORD})
            if (TraceSampleAt(&trace, elapsed) >= trace.Count)
                abort();
        FreeTrace(&trace);
    } else if (trace.Count != 0 || trace.Samples != NULL) {
        abort();
    }
    WCHAR description[256];
    DescribeTraceProblem(WideName, &problem, description, 256);
    return 0;
}
