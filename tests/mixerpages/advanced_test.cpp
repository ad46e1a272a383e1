// The advanced mixer pages driven as a pilot would: the mixer list, the setup page in each
// template form, saving, the limits and curve editors, and reordering the channels.
#include "fixture.h"

#include "curves.h"
#include "pages/text/advanced/mixer_page.h"
#include "pages/text/reorder_list.h"

namespace mixtest {
namespace {

using MixerList = MixerPageTest;
using MixerSetup = MixerPageTest;
using LimitsEditor = MixerPageTest;
using CurveEditor = MixerPageTest;

// These accessors look the object up afresh on each call instead of keeping a pointer, so the
// tests can use them across page changes.
auto &list_gui() { return MIXPAGE_Objs().list; }
auto &setup_gui() { return MIXPAGE_Objs().setup; }
mixer_page &state() { return MIXPAGE_State(); }

// Starts from a zeroed Mixer, so anything not passed in stays zero, and gives it the 1-to-1 curve.
// flags is stored as given: a test that wants MIXER_APPLY_TRIM has to pass it.
Mixer mixer(u8 src, u8 dest, u8 sw = 0, s8 scalar = 100, u8 flags = MUX_REPLACE)
{
    Mixer m{};
    m.curve.type = CURVE_NONE;
    m.src = src;
    m.dest = dest;
    m.sw = sw;
    m.scalar = scalar;
    m.flags = flags;
    return m;
}

// Replaces the model's mixers of dest by the given ones, with a template.
void store(unsigned dest, u8 tmpl, std::initializer_list<Mixer> mixers)
{
    // Room for ten entries, and the copy loop does not check, so a list must stay within that. The
    // callers here pass one or two.
    Mixer m[10];
    unsigned n = 0;
    for (const Mixer &x : mixers)
        m[n++] = x;
    // dest reaches only the template. MIXER_SetMixers gets no destination argument, so each mixer
    // in the list must carry the same dest itself.
    MIXER_SetTemplate(dest, tmpl);
    // ASSERT in a helper leaves just the helper, not the test that called it; the test then goes
    // on with the failure recorded.
    ASSERT_TRUE(MIXER_SetMixers(m, n));
}

// Returns copies of the mixers the model holds for dest, in stored order. Later saves do not
// change a vector already fetched, so call it again after each one. An empty vector means the
// destination has none.
std::vector<Mixer> stored(unsigned dest)
{
    Mixer m[MIXER_COUNT];
    const unsigned n = MIXER_GetMixers(dest, m, MIXER_COUNT);
    return std::vector<Mixer>(m, m + n);
}

// Opens the setup page of dest from the mixer list, through its template button.
void open_setup(unsigned dest)
{
    open_from_model_menu(PAGEID_MIXER);
    // The list shows the model's channels and then the virtual ones, so virtual destinations close
    // up behind num_channels: with 8 channels, destination 12 (Virt1) is row 8 + 12 - 12 = 8. An
    // output destination must be below num_channels, as 9 would land on a virtual channel's row.
    const int absrow = dest < OUTPUT_CHANNEL_COUNT ? (int)dest : Model.num_channels + (int)dest - OUTPUT_CHANNEL_COUNT;
    guiScrollable_t *sc = &list_gui().scrollable;
    // Scrolls the row into view first, because row[] holds the rows on screen: the absolute row
    // has to be reduced by the first visible one, which is known only after scrolling.
    GUI_ShowScrollableRowCol(sc, absrow, 0);
    select(list_gui().row[absrow - GUI_ScrollableCurrentRow(sc)].tmpl);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
}

// The value selector of setup row r and its text (all forms fit on one screen).
guiTextSelect_t &value(int r) { return setup_gui().row[r].value; }
std::string val(int r) { return value_text(23, 2 + 2 * r); }

// Steps the template selector until it shows t.
void choose_template(u8 t)
{
    select(setup_gui().tmpl);
    // Reads cur_template again after each press and steps toward t by comparing the numbers. The
    // limit of eight presses makes a template that is not offered fail at the assert below instead
    // of looping forever.
    for (int i = 0; i < 8 && state().cur_template != t; i++)
        press(state().cur_template < t ? RIGHT : LEFT);
    ASSERT_EQ(state().cur_template, t);
}

// Presses the page's Save button. It does not check the outcome, because some tests expect the
// save to be refused; look at the page or the model afterwards.
void save()
{
    select(setup_gui().save);
    press(ENTER);
}

TEST_F(MixerList, ListsTheTransmittedChannelsThenTheVirtualOnes)
{
    ASSERT_EQ(Model.num_channels, 8);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    // \x1c is the character drawn in front of the selected item, so this moves down until the
    // Mixer entry is the selected one, not merely visible.
    for (int i = 0; i < 3 && !on_screen("\x1cMixer"); i++)
        press(DOWN);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER) << "the model menu offers the mixer in advanced mode";
    pagefix::list_to_top();  // as on the first visit: the list keeps its position across visits
    EXPECT_EQ(row(0), "Mixer    Reorder:Hold R+");
    // Eight transmitted channels plus ten virtual ones.
    EXPECT_EQ(list_gui().scrollable.item_count, 18);
    // The literal is split because a hex escape takes all hex digits that follow: in one piece,
    // the 1 of "1-ELE" would become part of \x1c.
    EXPECT_EQ(row(1), "\x1c" "1-ELE     Simple  ELE");
    EXPECT_EQ(row(3), " 3-THR     Simple  THR");
    EXPECT_EQ(row(5), " 5-GEAR    Simple  GEAR1");
    EXPECT_EQ(row(7), " Ch7       None");
    EXPECT_EQ(row(9), " Virt1     None");
    // The last rows: Ch8 is the last channel, then the ten virtual channels; no Ch9.
    select(GUI_ShowScrollableRowCol(&list_gui().scrollable, 17, 0));
    // The screen text is taken once, so both searches look at the same scrolled list.
    const std::string text = screen();
    EXPECT_NE(text.find("Virt10"), std::string::npos);
    EXPECT_EQ(text.find("Ch9"), std::string::npos);
}

// Asks the name callback directly, without opening a page. CYC- names need three things together:
// a heli, one of the swash input channels, and a cyclic template on a transmitted channel. The
// cases each take one of these away and expect the plain name back.
TEST_F(MixerList, ChannelNames)
{
    struct {
        const char *what;
        Protocols protocol;
        ModelType type;
        unsigned ch;
        bool reversed;
        u8 cyclic_on;  // output channel given a cyclic template, or 0xFF
        const char *virtname;
        const char *name;
    } cases[] = {
        {"ordered channel", PROTOCOL_DEVO, MODELTYPE_PLANE, 0, false, 0xFF, "", "1-ELE"},
        {"reversed ordered channel", PROTOCOL_DEVO, MODELTYPE_PLANE, 2, true, 0xFF, "", "!3-THR"},
        {"sixth channel", PROTOCOL_DEVO, MODELTYPE_PLANE, 5, true, 0xFF, "", "!Ch6"},
        {"untransmitted channel is not marked", PROTOCOL_DEVO, MODELTYPE_PLANE, 9, true, 0xFF, "", "Ch10"},
        {"protocol without order", PROTOCOL_PPM, MODELTYPE_PLANE, 0, false, 0xFF, "", "Ch1"},
        {"swash input of a heli", PROTOCOL_DEVO, MODELTYPE_HELI, 13, false, 1, "", "CYC-ELE"},
        {"heli without cyclic output", PROTOCOL_DEVO, MODELTYPE_HELI, 13, false, 0xFF, "", "Virt2"},
        {"cyclic beyond the transmitted channels", PROTOCOL_DEVO, MODELTYPE_HELI, 14, false, 9, "", "Virt3"},
        {"plane keeps virtual names", PROTOCOL_DEVO, MODELTYPE_PLANE, 12, false, 1, "Flap", "Flap"},
        {"fourth virtual channel", PROTOCOL_DEVO, MODELTYPE_HELI, 15, false, 1, "", "Virt4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Reloads the model for each case, so that reverse flags, templates and names from the
        // case before do not carry over.
        ASSERT_TRUE(CONFIG_ReadModel(1));
        Model.protocol = c.protocol;
        Model.type = c.type;
        // Limits belong to output channels. A virtual number such as 13 must not be used as an
        // index here, so the reversed column has no effect for those cases.
        if (c.ch < OUTPUT_CHANNEL_COUNT && c.reversed)
            Model.limits[c.ch].flags |= CH_REVERSE;
        if (c.cyclic_on != 0xFF)
            Model.templates[c.cyclic_on] = MIXERTEMPLATE_CYC2;
        // Only the first virtual channel gets a name, which matters just for the case with ch 12.
        // The empty string leaves it on its built-in name.
        strlcpy(Model.virtname[0], c.virtname, sizeof(Model.virtname[0]));
        // The callback takes the channel number in the pointer argument itself, not through it.
        // Going by way of uintptr_t widens the number to pointer size before the cast.
        EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (const void *)(uintptr_t)c.ch), c.name);
    }
}

