// Cost of one mixer pass (run every 5 ms in the clock context): a simple four-channel
// model, and a full model with all 88 mixers on 3- to 13-point smoothed curves.
#include "config/records.h"
#include "curves.h"
#include "mixer.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

void simple_model()
{
    CONFIG_ClearModelRecord(&Model);
    Model.num_channels = 8;
    for (int ch = 0; ch < 4; ch++) {
        MIXER_InitMixer(&Model.mixers[ch], ch);
        MIXER_SetTemplate(ch, MIXERTEMPLATE_SIMPLE);
    }
    MIXER_SetMixers(nullptr, 0);
    MIXER_Init();
}

// The heavy case: each mixer slot is filled, and the inner values vary with the index so that the
// slots do not all do the same work.
void full_model()
{
    CONFIG_ClearModelRecord(&Model);
    Model.num_channels = 12;
    for (int i = 0; i < MIXER_COUNT; i++) {
        Mixer &m = Model.mixers[i];
        MIXER_InitMixer(&m, i / 4);  // four mixers on each of the 22 destinations
        // Sources run from 1 to 22 and are never 0, which active_mixers() would take as the end of
        // the list.
        m.src = 1 + (i % 22);
        // Every third mixer (0, 3, 6 and so on) gets switch 15, the others 0.
        m.sw = (i % 3) ? 0 : 15;
        // The first of each group of four replaces the destination's value and the next three add
        // to it.
        m.flags = (u8)((i % 4 == 0 ? MUX_REPLACE : MUX_ADD) | MIXER_APPLY_TRIM);
        m.curve.type = (CurveType)((CURVE_3POINT + i % 6) | CURVE_SMOOTHING);
        for (int p = 0; p < CURVE_MAX_POINTS; p++)
            m.curve.points[p] = (s8)(p * 15 - 90);
    }
    for (int d = 0; d < OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT; d++)
        MIXER_SetTemplate(d, MIXERTEMPLATE_COMPLEX);
    for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++) {
        Model.limits[ch].speed = (u8)(ch * 10);
        Model.limits[ch].subtrim = (s16)(ch * 5);
    }
    Model.swash_type = SWASH_TYPE_120;
    MIXER_SetMixers(nullptr, 0);
    MIXER_Init();
}

// Counts up to the first slot whose source is 0 in its low seven bits; the top bit is ignored, and
// slots after a gap are not counted.
int active_mixers()
{
    int n = 0;
    while (n < MIXER_COUNT && (Model.mixers[n].src & 0x7F))
        n++;
    return n;
}

void run(benchmark::State &state)
{
    state.counters["mixers"] = active_mixers();
    s32 v = -10000;
    for (auto _ : state) {
        tp::set_raw_input(1, v);
        tp::set_raw_input(3, -v);
        // Climbs by 37 from -10000 to 10017, the first value past the limit, then starts again:
        // 542 passes a sweep.
        v = v >= 10000 ? -10000 : v + 37;
        MIXER_CalcChannels();
        benchmark::DoNotOptimize(Channels[0]);
    }
}

void BM_MixerPassSimple(benchmark::State &state)
{
    simple_model();
    run(state);
}
BENCHMARK(BM_MixerPassSimple);

void BM_MixerPassAll88Mixers(benchmark::State &state)
{
    full_model();
    run(state);
}
BENCHMARK(BM_MixerPassAll88Mixers);

}  // namespace

BENCHMARK_MAIN();
