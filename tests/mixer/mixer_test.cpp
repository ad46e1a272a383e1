// The mixer pass: order, mux modes, saturation, swash, channel finishing, trainer input,
// storing mixers and the safety switches.
#include "fixture.h"

#include <cstring>
#include <string>

using Pass = MixerFixture;

// Destination 0 is Ch1, which is also source 23, so raw[23] shows the mixer result before limits
// and scaling. With 50 % gain and 10 % offset, 10000 gives 5000 + 1000 = 6000. Inversion applies
// to the source and not to the offset: -5000 + 1000 = -4000.
TEST_F(Pass, SingleMixerScalarAndOffset)
{
    Model.mixers[0] = mixer(INP_AILERON, 0);
    tp::set_raw_input(1, 7000);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 7000);

    Model.mixers[0] = mixer(INP_AILERON, 0, MUX_REPLACE, 50, 10);
    tp::set_raw_input(1, 10000);
    MIXER_CalcChannels();
    EXPECT_EQ(raw[23], 6000);
    Model.mixers[0].src = 0x80 | INP_AILERON;
    MIXER_CalcChannels();
    EXPECT_EQ(raw[23], -4000);
}

// The first mixer puts a value on Ch1 and the second combines its own with it. Values are scaled
// so that 10000 is 100 %, hence multiplying divides by 10000: 5000 x 5000 / 10000 = 2500.
TEST_F(Pass, MuxModes)
{
    struct Case {
        u8 mux;
        s32 first, second, result;
    } cases[] = {
        {MUX_REPLACE, 5000, 3000, 3000}, {MUX_MULTIPLY, 5000, 5000, 2500}, {MUX_MULTIPLY, -5000, 4000, -2000},
        {MUX_ADD, 5000, 3000, 8000},     {MUX_ADD, 5000, -7000, -2000},    {MUX_MAX, 5000, 3000, 5000},
        {MUX_MAX, 5000, 7000, 7000},     {MUX_MIN, 5000, 3000, 3000},      {MUX_MIN, -5000, 3000, -5000},
        {MUX_LAST, 5000, 3000, 3000},  // unknown mux types take the value as it is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mux);
        // Clears the results of the previous case; the model's mixers are set again below.
        MIXER_Init();
        Model.mixers[0] = mixer(INP_AILERON, 0);
        Model.mixers[1] = mixer(INP_ELEVATOR, 0, c.mux);
        tp::set_raw_input(1, c.first);
        tp::set_raw_input(2, c.second);
        MIXER_CalcChannels();
        EXPECT_EQ(raw[23], c.result);
    }
}

TEST_F(Pass, ResultsSaturateAtSixteenBits)
{
    // 127 % gain plus 127 % offset gives 25400 per mixer.
    Model.mixers[0] = mixer(INP_AILERON, 0, MUX_REPLACE, 127, 127);
    // 25400 + 25400 = 50800 is held at 32767. The negative pair gives -25600 twice and is held at
    // -32768.
    Model.mixers[1] = mixer(INP_AILERON, 0, MUX_ADD, 127, 127);
    Model.mixers[2] = mixer(INP_AILERON, 1, MUX_REPLACE, -128, -128);
    Model.mixers[3] = mixer(INP_AILERON, 1, MUX_ADD, -128, -128);
    Model.mixers[4] = mixer(INP_AILERON, 2, MUX_REPLACE, 127, 127);
    Model.mixers[5] = mixer(INP_AILERON, 2, MUX_MULTIPLY, 127, 127);  // 25400 x 25400 / 10000
    // 32767 x 123386 does not fit 32 bits: the product must not wrap into a negative value.
    Model.mixers[6] = mixer(INP_AILERON, 3, MUX_REPLACE, 127, 127);
    Model.mixers[7] = mixer(INP_AILERON, 3, MUX_ADD, 127, 127);
    Model.mixers[8] = mixer(INP_ELEVATOR, 3, MUX_MULTIPLY, 100, 0);
    Model.mixers[9] = mixer(INP_AILERON, 4, MUX_REPLACE, 127, 127);
    Model.mixers[10] = mixer(INP_AILERON, 4, MUX_ADD, 127, 127);
    Model.mixers[11] = mixer(INP_ELEVATOR, 4, MUX_MULTIPLY, -100, 0);
    Model.mixers[8].curve.type = Model.mixers[11].curve.type = CURVE_NONE;  // raw values pass unclamped
    tp::set_raw_input(1, 10000);
    // Far outside the normal range of +-10000 on purpose, to make the product in the multiplying
    // mixers as large as the check needs.
    tp::set_raw_input(2, 123386);
    MIXER_CalcChannels();
    EXPECT_EQ(raw[26], 32767);
    EXPECT_EQ(raw[27], -32768);
    EXPECT_EQ(raw[23], 32767);
    EXPECT_EQ(raw[24], -32768);
    EXPECT_EQ(raw[25], 32767);
    EXPECT_EQ(Channels[0], 15000);  // default limits 150 %
    EXPECT_EQ(Channels[1], -15000);
    // Asking for single finishing steps leaves out the channel limits, so the saturated 16-bit
    // value comes back instead of 15000.
    EXPECT_EQ(MIXER_GetChannel(0, APPLY_SAFETY), 32767);
    EXPECT_EQ(MIXER_GetChannel(1, APPLY_SCALAR), -32768);
}

