// Fuzzes the XN297 toy protocols: any stored format and option values, channel values far
// beyond full scale, and arbitrary frames with arbitrary reported lengths delivered while a
// module listens (the CX10 Blue-A handshake), on the nRF24L01 simulator.
#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "test_platform.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (size < 4 + 2 * OUTPUT_CHANNEL_COUNT)
        return 0;
    CLOCK_StopTimer();
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    tp::reset();
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    CONFIG_ClearModelRecord(&Model);
    sim::fit(NRF24L01);

    const Protocols targets[] = {PROTOCOL_CX10,  PROTOCOL_MJXQ, PROTOCOL_MT99XX, PROTOCOL_H8_3D,
                                 PROTOCOL_CG023, PROTOCOL_Q303, PROTOCOL_HONTAI};
    Model.protocol = targets[data[0] % 7];
    Model.proto_opts[0] = (s8)data[1];  // formats beyond the list too
    Model.proto_opts[1] = (s8)data[2];
    Model.num_channels = data[3];
    Model.fixed_id = (u32)data[1] << 8 | data[2];
    size_t pos = 4;
    for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++, pos += 2)
        Channels[ch] = (s16)(data[pos] | data[pos + 1] << 8) * 2;
    PROTOCOL_Init(1);

    // The rest: frames of [length][reported length][bytes...], one every 3 s of virtual time.
    int frames = 0;
    while (pos + 2 <= size && frames < 32) {
        const size_t len = data[pos] % 40;
        const int reported = data[pos + 1] < 0xF0 ? data[pos + 1] : -1;
        pos += 2;
        const size_t n = len < size - pos ? len : size - pos;
        sim::queue_rx(NRF24L01, std::vector<u8>(data + pos, data + pos + n), reported);
        pos += n;
        frames++;
        tp::advance_ms(3000);
    }
    tp::advance_ms(10000);
    PROTOCOL_DeInit();
    CLOCK_StopTimer();
    return 0;
}
