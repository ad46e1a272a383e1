// Standard mixer mode (function channels and their switches, validation, channel order)
// and the remapping of channels 1..5 between protocol channel orders.
#include "fixture.h"
#include "mixer_standard.h"
#include "protocol/interface.h"
#include "remap_channels.h"
#include "timer.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Each test starts from a standard-mode model laid out in the EATRG order: elevator on output 0
// (CYC2), aileron on 1 (CYC1) and pitch on 5 (CYC3). Tests append mixers with add(), call one
// STDMIXER or remap function and read the result back through switches_of() or straight from
// Model.
class Standard : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        Model.mixer_mode = MIXER_STANDARD;
        Model.protocol = PROTOCOL_NONE;
        // Runs before the cyclic templates are set, because it also covers output 5, which then
        // has to become CYC3.
        for (unsigned d = 2; d < NUM_DESTINATIONS; d++)
            Model.templates[d] = MIXERTEMPLATE_COMPLEX;
        Model.templates[0] = MIXERTEMPLATE_CYC2;
        Model.templates[1] = MIXERTEMPLATE_CYC1;
        Model.templates[5] = MIXERTEMPLATE_CYC3;
        // RemapBetweenChannelOrders calls SetUp() again for each of its cases and expects its
        // first mixer in entry 0, so the count has to restart here.
        n = 0;
    }
    // Index of the Model.mixers entry that add() fills next. Tests that clear the table must set
    // it back themselves, or a free entry is left in front of the new mixers.
    unsigned n;
    void add(u8 dest, u8 sw = 0, u8 src = INP_THROTTLE, u8 mux = MUX_REPLACE)
    {
        Mixer m = mixer(src, dest, mux);
        m.sw = sw;
        // The entry number doubles as a mark: mixers added separately differ in offset, while a
        // copy made by the code under test carries the offset of its original.
        m.offset = (s8)n;
        Model.mixers[n++] = m;
    }
    // Lists the switch of each mixer of dest in the order MIXER_GetMixers() returns them, at most
    // ten. A default mixer, which has no switch, shows up as 0.
    static std::vector<int> switches_of(unsigned dest)
    {
        Mixer m[10];
        const unsigned count = MIXER_GetMixers(dest, m, 10);
        std::vector<int> sw;
        for (unsigned i = 0; i < count; i++)
            sw.push_back(m[i].sw);
        return sw;
    }
    using V = std::vector<int>;
};

}  // namespace

// The single mixer on destination 2 would grow to three in a standard model, so finding one switch
// entry of 0 shows that the preset left the mixers alone as well as the mapping.
TEST_F(Standard, PresetLeavesAdvancedModelsAlone)
{
    Model.mixer_mode = MIXER_ADVANCED;
    add(2);
    const MappedSimpleChannels before = mapped_std_channels;
    STDMIXER_Preset();
    EXPECT_EQ(memcmp(&before, &mapped_std_channels, sizeof(before)), 0);
    EXPECT_EQ(switches_of(2), V{0});
}

TEST_F(Standard, PresetTable)
{
    Model.protocol = PROTOCOL_DSM2;  // TAERG: throttle on channel 1
    STDMIXER_Preset();
    // A reference, so the checks after the second preset below see the new mapping and not a copy
    // of the first.
    const MappedSimpleChannels &m = mapped_std_channels;
    EXPECT_EQ(m.throttle, 0);
    EXPECT_EQ(m.aile, 12);
    EXPECT_EQ(m.elev, 13);
    EXPECT_EQ(m.rudd, 3);
    EXPECT_EQ(m.pitch, 14);
    EXPECT_EQ(m.gear, 4);
    EXPECT_EQ(m.aux2, 6);
    EXPECT_EQ(m.actual_aile, 1);
    EXPECT_EQ(m.actual_elev, 2);
    // Each function's default is position 0 of its switch. FMOD0 is there twice because flight
    // mode and rudder D/R share that switch.
    const u8 sw[SWITCHFUNC_LAST] = {INP_FMOD0, INP_GEAR0, INP_MIX0, INP_AIL_DR0, INP_ELE_DR0, INP_FMOD0};
    EXPECT_EQ(memcmp(m.switches, sw, sizeof(sw)), 0);
    Model.protocol = PROTOCOL_NONE;  // no order counts as EATRG
    STDMIXER_Preset();
    EXPECT_EQ(m.throttle, 2);
    EXPECT_EQ(m.actual_aile, 1);
    EXPECT_EQ(m.actual_elev, 0);
    EXPECT_STREQ(STDMIXER_ModeName(MIXER_ADVANCED), "Advanced");
    EXPECT_STREQ(STDMIXER_ModeName(MIXER_STANDARD), "Standard");
}

