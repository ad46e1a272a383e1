// Emulated transmitter hardware: state and hooks shared by the desktop shell and the
// headless test platform.
#pragma once

#include "common.h"

// State of the emulator's controls and screen window.
struct Gui {
    u16 xstart, xend, ystart, yend;  // current drawing window
    u16 x, y;                        // next pixel
    s8 dir;                          // row step after a wrap: +1 or -1
    u32 buttons;                     // pressed buttons, bit i = button i + 1
    u32 tapped;                      // buttons pressed since the last scan
    int throttle, rudder, elevator, aileron;  // stick axes, 0..10
    int aux2, aux3, aux4, aux5, aux6, aux7;   // knobs and sliders, 0..10
    int rud_dr, ail_dr, ele_dr, dr, gear, mix, fmod, hold, trn;  // switch counters 0..5
    u8 powerdown;
    u8 mouse;
    u16 mousex, mousey;
    u32 last_redraw;
    u8 init;  // 1 from window creation until the first watchdog reset
};
extern struct Gui gui;

// The screen buffer: 792 x 468 pixels, red, green, blue, rows top to bottom.
extern u8 emu_image[LCD_WIDTH * LCD_HEIGHT * 3];
extern bool emu_screen_changed;

// Hooks each platform provides.
void EMU_PumpEvents();          // let the window system process pending events
u32 EMU_HostSeconds();          // host time in seconds since 1970
bool EMU_ShellIsOpen();         // the window exists (desktop) / the headless screen is set up

// Keyboard handling of the emulator (pure: tested without a window).
enum {
    EMU_KEY_LEFT = 0xFF51,
    EMU_KEY_UP = 0xFF52,
    EMU_KEY_RIGHT = 0xFF53,
    EMU_KEY_DOWN = 0xFF54,
    EMU_KEY_ESCAPE = 0xFF1B,
    EMU_KEY_RETURN = 0x0D,
};
int EMU_GetButton(int key, bool shift);
void EMU_KeyDown(const char *text, int keycode, bool shift);
void EMU_KeyUp(const char *text, int keycode, bool shift);
// The button state for one scan: a key pressed and released between two scans still shows
// as pressed once, so a quick tap is never lost when the firmware is busy.
u32 EMU_ScanButtons();
s32 EMU_RawInput(int channel);
void EMU_TouchAt(int x, int y);  // window coordinates relative to the screen box  // raw value of input 1..22 from the controls
extern const char *const emu_shortcuts[22];
void set_stick_positions();

// General 8-bit channel resampler (the window shows the screen halved).
u8 *EMU_Resample(const u8 *src, int w1, int h1, int src_pixel_stride, int src_row_stride,
                 u8 *dst, int w2, int h2, int dst_pixel_stride, int dst_row_stride, int channels);

// Desktop clock only: deadline (monotonic ns) of the tick being served and how long parking
// the main thread took; read from the clock context by the tick benchmark.
void EMU_CurrentTickTiming(u64 *deadline_ns, u64 *park_ns);

// Sets up the fonts and the mapped graphics window of the screen layer.
void _lcd_init();

// What the serial port and the USB joystick were given, for the tests to look at: the last
// data rate, whether HID is attached, and optional sinks for sent bytes and reports.
extern u32 emu_uart_rate;
extern u8 emu_hid_enabled;
extern void (*emu_uart_sink)(const u8 *data, u16 len);
extern void (*emu_hid_sink)(const s8 *report, u8 size);
