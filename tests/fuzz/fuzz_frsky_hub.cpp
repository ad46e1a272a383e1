// Fuzzes the FrSky hub decoder: the input is the byte stream itself, fed straight in, with
// the time advanced between records so the discharge integration runs too.
#include <cstring>

#include "protocol/frsky_hub.h"
#include "telemetry.h"
#include "test_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
    FRSKYHUB_Reset();
    tp::set_time_ms(1);
    for (size_t i = 0; i < size; i++) {
        FRSKYHUB_ParseByte(data[i]);
        if (data[i] == 0x5E)
            tp::set_time_ms(tp::now_ms() + data[i - (i ? 1 : 0)] * 1000u);
    }
    // Hostile record values straight in, two bytes of id and value at a time.
    for (size_t i = 0; i + 3 <= size; i += 3)
        FRSKYHUB_ProcessPacket(data[i], (u16)(data[i + 1] | data[i + 2] << 8));
    return 0;
}