TEST_F(Pass, MixersRunInArrayOrderUpToTheFirstFreeEntry)
{
    // Channel values stay in raw between passes. The first pass therefore gives Ch2 the old 0, and
    // the second gives it the 4000 that Ch1 received in the first.
    Model.mixers[0] = mixer(23, 1);  // reads Ch1 before Ch1's own mixer has run
    Model.mixers[1] = mixer(INP_AILERON, 0);
    Model.mixers[3] = mixer(INP_ELEVATOR, 2);  // behind a free entry: never runs
    tp::set_raw_input(1, 4000);
    tp::set_raw_input(2, 3000);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 4000);
    EXPECT_EQ(Channels[1], 0);
    EXPECT_EQ(Channels[2], 0);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[1], 4000);
    EXPECT_EQ(Channels[2], 0);
}

// A mixer whose switch is off is skipped, and since nothing else writes its destination, the old
// value stays. Ch1 keeps 2500 although its stick moves to -6000. Ch2, with the inverted switch,
// starts at its initial 0 and comes alive when GEAR0 goes off.
TEST_F(Pass, SwitchedOffMixerFreezesItsDestination)
{
    Model.mixers[0] = mixer(INP_AILERON, 0);
    Model.mixers[0].sw = INP_GEAR0;
    Model.mixers[1] = mixer(INP_ELEVATOR, 1);
    Model.mixers[1].sw = 0x80 | INP_GEAR0;
    tp::set_raw_input(INP_GEAR0, 10000);
    tp::set_raw_input(1, 2500);
    tp::set_raw_input(2, 1500);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 2500);
    EXPECT_EQ(Channels[1], 0);
    tp::set_raw_input(INP_GEAR0, -10000);
    tp::set_raw_input(1, -6000);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 2500);
    EXPECT_EQ(Channels[1], 1500);
}

// Both mixers write Ch1: the first sets the target, and the delay mixer then moves from the
// previous pass's value towards it. Their order in the array matters, because the delay needs the
// target to be there already.
TEST_F(Pass, DelayMixerLimitsTheSlewOfItsDestination)
{
    Model.mixers[0] = mixer(INP_AILERON, 0);
    Model.mixers[1] = mixer(INP_AILERON, 0, MUX_DELAY, 10);
    Model.mixers[1].curve.type = CURVE_FIXED;  // 10000 x 10 % = 1000: p = 10, 100 units a pass
    tp::set_raw_input(1, 10000);
    for (s32 expect : {100, 200, 300}) {
        MIXER_CalcChannels();
        EXPECT_EQ(raw[23], expect);
    }
    tp::set_raw_input(1, 250);  // within one step of the target: taken at once
    MIXER_CalcChannels();
    EXPECT_EQ(raw[23], 250);
    // From 250 the target is now far below, so the value falls by one step of 100 to 150.
    tp::set_raw_input(1, -10000);
    MIXER_CalcChannels();
    EXPECT_EQ(raw[23], 150);

    Model.mixers[1].scalar = 0;  // a zero delay follows the target
    MIXER_CalcChannels();
    EXPECT_EQ(raw[23], -10000);

    // Without a previous value (the editors' preview) there is no delay either.
    volatile s32 values[NUM_SOURCES] = {};
    values[1] = 8000;
    values[23] = 8000;
    Model.mixers[1].scalar = 10;
    // The null third argument stands for the missing previous values, so the target already in
    // values[23] stays as it is.
    MIXER_ApplyMixer(&Model.mixers[1], values, nullptr);
    EXPECT_EQ(values[23], 8000);
}

