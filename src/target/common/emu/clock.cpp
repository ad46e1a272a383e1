// The millisecond clock's slots and protocol timer, served by ALARMhandler on every tick.
// The tick source (a host thread or the tests' virtual clock) calls ALARMhandler.
#include "emu.h"
#include "music.h"

namespace {

volatile u32 msec_cbtime[NUM_MSEC_CALLBACKS];
volatile u8 timer_enable;
u16 (*volatile timer_callback)(void);

inline bool reached(u32 now, u32 deadline) { return (s32)(now - deadline) >= 0; }

// Read by the tick source without stopping the main context, which may be arming a slot
// at the same moment: one load each, the worst outcome a decision one tick late.
inline u32 load(const volatile u32 &v) { return __atomic_load_n(&v, __ATOMIC_RELAXED); }
inline u8 load(const volatile u8 &v) { return __atomic_load_n(&v, __ATOMIC_RELAXED); }

struct EmuClockStats clock_stats;

}  // namespace

bool EMU_ClockWorkDue(u32 now)
{
    const u8 enabled = load(timer_enable);
    if ((enabled & (1 << TIMER_ENABLE)) && timer_callback && reached(now, load(msec_cbtime[TIMER_ENABLE])))
        return true;
    if ((enabled & (1 << MEDIUM_PRIORITY)) && reached(now, load(msec_cbtime[MEDIUM_PRIORITY])))
        return true;
    return (enabled & (1 << LOW_PRIORITY)) && reached(now, load(msec_cbtime[LOW_PRIORITY]));
}

u32 EMU_ClockNextDeadline(u32 now)
{
    u32 next = now + 100;  // nothing armed: look again a little later
    const u8 enabled = load(timer_enable);
    const auto earlier = [&](int slot) {
        const u32 d = load(msec_cbtime[slot]);
        if ((s32)(d - next) < 0)
            next = d;
    };
    if ((enabled & (1 << TIMER_ENABLE)) && timer_callback)
        earlier(TIMER_ENABLE);
    if (enabled & (1 << MEDIUM_PRIORITY))
        earlier(MEDIUM_PRIORITY);
    if (enabled & (1 << LOW_PRIORITY))
        earlier(LOW_PRIORITY);
    return next;
}

const struct EmuClockStats &EMU_ClockStats() { return clock_stats; }

extern "C" void CLOCK_SetMsecCallback(int cb, u32 msec)
{
    if (cb < 0 || cb >= LAST_PRIORITY)
        return;
    msec_cbtime[cb] = CLOCK_getms() + msec;
    timer_enable = timer_enable | (u8)(1 << cb);
    EMU_ClockArmed();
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
    EMU_ClockArmed();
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
        const u32 late = now - msec_cbtime[MEDIUM_PRIORITY];
        clock_stats.mixer_passes++;
        if (late >= 5)
            clock_stats.mixer_behind++;  // a whole period or more behind its deadline
        if (late > clock_stats.mixer_max_late_ms)
            clock_stats.mixer_max_late_ms = late;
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
