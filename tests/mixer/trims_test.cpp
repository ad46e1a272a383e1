// Trim buttons: steps, long presses with their stops, switch trims, the trim switch
// and the beeps.
#include "buttons.h"
#include "fixture.h"
#include "platform/sound_sink.h"

#include <initializer_list>
#include <vector>

namespace {

constexpr u32 POS = 1u << (BUT_TRIM_RH_POS - 1);
constexpr u32 NEG = 1u << (BUT_TRIM_RH_NEG - 1);

class Trims : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        tp::set_buttons(0);
        BUTTON_Handler();
        Trim &t = Model.trims[0];
        t.src = INP_AILERON;
        t.pos = BUT_TRIM_RH_POS;
        t.neg = BUT_TRIM_RH_NEG;
        MIXER_RegisterTrimButtons();
        tp::advance_ms(1000);  // well clear of the last trim beep
        tp::sound_clear();
    }
    // Press, hold for ms (handling buttons every 10 ms), release.
    static void press(u32 mask, u32 ms = 0)
    {
        tp::set_buttons(mask);
        BUTTON_Handler();
        for (u32 t = 0; t < ms; t += 10) {
            tp::advance_ms(10);
            BUTTON_Handler();
        }
        tp::set_buttons(0);
        BUTTON_Handler();
        tp::advance_ms(10);
        BUTTON_Handler();
    }
    static s8 value() { return *MIXER_GetTrim(0); }
};

}  // namespace

TEST_F(Trims, ShortPressSteps)
{
    struct Case {
        u8 step;
        s8 start;
        std::initializer_list<u32> presses;
        s8 result;
    } cases[] = {
        {1, 0, {POS, POS, POS}, 3}, {1, 0, {NEG, NEG}, -2},  {5, 0, {POS}, 1},     {9, 0, {POS}, 1},
        {10, 0, {POS}, 1},          {50, 0, {POS, POS}, 10}, {99, 0, {POS}, 9},    {100, 0, {POS}, 10},
        {150, 0, {POS}, 60},        {190, 0, {POS}, 100},    {190, 0, {NEG}, -100}, {1, 100, {POS}, 100},
        {20, -1, {POS}, 0},         {20, 1, {NEG}, 0},       {150, -50, {POS}, 0}, {150, 50, {POS}, 100},
        {1, 0, {POS | NEG}, -1},  // the minus button is looked at first
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << (int)c.step << " start " << (int)c.start);
        Model.trims[0].step = c.step;
        Model.trims[0].value[0] = c.start;
        for (u32 mask : c.presses)
            press(mask);
        EXPECT_EQ(value(), c.result);
    }
}

TEST_F(Trims, LongPressStepsAndStops)
{
    struct Case {
        u8 step;
        s8 start;
        u32 hold;
        s8 result;
    } cases[] = {
        {1, 0, 800, 28},       // 1 + three long presses of 9
        {20, 0, 800, 56},      // 2 + 3 x 18
        {150, 0, 800, 100},    // 60, then the end stop
        {1, -30, 800, -2},     // -29 -20 -11 -2
        {1, -30, 900, 0},      // the fourth long press crosses the centre
        {1, -5, 2000, 0},      // halts at the centre however long it is held
        {1, 95, 2000, 100},    // and at the end
        {1, -95, 2000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << (int)c.step << " start " << (int)c.start << " hold " << c.hold);
        Model.trims[0].step = c.step;
        Model.trims[0].value[0] = c.start;
        press(POS, c.hold);
        EXPECT_EQ(value(), c.result);
    }
    // After a stop, a new press goes on from there.
    Model.trims[0].value[0] = -5;
    press(POS, 2000);
    press(POS);
    EXPECT_EQ(value(), 1);
}