// With the sticks at rest the outputs show the trim alone: step 10 x value 5 = 50 tenths of a
// percent, which is 500. An inverted source subtracts it, giving -500.
TEST_F(Pass, MixerTrimFollowsTheSourceAndItsInversion)
{
    Transmitter.mode = MODE_2;
    Model.trims[0].src = 2;  // LEFT_V: the throttle stick in mode 2
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 5;
    Model.mixers[0] = mixer(INP_THROTTLE, 0);
    Model.mixers[0].flags |= MIXER_APPLY_TRIM;
    // The trim's source 2 names the physical stick, while a mixer's source 2 is the logical
    // elevator. In mode 2 these differ, so this mixer must get no trim despite the equal number.
    Model.mixers[1] = mixer(INP_ELEVATOR, 1);
    Model.mixers[1].flags |= MIXER_APPLY_TRIM;
    Model.mixers[2] = mixer(0x80 | INP_THROTTLE, 2);
    Model.mixers[2].flags |= MIXER_APPLY_TRIM;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 500);
    EXPECT_EQ(Channels[1], 0);
    EXPECT_EQ(Channels[2], -500);
    EXPECT_TRUE(MIXER_SourceHasTrim(INP_THROTTLE));
    EXPECT_FALSE(MIXER_SourceHasTrim(INP_ELEVATOR));
    EXPECT_FALSE(MIXER_SourceHasTrim(0));  // the unused trims have no source
}

// In the 120 case without inversion the outputs are c - e, c + e/2 + a and c + e/2 - a: for 1000,
// 2000, 3000 that is 1000, 5000, 3000. Halving cuts towards zero, so -1001 contributes -500. 120X
// swaps the roles of a and e, 140 takes e in full, and 90 leaves e out of the last two outputs.
TEST_F(Pass, SwashMixing)
{
    struct Case {
        u32 type;
        u8 invert;
        u8 mix[3];
        s32 a, e, c;
        s32 out[3];
    } cases[] = {
        {SWASH_TYPE_NONE, 7, {50, 50, 50}, 1000, 2000, 3000, {1000, 2000, 3000}},
        {SWASH_TYPE_120, 0, {100, 100, 100}, 0, 0, 5000, {5000, 5000, 5000}},
        {SWASH_TYPE_120, 0, {100, 100, 100}, 1000, 2000, 3000, {1000, 5000, 3000}},
        {SWASH_TYPE_120, 0, {100, 100, 100}, 0, -1001, 0, {1001, -500, -500}},
        {SWASH_TYPE_120X, 0, {100, 100, 100}, 1000, 2000, 3000, {2000, 5500, 1500}},
        {SWASH_TYPE_140, 0, {100, 100, 100}, 1000, 2000, 3000, {1000, 6000, 4000}},
        {SWASH_TYPE_90, 0, {100, 100, 100}, 1000, 2000, 3000, {1000, 4000, 2000}},
        {SWASH_TYPE_120, 7, {50, 60, 80}, 1000, 2000, 3000, {-1200, -3500, -2500}},
        {SWASH_TYPE_120, 1, {60, 60, 60}, 1000, 2000, 3000, {3000, 1800 - 600 + 600, 1800 - 600 - 600}},
        {7, 2, {50, 50, 50}, 1000, 2000, 3000, {-1000, 2000, 3000}},  // unknown type: unmixed
    };
    // The cyclic templates decide which channels receive the three swash outputs; here they are
    // Ch1 to Ch3.
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    Model.templates[2] = MIXERTEMPLATE_CYC3;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " invert " << (int)c.invert);
        Model.swash_type = (SwashType)c.type;
        Model.swash_invert = c.invert;
        memcpy(Model.swashmix, c.mix, 3);
        // Sources 35 to 37 are the first three virtual channels and feed the swash. No mixer
        // writes them in this test, so values placed here survive into the pass.
        raw[35] = c.a;
        raw[36] = c.e;
        raw[37] = c.c;
        // A recognisable leftover: an output that the swash step failed to write would show 777.
        for (int i = 23; i <= 25; i++)
            raw[i] = 777;
        MIXER_CalcChannels();
        EXPECT_EQ(Channels[0], c.out[0]);
        EXPECT_EQ(Channels[1], c.out[1]);
        EXPECT_EQ(Channels[2], c.out[2]);
    }
}

