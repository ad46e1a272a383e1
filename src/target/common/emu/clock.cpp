// The millisecond clock's slots and protocol timer, served by ALARMhandler on every tick.
// The tick source (a host thread or the tests' virtual clock) calls ALARMhandler.
#include "emu.h"
#include "music.h"

namespace {

volatile u32 msec_cbtime[NUM_MSEC_CALLBACKS];
volatile u8 timer_enable;
u16 (*volatile timer_callback)(void);

inline bool reached(u32 now, u32 deadline) { return (s32)(now - deadline) >= 0; }

}  // namespace

extern "C" void CLOCK_SetMsecCallback(int cb, u32 msec)
{
    if (cb < 0 || cb >= LAST_PRIORITY)
        return;
    msec_cbtime[cb] = CLOCK_getms() + msec;
    timer_enable = timer_enable | (u8)(1 << cb);
}

extern "C" void CLOCK_ClearMsecCallback(int cb)
{
    if (cb < 0 || cb >= LAST_PRIORITY)
        return;
    timer_enable = timer_enable & (u8)~(1 << cb);
}

extern "C" void CLOCK_StartTimer(unsigned us, u16 (*cb)(void))
{
    timer_enable = timer_enable & (u8)~(1 << TIMER_ENABLE);
    timer_callback = cb;
    msec_cbtime[TIMER_ENABLE] = CLOCK_getms() + us;
    timer_enable = timer_enable | (u8)(1 << TIMER_ENABLE);
}

extern "C" void CLOCK_StopTimer(void) { timer_enable = timer_enable & (u8)~(1 << TIMER_ENABLE); }

extern "C" void ALARMhandler(void)
{
    // Tunes asked for from here are only posted; the main loop plays them.
    MUSIC_SetClockContext(1);
    const u32 now = CLOCK_getms();
    if (timer_callback && (timer_enable & (1 << TIMER_ENABLE)) && reached(now, msec_cbtime[TIMER_ENABLE])) {
        const u16 next = timer_callback();
        if (next)
            msec_cbtime[TIMER_ENABLE] = msec_cbtime[TIMER_ENABLE] + next;
    }
    if ((timer_enable & (1 << MEDIUM_PRIORITY)) && reached(now, msec_cbtime[MEDIUM_PRIORITY])) {
        medium_priority_cb();
        PRIORITY_Set(1 << MEDIUM_PRIORITY);
        msec_cbtime[MEDIUM_PRIORITY] = msec_cbtime[MEDIUM_PRIORITY] + 5;
    }
    if ((timer_enable & (1 << LOW_PRIORITY)) && reached(now, msec_cbtime[LOW_PRIORITY])) {
        PRIORITY_Set(1 << LOW_PRIORITY);
        msec_cbtime[LOW_PRIORITY] = msec_cbtime[LOW_PRIORITY] + 100;
    }
    MUSIC_SetClockContext(0);
}

extern "C" void CLOCK_StartWatchdog(void) {}

extern "C" void CLOCK_ResetWatchdog(void)
{
    // The first kick after the window exists places the sticks: by then the stick mode is known.
    if (gui.init) {
        gui.init = 0;
        set_stick_positions();
    }
}

// Real-time clock: seconds since 2012-01-01 00:00:00 UTC.
namespace {
long rtc_delta;
}

extern "C" void RTC_Init(void) { rtc_delta = 1325376000L; }
extern "C" u32 RTC_GetValue(void) { return (u32)((long)EMU_HostSeconds() - rtc_delta); }
extern "C" void RTC_SetValue(u32 value) { rtc_delta = (long)EMU_HostSeconds() - (long)value; }
