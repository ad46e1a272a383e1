// The transmitter configuration list and the stick calibration it starts.
#include "fixture.h"

#include "music.h"
#include "pages/text/tx_config_page.h"
#include "sound_sink.h"

#include <functional>
#include <vector>

namespace modeltest {
namespace {

// Opens the transmitter settings page, edits its items with simulated button presses, and checks
// both the stored Transmitter fields and the text on screen. The constants are item numbers in the
// scrolling list, which leave out the title and section headings: item 0 stands on screen row 2
// and item 2 on row 5. The calibration tests build on the same fixture, but there a single ENTER
// press does not return until the calibration loop ends. Buttons and stick values therefore come
// from a timed script that the idle hook plays while that press is still running. Afterwards the
// tests compare the stored calibration, the console report and tx.ini with what the script fed in.
enum { ROW_MODE = 0, ROW_STICKS = 1, ROW_BUZZ = 2, ROW_BATT = 5, ROW_DIMTIME = 10, ROW_DIMVAL = 11 };

class TxConfig : public ModelPageTest {
  protected:
    static guiScrollable_t *list() { return &PAGE_Objs<union tx_configure_obj>().list.scrollable; }
    void SetUp() override
    {
        ModelPageTest::SetUp();
        open(PAGEID_TXMENU);
        open(PAGEID_TXCFG);
        pagefix::list_to_top();  // the list keeps the position an earlier visit left
        GUI_DrawScreen();
    }
    // Scrolls the item into view and returns its selector, or null when the row has no text
    // selector in column 0. Row widgets belong to visible slots and not to items, so the tests
    // call this again after showing another item instead of keeping the pointer.
    static guiTextSelect_t *select_of(int item)
    {
        guiObject_t *obj = GUI_ShowScrollableRowCol(list(), item, 0);
        return obj && obj->Type == TextSelect ? (guiTextSelect_t *)obj : nullptr;
    }
};

TEST_F(TxConfig, SectionsAndValuesAsStored)
{
    // One label and value pair for each screen row from the top; the loop below indexes it by row,
    // so it needs at least TEXT_ROWS entries.
    const char *const rows[][2] = {{"Configure", ""},           {"Generic settings", ""}, {"Stick mode", "Mode 2"},
                                   {"Sticks", "Calibrate"},     {"Buzz settings", ""},    {"Buzz volume", "10"},
                                   {"Vibration", "Off"},        {"PwrOn alarm", "Off"},   {"Batt alarm", " 9.60V"},
                                   {"Alarm intvl", "00:30"},    {"PwrDn alert", "Off"},   {"LCD settings", ""},
                                   {"Backlight", "5"}};
    for (int r = 0; r < tp::TEXT_ROWS; r++) {
        const std::string row = tp::screen_row(r);
        EXPECT_NE(row.find(rows[r][0]), std::string::npos) << r << ": " << row;
        EXPECT_NE(row.find(rows[r][1]), std::string::npos) << r << ": " << row;
    }
}

// One edit: before prepares the stored value, the button is held on the item's selector for
// hold_ms, then check tests the stored value and shown must be on screen.
struct StepCase {
    int item;
    std::function<void()> before;
    u32 button;
    u32 hold_ms;
    std::function<bool()> check;
    const char *shown;
};

TEST_F(TxConfig, ValuesStepWithinTheirRanges)
{
    // From 7000 a step right lands on 10000, the next multiple of 5000, and not on 12000; the case
    // for item 12 depends on this start value.
    Transmitter.countdown_timer_settings.prealert_time = 7000;  // off the 5 s grid
    // A 50 ms press moves the battery alarm by 10 (9600 to 9610), a 550 ms hold by 500 (9600 to
    // 9100). At the ends the value is clamped: 3400 less 500 would be 2900 but stops at 3300, and
    // 12000 stays where it is.
    const StepCase cases[] = {
        {ROW_BATT, [] { Transmitter.batt_alarm = 12000; }, RIGHT, 50, [] { return Transmitter.batt_alarm == 12000; },
         "12.00V"},
        {ROW_BATT, [] { Transmitter.batt_alarm = 9600; }, RIGHT, 50, [] { return Transmitter.batt_alarm == 9610; },
         " 9.61V"},
        {ROW_BATT, [] { Transmitter.batt_alarm = 9600; }, LEFT, 550, [] { return Transmitter.batt_alarm == 9100; },
         " 9.10V"},
        {ROW_BATT, [] { Transmitter.batt_alarm = 3400; }, LEFT, 550, [] { return Transmitter.batt_alarm == 3300; },
         " 3.30V"},
        {ROW_DIMTIME, [] {}, RIGHT, 50, [] { return Transmitter.auto_dimmer.timer == 25000; }, "00:25"},
        {12, [] {}, RIGHT, 50, [] { return Transmitter.countdown_timer_settings.prealert_time == 10000; }, "00:10"},
        {13, [] {}, LEFT, 50, [] { return Transmitter.countdown_timer_settings.prealert_interval == 9000; }, "9"},
        {4, [] {}, RIGHT, 550, [] { return Transmitter.power_alarm == 5; }, " 5mn"},
        {15, [] {}, RIGHT, 50, [] { return Transmitter.telem == TELEMUNIT_FAREN; }, "Fahren"},
        {16, [] {}, RIGHT, 50, [] { return Transmitter.telem == (TELEMUNIT_FAREN | TELEMUNIT_FEET); }, "Foot"},
    };
    // The cases share one Transmitter and run in order: item 16 expects TELEMUNIT_FAREN to be
    // still set by the case for item 15 before it.
    for (const StepCase &c : cases) {
        c.before();
        guiTextSelect_t *sel = select_of(c.item);
        ASSERT_NE(sel, nullptr) << c.item;
        GUI_SetSelected(&sel->header);
        press(c.button, c.hold_ms);
        GUI_RefreshScreen();
        EXPECT_TRUE(c.check()) << "item " << c.item << " shown " << c.shown;
        EXPECT_TRUE(on_screen(c.shown)) << c.shown << "\n" << tp::screen_text();
    }
}

TEST_F(TxConfig, ALabelRedrawnAloneLeavesItsSelectorsBracket)
{
    // The longest label runs up to the selector; drawing it again must not blank the bracket.
    for (int item : {(int)ROW_MODE, 13 /* "Prealert intvl" */}) {
        guiTextSelect_t *sel = select_of(item);
        ASSERT_NE(sel, nullptr);
        GUI_SetSelected(&sel->header);
        GUI_RefreshScreen();
        const int r = row_of("[");
        ASSERT_GE(r, 1) << tp::screen_text();
        const size_t bracket = tp::screen_row(r).find('[');
        // The page holds label widgets only for visible rows, so the item number is turned into a
        // slot by subtracting the row the list is scrolled to. With the list at the top, item 0 is
        // slot 0.
        const int slot = item - GUI_ScrollableCurrentRow(list());
        _GUI_Redraw(&PAGE_Objs<union tx_configure_obj>().list.row[slot].label.header);
        GUI_RefreshScreen();
        EXPECT_EQ(tp::screen_row(r).find('['), bracket) << tp::screen_row(r);
    }
}

TEST_F(TxConfig, DimmerTargetOnlyWhileDimming)
{
    guiTextSelect_t *time = select_of(ROW_DIMTIME);
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&select_of(ROW_DIMVAL)->header));
    GUI_SetSelected(&select_of(ROW_DIMTIME)->header);
    // The timer starts at 20000 and each press takes off 5000, so four presses reach 0, which
    // turns dimming off.
    for (int i = 0; i < 4; i++)
        press(LEFT);
    EXPECT_EQ(Transmitter.auto_dimmer.timer, 0u);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&select_of(ROW_DIMVAL)->header));
    GUI_SetSelected(&select_of(ROW_DIMVAL)->header);
    press(RIGHT);
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 0) << "a disabled target does not step";
    GUI_SetSelected(&select_of(ROW_DIMTIME)->header);
    press(RIGHT);
    EXPECT_EQ(Transmitter.auto_dimmer.timer, 5000u);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&select_of(ROW_DIMVAL)->header));

    // Re-entering the page with dimming off keeps the target disabled.
    GUI_SetSelected(&select_of(ROW_DIMTIME)->header);
    // One step takes 5000 back to 0. The page is then entered anew, so the disabled state has to
    // come from the stored timer and not from the key press that changed it.
    press(LEFT);
    PAGE_ChangeByID(PAGEID_TXCFG, 0);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&select_of(ROW_DIMVAL)->header));
}

