// Cost of one data-phase timer callback of SymaX, V202, iNAV, CFlie, KN and HiSky (run in the
// clock context), on the plain echo bus as on the desktop: each iteration jumps the virtual
// clock to the tick before the callback is due and runs that one tick.
#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

struct Case {
    Protocols protocol;
    uintptr_t (*cmds)(ProtoCmds);
    s16 option0;
    u32 fixed_id;
    u32 period;  // between data-phase callbacks
};

void run(benchmark::State &state, const Case &c)
{
    CLOCK_StopTimer();
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    tp::reset();
    sim::reset();
    memset(&Transmitter, 0, sizeof(struct Transmitter));  // no module fitted: the echo bus
    CONFIG_ClearModelRecord(&Model);
    Model.protocol = c.protocol;
    Model.num_channels = 12;
    Model.fixed_id = c.fixed_id;
    Model.proto_opts[0] = c.option0;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i % 3 - 1) * 6000;
    c.cmds(PROTOCMD_INIT);
    tp::advance_ms(60000);  // past binding, into the data phase
    // Each iteration moves time by one period and runs one tick: the protocol timer, due by
    // then, runs exactly once (a tick runs it at most once, and its deadline moves by one period).
    int n = 0;
    for (auto _ : state) {
        tp::set_time_ms(tp::now_ms() + c.period - 1);
        tp::advance_ms(1);
        if (++n == 1000) {
            state.PauseTiming();
            tp::clear_console();
            n = 0;
            state.ResumeTiming();
        }
    }
    // Shows that each step was one callback: SymaX and iNAV trace every frame on one line.
    const std::string con = tp::console();
    size_t lines = 0;
    for (char ch : con)
        lines += ch == '\n';
    state.counters["console_lines_per_step"] = n ? (double)lines / n : 0;
    c.cmds(PROTOCMD_DEINIT);
    tp::clear_console();
}

void BM_SymaX(benchmark::State &s) { run(s, {PROTOCOL_SymaX, SYMAX_Cmds, 0, 0, 4000}); }
void BM_SymaX_X5C(benchmark::State &s) { run(s, {PROTOCOL_SymaX, SYMAX_Cmds, 1, 0, 4000}); }
void BM_V202(benchmark::State &s) { run(s, {PROTOCOL_V202, V202_Cmds, 0, 0, 4000}); }
void BM_iNAV(benchmark::State &s) { run(s, {PROTOCOL_INAV, INAV_Cmds, 0, 0, 4000}); }
void BM_CFlie(benchmark::State &s) { run(s, {PROTOCOL_CFlie, CFlie_Cmds, 0, 180, 10000}); }
void BM_KN(benchmark::State &s) { run(s, {PROTOCOL_KN, KN_Cmds, 0, 0, 2000}); }
void BM_HiSky(benchmark::State &s) { run(s, {PROTOCOL_HiSky, HiSky_Cmds, 0, 42, 100}); }
void BM_HiSky_HK310(benchmark::State &s) { run(s, {PROTOCOL_HiSky, HiSky_Cmds, 1, 42, 100}); }

BENCHMARK(BM_SymaX);
BENCHMARK(BM_SymaX_X5C);
BENCHMARK(BM_V202);
BENCHMARK(BM_iNAV);
BENCHMARK(BM_CFlie);
BENCHMARK(BM_KN);
BENCHMARK(BM_HiSky);
BENCHMARK(BM_HiSky_HK310);

}  // namespace

BENCHMARK_MAIN();