// Destination 13 is source 36 (23 + 13), the second swash input. Ch4 has a mixer of its own giving
// 9000, but its cyclic template makes the swash step overwrite that with 1200.
TEST_F(Pass, SwashOutputsReplaceWhatMixersWrote)
{
    Model.templates[3] = MIXERTEMPLATE_CYC2;
    Model.swash_type = SWASH_TYPE_NONE;
    Model.mixers[0] = mixer(INP_AILERON, 3);
    Model.mixers[1] = mixer(INP_ELEVATOR, 13);  // Virt2
    tp::set_raw_input(1, 9000);
    tp::set_raw_input(2, 1200);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[3], 1200);
}

// The order is scale, reverse, subtrim, limits. For -3000 at 50 % with reverse and subtrim -25:
// -1500, then 1500, then 1500 - 250 = 1250. A subtrim unit is 10, or 0.1 %. The lower limit is
// stored as a positive percentage, and a servoscale_neg of 0 means that servoscale serves both
// sides.
TEST_F(Pass, ChannelFinishing)
{
    struct Case {
        const char *what;
        s32 in;
        u8 max, min, scale, scale_neg, flags;
        s16 subtrim;
        s32 out;
    } cases[] = {
        {"limits 100", 12000, 100, 100, 100, 0, 0, 0, 10000},
        {"limits 100 low", -12000, 100, 100, 100, 0, 0, 0, -10000},
        {"default limits", 12000, 150, 150, 100, 0, 0, 0, 12000},
        {"asymmetric", -9000, 150, 80, 100, 0, 0, 0, -8000},
        {"scale 50", 8000, 150, 150, 50, 0, 0, 0, 4000},
        {"scale 50 low", -8000, 150, 150, 50, 0, 0, 0, -4000},
        {"neg scale 200", -4000, 150, 150, 100, 200, 0, 0, -8000},
        {"neg scale high side", 4000, 150, 150, 100, 200, 0, 0, 4000},
        {"reverse subtrim", 5000, 150, 150, 100, 0, CH_REVERSE, 10, -4900},
        {"subtrim after reverse", -3000, 150, 150, 50, 0, CH_REVERSE, -25, 1250},
        {"limits after subtrim", 9950, 100, 100, 100, 0, 0, 100, 10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MIXER_Init();
        Limit &l = Model.limits[0];
        l.max = c.max;
        l.min = c.min;
        l.servoscale = c.scale;
        l.servoscale_neg = c.scale_neg;
        l.flags = c.flags;
        l.subtrim = c.subtrim;
        // Ch1 has no mixer here, so the value placed in raw goes straight into the finishing
        // steps.
        raw[23] = c.in;
        MIXER_CalcChannels();
        EXPECT_EQ(Channels[0], c.out);
    }
}

// The trim goes in before the reversal: -(1000 - 200) = -800. Added afterwards it would give
// -1200. Source 23 makes this a trim on the channel itself, not on a stick.
TEST_F(Pass, ChannelTrimIsAddedFirst)
{
    Model.trims[0].src = 23;
    Model.trims[0].step = 5;
    Model.trims[0].value[0] = -4;  // 5 x 0.1 % units: -200
    Model.limits[0].flags = CH_REVERSE;
    raw[23] = 1000;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], -800);
}

