// Model timers: each type, the count-down warnings and alarms, resets, the value text
// and the inactivity alarm.
#include "fixture.h"
#include "protocol/interface.h"
#include "timer.h"

#include <climits>
#include <vector>

namespace {

std::vector<std::pair<Music, s32>> played;  // tune, and the watched timer's value before the step
unsigned watched;

// Takes the place of MUSIC_Play. It is called from within TIMER_Update() before the new value is
// stored, which is why the tune for reaching 30 s is recorded with 30100.
void record(enum Music m) { played.push_back({m, TIMER_GetValue(watched)}); }

// Catches the tunes through the TIMER_PlayMusic hook, so tests can check which one sounded and
// when. The hook is global, so TearDown() has to put the real player back.
class Timers : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        // The list is global and would otherwise still hold the tunes of the test before.
        played.clear();
        watched = 0;
        TIMER_PlayMusic = record;
        TIMER_Init();
    }
    void TearDown() override { TIMER_PlayMusic = MUSIC_Play; }
    // Advances in 100 ms housekeeping steps, as the event loop does.
    static void run(u32 ms)
    {
        // Time is rounded up to whole steps: 250 ms would advance the clock by 300.
        for (u32 t = 0; t < ms; t += 100) {
            tp::advance_ms(100);
            TIMER_Update();
        }
    }
    // Moves the inputs into raw as a pass does.
    static void inputs() { MIXER_UpdateRawInputs(); }
};

}  // namespace

TEST_F(Timers, CountDownWarningsAndAlarms)
{
    watched = 2;
    Model.timer[2].type = TIMER_COUNTDOWN;
    Model.timer[2].timer = 60;
    TIMER_Reset(2);
    EXPECT_EQ(TIMER_GetValue(2), 60000);
    TIMER_StartStop(2);
    run(100000);
    EXPECT_EQ(TIMER_GetValue(2), -40000);
    // Warnings come as the timer reaches 30, 20 and 10 s, none at 50 or 40. The alarm sounds on
    // the step from 0 to -100 and then each time another 10 s have passed, as on the step from
    // -9900 to -10000. The tune goes with the timer: ALARM3 for index 2, ALARM1 for index 0.
    const std::vector<std::pair<Music, s32>> expected = {
        {MUSIC_TIMER_WARNING, 30100}, {MUSIC_TIMER_WARNING, 20100}, {MUSIC_TIMER_WARNING, 10100},
        {MUSIC_ALARM3, 0},            {MUSIC_ALARM3, -9900},        {MUSIC_ALARM3, -19900},
        {MUSIC_ALARM3, -29900},       {MUSIC_ALARM3, -39900},
    };
    EXPECT_EQ(played, expected);
}

// An interval of 0 turns off the warnings and the repeats, but not the alarm itself: 25 s past
// zero it has still sounded only once.
TEST_F(Timers, CountDownWithoutIntervalsOnlyAlarmsAtZero)
{
    Transmitter.countdown_timer_settings.prealert_interval = 0;
    Transmitter.countdown_timer_settings.timeup_interval = 0;
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 5;
    TIMER_Reset(0);
    TIMER_StartStop(0);
    run(30000);
    EXPECT_EQ(played, (std::vector<std::pair<Music, s32>>{{MUSIC_ALARM1, 0}}));
}

TEST_F(Timers, StopwatchRunsWhileItsSwitchIsOn)
{
    Model.timer[1].src = INP_GEAR0;
    Model.timer[1].resetsrc = INP_MIX0;
    tp::set_raw_input(INP_MIX0, -10000);
    tp::set_raw_input(INP_GEAR0, 10000);
    inputs();
    // The update that first sees the switch on only starts the timer and counts no time, so it is
    // made without advancing the clock. Otherwise the run below would come out one step short.
    TIMER_Update();  // turns on here
    run(1000);
    EXPECT_EQ(TIMER_GetValue(1), 1000);
    tp::set_raw_input(INP_GEAR0, -10000);
    inputs();
    run(500);
    EXPECT_EQ(TIMER_GetValue(1), 1000);
    tp::set_raw_input(INP_GEAR0, 10000);
    inputs();
    TIMER_Update();
    run(300);
    EXPECT_EQ(TIMER_GetValue(1), 1300);  // goes on from where it stopped
    tp::set_raw_input(INP_MIX0, 10000);
    inputs();
    // Reset wins over the running switch: GEAR0 is still on, yet the value is 0.
    run(100);
    EXPECT_EQ(TIMER_GetValue(1), 0);
}

