// Fuzz target: a device's list of available rates as any text (before a 0x01
// byte), and the rounds of axis reads driven by the bytes after it.
#include "bridge_source.h"
#include "slow_devices.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t split = all.find('\x01');
    std::string available = all.substr(0, split);
    std::string reads = split == std::string::npos ? std::string() : all.substr(split + 1);

    double rate = -1.0;
    if (ChooseRaisedRate(available.c_str(), BRIDGE_LOWEST_RATE_HZ, &rate)) {
        if (!(rate > 0.0) || !isfinite(rate))
            abort();
        BridgeAdvice advice;
        FormatRateAdvice(DeviceRateFrom(rate) % BRIDGE_LOWEST_RATE_HZ, L"/sys/bus/iio/devices/iio:device0/x", rate,
                         &advice);
        if (advice.Key == NULL || advice.Sentence[0] == L'\0')
            abort();
    } else if (rate != -1.0) {
        abort();
    }

    // Each byte: the low bit says whether the read waited; a reading never
    // reads more axes than there are, and after the first every axis has a value.
    AxisRound round;
    int count = reads.empty() ? 3 : 1 + static_cast<uint8_t>(reads[0]) % 3;
    StartAxisRounds(&round, count);
    int axis = FirstAxisOfReading(&round);
    int inReading = 0;
    int readings = 0;
    for (size_t i = 1; i < reads.size(); i++) {
        if (axis < 0 || axis >= count || ++inReading > count)
            abort();
        axis = NextAxisOfReading(&round, axis, reads[i] & 1);
        if (axis < 0) {
            readings++;
            if (round.Known != (1u << count) - 1)
                abort();
            axis = FirstAxisOfReading(&round);
            inReading = 0;
        }
    }
    return 0;
}
