// The page framework driven through the real button handler: menus, the page stack,
// Exit handling, quick pages and the welcome page.
#include "buttons.h"
#include "config/display.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "inputs.h"
#include "pages/text/pages.h"
#include "screen/lcd.h"
#include "screen_text.h"
#include "target.h"
#include "button_script.h"
#include "pages_fixture.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tp::btn;
using tp::press;
constexpr u32 LONG = 600;  // long enough for one long-press event

// Refreshes first, so that changes still waiting to be drawn reach the buffer that screen_row()
// decodes. Row 0 holds the page title and a menu's entries start at row 1.
std::string row(int r)
{
    GUI_RefreshScreen();
    return tp::screen_row(r);
}

// Builds the same starting point for each test: no buttons held, no modal flag, no GUI objects, a
// cleared model in advanced mode, the main page open and an empty console.
class PagesTest : public pagefix::DataDirSuite {
  protected:
    void SetUp() override
    {
        tp::reset();
        // Must follow tp::reset(), which only clears the button mask. The handler also has to run
        // once with nothing pressed, or a button held by an earlier test would still count as
        // down.
        pagefix::release_buttons();
        // The flag outlives a test, and pushes and pops are refused while it is set.
        PAGE_SetModal(0);
        GUI_RemoveAllObjects();
        // The display settings are filled in by hand here instead of being read from the data
        // directory with CONFIG_ReadDisplay(), as start_screen() does.
        memset(&Display, 0, sizeof(Display));
        DEFAULT_FONT.font = 1;
        DEFAULT_FONT.font_color = 0xFFFF;
        MODELNAME_FONT.font = 1;
        LCD_Init();
        LCD_SetFont(1);
        LCD_SetFontColor(0xFFFF);
        CONFIG_ClearModelRecord(&Model);
        Model.mixer_mode = MIXER_ADVANCED;
        Transmitter.splash_delay = 0;
        GUI_HandleButtons(1);
        // The page system has to be running before menus_at_top() can visit the three menus.
        start(0);
        // The menus keep their positions across visits: every test finds all three at the top.
        pagefix::menus_at_top();
        // Starts once more because the menu visits went through the page system: the test begins
        // on a newly opened main page with nothing on the console.
        start(0);
    }
    // Undoes what outlives the fixture, including the button handling that SetUp() switched on, so
    // that later suites don't inherit it.
    void TearDown() override
    {
        PAGE_SetModal(0);
        GUI_RemoveAllObjects();
        GUI_HandleButtons(0);
        pagefix::release_buttons();
    }
    // The delay must be set before PAGE_Init(), which picks the first page by it: 0 opens the main
    // page, any other value used here the welcome page. The console is emptied last, so tests
    // compare only their own output.
    void start(u8 splash_delay)
    {
        Transmitter.splash_delay = splash_delay;
        PAGE_Init();
        GUI_DrawScreen();
        tp::clear_console();
    }
    // Runs the 100 ms page events for ms milliseconds.
    void run_events(u32 ms)
    {
        // The clock moves before each event, so every event sees a time 100 ms later than the
        // last. A value between steps is rounded up: 250 gives three events.
        for (u32 t = 0; t < ms; t += 100) {
            tp::advance_ms(100);
            PAGE_Event();
        }
    }
};

// One menu opened in one mixer mode, with the entries expected from row 1 downwards.
struct MenuCase {
    enum PageID menu;
    MixerMode mode;
    std::vector<std::string> titles;  // the first screenful
};