TEST_F(MixerList, SwashInputsAreLabelsAndOtherVirtualChannelsAreRenamed)
{
    // The type and the cyclic template are set before the page opens, so that the list is built
    // with the swash inputs in place.
    Model.type = MODELTYPE_HELI;
    Model.templates[1] = MIXERTEMPLATE_CYC1;
    open_from_model_menu(PAGEID_MIXER);
    // Row 8 is Virt1 (CYC-AIL): its name is not selectable, so the row starts at the template.
    select(GUI_ShowScrollableRowCol(&list_gui().scrollable, 8, 0));
    EXPECT_EQ(GUI_GetSelected(), &list_gui().row[8].tmpl.header);
    // List row 8 appears on screen row 9, since the title takes screen row 0.
    EXPECT_EQ(row(9), "CYC-AIL   \x1cNone") << "a label, without the button's blank";

    // Virt4 (row 11) opens the keyboard, prefilled with "Virt4".
    select(GUI_ShowScrollableRowCol(&list_gui().scrollable, 11, 0));
    press(ENTER);
    ASSERT_TRUE(PAGE_GetModal());
    EXPECT_STREQ(state().virtname, "Virt4");
    // Tries to change the page while the modal keyboard is open; the request must have no effect,
    // now or after the keyboard closes.
    PAGE_PushByID(PAGEID_MAIN, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER) << "no page change while the keyboard is up";
    // Clear the text (held Enter on DEL), type "q", DONE.
    auto *kb = &list_gui().keyboard;
    // Writing lastchar chooses the key that the next Enter acts on, which saves moving across the
    // keyboard. Here 8 stands for DEL and further down 6 for DONE.
    kb->lastchar = 8;
    press(ENTER, LONG);
    EXPECT_STREQ(state().virtname, "");
    kb->lastchar = 'Q';
    press(ENTER);
    kb->lastchar = 6;
    press(ENTER);
    EXPECT_FALSE(PAGE_GetModal());
    // Row 11 less the eight channels before it gives virtual channel index 3. The capital Q key
    // has typed a lower-case letter.
    EXPECT_STREQ(Model.virtname[3], "q");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER) << "the release of DONE is not the list's";
    EXPECT_TRUE(on_screen("\x1cq "));

    // Exit on the keyboard keeps the old name and stays on the list.
    select(GUI_ShowScrollableRowCol(&list_gui().scrollable, 11, 0));
    press(ENTER);
    ASSERT_TRUE(PAGE_GetModal());
    press(EXIT);
    EXPECT_STREQ(Model.virtname[3], "q");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
}

TEST_F(MixerList, RenamePrefillStopsAtTheNameField)
{
    memset(Model.virtname[1], 'A', sizeof(Model.virtname[1]));  // unterminated, as a damaged file leaves it
    // The B's lie directly behind the A's. A copy that looked for a terminator past the end of its
    // field would bring them into the prefill, so the nine A's alone show that it stops in time.
    memset(Model.virtname[2], 'B', sizeof(Model.virtname[2]));
    open_from_model_menu(PAGEID_MIXER);
    // Row 9 is the second virtual channel, 9 - 8 = 1, whose name was just filled.
    select(GUI_ShowScrollableRowCol(&list_gui().scrollable, 9, 0));
    press(ENTER);
    ASSERT_TRUE(PAGE_GetModal());
    EXPECT_STREQ(state().virtname, "AAAAAAAAA");
    press(EXIT);
    EXPECT_FALSE(PAGE_GetModal());
}

