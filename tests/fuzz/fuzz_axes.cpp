// Fuzz target: the axis mapping of TAMBRILO_SENSOR_AXES on any UTF-16 text; an
// accepted mapping names two different axes and reads back the same once written.
#include "bridge_axes.h"

#include <stdint.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The variable's text as Windows holds it: 16-bit units, little-endian.
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<WCHAR>(data[i] | data[i + 1] << 8);
    BridgeAxes axes, again;
    if (!ParseBridgeAxes(text.c_str(), &axes))
        return 0;
    for (int i = 0; i < 2; i++)
        if (axes.Source[i] < 0 || axes.Source[i] > 2 || (axes.Sign[i] != 1 && axes.Sign[i] != -1))
            abort();
    WCHAR written[BRIDGE_AXES_TEXT_LENGTH];
    FormatBridgeAxes(&axes, written, BRIDGE_AXES_TEXT_LENGTH);
    if (!ParseBridgeAxes(written, &again) || memcmp(&axes, &again, sizeof(axes)) != 0)
        abort();
    if (BridgeAxesFit(&axes, 3) != TRUE)
        abort();
    return 0;
}
