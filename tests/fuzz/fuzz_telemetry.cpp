// Fuzzes the over-the-air decoders: arbitrary frames, with arbitrary reported lengths and
// receive status, are delivered to DEVO, DSM2/DSMX or Bayang running on the chip simulators.
#include "chip_sim.h"
#include "config/records.h"
#include "protocol/interface.h"
#include "test_platform.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (size < 2)
        return 0;
    CLOCK_StopTimer();
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    tp::reset();
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    Transmitter.mode = MODE_2;
    CONFIG_ClearModelRecord(&Model);
    Model.num_channels = data[1];  // hostile too

    struct Target {
        Protocols protocol;
        int chip;
        s16 telemetry_option;
    } const targets[] = {
        {PROTOCOL_DEVO, CYRF6936, 0},
        {PROTOCOL_DSM2, CYRF6936, 1},
        {PROTOCOL_DSMX, CYRF6936, 1},
        {PROTOCOL_BAYANG, NRF24L01, 1},
    };
    const Target &t = targets[data[0] % 4];
    sim::fit(t.chip);
    Model.protocol = t.protocol;
    Model.proto_opts[0] = t.telemetry_option;
    PROTOCOL_Init(1);

    // The rest: frames of [length][reported length][status][bytes...].
    size_t pos = 2;
    int frames = 0;
    while (pos + 3 <= size && frames < 64) {
        const size_t len = data[pos] % 40;
        const int reported = data[pos + 1] < 0xF0 ? data[pos + 1] : -1;
        const int status = data[pos + 2] < 0x80 ? -1 : data[pos + 2];
        pos += 3;
        const size_t n = len < size - pos ? len : size - pos;
        sim::queue_rx(t.chip, std::vector<u8>(data + pos, data + pos + n), reported, status);
        pos += n;
        frames++;
        tp::advance_ms(25);
    }
    tp::advance_ms(100);
    PROTOCOL_DeInit();
    CLOCK_StopTimer();
    return 0;
}