TEST_F(Pass, SafetyForcesTheValueAndSkipsTheSpeedLimit)
{
    Limit &l = Model.limits[0];
    l.safetysw = INP_GEAR0;
    l.safetyval = 20;
    l.servoscale = 50;
    l.flags = CH_REVERSE;
    l.subtrim = 10;
    l.speed = 1;
    raw[23] = 7000;
    tp::set_raw_input(INP_GEAR0, 10000);
    // The output starts at 0 and jumps to -900 in a single pass, although speed 1 would allow a
    // change of just 8.
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], -900);  // 2000 scaled to 1000, reversed, plus 1 %
    EXPECT_EQ(MIXER_GetChannel(0, APPLY_SAFETY), 2000);
    // Without the safety step the mixer value counts again: 7000 scaled to 3500, reversed, plus
    // 100 gives -3400. This is the target the speed limit approaches once the switch is off.
    EXPECT_EQ(MIXER_GetChannel(0, APPLY_ALL & ~APPLY_SAFETY & ~APPLY_SPEED), -3400);
    tp::set_raw_input(INP_GEAR0, -10000);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], -900 - 8);  // speed limited again from the safe value
}

// The step per pass is speed x 500 / 60, cut to a whole number: 60 gives 500, 1 gives 8 and 255
// gives 2125. The last step stops at the target, so 2125 is followed by 3000. Speed 0 means no
// limit.
TEST_F(Pass, SpeedLimitPerPass)
{
    struct Case {
        u8 speed;
        s32 target;
        s32 steps[3];
    } cases[] = {
        {60, 10000, {500, 1000, 1500}},
        {1, 10000, {8, 16, 24}},
        {1, -10000, {-8, -16, -24}},
        {0, 10000, {10000, 10000, 10000}},
        {255, 3000, {2125, 3000, 3000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        // Zeroes the outputs, because the speed limit starts from the last one and the expected
        // steps count from 0.
        MIXER_Init();
        Model.limits[0].speed = c.speed;
        raw[23] = c.target;
        for (s32 expect : c.steps) {
            MIXER_CalcChannels();
            EXPECT_EQ(Channels[0], expect);
        }
    }
}

TEST_F(Pass, SafetySwitchCyclesTerminate)
{
    // Ch1 guards itself; Ch2 and Ch3 guard each other. Without a bound every pass
    // would recurse until the stack is gone.
    Model.limits[0].safetysw = 23;
    Model.limits[0].safetyval = 50;
    Model.limits[1].safetysw = 25;
    Model.limits[1].safetyval = -100;
    Model.limits[2].safetysw = 24;
    Model.limits[2].safetyval = -100;
    raw[23] = 3000;
    raw[24] = 4000;
    raw[25] = 6000;
    MIXER_CalcChannels();
    // Ch1's own 3000 counts as on, so its safety value of 50 % applies.
    EXPECT_EQ(Channels[0], 5000);
    // For two channels guarding each other the result depends on where the recursion is cut off,
    // so both the mixed and the safe value are accepted.
    EXPECT_TRUE(Channels[1] == 4000 || Channels[1] == -10000);
    EXPECT_TRUE(Channels[2] == 6000 || Channels[2] == -10000);
    EXPECT_EQ(MIXER_SourceAsBoolean(23), 1);
    // Reading the channel as a source must reach the same decision as the pass did, or a mixer and
    // the output would disagree about Ch2.
    EXPECT_EQ(MIXER_GetSourceVal(24, APPLY_SAFETY), Channels[1]);
}

// A safety switch that is itself a channel is read after that channel's own safety. Ch2 holds 5000
// from its mixer value, which would count as on, but its forced -10000 counts as off, so Ch1 keeps
// 1000. Once GEAR0 releases Ch2, the 5000 shows and Ch1 is forced to 3000.
TEST_F(Pass, SafetySwitchReadsAChannelWithItsOwnSafety)
{
    // Ch2 is held at -100 % by GEAR0; Ch1's safety switch is Ch2.
    Model.limits[1].safetysw = INP_GEAR0;
    Model.limits[1].safetyval = -100;
    Model.limits[0].safetysw = 24;
    Model.limits[0].safetyval = 30;
    raw[23] = 1000;
    raw[24] = 5000;
    tp::set_raw_input(INP_GEAR0, 10000);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[1], -10000);
    EXPECT_EQ(Channels[0], 1000);
    tp::set_raw_input(INP_GEAR0, -10000);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[1], 5000);
    EXPECT_EQ(Channels[0], 3000);
}