// A function with only a default mixer gets one more for each further position of its switch: a
// three-position switch leads to 0, position 1 and position 2, a two-position one to 0 and
// position 1. Position 0 has no mixer of its own, since the default covers it.
TEST_F(Standard, OneMixerGrowsToOnePerSwitchPosition)
{
    add(2);  // throttle: flight mode switch, three positions
    add(3);  // rudder: D/R switch FMODE0 as well
    add(4);  // gyro: MIX, three positions
    add(12); // aileron D/R: two positions
    STDMIXER_Preset();
    EXPECT_EQ(switches_of(2), (V{0, INP_FMOD1, INP_FMOD2}));
    EXPECT_EQ(switches_of(3), (V{0, INP_FMOD1, INP_FMOD2}));
    EXPECT_EQ(switches_of(4), (V{0, INP_MIX1, INP_MIX2}));
    EXPECT_EQ(switches_of(12), (V{0, INP_AIL_DR1}));
    Mixer m[3];
    MIXER_GetMixers(2, m, 3);
    EXPECT_EQ(m[1].offset, m[0].offset);  // copies of the default
    EXPECT_EQ(m[2].src, INP_THROTTLE);
}

// Pitch may carry a fourth mixer for throttle hold, recognised by its inverted switch (0x80). It
// has to survive both the preset and a change of the flight mode switch, and must not be invented
// where there was none.
TEST_F(Standard, PitchKeepsItsHoldMixerAndGainsNone)
{
    add(14);
    add(14, INP_FMOD1);
    add(14, INP_FMOD2);
    add(14, 0x80 | INP_GEAR0);  // throttle hold
    add(2);
    add(2, INP_FMOD1);
    add(2, INP_FMOD2);
    STDMIXER_Preset();
    EXPECT_EQ(switches_of(14), (V{0, INP_FMOD1, INP_FMOD2, 0x80 | INP_GEAR0}));

    // A two-position flight-mode switch.
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = INP_GEAR1;
    // Going from three positions to two drops the FMOD2 mixer and gives the FMOD1 mixer the new
    // switch. Throttle follows because it hangs on the same flight mode switch, while the hold
    // mixer keeps its place at the end.
    STDMIXER_SaveSwitches();
    EXPECT_EQ(switches_of(14), (V{0, INP_GEAR1, 0x80 | INP_GEAR0}));
    EXPECT_EQ(switches_of(2), (V{0, INP_GEAR1}));

    // Without hold, the last position mixer of a three-position switch is no hold mixer.
    for (Mixer &m : Model.mixers)
        m = Mixer{};
    n = 0;
    add(14);
    add(14, INP_FMOD1);
    add(14, INP_FMOD2);
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = INP_FMOD0;
    STDMIXER_SaveSwitches();
    EXPECT_EQ(switches_of(14), (V{0, INP_FMOD1, INP_FMOD2}));
}

// Further positions are found by counting up from the switch's input number, which makes sense
// only for real switches. For a knob or a channel the mixers must stay as they are, even when two
// of them name the same input.
TEST_F(Standard, FunctionSwitchedByNoSwitchKeepsItsMixers)
{
    add(4);
    add(4, INP_AUX7);  // a knob: its number + 1 would be the rudder D/R switch
    add(4, INP_AUX7);
    add(12);
    add(12, 23);  // a channel
    STDMIXER_Preset();
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_GYROSENSE], INP_AUX7);
    EXPECT_EQ(switches_of(4), (V{0, INP_AUX7, INP_AUX7}));
    EXPECT_EQ(switches_of(12), (V{0, 23}));
}

