// The millisecond clock's slots and protocol timer, driven by the virtual clock.
#include "common.h"
#include "test_platform.h"
#include "emu.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct ClockTest : ::testing::Test {
    void SetUp() override
    {
        tp::reset();
        CLOCK_StopTimer();
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        priority_ready = 0;
        calls.clear();
    }
    static std::vector<u32> calls;
};
std::vector<u32> ClockTest::calls;

// Counts how often a slot's bit was raised over n ticks.
int count_bits(u32 ticks, u8 bit)
{
    int n = 0;
    for (u32 i = 0; i < ticks; i++) {
        priority_ready = 0;
        tp::advance_ms(1);
        if (priority_ready & bit)
            n++;
    }
    return n;
}

u16 zero_cb()
{
    ClockTest::calls.push_back(tp::now_ms());
    return 0;
}
u16 every3_cb()
{
    ClockTest::calls.push_back(tp::now_ms());
    return 3;
}
u16 other_cb()
{
    ClockTest::calls.push_back(100000 + tp::now_ms());
    return 1;
}

}  // namespace

TEST_F(ClockTest, SlotsRunAtTheirPeriods)
{
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    EXPECT_EQ(count_bits(1000, 1 << MEDIUM_PRIORITY), 200);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    EXPECT_EQ(count_bits(1000, 1 << LOW_PRIORITY), 10);
}

TEST_F(ClockTest, FirstDeadlineIsTheGivenDelay)
{
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    tp::advance_ms(99);
    EXPECT_FALSE(priority_ready & (1 << LOW_PRIORITY));
    tp::advance_ms(1);
    EXPECT_TRUE(priority_ready & (1 << LOW_PRIORITY));
}

TEST_F(ClockTest, StallCatchesUpOneRunPerTickWithoutLosingPeriods)
{
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    tp::advance_ms(5);
    // The main thread stalls the clock for 50 ms: ten periods are due at once.
    tp::set_time_ms(tp::now_ms() + 50);
    EXPECT_EQ(count_bits(1, 1 << MEDIUM_PRIORITY), 1);
    // Then one run per tick until caught up, and all 10 + 2 periods of the next 10 ms are served.
    EXPECT_EQ(count_bits(11, 1 << MEDIUM_PRIORITY), 11);
    EXPECT_EQ(count_bits(20, 1 << MEDIUM_PRIORITY), 4);
}

TEST_F(ClockTest, ProtocolTimerDelays)
{
    const u32 t0 = tp::now_ms();
    CLOCK_StartTimer(10, every3_cb);
    tp::advance_ms(19);
    EXPECT_EQ(calls, (std::vector<u32>{t0 + 10, t0 + 13, t0 + 16, t0 + 19}));
}

TEST_F(ClockTest, CallbackReturningZeroRunsEveryTick)
{
    const u32 t0 = tp::now_ms();
    CLOCK_StartTimer(2, zero_cb);
    tp::advance_ms(4);
    EXPECT_EQ(calls, (std::vector<u32>{t0 + 2, t0 + 3, t0 + 4}));
}

TEST_F(ClockTest, RestartedTimerRunsOnlyTheNewCallback)
{
    CLOCK_StartTimer(1, zero_cb);
    tp::advance_ms(2);
    CLOCK_StopTimer();
    tp::advance_ms(5);
    EXPECT_EQ(calls.size(), 2u);
    calls.clear();
    CLOCK_StartTimer(1, other_cb);
    tp::advance_ms(3);
    ASSERT_EQ(calls.size(), 3u);
    for (u32 c : calls)
        EXPECT_GE(c, 100000u);
}

TEST_F(ClockTest, DeadlinesSurviveTheCounterWrap)
{
    tp::set_time_ms(0xFFFFFFF0u);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    EXPECT_EQ(count_bits(40, 1 << MEDIUM_PRIORITY), 8);
    const u32 t0 = tp::now_ms();
    tp::set_time_ms(0xFFFFFFFEu);
    CLOCK_StartTimer(5, every3_cb);
    tp::advance_ms(9);
    EXPECT_EQ(calls, (std::vector<u32>{3u, 6u}));
    (void)t0;
}

TEST_F(ClockTest, RealTimeClockCountsSeconds)
{
    RTC_Init();
    tp::set_host_seconds(1325376000u + 500);
    EXPECT_EQ(RTC_GetValue(), 500u);
    RTC_SetValue(12345);
    tp::advance_ms(1000);
    EXPECT_EQ(RTC_GetValue(), 12346u);
}

void EventLoop();

TEST_F(ClockTest, SlowMainContextStillGetsMixerTicksAndOneHousekeepingRun)
{
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    // The main loop is busy for 350 ms: the mixer slot still runs every 5 ms meanwhile.
    int mixer_runs = 0;
    for (int i = 0; i < 350; i++) {
        PRIORITY_Clear(1 << MEDIUM_PRIORITY);
        tp::advance_ms(1);
        if (priority_ready & (1 << MEDIUM_PRIORITY))
            mixer_runs++;
    }
    EXPECT_EQ(mixer_runs, 70);
    // Three housekeeping periods passed, but one pass runs the housekeeping once: the
    // refresh at its end shows the screen, and the next pass (same tick) does not.
    ASSERT_TRUE(priority_ready & (1 << LOW_PRIORITY));
    emu_screen_changed = true;
    EventLoop();
    EXPECT_FALSE(priority_ready & (1 << LOW_PRIORITY));
    EXPECT_FALSE(emu_screen_changed);
    emu_screen_changed = true;
    EventLoop();
    EXPECT_TRUE(emu_screen_changed);
    tp::advance_ms(50);
    EXPECT_TRUE(priority_ready & (1 << LOW_PRIORITY));
}
