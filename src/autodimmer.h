// Backlight dimming after a period without button presses.
#pragma once

#include "common.h"

enum AutoDimmerState {
    AUTODIMMER_STOP = 0,   // backlight at its normal level
    AUTODIMMER_START = 1,  // backlight dimmed
};

void AUTODIMMER_Init();
// Every 100 ms from the event loop: dims once the inactivity time has passed.
void AUTODIMMER_Update();
// On every button press: restores the backlight if it was dimmed.
void AUTODIMMER_Check();
