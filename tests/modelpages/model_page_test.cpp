// Model setup as a pilot uses it: protocol, its options and binding, the keyboard for the
// name and the fixed id, trainer input, model type and mixer mode.
#include "fixture.h"

#include "mixer_standard.h"
#include "pages/text/model_page.h"

namespace modeltest {
namespace {

// Exercises the model setup page and its sub-pages by selecting a row, pressing buttons and
// comparing the Model record, the protocol state and the screen. Records can be checked straight
// after a press, while screen text is read after a refresh. ModelSetup starts each case on the
// setup page of model 1. ProtocolOptions instead replaces a protocol's command function with a
// scripted one and starts on the options page. The remaining cases use the plain fixture because
// they need another model or another way in.
class ModelSetup : public ModelPageTest {
  protected:
    // The setup list shares its union with the sub-pages' list, so use this pointer only with the
    // setup page on top, for instance again after EXIT from a sub-page.
    static guiScrollable_t *list() { return &PAGE_Objs<union model_page_obj>().setup.scrollable; }
    void SetUp() override
    {
        // The base set-up reads model 1 from its file, so it has to run before the fixed id is
        // cleared, and the page opens last to show the cleared value.
        ModelPageTest::SetUp();
        Model.fixed_id = 0;  // these cases edit a model that binds without a fixed id
        open(PAGEID_MODEL);
    }
    // Types keys on the keyboard: each entry is a navigation (Left/Right/Up/Down) or Enter.
    static void keys(std::initializer_list<u32> seq)
    {
        // Each entry is a complete press with the default length; a held key, such as the clearing
        // DEL, needs its own press call. The screen is refreshed once, after the last key.
        for (u32 b : seq)
            press(b);
        GUI_RefreshScreen();
    }
};

TEST_F(ModelSetup, ShowsTheModelsSettingsRowByRow)
{
    EXPECT_EQ(tp::screen_row(0).rfind("Model setup", 0), 0u) << tp::screen_row(0);
    // The index is the list row, and the title pushes it down one screen row. Label and value are
    // searched for separately, so the spacing between them is not fixed by this case.
    const char *const rows[][2] = {{"File", "Load..."},   {"Model name", "Trainer"}, {"Icon", "Default"},
                                   {"Model type", "Plane"}, {"Tx power", "150mW"},   {"PPM In", "None"},
                                   {"Video", "Setup"},      {"DEVO", "Re-Init"},     {"Fixed ID", "None"},
                                   {"# Channels", "8"},     {"Mixer GUI", "Advanced"}};
    for (int r = 0; r < 11; r++) {
        const std::string row = tp::screen_row(1 + r);
        EXPECT_NE(row.find(rows[r][0]), std::string::npos) << r << ": " << row;
        EXPECT_NE(row.find(rows[r][1]), std::string::npos) << r << ": " << row;
    }
}

TEST_F(ModelSetup, ChangingTheProtocolLoadsItsDefaultsAndKeepsTheRadioStopped)
{
    // Both values are set away from what the case expects of a default: the option must fall back
    // to 0 with the new protocol, while the power must survive the change.
    Model.proto_opts[0] = 1;
    Model.tx_power = TXPOWER_10mW;
    PAGE_ChangeByID(PAGEID_MODEL, 0);  // the page keeps the power it opened with
    GUI_DrawScreen();
    select_row(list(), MODELROW_PROTOCOL);
    press(RIGHT);
    GUI_RefreshScreen();
    EXPECT_EQ(Model.protocol, PROTOCOL_WK2801);
    EXPECT_EQ(Model.num_channels, 8);
    EXPECT_EQ(Model.proto_opts[0], 0);
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW) << "the module has an amplifier: the page's power is kept";
    EXPECT_EQ(PROTOCOL_State() & PROTO_READY, 0) << "the new protocol starts from the bind button";
    EXPECT_NE(tp::screen_row(1 + MODELROW_PROTOCOL).find("WK2801"), std::string::npos);

