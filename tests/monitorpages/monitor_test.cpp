// Channel monitor, range test, USB and about pages, driven through the real buttons and
// read back from the screen.
#include "mainpage/fixture.h"

#include "chip_sim.h"
#include "pages/text/monitor_pages.h"
#include "protocol/interface.h"

#include <fstream>
#include <sstream>

namespace pagetest {
namespace {

using ChannelMonitor = PageTest;
using RangeTest = PageTest;
using UsbPage = PageTest;

// The screen row showing text, or "" when none does.
std::string row_with(const std::string &text)
{
    for (int r = 0; r < tp::TEXT_ROWS; r++) {
        const std::string row = tp::screen_row(r);
        if (row.find(text) != std::string::npos)
            return row;
    }
    return "";
}

// A channel as the monitor shows it: the name in an 8-character column, then the percentage
// right-aligned in the 5 characters after it.
std::string cell(const std::string &name, const std::string &value)
{
    std::string c = name;
    c.resize(8, ' ');
    return c + std::string(value.size() < 5 ? 5 - value.size() : 0, ' ') + value;
}
std::string cell(const std::string &name, int value) { return cell(name, std::to_string(value)); }

void open_monitor()
{
    PAGE_PushByID(PAGEID_TXMENU, 0);
    PAGE_PushByID(PAGEID_CHANMON, 0);
    GUI_DrawScreen();
    pass();
}

TEST_F(ChannelMonitor, MixerOutputFollowsTheSticks)
{
    open_monitor();
    EXPECT_EQ(tp::screen_row(0).rfind("Mixer output", 0), 0u);
    EXPECT_NE(tp::screen_row(0).find("->"), std::string::npos);
    const s32 before = Channels[0];
    EXPECT_NE(row_with("Ch1 ").find(cell("Ch1", before / 100)), std::string::npos);

    // Model 1 drives its first channel from a primary stick: move each and watch Ch1.
    int moved = 0;
    for (int input = 1; input <= 4 && !moved; input++) {
        tp::set_raw_input(input, 10000);
        pass();
        if (Channels[0] != before)
            moved = input;
        else
            tp::set_raw_input(input, 0);
    }
    ASSERT_NE(moved, 0);
    EXPECT_NE(row_with("Ch1 ").find(cell("Ch1", Channels[0] / 100)), std::string::npos)
        << tp::screen_text();
    tp::set_raw_input(moved, -10000);
    pass();
    EXPECT_NE(row_with("Ch1 ").find(cell("Ch1", Channels[0] / 100)), std::string::npos)
        << tp::screen_text();
}

TEST_F(ChannelMonitor, PercentagesTruncateTowardZero)
{
    memset(Model.templates, 0, sizeof(Model.templates));
    Model.templates[OUTPUT_CHANNEL_COUNT] = MIXERTEMPLATE_SIMPLE;  // Virt1 shown after Ch12
    open_monitor();
    struct {
        s32 value;
        const char *shown;
    } cases[] = {{-10000, "-100"}, {-9950, "-99"}, {9999, "99"}, {-99, "0"}, {150, "1"}, {10000, "100"}};
    volatile s32 *raw = MIXER_GetInputs();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Between mixer passes the monitor reads what the pass left; set the value after it.
        tp::advance_ms(100);
        MIXER_CalcChannels();
        raw[SRC_FIRST_VIRTUAL] = c.value;
        PAGE_Event();
        GUI_RefreshScreen();
        const std::string row = row_with("Virt1");
        EXPECT_NE(row.find(cell("Virt1", c.shown)), std::string::npos) << row;
        EXPECT_EQ(row.find(cell("Virt1", c.shown) + "0"), std::string::npos) << row;
    }
}

TEST_F(ChannelMonitor, ListsOfBothViews)
{
    // Without mixer templates nothing is shown; Right still leads to the inputs.
    memset(Model.templates, 0, sizeof(Model.templates));
    Model.num_ppmin = 0;
    open_monitor();
    auto &cp = PAGE_State<chantest_page>();
    EXPECT_EQ(cp.num_bars, 0);
    for (int r = 1; r < tp::TEXT_ROWS; r++)
        EXPECT_EQ(tp::screen_row(r), "");
    press(RIGHT);
    EXPECT_EQ(cp.num_bars, NUM_TX_INPUTS);
    PAGE_Pop();

    // Outputs with a template, then virtual channels with one; an odd count leaves the
    // right half of the last row empty.
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Model.templates[i] = i == 4 ? MIXERTEMPLATE_NONE : MIXERTEMPLATE_SIMPLE;
    Model.templates[OUTPUT_CHANNEL_COUNT + 3] = MIXERTEMPLATE_SIMPLE;  // Virt4
    Model.templates[OUTPUT_CHANNEL_COUNT + 5] = MIXERTEMPLATE_SIMPLE;  // Virt6
    PAGE_PushByID(PAGEID_CHANMON, 0);
    GUI_DrawScreen();
    EXPECT_EQ(cp.num_bars, 13);
    EXPECT_EQ(row_with("Ch5 "), "");
    EXPECT_EQ(row_with("Ch6 ").find("Ch6 "), 1u) << "Ch6 takes Ch5's place in the left column";
    EXPECT_NE(row_with("Ch12").find("Virt4"), std::string::npos);
    const std::string last = row_with("Virt6");
    ASSERT_NE(last, "");
    EXPECT_EQ(last.find("Virt6"), 1u);
    EXPECT_EQ(last.find("Ch"), std::string::npos);

    press(RIGHT);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("Stick input", 0), 0u);
    EXPECT_NE(tp::screen_row(0).find("<-"), std::string::npos);
    EXPECT_EQ(cp.num_bars, NUM_TX_INPUTS);
    EXPECT_NE(row_with("AIL").find("ELE"), std::string::npos);
    press(RIGHT);
    EXPECT_EQ(cp.type, MONITOR_RAWINPUT) << "Right on the stick view does nothing";
    press(LEFT);
    EXPECT_EQ(cp.type, MONITOR_MIXEROUTPUT);
    press(LEFT);
    EXPECT_EQ(cp.type, MONITOR_MIXEROUTPUT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_CHANMON);

