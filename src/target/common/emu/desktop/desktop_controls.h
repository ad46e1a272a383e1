// The desktop window's drawn controls and its joystick input.
#pragma once

constexpr int EMU_CONTROLS_PANEL_H = 200;  // height the larger layout adds below the screen

// Builds the panel of gimbals, knobs and switches inside the window being built.
void EMU_ControlsPanelCreate(int x, int y, int w, int h);
// Whether a press at window coordinates (x, y) lands on the panel (false without one).
bool EMU_ControlsPanelHit(int x, int y);

// Opens the first joystick or game controller and watches for devices being plugged in.
void EMU_JoystickStart();

// SDL side of the joystick, without the window: start-up, handling the pending device events
// (returns whether a device is open) and shutting down.
bool EMU_JoystickSdlInit();
bool EMU_JoystickSdlPoll();
void EMU_JoystickSdlQuit();
