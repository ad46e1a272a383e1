// Start-up, the event loop and the clock's mixer slot.
#include "common.h"
#include "autodimmer.h"
#include "battery.h"
#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "pages/text/pages.h"
#include "protocol/interface.h"
#include "screen/lcd.h"
#include "telemetry.h"
#include "timer.h"

// Brings the transmitter up, loads its settings and then sleeps until the clock raises a flag in
// priority_ready. The mixer pass runs from the clock through medium_priority_cb, while EventLoop
// runs from main and handles the power switch, buttons and input changes, plus slower housekeeping
// when the low-priority flag is set. main starts the clock slots late, once the settings and the
// mixer state are ready for them.
void TOUCH_Handler() {}  // this transmitter has no touch screen

extern "C" void medium_priority_cb(void) { MIXER_CalcChannels(); }

// Acts on a change of the video source's state; the channel and picture settings are sent on the
// step from off to on.
void VIDEO_Update()
{
    static u8 video_enable = 0;
    const u8 enable = MIXER_SourceAsBoolean(Model.videosrc) ? 1 : 0;
    if (enable == video_enable)
        return;
    VIDEO_Enable(enable);
    video_enable = enable;
    if (enable) {
        VIDEO_SetChannel(Model.videoch);
        VIDEO_Contrast(Model.video_contrast);
        VIDEO_Brightness(Model.video_brightness);
    }
}

void Init()
{
    PWR_Init();
    CLOCK_Init();
    UART_Initialize();
    tfp_printf("Start\n");
    Initialize_ButtonMatrix();
    SPIFlash_Init();
    LCD_Init();
    CHAN_Init();
    SPITouch_Init();
    SOUND_Init();
    BACKLIGHT_Init();
    // Start-up level, held until main applies the stored backlight setting.
    BACKLIGHT_Brightness(1);
    AUTODIMMER_Init();
    SPI_FlashBlockWriteEnable(1);
    PPMin_TIM_Init();
}

void EventLoop()
{
    CLOCK_ResetWatchdog();
    PRIORITY_Clear(1 << MEDIUM_PRIORITY);

    if (PWR_CheckPowerSwitch()) {
        // On a critical battery, changed settings are dropped rather than written.
        if (!(BATTERY_Check() & BATTERY_CRITICAL)) {
            PAGE_Test();
            CONFIG_SaveModelIfNeeded();
            CONFIG_SaveTxIfNeeded();
        }
        if (Transmitter.music_shutdown) {
            MUSIC_Play(MUSIC_SHUTDOWN);
            const u32 until = CLOCK_getms() + 700;
            // The signed difference survives a wrap of the millisecond counter: until = 100 and a
            // clock of 0xFFFFFFF0 give -116, so the wait goes on.
            while ((s32)(CLOCK_getms() - until) < 0)
                PWR_Sleep();
        }
        PWR_Shutdown();
    }

    BUTTON_Handler();
    TOUCH_Handler();
    INPUT_CheckChanges();
    MUSIC_PlayPending();

    if (priority_ready & (1 << LOW_PRIORITY)) {
        PRIORITY_Clear(1 << LOW_PRIORITY);
        PAGE_Event();
        PROTOCOL_CheckDialogs();
        TIMER_Update();
        TELEMETRY_Alarm();
        BATTERY_Check();
        AUTODIMMER_Update();
        VIDEO_Update();
        GUI_RefreshScreen();
    }
}

int main()
{
    Init();
    if (PWR_CheckPowerSwitch())
        PWR_Shutdown();
    LCD_Clear(0);

    if ((ScanButtons() & BUTTON_ENTER_MASK) || !FS_Mount(nullptr, nullptr)) {
        LCD_DrawUSBLogo(66, 26);
        USB_Connect();
    }

    // Transmitter settings come first, since the language, backlight and contrast steps below read
    // them.
    CONFIG_LoadTx();
    SPI_ProtoInit();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    CONFIG_ReadLang(Transmitter.language);

    BACKLIGHT_Brightness(Transmitter.backlight);
    LCD_Contrast(Transmitter.contrast);
    LCD_SetFont(DEFAULT_FONT.font);
    LCD_SetFontColor(DEFAULT_FONT.font_color);

    MUSIC_Play(MUSIC_STARTUP);
    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    CLOCK_StartWatchdog();

    // Old flags are dropped so that the wait below ends on a tick of the slots started here.
    priority_ready = 0;
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    // Wait for the first housekeeping tick: by then the mixer has produced channel values.
    while (!(priority_ready & (1 << LOW_PRIORITY)))
        PWR_Sleep();

    PROTOCOL_InitModules();
    GUI_DrawScreen();

    for (;;) {
        if (priority_ready)
            EventLoop();
        PWR_Sleep();
    }
}
