// What the mixer pass keeps between runs (curve tangents, each channel's trim) changes no
// result: cached evaluation against the curve's direct definition, and whole passes over
// random models against passes with everything recomputed, while curves, trims and the
// stick mode change under them.
#include "curves.h"
#include "fixture.h"

#include <cstring>

namespace {

constexpr s32 FULL = CHANNEL_FULL_SCALE;

// The smoothed curve as first written: the segment found by walking from the left, both
// tangents worked out on every call.
s32 tangent_ref(const Curve &c, int n, int i)
{
    const s32 a = 200 / (n - 1);
    const s8 *p = c.points;
    if (i == 0)
        return ((p[1] - p[0]) * 1024) / a;
    if (i == n - 1)
        return ((p[n - 1] - p[n - 2]) * 1024) / a;
    const s32 d0 = ((p[i] - p[i - 1]) * 1024) / a, d1 = ((p[i + 1] - p[i]) * 1024) / a;
    const s32 m = (d0 + d1) / 2;
    if (d0 == 0 || d1 == 0 || (d0 > 0) != (d1 > 0))
        return 0;
    if (m * 1024 / d0 > 3072)
        return 3 * d0;
    if (m * 1024 / d1 > 3072)
        return 3 * d1;
    return m;
}

s32 smooth_ref(s32 x, const Curve &c, int n)
{
    x = x < -FULL ? -FULL : x > FULL ? FULL : x;
    const s32 step = 2 * FULL / (n - 1);
    for (int i = 0; i < n - 1; i++) {
        const s32 x0 = i * step - FULL, x1 = i == n - 2 ? FULL : x0 + step;
        if (x < x0 || x > x1)
            continue;
        const s32 y0 = c.points[i] * 100, y1 = c.points[i + 1] * 100;
        const s32 m0 = tangent_ref(c, n, i), m1 = tangent_ref(c, n, i + 1), d = x1 - x0;
        const s32 t = (x - x0) * 1024 / d, t2 = t * t / 1024, t3 = t2 * t / 1024;
        return (y0 * (2 * t3 - 3 * t2 + 1024) + (m0 * (t3 - 2 * t2 + t) / 1024) * d +
                (m1 * (t3 - t2) / 1024) * d + y1 * (3 * t2 - 2 * t3)) /
               1024;
    }
    return 0;
}

TEST(CurveCache, SmoothedCurvesGiveTheirDefinitionAtEveryInput)
{
    u32 seed = 7;
    CurveCache cache{};
    for (int round = 0; round < 24; round++) {
        Curve c{};
        const int n = 3 + 2 * (round % 6);
        c.type = (CurveType)((CURVE_3POINT + round % 6) | CURVE_SMOOTHING);
        for (int p = 0; p < n; p++)
            c.points[p] = (s8)((int)(rand32_r(&seed, 0) % 201) - 100);
        if (round % 4 == 3)
            c.points[n / 2] = c.points[n / 2 - 1];  // a flat stretch: zero tangents
        for (s32 x = -FULL - 50; x <= FULL + 50; x++) {
            const s32 expect = smooth_ref(x, c, n);
            ASSERT_EQ(CURVE_EvaluateCached(x, &c, &cache), expect) << "round " << round << " x " << x;
            ASSERT_EQ(CURVE_Evaluate(x, &c), expect) << "round " << round << " x " << x;
        }
    }
    // One cache entry for a curve that changes between calls follows it at once.
    Curve c{};
    c.type = (CurveType)(CURVE_5POINT | CURVE_SMOOTHING);
    const s8 a[5] = {-100, -50, 0, 50, 100}, b[5] = {100, 20, 0, -20, -100};
    memcpy(c.points, a, 5);
    EXPECT_EQ(CURVE_EvaluateCached(2500, &c, &cache), smooth_ref(2500, c, 5));
    memcpy(c.points, b, 5);
    EXPECT_EQ(CURVE_EvaluateCached(2500, &c, &cache), smooth_ref(2500, c, 5));
    c.type = (CurveType)CURVE_5POINT;  // smoothing off: straight segments, no tangents
    EXPECT_EQ(CURVE_EvaluateCached(2500, &c, &cache), CURVE_Evaluate(2500, &c));
}

using CachedPass = MixerFixture;

std::vector<s32> outputs()
{
    std::vector<s32> v;
    for (int c = 0; c < OUTPUT_CHANNEL_COUNT; c++)
        v.push_back((s32)Channels[c]);
    for (unsigned s = 0; s < NUM_SOURCES; s++)
        v.push_back((s32)raw[s]);
    return v;
}

TEST_F(CachedPass, RandomModelsGiveTheSameChannelsAsAPassWithNothingKept)
{
    u32 seed = 99;
    const auto rnd = [&](u32 n) { return rand32_r(&seed, 0) % n; };
    for (int model = 0; model < 40; model++) {
        SCOPED_TRACE(model);
        CONFIG_ClearModelRecord(&Model);
        const int mixers = 1 + (int)rnd(MIXER_COUNT);
        for (int i = 0; i < mixers; i++) {
            Mixer &m = Model.mixers[i];
            m.src = (u8)(1 + rnd(30));
            m.dest = (u8)rnd(NUM_DESTINATIONS);
            m.sw = rnd(4) == 0 ? (u8)(1 + rnd(22)) : 0;
            m.scalar = (s8)(rnd(201) - 100);
            m.offset = (s8)(rnd(41) - 20);
            m.flags = (u8)(rnd(MUX_LAST) | (rnd(2) ? MIXER_APPLY_TRIM : 0));
            m.curve.type = (CurveType)((CURVE_3POINT + rnd(6)) | (rnd(3) ? CURVE_SMOOTHING : 0));
            for (int p = 0; p < CURVE_MAX_POINTS; p++)
                m.curve.points[p] = (s8)(rnd(201) - 100);
        }
        for (int t = 0; t < TRIM_COUNT; t++) {
            Model.trims[t].src = (u8)rnd(30);
            Model.trims[t].step = 1;
        }
        for (int step = 0; step < 6; step++) {
            for (int in = 1; in <= INP_LAST; in++)
                tp::set_raw_input(in, (s32)rnd(20001) - 10000);
            for (int t = 0; t < TRIM_COUNT; t++)
                *MIXER_GetTrim(t) = (s8)(rnd(201) - 100);
            // Change what the pass keeps between runs: a curve point, a trim's source, the mode.
            Model.mixers[rnd(mixers)].curve.points[rnd(CURVE_MAX_POINTS)] = (s8)(rnd(201) - 100);
            if (step % 2) {
                // Onto the source of a mixer that adds its trim, so a stale lookup shows.
                const Mixer &m = Model.mixers[rnd(mixers)];
                Model.trims[rnd(TRIM_COUNT)].src = (u8)(m.flags & MIXER_APPLY_TRIM ? m.src : rnd(30));
            }
            Transmitter.mode = (enum Mode)(MODE_1 + (step / 3) % 4);

            std::vector<s32> before, raw_before;
            for (int c = 0; c < OUTPUT_CHANNEL_COUNT; c++)
                before.push_back((s32)Channels[c]);
            for (unsigned s = 0; s < NUM_SOURCES; s++)
                raw_before.push_back((s32)raw[s]);
            MIXER_CalcChannels();
            const std::vector<s32> kept = outputs();
            // The same pass again from the same state, with nothing kept.
            for (int c = 0; c < OUTPUT_CHANNEL_COUNT; c++)
                Channels[c] = before[c];
            for (unsigned s = 0; s < NUM_SOURCES; s++)
                raw[s] = raw_before[s];
            MIXER_DropCaches();
            MIXER_CalcChannels();
            ASSERT_EQ(outputs(), kept) << "step " << step;
        }
    }
}

}  // namespace