    // A module without an amplifier shows "Default" and transmits at 150mW.
    Transmitter.module_poweramp &= (u8)~(1 << CYRF6936);
    // Stepping back to DEVO applies the cleared amplifier bit: the 10mW that survived the previous
    // change now gives way to 150mW.
    press(LEFT);
    GUI_RefreshScreen();
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    EXPECT_NE(tp::screen_row(1 + MODELROW_TXPOWER).find("Default"), std::string::npos);
}

TEST_F(ModelSetup, AProtocolWithoutModuleIsMarked)
{
    // A port of 0 stands for a module that is not fitted. Flysky is then set directly in the
    // record, past the page, hence the explicit redraw of all objects.
    Transmitter.module_enable[A7105].port = 0;
    Model.protocol = PROTOCOL_FLYSKY;
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_row(1 + MODELROW_PROTOCOL).find("*Flysky"), std::string::npos)
        << tp::screen_row(1 + MODELROW_PROTOCOL);
}

TEST_F(ModelSetup, TheSelectorOpensTheOptionsOnlyForAProtocolWithOptions)
{
    // Column 0 of this row is the protocol selector and column 1 the bind button; Enter on the
    // first leads to the options, on the second to the radio.
    select_row(list(), MODELROW_PROTOCOL);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_PROTOCFG);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("DEVO", 0), 0u);
    EXPECT_NE(tp::screen_row(1).find("Telemetry"), std::string::npos) << tp::screen_row(1);
    EXPECT_NE(tp::screen_row(1).find("On"), std::string::npos);
    press(RIGHT);
    GUI_RefreshScreen();
    // The option holds the index of its text: 0 shows "On" and 1 shows "Off".
    EXPECT_EQ(Model.proto_opts[0], 1);
    EXPECT_NE(tp::screen_row(1).find("Off"), std::string::npos);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_OFF) << "the change reached the protocol";
    press(EXIT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);

    select_row(list(), MODELROW_PROTOCOL);
    press(RIGHT);  // WK2801 has no options
    // The same key on the same widget must now leave the page where it is, as there are no options
    // to show.
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

TEST_F(ModelSetup, BindAndReInitStartTheRadioThroughTheFramework)
{
    // DEVO binds by itself without a fixed id: "Re-Init" restarts it and it binds.
    select_row(list(), MODELROW_PROTOCOL, 1);
    // The fixture loaded the protocol without starting it, so the binding seen here results from
    // this press.
    press(ENTER);
    pass();
    EXPECT_TRUE(on_screen("Binding Trainer...")) << tp::screen_text();
    EXPECT_TRUE(on_screen("Press ENT to stop"));
    press(ENTER);  // stop binding from the dialog
    pass();
    pass();
    EXPECT_FALSE(on_screen("Binding"));

    // DSM2 needs the button: its label is "Bind".
    select_row(list(), MODELROW_PROTOCOL, 0);
    for (int i = 0; i < 4; i++)
        press(RIGHT);
    // Guards the count of four steps from DEVO: if the protocol order changes, the case stops here
    // instead of failing later on the button's label.
    ASSERT_EQ(Model.protocol, PROTOCOL_DSM2);
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_row(1 + MODELROW_PROTOCOL).find("Bind"), std::string::npos);
    select_row(list(), MODELROW_PROTOCOL, 1);
    press(ENTER);
    pass();
    EXPECT_TRUE(PROTOCOL_Binding());
    EXPECT_TRUE(on_screen("Binding Trainer...")) << tp::screen_text();
}

TEST_F(ModelSetup, AnUnsafeStartShowsTheSafetyDialogInsteadOfBinding)
{
    Model.safety[INP_THROTTLE] = SAFE_MIN;
    // The fixture left the throttle low, which would satisfy SAFE_MIN. Full throttle breaks the
    // condition, and the channels are recalculated so that the mixer's results match the new stick
    // position before Enter is pressed.
    tp::set_raw_input(INP_THROTTLE, 10000);
    MIXER_CalcChannels();
    select_row(list(), MODELROW_PROTOCOL, 1);
    press(ENTER);
    pass();
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_TRUE(on_screen("safe value = -100%")) << tp::screen_text();
    // Waiting for a safe stick and binding must exclude each other: the request is held back, not
    // carried out behind the dialog.
    EXPECT_FALSE(PROTOCOL_Binding());
}

