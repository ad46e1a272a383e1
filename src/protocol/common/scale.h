// Channel values (±10000 = ±100 %) into the ranges the protocols send.
#pragma once

#include "common.h"

s32 SCALE_Limit(s32 value, s32 lo, s32 hi);
// The value limited to ±10000, then destMin + (value + 10000) × (destMax − destMin) / 20000,
// truncating toward zero (a reversed range reverses the stick and rounds toward destMin).
s32 SCALE_Range(s32 value, s32 destMin, s32 destMax);
// SCALE_Range of Channels[ch]; a channel beyond the outputs reads as centred.
s32 SCALE_Channel(unsigned ch, s32 destMin, s32 destMax);
// centre + value × scale / 10000, truncating toward zero, not limited.
s32 SCALE_Linear(s32 value, s32 scale, s32 centre);
// Sign and magnitude: bit 7 for a negative value, bits 0..6 |value| × 127 / 10000 (limited).
u8 SCALE_SignMagnitude(s32 value);