TEST_F(Standard, SwitchesAreReadBackFromTheModel)
{
    // Leaves the default switches in the mapping. The model built below uses a different value for
    // each of the six functions, so a default that InitSwitches() failed to replace would be
    // noticed.
    STDMIXER_Preset();  // presets on an empty model
    add(3);
    add(3, INP_RUD_DR1);
    // Stands in front of the other gyro mixers on purpose: if the mux were ignored, MIX2 would be
    // found first. The next mixer has no switch and is passed over too, which leaves MIX1.
    add(4, INP_MIX2, INP_THROTTLE, MUX_ADD);  // not a replace mixer: not a function switch
    add(4);
    add(4, INP_MIX1);
    add(4, INP_MIX2);
    add(12, INP_AIL_DR1);
    add(13, INP_ELE_DR1);
    add(14, INP_FMOD1);
    add(14, 0x80 | INP_GEAR0);
    // The hold switch comes from the safety switch of the throttle channel, without its 0x80 bit.
    // GEAR1 differs from the GEAR0 of the pitch hold mixer above, so the two sources can't be
    // confused.
    Model.limits[2].safetysw = 0x80 | INP_GEAR1;
    STDMIXER_InitSwitches();
    const u8 *sw = mapped_std_channels.switches;
    EXPECT_EQ(sw[SWITCHFUNC_HOLD], INP_GEAR1);
    EXPECT_EQ(sw[SWITCHFUNC_GYROSENSE], INP_MIX1);
    EXPECT_EQ(sw[SWITCHFUNC_DREXP_RUD], INP_RUD_DR1);
    EXPECT_EQ(sw[SWITCHFUNC_DREXP_AIL], INP_AIL_DR1);
    EXPECT_EQ(sw[SWITCHFUNC_DREXP_ELE], INP_ELE_DR1);
    EXPECT_EQ(sw[SWITCHFUNC_FLYMODE], INP_FMOD1);
}