TEST_F(Timers, ManualStartStopAndInvertedSource)
{
    // Without a source, each call toggles the timer, so only the first 700 ms count.
    TIMER_StartStop(0);
    run(700);
    TIMER_StartStop(0);
    run(700);
    EXPECT_EQ(TIMER_GetValue(0), 700);

    Model.timer[3].src = 0x80 | INP_THROTTLE;  // runs unless the throttle is at the top
    tp::set_raw_input(3, 10000);
    inputs();
    run(500);
    EXPECT_EQ(TIMER_GetValue(3), 0);
    tp::set_raw_input(3, -10000);
    inputs();
    TIMER_Update();
    run(400);
    EXPECT_EQ(TIMER_GetValue(3), 400);
}

// The rate is the size of the source value, sign ignored and capped at 10000: 5000 takes 500 ms
// off in one second, 12000 takes 1000. At 99 a 100 ms step is worth 0.99 ms, and such fractions do
// not add up over the ten steps.
TEST_F(Timers, ProportionalRate)
{
    struct Case {
        u8 src;
        s32 value;
        s32 after_1s;
    } cases[] = {
        {INP_THROTTLE, 5000, 59500},  // half speed
        {INP_THROTTLE, -5000, 59500},
        {23, 12000, 59000},  // above 100 % still full speed
        {INP_THROTTLE, 99, 60000},
        {0, 0, 60000},  // no source: no rate
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        Model.timer[0].type = TIMER_COUNTDOWN_PROP;
        Model.timer[0].timer = 60;
        Model.timer[0].src = c.src;
        raw[INP_THROTTLE] = c.src == INP_THROTTLE ? c.value : 0;
        raw[23] = c.src == 23 ? c.value : 0;
        TIMER_Reset(0);
        TIMER_StartStop(0);  // ignored: proportional timers run from their reset
        run(1000);
        EXPECT_EQ(TIMER_GetValue(0), c.after_1s);
    }
    Model.timer[0].type = TIMER_STOPWATCH_PROP;
    Model.timer[0].src = INP_THROTTLE;
    raw[INP_THROTTLE] = 2500;
    TIMER_Reset(0);
    // The same rate counting up: a quarter of 2000 ms.
    run(2000);
    EXPECT_EQ(TIMER_GetValue(0), 500);
}

TEST_F(Timers, PermanentTimerKeepsItsValueInTheModelAndWraps)
{
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 359999000;
    // For a permanent timer a reset loads the value saved in the model instead of clearing it.
    TIMER_Reset(0);
    EXPECT_EQ(TIMER_GetValue(0), 359999000);
    TIMER_StartStop(0);
    run(800);
    EXPECT_EQ(TIMER_GetValue(0), 359999800);
    EXPECT_EQ(Model.timer[0].val, 359999800u);
    // The next step would give 359999900, just short of 100 hours; the timer starts over at 0 and
    // keeps running.
    run(100);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(Model.timer[0].val, 0u);

    TIMER_SetValue(0, 5000);
    EXPECT_EQ(TIMER_GetValue(0), 5000);
    run(100);
    EXPECT_EQ(Model.timer[0].val, 5100u);
    Model.timer[1].type = TIMER_STOPWATCH;
    // Setting a value works for permanent timers only; a stopwatch ignores it.
    TIMER_SetValue(1, 5000);
    EXPECT_EQ(TIMER_GetValue(1), 0);
}

TEST_F(Timers, ResetValues)
{
    const std::pair<TimerType, s32> cases[] = {
        {TIMER_STOPWATCH, 0}, {TIMER_STOPWATCH_PROP, 0}, {TIMER_COUNTDOWN, 90000},
        {TIMER_COUNTDOWN_PROP, 90000}, {TIMER_PERMANENT, 1234},
    };
    for (const auto &[type, value] : cases) {
        Model.timer[2].type = type;
        Model.timer[2].timer = 90;
        Model.timer[2].val = 1234;
        TIMER_Reset(2);
        EXPECT_EQ(TIMER_GetValue(2), value) << type;
    }
}