// Follows one edit through all its stages: the selectors change the working copy in state().mixer,
// Save writes it to the model, and the channel calculation then uses it.
TEST_F(MixerSetup, SimpleFormEditsTheCopyAndSaveMakesTheChannelFollowTheStick)
{
    open_setup(0);
    EXPECT_TRUE(on_screen("1-ELE"));
    EXPECT_TRUE(on_screen("Simple"));
    EXPECT_EQ(val(0), "ELE");
    EXPECT_EQ(val(1), "EXPO 25");
    EXPECT_NE(row(1).find(" Src "), std::string::npos);
    // Source: ELE -> THR, scale 100 -> 50.
    select(value(0));
    press(RIGHT);
    select(value(2));
    press(LEFT, LONG);
    EXPECT_EQ(state().mixer[0].scalar, 95) << "a long press steps by 5";
    // Held far longer than needed, so the repeat must run into the end of the range and stay there
    // instead of wrapping.
    press(LEFT, 5000);
    EXPECT_EQ(state().mixer[0].scalar, -125) << "held Left stops at the range end";
    // 35 single steps up from -125 give -90.
    for (int i = 0; i < 35; i++)
        press(RIGHT);
    EXPECT_EQ(state().mixer[0].scalar, -90);
    EXPECT_EQ(stored(0)[0].src, INP_ELEVATOR) << "nothing stored before Save";
    // Set the curve to 1-to-1 to read the channel exactly.
    select(value(1));
    // The fixed curve is six steps left of EXPO and the 1-to-1 curve lies beyond it. Eight presses
    // are more than enough, since the selector stops at the first curve.
    for (int i = 0; i < 8; i++)
        press(LEFT);
    EXPECT_EQ(state().mixer[0].curve.type, CURVE_NONE);

    save();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    const auto m = stored(0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].src, INP_THROTTLE);
    EXPECT_EQ(m[0].scalar, -90);
    // Throttle is the left vertical stick (physical input 2) in mode 2.
    tp::set_raw_input(2, 5000);
    MIXER_CalcChannels();
    // 5000 x -90 % = -4500. The result is this exact because the curve was set to 1-to-1; the
    // default EXPO would bend it.
    EXPECT_EQ(Channels[0], -4500);
}

TEST_F(MixerSetup, ExitLeavesTheModelUnchangedAndEveryTemplateSavesByItsRule)
{
    store(6, MIXERTEMPLATE_COMPLEX,
          {mixer(INP_AUX4, 6, INP_GEAR1, 50, MUX_ADD), mixer(INP_AUX5, 6, INP_MIX1, 20, MUX_ADD)});
    // The word struct is needed because the variable Model hides the type of the same name. memcpy
    // copies padding bytes too, so the later memcmp over the whole record can differ only where
    // the model really changed.
    struct Model before;
    memcpy(&before, &Model, sizeof(Model));
    open_setup(6);
    choose_template(MIXERTEMPLATE_NONE);
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0) << "Exit stores nothing";

    // Simple keeps only the first mixer, with its switch cleared and mux replace.
    open_setup(6);
    choose_template(MIXERTEMPLATE_SIMPLE);
    save();
    // The second stored mixer and the first one's GEAR1 switch and add mux have to go: a simple
    // channel is one unconditional mixer.
    auto m = stored(6);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].src, INP_AUX4);
    EXPECT_EQ(m[0].sw, 0);
    EXPECT_EQ(m[0].flags & MIXER_MUX_MASK, MUX_REPLACE);
    EXPECT_EQ(MIXER_GetTemplate(6), MIXERTEMPLATE_SIMPLE);

    // None deletes the destination's mixers.
    open_setup(6);
    choose_template(MIXERTEMPLATE_NONE);
    save();
    EXPECT_TRUE(stored(6).empty());
    EXPECT_EQ(MIXER_GetTemplate(6), MIXERTEMPLATE_NONE);
    EXPECT_EQ(stored(0).size(), 1u) << "other channels keep theirs";
}

TEST_F(MixerSetup, SimpleWithoutSourceClearsTheOldMixer)
{
    open_setup(0);
    select(value(0));
    // Both held presses step down until the selector stops at source 0, which means no source. A
    // mixer without a source is not stored, so saving leaves the channel with nothing, although
    // its template is still Simple.
    press(LEFT, LONG);
    press(LEFT, 1200);
    ASSERT_EQ(state().mixer[0].src, 0);
    save();
    EXPECT_TRUE(stored(0).empty());
}

// The working copy has fixed places for the rates: 0 is the high rate, 1 the mid rate and 2 the
// low rate. Saving drops a rate whose switch is 0 and closes the gap, so in the second case the
// low rate becomes the second stored mixer.
TEST_F(MixerSetup, ExpoDualRateStoresTheRatesWhoseSwitchIsSet)
{
    struct {
        u8 sw1, sw2;
        std::vector<u8> switches;  // of the stored mixers
    } cases[] = {
        {0, 0, {0}},
        {0, INP_AIL_DR1, {0, INP_AIL_DR1}},
        {INP_ELE_DR1, INP_AIL_DR1, {0, INP_ELE_DR1, INP_AIL_DR1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.switches.size());
        ASSERT_TRUE(CONFIG_ReadModel(1));
        // Leaves the setup page of the previous case, so that open_setup loads the reloaded model
        // into a new working copy.
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        open_setup(1);
        choose_template(MIXERTEMPLATE_EXPO_DR);
        // Written straight into the working copy, after the template is chosen and before Save.
        // Source, destination and curve of the rates are left alone, so the checks below show that
        // Save fills them from the high rate.
        state().mixer[1].sw = c.sw1;
        state().mixer[2].sw = c.sw2;
        state().mixer[2].scalar = 40;
        save();
        const auto m = stored(1);
        // Stops here on a wrong count, because the loop below indexes both vectors with the same
        // i.
        ASSERT_EQ(m.size(), c.switches.size());
        for (size_t i = 0; i < m.size(); i++) {
            EXPECT_EQ(m[i].sw, c.switches[i]);
            EXPECT_EQ(m[i].src, INP_AILERON) << "rate mixers take the high rate's source";
            EXPECT_EQ(m[i].dest, 1);
            EXPECT_EQ(memcmp(&m[i].curve, &m[0].curve, sizeof(Curve)), 0) << "linked curves";
        }
        // With Switch2 set, the low rate is the last one stored and must bring its own scale of
        // 40. Without it, the 40 is dropped together with the rate.
        if (c.sw2) {
            EXPECT_EQ(m.back().scalar, 40);
        }
    }
}

TEST_F(MixerSetup, ExpoDualRateLinksAndDisabledRates)
{
    Curve expo{};
    expo.type = CURVE_EXPO;
    expo.points[0] = expo.points[1] = 40;
    Mixer high = mixer(INP_AILERON, 1), low = mixer(INP_AILERON, 1, INP_AIL_DR1, 60);
    // Both curves are EXPO and differ just in their points, 0 against 40, so the link has to be
    // judged by the whole curve and not by its type.
    high.curve.type = CURVE_EXPO;
    low.curve = expo;
    // With two mixers stored, the second one fills the next place in the form. The mixer called
    // low here therefore shows up as the mid rate, and the real low rate has no mixer of its own.
    store(1, MIXERTEMPLATE_EXPO_DR, {high, low});
    open_setup(1);
    // link_curves is a bit mask: 1 links the mid rate and 2 the low rate. The value 2 is thus low
    // linked and mid not, and linking the mid rate below makes it 3.
    EXPECT_EQ(state().link_curves, 2) << "mixer 2's curve differs: the mid rate is unlinked";
    EXPECT_EQ(row(5).substr(0, 10), "  Mid-Rate");
    EXPECT_EQ(val(4), "EXPO 40");
    EXPECT_EQ(val(7), "Linked");
    // Rows 4..5 (mid rate) are disabled while Switch1 is unset.
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&value(4).header));
    state().mixer[1].sw = 0;
    // One step up and one back leave Switch1 at 0, but go through the selector, so the page reacts
    // to the change that was written directly into the working copy.
    select(value(3));
    press(RIGHT);
    press(LEFT);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&value(4).header));
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&value(5).header));
    // The title of a rate's curve row is a button that toggles its link.
    select(setup_gui().row[4].title.button);
    press(ENTER);
    EXPECT_EQ(state().link_curves, 2) << "the link of a rate without switch does not toggle";
    // With Switch1 set, the link toggles and the mid rate takes the high rate's curve.
    select(value(3));
    press(RIGHT, LONG);
    ASSERT_NE(state().mixer[1].sw, 0);
    select(setup_gui().row[4].title.button);
    press(ENTER);
    EXPECT_EQ(state().link_curves, 3);
    // Linking copies the high rate's curve at once, so the mid rate's own EXPO 40 is gone from the
    // working copy.
    EXPECT_EQ(memcmp(&state().mixer[1].curve, &state().mixer[0].curve, sizeof(Curve)), 0);
    EXPECT_EQ(val(4), "Linked");
    // The graph follows the selected rate.
    select(value(8));
    EXPECT_EQ(state().graph_mixer, 2);
    select(value(0));
    EXPECT_EQ(state().graph_mixer, 0);
}