// A source is on above -9000: -9000 is off and -8999 is on. Inversion negates the value before the
// comparison, so input 1 at -9000 reads as 9000 and is on. Source 0 means no source and is off.
TEST_F(Pass, SourceAsBoolean)
{
    tp::set_raw_input(INP_GEAR0, 10000);
    tp::set_raw_input(INP_GEAR1, -10000);
    tp::set_raw_input(1, -9000);
    tp::set_raw_input(2, -8999);
    // Copies the scripted inputs into raw, where the boolean test looks for them. No full pass is
    // needed.
    MIXER_UpdateRawInputs();
    // The mixer value of Ch1 is 10000, but its safety holds it at -10000. Source 23 therefore
    // reads off and its inverse on.
    Model.limits[0].safetysw = INP_GEAR0;
    Model.limits[0].safetyval = -100;
    raw[23] = 10000;
    const std::pair<u8, s32> cases[] = {
        {0, 0}, {INP_GEAR0, 1}, {0x80 | INP_GEAR0, 0}, {INP_GEAR1, 0}, {0x80 | INP_GEAR1, 1},
        {1, 0}, {2, 1},         {0x80 | 1, 1},         {23, 0},        {0x80 | 23, 1},
        {0x80, 1}, {60, 1},  // out of range reads 0, which counts as on
    };
    for (const auto &[src, on] : cases)
        EXPECT_EQ(MIXER_SourceAsBoolean(src), on) << (int)src;
}

// The change has to exceed the threshold: 100 is not reported, 101 is. The result is a flag and
// not a count, since inputs 1 and 22 move together and still give 1. Both are stored in the cache,
// so the next call is quiet.
TEST_F(Pass, CachedInputsReportRealMovement)
{
    s32 cache[NUM_SOURCES] = {};
    raw[1] = 100;
    EXPECT_EQ(MIXER_GetCachedInputs(cache, 100), 0u);
    raw[1] = 101;
    raw[22] = -300;
    raw[23] = 5000;  // channels are not inputs
    EXPECT_EQ(MIXER_GetCachedInputs(cache, 100), 1u);
    EXPECT_EQ(cache[1], 101);
    EXPECT_EQ(cache[22], -300);
    EXPECT_EQ(cache[23], 0);
    EXPECT_EQ(MIXER_GetCachedInputs(cache, 100), 0u);
    raw[5] = -2147483647;
    cache[5] = 2147483647;  // the distance does not fit a signed difference
    EXPECT_EQ(MIXER_GetCachedInputs(cache, 100), 1u);
}

TEST_F(Pass, InitClearsEverything)
{
    raw[40] = 5;
    Channels[3] = 7;
    MIXER_Init();
    for (auto v : raw)
        EXPECT_EQ(v, 0);
    for (auto v : Channels)
        EXPECT_EQ(v, 0);
}

// Numbers outside the tables still give a printable string: "Unknown" for a template and an empty
// one for a swash type.
TEST_F(Pass, TemplateAndSwashNames)
{
    const char *tmpl[] = {"None", "Simple", "Expo&DR", "Complex", "Cyclic1", "Cyclic2", "Cyclic3", "Unknown"};
    for (unsigned t = 0; t < 8; t++)
        EXPECT_STREQ(MIXER_TemplateName(t), tmpl[t]);
    const char *swash[] = {"None", "120", "120X", "140", "90", ""};
    for (unsigned t = 0; t < 6; t++)
        EXPECT_STREQ(MIXER_SwashType(t), swash[t]);
}

class Trainer : public MixerFixture {
protected:
    // The trainer switch starts on and the eight trainer channels carry distinct values, 1000 to
    // 8000, so a result shows which one it came from. ppmSync stays 0 until a test announces a
    // frame.
    void SetUp() override
    {
        MixerFixture::SetUp();
        Model.train_sw = INP_GEAR0;
        tp::set_raw_input(INP_GEAR0, 10000);
        for (int j = 0; j < PPM_INPUT_COUNT; j++)
            ppmChannels[j] = 1000 * (j + 1);
    }
};

