// Model timers, advanced by the event loop every 100 ms, and the inactivity alarm.
#include "timer.h"
#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"

// Advances the model timers by the milliseconds elapsed since each one last ran, and plays their
// warnings through this replaceable pointer. TIMER_Reset gives a timer its starting value and
// running state from the model; TIMER_Update then samples the sources, starts or stops timers,
// adds or subtracts the elapsed time and handles reset sources. Values are held in milliseconds,
// and the entry in last_time counts just while its timer runs. TIMER_Power is a separate idle
// check that TIMER_Update calls when it is configured.
void (*TIMER_PlayMusic)(enum Music music) = MUSIC_Play;

namespace {

// 100 hours are 360000000 ms; the limit lies 101 ms below, so the hours shown by TIMER_SetString
// stay at two digits.
constexpr s32 PERMANENT_WRAP = 359999899;  // just under 100 hours

u8 timer_state[TIMER_COUNT];
s32 timer_val[TIMER_COUNT];
s32 last_time[TIMER_COUNT];

u32 power_timer;     // when the inactivity alarm is due, 0 = not set yet
u32 power_throttle;  // last absolute throttle reading

bool is_prop(TimerType t) { return t == TIMER_STOPWATCH_PROP || t == TIMER_COUNTDOWN_PROP; }
bool is_countdown(TimerType t) { return t == TIMER_COUNTDOWN || t == TIMER_COUNTDOWN_PROP; }

s32 source_value(u8 src)
{
    const s32 v = MIXER_GetSourceVal(SRC_NUM(src), APPLY_SAFETY);
    return (src & SRC_INVERT) ? -v : v;
}

s32 abs32(s32 v) { return v < 0 ? -v : v; }

// old is the value before delta is subtracted. A mark w sounds when old > w >= old - delta, so one
// reached exactly sounds in that step and not again in the next.
void countdown_alarms(unsigned i, s32 old, s32 delta)
{
    const CountDownTimerSettings &cfg = Transmitter.countdown_timer_settings;
    const s32 interval = cfg.prealert_interval;
    if (cfg.prealert_time && interval && old > interval && (s64)old < (s64)cfg.prealert_time + 1000) {
        // With interval 10000, old 20050 and delta 100, w is 20000 and lies within 20050..19950,
        // so the warning plays.
        const s32 w = old / interval * interval;
        if (old > w && w >= old - delta)
            TIMER_PlayMusic(MUSIC_TIMER_WARNING);
    }
    const s32 every = cfg.timeup_interval;
    if (old < 0 && every) {
        // Division truncates toward zero, so one interval is taken off first to get the next lower
        // multiple: old -9950 with every 10000 gives -10000.
        const s32 w = (old - every) / every * every;
        if (old > w && w >= old - delta)
            TIMER_PlayMusic((Music)(MUSIC_ALARM1 + i));
    }
    if (old >= 0 && old < delta)
        TIMER_PlayMusic((Music)(MUSIC_ALARM1 + i));
}

}  // namespace

void TIMER_Init()
{
    for (unsigned i = 0; i < TIMER_COUNT; i++)
        TIMER_Reset(i);
}

void TIMER_Reset(unsigned i)
{
    if (i >= TIMER_COUNT)
        return;
    const Timer &t = Model.timer[i];
    if (is_prop(t.type)) {
        timer_state[i] = 1;
        last_time[i] = (s32)CLOCK_getms();
    } else {
        timer_state[i] = 0;
    }
    if (is_countdown(t.type))
        timer_val[i] = t.timer * 1000;
    else if (t.type == TIMER_PERMANENT)
        timer_val[i] = (s32)t.val;
    else
        timer_val[i] = 0;
}

void TIMER_StartStop(unsigned i)
{
    if (i >= TIMER_COUNT || is_prop(Model.timer[i].type))
        return;
    timer_state[i] = !timer_state[i];
    if (timer_state[i])
        last_time[i] = (s32)CLOCK_getms();
}

s32 TIMER_GetValue(unsigned i) { return i < TIMER_COUNT ? timer_val[i] : 0; }

void TIMER_SetValue(unsigned i, s32 value)
{
    if (i < TIMER_COUNT && Model.timer[i].type == TIMER_PERMANENT)
        timer_val[i] = value;
}