TEST_F(MixerSetup, FixedCurveDisablesTheSource)
{
    open_setup(0);
    select(value(1));
    press(LEFT);
    press(LEFT);
    press(LEFT);
    press(LEFT);
    press(LEFT);
    press(LEFT);
    // A fixed curve gives its value whatever the input does, so the source row has nothing to set.
    // One step further left is the 1-to-1 curve, which needs a source again.
    ASSERT_EQ(state().mixer[0].curve.type, CURVE_FIXED);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&value(0).header));
    press(LEFT);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&value(0).header));
}

// In the complex form, row 0 holds the number of mixers, row 1 the mixer shown, row 3 the mux and
// row 4 the source. The button in the title of row 8 switches the trim. cur_mixer points at the
// working copy entry that these rows edit.
TEST_F(MixerSetup, ComplexMixerCountPageAndTrim)
{
    open_setup(6);  // no mixers: a complex destination still shows one
    choose_template(MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(state().num_complex_mixers, 1);
    EXPECT_EQ(val(0), "1");
    EXPECT_EQ(val(1), "1");
    // cur_mixer is a pointer into state().mixer, so comparing addresses shows which entry the form
    // edits.
    EXPECT_EQ(state().cur_mixer, &state().mixer[0]);
    select(value(0));
    press(RIGHT);
    press(RIGHT);
    EXPECT_EQ(state().num_complex_mixers, 3);
    EXPECT_EQ(state().mixer[2].src, 1) << "a new mixer starts on aileron";
    EXPECT_EQ(state().mixer[2].curve.type, CURVE_EXPO) << "with the default curve";
    EXPECT_EQ(state().mixer[2].scalar, 100);
    select(value(1));
    press(RIGHT);
    press(RIGHT);
    EXPECT_EQ(state().cur_mixer, &state().mixer[2]);
    EXPECT_EQ(val(1), "3");
    select(value(0));
    press(LEFT);
    // Mixer 3 is on display, so a smaller count would leave cur_mixer on an entry outside the
    // list.
    EXPECT_EQ(state().num_complex_mixers, 3) << "not below the mixer shown";
    // Mux, then the trim button of a source with a trim.
    select(value(3));
    press(RIGHT);
    press(RIGHT);
    EXPECT_EQ(state().mixer[2].flags & MIXER_MUX_MASK, MUX_ADD);
    guiButton_t &trim = setup_gui().row[8].title.button;
    EXPECT_FALSE(GUI_IsHidden(&trim.header)) << "aileron has a trim";
    EXPECT_EQ(value_text(23, 18), "Trim");
    select(trim);
    press(ENTER);
    EXPECT_EQ(state().mixer[2].flags & MIXER_APPLY_TRIM, 0);
    EXPECT_EQ(value_text(23, 18), "No Trim");
    select(value(4));
    for (int i = 0; i < 4; i++)
        press(RIGHT);  // AIL -> AUX4
    EXPECT_TRUE(GUI_IsHidden(&trim.header)) << "no trim for " << (int)state().mixer[2].src;
    save();
    const auto m = stored(6);
    // Three mixers were in the form. Places 1 and 2 are stored and move down by one, so the edited
    // mixer 3 is found at m[1].
    ASSERT_EQ(m.size(), 2u) << "the first mixer has no source and is not stored";
    EXPECT_EQ(m[1].flags, MUX_ADD) << "complex keeps the trim bit as edited";
    EXPECT_EQ(m[1].src, INP_AUX4);
}

TEST_F(MixerSetup, ComplexReorderOfMixersWithANewEntry)
{
    // The scales 10 and 20 serve as labels, so the order can be read back after the move.
    store(6, MIXERTEMPLATE_COMPLEX, {mixer(INP_AUX4, 6, 0, 10), mixer(INP_AUX5, 6, 0, 20)});
    open_setup(6);
    ASSERT_EQ(state().num_complex_mixers, 2);
    select(value(1));
    press(RIGHT);  // show mixer 2
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    auto &r = PAGE_Objs<reorder_obj>();
    EXPECT_TRUE(on_screen("Mixer 2"));
    // Insert a new entry before mixer 2 (the selected one), then move mixer 2 to the top.
    select(r.insert);
    press(ENTER);
    // The new entry took the selected position, giving 1, New, 2. One step right selects mixer 2
    // again, and two moves up give 2, 1, New.
    select(r.value);
    press(RIGHT);
    select(r.up);
    press(ENTER);
    press(ENTER);
    EXPECT_TRUE(on_screen("New"));
    select(r.save);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(state().num_complex_mixers, 3);
    EXPECT_EQ(state().mixer[0].scalar, 20);
    EXPECT_EQ(state().mixer[1].scalar, 10);
    // Differs from a mixer added with the count field, which starts at scale 100 with the default
    // curve.
    EXPECT_EQ(state().mixer[2].src, 1);
    EXPECT_EQ(state().mixer[2].scalar, 0) << "a new entry is an empty mixer on aileron";
    EXPECT_EQ(state().mixer[2].dest, 6);
    EXPECT_EQ(state().cur_mixer, &state().mixer[0]) << "the shown mixer follows its entry";
    EXPECT_EQ(val(1), "1");
    // Exit from the reorder list changes nothing.
    select(value(1));
    // Moves an entry in the list and then leaves with Exit, so the order from the earlier save
    // must still stand.
    press(ENTER);
    select(PAGE_Objs<reorder_obj>().down);
    press(ENTER);
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(state().mixer[0].scalar, 20);
}

TEST_F(MixerSetup, HeldEnterStoresAndStays)
{
    open_setup(0);
    select(value(2));
    press(RIGHT);
    // press includes the release, so the page check after it also shows that letting go of a held
    // Enter does not open or leave anything.
    press(ENTER, LONG);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(stored(0)[0].scalar, 101);
    // The held Enter on the Save button stores too, but its release does not leave.
    select(setup_gui().save);
    press(ENTER, LONG);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
}

// The longest texts of each column show whole and run into nothing: a nine-letter virtual
// channel name (the keyboard's limit), inverted as a source, the longest template and curve
// names.
TEST_F(MixerSetup, LongestNamesAndValuesShowWhole)
{
    strcpy(Model.virtname[0], "ABCDEFGHI");
    // A source byte holds the number and the invert flag together. Virtual channels follow the
    // output channels in the source numbering, so this is Virt1, inverted.
    const u8 inverted_virt1 = (u8)((SRC_FIRST_CHANNEL + OUTPUT_CHANNEL_COUNT) | SRC_INVERT);
    open_from_model_menu(PAGEID_MIXER);
    select(GUI_ShowScrollableRowCol(&list_gui().scrollable, 8, 1));
    EXPECT_TRUE(on_screen(" ABCDEFGHI\x1cNone")) << "the template keeps its column";

    open_setup(12);
    choose_template(MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(row(0).substr(0, 19), " ABCDEFGHI[Expo&DR]");
    state().mixer[0].src = inverted_virt1;
    state().mixer[0].curve.points[0] = -100;
    // The source and the curve point were written behind the page's back, so the texts have to be
    // redrawn before they are read.
    GUI_RedrawAllObjects();
    EXPECT_EQ(value_text(23, 2, 10), "!ABCDEFGHI");
    EXPECT_EQ(value_text(23, 4, 10), "EXPO -100");
    select(value(1));
    press(RIGHT);
    EXPECT_EQ(value_text(23, 4, 10), "Deadband");
    choose_template(MIXERTEMPLATE_COMPLEX);
    EXPECT_NE(row(0).find("[Complex]"), std::string::npos);
    press(EXIT);

    // The safety switch is a source as well, which brings the same long name into the narrower
    // column of the limits page.
    Model.limits[0].safetysw = inverted_virt1;
    PAGE_PushByID(PAGEID_EDITLIMIT, 0);
    EXPECT_EQ(value_text(24, 6, 10), "!ABCDEFGHI");
    press(EXIT);

    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
    press(RIGHT, LONG);
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    auto &r = PAGE_Objs<reorder_obj>();
    select(r.value);
    // A held press moves by 5 and a short one by 1: 0 + 5 + 5 + 1 + 1 = 12, which is Virt1.
    press(RIGHT, LONG);
    press(RIGHT, LONG);
    press(RIGHT);
    press(RIGHT);
    ASSERT_EQ(PAGE_ReorderState().selected, 12);
    // Brackets and name take 1 + 9 + 1 = 11 columns, so the list's own text must begin right in
    // the twelfth.
    EXPECT_EQ(row(1).substr(0, 12), "[ABCDEFGHI]2") << "the brackets end before the list";
}

TEST_F(MixerSetup, TemplatesOfferedByModelType)
{
    Model.templates[2] = MIXERTEMPLATE_CYC1;  // a plane with a cyclic channel (from a file)
    open_setup(2);
    EXPECT_EQ(state().cur_template, MIXERTEMPLATE_NONE) << "a plane shows a cyclic template as none";
    select(setup_gui().tmpl);
    // Six presses are more than there are templates to step through, so the selector ends on the
    // last one offered for the model type.
    for (int i = 0; i < 6; i++)
        press(RIGHT);
    EXPECT_EQ(state().cur_template, MIXERTEMPLATE_COMPLEX);
    // The first Exit leaves the setup page and the second the mixer list, so that open_setup can
    // start again from the model menu.
    press(EXIT);
    press(EXIT);
    Model.type = MODELTYPE_HELI;
    open_setup(2);
    EXPECT_EQ(state().cur_template, MIXERTEMPLATE_CYC1);
    select(setup_gui().tmpl);
    for (int i = 0; i < 6; i++)
        press(RIGHT);
    EXPECT_EQ(state().cur_template, MIXERTEMPLATE_CYC3);
    EXPECT_EQ(setup_gui().scrollable.header.flags & GUI_FLAG_USED, 0) << "a cyclic template has no body";
    save();
    // Channel 2 had its throttle mixer until now. A cyclic template takes no mixers of its own, so
    // saving it removes the old one.
    EXPECT_TRUE(stored(2).empty());
    EXPECT_EQ(MIXER_GetTemplate(2), MIXERTEMPLATE_CYC3);
}

TEST_F(MixerSetup, SaveThatDoesNotFitKeepsTheModelAndSaysWhy)
{
    // 86 mixers elsewhere: a complex edit of three mixers needs one more than is free.
    Mixer fill[MIXER_COUNT];
    // Spreads the 86 mixers over destinations 12 to 21, the ten virtual channels, which leaves
    // destination 0 with none to give back when it is saved.
    for (unsigned i = 0; i < 86; i++) {
        fill[i] = mixer(INP_AUX4, (u8)(12 + i % 10), 0, (s8)(i % 100));
        fill[i].dest = (u8)(12 + i % 10);
    }
    memset(Model.mixers, 0, sizeof(Model.mixers));
    for (unsigned i = 0; i < 86; i++)
        Model.mixers[i] = fill[i];
    for (unsigned d = 12; d < 22; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    Model.templates[0] = MIXERTEMPLATE_NONE;
    // The array was filled directly. This call stores no new mixers and comes before the snapshot,
    // so anything it rearranges in the model is already part of the copy compared at the end.
    MIXER_SetMixers(nullptr, 0);
    struct Model before;
    memcpy(&before, &Model, sizeof(Model));
    open_setup(0);
    choose_template(MIXERTEMPLATE_COMPLEX);
    select(value(0));
    press(RIGHT);
    press(RIGHT);
    // A mixer without a source is not stored and would not count. Giving the first one a source
    // makes it 3 needed against 2 free, the smallest excess.
    state().mixer[0].src = INP_AILERON;
    save();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_TRUE(on_screen("only 2 free"));
    EXPECT_NE(tp::console().find("Need 3 free mixers, but only 2 are available"), std::string::npos);
    // The template has to stay as it was too, so the check for room must come before anything is
    // written.
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
}

TEST_F(MixerSetup, GraphFollowsTheStick)
{
    open_setup(0);
    GUI_DrawScreen();
    // The graph's window covers 18 x 12 units from (46, 6).
    const int gx = 46 * 12, gy = 6 * 18, gw = 18 * 12, gh = 12 * 18;
    // A text unit is 12 x 18 pixels, so the window is a square of 216 x 216 pixels at (552, 108).
    // Its checksum stands for the picture in the comparisons below.
    const u32 centre = tp::screen_crc(gx, gy, gw, gh);
    // An empty window would also give equal checksums, so something must have been drawn first.
    EXPECT_GT(tp::screen_count(gx, gy, gw, gh), 0);
    pass();
    EXPECT_EQ(tp::screen_crc(gx, gy, gw, gh), centre) << "no movement, no redraw";
    tp::set_raw_input(3, 8000);  // elevator in mode 2
    pass();
    pass();
    EXPECT_NE(tp::screen_crc(gx, gy, gw, gh), centre) << "the marker moved with the stick";
}

TEST_F(MixerSetup, ComplexBarShowsTheResultingChannel)
{
    store(6, MIXERTEMPLATE_COMPLEX, {mixer(INP_AILERON, 6, 0, 50)});
    Model.limits[6].max = 20;
    open_setup(6);
    tp::set_raw_input(1, 10000);
    MIXER_CalcChannels();
    pass();
    guiBarGraph_t &bar = setup_gui().bar;
    ASSERT_TRUE(bar.header.flags & GUI_FLAG_USED);
    // Full stick of 10000 at scale 50 gives 5000, which the maximum of 20 % cuts to 2000.
    EXPECT_EQ(bar.CallBack(bar.cb_data), 2000) << "limited by the channel's max";
    select(value(6));
    press(LEFT, LONG);  // scale 50 -> 45
    // Lifts the limit out of the way. With the maximum still at 20, scales 50 and 45 would both
    // read 2000 and the edit would not show.
    Model.limits[6].max = 150;
    EXPECT_EQ(bar.CallBack(bar.cb_data), 4500) << "the working copy, not the stored mixer";
}

TEST_F(LimitsEditor, EditsInPlaceAndRevertRestoresEveryField)
{
    open_from_model_menu(PAGEID_MIXER);
    select(GUI_ShowScrollableRowCol(&list_gui().scrollable, 2, 0));
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITLIMIT);
    EXPECT_EQ(row(0).substr(0, 6), " 3-THR");
    EXPECT_NE(row(0).find(" Revert"), std::string::npos);
    // A copy by value, taken before the first step. The page edits Model.limits directly, so a
    // reference would change along with it.
    const Limit before = Model.limits[2];
    auto &g = MIXPAGE_Objs().limits;
    // Selects the value of row r and presses b there. Each of the ten rows gets a step, so the
    // Revert check at the end covers every field the page can edit.
    auto step = [&](int r, u32 b, u32 ms = 50) {
        select(g.row[r].value);
        press(b, ms);
    };
    step(0, RIGHT);
    EXPECT_TRUE(Model.limits[2].flags & CH_REVERSE) << "at once";
    // Enter switches the failsafe on, starting from 0; the held Left then takes it to -5.
    step(1, ENTER);
    step(1, LEFT, LONG);
    EXPECT_EQ(value_text(24, 4, 9), "-5");
    // Comes before row 3, because the safety value can be edited only once a safety switch is set.
    step(2, RIGHT);
    step(3, RIGHT);
    step(4, RIGHT);
    step(5, LEFT);
    // Steps Scale- while it still follows Scale+ at 100, so the held Left gives 95. Row 7 comes
    // afterwards, so its change to 101 does not shift this result.
    step(6, LEFT, LONG);
    step(7, RIGHT);
    step(8, LEFT, LONG);
    step(9, RIGHT);
    const Limit &l = Model.limits[2];
    EXPECT_EQ(l.flags, CH_REVERSE | CH_FAILSAFE_EN);
    EXPECT_EQ(l.failsafe, -5);
    EXPECT_EQ(l.safetysw, 1);
    EXPECT_EQ(l.safetyval, 1);
    // The minimum is stored without its sign: one step up from -150 is stored as 149 and shown as
    // -149.
    EXPECT_EQ(l.min, 149);
    EXPECT_EQ(l.max, 149);
    EXPECT_EQ(l.servoscale_neg, 95);
    EXPECT_EQ(l.servoscale, 101);
    // Subtrim counts in tenths of a percent, so -5 is shown as -0.5.
    EXPECT_EQ(l.subtrim, -5);
    EXPECT_EQ(l.speed, 1);
    EXPECT_EQ(value_text(24, 18, 9), "-0.5");
    EXPECT_EQ(value_text(24, 10, 9), "-149");
    select(g.revert);
    press(ENTER);
    EXPECT_EQ(memcmp(&Model.limits[2], &before, sizeof(Limit)), 0);
    EXPECT_EQ(value_text(24, 2, 9), "Normal");
    EXPECT_EQ(value_text(24, 4, 9), "Off");
}

TEST_F(LimitsEditor, TitleMarksTheChannelReversedAsItChanges)
{
    open_from_model_menu(PAGEID_MIXER);
    // Opens the editor directly, with the destination as the argument: 2 is the third channel.
    PAGE_PushByID(PAGEID_EDITLIMIT, 2);
    auto &g = MIXPAGE_Objs().limits;
    EXPECT_EQ(row(0).substr(0, 7), " 3-THR ");
    select(g.row[0].value);
    press(RIGHT);
    EXPECT_EQ(row(0).substr(0, 7), " !3-THR") << "stepping the field";
    press(ENTER);
    EXPECT_EQ(row(0).substr(0, 7), " 3-THR ") << "a press toggles it back";
    press(ENTER);
    ASSERT_EQ(row(0).substr(0, 7), " !3-THR");
    select(g.revert);
    press(ENTER);
    EXPECT_EQ(row(0).substr(0, 7), " 3-THR ") << "Revert";
}

TEST_F(LimitsEditor, ScaleMinusFollowsScalePlusAndSafetyValueNeedsASwitch)
{
    PAGE_PushByID(PAGEID_MIXER, 0);
    PAGE_PushByID(PAGEID_EDITLIMIT, 4);
    auto &g = MIXPAGE_Objs().limits;
    Limit &l = Model.limits[4];
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&g.row[3].value.header)) << "no safety switch";
    select(g.row[2].value);
    press(RIGHT);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&g.row[3].value.header));
    select(g.row[3].value);
    press(LEFT, LONG);
    EXPECT_EQ(l.safetyval, -5);
    select(g.row[2].value);
    // One step back returns the switch from 1 to 0. The -5 must go with it, or it would come back
    // unseen when a switch is next chosen.
    press(LEFT);
    EXPECT_EQ(l.safetysw, 0);
    EXPECT_EQ(l.safetyval, 0) << "removing the switch resets the value";
    EXPECT_EQ(value_text(24, 8, 9), "0");

    select(g.row[6].value);
    press(LEFT);
    EXPECT_EQ(l.servoscale_neg, 99);
    // Stepping back to 100 meets Scale+, and the field goes to 0, which means follow Scale+ and
    // not a scale of zero.
    press(RIGHT);
    EXPECT_EQ(l.servoscale_neg, 0) << "the same as Scale+ follows it";
    select(g.row[7].value);
    press(RIGHT, LONG);
    EXPECT_EQ(l.servoscale, 105);
    EXPECT_EQ(value_text(24, 14, 9), "105");
}