TEST_F(PagesTest, MenusListThePagesOfTheirGroupAndMode)
{
    const MenuCase cases[] = {
        {PAGEID_MENU, MIXER_ADVANCED, {"Model menu", "Transmitter menu", "USB", "About Tarvex"}},
        {PAGEID_MODELMNU, MIXER_ADVANCED,
         {"Model setup", "Mixer", "Timers", "Telemetry config", "Trims", "Main page config"}},
        {PAGEID_MODELMNU, MIXER_STANDARD,
         {"Model setup", "Reverse", "D/R & Exp", "Subtrim", "Travel adjust", "Throttle curves", "Pitch curves",
          "Throttle hold", "Gyro sense", "Swash", "Fail-safe", "Switch assignment"}},
        {PAGEID_TXMENU, MIXER_STANDARD,
         {"Transmitter config", "Channel monitor", "Telemetry monitor", "Range Test"}},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(PAGE_GetName(c.menu));
        Model.mixer_mode = c.mode;
        PAGE_ChangeByID(c.menu, 0);
        EXPECT_EQ(row(0), PAGE_GetName(c.menu));
        for (size_t i = 0; i < c.titles.size(); i++) {
            // A menu of ten or more entries aligns its numbers in three characters.
            const bool wide = c.mode == MIXER_STANDARD && c.menu == PAGEID_MODELMNU;
            // In the wide menu the first entry becomes " 1." and the tenth stays "10.", so the
            // titles line up.
            std::string number = std::to_string(i + 1) + ".";
            if (wide && i + 1 < 10)
                number.insert(number.begin(), ' ');
            // "\x1c" is the mark in front of the selected title. Only the first entry carries it,
            // because SetUp() left every menu at its top.
            EXPECT_EQ(row((int)i + 1), number + (i == 0 ? "\x1c" : "") + c.titles[i]);
        }
        // A short list must end after its last title. Twelve titles fill rows 1 to 12, the last of
        // the 13 text rows, so there is no row below to check.
        if (c.titles.size() < 12) {
            EXPECT_EQ(row((int)c.titles.size() + 1), "");
        }
    }
}

TEST_F(PagesTest, StandardModelMenuEndsWithTheSharedPages)
{
    // The standard menu has 15 entries and shows 12 at a time. Fourteen steps down from the first
    // select the 15th and scroll the list to entries 4 to 15, which puts entry 13 on row 10.
    Model.mixer_mode = MIXER_STANDARD;
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    for (int i = 0; i < 14; i++)
        press(DOWN);
    // Two-digit numbers keep their dot, apart from the title.
    EXPECT_EQ(row(10), "13.Timers");
    EXPECT_EQ(row(11), "14.Telemetry config");
    EXPECT_EQ(row(12), "15.\x1cMain page config");
}

TEST_F(PagesTest, EnterPushesAndExitReturnsOneLevelToTheRememberedEntry)
{
    PAGE_PushByID(PAGEID_MENU, 0);
    press(DOWN);
    press(ENTER);  // "Transmitter menu"
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    press(DOWN);
    press(DOWN);
    press(ENTER);  // "Telemetry monitor"
    EXPECT_EQ(PAGE_GetID(), PAGEID_TELEMMON);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_TELEMMON);

    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    // The menu comes back with its third entry still selected, and row 1 shows that the list did
    // not scroll to get there.
    EXPECT_EQ(row(3), "3.\x1cTelemetry monitor");
    EXPECT_EQ(row(1), "1.Transmitter config");
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(row(2), "2.\x1cTransmitter menu");
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);

    // The model menu keeps its own position, untouched by the others.
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    EXPECT_EQ(row(1), "1.\x1cModel setup");
}

TEST_F(PagesTest, RememberedPositionBeyondAShorterMenuStartsAtTheTop)
{
    Model.mixer_mode = MIXER_STANDARD;
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    for (int i = 0; i < 14; i++)
        press(DOWN);
    press(ENTER);  // "Main page config", the 15th entry
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    // Goes straight to the main page, so the mode changes while no menu is open and the next push
    // builds the menu anew.
    press(EXIT, LONG);
    Model.mixer_mode = MIXER_ADVANCED;
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    // The remembered 15th entry does not exist among the six of the advanced menu, so the
    // selection falls back to the first.
    EXPECT_EQ(row(1), "1.\x1cModel setup");
    EXPECT_EQ(row(6), "6.Main page config");
    press(EXIT, LONG);

    // An entry that still exists stays selected, with the shorter list shown from its top.
    Model.mixer_mode = MIXER_STANDARD;
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    for (int i = 0; i < 14; i++)
        press(DOWN);
    for (int i = 0; i < 12; i++)
        press(UP);  // back to the 3rd entry, the list now starting there
    // The literal is split because a hex escape takes in every hex digit that follows, and the "D"
    // of the title would become part of it. The twelve steps up go from entry 15 to entry 3.
    ASSERT_EQ(row(1), " 3.\x1c" "D/R & Exp");
    press(ENTER);
    press(EXIT, LONG);
    Model.mixer_mode = MIXER_ADVANCED;
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    EXPECT_EQ(row(1), "1.Model setup");
    // Only the position is remembered, not the page: the third entry was "D/R & Exp" in standard
    // mode and is "Timers" here.
    EXPECT_EQ(row(3), "3.\x1cTimers");
}

