// The main page: the shipped layout, lazy value updates, box styles, toggle icons, the
// battery label, its buttons, and layouts with hostile fields.
#include "fixture.h"

#include "pages/text/main_page.h"
#include "pages/text/toggle_page.h"

namespace pagetest {
namespace {

using MainPage = PageTest;

// Index i in elem and created stands for slot i of Model.pagecfg2.elem, which lets the tests go
// from a layout entry to its GUI object.
mainpage_obj &objs() { return PAGE_Objs<mainpage_obj>(); }
// Holds the value last shown for each element, which the page compares with the current one to
// decide on a redraw.
main_page &state() { return PAGE_State<main_page>(); }

// Pixels of an element area given in units.
int lit(unsigned x, unsigned y, unsigned w, unsigned h) { return tp::screen_count(x * 12, y * 18, w * 12, h * 18); }
// A unit is 12 by 18 pixels, and a text row is two units high: an element at y = 4 starts at pixel
// 72 and is found on screen row 2.
u32 crc(unsigned x, unsigned y, unsigned w, unsigned h) { return tp::screen_crc(x * 12, y * 18, w * 12, h * 18); }

TEST_F(MainPage, ShippedLayoutShowsNameTrimsBarsAndBoxes)
{
    show_main();
    EXPECT_EQ(tp::screen_row(0).rfind("Trainer", 0), 0u) << tp::screen_row(0);
    EXPECT_TRUE(on_screen("150mW"));
    // Channel bars print only blanks on this screen; they exist as bar graphs of their size.
    for (unsigned i = 16; i < 24; i++) {
        // Slots 16 to 23 of the shipped layout are its channel bars. They are checked by object
        // type and height because their pixels would tell nothing.
        EXPECT_EQ(objs().elem[i].bar.header.Type, BarGraph);
        EXPECT_EQ(objs().elem[i].bar.header.box.height, GRAPH_H);
    }
    EXPECT_GT(lit(20, 4, VTRIM_W, VTRIM_H), 0);
    EXPECT_GT(lit(46, 4, VTRIM_W, VTRIM_H), 0);
    EXPECT_GT(lit(0, 24, HTRIM_W, HTRIM_H), 0);
    EXPECT_GT(lit(44, 24, HTRIM_W, HTRIM_H), 0);
    for (auto [x, y] : {std::pair{0u, 16u}, {0u, 20u}, {50u, 6u}})
        EXPECT_GT(lit(x, y, BOX_W, 2), 0) << "box at " << x << "," << y;
    for (unsigned i = 0; i < 24; i++)
        EXPECT_TRUE(state().created[i]) << "element " << i;
}

TEST_F(MainPage, AMovedStickRedrawsItsBarOnTheNextPassOnly)
{
    // Bar source 1 is channel 1, which is Channels[0]; source 22 is a virtual channel that the
    // sticks leave alone. The trim bar's source 1 is trim 0.
    show_main({E(ELEM_BAR, 10, 4, 1), E(ELEM_BAR, 14, 4, 22), E(ELEM_VTRIM, 20, 4, 1)});
    guiObject_t *bar = &objs().elem[0].bar.header, *virt = &objs().elem[1].bar.header;
    const u32 trim = crc(20, 4, VTRIM_W, VTRIM_H);
    // Draws whatever is still marked, so that a mark found later can only come from the stick
    // movement.
    GUI_RefreshScreen();
    for (int i = 1; i <= 4; i++)
        tp::set_raw_input(i, 10000);
    MIXER_CalcChannels();
    // Makes sure the inputs really moved channel 1; otherwise the redraw checks below would have
    // no change to detect.
    ASSERT_NE(Channels[0], 0);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(bar)) << "nothing is marked before the page's pass";
    PAGE_Event();
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(bar));
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(virt)) << "an unchanged virtual channel stays as it is";
    // The stored value is the channel with safety applied, the same value the bar shows.
    EXPECT_EQ(state().elem[0], MIXER_GetChannel(0, APPLY_SAFETY));
    GUI_RefreshScreen();
    PAGE_Event();
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(bar)) << "an unchanged value is not redrawn";
    EXPECT_EQ(crc(20, 4, VTRIM_W, VTRIM_H), trim);
    *MIXER_GetTrim(0) = 20;
    pass();
    EXPECT_NE(crc(20, 4, VTRIM_W, VTRIM_H), trim);
    // The trim is kept at a hundred times its value: 20 becomes 2000.
    EXPECT_EQ(state().elem[2], 2000);
}

