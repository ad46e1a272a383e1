// The standard-mode pages on the shipped standard helicopter: each edits the model as the
// standard layout reads it, and what they change survives a save and a reload.
#include "fixture.h"

#include "curves.h"
#include "mixer_standard.h"
#include "pages/text/standard/standard.h"
#include "music.h"
#include "sound_sink.h"

#include <vector>

namespace mixtest {
namespace {

// The tests open a page through the model menu, select one of its widgets, press buttons and then
// check both the text shown and the model behind it. `g()` gives the widgets of the open page and
// `s()` its working state, while `stored()` reads the mixers back out of the model. Most edits
// reach the model at once; the switch assignment page holds them until Enter. SetUp needs the base
// set-up first, since that loads the model which the helicopter template is then read into. Tests
// that check persistence go through `save_and_reload()`.
class StandardPages : public MixerPageTest {
  protected:
    void SetUp() override
    {
        MixerPageTest::SetUp();
        Model.mixer_mode = MIXER_STANDARD;
        Model.type = MODELTYPE_HELI;
        ASSERT_TRUE(CONFIG_ReadTemplate("heli_std.ini"));
        ASSERT_TRUE(STDMIXER_ValidateTraditionModel());
        MIXER_CalcChannels();
        // The D/R page keeps the axis it showed across visits: every test starts on the aileron.
        open_from_model_menu(PAGEID_DREXP);
        select(g().top);
        // The types run from 0 to 2, so two presses are enough from any of them.
        for (int i = 0; i < 2 && s().type != 0; i++)
            press(LEFT);
        ASSERT_EQ(s().type, 0);
        // Back on the main page, so that a test starts with no standard page open.
        while (PAGE_GetCurrentID() != PAGEID_MAIN)
            PAGE_Pop();
        tp::clear_console();
    }
    static std_page_obj &g() { return STDPAGE_Objs(); }
    static std_page &s() { return STDPAGE_State(); }
    // The result is a copy. A vector fetched before a button press keeps the old values, so tests
    // call this again to see an edit, or hold on to a copy to prove that nothing changed.
    static std::vector<Mixer> stored(unsigned dest)
    {
        Mixer m[MIXER_COUNT];
        const unsigned n = MIXER_GetMixers(dest, m, MIXER_COUNT);
        return std::vector<Mixer>(m, m + n);
    }
    // Saves the model to its file and reads it back.
    static void save_and_reload()
    {
        // Another model's file, so that the next test starts from the shipped model 1.
        ASSERT_TRUE(CONFIG_WriteModel(10));
        // Clearing the record first means that the values checked afterwards come from the file
        // and not from what was still in memory.
        CONFIG_ClearModelRecord(&Model);
        ASSERT_TRUE(CONFIG_ReadModel(10));
        ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
    }
};

TEST_F(StandardPages, EveryPageOpensFromTheModelMenuOfItsMode)
{
    // `titles` and `ids` run in parallel: entry i of one belongs to entry i of the other, so a
    // page has to be added to both at the same place.
    const char *const titles[] = {"Model setup",   "Reverse",      "D/R & Exp",    "Subtrim",      "Travel adjust",
                                  "Throttle curves", "Pitch curves", "Throttle hold", "Gyro sense", "Swash",
                                  "Fail-safe",     "Switch assignment"};
    const PageID ids[] = {PAGEID_MODEL,      PAGEID_REVERSE,   PAGEID_DREXP,     PAGEID_SUBTRIM,
                          PAGEID_TRAVELADJ,  PAGEID_THROCURVES, PAGEID_PITCURVES, PAGEID_THROHOLD,
                          PAGEID_GYROSENSE,  PAGEID_SWASH,     PAGEID_FAILSAFE,  PAGEID_SWITCHASSIGN};
    // Starting at 1 leaves out entry 0, the model setup page.
    for (int i = 1; i < 12; i++) {
        SCOPED_TRACE(titles[i]);
        while (PAGE_GetCurrentID() != PAGEID_MAIN)
            PAGE_Pop();
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        // The menu remembers its last entry; Down walks (and wraps) to the wanted one.
        const std::string wanted = std::string("\x1c") + titles[i];
        // The limit of 20 presses turns a missing title into a failed assertion instead of an
        // endless loop. The \x1c in front of the title makes the match hold only for the entry
        // that carries this mark, not for any visible title.
        for (int k = 0; k < 20 && !on_screen(wanted); k++)
            press(DOWN);
        ASSERT_TRUE(on_screen(wanted)) << screen();
        press(ENTER);
        EXPECT_EQ(PAGE_GetID(), ids[i]);
        EXPECT_FALSE(on_screen("Invalid model ini!"));
        press(EXIT);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU) << "Exit goes back to the menu it came from";
    }
}

// Every widget of every standard page lies on the 66 x 26 screen: value selectors with the
// arrow cells either side, graphs with the 18 x 12 units their window covers.
TEST_F(StandardPages, EveryWidgetIsOnTheScreen)
{
    struct Box {
        const char *what;
        int x, y, w, h;
    };
    // Widgets without the used flag are left out, since the open page does not show them.
    auto used = [](const guiObject_t &o) { return (o.flags & GUI_FLAG_USED) != 0; };
    auto label = [&](std::vector<Box> &v, const char *what, const guiLabel_t &l) {
        if (used(l.header))
            v.push_back({what, l.header.box.x, l.header.box.y, l.header.box.width, l.header.box.height});
    };
    // The box is widened by one unit on each side for the arrows. A selector whose box starts at x
    // 0 therefore gives -1 and fails the left edge check.
    auto select = [&](std::vector<Box> &v, const char *what, const guiTextSelect_t &t) {
        if (used(t.header))
            v.push_back({what, t.header.box.x - 1, t.header.box.y, t.header.box.width + 2, t.header.box.height});
    };
    const PageID pages[] = {PAGEID_REVERSE,    PAGEID_DREXP,     PAGEID_SUBTRIM,   PAGEID_TRAVELADJ,
                            PAGEID_THROCURVES, PAGEID_PITCURVES, PAGEID_THROHOLD,  PAGEID_GYROSENSE,
                            PAGEID_SWASH,      PAGEID_FAILSAFE,  PAGEID_SWITCHASSIGN};
    for (PageID id : pages) {
        SCOPED_TRACE(PAGE_GetName(id));
        open_from_model_menu(id);
        GUI_DrawScreen();
        std::vector<Box> boxes;
        std_page_obj &o = g();
        // Travel adjust has its own set of widgets with two selectors in a row; the other pages in
        // the list share the common set.
        if (id == PAGEID_TRAVELADJ) {
            label(boxes, "titles", o.travel.titles);
            for (auto &r : o.travel.row) {
                label(boxes, "name", r.label);
                select(boxes, "down", r.down);
                select(boxes, "up", r.up);
            }
        } else {
            label(boxes, "msg", o.msg);
            label(boxes, "col1", o.col1);
            select(boxes, "top", o.top);
            select(boxes, "top2", o.top2);
            for (auto &r : o.row) {
                label(boxes, "label", r.label);
                select(boxes, "value", r.value);
            }
            for (auto &t : o.value2)
                select(boxes, "value2", t);
            // The size is fixed here and the corner comes from the graph's window, not from the
            // box in its header.
            if (used(o.graph.header))
                boxes.push_back({"graph", o.graph.win_x, o.graph.win_y, 18, 12});
        }
        // Without this a page that set up no widgets would pass, because the loop below would have
        // nothing to check.
        EXPECT_FALSE(boxes.empty());
        for (const Box &b : boxes) {
            EXPECT_GE(b.x, 0) << b.what;
            // The right and bottom edges are exclusive: a box that ends exactly at unit 66 or 26
            // still fits.
            EXPECT_LE(b.x + b.w, LCD_UNITS_X) << b.what << " at x " << b.x;
            EXPECT_LE(b.y + b.h, LCD_UNITS_Y) << b.what << " at y " << b.y;
        }
    }
}

TEST_F(StandardPages, HidingTheCurveGraphClearsOnlyItsWindow)
{
    open_from_model_menu(PAGEID_PITCURVES);
    GUI_DrawScreen();
    // One unit is 12 pixels wide and 18 high, so the graph window at unit (46, 6) starts at pixel
    // (552, 108) and measures 216 x 216.
    const int gx = 46 * 12, gy = 6 * 18, gw = 18 * 12, gh = 12 * 18;
    ASSERT_GT(tp::screen_count(gx, gy, gw, gh), 0) << "the curve is drawn";
    select(g().top);
    // Three steps lead from Normal over the two idle-up modes to throttle hold. The pitch has no
    // hold mixer yet, so there is no curve to draw and the graph is hidden.
    for (int i = 0; i < 3; i++)
        press(RIGHT);
    ASSERT_TRUE(GUI_IsHidden(&g().graph.header));
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_count(gx, gy, gw, gh), 0);
    EXPECT_EQ(row(0).substr(0, 4), "Mode") << "the rest of the screen stays";
    EXPECT_EQ(value_text(9, 0, 9), "Thr hold");
}

