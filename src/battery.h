// Battery voltage check: a repeating low-battery alarm and, at the critical level, one
// last save of the settings before the configuration storage is write-protected.
#pragma once

#include "common.h"

#define BATTERY_CRITICAL 0x01
#define BATTERY_LOW 0x02

// Every 100 ms from the event loop and once more at power-off; returns the
// BATTERY_CRITICAL / BATTERY_LOW bits that are set.
u8 BATTERY_Check();
