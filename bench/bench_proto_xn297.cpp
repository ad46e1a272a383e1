// Cost of one protocol timer callback (one frame built and handed to the chip) of each XN297
// toy protocol in its data phase, on the desktop's echo bus where every byte goes through
// the SPI path and nothing is simulated.
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

struct Case {
    uintptr_t (*cmds)(ProtoCmds);
    Protocols protocol;
    s16 format;
    u32 period;  // callback period in timer units
};

// Starts the protocol and runs it past binding.
void start(const Case &c)
{
    tp::reset();
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    memset(&Transmitter, 0, sizeof(struct Transmitter));  // no module fitted: the echo bus
    CONFIG_ClearModelRecord(&Model);
    Model.protocol = c.protocol;
    Model.proto_opts[0] = c.format;
    Model.fixed_id = 0x1234;
    Model.num_channels = 12;
    for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
        Channels[ch] = ch * 1500 - 8000;
    c.cmds(PROTOCMD_INIT);
    for (int i = 0; i < 400 && PROTOCOL_Binding(); i++)
        tp::advance_ms(c.period);
    tp::advance_ms(c.period);
    tp::clear_console();
}

void callback_step(benchmark::State &state, Case c)
{
    start(c);
    u32 n = 0;
    for (auto _ : state) {
        // Straight to the tick before the next callback is due, then that tick alone.
        tp::set_time_ms(tp::now_ms() + c.period - 1);
        tp::advance_ms(1);
        if ((++n & 1023) == 0)
            tp::clear_console();  // the frame traces would otherwise pile up
    }
    state.SetItemsProcessed(state.iterations());
    c.cmds(PROTOCMD_DEINIT);
}

BENCHMARK_CAPTURE(callback_step, CX10_Green, Case{CX10_Cmds, PROTOCOL_CX10, 0, 1316});
BENCHMARK_CAPTURE(callback_step, CX10_Q282, Case{CX10_Cmds, PROTOCOL_CX10, 3, 1316});
BENCHMARK_CAPTURE(callback_step, MJXq_WLH08, Case{MJXq_Cmds, PROTOCOL_MJXQ, 0, 150});
BENCHMARK_CAPTURE(callback_step, MJXq_H26D_plain, Case{MJXq_Cmds, PROTOCOL_MJXQ, 3, 150});
BENCHMARK_CAPTURE(callback_step, MT99XX_MT9916, Case{MT99XX_Cmds, PROTOCOL_MT99XX, 0, 2625});
BENCHMARK_CAPTURE(callback_step, MT99XX_YZ, Case{MT99XX_Cmds, PROTOCOL_MT99XX, 2, 3125});
BENCHMARK_CAPTURE(callback_step, H8_3D, Case{H8_3D_Cmds, PROTOCOL_H8_3D, 0, 450});
BENCHMARK_CAPTURE(callback_step, CG023, Case{CG023_Cmds, PROTOCOL_CG023, 0, 8200});
BENCHMARK_CAPTURE(callback_step, Q303_CX35, Case{Q303_Cmds, PROTOCOL_Q303, 1, 3000});
BENCHMARK_CAPTURE(callback_step, HonTai, Case{HonTai_Cmds, PROTOCOL_HONTAI, 0, 150});
BENCHMARK_CAPTURE(callback_step, HonTai_JJRCX1_plain, Case{HonTai_Cmds, PROTOCOL_HONTAI, 1, 150});

}  // namespace

BENCHMARK_MAIN();
