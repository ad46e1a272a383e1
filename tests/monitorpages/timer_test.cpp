// Timer page and the permanent-timer page, driven through the buttons.
#include "mainpage/fixture.h"

#include "pages/text/monitor_pages.h"

#include <vector>

namespace pagetest {
namespace {

// Kept at file level because TIMER_PlayMusic is a plain function pointer, so record_music has no
// object to write to. SetUp empties it for each test.
std::vector<Music> played;
void record_music(enum Music m) { played.push_back(m); }

class TimerPages : public PageTest {
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Timers are cleared before TIMER_Init and before the page opens, so each test starts with
        // Timer1 as a stopwatch without a switch.
        memset(Model.timer, 0, sizeof(Model.timer));
        Model.mixer_mode = MIXER_ADVANCED;
        TIMER_Init();
        played.clear();
        TIMER_PlayMusic = record_music;
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_PushByID(PAGEID_TIMER, 0);
        pagefix::list_to_top();  // Timer1's type, whatever block an earlier visit left selected
        GUI_DrawScreen();
    }
    void TearDown() override
    {
        // The hook is global and outlives the fixture, so the real player has to be put back for
        // later tests.
        TIMER_PlayMusic = MUSIC_Play;
        PageTest::TearDown();
    }
    // One housekeeping pass with the timers, as the event loop runs them.
    static void tick()
    {
        // The tests count on roughly 100 ms per call: 49 calls leave a 5000 ms countdown
        // unfinished, and 52 take it below zero.
        pass();
        TIMER_Update();
    }
};

TEST_F(TimerPages, TypeChangesShowTheLinesThatApply)
{
    EXPECT_TRUE(on_screen("Timer1"));
    EXPECT_TRUE(on_screen("stopwatch"));
    EXPECT_TRUE(on_screen("Reset sw"));
    EXPECT_FALSE(on_screen("Start"));
    struct {
        const char *type;
        bool start, resetsw, reset, setto;
        const char *switch_label;
    } steps[] = {
        {"stop-prop", false, true, false, false, "Control"}, {"countdown", true, true, false, false, "Switch"},
        {"cntdn-prop", true, true, false, false, "Control"}, {"permanent", false, false, true, true, "Switch"},
        {"stopwatch", false, true, false, false, "Switch"},  // wraps
    };
    // The rows depend on their order: each press of Right moves one type on from where the
    // previous row ended, starting at the stopwatch.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.type);
        press(RIGHT);
        GUI_RefreshScreen();
        EXPECT_TRUE(on_screen(s.type));
        EXPECT_EQ(on_screen("Start"), s.start);
        EXPECT_EQ(on_screen("Reset sw"), s.resetsw);
        EXPECT_EQ(on_screen("Set to"), s.setto);
        // "Reset " is also the beginning of "Reset sw", so a match counts as the button only in
        // rows where no reset switch is expected.
        EXPECT_EQ(tp::screen_row(3).find("Reset ") != std::string::npos && !s.resetsw, s.reset);
        EXPECT_NE(tp::screen_row(2).find(s.switch_label), std::string::npos);
    }
    EXPECT_EQ(Model.timer[0].type, TIMER_STOPWATCH);
    press(LEFT);
    EXPECT_EQ(Model.timer[0].type, TIMER_PERMANENT) << "and back the other way";

    // Hidden lines are passed over: from the switch Down goes to "Reset", then "Set to".
    press(DOWN);
    press(DOWN);
    // If the selection had stopped on the hidden line, this press would have given resetsrc a
    // source.
    press(RIGHT);
    EXPECT_EQ(Model.timer[0].resetsrc, 0) << "the hidden reset switch is not selected";
    press(UP);
    press(UP);
    press(RIGHT);  // on the type again: permanent wraps to stopwatch
    EXPECT_EQ(Model.timer[0].type, TIMER_STOPWATCH);
}

