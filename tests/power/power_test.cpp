// Backlight dimmer, low-battery alarm and the critical-battery save, driven through the
// virtual clock, scripted voltage and buttons, as the event loop drives them.
#include "autodimmer.h"
#include "battery.h"
#include "buttons.h"
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "inputs.h"
#include "music.h"
#include "screen/lcd.h"
#include "screen_text.h"
#include "sound_sink.h"
#include "target.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Steps the backlight dimmer and the battery monitor through virtual time and judges them by what
// they leave behind: console lines for the backlight, logged notes for the alarm, files and a
// dialog for the critical save. Time moves just through tp calls, so the helpers advance the clock
// themselves around the firmware calls. The tests share one temporary data directory and the
// globals Transmitter and Model; SetUp reloads both records from that directory, so what one test
// saves is what the next one loads. The power-off test runs EventLoop in a child process, because
// the loop ends by exiting.
void EventLoop();

namespace {

// Level of the last "Backlight: %d" line on the console, -1 when none.
int last_backlight()
{
    const std::string out = tp::console();
    // The search runs from the end, so after several changes the newest level counts. To prove
    // that nothing changed, a test must call clear_console first and then expect -1.
    const size_t at = out.rfind("Backlight: ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + strlen("Backlight: "));
}

// Runs the 100 ms housekeeping for `ms` of virtual time, as the event loop does.
void run_dimmer(u32 ms)
{
    // Time moves before the update, so the last update sees the whole span. A span that is no
    // multiple of 100 is rounded up: 250 takes three steps and moves the clock 300 ms.
    for (u32 t = 0; t < ms; t += 100) {
        tp::advance_ms(100);
        AUTODIMMER_Update();
    }
}

// Press and release need a handler call each, with the new mask set before it. The 20 ms between
// them count as virtual time, so the spans around a press leave some slack.
void press_button()
{
    tp::set_buttons(CHAN_ButtonMask(BUT_ENTER));
    BUTTON_Handler();
    tp::advance_ms(20);
    tp::set_buttons(0);
    BUTTON_Handler();
}

// A file that can't be opened reads as an empty string, so a missing save shows up as text not
// found. Paths are relative to the data directory entered by SetUpTestSuite.
std::string read_file(const char *path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string model_file() { return read_file("models/model1.ini"); }

bool has_name(const std::string &file, const char *name)
{
    // The newline closes the match, so looking for "Step1" does not accept "Step10".
    return file.find(std::string("name=") + name + "\n") != std::string::npos;
}

// Frequency of the battery alarm tune's first note ("e1" in the shipped sound file).
unsigned alarm_freq()
{
    for (const NoteMap &n : note_map)
        if (strcmp(n.str, "e1") == 0)
            return n.note;
    return 0;
}

// Frequency and length together mark the opening note, so one tune counts once. The total runs
// since the last sound_clear; to see whether a call started an alarm, compare the count before and
// after it.
unsigned alarms_sounded()
{
    unsigned count = 0;
    for (const tp::SoundNote &n : tp::sound_notes())
        if (n.freq == alarm_freq() && n.msec == 300)
            count++;
    return count;
}

class PowerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // The old directory must be recorded before enter_data_dir changes it, or
        // TearDownTestSuite could not go back.
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        SOUND_Init();
    }
    static void TearDownTestSuite()
    {
        // Leave the temporary tree before deleting it, since the working directory lies inside.
        ASSERT_EQ(chdir(saved_cwd), 0);
        std::filesystem::remove_all(root);
    }

    void SetUp() override
    {
        tp::reset();
        tp::set_buttons(0);
        BUTTON_Handler();
        GUI_RemoveAllObjects();
        DEFAULT_FONT.font = 1;
        DEFAULT_FONT.font_color = 0xFFFF;
        LCD_Init();
        LCD_SetFont(1);
        LCD_SetFontColor(0xFFFF);
        // The transmitter record comes first because its current_model chooses the model to read.
        CONFIG_LoadTx();
        CONFIG_ReadModel(Transmitter.current_model);
        // A previous test may have left the monitor critical: a good voltage ends that.
        BATTERY_Check();
        // With the voltage unchanged a second check must return no flag, so the test starts
        // neither low nor critical.
        ASSERT_EQ(BATTERY_Check(), 0);
        tp::sound_clear();
        AUTODIMMER_Init();
        // Cleared last, so that output from the set-up steps above is not taken for the test's
        // own.
        tp::clear_console();
    }
    void TearDown() override
    {
        tp::set_voltage(10600);
        BATTERY_Check();
        GUI_RemoveAllObjects();
        tp::sound_clear();
    }

    static inline char saved_cwd[4096];
    static inline std::string root;
};

}  // namespace

struct DimCase {
    u32 timer;
    u8 backlight, dim_value;
    // Expected to dim: true just for rows with a non-zero timer and a dim value below the
    // backlight.
    bool dims;
};

