// The floor of the Linux bridge's sampler: the CPU that one Sleep and wake-up
// of a bare thread costs under Wine, which every reading at the device's rate pays.
#include "bench_support.h"

#include <stdio.h>
#include <stdlib.h>

// Nanoseconds this thread has run, as Linux counts them; -1 outside Wine.
static double RunNanoseconds(void)
{
    HANDLE file = CreateFileW(L"\\\\?\\unix\\proc\\thread-self\\schedstat", GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return -1.0;
    char text[128];
    DWORD got = 0;
    BOOL read = ReadFile(file, text, sizeof(text) - 1, &got, NULL);
    CloseHandle(file);
    if (!read)
        return -1.0;
    text[got] = '\0';
    return atof(text);
}

// Prints the median microseconds of CPU per wake-up over 11 batches of 50
// sleeps of 20 ms (the sampler's period at 50 readings a second).
int main(void)
{
    const int BATCHES = 11;
    const int SLEEPS = 50;
    double perWake[BATCHES];
    for (int batch = 0; batch < BATCHES; batch++) {
        double start = RunNanoseconds();
        for (int i = 0; i < SLEEPS; i++)
            Sleep(20);
        double end = RunNanoseconds();
        if (start < 0.0 || end < 0.0)
            return 1;
        perWake[batch] = (end - start) / 1000.0 / SLEEPS;
    }
    printf("%.1f\n", Median(perWake, BATCHES));
    return 0;
}
