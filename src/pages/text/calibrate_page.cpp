// Stick calibration: centre, then the travel of every analog input, in a loop of its own
// that keeps the buttons and the screen alive while the mixer runs on in the clock.
// Exit before the end restores the calibration there was.
#include "pages/text/tx_config_page.h"

#include "battery.h"
#include "config/display.h"
#include "config/model.h"
#include "inputs.h"
#include "music.h"
#include "pages/text/pages.h"
#include "protocol/interface.h"
#include "screen/lcd.h"

#include <cstring>

namespace {

tx_configure_page &cp() { return PAGE_State<tx_configure_page>(); }
union tx_configure_obj &gui() { return PAGE_Objs<union tx_configure_obj>(); }

// The readings are signed; the records keep them in their 16-bit fields bit for bit, so
// the file holds (and gives back) the value that was measured.
s16 cal(u16 field) { return (s16)field; }
u16 store(s32 reading)
{
    const s32 v = reading < INT16_MIN ? INT16_MIN : reading > INT16_MAX ? INT16_MAX : reading;
    return (u16)(s16)v;
}

void show(const char *msg)
{
    static const struct LabelDesc plain = {0, LABEL_NO_BOX, 0xFFFF, 0, 0};
    PAGE_RemoveAllObjects();
    GUI_CreateLabelBox(&gui().msg, 1, 0, 0, 0, &plain, nullptr, nullptr, msg);
}

unsigned calibrate_buttons_cb(u32 buttons, unsigned flags, void *)
{
    const bool enter = buttons & CHAN_ButtonMask(BUT_ENTER);
    const bool exit = buttons & CHAN_ButtonMask(BUT_EXIT);
    if (!enter && !exit)
        return 0;
    if (!(flags & BUTTON_RELEASE))
        return 1;
    tx_configure_page &s = cp();
    switch (s.state) {
    case CALI_CENTER:
        if (exit) {
            s.state = CALI_EXIT;
            break;
        }
        // The travel starts at the centre and widens from there.
        for (int i = 0; i < CALIBRATION_COUNT; i++) {
            const u16 now = store(CHAN_ReadRawInput(i + 1));
            Transmitter.calibration[i] = {now, now, now};
        }
        show("Move sticks and knobs\nto max & min positions\nthen press ENT");
        s.state = CALI_MAXMIN;
        break;
    case CALI_MAXMIN:
        if (exit) {
            s.state = CALI_EXIT;
            break;
        }
        for (int i = 0; i < CALIBRATION_COUNT; i++) {
            const StickCalibration &c = Transmitter.calibration[i];
            tfp_printf("Input %d: Max: %d Min: %d Zero: %d\n", i + 1, cal(c.max), cal(c.min), cal(c.zero));
        }
        PAGE_RemoveAllObjects();
        LCD_Clear(0);
        show("Calibration done.\n \nPress ENT.");
        s.state = CALI_SUCCESS;
        break;
    case CALI_SUCCESS:
        s.state = CALI_SUCCESSEXIT;
        break;
    default: break;
    }
    return 1;
}

void widen(int i, s32 reading)
{
    StickCalibration &c = Transmitter.calibration[i];
    if (reading > cal(c.max))
        c.max = store(reading);
    if (reading < cal(c.min))
        c.min = store(reading);
}

// Powering off mid-way keeps the old calibration (a half-measured one would be saved), once
// "Calibration done." shows the new one; then it saves as the event loop does.
[[noreturn]] void power_off()
{
    PAGE_CalibTest();
    if (!(BATTERY_Check() & BATTERY_CRITICAL)) {
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
    PWR_Shutdown();
}

}  // namespace

void PAGE_CalibTest()
{
    tx_configure_page &s = cp();
    if (s.calibrate == CALIB_STICK && s.state < CALI_SUCCESS)
        memcpy(Transmitter.calibration, s.calibration, sizeof(Transmitter.calibration));
}

void PAGE_CalibInit(int page)
{
    (void)page;
    tx_configure_page &s = cp();
    s.calibrate = CALIB_STICK;
    s.state = CALI_CENTER;
    PROTOCOL_DeInit();
    PAGE_SetActionCB(calibrate_buttons_cb);
    show("Center all \nsticks and knobs\nthen press ENT");
    memcpy(s.calibration, Transmitter.calibration, sizeof(s.calibration));

    while (s.state != CALI_SUCCESSEXIT && s.state != CALI_EXIT) {
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch())
            power_off();
        if (priority_ready & (1 << MEDIUM_PRIORITY)) {
            BUTTON_Handler();
            PRIORITY_Clear(1 << MEDIUM_PRIORITY);
        }
        if (priority_ready & (1 << LOW_PRIORITY)) {
            GUI_RefreshScreen();
            PRIORITY_Clear((1 << MEDIUM_PRIORITY) | (1 << LOW_PRIORITY));
        }
        if (s.state == CALI_MAXMIN)
            for (int i = 0; i < CALIBRATION_COUNT; i++)
                widen(i, CHAN_ReadRawInput(i + 1));
        PWR_Sleep();
    }
    if (s.state == CALI_EXIT)
        memcpy(Transmitter.calibration, s.calibration, sizeof(Transmitter.calibration));
    s.calibrate = CALIB_NONE;
    PAGE_Pop();
}