TEST_F(MainPage, BoxesShowChannelTimerAndTelemetryValues)
{
    // Source 1 is the first timer and source 0 is none. The first three boxes are at y = 4 and
    // therefore share text row 2.
    show_main({E(ELEM_SMALLBOX, 0, 4, BOX_SRC_FIRST_CHAN), E(ELEM_BIGBOX, 20, 4, 1),
               E(ELEM_SMALLBOX, 40, 4, BOX_SRC_FIRST_TELEM), E(ELEM_SMALLBOX, 0, 8, 0)});
    EXPECT_NE(tp::screen_row(2).find("  0%"), std::string::npos) << tp::screen_row(2);
    EXPECT_NE(tp::screen_row(2).find("05:00"), std::string::npos) << tp::screen_row(2);
    EXPECT_FALSE(state().created[3]) << "a box without a source creates nothing";

    for (int i = 1; i <= 4; i++)
        tp::set_raw_input(i, 10000);
    pass();
    EXPECT_NE(tp::screen_row(2).find("100%"), std::string::npos) << tp::screen_row(2);

    // A countdown box turns negative the moment it passes zero, and back when reset.
    EXPECT_EQ(objs().elem[1].label.desc.style, BIGBOX_FONT.style);
    Model.timer[0].timer = 1;
    // Loads the new start value of one second; the timer is started only afterwards.
    TIMER_Reset(0);
    TIMER_StartStop(0);
    // Leaves the loop as soon as the timer is below zero, without another page pass. The page
    // therefore still holds the old style, which the next check relies on. A round with pass()
    // takes 200 ms of virtual time, 100 here and 100 in pass().
    for (int i = 0; i < 15 && TIMER_GetValue(0) >= 0; i++) {
        tp::advance_ms(100);
        TIMER_Update();
        if (TIMER_GetValue(0) >= 0)
            pass();
    }
    ASSERT_LT(TIMER_GetValue(0), 0);
    EXPECT_EQ(objs().elem[1].label.desc.style, BIGBOX_FONT.style);
    PAGE_Event();
    GUI_RefreshScreen();
    EXPECT_EQ(objs().elem[1].label.desc.style, BIGBOXNEG_FONT.style);
    // The sign shows even in the first second below zero, when minutes and seconds are both still
    // 0.
    EXPECT_NE(tp::screen_row(2).find("-00:00"), std::string::npos) << tp::screen_row(2);
    TIMER_StartStop(0);
    TIMER_Reset(0);
    pass();
    EXPECT_EQ(objs().elem[1].label.desc.style, BIGBOX_FONT.style);

    // Silent telemetry shows the negative style until values arrive.
    ASSERT_NE(SMALLBOX_FONT.style, SMALLBOXNEG_FONT.style);
    pass();
    EXPECT_EQ(objs().elem[2].label.desc.style, SMALLBOXNEG_FONT.style);
    // SetUp zeroed Telemetry, so no value counted as fresh until this call marks the one behind
    // the first telemetry source.
    TELEMETRY_SetUpdated(1);
    pass();
    EXPECT_EQ(objs().elem[2].label.desc.style, SMALLBOX_FONT.style) << "fresh values return to normal";
}

// One toggle set-up: icons[p] is stored in extra[p] and belongs to switch position p, and icon 0
// means that nothing is shown there.
struct ToggleCase {
    const char *what;
    u8 src;
    u8 icons[3];
    int active;      // input that is on
    int shown;       // user character expected, or -1 for hidden
};

