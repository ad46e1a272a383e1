// Harness of the protocol benchmarks: one protocol callback step at a time on the plain echo
// bus (no chip fitted, as on the desktop), in its data phase.
//
// The virtual clock jumps ahead before each tick, so every tick is due and runs exactly one
// callback; the protocol is restarted (untimed) before the jumps could carry the clock past
// the wrap-safe comparison of its deadline.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>

#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "test_platform.h"

namespace bench_proto {

struct Setup {
    Protocols protocol;
    ProtoCmdsFn cmds;
    u32 fixed_id;
    s16 opts[4];
    int warmup;  // untimed steps after the start (binding, channel scans)
};

constexpr u32 JUMP_MS = 65535;       // longer than any callback delay
constexpr int STEPS_PER_START = 30000;  // JUMP_MS * steps stays below 2^31

inline void step()
{
    tp::set_time_ms(tp::now_ms() + JUMP_MS);
    tp::advance_ms(1);
}

inline void start(const Setup &s)
{
    CLOCK_StopTimer();
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    PROTOCOL_SetBindState(0);
    s.cmds(PROTOCMD_INIT);
    PROTOCOL_SetBindState(0);  // ends any binding at the next step
    for (int i = 0; i < s.warmup; i++)
        step();
}

inline void run(benchmark::State &state, const Setup &s)
{
    tp::reset();
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    Transmitter.mode = MODE_2;
    CONFIG_ClearModelRecord(&Model);
    Model.protocol = s.protocol;
    Model.num_channels = 12;
    Model.fixed_id = s.fixed_id;
    Model.tx_power = TXPOWER_10mW;
    for (int i = 0; i < 4; i++)
        Model.proto_opts[i] = s.opts[i];
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i % 2 ? -1 : 1) * 1234 * (i + 1);
    start(s);
    int n = 0;
    for (auto _ : state) {
        if (++n == STEPS_PER_START) {
            state.PauseTiming();
            start(s);
            n = 0;
            state.ResumeTiming();
        }
        step();
    }
    CLOCK_StopTimer();
    s.cmds(PROTOCMD_DEINIT);
}

}  // namespace bench_proto