void TIMER_Update()
{
    if (PROTOCOL_WaitingForSafe())
        return;
    if (Transmitter.power_alarm)
        TIMER_Power();
    const s32 now = (s32)CLOCK_getms();
    for (unsigned i = 0; i < TIMER_COUNT; i++) {
        Timer &t = Model.timer[i];
        u32 rate = 0;
        if (t.src) {
            const s32 v = source_value(t.src);
            if (is_prop(t.type)) {
                // Proportional timers run at the size of the deflection: a reading of 5000 or
                // -5000 gives 50 percent, so 100 ms count as 50.
                rate = (u32)abs32(v) / 100;
                if (rate > 100)
                    rate = 100;
            } else {
                const u8 on = v > -9000;
                if (on != timer_state[i]) {
                    timer_state[i] = on;
                    // Without a new starting point the time spent stopped would be counted too.
                    if (on)
                        last_time[i] = now;
                }
            }
        }
        if (timer_state[i]) {
            s32 delta = now - last_time[i];
            if (is_prop(t.type))
                delta = (s32)((u32)delta * rate / 100);
            switch (t.type) {
            case TIMER_PERMANENT:
                timer_val[i] += delta;
                if (timer_val[i] > PERMANENT_WRAP)
                    timer_val[i] = 0;
                // Mirrors the total into the model record, from which TIMER_Reset restores it.
                t.val = (u32)timer_val[i];
                break;
            case TIMER_STOPWATCH:
            case TIMER_STOPWATCH_PROP:
                timer_val[i] += delta;
                break;
            case TIMER_COUNTDOWN:
            case TIMER_COUNTDOWN_PROP:
                countdown_alarms(i, timer_val[i], delta);
                timer_val[i] -= delta;
                break;
            default:
                break;
            }
            last_time[i] = now;
        }
        if (t.resetsrc && source_value(t.resetsrc) > -9000)
            TIMER_Reset(i);
    }
}

void TIMER_Power()
{
    const u32 now = CLOCK_getms();
    const u32 period = Transmitter.power_alarm * 60000u;
    const bool thr_left = Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4;
    const int thr_input = thr_left ? INP_ELEVATOR : INP_THROTTLE;  // physical 2 or 3
    const int other_input = thr_left ? INP_THROTTLE : INP_ELEVATOR;
    // The first call arms the alarm; otherwise 0 would look like a time already passed.
    if (power_timer == 0)
        power_timer = now + period;
    const u32 throttle = (u32)abs32(CHAN_ReadInput(thr_input));
    // Throttle is compared with its last reading, since it may rest anywhere; the other sticks
    // must be near centre.
    const u32 moved = throttle > power_throttle ? throttle - power_throttle : power_throttle - throttle;
    const bool idle = abs32(CHAN_ReadInput(other_input)) <= 999 && abs32(CHAN_ReadInput(INP_AILERON)) <= 999 &&
                      abs32(CHAN_ReadInput(INP_RUDDER)) <= 999 && moved <= 999 && ScanButtons() == 0;
    if (!idle) {
        // The signed difference keeps the comparison right when the millisecond clock wraps.
        power_timer = now + period;
    } else if ((s32)(now - power_timer) > 0) {
        // Repeats every two seconds or so until something moves.
        power_timer = now + 2000;
        TIMER_PlayMusic(MUSIC_SHUTDOWN);
    }
    power_throttle = throttle;
}

const char *TIMER_SetString(char *str, s32 time)
{
    const char *sign = time < 0 ? "-" : "";
    // Negating as unsigned also works for the lowest s32. For -3661000 the result is 1 hour and 61
    // seconds, shown as -01:01:01.
    const u32 ms = time < 0 ? 0u - (u32)time : (u32)time;
    const u32 hours = ms / 3600000;
    const u32 seconds = ms / 1000 - hours * 3600;
    const int min = (int)(seconds / 60);
    const int sec = (int)(seconds % 60);
    if (hours)
        tfp_sprintf(str, "%s%02d:%02d:%02d", sign, (int)hours, min, sec);
    else
        tfp_sprintf(str, "%s%02d:%02d", sign, min, sec);
    return str;
}

const char *TIMER_Name(char *str, unsigned i)
{
    tfp_sprintf(str, "%s%d", "Timer", (int)(i + 1));
    return str;
}
