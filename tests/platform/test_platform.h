// The headless test platform: a virtual clock, scripted buttons, inputs and power switch,
// the screen buffer without a window, a console capture and a data-directory fixture.
#pragma once

#include "common.h"

#include <string>

namespace tp {

// Virtual clock: moves time one millisecond at a time, running the clock handler each tick.
void advance_ms(u32 ms);
u32 now_ms();
void set_time_ms(u32 ms);   // jump without running ticks (for wrap tests)
void set_host_seconds(u32 s);

// Scripted hardware.
void set_buttons(u32 mask);
void set_raw_input(int channel, s32 value);  // inputs 1..22
void set_power_off(bool off);
void power_off_at(u32 ms);  // the power switch turns off once virtual time reaches ms
void set_voltage(unsigned mv);
// Called after every idle tick of PWR_Sleep (nullptr for none): scripts what happens while
// the firmware runs a loop of its own, such as the calibration page.
void set_idle_hook(void (*hook)());

// Console output captured from printstr.
std::string console();
void clear_console();

// Copies the shipped data directory into a fresh temporary directory and makes it the
// working directory's "filesystem/kx12", as FS_Mount expects. Returns the temporary root.
std::string fresh_data_dir();
// Changes into the data directory itself (what FS_Mount does at start-up).
void enter_data_dir();

// Runs the firmware's start-up and main loop until PWR_Shutdown; returns true when the
// firmware shut down, false when max_ms of virtual time passed first.
bool run_firmware(u32 max_ms);

// Resets every scripted value (buttons, inputs, power, voltage, console) and the chip
// simulators. The virtual clock keeps running: its time and timers are left as they are.
void reset();

}  // namespace tp