TEST_F(StandardPages, GraphsFollowTheSticks)
{
    struct {
        PageID page;
        int input;  // physical input that moves the graph's source
    } cases[] = {{PAGEID_DREXP, 1}, {PAGEID_THROCURVES, 2}, {PAGEID_PITCURVES, 2}};
    const int gx = 46 * 12, gy = 6 * 18, gw = 18 * 12, gh = 12 * 18;
    for (const auto &c : cases) {
        SCOPED_TRACE(PAGE_GetName(c.page));
        // The input is centred and the channels are calculated before the page opens, so the
        // checksum taken below belongs to a known stick position.
        tp::set_raw_input(c.input, 0);
        MIXER_CalcChannels();
        open_from_model_menu(c.page);
        GUI_DrawScreen();
        const u32 before = tp::screen_crc(gx, gy, gw, gh);
        // A pass with unchanged input comes first: it shows that a later difference in the
        // checksum is due to the stick and not to a redraw on each pass.
        pass();
        EXPECT_EQ(tp::screen_crc(gx, gy, gw, gh), before) << "no movement, no redraw";
        tp::set_raw_input(c.input, 9000);
        pass();
        pass();
        EXPECT_NE(tp::screen_crc(gx, gy, gw, gh), before) << "the marker follows the stick";
    }
}

