// Battery monitor. Both levels have 200 mV of hysteresis so that a voltage hovering at a
// threshold neither repeats the critical save nor restarts the alarm.
#include "battery.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "music.h"
#include "pages/text/pages.h"
#include "target.h"

namespace {

constexpr u32 HYSTERESIS_MV = 200;

u8 warned;                  // BATTERY_CRITICAL | BATTERY_LOW
u32 next_battery_warning;   // ms when the low-battery alarm sounds next
bool alarm_sounded;         // the alarm has sounded since the voltage went low

void check_low(u32 v, u32 now)
{
    if (v < Transmitter.batt_alarm && !(warned & BATTERY_LOW)) {
        warned |= BATTERY_LOW;
        next_battery_warning = now;
        alarm_sounded = false;
    } else if (v > Transmitter.batt_alarm + HYSTERESIS_MV) {
        warned &= ~BATTERY_LOW;
    }
    if (!(warned & BATTERY_LOW))
        return;
    // An interval of 0 ("Off") sounds the alarm once instead of on every pass.
    const u32 interval_ms = (u32)Transmitter.batt_warning_interval * 1000;
    if ((s32)(now - next_battery_warning) >= 0 && !(interval_ms == 0 && alarm_sounded)) {
        MUSIC_Play(MUSIC_BATT_ALARM);
        next_battery_warning = now + interval_ms;
        alarm_sounded = true;
    }
}

void check_critical(u32 v)
{
    if (v < Transmitter.batt_critical && !(warned & BATTERY_CRITICAL)) {
        // Save while the supply still holds, then keep a failing supply from
        // corrupting the stored configuration.
        PAGE_Test();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
        SPI_FlashBlockWriteEnable(0);
        warned |= BATTERY_CRITICAL;
        PAGE_ShowLowBattDialog();
    } else if (v > Transmitter.batt_critical + HYSTERESIS_MV && (warned & BATTERY_CRITICAL)) {
        warned &= ~BATTERY_CRITICAL;
        SPI_FlashBlockWriteEnable(1);
    }
}

}  // namespace

u8 BATTERY_Check()
{
    const u32 v = PWR_ReadVoltage();
    const u32 now = CLOCK_getms();
    check_low(v, now);
    check_critical(v);
    return warned;
}
