// The platform seam: every function the firmware needs from the hardware below it.
// The desktop emulator and the headless test platform each provide all of them.
#pragma once

#include "common.h"

struct mcu_pin {
    u32 port;
    u16 pin;
};

// Port tags of the emulated GPIO pins.
#define EMU_PORT_A 0xAAAAAAAAu
#define EMU_PORT_B 0xBBBBBBBBu
#define EMU_PORT_C 0xCCCCCCCCu
#define EMU_PORT_D 0xDDDDDDDDu
#define EMU_PORT_E 0xEEEEEEEEu
#define EMU_PORT_G 0xABCDEFABu
#define EMU_PORT_SWITCH 0xFFFFFFFFu

enum DrawDir {
    DRAW_NWSE = 0,
    DRAW_SWNE = 1,
};

#define LCD_WIDTH 792
#define LCD_HEIGHT 468

extern "C" {

// Clock (tick source is platform specific, the slot logic is shared).
void CLOCK_Init(void);
u32 CLOCK_getms(void);
void CLOCK_SetMsecCallback(int cb, u32 msec);
void CLOCK_ClearMsecCallback(int cb);
void CLOCK_StartTimer(unsigned us, u16 (*cb)(void));
void CLOCK_StopTimer(void);
void CLOCK_StartWatchdog(void);
void CLOCK_ResetWatchdog(void);
void ALARMhandler(void);
void medium_priority_cb(void);

// Real-time clock: seconds since 2012-01-01 00:00:00 UTC.
void RTC_Init(void);
u32 RTC_GetValue(void);
void RTC_SetValue(u32 value);

// Power and idle.
void PWR_Init(void);
int PWR_CheckPowerSwitch(void);
void PWR_Sleep(void);
[[noreturn]] void PWR_Shutdown(void);
void PWR_JumpToProgrammer(void);
unsigned PWR_ReadVoltage(void);

// Screen pixel port.
void LCD_Init(void);
void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, enum DrawDir dir);
void LCD_DrawPixel(unsigned color);
// Paints `count` pixels of one colour, exactly as `count` calls of LCD_DrawPixel would, a row
// at a time: the bulk form that fills and text rows use.
void LCD_DrawPixelRun(unsigned color, unsigned count);
void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color);
void LCD_DrawStop(void);
void LCD_ForceUpdate(void);
void LCD_Contrast(unsigned contrast);
void BACKLIGHT_Init(void);
void BACKLIGHT_Brightness(unsigned brightness);

// Buttons, analog inputs, touch.
void Initialize_ButtonMatrix(void);
u32 ScanButtons(void);
void CHAN_Init(void);
s32 CHAN_ReadInput(int channel);
s32 CHAN_ReadRawInput(int channel);
void SPITouch_Init(void);
int SPITouch_IRQ(void);
u32 SPITouch_GetCoords(void);
void SPITouch_Calibrate(s32 xscale, s32 yscale, s32 xoffset, s32 yoffset);

// Sound.
void SOUND_Init(void);
void SOUND_SetFrequency(unsigned freq, unsigned volume);
void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void));
void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void));
void SOUND_Stop(void);
void VIBRATINGMOTOR_Init(void);
void VIBRATINGMOTOR_Start(void);
void VIBRATINGMOTOR_Stop(void);

// Radio module pins and SPI bus.
void SPI_ProtoInit(void);
void MCU_InitModules(void);
int MCU_SetPin(struct mcu_pin *port, const char *name);
void MCU_GetPinName(char *str, const struct mcu_pin *port);
u8 PROTOSPI_xfer(u8 byte);
u8 PROTOSPI_read3wire(void);
void PROTOSPI_pin_set(struct mcu_pin pin);
void PROTOSPI_pin_clear(struct mcu_pin pin);
u32 SPI_ProtoGetPinConfig(int module, int state);
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low);
int CYRF_Reset(void);
int A7105_Reset(void);
int CC2500_Reset(void);
void SPI_AVRProgramInit(void);
void PWM_Initialize(void);
void PWM_Stop(void);
void PPM_Enable(u32 low_time, volatile u16 *pulses);
void PPMin_TIM_Init(void);
void PPMin_Start(void);
void PPMin_Stop(void);

// Identity and flash.
void TxName(char *var, int len);
const char *BOOTLOADER_Read(int idx);
void MCU_SerialNumber(u8 *var, int len);
u32 SPIFlash_ReadID(void);
void SPIFlash_Init(void);
void SPI_FlashBlockWriteEnable(unsigned enable);
u32 ReadFlashID(void);

// File system: the data directory.
int FS_Mount(void *part, const char *drive);
int FS_OpenDir(const char *path);
int FS_ReadDir(char *path);
void FS_CloseDir(void);
void fempty(FILE *fh);

// Other devices.
void VIDEO_Enable(int on);
void VIDEO_SetChannel(int ch);
void VIDEO_Brightness(int brightness);
void VIDEO_Contrast(int contrast);
void USB_Enable(unsigned type, unsigned use_interrupt);
void USB_Disable(void);
void HID_Enable(void);
void HID_Disable(void);
void HID_Write(s8 *packet, u8 size);
void UART_Initialize(void);
void UART_SetDataRate(u32 bps);
u8 UART_Send(u8 *data, u16 len);
void init_err_handler(void);
void _usleep(u32 usec);
void printstr(const char *ptr, int len);

}  // extern "C"