TEST_F(Timers, TextAndNames)
{
    // Milliseconds are cut off towards zero, so 59999 is still 00:59, and -999 keeps its sign as
    // -00:00. Hours appear from 3600000 on. INT_MIN has no positive counterpart in 32 bits, so its
    // size can't be found by plain negation.
    const std::pair<s32, const char *> cases[] = {
        {-5000, "-00:05"},       {3723000, "01:02:03"}, {59999, "00:59"},       {0, "00:00"},
        {-999, "-00:00"},        {3599999, "59:59"},    {3600000, "01:00:00"}, {360000000, "100:00:00"},
        {INT_MIN, "-596:31:23"},
    };
    char buf[32];
    for (const auto &[ms, text] : cases)
        EXPECT_STREQ(TIMER_SetString(buf, ms), text) << ms;
    EXPECT_STREQ(TIMER_Name(buf, 0), "Timer1");
    EXPECT_STREQ(TIMER_Name(buf, 3), "Timer4");
}

TEST_F(Timers, InactivityAlarm)
{
    Transmitter.mode = MODE_2;
    Transmitter.power_alarm = 1;
    tp::set_raw_input(2, -10000);  // throttle (left vertical) at the bottom is idle too
    std::vector<u32> at;
    const u32 start = tp::now_ms();
    for (u32 t = 0; t < 65000; t += 100) {
        tp::advance_ms(100);
        const size_t before = played.size();
        TIMER_Update();
        if (played.size() != before) {
            EXPECT_EQ(played.back().first, MUSIC_SHUTDOWN);
            at.push_back(tp::now_ms() - start);
        }
    }
    // One minute of idling, then a repeat every 2 s: alarms near 60, 62 and 64 s fit into the 65
    // s.
    ASSERT_EQ(at.size(), 3u);
    EXPECT_GT(at[0], 60000u);
    EXPECT_LE(at[0], 60200u);
    EXPECT_NEAR((double)(at[1] - at[0]), 2000, 100);
    EXPECT_NEAR((double)(at[2] - at[1]), 2000, 100);

    // Any movement puts the alarm a whole period off.
    const auto quiet_for = [&](u32 ms) {
        // Time used up here carries over to the next call: 59500 without a tune and then 1000 more
        // cross the 60 s limit.
        const size_t before = played.size();
        run(ms);
        return played.size() == before;
    };
    tp::set_raw_input(1, 1000);
    TIMER_Update();
    tp::set_raw_input(1, 0);
    EXPECT_TRUE(quiet_for(59500));
    EXPECT_FALSE(quiet_for(1000));
    tp::set_raw_input(2, -9000);  // the throttle moved by 1000
    TIMER_Update();
    EXPECT_TRUE(quiet_for(59500));
    // By now 59500 ms have passed, so the alarm would be due within these 5 s if a held button did
    // not count as activity.
    tp::set_buttons(1);
    EXPECT_TRUE(quiet_for(5000));
    tp::set_buttons(0);
    // One less than the 1000 that counted as movement above. The idle time runs on from the
    // button's release, so 50000 stays quiet and 11000 more brings the alarm.
    tp::set_raw_input(3, 999);  // small stick offsets still count as idle
    EXPECT_TRUE(quiet_for(50000));
    EXPECT_FALSE(quiet_for(11000));
    Transmitter.power_alarm = 0;
}

TEST_F(Timers, NothingAdvancesWhileTheProtocolWaitsForSafety)
{
    Model.protocol = PROTOCOL_NONE;
    Model.safety[INP_AILERON] = SAFE_MIN;  // the aileron stick is centred: not safe
    Model.timer[1].type = TIMER_COUNTDOWN;
    Model.timer[1].timer = 10;
    TIMER_Reset(1);
    TIMER_StartStop(0);
    TIMER_StartStop(1);
    run(300);
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    // The updates made while waiting must not use up the elapsed time: the single update after the
    // forced start adds the whole 1000 ms at once, taking 300 to 1300 and 9700 to 8700.
    run(1000);
    EXPECT_EQ(TIMER_GetValue(0), 300);
    EXPECT_EQ(TIMER_GetValue(1), 9700);
    PROTOCOL_Init(1);  // started anyway: the waiting time is counted
    ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    TIMER_Update();
    EXPECT_EQ(TIMER_GetValue(0), 1300);
    EXPECT_EQ(TIMER_GetValue(1), 8700);
    PROTOCOL_DeInit();
}