TEST_F(TxConfig, BuzzVolumePlaysAtTheNewVolume)
{
    GUI_SetSelected(&select_of(ROW_BUZZ)->header);
    tp::sound_clear();
    press(LEFT);
    tp::advance_ms(50);
    std::vector<tp::SoundNote> notes = tp::sound_notes();
    ASSERT_FALSE(notes.empty()) << "the volume tune plays";
    const unsigned at9 = notes[0].volume;
    // The first press took the volume from 10 to 9; these five bring it to 4, and the one after
    // the sound log is cleared makes it 3.
    for (int i = 0; i < 5; i++)
        press(LEFT);
    tp::advance_ms(400);  // let the last tune start
    // Cleared only after the wait, so that notes[0] below belongs to the last press and not to an
    // earlier tune.
    tp::sound_clear();
    press(LEFT);
    tp::advance_ms(50);
    notes = tp::sound_notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(Transmitter.volume, 3);
    EXPECT_LT(notes[0].volume, at9);
}

TEST_F(TxConfig, StickModeRemapsOnTheNextMixerPass)
{
    // Different values on the two sticks show which one feeds each input: in mode 2 they arrive
    // swapped, in mode 1 each input reads its own.
    tp::set_raw_input(INP_ELEVATOR, -3000);
    tp::set_raw_input(INP_THROTTLE, 7000);
    MIXER_CalcChannels();
    ASSERT_EQ(raw[INP_ELEVATOR], 7000) << "mode 2: the elevator is the right stick";
    GUI_SetSelected(&select_of(ROW_MODE)->header);
    press(LEFT);
    EXPECT_EQ(Transmitter.mode, MODE_1);
    // The stick mode is applied while the mixer pass fills raw, so the new mapping is read only
    // after another pass.
    MIXER_CalcChannels();
    EXPECT_EQ(raw[INP_ELEVATOR], -3000);
    EXPECT_EQ(raw[INP_THROTTLE], 7000);
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("Mode 1"));
}