// A curve passes through three copies: the editor's state().edit.curve, the mixer in the setup
// page's working copy, and the model. Each Save moves it one stage on, and the checks look at the
// next stage before each move.
TEST_F(CurveEditor, ExpoStartsSymmetricAndEachSideIsEdited)
{
    open_setup(0);  // EXPO 25,25
    select(value(1));
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    auto &g = MIXPAGE_Objs().curve;
    // -1 stands for both sides together. Equal points start that way, and an edit then changes
    // both.
    EXPECT_EQ(state().edit.pointnum, -1);
    EXPECT_EQ(value_text(2, 4, 10), "Symmetric");
    EXPECT_FALSE(on_screen("Point"));
    select(g.value[1]);
    press(RIGHT);
    EXPECT_EQ(state().edit.curve.points[0], 26);
    EXPECT_EQ(state().edit.curve.points[1], 26);
    select(g.value[0]);
    // Goes from Symmetric past Pos to Neg. On Neg the value selector changes points[1] alone: 26 -
    // 5 = 21.
    press(RIGHT);
    press(RIGHT);
    EXPECT_EQ(value_text(2, 4, 10), "Neg");
    select(g.value[1]);
    press(LEFT, LONG);
    EXPECT_EQ(state().edit.curve.points[0], 26);
    EXPECT_EQ(state().edit.curve.points[1], 21);
    EXPECT_EQ(state().mixer[0].curve.points[1], 25) << "the mixer changes only on Save";
    select(g.save);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(GUI_GetSelected(), &value(1).header) << "back on the curve row";
    EXPECT_EQ(state().mixer[0].curve.points[1], 21);
    EXPECT_EQ(stored(0)[0].curve.points[1], 25) << "the model changes only with the setup's Save";
    save();
    EXPECT_EQ(stored(0)[0].curve.points[0], 26);
    EXPECT_EQ(stored(0)[0].curve.points[1], 21);
}

