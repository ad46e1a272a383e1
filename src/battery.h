// Battery voltage check with warning and critical levels.
#pragma once

#include "common.h"

#define BATTERY_CRITICAL 0x01
#define BATTERY_LOW 0x02

u8 BATTERY_Check();