// ---- calibration ----

// What the calibration loop showed and did, step by step, driven from the idle ticks.
struct CalibScript {
    struct Step {
        u32 at_ms;                      // after the loop started
        std::function<void()> action;   // buttons, inputs, and what to record
    };
    // Must be in ascending at_ms order: run_script looks only at the step at next, so an early
    // step placed behind a late one would wait for it.
    std::vector<Step> steps;
    // Index of the first step not yet run; it equals steps.size() once the whole script has
    // played.
    size_t next = 0;
    u32 start = 0;
    std::vector<std::string> screens;
};
// The idle hook is a plain function without a context argument, so run() hands it the current
// script through this pointer.
CalibScript *script;

void run_script()
{
    if (!script)
        return;
    const u32 t = tp::now_ms() - script->start;
    // Runs every step that is due, so a tick that comes late catches up on several steps, still in
    // their order.
    while (script->next < script->steps.size() && t >= script->steps[script->next].at_ms)
        script->steps[script->next++].action();
    if (t > 20000)
        tp::set_buttons(EXIT);  // never hang a broken run
}

class Calibration : public TxConfig {
  protected:
    void SetUp() override
    {
        TxConfig::SetUp();
        // The loop handles the buttons on the mixer slot and redraws on the 100 ms slot.
        CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
        // Every input gets its own numbers, for example 9000, 100 and 5000 for the first and 9001,
        // 101 and 5001 for the second, so a mixed-up or partly restored table fails the memcmp
        // against old.
        for (int i = 0; i < CALIBRATION_COUNT; i++)
            Transmitter.calibration[i] = {(u16)(9000 + i), (u16)(100 + i), (u16)(5000 + i)};
        memcpy(old, Transmitter.calibration, sizeof(old));
        PROTOCOL_Init(0);
    }
    void TearDown() override
    {
        tp::set_idle_hook(nullptr);
        script = nullptr;
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        TxConfig::TearDown();
    }
    // Plays the script against the calibration loop. The hook has to be installed before ENTER,
    // because press() returns only when the loop has ended; step times count from just before that
    // press.
    void run(CalibScript &s)
    {
        script = &s;
        s.start = tp::now_ms();
        tp::set_idle_hook(run_script);
        GUI_SetSelected(GUI_ShowScrollableRowCol(list(), ROW_STICKS, 0));
        press(ENTER);
        tp::set_idle_hook(nullptr);
    }
    // The mask replaces the whole button state, so key(0) lets go of everything.
    static std::function<void()> key(u32 mask) { return [mask] { tp::set_buttons(mask); }; }
    // The step keeps a reference to s and runs later, so s must stay in place until run() returns.
    static std::function<void()> record(CalibScript &s) { return [&s] { s.screens.push_back(tp::screen_text()); }; }
    static std::function<void()> sticks(std::initializer_list<s32> values)
    {
        // The values are copied into a vector because the array behind an initializer_list is gone
        // by the time the step runs. The first value goes to input 1, not 0.
        return [v = std::vector<s32>(values)] {
            int i = 1;
            for (s32 x : v)
                tp::set_raw_input(i++, x);
        };
    }
    StickCalibration old[CALIBRATION_COUNT];
};

