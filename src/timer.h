// Model timers: stopwatch, count-down, proportional and permanent.
#pragma once

#include "common.h"

void TIMER_Update();