TEST_F(CurveEditor, ExpoNameShowsTheValueBeingEdited)
{
    open_setup(0);  // EXPO 25,25
    select(value(1));
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    EXPECT_NE(row(0).find("EXPO 25"), std::string::npos);
    select(MIXPAGE_Objs().curve.value[1]);
    press(RIGHT, LONG);
    // A held press adds 5 to both sides, and the title must take the value from the curve being
    // edited, as the mixer still has 25.
    EXPECT_EQ(row(0).substr(0, 8), " EXPO 30");
}

TEST_F(CurveEditor, PointCurvesExitAndHeldEnter)
{
    open_setup(0);
    select(value(1));
    for (int i = 0; i < 3; i++)
        press(RIGHT);  // EXPO -> Deadband -> 3 Point -> 5 Point
    ASSERT_EQ(state().mixer[0].curve.type, CURVE_5POINT);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    auto &g = MIXPAGE_Objs().curve;
    EXPECT_TRUE(on_screen("Smooth"));
    EXPECT_TRUE(on_screen("Point"));
    select(g.value[1]);
    press(RIGHT);
    press(RIGHT);
    // Points are numbered from 1 on screen and from 0 in the array, so point 3 is points[2].
    EXPECT_EQ(value_text(16, 4), "3");
    select(g.value[2]);
    press(RIGHT, LONG);
    EXPECT_EQ(state().edit.curve.points[2], 5);
    press(EXIT);
    EXPECT_EQ(state().mixer[0].curve.points[2], 0) << "Exit discards the curve";

    select(value(1));
    press(ENTER);
    select(MIXPAGE_Objs().curve.name);
    press(RIGHT);  // 7 points
    select(MIXPAGE_Objs().curve.value[1]);
    // Eight presses are more than seven points need, so the selector has to stop at the last one,
    // index 6.
    for (int i = 0; i < 8; i++)
        press(RIGHT);
    EXPECT_EQ(state().edit.pointnum, 6);
    select(MIXPAGE_Objs().curve.value[2]);
    press(LEFT);
    select(MIXPAGE_Objs().curve.value[0]);
    press(RIGHT);
    press(ENTER, LONG);  // save the curve and the whole setup
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    const auto m = stored(0);
    ASSERT_EQ(m.size(), 1u);
    // Smoothing is a flag in the same byte as the curve type, so both are compared together.
    EXPECT_EQ(m[0].curve.type, CURVE_7POINT | CURVE_SMOOTHING);
    EXPECT_EQ(m[0].curve.points[6], -1);
}