TEST_F(StandardPages, ChannelNames)
{
    struct {
        Protocols protocol;
        unsigned ch;
        const char *name;
    } cases[] = {
        {PROTOCOL_DEVO, 0, "1-ELE"},  {PROTOCOL_DEVO, 2, "3-THR"},   {PROTOCOL_DEVO, 4, "5-GEAR"},
        {PROTOCOL_DEVO, 5, "6-PIT"},  {PROTOCOL_DEVO, 6, "7-AUX2"},  {PROTOCOL_DEVO, 11, "12-AUX7"},
        {PROTOCOL_PPM, 0, "1-ELE"},   {PROTOCOL_PPM, 3, "4-RUD"},
    };
    for (const auto &c : cases) {
        Model.protocol = c.protocol;
        // The channel number itself travels in the data pointer, which points to nothing. It
        // counts from 0 while the name counts from 1, so 4 gives "5-GEAR".
        EXPECT_STREQ(STDMIX_channelname_cb(nullptr, (const void *)(uintptr_t)c.ch), c.name) << c.protocol;
    }
}

TEST_F(StandardPages, ChannelListPagesEditTheLimits)
{
    open_from_model_menu(PAGEID_REVERSE);
    EXPECT_EQ(row(0), "Reverse");
    EXPECT_EQ(g().scrollable.item_count, Model.num_channels);
    EXPECT_EQ(row(1).substr(0, 5), "1-ELE");
    select(g().row[1].value);
    press(RIGHT);
    EXPECT_TRUE(Model.limits[1].flags & CH_REVERSE);
    // Row i has its box at y = 3 + 2 * i. For row 1 that is y 5, which `value_text` halves to text
    // row 2, just below the first channel in row 1.
    EXPECT_EQ(value_text(30, 5, 9), "Reversed");
    press(LEFT);
    EXPECT_FALSE(Model.limits[1].flags & CH_REVERSE);
    // Reverse is switched on again so that the check after the reload has a set flag to find.
    press(RIGHT);

    open_from_model_menu(PAGEID_SUBTRIM);
    select(g().row[2].value);
    press(LEFT, LONG);
    press(LEFT);
    // The long press counts 5 and the short one 1, together -6. The unit is a tenth, hence "-0.6"
    // on the screen.
    EXPECT_EQ(Model.limits[2].subtrim, -6);
    EXPECT_EQ(value_text(30, 7, 9), "-0.6");

    open_from_model_menu(PAGEID_FAILSAFE);
    select(g().row[0].value);
    EXPECT_EQ(value_text(30, 1 * 2 + 1, 9), "Off");
    // While the fail-safe is off the value selector ignores Left and Right; Enter sets the enable
    // flag, and only then does the long press move the value from 0 to 5.
    press(RIGHT);
    EXPECT_EQ(Model.limits[0].failsafe, 0) << "no value while off";
    press(ENTER);
    EXPECT_TRUE(Model.limits[0].flags & CH_FAILSAFE_EN);
    press(RIGHT, LONG);
    EXPECT_EQ(Model.limits[0].failsafe, 5);
    EXPECT_EQ(value_text(30, 3, 9), "5");

    save_and_reload();
    EXPECT_TRUE(Model.limits[1].flags & CH_REVERSE);
    EXPECT_EQ(Model.limits[2].subtrim, -6);
    EXPECT_EQ(Model.limits[0].flags & CH_FAILSAFE_EN, CH_FAILSAFE_EN);
    EXPECT_EQ(Model.limits[0].failsafe, 5);
}