TEST_F(TimerPages, CountDownSetOnThePageAlarms)
{
    // Two steps from the stopwatch: stop-prop, then countdown.
    press(RIGHT);
    press(RIGHT);
    ASSERT_EQ(Model.timer[0].type, TIMER_COUNTDOWN);
    press(DOWN);   // switch
    press(RIGHT);  // first source: AIL
    EXPECT_EQ(Model.timer[0].src, INP_AILERON);
    press(DOWN);   // reset switch
    press(DOWN);   // start
    // A short press is worth 5 s, so two give 10. The held press below adds 30 to make 40; held
    // Left takes it back to 10 and a short Left to 5.
    press(RIGHT);
    press(RIGHT);
    GUI_RefreshScreen();
    EXPECT_EQ(Model.timer[0].timer, 10);
    EXPECT_TRUE(on_screen("00:10"));
    press(RIGHT, 550);  // held: steps of 30 s
    EXPECT_EQ(Model.timer[0].timer, 40);
    press(LEFT, 550);
    press(LEFT);
    EXPECT_EQ(Model.timer[0].timer, 5);
    // The model keeps the start in seconds, while TIMER_GetValue counts in milliseconds.
    EXPECT_EQ(TIMER_GetValue(0), 5000) << "a new start resets the timer";

    // The stick out of its low end runs the timer; the alarm sounds as it passes zero.
    tp::set_raw_input(INP_AILERON, 0);
    for (int i = 0; i < 49; i++)
        tick();
    EXPECT_TRUE(played.empty());
    for (int i = 0; i < 3; i++)
        tick();
    // Comparing the whole vector also proves that the alarm sounded once and not again on the
    // ticks after zero.
    EXPECT_EQ(played, std::vector<Music>{MUSIC_ALARM1});
    EXPECT_LT(TIMER_GetValue(0), 0);
}

TEST_F(TimerPages, SwitchMovedSelectsItAndPressInvertsIt)
{
    press(DOWN);
    // Moving the switch takes two writes, the old position off and the new one on, before the
    // inputs are checked.
    tp::set_raw_input(INP_GEAR0, -10000);
    tp::set_raw_input(INP_GEAR1, 10000);
    MIXER_CalcChannels();
    INPUT_CheckChanges();
    // SRC_NUM drops the invert flag, so this checks the source alone; after Enter the full value
    // is compared, flag included.
    EXPECT_EQ(SRC_NUM(Model.timer[0].src), INP_GEAR1);
    press(ENTER);
    EXPECT_EQ(Model.timer[0].src, INP_GEAR1 | SRC_INVERT);
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("!GEAR1"));
}

TEST_F(TimerPages, StandardModeOffersOnlyTheThrottleChannel)
{
    Model.mixer_mode = MIXER_STANDARD;
    // SetUp opened the page in advanced mode, so it is opened again under the new mode.
    PAGE_ChangeByID(PAGEID_TIMER, 0);
    GUI_DrawScreen();
    EXPECT_FALSE(on_screen("Reset sw"));
    press(DOWN);
    press(RIGHT);
    const u8 throttle = Model.timer[0].src;
    // Any of the first three channels is accepted as the throttle. The number found is kept and
    // compared below, where a second Right must stay on it and Left must return to no source.
    EXPECT_GE(throttle, SRC_FIRST_CHANNEL);
    EXPECT_LT(throttle, SRC_FIRST_CHANNEL + 3);
    press(RIGHT);
    EXPECT_EQ(Model.timer[0].src, throttle);
    press(LEFT);
    EXPECT_EQ(Model.timer[0].src, 0);
}

TEST_F(TimerPages, PermanentResetAsksFirst)
{
    Model.timer[1].type = TIMER_PERMANENT;
    // 10800000 + 1500000 + 45000 = 12345000 ms, shown as 03:25:45.
    Model.timer[1].val = 3 * 3600000 + 25 * 60000 + 45000;
    TIMER_Init();
    PAGE_ChangeByID(PAGEID_TIMER, 0);
    // Timer1 is a stopwatch here, so its lines are type, switch and reset switch, and the third
    // Down leaves its block.
    press(DOWN);
    press(DOWN);
    press(DOWN);  // the next block: Timer2's type
    press(DOWN);
    press(DOWN);  // its "Reset" button
    GUI_RefreshScreen();
    ASSERT_TRUE(on_screen("Timer2")) << tp::screen_text();
    EXPECT_TRUE(on_screen("03:25:45"));
    // Exit has to come first: it must leave the total untouched, while Enter clears it and would
    // leave nothing to compare.
    for (u32 answer : {EXIT, ENTER}) {
        press(ENTER);
        ASSERT_TRUE(GUI_IsModal());
        GUI_RefreshScreen();
        EXPECT_TRUE(on_screen("permanent timer 2?")) << tp::screen_text();
        if (answer == ENTER)
            press(UP);  // from "Cancel" to "Ok"
        press(answer);
        EXPECT_FALSE(GUI_IsModal());
        GUI_RefreshScreen();
        if (answer == EXIT) {
            EXPECT_EQ(Model.timer[1].val, 3u * 3600000 + 25 * 60000 + 45000);
            EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER) << "Exit answers the dialog, not the page";
        } else {
            // The stored total and the running value are separate, so both are checked for zero.
            EXPECT_EQ(Model.timer[1].val, 0u);
            EXPECT_EQ(TIMER_GetValue(1), 0);
            EXPECT_TRUE(on_screen("00:00")) << tp::screen_text();
        }
    }
}