TEST_F(ModelSetup, FixedIdTypedOnTheNumericKeyboardReachesTheFile)
{
    // Without a protocol there is no id in use to prefill, so the typed digits make up the whole
    // number. The load makes the change of protocol take effect.
    Model.protocol = PROTOCOL_NONE;  // no current id: the keyboard starts from "None"
    PROTOCOL_Load(1);
    select_row(list(), MODELROW_FIXEDID);
    press(ENTER);
    GUI_RefreshScreen();
    EXPECT_TRUE(PAGE_GetModal()) << "no page change while the keyboard is up";
    // '1', '2', '3', then DONE on the bottom row.
    keys({ENTER, RIGHT, ENTER, RIGHT, ENTER, DOWN, DOWN, DOWN, ENTER});
    EXPECT_EQ(Model.fixed_id, 123u);
    EXPECT_FALSE(PAGE_GetModal());
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_NE(tp::screen_row(1 + MODELROW_FIXEDID).find("123"), std::string::npos)
        << tp::screen_row(1 + MODELROW_FIXEDID);
    // The save is requested explicitly before the file is read; the renaming case below finds its
    // name in the file without such a call.
    CONFIG_SaveModelIfNeeded();
    EXPECT_NE(file_text("models/model1.ini").find("fixed_id=123\n"), std::string::npos);
}

TEST_F(ModelSetup, FixedIdStartsFromTheProtocolsIdAndExitKeepsTheOldOne)
{
    // Starting the protocol gives it an id in use while the model's own stays 0. The check for
    // nonzero matters, as with 0 there would be nothing to prefill.
    PROTOCOL_Init(0);
    const u32 current = PROTOCOL_CurrentID();
    ASSERT_NE(current, 0u);
    select_row(list(), MODELROW_FIXEDID);
    press(ENTER);
    GUI_RefreshScreen();
    char expect[16];
    snprintf(expect, sizeof(expect), "%u", (unsigned)current);
    EXPECT_TRUE(on_screen(expect)) << "prefilled with the id in use: " << expect << "\n" << tp::screen_text();
    keys({EXIT});
    EXPECT_FALSE(PAGE_GetModal()) << "the keyboard is closed";
    // The prefilled number was only a proposal: leaving with EXIT must not turn it into the
    // model's fixed id.
    EXPECT_EQ(Model.fixed_id, 0u);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_TRUE(on_screen("None"));

    // DONE without typing takes the prefilled id, however many digits it has.
    select_row(list(), MODELROW_FIXEDID);
    press(ENTER);
    // From the first key, three steps down reach the bottom row and DONE is one to the right. The
    // typing case above comes down from the '3' and so needs no RIGHT.
    keys({DOWN, DOWN, DOWN, RIGHT, ENTER});
    EXPECT_EQ(Model.fixed_id, current);
}

TEST_F(ModelSetup, RenamingWithTheKeyboardRewritesTheFile)
{
    select_row(list(), MODELROW_NAME);
    press(ENTER);
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("Trainer"));
    // To DEL (left of 'q' wraps to the row's end two rows down), hold Enter to clear,
    // then 'o' (row 0 at the remembered column), and DONE.
    keys({DOWN, DOWN, LEFT});
    // The long hold empties the whole name at once, so the single letter typed next is all that
    // remains.
    press(ENTER, 700);
    keys({UP, UP, ENTER, DOWN, DOWN, DOWN, ENTER});
    EXPECT_STREQ(Model.name, "o");
    EXPECT_NE(file_text("models/model1.ini").find("name=o\n"), std::string::npos) << "saved at once";
    GUI_RefreshScreen();
    const std::string row = tp::screen_row(1 + MODELROW_NAME);
    // The new name is shorter than the old one, so these two checks also show that nothing of
    // "Trainer" is left on the row.
    EXPECT_EQ(row.back(), 'o') << row;
    EXPECT_EQ(row.find("Trainer"), std::string::npos) << row;
}

TEST_F(ModelSetup, ALongNameIsCutToTheButton)
{
    strlcpy(Model.name, "Twenty characters ok", sizeof(Model.name));
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    const std::string row = tp::screen_row(1 + MODELROW_NAME);
    // The 20-character name is cut to its first 11 characters plus two dots, 13 cells in all.
    EXPECT_NE(row.find("Twenty char.."), std::string::npos) << row;
    EXPECT_EQ(row.find("characters ok"), std::string::npos) << row;
}

