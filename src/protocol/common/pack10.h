// Eight 10-bit channel values in ten bytes: the low bytes first, then the upper two bits of
// channels 1-4 and of channels 5-8, two bits each from the lowest bits up.
#pragma once

#include "common.h"

void PACK_TenBit8(const u32 values[8], u8 out[10]);
