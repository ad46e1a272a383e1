// The tone generator shared by the sound card output and the test platform.
#include "tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

ToneGen gen;
std::vector<u16> next_durations;  // what the next-note callback hands out, in order
size_t next_calls;

u16 next_cb()
{
    return next_calls < next_durations.size() ? next_durations[next_calls++] : (next_calls++, 0);
}

// Frames produced until the tune ends, bounded.
u32 run_to_end(ToneGen *g, float *peak = nullptr)
{
    u32 frames = 0;
    float frame[2];
    while (g->active && frames < 10 * TONE_SAMPLE_RATE) {
        TONE_Generate(g, frame, 1);
        EXPECT_EQ(frame[0], frame[1]);
        if (peak)
            *peak = std::fmax(*peak, std::fabs(frame[0]));
        frames++;
    }
    return frames;
}

}  // namespace

TEST(Tone, TableSizeFollowsTheFrequency)
{
    struct Case {
        unsigned freq;
        u32 size;
    } cases[] = {{0, 250}, {1, 250}, {176, 250}, {177, 249}, {440, 100}, {1000, 44},
                 {7902, 5}, {44100, 1}, {44101, 1}, {100000, 1}, {0xFFFFFFFFu, 1}};
    TONE_Init(&gen);
    for (const Case &c : cases) {
        TONE_SetFrequency(&gen, c.freq, 100);
        EXPECT_EQ(gen.table_size, c.size) << c.freq;
        for (u32 i = 0; i < gen.table_size; i++)
            ASSERT_LE(std::fabs(gen.sine[i]), 1.0f);
    }
}

TEST(Tone, OnePeriodScaledByVolume)
{
    TONE_Init(&gen);
    TONE_SetFrequency(&gen, 441, 100);  // 100 samples: the peak sits on sample 25
    EXPECT_EQ(gen.sine[0], 0.0f);
    EXPECT_NEAR(gen.sine[25], 1.0f, 1e-6);
    EXPECT_NEAR(gen.sine[75], -1.0f, 1e-6);
    TONE_SetFrequency(&gen, 441, 50);
    EXPECT_NEAR(gen.sine[25], 0.5f, 1e-6);
    TONE_SetFrequency(&gen, 441, 400);  // no more than full scale with clipping off
    EXPECT_NEAR(gen.sine[25], 1.0f, 1e-6);

    for (unsigned freq : {0u, 50000u}) {  // a rest, and a tone above the sample rate: silence
        TONE_SetFrequency(&gen, freq, 100);
        TONE_Start(&gen, 10, nullptr);
        float peak = 0;
        EXPECT_EQ(run_to_end(&gen, &peak), 441u);
        EXPECT_EQ(peak, 0.0f) << freq;
    }
}

TEST(Tone, DurationCountsDownAndAsksForTheNextNote)
{
    TONE_Init(&gen);
    TONE_SetFrequency(&gen, 1000, 100);
    next_durations = {50, 1};
    next_calls = 0;
    TONE_Start(&gen, 100, next_cb);
    EXPECT_EQ(run_to_end(&gen), 4410u + 2205u + 44u);
    EXPECT_EQ(next_calls, 3u);  // the third call returned 0 and ended the tune

    // A zero-length start plays nothing and never asks for more.
    next_calls = 0;
    TONE_Start(&gen, 0, next_cb);
    EXPECT_FALSE(gen.active);
    EXPECT_EQ(run_to_end(&gen), 0u);
    EXPECT_EQ(next_calls, 0u);

    // Without a callback the note simply ends; the rest of the buffer is silence.
    TONE_Start(&gen, 1, nullptr);
    float buf[2 * 64];
    for (float &s : buf)
        s = 7.0f;
    EXPECT_FALSE(TONE_Generate(&gen, buf, 64));
    for (int i = 44; i < 64; i++)
        EXPECT_EQ(buf[2 * i], 0.0f);
    EXPECT_NE(buf[2 * 10], 0.0f);

    TONE_Start(&gen, 1000, nullptr);
    TONE_Stop(&gen);
    EXPECT_EQ(run_to_end(&gen), 0u);
}

TEST(Tone, PhaseStaysInsideAShrinkingTable)
{
    TONE_Init(&gen);
    TONE_SetFrequency(&gen, 100, 100);  // 250 samples
    TONE_Start(&gen, 1000, nullptr);
    float frame[2];
    for (int i = 0; i < 200; i++)
        TONE_Generate(&gen, frame, 1);
    EXPECT_EQ(gen.phase, 200u);
    TONE_SetFrequency(&gen, 5000, 100);  // 8 samples, while the note plays on
    EXPECT_LT(gen.phase, gen.table_size);
    for (int i = 0; i < 100; i++) {
        TONE_Generate(&gen, frame, 1);
        ASSERT_LT(gen.phase, gen.table_size);
    }
    // Long notes: 65535 ms does not overflow the sample count.
    TONE_Start(&gen, 65535, nullptr);
    EXPECT_EQ(gen.duration, 65535u * 441u / 10u);
}