TEST_F(StandardPages, TravelAdjustRaisesTheLimitAndKeepsTheOtherSide)
{
    open_from_model_menu(PAGEID_TRAVELADJ);
    EXPECT_EQ(row(0), "            Down    Up");
    auto &t = STDPAGE_Objs().travel;
    Limit &l = Model.limits[0];
    ASSERT_EQ(l.servoscale, 100);
    // A `servoscale_neg` of 0 means that the down side follows `servoscale`, so both sides start
    // at 100.
    ASSERT_EQ(l.servoscale_neg, 0);
    select(t.row[0].up);
    press(RIGHT, LONG);
    const int up = l.servoscale;
    EXPECT_GT(up, 100);
    // Had it stayed 0, raising Up would have raised Down with it. The page writes the old shared
    // value of 100 here before the sides part.
    EXPECT_EQ(l.servoscale_neg, 100) << "the down side keeps its travel";
    EXPECT_EQ(l.max, 150);
    char shown[8];
    snprintf(shown, sizeof(shown), "+%d", up);
    EXPECT_EQ(value_text(39, 3, 5), shown);
    EXPECT_EQ(value_text(23, 3, 5), "-100");
    // How far the long press went is left open, so the loop steps from either side until the value
    // is exactly 160.
    while (l.servoscale != 160)
        press(l.servoscale > 160 ? LEFT : RIGHT);
    EXPECT_EQ(l.max, 160) << "Up 160 raises the limit";
    while (l.servoscale != 120)
        press(l.servoscale > 120 ? LEFT : RIGHT);
    // The limit is the larger of 150 and the travel in these cases: 160 gives 160, and 120 falls
    // back to 150.
    EXPECT_EQ(l.max, 150) << "Up 120 leaves it at 150";
    // Down to the up value: both sides follow Up again.
    select(t.row[0].down);
    // Left makes the down travel larger, so 20 presses take it from 100 to 120. There it equals Up
    // and is stored as 0 again, though the screen shows -120; the next press parts the sides at
    // 121.
    for (int i = 0; i < 20; i++)
        press(LEFT);
    EXPECT_EQ(l.servoscale_neg, 0);
    EXPECT_EQ(value_text(23, 3, 5), "-120");
    press(LEFT);
    EXPECT_EQ(l.servoscale_neg, 121);
    save_and_reload();
    EXPECT_EQ(Model.limits[0].servoscale, 120);
    EXPECT_EQ(Model.limits[0].servoscale_neg, 121);
}

TEST_F(StandardPages, DualRateAndExpoEditTheSwitchedMixers)
{
    open_from_model_menu(PAGEID_DREXP);
    EXPECT_EQ(row(0), "D/R & Exp - FMODE");
    // One row for each position of the three-position FMODE switch, each backed by its own mixer.
    EXPECT_EQ(s().count, 3);
    EXPECT_TRUE(on_screen("Idle Up 2"));
    // Row 1 (Idle Up 1): rate and expo of the FMODE1 mixer of the aileron.
    select(g().row[1].value);
    press(LEFT, LONG);
    const auto ail = stored(mapped_std_channels.aile);
    ASSERT_EQ(ail.size(), 3u);
    EXPECT_EQ(ail[1].sw, INP_FMOD1);
    // The page's working mixer and the one stored in the model have to agree after the press,
    // which shows that the edit was written through.
    EXPECT_EQ(ail[1].scalar, s().mixer[1]->scalar);
    EXPECT_EQ(value_text(3, 10, 5), std::to_string(ail[1].scalar) + "%");
    select(g().value2[0]);
    EXPECT_EQ(value_text(19, 6, 5), "LIN") << "an expo of 0";
    press(RIGHT);
    // One expo value drives both curve points, so the two sides of the stick stay alike. A value
    // of 0 is shown as "LIN", any step away from it as a percentage.
    EXPECT_EQ(stored(mapped_std_channels.aile)[0].curve.points[0], 1);
    EXPECT_EQ(stored(mapped_std_channels.aile)[0].curve.points[1], 1);
    EXPECT_EQ(value_text(19, 6, 5), "1%");
    EXPECT_EQ(s().selected, 0) << "the graph shows the selected row";

    // The rudder: its own mixers.
    select(g().top);
    press(RIGHT);
    press(RIGHT);
    EXPECT_EQ(s().type, 2);
    select(g().row[2].value);
    press(RIGHT);
    // The shipped rate of this row is 60, and one short press adds 1.
    EXPECT_EQ(stored(mapped_std_channels.rudd)[2].scalar, 61);
    save_and_reload();
    EXPECT_EQ(stored(mapped_std_channels.rudd)[2].scalar, 61);
    EXPECT_EQ(stored(mapped_std_channels.aile)[0].curve.points[0], 1);
}

TEST_F(StandardPages, DualRateWithTheWrongMixerCountShowsOnlyTheMessage)
{
    Mixer m[STDMIX_MAX_MIXERS];
    const unsigned n = MIXER_GetMixers(mapped_std_channels.elev, m, STDMIX_MAX_MIXERS);
    ASSERT_EQ(n, 3u);
    // Writing back only two of the three elevator mixers leaves one switch position without a
    // mixer, which is the state the page has to refuse.
    ASSERT_TRUE(MIXER_SetMixers(m, 2));
    // The keyword `struct` is needed because the variable `Model` hides the type of the same name.
    // The copy is made byte by byte so that `memcmp` can compare the whole record at the end.
    struct Model before;
    memcpy(&before, &Model, sizeof(Model));
    open_from_model_menu(PAGEID_DREXP);
    select(g().top);
    // Two steps left reach the aileron from any axis, and one step right then lands on the
    // elevator, whatever the page remembered.
    press(LEFT);
    press(LEFT);
    press(RIGHT);  // ELE
    ASSERT_EQ(s().type, 1);
    EXPECT_FALSE(GUI_IsHidden(&g().msg.header));
    EXPECT_STREQ(g().msg.strCallback(&g().msg.header, nullptr), "Invalid model ini!");
    EXPECT_TRUE(GUI_IsHidden(&g().row[0].value.header));
    EXPECT_TRUE(GUI_IsHidden(&g().graph.header));
    // The model is no longer in standard form: the reset is offered; Cancel changes nothing.
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_TRUE(on_screen("Model needs reset"));
    press(EXIT);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
}

