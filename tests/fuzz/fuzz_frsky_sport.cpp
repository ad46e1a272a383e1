// Fuzzes the S.Port decoder: the input is the stuffed byte stream, fed straight in; the
// first byte picks the trainer mode (serial echo on or off) and the AD2GAIN option.
#include <cstring>

#include "config/records.h"
#include "emu.h"
#include "protocol/frsky_hub.h"
#include "protocol/frsky_sport.h"
#include "telemetry.h"
#include "test_platform.h"

namespace {
size_t echoed;
void sink(const u8 *, u16 len) { echoed += len; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (size < 1)
        return 0;
    CONFIG_ClearModelRecord(&Model);
    Model.num_ppmin = (u8)(data[0] & 0xC0);
    Model.proto_opts[1] = (s16)((data[0] & 0x3F) * 1000 - 16000);
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
    FRSKYHUB_Reset();
    SPORT_Reset();
    emu_uart_sink = sink;
    tp::set_time_ms(1);
    for (size_t i = 1; i < size; i++) {
        SPORT_ParseByte(data[i]);
        if (data[i] == 0x7E)
            tp::set_time_ms(tp::now_ms() + 777777);
    }
    // Records as they come, without the framing.
    for (size_t i = 1; i + SPORT_RECORD_LEN <= size; i += SPORT_RECORD_LEN)
        SPORT_ProcessPacket(&data[i]);
    emu_uart_sink = nullptr;
    return 0;
}