TEST_F(Trims, SwitchTrims)
{
    Model.trims[0].step = 191;  // On/Off
    press(POS);
    EXPECT_EQ(value(), 100);
    press(NEG);
    EXPECT_EQ(value(), -100);
    press(NEG, 700);
    EXPECT_EQ(value(), -100);

    Model.trims[0].step = 192;  // Toggle
    Model.trims[0].value[0] = 0;
    std::vector<int> seen;
    for (u32 mask : {POS, NEG, POS, POS}) {
        press(mask, 700);  // long presses do not toggle again
        seen.push_back(value());
    }
    EXPECT_EQ(seen, (std::vector<int>{-100, 100, -100, 100}));

    Model.trims[0].step = 193;  // Momentary
    Model.trims[0].value[0] = -100;
    tp::set_buttons(POS);
    BUTTON_Handler();
    EXPECT_EQ(value(), 100);
    for (int t = 0; t < 70; t++) {
        tp::advance_ms(10);
        BUTTON_Handler();
    }
    EXPECT_EQ(value(), 100);
    tp::set_buttons(0);
    BUTTON_Handler();
    EXPECT_EQ(value(), -100);
    EXPECT_TRUE(tp::sound_notes().empty());  // switch trims are silent
}

TEST_F(Trims, TrimSwitchSelectsTheValue)
{
    Trim &t = Model.trims[0];
    t.value[0] = 1;
    t.value[1] = 2;
    t.value[2] = 3;
    t.sw = INP_GEAR0;
    raw[INP_GEAR0] = -10000;
    raw[INP_GEAR1] = 10000;
    press(POS);
    EXPECT_EQ(t.value[1], 3);
    EXPECT_EQ(t.value[0], 1);
    EXPECT_EQ(MIXER_GetTrimValue(0), 30);

    t.sw = INP_MIX0;
    raw[INP_MIX0] = -10000;
    raw[INP_MIX1] = -10000;
    raw[INP_MIX2] = 10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 3);
    raw[INP_MIX2] = -10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 1);  // no position on: the first value

    t.sw = 52;  // a hand-edited switch at the end of the sources reads only what exists
    raw[52] = 10000;
    EXPECT_EQ(MIXER_GetTrim(0), &t.value[0]);
}

TEST_F(Trims, TrimValueScale)
{
    struct Case {
        u8 step;
        s8 value;
        s32 result;
    } cases[] = {{1, 3, 30}, {5, 3, 150}, {9, -100, -9000}, {10, 3, 300}, {150, -7, -700}, {191, 100, 10000}};
    for (const Case &c : cases) {
        Model.trims[0].step = c.step;
        Model.trims[0].value[0] = c.value;
        EXPECT_EQ(MIXER_GetTrimValue(0), c.result) << (int)c.step;
    }
}

TEST_F(Trims, OnlyAssignedButtonsAreTaken)
{
    Model.trims[0].step = 1;
    Model.trims[1].pos = 200;  // hostile button numbers name no button
    Model.trims[1].neg = 33;
    MIXER_RegisterTrimButtons();
    press(1u << (BUT_TRIM_LV_POS - 1));
    EXPECT_EQ(value(), 0);
    EXPECT_EQ(MIXER_UpdateTrim(0xFFFFFFFFu, BUTTON_PRESS, nullptr), 1u);
    EXPECT_EQ(value(), -1);
    EXPECT_EQ(Model.trims[1].value[0], 0);
}

TEST_F(Trims, Beeps)
{
    Transmitter.volume = 5;
    Model.trims[0].step = 1;
    Model.trims[0].value[0] = -1;
    press(POS);  // reaches 0: the centre beep, always
    press(POS);  // 1, away from the centre
    press(POS);  // within 150 ms of the last: silent
    tp::advance_ms(200);
    press(NEG);  // toward the centre
    tp::advance_ms(200);
    Model.trims[0].value[0] = 10;
    press(POS, 520);  // 11, then a long press of 9 to 20
    std::vector<std::pair<unsigned, unsigned>> got;
    for (const tp::SoundNote &n : tp::sound_notes()) {
        EXPECT_EQ(n.volume, 50u);
        EXPECT_EQ(n.msec, 100u);
        got.push_back({n.freq, n.msec});
    }
    EXPECT_EQ(got, (std::vector<std::pair<unsigned, unsigned>>{
                       {3951, 100}, {1300, 100}, {1000, 100}, {1300, 100}, {1200, 100}}));
}