TEST_F(PagesTest, HeldExitReturnsToTheMainPageFromAnyDepth)
{
    for (enum PageID id : {PAGEID_MENU, PAGEID_MODELMNU, PAGEID_TIMER})
        PAGE_PushByID(id, 0);
    press(EXIT, LONG);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MAIN);
    // The stack was reset: one push and one Exit lead back to the main page.
    PAGE_PushByID(PAGEID_TXMENU, 0);
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(PagesTest, StackLimitRefusesTheSixthPushAndKeepsTheStack)
{
    // The limit of six counts the main page, so these five pushes fill the stack exactly.
    const enum PageID pushed[] = {PAGEID_MENU, PAGEID_MODELMNU, PAGEID_TXMENU, PAGEID_ABOUT, PAGEID_TIMER};
    for (enum PageID id : pushed)
        PAGE_PushByID(id, 0);
    EXPECT_EQ(tp::console(), "");
    PAGE_PushByID(PAGEID_TELEMCFG, 0);
    EXPECT_EQ(tp::console(), "ERROR: Page stack limit(6) exceeded\n");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_TIMER);

    // The pushed pages in reverse order, then the main page. The refused page must not turn up
    // among them.
    const enum PageID back[] = {PAGEID_ABOUT, PAGEID_TXMENU, PAGEID_MODELMNU, PAGEID_MENU, PAGEID_MAIN};
    for (enum PageID id : back) {
        press(EXIT);
        EXPECT_EQ(PAGE_GetID(), id);
    }
}

TEST_F(PagesTest, RefusedPushOrPopLeavesTheStackAsItWas)
{
    PAGE_PushByID(PAGEID_MENU, 0);
    // While the modal flag is set, the push, the Exit button and the direct pop must all do
    // nothing.
    PAGE_SetModal(1);
    PAGE_PushByID(PAGEID_ABOUT, 0);
    press(EXIT);
    PAGE_Pop();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MENU);
    PAGE_SetModal(0);

    PAGE_PushByID(PAGEID_MODELMNU, 0);
    // A visible dialog blocks page calls in the same way, here including PAGE_ChangeByID().
    PAGE_ShowWarning(nullptr, "Warning");
    PAGE_PushByID(PAGEID_ABOUT, 0);
    PAGE_Pop();
    PAGE_ChangeByID(PAGEID_TIMER, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MODELMNU);
    press(EXIT);  // closes the dialog only
    ASSERT_EQ(PAGE_DialogVisible(), 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);

    // Two Exits reach the main page only if none of the refused calls added or removed a stack
    // entry.
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

// Acts on the press and not on the release, so the menu is already open when the release of the
// same Exit arrives.
unsigned change_to_menu_on_exit(u32 buttons, unsigned flags, void *)
{
    if ((buttons & EXIT) && (flags & BUTTON_PRESS))
        PAGE_ChangeByID(PAGEID_MENU, 0);
    return 1;
}

TEST_F(PagesTest, ReleaseOfAnExitThatChangedPageDoesNotActOnTheNewPage)
{
    for (enum PageID id : {PAGEID_MENU, PAGEID_TXMENU, PAGEID_RANGE})
        PAGE_PushByID(id, 0);
    PAGE_SetActionCB(change_to_menu_on_exit);
    press(EXIT);
    // Had the release been passed on to the menu, it would have left that page as well.
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    // The next Exit is a fresh press and acts on the menu.
    press(EXIT);
    EXPECT_NE(PAGE_GetID(), PAGEID_MENU);
}

// A set of quick page slots and the button held to step through them. A slot of 0 is empty.
struct QuickCase {
    MixerMode mode;
    u8 quick[QUICKPAGE_COUNT];
    u32 button;
    std::vector<enum PageID> seq;  // pages reached by successive held presses
};

