// Model timers (not built yet).
#include "timer.h"

void TIMER_Update() {}