TEST_F(StandardPages, ResetDialogRestoresTheStandardModel)
{
    Mixer m[STDMIX_MAX_MIXERS];
    MIXER_GetMixers(mapped_std_channels.gear, m, STDMIX_MAX_MIXERS);
    // A gear channel with a single mixer breaks the standard layout and so brings up the reset
    // dialog. The limit of 99 on the next line is a marker that the reset has to replace.
    ASSERT_TRUE(MIXER_SetMixers(m, 1));
    Model.limits[3].max = 99;
    open_from_model_menu(PAGEID_GYROSENSE);
    EXPECT_STREQ(g().msg.strCallback(&g().msg.header, nullptr), "Invalid model ini!");
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_TRUE(on_screen("Model needs reset"));
    press(UP);  // Ok
    press(ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_TRUE(STDMIXER_ValidateTraditionModel());
    EXPECT_EQ(Model.limits[3].max, 150) << "the limits are reset to their defaults, not to zero";
    EXPECT_EQ(Model.limits[3].servoscale, 100);
    for (unsigned c = 0; c < OUTPUT_CHANNEL_COUNT; c++) {
        EXPECT_EQ(Model.limits[c].max, 150) << "channel " << c + 1;
        EXPECT_EQ(Model.limits[c].servoscale, 100) << "channel " << c + 1;
    }
    EXPECT_TRUE(on_screen("ENT to continue"));
    // The reset ends with a message that waits for Enter; the gyro page is checked after it has
    // been dismissed.
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_GYROSENSE);
    EXPECT_FALSE(on_screen("Invalid model ini!"));
    EXPECT_TRUE(on_screen("Value 3"));
    MIXER_CalcChannels();
    tp::set_raw_input(1, 5000);
    MIXER_CalcChannels();
    // With half deflection on input 1 the output has to move, so the mixers are working again and
    // not just the limits restored.
    EXPECT_NE(Channels[1], 0) << "the reset model drives its outputs";
}

// This works on a plain array, so it needs no page or model and does without the fixture. Bit n of
// `hand_set` marks point n + 1 as fixed; points 0 and 8 are ends and are kept in any case. With
// bit 3 set, point 4 stays at 80 and the points between 0 and 80 rise by 20, those up to 100 by 5.
// Fractions are cut off: from 7 to 10 over seven steps, point 3 is 7.86 and becomes 7. The 9s in
// the input are fillers that have to be overwritten.
TEST(StandardCurvePoints, InterpolationBetweenHandSetPoints)
{
    struct {
        std::vector<int> in;
        u8 hand_set;
        std::vector<int> out;
    } cases[] = {
        {{-100, 9, 9, 9, 9, 9, 9, 9, 100}, 0, {-100, -75, -50, -25, 0, 25, 50, 75, 100}},
        {{0, 9, 9, 9, 80, 9, 9, 9, 100}, 1u << 3, {0, 20, 40, 60, 80, 85, 90, 95, 100}},
        {{-100, 9, 9, 9, 80, 9, 9, 9, -100}, 1u << 3, {-100, -55, -10, 35, 80, 35, -10, -55, -100}},
        {{0, 7, 9, 9, 9, 9, 9, 9, 10}, 1u << 0, {0, 7, 7, 7, 8, 8, 9, 9, 10}},
        {{5, 1, 2, 3, 4, 5, 6, 7, 5}, 0x7F, {5, 1, 2, 3, 4, 5, 6, 7, 5}},
    };
    for (const auto &c : cases) {
        s8 p[9];
        for (int i = 0; i < 9; i++)
            p[i] = (s8)c.in[(size_t)i];
        STDMIX_InterpolatePoints(p, c.hand_set);
        EXPECT_EQ(std::vector<int>(p, p + 9), c.out) << (int)c.hand_set;
    }
}

