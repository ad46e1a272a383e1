// Frame capture: the cost it adds to one protocol timer step (the frame copied into the
// queue in the clock context), and how many frames per second the consumer side (decode,
// viewer line, log record) gets through.
#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "radio_capture.h"
#include "radio_decode.h"
#include "radio_format.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

struct Case {
    Protocols protocol;
    s16 option0;
    u32 period;  // between timer callbacks in the data phase
};

// The program's set-up: all four chips on the simulators, their logs off, and the capture on
// or off. Each iteration jumps to the tick before the callback and runs that one tick.
void step(benchmark::State &state, const Case &c, bool capture)
{
    CLOCK_StopTimer();
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    tp::reset();
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    for (int m = CYRF6936; m <= NRF24L01; m++)
        sim::fit(m);
    sim::reset();
    sim::set_keep_records(false);
    CONFIG_ClearModelRecord(&Model);
    Model.protocol = c.protocol;
    Model.num_channels = 8;
    Model.fixed_id = 123456;
    Model.proto_opts[0] = c.option0;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i % 3 - 1) * 6000;
    PROTOCOL_Init(1);
    tp::advance_ms(60000);
    radioview::queue().clear();
    if (capture)
        radioview::start_capture();
    radioview::Record r;
    u64 frames = 0;
    int n = 0;
    for (auto _ : state) {
        tp::set_time_ms(tp::now_ms() + c.period - 1);
        tp::advance_ms(1);
        if (++n == 256) {  // the reader empties the queue now and then, outside the timing
            state.PauseTiming();
            while (radioview::queue().pop(r))
                frames++;
            n = 0;
            state.ResumeTiming();
        }
    }
    while (radioview::queue().pop(r))
        frames++;
    state.counters["frames_per_step"] = benchmark::Counter((double)frames / (double)state.iterations());
    state.counters["dropped"] = radioview::queue().dropped();
    radioview::stop_capture();
    PROTOCOL_DeInit();
    sim::set_keep_records(true);
    sim::reset();
    tp::clear_console();
}

const Case devo{PROTOCOL_DEVO, 1, 1200};  // telemetry off: one step every 1200
const Case symax{PROTOCOL_SymaX, 0, 4000};
const Case v202{PROTOCOL_V202, 0, 4000};

void BM_Step_DEVO(benchmark::State &s) { step(s, devo, s.range(0) != 0); }
void BM_Step_SymaX(benchmark::State &s) { step(s, symax, s.range(0) != 0); }
void BM_Step_V202(benchmark::State &s) { step(s, v202, s.range(0) != 0); }
BENCHMARK(BM_Step_DEVO)->Arg(0)->Arg(1)->ArgName("capture");
BENCHMARK(BM_Step_SymaX)->Arg(0)->Arg(1)->ArgName("capture");
BENCHMARK(BM_Step_V202)->Arg(0)->Arg(1)->ArgName("capture");

// The consumer: pop, decode, the viewer's line and the log's record, per frame.
void BM_Consumer(benchmark::State &state)
{
    radioview::Record proto;
    proto.chip = CYRF6936;
    proto.protocol = PROTOCOL_DSMX;
    proto.len = proto.full_len = 16;
    proto.addr_len = 8;
    for (int i = 0; i < 16; i++)
        proto.payload[i] = (u8)(i * 37);
    radioview::FrameDecoder decoder;
    radioview::queue().clear();
    radioview::Record r;
    char line[512];
    size_t bytes = 0;
    for (auto _ : state) {
        radioview::queue().push(proto);
        radioview::queue().pop(r);
        const radioview::Decoded d = decoder.decode(r);
        bytes += radioview::format_line(line, sizeof(line), r, d);
        bytes += radioview::format_json(line, sizeof(line), r, d, 0);
        benchmark::DoNotOptimize(line);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_Consumer);

}  // namespace

BENCHMARK_MAIN();