    // Leaving and coming back starts on the outputs again.
    press(RIGHT);
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    PAGE_PushByID(PAGEID_CHANMON, 0);
    EXPECT_EQ(cp.type, MONITOR_MIXEROUTPUT);

    // Ignored inputs are left out.
    press(RIGHT);
    Transmitter.ignore_src = (1u << INP_AUX6) | (1u << INP_AUX7);
    press(LEFT);
    press(RIGHT);
    EXPECT_EQ(cp.num_bars, NUM_TX_INPUTS - 2);
    for (int d = 0; d < cp.num_bars; d++)
        EXPECT_TRUE(cp.index[d] + 1 != INP_AUX6 && cp.index[d] + 1 != INP_AUX7);
}

TEST_F(ChannelMonitor, StickInputShowsTrainerChannelsFirst)
{
    struct {
        u8 count;      // trainer channels in the model
        int shown;     // trainer channels listed
    } cases[] = {{4, 4}, {8, 8}, {63, 8}};  // the file's field allows up to 63
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        Model.num_ppmin = (u8)((PPM_IN_SOURCE << 6) | c.count);
        for (int i = 0; i < PPM_INPUT_COUNT; i++)
            ppmChannels[i] = (i + 1) * 1000;
        ppmSync = 1;
        while (PAGE_GetCurrentID() != PAGEID_MAIN)
            PAGE_Pop();
        open_monitor();
        press(RIGHT);
        pass();
        auto &cp = PAGE_State<chantest_page>();
        ASSERT_EQ(cp.num_bars, c.shown + NUM_TX_INPUTS);
        for (int i = 0; i < c.shown; i++)
            EXPECT_EQ(cp.index[i], SRC_FIRST_PPM - 1 + i);
        EXPECT_EQ(cp.index[c.shown], INP_AILERON - 1);
        EXPECT_NE(row_with("PPM1").find(cell("PPM1", 10)), std::string::npos);
        EXPECT_NE(row_with("PPM1").find(cell("PPM2", 20)), std::string::npos);
        EXPECT_NE(row_with("PPM" + std::to_string(c.shown) + " ").find(std::to_string(c.shown * 10)),
                  std::string::npos);
        EXPECT_EQ(row_with("PPM" + std::to_string(c.shown + 1) + " "), "");

        // The trainer values follow the trainer input; the last input is scrolled to.
        ppmChannels[1] = -5000;
        pass();
        EXPECT_NE(row_with("PPM2").find(cell("PPM2", -50)), std::string::npos) << tp::screen_text();
        for (int i = 0; i < 20; i++)
            press(DOWN);
        tp::set_raw_input(INP_FMOD2, 10000);
        pass();
        EXPECT_NE(row_with("FMODE2").find(cell("FMODE2", 100)), std::string::npos) << tp::screen_text();
        tp::set_raw_input(INP_FMOD2, -10000);
    }
    ppmSync = 0;
}