TEST_F(StandardPages, CurvesOfferTheFlightModesAndInterpolate)
{
    open_from_model_menu(PAGEID_THROCURVES);
    const unsigned thr = mapped_std_channels.throttle;
    select(g().top);
    EXPECT_EQ(value_text(9, 0, 9), "Normal");
    press(RIGHT);
    press(RIGHT);
    EXPECT_EQ(value_text(9, 0, 9), "Idle Up 2");
    press(RIGHT);
    // The third press to the right has no effect, as the throttle's list ends at Idle Up 2.
    EXPECT_EQ(s().pit_mode, PITTHROMODE_IDLE2) << "no hold mode for the throttle";
    press(LEFT);
    press(LEFT);
    EXPECT_TRUE(GUI_IsHidden(&g().top2.header));
    // Normal: the 5-point curve 0,40,60,80,100 is shown at nine points.
    EXPECT_EQ(value_text(7, 2 + 2 * 4, 5), "60");
    // Point i stands at y = 2 + 2 * i. Point 1 of nine lies halfway between the first two of the
    // five original points, 0 and 40, which gives 20.
    EXPECT_EQ(value_text(7, 2 + 2 * 1, 5), "20");
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&g().row[4].value.header)) << "M follows until set by hand";
    select(g().row[4].value);
    press(ENTER);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&g().row[4].value.header));
    // M goes from 60 to 65, and L below from 0 to 5. The points not set by hand are worked out
    // again after each edit.
    press(RIGHT, LONG);
    select(g().row[0].value);
    press(RIGHT, LONG);  // L 0 -> 5
    const auto m = stored(thr);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].curve.type & 0x7F, CURVE_9POINT);
    // From L 5 to M 65 each of the four steps is 15. From M 65 to H 100 a step is 8.75, so 73.75,
    // 82.5 and 91.25 are cut to 73, 82 and 91.
    const std::vector<int> want = {5, 20, 35, 50, 65, 73, 82, 91, 100};
    EXPECT_EQ(std::vector<int>(m[0].curve.points, m[0].curve.points + 9), want);
    EXPECT_EQ(value_text(7, 2 + 2 * 2, 5), "35");
    save_and_reload();
    const auto r = stored(mapped_std_channels.throttle);
    EXPECT_EQ(std::vector<int>(r[0].curve.points, r[0].curve.points + 9), want);
}

TEST_F(StandardPages, CurvePointLetGoFollowsItsNeighboursAtOnce)
{
    open_from_model_menu(PAGEID_THROCURVES);
    const unsigned thr = mapped_std_channels.throttle;
    select(g().row[4].value);
    // Enter toggles between set by hand and following, so it is pressed only if M still follows.
    // An unconditional press would let go of a point that an earlier visit had fixed.
    if (!GUI_IsTextSelectEnabled(&g().row[4].value.header))
        press(ENTER);  // M by hand (the page keeps this across visits)
    ASSERT_TRUE(GUI_IsTextSelectEnabled(&g().row[4].value.header));
    // Held for three seconds, the value runs up to its end at 100.
    press(RIGHT, 3000);
    ASSERT_EQ(stored(thr)[0].curve.points[4], 100);
    EXPECT_EQ(value_text(7, 2 + 2 * 2, 5), "50") << "3 lies between L 0 and M 100";
    press(ENTER);  // let M go: it lies between L and H again
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&g().row[4].value.header));
    // With M released, only L 0 and H 100 are fixed. A step is 12.5, so every second point loses
    // its half: 12, 37, 62 and 87.
    const std::vector<int> want = {0, 12, 25, 37, 50, 62, 75, 87, 100};
    const auto m = stored(thr);
    EXPECT_EQ(std::vector<int>(m[0].curve.points, m[0].curve.points + 9), want);
    EXPECT_EQ(value_text(7, 2 + 2 * 4, 5), "50");
}

TEST_F(StandardPages, PitchHoldCurveIsAddedAndRemoved)
{
    open_from_model_menu(PAGEID_PITCURVES);
    const unsigned pit = mapped_std_channels.pitch;
    select(g().top);
    for (int i = 0; i < 3; i++)
        press(RIGHT);
    EXPECT_EQ(s().pit_mode, PITTHROMODE_HOLD);
    EXPECT_FALSE(GUI_IsHidden(&g().top2.header));
    EXPECT_TRUE(GUI_IsHidden(&g().row[0].value.header)) << "hold off: no curve to edit";
    EXPECT_TRUE(GUI_IsHidden(&g().graph.header));
    select(g().top2);
    // Switching hold on adds a fourth pitch mixer. Its inverted GEAR0 source makes it active
    // whenever the switch is away from position 0.
    press(RIGHT);
    auto m = stored(pit);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[3].sw, INP_GEAR0 | SRC_INVERT);
    EXPECT_FALSE(GUI_IsHidden(&g().row[0].value.header));
    // Taken before the edit, to prove later that changing the hold curve left the normal curve
    // alone.
    const Curve pos0 = stored(pit)[0].curve;
    // The curve is evaluated at full deflection, because before the first edit it need not have
    // nine points to read. Dividing by 100 turns the channel scale of 10000 into percent.
    const int high = CURVE_Evaluate(CHANNEL_FULL_SCALE, &stored(pit)[3].curve) / 100;
    select(g().row[8].value);
    press(LEFT, LONG);
    EXPECT_EQ(stored(pit)[3].curve.type & 0x7F, CURVE_9POINT);
    EXPECT_EQ(stored(pit)[3].curve.points[8], high - 5) << "the hold curve is edited";
    EXPECT_EQ(memcmp(&stored(pit)[0].curve, &pos0, sizeof(Curve)), 0) << "the normal curve is not";
    EXPECT_TRUE(STDMIXER_ValidateTraditionModel()) << "three or four pitch mixers";
    save_and_reload();
    EXPECT_EQ(stored(pit).size(), 4u);
    STDMIXER_Preset();
    EXPECT_EQ(stored(pit).size(), 4u) << "the hold mixer survives the layout's rewrite";
    // Opening the page afresh makes it read the reloaded model, with the hold mixer in place,
    // before the test switches hold off again.
    PAGE_ChangeByID(PAGEID_PITCURVES, 0);
    select(g().top);
    for (int i = 0; i < 3; i++)
        press(RIGHT);
    select(g().top2);
    press(LEFT);
    EXPECT_EQ(stored(pit).size(), 3u);
}

