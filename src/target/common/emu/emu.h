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
    // Continuous positions (controls.cpp): mouse positions -10000..10000 and joystick readings
    // 0..4095, one per EmuAxis; a bit per axis says which one it follows instead of its steps.
    s32 fine[10];
    s32 joy[10];
    u16 fine_axes, joy_axes;
    u8 held_switches;  // momentary switches held down, bit per EmuSwitch
    u8 held_from[8];   // their counters before the press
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

// Whether a tick at `now` (ms) has clock-context work: a due protocol callback, mixer period or
// housekeeping period. The tick source parks the main context only for such ticks.
bool EMU_ClockWorkDue(u32 now);
// The earliest armed deadline (ms), or a little after `now` when nothing is armed; the tick
// source sleeps until then.
u32 EMU_ClockNextDeadline(u32 now);
// Called when the main context arms a slot or the protocol timer, so a tick source that
// sleeps until the next deadline looks again.
void EMU_ClockArmed();
// Mixer periods served, and how far behind their deadlines they ran.
struct EmuClockStats {
    u32 mixer_passes;       // mixer periods run
    u32 mixer_behind;       // periods run a whole period (5 ms) or more after their deadline
    u32 mixer_max_late_ms;  // the latest one
};
const struct EmuClockStats &EMU_ClockStats();

// Desktop clock only: deadline (monotonic ns) of the tick being served and how long parking
// the main thread took; read from the clock context by the tick benchmark.
void EMU_CurrentTickTiming(u64 *deadline_ns, u64 *park_ns);

// Halves the region (x, y, w, h) of the target: each target pixel the rounded mean of its
// 2 x 2 source block. The source must hold the doubled region.
void EMU_HalveRegion(const u8 *src, int src_pixel_stride, int src_row_stride, u8 *dst, int dst_pixel_stride,
                     int dst_row_stride, int channels, int x, int y, int w, int h);
// The part of the screen drawn since the last call (pixels, inclusive), and its reset;
// false when nothing was drawn.
bool EMU_TakeDirtyRect(int *x0, int *y0, int *x1, int *y1);

// Desktop clock only: the main context's hand-over around the window's event wait.
// EMU_EnterIdle: the main thread is about to block in the event wait, where the tick thread may
// run the clock context in its place (false inside a guarded window callback: stay running).
// EMU_LeaveIdle: back from the wait; returns once the clock context is not running.
bool EMU_EnterIdle();
void EMU_LeaveIdle();
// Whether an idle main loop has to make a pass for the priority bits now set.
bool EMU_MainLoopHasWork();
// A descriptor that becomes readable when the clock context set priority bits while the main
// thread was idle, and its reset.
int EMU_WakeFd();
void EMU_DrainWake();
// Held by window callbacks that touch firmware state during the event wait.
struct EMU_MainContextGuard {
    EMU_MainContextGuard();
    ~EMU_MainContextGuard();
    EMU_MainContextGuard(const EMU_MainContextGuard &) = delete;
    EMU_MainContextGuard &operator=(const EMU_MainContextGuard &) = delete;
    bool taken = false;
};

// Sets up the fonts and the mapped graphics window of the screen layer.
void _lcd_init();

// What the serial port and the USB joystick were given, for the tests to look at: the last
// data rate, whether HID is attached, and optional sinks for sent bytes and reports.
extern u32 emu_uart_rate;
extern u8 emu_hid_enabled;
extern void (*emu_uart_sink)(const u8 *data, u16 len);
extern void (*emu_hid_sink)(const s8 *report, u8 size);