TEST_F(TimerPages, RunningPermanentTotalIsShownLive)
{
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 59000;
    TIMER_Init();
    // Timer1 has no switch source, so it is started by hand.
    TIMER_StartStop(0);
    PAGE_ChangeByID(PAGEID_TIMER, 0);
    GUI_DrawScreen();
    EXPECT_TRUE(on_screen("00:59"));
    // Eleven ticks add about 1.1 s to 59 s, just enough to cross the minute. The new text has to
    // come from the ticks, as the page is not opened again.
    for (int i = 0; i < 11; i++)
        tick();
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("01:00")) << tp::screen_text();
}

// ---- set permanent timer ----

class SetTimerPage : public TimerPages {
  protected:
    // The value must be in the model before TIMER_Init and the push, so that timer and page both
    // start from it. Index 2 is shown to the user as timer 3.
    void open(u32 value)
    {
        Model.timer[2].type = TIMER_PERMANENT;
        Model.timer[2].val = value;
        TIMER_Init();
        PAGE_PushByID(PAGEID_SETTIMER, 2);
        GUI_DrawScreen();
    }
};

TEST_F(SetTimerPage, AddBeyondOneHundredHoursGivesZero)
{
    // 99:30 plus the 2 hours entered below makes 101:30, past the limit, so the result is zero
    // instead of a wrapped remainder.
    open(99 * 3600000u + 30 * 60000u);
    EXPECT_EQ(tp::screen_row(0), "Set permanent timer 3");
    EXPECT_TRUE(on_screen("99:30:00"));
    EXPECT_TRUE(on_screen("Hour"));
    EXPECT_TRUE(on_screen("Add"));
    press(DOWN);   // the amount
    press(RIGHT);
    press(RIGHT);
    press(DOWN);   // Set/Add
    press(ENTER);
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("02:00:00"));
    EXPECT_EQ(PAGE_State<permtimer_page>().t.newvalue, 0u);
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    EXPECT_EQ(Model.timer[2].val, 0u);
    EXPECT_EQ(TIMER_GetValue(2), 0);
}

TEST_F(SetTimerPage, SetReplacesAndLeavingWithoutPressKeepsTheOldValue)
{
    open(5000);
    press(EXIT);
    EXPECT_EQ(Model.timer[2].val, 5000u);

    // A running timer is not set back to where it stood when the page opened.
    open(5000);
    TIMER_StartStop(2);
    for (int i = 0; i < 30; i++)
        tick();
    press(EXIT);
    EXPECT_GE(TIMER_GetValue(2), 8000);
    EXPECT_EQ(Model.timer[2].val, (u32)TIMER_GetValue(2));
    // Stops the timer again; the exact comparisons at the end leave no room for one that is still
    // counting.
    TIMER_StartStop(2);

    open(5000);
    press(LEFT);   // unit: minute
    press(DOWN);
    press(RIGHT, 550);  // 10 minutes
    press(RIGHT);       // 11
    press(UP);
    press(LEFT);   // unit: second; the minutes stay entered
    press(DOWN);
    press(RIGHT);
    press(DOWN);
    // The button starts as "Add", which would give 5 s + 11:01 = 11:06. Only "Set" gives the 11:01
    // expected below.
    press(LEFT);   // "Set"
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("Set"));
    press(ENTER);
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("11:01")) << tp::screen_text();
    press(EXIT);
    EXPECT_EQ(Model.timer[2].val, 11u * 60000 + 1000);
    EXPECT_EQ(TIMER_GetValue(2), (s32)(11 * 60000 + 1000));
}

TEST_F(SetTimerPage, OpenedFromTheTimerBlock)
{
    Model.timer[0].type = TIMER_PERMANENT;
    PAGE_ChangeByID(PAGEID_TIMER, 0);
    // A permanent timer has no reset switch or start line, so three steps lead from type through
    // switch and "Reset" to "Set to".
    press(DOWN);
    press(DOWN);
    press(DOWN);  // "Set to"
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SETTIMER);
    EXPECT_EQ(PAGE_State<permtimer_page>().t.index, 0);
}

}  // namespace
}  // namespace pagetest