TEST_F(ModelSetup, TrainerModesPresetTheMap)
{
    select_row(list(), MODELROW_PPMIN);
    press(RIGHT);
    // The top two bits of num_ppmin hold the trainer mode and the low six a channel count, hence
    // the shift here and the 0x3F mask in the extend case.
    EXPECT_EQ(Model.num_ppmin >> 6, PPM_IN_TRAIN1);
    for (int i = 0; i < PPM_INPUT_COUNT; i++)
        EXPECT_EQ(Model.ppm_map[i], i < 8 ? i : -1) << i;  // 8 channels are transmitted
    Model.num_channels = 6;
    // The map is preset on entering a mode, so the smaller channel count takes effect by leaving
    // the mode and coming back. With 6 channels, entry 5 maps to 5 and entry 6 becomes -1.
    press(RIGHT);
    press(LEFT);
    EXPECT_EQ(Model.ppm_map[5], 5);
    EXPECT_EQ(Model.ppm_map[6], -1) << "only the transmitted channels";
    press(RIGHT);
    ASSERT_EQ(Model.num_ppmin >> 6, PPM_IN_TRAIN2);
    // In stick mode the entries name stick inputs instead of channel numbers: the first four are
    // the sticks in this order, the rest are unused.
    const s8 stick[PPM_INPUT_COUNT] = {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER, -1, -1, -1, -1};
    for (int i = 0; i < PPM_INPUT_COUNT; i++)
        EXPECT_EQ(Model.ppm_map[i], stick[i]) << i;
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRAINCFG);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("Trainer Cfg (Stick)", 0), 0u);
    EXPECT_NE(tp::screen_row(4).find("PPM1"), std::string::npos);
    EXPECT_NE(tp::screen_row(4).find("AIL"), std::string::npos) << tp::screen_row(4);
    // PPM1 is on screen row 4, so row 8 belongs to the fifth entry, whose -1 must read "None".
    EXPECT_NE(tp::screen_row(8).find("None"), std::string::npos) << tp::screen_row(8);
}

TEST_F(ModelSetup, ExtendModeUsesTheChannelCountItShows)
{
    ASSERT_EQ(Model.num_ppmin, 0) << "a model without trainer input counts no channels";
    select_row(list(), MODELROW_PPMIN);
    // Three steps go from no trainer input through the two trainer modes to the extend mode.
    for (int i = 0; i < 3; i++)
        press(RIGHT);
    ASSERT_EQ(Model.num_ppmin >> 6, PPM_IN_SOURCE);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRAINCFG);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("PPMIn Cfg (Extend)", 0), 0u);
    const std::string row = tp::screen_row(3);
    EXPECT_NE(row.find("Num Channels"), std::string::npos) << row;
    EXPECT_EQ(row.back(), '1') << row;
    // The count was 0 before the page opened; showing 1 without storing it would leave the record
    // and the display apart.
    EXPECT_EQ(Model.num_ppmin & 0x3F, 1) << "the mixer reads as many trainer channels as the page shows";
    EXPECT_EQ(tp::screen_row(4), "") << "nothing else in extend mode";
    // List row 2 is the "Num Channels" line seen on screen row 3. One step takes the count from 1
    // to 2 and must leave the mode in the upper bits alone.
    select_row(&PAGE_Objs<union model_page_obj>().sub.scrollable, 2);
    press(RIGHT);
    EXPECT_EQ(Model.num_ppmin, (PPM_IN_SOURCE << 6) | 2);
}