// ---- range test ----

class RangeFixture : public PageTest {
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Model.protocol = PROTOCOL_DEVO;
        Model.tx_power = TXPOWER_100mW;
        Transmitter.module_poweramp = 1u << CYRF6936;
        Transmitter.current_model = 1;
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_TXMENU, 0);
        PAGE_PushByID(PAGEID_RANGE, 0);
        GUI_DrawScreen();
    }
};

TEST_F(RangeFixture, EnterReducesThePowerAndRestoresIt)
{
    EXPECT_TRUE(on_screen("Press ENT to start test."));
    press(ENTER);
    GUI_RefreshScreen();
    EXPECT_EQ(Model.tx_power, TXPOWER_100uW);
    EXPECT_EQ(tp::screen_row(7), "Power reduced to 100uW");
    EXPECT_EQ(tp::screen_row(8), "from 100mW");
    EXPECT_EQ(tp::screen_row(9), "Press ENT to stop test.");
    press(ENTER);
    GUI_RefreshScreen();
    EXPECT_EQ(Model.tx_power, TXPOWER_100mW);
    EXPECT_TRUE(on_screen("Press ENT to start test."));

    // Leaving the page by any route stops the test.
    press(ENTER);
    ASSERT_EQ(Model.tx_power, TXPOWER_100uW);
    PAGE_ShowTelemetryAlarm();
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    EXPECT_EQ(Model.tx_power, TXPOWER_100mW);
}

// The running protocol sends at the lowered power during the test, then at the real one.
TEST_F(RangeFixture, TheRadioFollowsTheTest)
{
    sim::reset();
    sim::fit(CYRF6936);
    sim::set_mfg_id({0x5A, 0x13, 0xC7, 0x02, 0x9E, 0x41});
    for (int c = 0; c < 80; c++)
        sim::set_rssi((u8)c, (u8)(c % 7));
    Model.proto_opts[0] = 1;  // DEVO without telemetry
    PROTOCOL_Init(1);
    // The power is set at each hop, every fourth packet.
    auto power_sent = [] {
        sim::clear_frames(CYRF6936);
        tp::advance_ms(5 * 2400);
        const auto &f = sim::frames(CYRF6936);
        return f.empty() ? -1 : f.back().power & 7;
    };
    EXPECT_EQ(power_sent(), TXPOWER_100mW);
    press(ENTER);
    EXPECT_EQ(power_sent(), TXPOWER_100uW);
    press(ENTER);
    EXPECT_EQ(power_sent(), TXPOWER_100mW);
    press(ENTER);
    press(EXIT);
    EXPECT_EQ(power_sent(), TXPOWER_100mW);
    PROTOCOL_DeInit();
    sim::reset();
}

TEST_F(RangeFixture, HoldingEnterTogglesAtEveryLongPress)
{
    struct {
        u32 hold_ms;
        bool testing;  // after the release
    } cases[] = {{50, true}, {550, false}, {650, true}, {750, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hold_ms);
        press(ENTER, c.hold_ms);
        EXPECT_EQ(RANGE_State()->testing, c.testing ? 1 : 0);
        EXPECT_EQ(Model.tx_power, c.testing ? TXPOWER_100uW : TXPOWER_100mW);
        RANGE_test(0);
    }
}