// Each case departs from the valid base in one respect, so a wrong verdict points to one rule. The
// base gives three replace mixers to each of throttle, rudder, gyro, aileron D/R, elevator D/R and
// pitch.
TEST_F(Standard, Validation)
{
    struct Case {
        const char *what;
        Protocols protocol;
        std::vector<std::tuple<u8, int, u8>> groups;  // destination, count, mux
        // Number of leading outputs that get a cyclic template; only three makes a valid model.
        int cyclic;
        unsigned valid;
    };
    const std::vector<std::tuple<u8, int, u8>> base = {
        {2, 3, MUX_REPLACE}, {3, 3, MUX_REPLACE}, {4, 3, MUX_REPLACE},
        {12, 3, MUX_REPLACE}, {13, 3, MUX_REPLACE}, {14, 3, MUX_REPLACE},
    };
    // Works on a copy, so base stays the same for the cases that follow.
    auto with = [&](std::vector<std::tuple<u8, int, u8>> extra) {
        auto g = base;
        g.insert(g.end(), extra.begin(), extra.end());
        return g;
    };
    // The limits show in pairs: four pitch mixers pass as three positions plus hold, five do not.
    // Rudder, aileron and elevator D/R share a limit of nine, so one more on destination 3 makes
    // ten and fails. An extra throttle mixer counts only if it replaces. With DSM2 the throttle
    // belongs on output 0, but the base has it on 2.
    const Case cases[] = {
        {"valid", PROTOCOL_NONE, base, 3, 1},
        {"other protocol order", PROTOCOL_DSM2, base, 3, 0},
        {"virtual channel 10 in use", PROTOCOL_NONE, with({{21, 1, MUX_REPLACE}}), 3, 0},
        {"hold mixer", PROTOCOL_NONE, with({{14, 1, MUX_REPLACE}}), 3, 1},
        {"five pitch mixers", PROTOCOL_NONE, with({{14, 2, MUX_REPLACE}}), 3, 0},
        {"extra throttle", PROTOCOL_NONE, with({{2, 1, MUX_REPLACE}}), 3, 0},
        {"extra non-replace throttle", PROTOCOL_NONE, with({{2, 1, MUX_ADD}}), 3, 1},
        {"gyro on both outputs", PROTOCOL_NONE, with({{6, 3, MUX_REPLACE}}), 3, 1},
        {"ten D/R mixers", PROTOCOL_NONE, with({{3, 1, MUX_REPLACE}}), 3, 0},
        {"two cyclic", PROTOCOL_NONE, base, 2, 0},
        {"four cyclic", PROTOCOL_NONE, base, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (Mixer &m : Model.mixers)
            m = Mixer{};
        n = 0;
        for (const auto &[dest, count, mux] : c.groups)
            for (int i = 0; i < count; i++)
                add(dest, 0, INP_THROTTLE, mux);
        // With two cyclic outputs CYC3 is missing; with four, output 3 wraps round to CYC1 (3 % 3
        // = 0), which then occurs twice.
        for (unsigned ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
            Model.templates[ch] = (int)ch < c.cyclic ? (u8)(MIXERTEMPLATE_CYC1 + ch % 3) : (u8)MIXERTEMPLATE_COMPLEX;
        Model.protocol = c.protocol;
        EXPECT_EQ(STDMIXER_ValidateTraditionModel(), c.valid);
    }
    // Only mixers up to the first free entry count.
    for (Mixer &m : Model.mixers)
        m = Mixer{};
    // Entry 0 stays free, so the scan ends before it reaches the base mixers, and the set that
    // passed as the first case is now rejected.
    n = 1;
    for (const auto &[dest, count, mux] : base)
        for (int i = 0; i < count; i++)
            add(dest, 0, INP_THROTTLE, mux);
    for (unsigned ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
        Model.templates[ch] = ch < 3 ? (u8)(MIXERTEMPLATE_CYC1 + ch) : (u8)MIXERTEMPLATE_COMPLEX;
    Model.protocol = PROTOCOL_NONE;
    EXPECT_EQ(STDMIXER_ValidateTraditionModel(), 0u);
}

// Changing from EATRG to TAERG exchanges outputs 0 and 2. Mixers, templates, the throttle's safety
// settings and timer sources all have to follow, or the throttle would run without its hold
// switch.
TEST_F(Standard, ChannelOrderOfTheProtocol)
{
    Model.protocol = PROTOCOL_DSM2;  // TAERG
    add(2, 0, INP_THROTTLE);   // throttle of the standard order: moves to channel 1
    add(3, 0, INP_RUDDER);
    add(12, 0, INP_AILERON);
    add(14, 0, INP_THROTTLE);  // a virtual destination stays
    add(21, 0, INP_AUX4);      // virtual channel 10 is taken back
    Model.limits[1].safetysw = INP_RUD_DR0;
    Model.limits[2].safetysw = INP_GEAR0;
    Model.limits[2].safetyval = -100;
    raw[INP_GEAR0] = -10000;  // hold off: Ch3 runs the timer
    // Inputs from 23 on are the output channels, so 25 is Ch3, the throttle in the old order. It
    // has to become 23 (Ch1) afterwards.
    Model.timer[0].src = 25;
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 30;
    Model.timer[1].type = TIMER_COUNTDOWN;
    Model.timer[1].timer = 40;
    TIMER_Init();
    TIMER_StartStop(0);
    tp::advance_ms(1000);
    TIMER_Update();
    // The timer must be off its start value here, otherwise the reset to 30000 checked below would
    // prove nothing.
    EXPECT_EQ(TIMER_GetValue(0), 29000);

    STDMIXER_SetChannelOrderByProtocol();
    const MappedSimpleChannels &m = mapped_std_channels;
    EXPECT_EQ(m.throttle, 0);
    EXPECT_EQ(m.actual_aile, 1);
    EXPECT_EQ(m.actual_elev, 2);
    EXPECT_EQ(m.aile, 12);
    EXPECT_EQ(m.elev, 13);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_CYC1);
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_CYC2);
    EXPECT_EQ(Model.templates[21], MIXERTEMPLATE_NONE);
    EXPECT_EQ(Model.limits[0].safetysw, INP_GEAR0);
    EXPECT_EQ(Model.limits[0].safetyval, -100);
    // The rudder D/R switch set as safety switch on output 1 is dropped: only the throttle channel
    // keeps one.
    EXPECT_EQ(Model.limits[1].safetysw, 0);
    EXPECT_EQ(Model.limits[2].safetysw, 0);
    EXPECT_EQ(Model.limits[2].safetyval, 0);
    std::string got;
    for (const Mixer &mix : Model.mixers) {
        if (!mix.src)
            break;
        got += std::to_string(mix.dest) + ":" + std::to_string(mix.src) + " ";
    }
    // Pairs of destination and source. The throttle mixer went from 2 to 0, and the mixer on 21 is
    // gone without leaving a gap.
    EXPECT_EQ(got, "0:3 3:4 12:1 14:3 ");
    EXPECT_EQ(Model.timer[0].src, 23);
    EXPECT_EQ(TIMER_GetValue(0), 30000);  // reset
    EXPECT_EQ(Model.timer[1].src, 0);
}

TEST_F(Standard, RemapBetweenChannelOrders)
{
    struct Case {
        Protocols protocol;
        bool changes;
        u8 pos[5];  // new position of standard-order channel p
    } cases[] = {
        {PROTOCOL_DSM2, true, {2, 1, 0, 3, 4}},    // TAERG: 1 and 3 exchange
        {PROTOCOL_FLYSKY, true, {1, 0, 2, 3, 4}},  // AETRG: 1 and 2 exchange
        {PROTOCOL_DEVO, false, {0, 1, 2, 3, 4}},   // EATRG already
        {PROTOCOL_NONE, false, {0, 1, 2, 3, 4}},   // no order
    };
    // The first three outputs, the only ones that change places, have different templates, so each
    // exchange is visible.
    const u8 tmpl[5] = {MIXERTEMPLATE_SIMPLE, MIXERTEMPLATE_EXPO_DR, MIXERTEMPLATE_COMPLEX, MIXERTEMPLATE_SIMPLE,
                        MIXERTEMPLATE_COMPLEX};
    const u8 inputs[5] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.protocol);
        SetUp();
        Model.mixer_mode = MIXER_ADVANCED;
        Model.protocol = c.protocol;
        for (u8 p = 0; p < 5; p++) {
            add(p, 0, inputs[p]);
            Model.templates[p] = tmpl[p];
            Model.limits[p].max = (u8)(100 + p);
            Model.safety[23 + p] = (u8)(p % SAFE_COUNT);
        }
        add(6, 0, INP_AUX4);
        Model.templates[6] = MIXERTEMPLATE_SIMPLE;
        Model.trims[0].src = 23;
        // The inversion bit must survive the remap: for TAERG 0x80 | 25 turns into 0x80 | 23.
        Model.trims[0].sw = 0x80 | 25;
        Model.trims[1].src = 2;  // a stick, not a channel
        Model.timer[0].src = 0x80 | 25;
        Model.timer[0].resetsrc = 23;
        elem *e = Model.pagecfg2.elem;
        // Page elements number channels in three ways: bars count from 1, toggles from 23 and
        // boxes from 63. Element 4 shows Ch6, which is outside the remapped five, and element 5
        // stays free to end the list.
        ELEM_SET(e[0], 10, 10, ELEM_BAR);
        e[0].src = 1;
        ELEM_SET(e[1], 20, 10, ELEM_TOGGLE);
        e[1].src = 25;
        ELEM_SET(e[2], 30, 10, ELEM_SMALLBOX);
        e[2].src = 63;
        ELEM_SET(e[3], 40, 10, ELEM_BIGBOX);
        e[3].src = 65;
        ELEM_SET(e[4], 50, 10, ELEM_BAR);
        e[4].src = 6;
        e[6].src = 1;  // behind the first free element
        // The word struct is needed because the variable Model hides the type of the same name.
        const struct Model before = Model;

        RemapChannelsForProtocol(EATRG);
        if (!c.changes) {
            EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
            continue;
        }
        const u8 *pos = c.pos;
        for (u8 p = 0; p < 5; p++) {
            // Room for two, so a surplus mixer on this destination would raise the count above 1.
            Mixer m[2];
            ASSERT_EQ(MIXER_GetMixers(pos[p], m, 2), 1u);
            EXPECT_EQ(m[0].src, inputs[p]);
            EXPECT_EQ(Model.templates[pos[p]], tmpl[p]);
            EXPECT_EQ(Model.limits[pos[p]].max, 100 + p);
            EXPECT_EQ(Model.safety[23 + pos[p]], p % SAFE_COUNT);
        }
        for (u8 i = 0; i < 5; i++)
            EXPECT_EQ(Model.mixers[i].dest, i);  // stored in destination order again
        EXPECT_EQ(Model.mixers[5].dest, 6);
        EXPECT_EQ(Model.trims[0].src, 23 + pos[0]);
        EXPECT_EQ(Model.trims[0].sw, 0x80 | (23 + pos[2]));
        EXPECT_EQ(Model.trims[1].src, 2);
        EXPECT_EQ(Model.timer[0].src, 0x80 | (23 + pos[2]));
        EXPECT_EQ(Model.timer[0].resetsrc, 23 + pos[0]);
        // For TAERG the bar goes from 1 to 3, and the small box below from 63 to 65.
        EXPECT_EQ(e[0].src, 1 + pos[0]);
        EXPECT_EQ(e[1].src, 23 + pos[2]);
        EXPECT_EQ(e[2].src, 63 + pos[0]);
        EXPECT_EQ(e[3].src, 63 + pos[2]);
        EXPECT_EQ(e[4].src, 6);
        EXPECT_EQ(e[6].src, 1);
    }
}