TEST_F(ModelSetup, OnlyAHeliOpensTheSwashPageAndOffersStandard)
{
    select_row(list(), MODELROW_TYPE);
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL) << "a plane has no swash";
    select_row(list(), MODELROW_MIXERMODE);
    // On a plane the selector must refuse silently: no change of mode, and no offer to reset the
    // model either.
    press(RIGHT);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_FALSE(PAGE_DialogVisible());

    select_row(list(), MODELROW_TYPE);
    press(LEFT);
    ASSERT_EQ(Model.type, MODELTYPE_HELI);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TYPECFG);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("Helicopter", 0), 0u);
    EXPECT_NE(tp::screen_row(1).find("SwashType"), std::string::npos);
    EXPECT_NE(tp::screen_row(5).find("ELE Mix"), std::string::npos);
    EXPECT_NE(tp::screen_row(5).find("60"), std::string::npos);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&PAGE_Objs<union model_page_obj>().sub.scrollable, 1, 0));
    press(ENTER);
    EXPECT_EQ(Model.swash_invert, 1) << "a press inverts the elevator";
    press(EXIT);

    // The trainer model's mixers are no standard heli: the dialog, and "Advanced" stays.
    select_row(list(), MODELROW_MIXERMODE);
    // The type is right now but the mixers are not, so the mode has to stay as it was until the
    // dialog is answered.
    press(RIGHT);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_TRUE(PAGE_DialogVisible());
    pass();
    EXPECT_TRUE(on_screen("Model needs reset")) << tp::screen_text();
}

TEST_F(ModelSetup, ResetTurnsTheModelIntoTheDefaultUnderItsNumber)
{
    select_row(list(), MODELROW_FILE);
    // The file row is a selector too: three steps move it from "Load..." to the entry that Enter
    // then carries out.
    for (int i = 0; i < 3; i++)
        press(RIGHT);
    press(ENTER);
    // The default name is built from the model's number, and the file is rewritten under that same
    // number.
    EXPECT_STREQ(Model.name, "Model1");
    EXPECT_EQ(Transmitter.current_model, 1);
    EXPECT_NE(file_text("models/model1.ini").find("name=Model1\n"), std::string::npos);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

TEST_F(ModelSetup, VideoChangesAreStoredInTheModel)
{
    select_row(list(), MODELROW_VIDEO);
    press(ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_VIDEOCFG);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("Video", 0), 0u);
    guiScrollable_t *sub = &PAGE_Objs<union model_page_obj>().sub.scrollable;
    select_row(sub, 1);
    press(RIGHT);
    select_row(sub, 2);
    press(LEFT);
    select_row(sub, 0);
    press(RIGHT);
    // RIGHT has picked source 1; Enter on the same widget adds the invert flag and leaves the
    // source number as it is.
    press(ENTER);
    EXPECT_EQ(Model.videoch, 1);
    EXPECT_EQ(Model.video_contrast, -1);
    EXPECT_EQ(Model.videosrc, 1 | SRC_INVERT) << "Enter inverts the source";
}

}  // namespace
}  // namespace modeltest

namespace modeltest {
namespace {

// A protocol of the tests: one numeric option with small and large steps, one choice.
const char *const scripted_opts[] = {"Center PW", "1000", "1800", "3276810", nullptr,
                                     "Mode",      "Slow", "Fast", nullptr,   nullptr};
// Counts the protocol's notifications of changed options. It outlives a single case, so SetUp sets
// it back to 0.
int set_options_calls;
// Takes the place of a protocol's command function. Pointers and plain numbers share the one
// return type, so the caller must know from the command which of them it gets. Commands not listed
// answer 0.
uintptr_t scripted_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_GETOPTIONS:
        // Repairs an out-of-range value, as protocols do.
        if (Model.proto_opts[0] < 1000)
            Model.proto_opts[0] = 1500;
        // Each option is its name followed by its texts up to a nullptr, and a further nullptr
        // ends the list. The array is static, so the pointer stays good after the call.
        return (uintptr_t)scripted_opts;
    case PROTOCMD_SETOPTIONS: set_options_calls++; return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    default: return 0;
    }
}

// Runs the options page on scripted_cmds, installed in the PPM entry, so the values and their
// steps are known to the cases.
class ProtocolOptions : public ModelPageTest {
  protected:
    void SetUp() override
    {
        ModelPageTest::SetUp();
        // The override has to be in place before PROTOCOL_Load, and after the base set-up, which
        // loads the protocol named in the model's own file.
        PROTOCOL_OverrideEntry(PROTOCOL_PPM, scripted_cmds);
        set_options_calls = 0;
        Model.protocol = PROTOCOL_PPM;
        PROTOCOL_Load(1);
        open(PAGEID_PROTOCFG);
    }
    void TearDown() override
    {
        // The override is shared by the whole test program. It is removed before the base clean-up
        // so that neither the final PROTOCOL_DeInit nor a later case meets the scripted function.
        PROTOCOL_OverrideEntry(PROTOCOL_PPM, nullptr);
        ModelPageTest::TearDown();
    }
    static void select(int row)
    {
        select_row(&PAGE_Objs<union model_page_obj>().sub.scrollable, row);
    }
};