TEST_F(RangeFixture, ExitLandsOnAFreshMainMenu)
{
    for (u32 hold : {50u, 800u}) {
        SCOPED_TRACE(hold);
        press(ENTER);
        press(EXIT, hold);  // the release and any long press must not act on the menu
        EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
        EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MENU);
        EXPECT_EQ(Model.tx_power, TXPOWER_100mW);
        press(EXIT);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN) << "the menu sits right above the main page";
        EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MAIN);
        PAGE_PushByID(PAGEID_TXMENU, 0);
        PAGE_PushByID(PAGEID_RANGE, 0);
    }
}

TEST_F(RangeFixture, PowerOffDuringTheTestSavesTheRealPower)
{
    press(ENTER);
    ASSERT_EQ(Model.tx_power, TXPOWER_100uW);
    // What the event loop does at power-off (and the battery check at a critical level).
    PAGE_Test();
    CONFIG_SaveModelIfNeeded();
    EXPECT_EQ(Model.tx_power, TXPOWER_100mW);
    EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE);
    EXPECT_EQ(RANGE_State()->testing, 0);
    std::ifstream f("models/model1.ini");
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_NE(ss.str().find("tx_power=100mW"), std::string::npos) << ss.str();

    // Behind an open dialog too.
    press(ENTER);
    PAGE_ShowWarning("", "warning");
    ASSERT_TRUE(GUI_IsModal());
    PAGE_Test();
    EXPECT_EQ(Model.tx_power, TXPOWER_100mW);
}

TEST_F(RangeFixture, AModelLoadedDuringTheTestKeepsItsOwnPower)
{
    press(ENTER);
    CONFIG_ReadModel(2);
    Transmitter.current_model = 2;
    const TxPower loaded = Model.tx_power;
    press(EXIT);
    EXPECT_EQ(Model.tx_power, loaded);
    EXPECT_EQ(RANGE_State()->testing, 0);
}

TEST_F(RangeFixture, RefusedWithoutAmplifierOrAtTheLowestPower)
{
    struct {
        u32 poweramp;
        TxPower power;
    } cases[] = {{0, TXPOWER_100mW}, {1u << CYRF6936, TXPOWER_100uW}, {1u << CC2500, TXPOWER_100mW}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.power);
        Transmitter.module_poweramp = c.poweramp;
        Model.tx_power = c.power;
        PAGE_ChangeByID(PAGEID_RANGE, 0);
        GUI_DrawScreen();
        EXPECT_TRUE(on_screen("No range test possible."));
        press(ENTER);
        EXPECT_EQ(Model.tx_power, c.power);
        EXPECT_EQ(RANGE_State()->testing, 0);
        press(UP);
        EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE);
    }
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

// ---- USB and about ----

// Scripted hands for the USB loop, which waits for Enter with nothing else running: the
// protocol timer (free in these tests) sets the buttons by time.
u32 script_start;
u16 usb_hands()
{
    const u32 t = tp::now_ms() - script_start;
    // Enter pressed again after a second, let go 100 ms later.
    tp::set_buttons(t >= 1000 && t < 1100 ? ENTER : 0);
    return 10;  // the timer counts in the clock's ticks
}

