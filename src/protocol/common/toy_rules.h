// Small rules the XN297 toy-quadcopter protocols share on top of the nRF24L01 family module:
// switch reading, the format row of the model's option, the length of the bind indication.
#pragma once

#include "common.h"

// Zero-based channel ch is switched on (above 0). A frame carries its switches whatever the
// model's channel count; a channel beyond the outputs reads as off.
bool TOY_On(unsigned ch);
// Zero-based channel ch above `threshold` / below -threshold.
bool TOY_Above(unsigned ch, s32 threshold);
bool TOY_Below(unsigned ch, s32 threshold);

// The model's format option (slot 0) as a row index below `rows`; a stored value outside the
// table reads as `fallback`, so a corrupt model file cannot index past a format table.
u8 TOY_Format(u8 rows, u8 fallback = 0);

// Milliseconds the bind indication lasts for a bind that ends `callbacks` periods after a
// first callback at `first_us`, rounded up so the indication never ends before the bind does.
constexpr u32 TOY_BindMsec(u32 first_us, u32 callbacks, u32 period_us)
{
    return (first_us + callbacks * period_us + 999) / 1000;
}