TEST_F(ProtocolOptions, NumbersStepByTheirStepsAndChoicesByTheirTexts)
{
    EXPECT_EQ(tp::screen_row(0).rfind("PPM", 0), 0u);
    EXPECT_NE(tp::screen_row(1).find("Center PW"), std::string::npos);
    // 1500 is not in the option list: it is what scripted_cmds puts in place of a value below 1000
    // when it is asked for the options.
    EXPECT_NE(tp::screen_row(1).find("1500"), std::string::npos) << tp::screen_row(1);
    EXPECT_NE(tp::screen_row(2).find("Slow"), std::string::npos);
    select(0);
    press(RIGHT);
    // The steps are packed in one number, 3276810 = 50 * 65536 + 10: the small step is 10 and the
    // large one 50. So 1500 becomes 1510, and the long press then takes off 50, giving 1460.
    EXPECT_EQ(Model.proto_opts[0], 1510);
    press(LEFT, 550);  // one long step
    EXPECT_EQ(Model.proto_opts[0], 1460);
    EXPECT_EQ(set_options_calls, 2) << "every change reaches the protocol";
    // Written directly, without telling the protocol, so the count stays at 2. The next step would
    // pass the upper limit and must be neither stored nor reported.
    Model.proto_opts[0] = 1800;
    press(RIGHT);
    EXPECT_EQ(Model.proto_opts[0], 1800);
    EXPECT_EQ(set_options_calls, 2) << "no change at the end of the range";
    select(1);
    press(RIGHT);
    EXPECT_EQ(Model.proto_opts[1], 1);
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_row(2).find("Fast"), std::string::npos);
    // "Fast" is the last text: a further step does not wrap around to "Slow" and does not count as
    // a change.
    press(RIGHT);
    EXPECT_EQ(Model.proto_opts[1], 1);
    EXPECT_EQ(set_options_calls, 3);
}

TEST_F(ModelPageTest, ThePagesOpenFromTheMenus)
{
    pagefix::menus_at_top();  // they keep their positions across visits
    PAGE_PushByID(PAGEID_MENU, 0);
    press(ENTER);  // "Model menu"
    press(ENTER);  // "Model setup"
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    // Two exits undo the two steps in: first from the setup page to the model menu, then to the
    // main menu.
    press(EXIT);
    press(EXIT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MENU);
    // The main menu still has "Model menu" selected, so one step down is enough to reach the
    // transmitter's entry.
    press(DOWN);
    press(ENTER);  // "Transmitter menu"
    press(ENTER);  // "Transmitter config"
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("Configure", 0), 0u);
}

}  // namespace
}  // namespace modeltest

