// Theme file (not built yet).
#include "config/display.h"

void CONFIG_ReadDisplay() {}