TEST_F(Trainer, ChannelModeReplacesOutputs)
{
    // num_ppmin packs the trainer mode above a six-bit channel count.
    Model.num_ppmin = (PPM_IN_TRAIN1 << 6) | 8;
    Model.ppm_map[1] = 2;   // trainer channel 2 replaces Ch3
    Model.ppm_map[2] = 40;  // hostile entries name no channel
    Model.ppm_map[3] = -7;
    Model.mixers[0] = mixer(INP_AILERON, 2);
    tp::set_raw_input(1, 500);
    ppmSync = 1;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 2000);
    ppmSync = 0;
    ppmChannels[1] = 9999;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 2000);  // no frame: the last output holds
    // Turning the trainer switch off hands Ch3 back to its own mixer.
    tp::set_raw_input(INP_GEAR0, -10000);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 500);
    // These numbers lie past the twelve output channels and must read 0.
    for (unsigned ch = 12; ch < 22; ch++)
        EXPECT_EQ(MIXER_GetChannel(ch, APPLY_ALL), 0);
}

TEST_F(Trainer, StickModeReplacesInputs)
{
    Model.num_ppmin = (PPM_IN_TRAIN2 << 6) | 8;
    // In this mode the map names an input source rather than an output channel, so the first
    // trainer channel stands in for the aileron. The elevator has no entry and keeps its stick
    // value.
    Model.ppm_map[0] = INP_AILERON;
    tp::set_raw_input(1, 500);
    tp::set_raw_input(2, 600);
    MIXER_UpdateRawInputs();  // the switch is read from the last pass
    ppmSync = 1;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[1], 1000);
    EXPECT_EQ(raw[2], 600);
    ppmSync = 0;
    ppmChannels[0] = 4444;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[1], 1000);  // unchanged without a frame
    // GEAR0 is still on, so inverting the switch turns the trainer off, and the stick's own 500
    // returns.
    Model.train_sw = 0x80 | INP_GEAR0;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[1], 500);
}

TEST_F(Trainer, SourceModeFillsAtMostEightChannels)
{
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 63;  // a file may claim up to 63 channels
    ppmSync = 1;
    // Trainer channels appear as sources 45 to 52 in this mode and leave the outputs alone. The
    // count is held to the eight that exist.
    MIXER_CalcChannels();
    for (int j = 0; j < PPM_INPUT_COUNT; j++)
        EXPECT_EQ(raw[45 + j], 1000 * (j + 1));
    for (int c = 0; c < OUTPUT_CHANNEL_COUNT; c++)
        EXPECT_EQ(Channels[c], 0);
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 2;
    // Clears the eight values left by the previous pass; otherwise raw[47] would still hold the
    // old 3000 although the count is now 2.
    MIXER_Init();
    MIXER_CalcChannels();
    EXPECT_EQ(raw[46], 2000);
    EXPECT_EQ(raw[47], 0);
}

class Storing : public MixerFixture {
protected:
    // The simple template lets a destination keep its mixers. Tests then change single templates
    // to see entries dropped or treated differently.
    void SetUp() override
    {
        MixerFixture::SetUp();
        for (unsigned d = 0; d < NUM_DESTINATIONS; d++)
            Model.templates[d] = MIXERTEMPLATE_SIMPLE;
    }
    // The offset serves as a label, so an entry can be recognised after it has been moved.
    static Mixer tagged(u8 dest, s8 tag)
    {
        Mixer m = mixer(INP_AILERON, dest);
        m.offset = tag;
        return m;
    }
    // Lists the mixers as "destination:label" up to the first free entry, as the pass reads them.
    // An entry left behind a gap would therefore be missing from the text.
    static std::string layout()
    {
        std::string s;
        for (const Mixer &m : Model.mixers) {
            if (!m.src)
                break;
            s += std::to_string(m.dest) + ":" + std::to_string(m.offset) + " ";
        }
        return s;
    }
};