TEST_F(Calibration, StepsThroughCentreAndTravelAndKeepsTheResult)
{
    CalibScript s;
    // The values set at 310 are the centre that ENTER takes at 320; those at 710 and 800 are the
    // extremes of the travel. Each record step comes well over 100 ms after the last key change,
    // which gives the redraw slot time to show the new text.
    s.steps = {
        {300, record(s)},
        {310, sticks({100, -200, 300, 0, 0, 0, 0, 50})},
        {320, key(ENTER)},
        {400, key(0)},
        {700, record(s)},
        {710, sticks({9800, 9700, 9600, 9500, 10000, 8000, 100, 50})},
        {800, sticks({-9800, -9700, -9600, -9500, -10000, -8000, -100, 50})},
        {900, sticks({0, 0, 0, 0, 0, 0, 0, 50})},
        {910, key(ENTER)},
        {1000, key(0)},
        {1300, record(s)},
        {1400, [] { tp::set_raw_input(1, 12000); }},  // after the end nothing widens any more
        {1410, key(ENTER)},
        {1500, key(0)},
    };
    run(s);
    ASSERT_EQ(s.screens.size(), 3u);
    EXPECT_NE(s.screens[0].find("Center all"), std::string::npos) << s.screens[0];
    EXPECT_NE(s.screens[0].find("sticks and knobs"), std::string::npos);
    EXPECT_NE(s.screens[0].find("then press ENT"), std::string::npos);
    EXPECT_NE(s.screens[1].find("Move sticks and knobs"), std::string::npos) << s.screens[1];
    EXPECT_NE(s.screens[1].find("to max & min positions"), std::string::npos);
    EXPECT_NE(s.screens[2].find("Calibration done."), std::string::npos) << s.screens[2];
    EXPECT_NE(s.screens[2].find("Press ENT."), std::string::npos);
    EXPECT_EQ(s.screens[2].find("Move sticks"), std::string::npos) << "the screen was cleared";

    const std::string console = tp::console();
    EXPECT_NE(console.find("Input 1: Max: 9800 Min: -9800 Zero: 100\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Input 2: Max: 9700 Min: -9700 Zero: -200\n"), std::string::npos);
    // Input 8 stays at 50 throughout, so its maximum and minimum never leave the centre value.
    EXPECT_NE(console.find("Input 8: Max: 50 Min: 50 Zero: 50\n"), std::string::npos);

    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG) << "the page closes";
    EXPECT_EQ(PROTOCOL_State() & PROTO_LOADED, 0) << "the radio stays stopped";
    // The fields are filled as unsigned 16-bit values, so -9800 is held as 55736 and needs the
    // cast to compare as a signed number.
    EXPECT_EQ((s16)Transmitter.calibration[0].min, -9800);
    EXPECT_EQ((s16)Transmitter.calibration[0].max, 9800);
    EXPECT_EQ((s16)Transmitter.calibration[1].zero, -200);

    // What is saved reads back as measured.
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    EXPECT_NE(file_text("tx.ini").find("[calibrate1]\n  max=9800\n  min=-9800\n  zero=100\n"), std::string::npos)
        << file_text("tx.ini");
    StickCalibration measured[CALIBRATION_COUNT];
    // Copied first, because CONFIG_LoadTx fills Transmitter again from the file.
    memcpy(measured, Transmitter.calibration, sizeof(measured));
    CONFIG_LoadTx();
    EXPECT_EQ(memcmp(measured, Transmitter.calibration, sizeof(measured)), 0);
}