TEST_F(PowerTest, DimsAfterInactivityOnlyWhenItCanDim)
{
    const DimCase cases[] = {
        {20000, 5, 0, true},
        {5000, 10, 3, true},
        {20000, 5, 5, false},  // dim value equal to the backlight
        {20000, 3, 7, false},  // dim value above the backlight
        {0, 5, 0, false},      // dimmer off
    };
    for (const DimCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << c.timer << " backlight " << (int)c.backlight
                                        << " dim " << (int)c.dim_value);
        Transmitter.auto_dimmer.timer = c.timer;
        Transmitter.backlight = c.backlight;
        Transmitter.auto_dimmer.backlight_dim_value = c.dim_value;
        AUTODIMMER_Init();
        tp::clear_console();

        // With the timer at 0 there is no timeout to measure, so that row waits as long as a 20000
        // ms one would. The first row is checked at 19900 ms, still bright, and at 20100 ms,
        // dimmed to 0.
        const u32 timeout = c.timer ? c.timer : 20000;
        run_dimmer(timeout - 100);
        EXPECT_EQ(last_backlight(), -1) << "dimmed early";
        run_dimmer(200);
        EXPECT_EQ(last_backlight(), c.dims ? c.dim_value : -1);

        // Dimming happens once, not on every pass.
        tp::clear_console();
        run_dimmer(3 * timeout);
        EXPECT_EQ(last_backlight(), -1);

        press_button();
        EXPECT_EQ(last_backlight(), c.dims ? c.backlight : -1);
        press_button();
        if (c.dims) {
            // The console was last cleared after dimming, so the whole text must be the single
            // restore line; a second restore by the second press would add another.
            EXPECT_EQ(tp::console(), "Backlight: " + std::to_string(c.backlight) + "\n") << "restored twice";
        }
    }
}

// By the second check 34820 ms have passed since the start, far beyond the 20000 ms timer, so a
// bright screen there proves that the press restarted the count.
TEST_F(PowerTest, PressRestartsTheInactivityTime)
{
    Transmitter.auto_dimmer.timer = 20000;
    Transmitter.backlight = 5;
    Transmitter.auto_dimmer.backlight_dim_value = 1;
    run_dimmer(15000);
    press_button();
    run_dimmer(19800);
    EXPECT_EQ(last_backlight(), -1);
    run_dimmer(300);
    EXPECT_EQ(last_backlight(), 1);
    press_button();
    EXPECT_EQ(last_backlight(), 5);
    // The waking press also starts a new inactivity period.
    tp::clear_console();
    run_dimmer(19800);
    EXPECT_EQ(last_backlight(), -1);
    run_dimmer(300);
    EXPECT_EQ(last_backlight(), 1);
}

// The dim value is not set here; the test counts on the loaded settings giving 0. Switching the
// timer off while dimmed must not strand the screen at that level.
TEST_F(PowerTest, PressRestoresEvenIfDimmingWasSwitchedOffMeanwhile)
{
    Transmitter.auto_dimmer.timer = 1000;
    Transmitter.backlight = 6;
    run_dimmer(1100);
    ASSERT_EQ(last_backlight(), 0);
    Transmitter.auto_dimmer.timer = 0;
    run_dimmer(500);
    press_button();
    EXPECT_EQ(last_backlight(), 6);
}

TEST_F(PowerTest, DimmerSurvivesClockWrap)
{
    // The clock stands 5000 ms before its largest value, so a 10000 ms period ends at 4999, after
    // the wrap. Comparing absolute times would go wrong here; elapsed time by unsigned subtraction
    // does not. The jump comes before AUTODIMMER_Init so that the period starts at the new time.
    tp::set_time_ms(0xFFFFFFFFu - 5000);
    AUTODIMMER_Init();
    Transmitter.auto_dimmer.timer = 10000;
    Transmitter.backlight = 5;
    run_dimmer(9900);
    EXPECT_EQ(last_backlight(), -1);
    run_dimmer(200);
    EXPECT_EQ(last_backlight(), 0);
}

struct AlarmCase {
    u16 interval_s;
    u32 duration_ms;
    std::vector<u32> expect_at;  // ms after the voltage went low
};

TEST_F(PowerTest, LowBatteryAlarmRepeatsAtItsInterval)
{
    const AlarmCase cases[] = {
        {30, 65000, {0, 30000, 60000}},
        {5, 12000, {0, 5000, 10000}},
        {0, 65000, {0}},  // "Off": one alarm, no repeats
    };
    for (const AlarmCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval_s);
        Transmitter.batt_warning_interval = c.interval_s;
        tp::set_voltage(9599);
        std::vector<u32> at;
        for (u32 t = 0; t < c.duration_ms; t += 100) {
            // The count is taken right around BATTERY_Check, so t is the time of the check that
            // started the tune. With an interval of 5 s, that is steps 0, 50 and 100.
            const unsigned before = alarms_sounded();
            EXPECT_EQ(BATTERY_Check(), BATTERY_LOW);
            if (alarms_sounded() != before)
                at.push_back(t);
            tp::advance_ms(100);
        }
        EXPECT_EQ(at, c.expect_at);
        // A good voltage ends the low state, so the next case begins with a fresh dip at t = 0.
        tp::set_voltage(10600);
        EXPECT_EQ(BATTERY_Check(), 0);
        tp::sound_clear();
    }
}