namespace modeltest {
namespace {

TEST_F(ModelPageTest, DoneOnTheKeyboardKeepsANameLongerThanItTakes)
{
    // Names from files may hold 22 characters; the keyboard adds no more than 20.
    strlcpy(Model.name, "Twenty-two characters!", sizeof(Model.name));
    open(PAGEID_MODEL);
    select_row(&PAGE_Objs<union model_page_obj>().setup.scrollable, MODELROW_NAME);
    press(ENTER);
    press(ENTER);  // 'q' is refused at the length limit
    for (u32 b : {DOWN, DOWN, DOWN, RIGHT, RIGHT, ENTER})  // DONE
        press(b);
    EXPECT_FALSE(PAGE_GetModal()) << "the keyboard is closed";
    // Neither the refused key nor DONE may alter the name: nothing is added, and it is not cut to
    // the keyboard's 20 characters.
    EXPECT_STREQ(Model.name, "Twenty-two characters!");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

}  // namespace
}  // namespace modeltest

namespace modeltest {
namespace {

TEST_F(ModelPageTest, StandardModeForAValidHeliAndThroughTheResetDialog)
{
    CONFIG_ReadModel(2);  // "Heli 450": a heli with ordinary mixers
    open(PAGEID_MODEL);
    guiScrollable_t *list = &PAGE_Objs<union model_page_obj>().setup.scrollable;
    select_row(list, MODELROW_MIXERMODE);
    press(RIGHT);
    // Being a heli is not enough: its mixers must also pass the standard mixer's check, and those
    // of this model do not yet.
    ASSERT_TRUE(PAGE_DialogVisible());
    pass();
    press(DOWN);   // from Cancel to Ok
    press(ENTER);  // Ok: reset for the standard mixer
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_TRUE(STDMIXER_ValidateTraditionModel());
    pass();
    EXPECT_NE(tp::screen_row(1 + MODELROW_MIXERMODE).find("Standard"), std::string::npos)
        << tp::screen_row(1 + MODELROW_MIXERMODE);

    // Back to advanced and again to standard: now valid, no dialog.
    select_row(list, MODELROW_MIXERMODE);
    // The reset left mixers that pass the check, so the mode can now be switched both ways without
    // asking again.
    press(LEFT);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    press(RIGHT);
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_FALSE(PAGE_DialogVisible());
    // This reset keeps the model's name, unlike the one on the file row, which turns it into
    // "Model1".
    EXPECT_STREQ(Model.name, "Heli 450");
}

}  // namespace
}  // namespace modeltest

namespace modeltest {
namespace {

// The sub-pages show each value whole inside its selector, and "<" ">" only where Enter acts
// ("[" "]" elsewhere).
TEST_F(ModelPageTest, SubPageSelectorsShowTheWholeValueAndWhetherEnterActs)
{
    Model.protocol = PROTOCOL_HONTAI;
    Model.proto_opts[0] = 2;  // "FQ777-951"
    PROTOCOL_Load(1);
    // Nine characters plus the "!" for the inverted switch make a ten-character value, a long one
    // for the selector to show whole. Index 9 is the name of the last virtual channel, the one
    // train_sw points at.
    strlcpy(Model.virtname[9], "ABCDEFGHI", sizeof(Model.virtname[9]));
    Model.train_sw = (u8)(SRC_FIRST_PPM - 1) | SRC_INVERT;  // the last virtual channel
    Model.num_ppmin = PPM_IN_TRAIN1 << 6;
    // The swash page in the table belongs to a heli, so the type is changed in the record before
    // the loop opens that page.
    Model.type = MODELTYPE_HELI;
    const struct {
        enum PageID page;
        int row;
        const char *shown;  // opening bracket and value
        char close;
    } cases[] = {
        {PAGEID_PROTOCFG, 0, "[FQ777-951", ']'},
        {PAGEID_TRAINCFG, 0, "[1500", ']'},
        {PAGEID_TRAINCFG, 2, "<!ABCDEFGHI", '>'},
        {PAGEID_TRAINCFG, 3, "[None", ']'},
        {PAGEID_VIDEOCFG, 0, "<None", '>'},
        {PAGEID_VIDEOCFG, 1, "[0", ']'},
        {PAGEID_TYPECFG, 0, "[None", ']'},
        {PAGEID_TYPECFG, 1, "<Normal", '>'},
        {PAGEID_TYPECFG, 4, "[60", ']'},
    };
    for (const auto &c : cases) {
        open(c.page);
        select_row(&PAGE_Objs<union model_page_obj>().sub.scrollable, c.row);
        // The table's rows are near the top of their lists, so no scrolling is expected and the
        // screen row is the list row plus one for the title.
        const std::string row = tp::screen_row(1 + c.row);
        EXPECT_NE(row.find(c.shown), std::string::npos) << c.page << " row " << c.row << ": " << row;
        // The closing bracket must be the last thing on the row; a value too long for its selector
        // would push it off or overwrite it.
        EXPECT_EQ(row.back(), c.close) << c.page << " row " << c.row << ": " << row;
        // Takes the page off again so that each turn of the loop starts from the same page below.
        PAGE_Pop();
    }
}

}  // namespace
}  // namespace modeltest