TEST_F(UsbPage, EnterRunsTheDriveUntilEnterIsPressedAgain)
{
    Transmitter.current_model = 1;
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_USB, 0);
    GUI_DrawScreen();
    EXPECT_EQ(tp::screen_row(3), "Press ENT to turn");
    EXPECT_EQ(tp::screen_row(4), "USB drive On");

    strcpy(Model.name, "Changed");
    tp::clear_console();
    tp::set_buttons(ENTER);
    BUTTON_Handler();
    script_start = tp::now_ms();
    CLOCK_StartTimer(10, usb_hands);
    tp::set_buttons(0);
    BUTTON_Handler();  // the release: the drive is on until Enter comes again
    CLOCK_StopTimer();
    EXPECT_GE(tp::now_ms() - script_start, 1100u);
    EXPECT_LT(tp::now_ms() - script_start, 1150u) << "back as soon as Enter is let go";
    const std::string out = tp::console();
    const size_t press_at = out.find("Wait Press\n");
    ASSERT_NE(press_at, std::string::npos) << out;
    EXPECT_EQ(out.find("Wait Release\n"), 0u) << out;
    EXPECT_NE(out.find("Wait Release\n", press_at), std::string::npos) << out;
    EXPECT_STREQ(Model.name, "Changed") << "saved before, read back after";
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(4), "USB drive On");

    // A release after a long press does nothing; other buttons still reach the page.
    tp::clear_console();
    press(ENTER, 700);
    EXPECT_EQ(tp::console(), "");
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    tp::clear_console();
    press(ENTER);  // the page's handler is gone with the page
    EXPECT_EQ(tp::console(), "");
}

TEST_F(UsbPage, AboutShowsTheVersion)
{
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_ABOUT, 0);
    GUI_DrawScreen();
    EXPECT_EQ(tp::screen_row(0), "About Tarvex");
    EXPECT_EQ(tp::screen_row(4), "Tarvex FW version:");
    EXPECT_EQ(tp::screen_row(5), TarvexVersion);
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

}  // namespace
}  // namespace pagetest

namespace {

int long_presses;
unsigned last_release;
unsigned interrupting_cb(u32, unsigned flags, void *)
{
    if (flags & BUTTON_PRESS)
        BUTTON_InterruptLongPress();  // as a press that changes the page does
    if (flags & BUTTON_LONGPRESS)
        long_presses++;
    if (flags & BUTTON_RELEASE)
        last_release = flags;
    return 1;
}

}  // namespace

// A page change made by the press itself stops the long presses of that hold.
TEST(ButtonInterrupt, APressThatInterruptsItsOwnLongPressGetsNone)
{
    tp::reset();
    tp::set_buttons(0);
    BUTTON_Handler();
    buttonAction_t action;
    BUTTON_RegisterCallback(&action, pagetest::ENTER, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                            interrupting_cb, nullptr);
    long_presses = 0;
    tp::press(pagetest::ENTER, 800);
    EXPECT_EQ(long_presses, 0);
    EXPECT_EQ(last_release, (unsigned)BUTTON_RELEASE);
    BUTTON_UnregisterCallback(&action);
}

namespace pagetest {
namespace {

using MenuEntries = PageTest;

// Every page of this group opens from its menu entry and shows more than its title.
TEST_F(MenuEntries, EachPageOpensFromItsMenu)
{
    struct {
        PageID menu;
        PageID page;
    } cases[] = {
        {PAGEID_MENU, PAGEID_USB},       {PAGEID_MENU, PAGEID_ABOUT},       {PAGEID_MODELMNU, PAGEID_TIMER},
        {PAGEID_MODELMNU, PAGEID_TELEMCFG}, {PAGEID_TXMENU, PAGEID_CHANMON}, {PAGEID_TXMENU, PAGEID_TELEMMON},
        {PAGEID_TXMENU, PAGEID_RANGE},
    };
    const std::string marker(1, '\x1c');  // before the selected entry
    for (const auto &c : cases) {
        SCOPED_TRACE(PAGE_GetName(c.page));
        PAGE_PushFromMain(c.menu, 0);
        GUI_DrawScreen();
        for (int i = 0; i < 20 && row_with(marker + PAGE_GetName(c.page)).empty(); i++) {
            press(DOWN);
            GUI_RefreshScreen();
        }
        press(ENTER);
        ASSERT_EQ(PAGE_GetID(), c.page);
        GUI_DrawScreen();
        pass();
        int rows_used = 0;
        for (int r = 1; r < tp::TEXT_ROWS; r++)
            rows_used += !tp::screen_row(r).empty();
        EXPECT_GT(rows_used, 0) << tp::screen_text();
        press(EXIT);
        EXPECT_EQ(PAGE_GetID(), c.page == PAGEID_RANGE ? PAGEID_MENU : c.menu);
    }
}

}  // namespace
}  // namespace pagetest
