// Backlight dimming after inactivity.
#pragma once

#include "common.h"

void AUTODIMMER_Init();
void AUTODIMMER_Update();
void AUTODIMMER_Check();