TEST_F(Storing, CompactionKeepsOrderWithinDestinations)
{
    Model.mixers[1] = tagged(2, 1);
    Model.mixers[2] = tagged(0, 2);
    Model.mixers[4] = tagged(12, 3);
    Model.mixers[5] = tagged(1, 4);
    Model.mixers[6] = tagged(0, 5);
    Model.mixers[7] = tagged(5, 6);   // template none: dropped
    Model.mixers[8] = tagged(6, 7);   // cyclic template: dropped
    Model.mixers[9] = tagged(40, 8);  // no such destination
    Model.templates[5] = MIXERTEMPLATE_NONE;
    Model.templates[6] = MIXERTEMPLATE_CYC2;
    // Storing nothing still tidies the array: entries are sorted by destination, gaps close, and
    // those for one destination keep their order, as 0:2 before 0:5 shows.
    EXPECT_EQ(MIXER_SetMixers(nullptr, 0), 1u);
    EXPECT_EQ(layout(), "0:2 0:5 1:4 2:1 12:3 ");
    // The freed tail must be zeroed completely, since leftover entries could otherwise count as
    // mixers.
    Mixer blank{};
    for (unsigned i = 5; i < MIXER_COUNT; i++)
        EXPECT_EQ(memcmp(&Model.mixers[i], &blank, sizeof(Mixer)), 0) << i;
}

TEST_F(Storing, NewEntriesReplaceTheirDestination)
{
    Model.mixers[0] = tagged(0, 1);
    Model.mixers[1] = tagged(1, 2);
    Model.mixers[2] = tagged(1, 3);
    Model.mixers[3] = tagged(3, 4);
    // Three of these four are kept, in the order given, and take the place of both old entries of
    // destination 1. The mixers of destinations 0 and 3 stay around them.
    Mixer fresh[4] = {tagged(1, 10), tagged(1, 11), tagged(1, 12), tagged(1, 13)};
    fresh[1].src = 0;
    fresh[1].curve.type = (CurveType)(CURVE_FIXED | CURVE_SMOOTHING);  // fixed value: gets a live source
    fresh[2].src = 0x80;                                            // free entry: skipped
    fresh[3].flags = MUX_ADD;
    EXPECT_EQ(MIXER_SetMixers(fresh, 4), 1u);
    EXPECT_EQ(layout(), "0:1 1:10 1:11 1:13 3:4 ");
    EXPECT_EQ(Model.mixers[2].src, 1);
    for (unsigned i = 1; i <= 3; i++)
        EXPECT_TRUE(Model.mixers[i].flags & MIXER_APPLY_TRIM) << i;  // simple template forces the trim
    EXPECT_EQ(Model.mixers[3].flags & MIXER_MUX_MASK, MUX_ADD);

    // A complex template leaves the trim flag as the caller set it, unlike the simple one above.
    Model.templates[3] = MIXERTEMPLATE_COMPLEX;
    Mixer complex = tagged(3, 20);
    EXPECT_EQ(MIXER_SetMixers(&complex, 1), 1u);
    EXPECT_EQ(layout(), "0:1 1:10 1:11 1:13 3:20 ");
    EXPECT_FALSE(Model.mixers[4].flags & MIXER_APPLY_TRIM);

    // The return value is the number of entries copied, held to the room given by the last
    // argument: three exist, but with room for 2 it returns 2.
    Mixer out[10];
    EXPECT_EQ(MIXER_GetMixers(1, out, 10), 3u);
    EXPECT_EQ(out[2].offset, 13);
    EXPECT_EQ(MIXER_GetMixers(1, out, 2), 2u);
    EXPECT_EQ(MIXER_GetMixers(7, out, 10), 0u);
}

TEST_F(Storing, RefusesWhenTheArrayWouldOverflow)
{
    // These 86 entries belong to another destination and must stay, which leaves two of the 88
    // places.
    for (unsigned i = 0; i < 86; i++)
        Model.mixers[i] = tagged(0, (s8)(i % 100));
    Model.mixers[86] = tagged(1, 1);  // this destination's own entries do not count
    // The snapshot shows that a refused call leaves the whole model as it was, including the old
    // entry of destination 1.
    const struct Model before = Model;
    Mixer fresh[3] = {tagged(1, 2), tagged(1, 3), tagged(1, 4)};
    tp::clear_console();
    EXPECT_EQ(MIXER_SetMixers(fresh, 3), 0u);
    EXPECT_EQ(tp::console(), "Need 3 free mixers, but only 2 are available\n");
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
    // Two entries fit exactly: one takes the place of the old entry at 86 and the other the last
    // place, 87.
    EXPECT_EQ(MIXER_SetMixers(fresh, 2), 1u);
    EXPECT_EQ(Model.mixers[86].offset, 2);
    EXPECT_EQ(Model.mixers[87].offset, 3);
}