TEST_F(MainPage, ToggleIconsFollowTheSwitch)
{
    // The RUD_DR case guards the end of a two-position switch: ELE_DR0 follows its last input and
    // must not be taken for a third position, which would show icon 7.
    const ToggleCase cases[] = {
        {"two icons, position 0", INP_GEAR0, {1, 2, 0}, INP_GEAR0, 1},
        {"two icons, position 1", INP_GEAR0, {1, 2, 0}, INP_GEAR1, 2},
        {"icon only for 1, at 0", INP_GEAR0, {0, 2, 0}, INP_GEAR0, -1},
        {"icon only for 1, at 1", INP_GEAR0, {0, 2, 0}, INP_GEAR1, 2},
        {"three positions, at 2", INP_FMOD0, {4, 5, 6}, INP_FMOD2, 6},
        {"two-position switch ignores the next switch", INP_RUD_DR0, {0, 3, 7}, INP_ELE_DR0, -1},
        {"knob: extra[1] above 0", INP_AUX4, {3, 4, 0}, INP_AUX4, 4},
        {"icon beyond the user characters", INP_GEAR0, {250, 2, 0}, INP_GEAR0, -1},
    };
    for (const ToggleCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the switches off and the other inputs at 0, so that the input turned on by the case
        // before does not decide this one.
        for (int i = 1; i < INP_LAST; i++)
            tp::set_raw_input(i, i >= INP_RUD_DR0 ? -10000 : 0);
        tp::set_raw_input(c.active, 10000);
        show_main({E(ELEM_TOGGLE, 0, 4, c.src, c.icons[0], c.icons[1], c.icons[2])});
        GUI_RefreshScreen();
        // User characters are numbered from 256, so icon 2 reads as 258; a hidden toggle leaves a
        // blank.
        EXPECT_EQ(tp::screen_cell(0, 2), c.shown < 0 ? ' ' : 256 + c.shown);
    }
    // The icon changes as the switch moves while the page is shown.
    tp::set_raw_input(INP_GEAR1, -10000);
    tp::set_raw_input(INP_GEAR0, 10000);
    show_main({E(ELEM_TOGGLE, 0, 4, INP_GEAR0, 1, 2, 0)});
    EXPECT_EQ(tp::screen_cell(0, 2), 257);
    tp::set_raw_input(INP_GEAR0, -10000);
    tp::set_raw_input(INP_GEAR1, 10000);
    // Uses pass() instead of show_main(), so the icon has to change on the existing page and not
    // through a rebuild.
    pass();
    EXPECT_EQ(tp::screen_cell(0, 2), 258);
}

TEST_F(MainPage, BatteryTurnsInvertedBelowTheAlarmAndIgnoresOneStepRises)
{
    // Voltages are in millivolts: the alarm is at 4.00 V and the first reading is 5.00 V.
    Transmitter.batt_alarm = 4000;
    tp::set_voltage(5000);
    show_main({E(ELEM_BATTERY, 0, 4, 0)});
    EXPECT_EQ(tp::screen_row(2), " 5.00V");
    tp::set_voltage(5010);
    // Lets two seconds go by so that a new battery reading can reach the label before the pass.
    tp::advance_ms(2000);
    pass();
    EXPECT_EQ(tp::screen_row(2), " 5.00V") << "a rise of 10 mV is not shown";
    tp::set_voltage(3900);
    tp::advance_ms(2000);
    pass();
    EXPECT_EQ(objs().elem[0].label.desc.style, LABEL_INVERTED);
    // 4500 is above the alarm at 4000, yet the style stays. The text does follow, since this rise
    // is far more than the ignored 10 mV.
    tp::set_voltage(4500);
    tp::advance_ms(2000);
    pass();
    EXPECT_EQ(objs().elem[0].label.desc.style, LABEL_INVERTED) << "stays inverted";
    EXPECT_EQ(tp::screen_row(2), "\x1c 4.50V");
    tp::set_voltage(900);
    tp::advance_ms(2000);
    pass();
    EXPECT_EQ(tp::screen_row(2), "\x1c-.--V");

    // Every battery label of a layout follows the same reading.
    tp::set_voltage(5000);
    // Building the page again starts with the normal style, so the texts below have no marker in
    // front. The labels at y = 4 and y = 6 are on text rows 2 and 3.
    show_main({E(ELEM_BATTERY, 0, 4, 0), E(ELEM_BATTERY, 0, 6, 0)});
    tp::set_voltage(4500);
    tp::advance_ms(2000);
    pass();
    // Both rows must change in the same pass; a reading used up by the first label would leave the
    // second at 5.00V.
    EXPECT_EQ(tp::screen_row(2), " 4.50V");
    EXPECT_EQ(tp::screen_row(3), " 4.50V");
}