TEST_F(StandardPages, ThrottleHoldSetsTheThrottleSafety)
{
    open_from_model_menu(PAGEID_THROHOLD);
    Limit &l = Model.limits[mapped_std_channels.throttle];
    EXPECT_EQ(value_text(31, 6, 5), "Off");
    select(g().row[0].value);
    press(RIGHT);
    EXPECT_EQ(l.safetysw, INP_GEAR0 | SRC_INVERT);
    // Switching hold on for the first time supplies -110 as the hold position; the long press
    // below then raises it by 5 to -105.
    EXPECT_EQ(l.safetyval, -110);
    EXPECT_EQ(value_text(31, 6, 5), "-110");
    select(g().row[1].value);
    press(RIGHT, LONG);
    EXPECT_EQ(l.safetyval, -105);
    // The hold switch away from position 0 holds the throttle.
    tp::set_raw_input(INP_GEAR1, 10000);
    tp::set_raw_input(INP_GEAR0, -10000);
    MIXER_CalcChannels();
    // GEAR0 is off, so its inverted source is on and the safety value replaces the throttle: -105
    // percent on a scale of 100 per percent is -10500.
    EXPECT_EQ(Channels[mapped_std_channels.throttle], -10500);
    select(g().row[0].value);
    press(LEFT);
    // Off clears only the safety switch. The hold position stays in the model, which is why
    // switching on again gives -105 and not the initial -110.
    EXPECT_EQ(l.safetysw, 0);
    EXPECT_EQ(value_text(31, 6, 5), "Off");
    press(RIGHT);
    EXPECT_EQ(l.safetyval, -105) << "a set hold position is kept";
    save_and_reload();
    EXPECT_EQ(Model.limits[mapped_std_channels.throttle].safetysw, INP_GEAR0 | SRC_INVERT);
    EXPECT_EQ(Model.limits[mapped_std_channels.throttle].safetyval, -105);
}

TEST_F(StandardPages, GyroGainsAndChannel)
{
    open_from_model_menu(PAGEID_GYROSENSE);
    EXPECT_EQ(value_text(31, 4, 9), "GEAR/Ch5");
    Mixer *m0 = s().mixer[0];
    // The gain is shown from 0 to 100 % while the mixer's scalar runs from -100 to 100, so 0 % is
    // full negative and 50 % is a scalar of 0.
    const int p0 = (m0->scalar + 100) / 2;  // scalar 30 -> 65 %
    EXPECT_EQ(value_text(31, 6, 5), std::to_string(p0) + "%");
    select(g().row[1].value);
    struct {
        int percent;
        s8 scalar;
    } gains[] = {{50, 0}, {100, 100}, {0, -100}};
    for (const auto &gain : gains) {
        while ((m0->scalar + 100) / 2 != gain.percent)
            press((m0->scalar + 100) / 2 > gain.percent ? LEFT : RIGHT);
        // The loop's division drops a remainder, so two neighbouring scalars can give the same
        // percentage; this checks the exact one.
        EXPECT_EQ(m0->scalar, gain.scalar) << gain.percent;
    }
    select(g().row[0].value);
    press(RIGHT);
    EXPECT_EQ(value_text(31, 4, 9), "AUX2/Ch7");
    // Choosing another output moves the three mixers with their gains: GEAR is left empty, and
    // AUX2 starts with the -100 set last. The channel templates move along with them.
    EXPECT_TRUE(stored(GYROOUTPUT_GEAR).empty());
    ASSERT_EQ(stored(GYROOUTPUT_AUX2).size(), 3u);
    EXPECT_EQ(stored(GYROOUTPUT_AUX2)[0].scalar, -100);
    EXPECT_EQ(MIXER_GetTemplate(GYROOUTPUT_AUX2), MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(MIXER_GetTemplate(GYROOUTPUT_GEAR), MIXERTEMPLATE_NONE);
    select(g().row[1].value);
    press(RIGHT);
    // One step of 1 % is 2 in the scalar, so -100 becomes -98.
    EXPECT_EQ(stored(GYROOUTPUT_AUX2)[0].scalar, -98) << "the gains now edit the moved mixers";
    save_and_reload();
    EXPECT_EQ(stored(GYROOUTPUT_AUX2).size(), 3u);
    EXPECT_EQ(stored(GYROOUTPUT_AUX2)[0].scalar, -98);
}

TEST_F(StandardPages, SwashTypeAndSignedMixes)
{
    Model.swash_type = SWASH_TYPE_NONE;
    open_from_model_menu(PAGEID_SWASH);
    EXPECT_EQ(value_text(23, 0, 9), "1Servo");
    EXPECT_EQ(value_text(23, 4, 6), "None");
    // Without a swash mix the values have no use, so they cannot be edited until a swash type is
    // chosen.
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&g().row[0].value.header));
    select(g().top);
    press(RIGHT);
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_120);
    EXPECT_EQ(value_text(23, 0, 10), "3Servo 120");
    press(RIGHT);
    EXPECT_EQ(value_text(23, 0, 11), "3Servo 120x") << "the longest type shows whole";
    press(LEFT);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&g().row[0].value.header));
    const int ele = Model.swashmix[1];
    EXPECT_EQ(value_text(23, 4, 6), std::to_string(ele));
    // ELE mix to a negative value: the magnitude with elevator inversion (bit 0).
    select(g().row[0].value);
    // A negative mix is stored as a positive amount in `swashmix` plus a bit in `swash_invert`.
    // The loop holds Left until that bit appears, which is when the value has passed below zero.
    while (!(Model.swash_invert & 1))
        press(LEFT, 3000);
    EXPECT_GT(Model.swashmix[1], 0);
    const int neg = -(int)Model.swashmix[1];
    EXPECT_EQ(value_text(23, 4, 5), std::to_string(neg));
    select(g().row[2].value);
    press(RIGHT);
    // Bit 0 is still set from the elevator and no other bit has joined it, so editing one mix does
    // not disturb the sign of another.
    EXPECT_EQ(Model.swash_invert, 1) << "a positive mix leaves its bit clear";
    save_and_reload();
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_120);
    EXPECT_EQ(Model.swash_invert, 1);
    EXPECT_EQ(-(int)Model.swashmix[1], neg);
}

