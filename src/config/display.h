// The GUI theme read from the theme file.
#pragma once

#include "common.h"

void CONFIG_ReadDisplay();