TEST_F(MainPage, ButtonsStartResetTimersAndOpenTheMenu)
{
    show_main();
    const s32 start = TIMER_GetValue(0);
    press(RIGHT);
    // Runs two seconds of virtual time, enough for the timer to show a change.
    for (int i = 0; i < 20; i++) {
        tp::advance_ms(100);
        TIMER_Update();
    }
    EXPECT_LT(TIMER_GetValue(0), start) << "Right starts the timers";
    press(RIGHT);
    press(LEFT);
    EXPECT_EQ(TIMER_GetValue(0), start) << "Left resets them";
    // The events the page does not use go to the trims, even those of Right and Left.
    Model.trims[0].pos = BUT_RIGHT;
    // The mixer takes the trim buttons from the model when they are registered, so the new pos
    // needs this call to have an effect.
    MIXER_RegisterTrimButtons();
    const s8 trim = *MIXER_GetTrim(0);
    press(RIGHT, 600);
    EXPECT_NE(*MIXER_GetTrim(0), trim) << "a held Right steps a trim on that button";
    press(RIGHT);
    press(EXIT);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MAIN);
    press(ENTER);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MENU);
}

TEST_F(MainPage, HostileLayoutsDrawSafely)
{
    struct elem hostile[LAYOUT_ELEMENT_COUNT];
    const u8 types[] = {ELEM_SMALLBOX, ELEM_BIGBOX, ELEM_TOGGLE, ELEM_BAR, ELEM_VTRIM, ELEM_HTRIM, ELEM_MODELICO,
                        ELEM_BATTERY,  ELEM_TXPOWER};
    int n = 0;
    // Three entries for each type, in a fixed order, so that i % 3 later tells the kind: 0 off the
    // screen, 1 at the last cell, 2 with a bad source.
    for (u8 t : types) {
        hostile[n++] = E(t, 511, 511, 255, 255, 255, 255);  // far off screen, every byte maximal
        hostile[n++] = E(t, 65, 25, 200, 201, 255, 254);    // at the last cell
        hostile[n++] = E(t, 30, 10, 255, 255, 255, 255);    // on screen, source out of range
    }
    memcpy(Model.pagecfg2.elem, hostile, sizeof(hostile));
    for (int i = 1; i < INP_LAST; i++)
        tp::set_raw_input(i, 10000);
    show_main();
    for (int i = 0; i < 5; i++)
        pass();
    for (int i = 0; i < n; i++) {
        const unsigned type = ELEM_TYPE(hostile[i]);
        // Boxes, bars and trim bars need a source to be created. A toggle is left out because it
        // may exist with a bad source, provided it is hidden.
        const bool sourced = type != ELEM_TOGGLE && type <= ELEM_HTRIM;
        if (i % 3 == 0) {
            EXPECT_FALSE(state().created[i]) << "element " << i << " lies off the screen";
        }
        if (i % 3 == 2 && sourced) {
            EXPECT_FALSE(state().created[i]) << "element " << i << " has an out-of-range source";
        }
        if (type == ELEM_TOGGLE && state().created[i]) {
            EXPECT_TRUE(GUI_IsHidden(&objs().elem[i].label.header)) << "element " << i;
        }
    }

    // A type above 8 ends the list; an end marker first leaves only the model name.
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    Model.pagecfg2.elem[0] = E(ELEM_BAR, 2, 4, 1);
    Model.pagecfg2.elem[1] = E(15, 10, 4, 1);
    // A valid bar behind the unknown type: it would be created if the page skipped that entry
    // instead of stopping.
    Model.pagecfg2.elem[2] = E(ELEM_BAR, 20, 4, 1);
    show_main();
    EXPECT_TRUE(state().created[0]);
    EXPECT_FALSE(state().created[2]);
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    // Slot 0 stays zero and so ends the list at once, which leaves this bar unreached.
    Model.pagecfg2.elem[1] = E(ELEM_BAR, 20, 4, 1);
    show_main();
    EXPECT_FALSE(state().created[1]);
    // Counts from unit row 2 down, just below the text row that holds the model name.
    EXPECT_EQ(lit(0, 2, 66, 24), 0) << "only the model name is shown";
}

TEST_F(MainPage, BoxSourceNames)
{
    char str[64];
    EXPECT_STREQ(GetBoxSource(str, 2), "Timer2");
    EXPECT_STREQ(GetBoxSource(str, BOX_SRC_FIRST_CHAN), "Ch1");
    EXPECT_STREQ(GetBoxSource(str, BOX_SRC_LAST), "Virt10");
    // The two names go into separate halves of the buffer; in the same place the second would
    // overwrite the first and the comparison would prove nothing.
    EXPECT_STREQ(GetBoxSource(str, 255), GetBoxSource(str + 32, 0));
}

}  // namespace
}  // namespace pagetest
