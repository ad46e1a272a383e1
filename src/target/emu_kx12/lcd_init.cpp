// Screen layer set-up (fonts not built yet).
#include "emu.h"

void _lcd_init() {}