TEST_F(Calibration, ExitDuringTheTravelRestoresTheOldCalibration)
{
    CalibScript s;
    s.steps = {
        {300, key(ENTER)},
        {400, key(0)},
        {500, sticks({9000, -9000, 0, 0, 0, 0, 0, 0})},
        {700, record(s)},
        {710, key(EXIT)},
        {800, key(0)},
    };
    run(s);
    ASSERT_EQ(s.screens.size(), 1u);
    EXPECT_NE(s.screens[0].find("Move sticks"), std::string::npos);
    EXPECT_EQ(memcmp(old, Transmitter.calibration, sizeof(old)), 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    // The per-input report is printed only for a calibration that was finished, so leaving during
    // the travel must print none.
    EXPECT_EQ(tp::console().find("Input 1:"), std::string::npos);
}

TEST_F(Calibration, ExitAfterCalibrationDoneKeepsTheNewOne)
{
    CalibScript s;
    // No stick values are set before the first ENTER, so the centre is whatever the inputs held by
    // then; for input 3 that is -10000.
    s.steps = {
        {300, key(ENTER)},
        {400, key(0)},
        {500, sticks({9000, -9000, 0, 0, 0, 0, 0, 0})},
        {600, sticks({0, 0, 0, 0, 0, 0, 0, 0})},
        {700, key(ENTER)},
        {800, key(0)},
        {900, record(s)},
        {910, key(EXIT)},
        {1000, key(0)},
    };
    run(s);
    ASSERT_EQ(s.screens.size(), 1u);
    EXPECT_NE(s.screens[0].find("Calibration done."), std::string::npos) << s.screens[0];
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    EXPECT_EQ((s16)Transmitter.calibration[0].max, 9000);
    EXPECT_EQ((s16)Transmitter.calibration[1].min, -9000);
    EXPECT_EQ((s16)Transmitter.calibration[2].zero, -10000) << "the throttle stood low at the centre step";
}

TEST_F(Calibration, ASaveWhileMeasuringKeepsTheOldCalibration)
{
    // Closing the window asks the page first (PAGE_Test), then saves: mid-way that must be
    // the old calibration, after "Calibration done." the new one.
    StickCalibration during[CALIBRATION_COUNT], after[CALIBRATION_COUNT];
    CalibScript s;
    // Both PAGE_Test calls run from the idle hook while the loop is still active. The first one
    // must put the old values back without ending the measurement, since the script goes on to
    // finish it.
    s.steps = {
        {300, key(ENTER)},
        {400, key(0)},
        {500, sticks({9000, -9000, 0, 0, 0, 0, 0, 0})},
        {600, [&] {
             PAGE_Test();
             memcpy(during, Transmitter.calibration, sizeof(during));
         }},
        {700, key(ENTER)},
        {800, key(0)},
        {900, [&] {
             PAGE_Test();
             memcpy(after, Transmitter.calibration, sizeof(after));
         }},
        {910, key(EXIT)},
        {1000, key(0)},
    };
    run(s);
    EXPECT_EQ(memcmp(during, old, sizeof(old)), 0) << "a half-measured calibration would be saved";
    EXPECT_EQ((s16)after[0].max, 9000);
}

TEST_F(Calibration, ExitAtTheCentreStepKeepsTheOldOneToo)
{
    CalibScript s;
    s.steps = {{300, key(EXIT)}, {400, key(0)}};
    run(s);
    EXPECT_EQ(memcmp(old, Transmitter.calibration, sizeof(old)), 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
}

TEST_F(Calibration, PowerOffKeepsOnlyAFinishedCalibration)
{
    // The power switch inside the loop saves the settings and ends the process.
    const struct {
        bool finish;      // Enter after the travel: "Calibration done." is on screen
        const char *max;  // what tx.ini then holds for input 1
    } cases[] = {
        {false, "[calibrate1]\n  max=9000\n"},  // half-measured: the old one is kept
        {true, "[calibrate1]\n  max=9800\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.finish);
        CalibScript s;
        s.steps = {
            {300, key(ENTER)},
            {400, key(0)},
            {500, sticks({9800, -9800, 0, 0, 0, 0, 0, 0})},
            {600, sticks({0, 0, 0, 0, 0, 0, 0, 0})},
        };
        // Goes in ahead of the power-off step at 900, which keeps the times ascending.
        if (c.finish)
            s.steps.insert(s.steps.end(), {{700, key(ENTER)}, {800, key(0)}});
        s.steps.push_back({900, [] { tp::set_power_off(true); }});
        // EXPECT_EXIT runs the script in a child process, so changes to Transmitter are lost with
        // it and the second case starts from the fixture's calibration again. Only tx.ini, written
        // to disk by the child, can be checked afterwards.
        EXPECT_EXIT(run(s), testing::ExitedWithCode(0), "");
        EXPECT_NE(file_text("tx.ini").find(c.max), std::string::npos) << file_text("tx.ini");
    }
}

TEST_F(Calibration, TheMixerRunsOnDuringTheLoop)
{
    CalibScript s;
    s.steps = {
        {200, [] { tp::set_raw_input(INP_AILERON, 6000); }},
        {300, [] { EXPECT_EQ(raw[INP_AILERON], 6000) << "a mixer pass ran in the clock"; }},
        {310, key(EXIT)},
        {400, key(0)},
    };
    run(s);
    // The expectation at 300 sits inside a step and would be skipped silently if the loop ended
    // early; this proves that all the steps ran.
    EXPECT_EQ(s.next, s.steps.size());
}

}  // namespace
}  // namespace modeltest