TEST_F(PowerTest, LowBatteryHysteresisStopsAndRestartsTheAlarm)
{
    Transmitter.batt_warning_interval = 10;
    struct Step {
        unsigned mv;
        u8 low;
        unsigned alarms;  // total so far
    };
    const Step steps[] = {
        {9600, 0, 0},      // at the threshold is not below it
        {9599, BATTERY_LOW, 1},
        {9800, BATTERY_LOW, 2},  // not above threshold + 200: still low, repeats after 10 s
        {9801, 0, 2},
        {9700, 0, 2},      // falling back inside the band does not warn
        {9500, BATTERY_LOW, 3},  // a new dip sounds at once
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.mv << " mV");
        tp::set_voltage(s.mv);
        EXPECT_EQ(BATTERY_Check() & BATTERY_LOW, s.low);
        // Ten seconds equal the warning interval, so a step that stays low is due a repeat at its
        // check: 9599 sounds the first alarm, 9800 the second.
        tp::advance_ms(10000);
        EXPECT_EQ(alarms_sounded(), s.alarms);
    }
}

TEST_F(PowerTest, CriticalBatterySavesOnceWithHysteresis)
{
    struct Step {
        unsigned mv;
        bool critical;
        bool saved;
    };
    const Step steps[] = {
        {3900, false, false},
        {3899, true, true},
        {3000, true, false},  // staying low does nothing more
        {4100, true, false},  // not above threshold + 200
        {3899, true, false},
        {4101, false, false},
        {3899, true, true},   // a new crossing saves again
    };
    int n = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n << ", " << s.mv << " mV");
        // A new name for each step makes the file tell whether this very step saved: at 3000 mV
        // the model is called Step2 but the file still holds Step1.
        const std::string name = "Step" + std::to_string(n++);
        strlcpy(Model.name, name.c_str(), sizeof(Model.name));
        // Removes the dialog of an earlier step, so one that is visible afterwards was opened by
        // this check.
        GUI_RemoveAllObjects();
        tp::set_voltage(s.mv);
        EXPECT_EQ((BATTERY_Check() & BATTERY_CRITICAL) != 0, s.critical);
        EXPECT_EQ(has_name(model_file(), name.c_str()), s.saved);
        EXPECT_EQ(PAGE_DialogVisible() != 0, s.saved) << "the dialog comes with the save";
    }
}

TEST_F(PowerTest, CriticalSaveWritesTransmitterSettingsAndShowsTheDialog)
{
    // The change exists just in memory until the critical save writes it to tx.ini.
    Transmitter.volume = 3;
    tp::set_voltage(3500);
    BATTERY_Check();
    EXPECT_NE(read_file("tx.ini").find("volume=3\n"), std::string::npos);
    ASSERT_TRUE(PAGE_DialogVisible());
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_text().find("Battery too low,"), std::string::npos);
}

TEST_F(PowerTest, PowerOffSavesUnlessTheBatteryIsCritical)
{
    struct Case {
        unsigned mv;
        const char *expect;  // name in the model file after power-off
    };
    const Case cases[] = {
        {10600, "AtPowerOff"},
        {3800, "AtCritical"},  // saved when it became critical, not again at power-off
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mv);
        tp::set_voltage(c.mv);
        strlcpy(Model.name, "AtCritical", sizeof(Model.name));
        // At 3800 mV this check writes "AtCritical" over the "AtPowerOff" left by the first case.
        // Finding "AtCritical" at the end therefore proves both that the check saved and that
        // power-off did not.
        BATTERY_Check();
        GUI_RemoveAllObjects();
        strlcpy(Model.name, "AtPowerOff", sizeof(Model.name));
        tp::set_power_off(true);
        // The loop runs in a child process: its changes to memory are lost to this test, but the
        // files it writes stay in the shared directory.
        EXPECT_EXIT(EventLoop(), testing::ExitedWithCode(0), "");
        tp::set_power_off(false);
        EXPECT_TRUE(has_name(model_file(), c.expect));
    }
}

TEST_F(PowerTest, DesktopVoltageRaisesNoAlarmWithDefaults)
{
    tp::set_voltage(10600);
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(BATTERY_Check(), 0);
        tp::advance_ms(100);
    }
    EXPECT_EQ(alarms_sounded(), 0u);
    EXPECT_FALSE(PAGE_DialogVisible());
}