TEST_F(StandardPages, SwitchAssignmentStoresOnEnter)
{
    open_from_model_menu(PAGEID_SWITCHASSIGN);
    EXPECT_EQ(row(0), "Press ENT to change");
    // A switch is represented by its first position, so the three-position FMODE appears as
    // INP_FMOD0.
    EXPECT_EQ(s().switch_idx[SWITCHFUNC_DREXP_AIL], INP_FMOD0);
    select(g().row[SWITCHFUNC_DREXP_AIL].value);
    press(LEFT);
    press(LEFT);  // FMODE -> MIX -> GEAR
    EXPECT_EQ(s().switch_idx[SWITCHFUNC_DREXP_AIL], INP_GEAR0);
    EXPECT_EQ(value_text(31, 3 + 2 * SWITCHFUNC_DREXP_AIL, 6), "GEAR");
    EXPECT_EQ(stored(mapped_std_channels.aile).size(), 3u) << "nothing changes before Enter";
    select(g().row[SWITCHFUNC_FLYMODE].value);
    // Twelve presses are more than there are switches, so the selector has to stop at the first
    // one instead of wrapping or reaching a stick.
    for (int i = 0; i < 12; i++)
        press(LEFT);
    EXPECT_EQ(s().switch_idx[SWITCHFUNC_FLYMODE], INP_RUD_DR0) << "switches only";
    press(RIGHT);
    press(RIGHT);
    press(RIGHT);
    press(RIGHT);
    press(RIGHT);
    // Five steps lead from the first switch to the last. The flight mode is thus back on FMODE
    // before Enter.
    EXPECT_EQ(s().switch_idx[SWITCHFUNC_FLYMODE], INP_FMOD0);
    press(RIGHT);
    EXPECT_EQ(s().switch_idx[SWITCHFUNC_FLYMODE], INP_FMOD0) << "the last switch";
    // The recorded notes are cleared right before Enter, so any found afterwards come from saving.
    tp::sound_clear();
    press(ENTER);
    MUSIC_PlayPending();
    tp::advance_ms(20);
    EXPECT_FALSE(tp::sound_notes().empty()) << "the saving tune";
    const auto ail = stored(mapped_std_channels.aile);
    ASSERT_EQ(ail.size(), 2u) << "a two-position switch selects two mixers";
    // The second aileron mixer now hangs on GEAR position 1; before Enter there were three, one
    // for each FMODE position.
    EXPECT_EQ(ail[1].sw, INP_GEAR1);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SWITCHASSIGN);
    save_and_reload();
    // The layout is built again from the reloaded model, which shows that the chosen switch can be
    // recovered from the file and not just from the page's state.
    STDMIXER_Preset();
    EXPECT_EQ(INPUT_GetFirstSwitch(mapped_std_channels.switches[SWITCHFUNC_DREXP_AIL]), INP_GEAR0);
    EXPECT_EQ(stored(mapped_std_channels.aile).size(), 2u);
}

}  // namespace
}  // namespace mixtest
