// Fuzzes the receive decoders of the CYRF6936 and A7105 protocols directly (AFHDS-2A bind
// answers and telemetry, Hubsan telemetry, J6Pro bind answers): the first byte picks the
// decoder, the rest is the frame as read from the chip, of any length.
#include "protocol/common/rx_frames.h"
#include "telemetry.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::span<const u8> frame(data + 1, size - 1);
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
    switch (data[0] % 4) {
    case 0: {
        u8 rxid[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        const RxBindAnswer a = RXFRAME_Afhds2aBindAnswer(frame, rxid);
        // A refused frame leaves the id alone.
        if (a == RXBIND_NONE && (rxid[0] != 0xEE || rxid[3] != 0xEE))
            abort();
        break;
    }
    case 1: {
        const int n = RXFRAME_Afhds2aTelemetry(frame);
        if (n > 7 || (n < 0 && frame.size() >= RXFRAME_AFHDS2A_LEN))
            abort();
        if (n <= 0 && (Telemetry.updated[0] | Telemetry.updated[1] | Telemetry.updated[2]))
            abort();  // nothing stored, nothing marked
        break;
    }
    case 2:
        if (RXFRAME_HubsanTelemetry(frame) == 0 && Telemetry.updated[0])
            abort();
        break;
    default: {
        static const u8 id[6] = {0x5A, 0x13, 0xC7, 0x02, 0x9E, 0x41};
        if (RXFRAME_J6ProBindAnswer(frame, id) && frame.size() != RXFRAME_J6PRO_BIND_LEN)
            abort();
        break;
    }
    }
    return 0;
}
