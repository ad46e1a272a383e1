// Channel values into the ranges the protocols send.
#include "protocol/common/scale.h"

#include "mixer.h"

namespace {
// Maps mixer values to protocol ranges by computing in 64 bits and limiting the result to 32.
// SCALE_Channel reads the mixer's output and hands it to SCALE_Range; the other functions work on
// their arguments alone.
s32 clamp32(s64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : (s32)v; }
}  // namespace

s32 SCALE_Limit(s32 value, s32 lo, s32 hi) { return value < lo ? lo : value > hi ? hi : value; }

s32 SCALE_Range(s32 value, s32 destMin, s32 destMax)
{
    // For 5000 into 0..1000 this gives 15000 * 1000 / 20000 = 750; into 1000..0 it gives 250.
    const s64 v = SCALE_Limit(value, -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    return clamp32(destMin + (v + CHANNEL_FULL_SCALE) * ((s64)destMax - destMin) / (2 * CHANNEL_FULL_SCALE));
}

s32 SCALE_Channel(unsigned ch, s32 destMin, s32 destMax)
{
    const s32 v = ch < OUTPUT_CHANNEL_COUNT ? Channels[ch] : 0;
    return SCALE_Range(v, destMin, destMax);
}

s32 SCALE_Linear(s32 value, s32 scale, s32 centre)
{
    return clamp32(centre + (s64)value * scale / CHANNEL_FULL_SCALE);
}

u8 SCALE_SignMagnitude(s32 value)
{
    // Limiting first keeps the negation and the product within 32 bits. -5000 gives magnitude 63
    // and the byte 0xBF.
    const s32 v = SCALE_Limit(value, -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    const s32 mag = (v < 0 ? -v : v) * 127 / CHANNEL_FULL_SCALE;
    return (u8)((v < 0 ? 0x80 : 0) | mag);
}