TEST_F(PagesTest, HeldUpAndDownStepThroughTheSetQuickPages)
{
    // In the first case Up takes the slots in order: 5 opens the transmitter menu, 0 is skipped,
    // 21 opens the timers, then comes the main page and the round starts again. Down takes the
    // same slots from the last to the first.
    const QuickCase cases[] = {
        {MIXER_ADVANCED, {5, 0, 21, 0}, UP, {PAGEID_TXMENU, PAGEID_TIMER, PAGEID_MAIN, PAGEID_TXMENU}},
        {MIXER_ADVANCED, {5, 0, 21, 0}, DOWN, {PAGEID_TIMER, PAGEID_TXMENU, PAGEID_MAIN, PAGEID_TIMER}},
        // Empty, out-of-range and other-mode entries are stepped over.
        {MIXER_STANDARD, {9, 1, 99, 21}, UP, {PAGEID_TIMER, PAGEID_MAIN}},
        {MIXER_ADVANCED, {9, 1, 99, 21}, UP, {PAGEID_MIXER, PAGEID_TIMER, PAGEID_MAIN}},
        {MIXER_STANDARD, {23, 1, 99, 21}, UP, {PAGEID_TIMER, PAGEID_MAIN}},
        {MIXER_ADVANCED, {29, 0, 30, 1}, UP, {PAGEID_MAIN}},
        {MIXER_STANDARD, {0, 200, 0, 0}, DOWN, {PAGEID_MAIN}},
    };
    for (const QuickCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "quick " << (int)c.quick[0] << "," << (int)c.quick[1] << ","
                                          << (int)c.quick[2] << "," << (int)c.quick[3]
                                          << (c.button == UP ? " up" : " down"));
        Model.mixer_mode = c.mode;
        memcpy(Model.pagecfg2.quickpage, c.quick, sizeof(c.quick));
        // The expected sequence is counted from the main page, so each case has to begin there.
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        for (enum PageID id : c.seq) {
            // The hold is just long enough for one long-press event. A longer one would step over
            // more than one page.
            press(c.button, LONG);
            EXPECT_EQ(PAGE_GetID(), id);
            // Stepping changes only what PAGE_GetID() reports. PAGE_GetCurrentID() stays at the
            // main page, unlike after a push, where both name the new page.
            EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MAIN);
        }
    }
}

TEST_F(PagesTest, QuickPagesAreOffFromTheMainMenuUntilTheMainPage)
{
    const u8 quick[QUICKPAGE_COUNT] = {5, 0, 21, 0};
    memcpy(Model.pagecfg2.quickpage, quick, sizeof(quick));
    PAGE_PushByID(PAGEID_MENU, 0);
    press(UP, LONG);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    // The held Up moved the menu's selection, so go to the model menu directly: still off.
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    press(DOWN, LONG);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    // Arriving at the main page switches the quick pages on again, so the held Up that was ignored
    // in the menu now opens the first slot.
    press(EXIT, LONG);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
    press(UP, LONG);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    // A quick page is entered by a change: Exit goes back to the main page.
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(PagesTest, WelcomePageDelayCountsFromTheFirstTickWithoutADialog)
{
    start(0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);

    // The delay is in tenths of a second: 30 stands for 3 s.
    start(30);
    ASSERT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    PAGE_ShowWarning(nullptr, "Warning");
    // Longer than the whole delay, so the page would be gone if time counted behind the dialog.
    run_events(5000);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    press(EXIT);  // closes the dialog, does not skip
    ASSERT_EQ(PAGE_DialogVisible(), 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    run_events(100);  // the first tick without a dialog starts the 3 s
    // Exactly 3000 ms after the starting tick the page must still be there. The 200 ms that follow
    // carry it past the limit.
    run_events(3000);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    run_events(200);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(PagesTest, AnyNavigationButtonSkipsTheWelcomePage)
{
    for (u32 button : {ENTER, EXIT, UP, CHAN_ButtonMask(BUT_LEFT)}) {
        start(50);
        ASSERT_EQ(PAGE_GetID(), PAGEID_SPLASH);
        // Far below the 5 s set by start(50), so only the button can have ended the page.
        run_events(200);
        press(button);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN) << button;
    }
}

TEST_F(PagesTest, TelemetryStateTextForAProtocolWithoutTelemetry)
{
    char str[64] = "";
    Model.protocol = PROTOCOL_NONE;
    // The result is 0, and the reason is written into the caller's buffer as two lines.
    EXPECT_EQ(PAGE_TelemStateCheck(str), 0);
    EXPECT_STREQ(str, "Telemetry\nis not supported");
}

}  // namespace
