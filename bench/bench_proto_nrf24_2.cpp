// Cost of one protocol-timer callback in the data phase of each of the ten nRF24L01 protocols
// YD717, FY326, ESky, ESky150, SLT, ASSAN, HM830, H377, FQ777 and BlueFly, on the desktop's
// echo bus. The callbacks run in the clock context, so this is time taken from every tick.
//
// The virtual clock is moved far past the protocol's deadline: each tick then runs exactly one
// callback (the deadline trails the clock), so one iteration is one callback step.
// Instructions per step: run one benchmark under valgrind --tool=callgrind and divide the
// inclusive cost of the protocol's callback by its number of calls.
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr u32 LAG = 1u << 30;
constexpr unsigned BLOCK = 4096;  // 4096 x 65535 < LAG

struct Case {
    ProtoCmdsFn cmds;
    int protocol;
    u32 fixed_id;
    s16 opt0;
    u32 warm_up;  // virtual time to the data phase
};

void start(const Case &c)
{
    c.cmds(PROTOCMD_INIT);
    tp::advance_ms(c.warm_up);
    tp::set_time_ms(tp::now_ms() + LAG);
    tp::clear_console();
}

void run(benchmark::State &state, const Case &c)
{
    CLOCK_StopTimer();
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    tp::reset();
    memset(&Transmitter, 0, sizeof(struct Transmitter));  // no module pins: the echo bus
    CONFIG_ClearModelRecord(&Model);
    Model.protocol = (Protocols)c.protocol;
    Model.fixed_id = c.fixed_id;
    Model.proto_opts[0] = c.opt0;
    Model.num_channels = 8;
    Model.tx_power = TXPOWER_150mW;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i - 4) * 1500;
    start(c);
    unsigned n = 0;
    for (auto _ : state) {
        tp::advance_ms(1);
        // Before the deadline can catch up with the clock (BLOCK callbacks of at most 65535
        // units each stay well inside LAG), start afresh; this also clears the traces.
        if (++n == BLOCK) {
            n = 0;
            state.PauseTiming();
            start(c);
            state.ResumeTiming();
        }
    }
    c.cmds(PROTOCMD_DEINIT);
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(0);
    state.SetItemsProcessed((int64_t)state.iterations());
}

#define NRF_BENCH(name, cmds, protocol, fixed_id, opt0, warm)                \
    void BM_Callback_##name(benchmark::State &state)                           \
    {                                                                          \
        run(state, Case{cmds, protocol, fixed_id, opt0, warm});                \
    }                                                                          \
    BENCHMARK(BM_Callback_##name)

NRF_BENCH(YD717, YD717_Cmds, PROTOCOL_YD717, 1, 0, 5000);
NRF_BENCH(FY326, FY326_Cmds, PROTOCOL_FY326, 1, 0, 5000);
NRF_BENCH(ESky, ESKY_Cmds, PROTOCOL_ESKY, 1, 0, 60000);
NRF_BENCH(ESky150, ESKY150_Cmds, PROTOCOL_ESKY150, 1, 0, 20000);
NRF_BENCH(SLT, SLT_Cmds, PROTOCOL_SLT, 1, 0, 70000);
NRF_BENCH(ASSAN, ASSAN_Cmds, PROTOCOL_ASSAN, 1, 0, 60000);
NRF_BENCH(HM830, HM830_Cmds, PROTOCOL_HM830, 1, 0, 100000);
NRF_BENCH(H377, H377_Cmds, PROTOCOL_H377, 1, 0, 5000);
NRF_BENCH(FQ777, FQ777_Cmds, PROTOCOL_FQ777, 1, 0, 50000);
NRF_BENCH(BlueFly, BlueFly_Cmds, PROTOCOL_BLUEFLY, 1, 0, 5000);

}  // namespace

BENCHMARK_MAIN();