TEST_F(CurveEditor, HeldEnterThatDoesNotFitStaysAndSaysWhy)
{
    // Every mixer in use by the virtual channels: a new mixer for Ch7 cannot be stored.
    memset(Model.mixers, 0, sizeof(Model.mixers));
    for (unsigned i = 0; i < MIXER_COUNT; i++)
        Model.mixers[i] = mixer(INP_AUX4, (u8)(12 + i % 10), 0, 10, MUX_ADD);
    for (unsigned d = 12; d < 22; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    MIXER_SetMixers(nullptr, 0);
    struct Model before;
    memcpy(&before, &Model, sizeof(Model));
    open_setup(6);
    choose_template(MIXERTEMPLATE_SIMPLE);
    // Ch7 starts without a source, and a mixer without one needs no room. One step gives it a
    // source, so the save really asks for a free entry.
    select(value(0));
    press(RIGHT);
    select(value(1));
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    press(ENTER, LONG);
    // The curve goes no further than the editor when the setup cannot be stored, so the pilot
    // stays there with the edit intact.
    EXPECT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_TRUE(on_screen("only 0 free"));
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
}

TEST_F(CurveEditor, DeadbandValuesInTenthsAndOnePointCurves)
{
    Mixer m = mixer(INP_AILERON, 1);
    m.curve.type = CURVE_DEADBAND;
    // Deadband points are unsigned tenths kept in a signed byte: 200 means 20.0, and read as
    // signed it is 200 - 256 = -56.
    m.curve.points[0] = (s8)200;
    m.curve.points[1] = 10;
    store(1, MIXERTEMPLATE_SIMPLE, {m});
    open_setup(1);
    select(value(1));
    press(ENTER);
    EXPECT_EQ(state().edit.pointnum, 0) << "different sides start on Pos";
    EXPECT_EQ(value_text(16, 6), "20.0");
    select(MIXPAGE_Objs().curve.value[1]);
    // Twelve held presses of 5 ask for 200 + 60 = 260, so the value must stop at 255, the most the
    // byte can hold, and not wrap to a small one.
    for (int i = 0; i < 12; i++)
        press(RIGHT, LONG);
    EXPECT_EQ((u8)state().edit.curve.points[0], 255);
    EXPECT_EQ(value_text(16, 6), "25.5");
    press(EXIT);

    select(value(1));
    // Exit has discarded the 255, so the mixer still holds 200. Changing the curve type leaves the
    // point bytes as they are.
    for (int i = 0; i < 4; i++)
        press(LEFT);  // Deadband -> ... -> > 0
    ASSERT_EQ(state().mixer[0].curve.type, CURVE_GT_ZERO);
    press(ENTER);
    EXPECT_EQ(value_text(16, 4), "-56") << "the same byte read as a signed percent";
}

TEST_F(MixerList, ReorderTwoChannelsMovesMixersLimitsAndTemplates)
{
    // Marks the two limits differently, so that it can be seen which record went where.
    Model.limits[0].max = 111;
    Model.limits[1].flags = CH_REVERSE;
    open_from_model_menu(PAGEID_MIXER);
    select(GUI_ShowScrollableRowCol(&list_gui().scrollable, 0, 0));
    press(RIGHT, LONG);
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    EXPECT_EQ(PAGE_ReorderState().count, NUM_DESTINATIONS);
    EXPECT_FALSE(PAGE_Objs<reorder_obj>().insert.header.flags & GUI_FLAG_USED) << "no + and - for channels";
    EXPECT_TRUE(on_screen("1-ELE"));
    select(PAGE_Objs<reorder_obj>().down);
    press(ENTER);
    select(PAGE_Objs<reorder_obj>().save);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
    // The mixers change their destination with the move, so each channel's stick is now found
    // under the other number.
    EXPECT_EQ(stored(0)[0].src, INP_AILERON);
    EXPECT_EQ(stored(1)[0].src, INP_ELEVATOR);
    EXPECT_EQ(Model.limits[0].flags, CH_REVERSE);
    EXPECT_EQ(Model.limits[1].max, 111);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(stored(2)[0].src, INP_THROTTLE) << "untouched";
}

// Calls the reorder function directly on a record built here. It runs without the page fixture, so
// it has to clear the model and set the mode itself.
TEST(MixerReorder, VirtualIntoOutputGetsDefaultLimitAndTemplatesFollow)
{
    CONFIG_ClearModelRecord(&Model);
    Model.mixer_mode = MIXER_ADVANCED;
    Model.templates[12] = MIXERTEMPLATE_COMPLEX;
    Model.limits[0].max = 80;
    Model.limits[0].speed = 9;
    Model.mixers[0] = mixer(INP_AILERON, 0);
    Model.mixers[1] = mixer(INP_RUDDER, 12);
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    // list[i] names, counted from 1, the old destination whose contents go to place i. The loop
    // fills in the order that changes nothing, and the two lines after it swap places 0 and 12.
    u8 list[NUM_DESTINATIONS];
    for (unsigned i = 0; i < NUM_DESTINATIONS; i++)
        list[i] = (u8)(i + 1);
    list[0] = 13;  // Virt1 into Ch1
    list[12] = 1;
    ASSERT_TRUE(MIXPAGE_ReorderChannels(list));
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(Model.templates[12], MIXERTEMPLATE_SIMPLE);
    // A virtual channel has no limit to bring along, so Ch1 gets the default maximum of 150 and
    // not the 80 of the channel that left.
    EXPECT_EQ(Model.limits[0].max, 150);
    EXPECT_EQ(Model.limits[0].speed, 0) << "a whole default limit";
    // The array is kept sorted by destination: the rudder mixer, second before, now has
    // destination 0 and comes first.
    EXPECT_EQ(Model.mixers[0].dest, 0);
    EXPECT_EQ(Model.mixers[0].src, INP_RUDDER);
    EXPECT_EQ(Model.mixers[1].dest, 12);
    EXPECT_EQ(Model.mixers[1].src, INP_AILERON);
}

TEST_F(MixerList, CopyToBeyondTheMixerLimitIsRefused)
{
    // 50 mixers on Virt1: copying it over Virt2 would need 100 entries.
    memset(Model.mixers, 0, sizeof(Model.mixers));
    // The running scale makes each of the 50 mixers different, so the final comparison would also
    // notice a change in their order.
    for (unsigned i = 0; i < 50; i++)
        Model.mixers[i] = mixer(INP_AILERON, 12, 0, (s8)i, MUX_ADD);
    Model.templates[12] = MIXERTEMPLATE_COMPLEX;
    MIXER_SetMixers(nullptr, 0);
    struct Model before;
    memcpy(&before, &Model, sizeof(Model));
    open_from_model_menu(PAGEID_MIXER);
    press(RIGHT, LONG);
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    auto &r = PAGE_Objs<reorder_obj>();
    select(r.value);
    // 5 + 5 + 5 - 3 = 12 selects Virt1. The copy target is set in the same way below: 15 - 2 = 13,
    // Virt2.
    press(RIGHT, LONG);
    press(RIGHT, LONG);
    press(RIGHT, LONG);
    press(LEFT);
    press(LEFT);
    press(LEFT);
    ASSERT_EQ(PAGE_ReorderState().selected, 12);
    select(r.copy);
    press(RIGHT, LONG);
    press(RIGHT, LONG);
    press(RIGHT, LONG);
    press(LEFT);
    press(LEFT);
    ASSERT_EQ(PAGE_ReorderState().copyto, 13);
    // Apply changes just the list on the reorder page. The room for the doubled mixers is checked
    // when Save hands the list over, so the refusal appears back on the mixer page.
    select(r.apply);
    press(ENTER);
    select(r.save);
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_TRUE(on_screen("Too many mixers"));
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
}

}  // namespace
}  // namespace mixtest
