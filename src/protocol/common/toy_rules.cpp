// Small rules shared by the XN297 toy-quadcopter protocols.
#include "protocol/common/toy_rules.h"

#include "config/model.h"
#include "mixer.h"

namespace {
s32 channel(unsigned ch) { return ch < OUTPUT_CHANNEL_COUNT ? Channels[ch] : 0; }
}  // namespace

bool TOY_On(unsigned ch) { return channel(ch) > 0; }
bool TOY_Above(unsigned ch, s32 threshold) { return channel(ch) > threshold; }
bool TOY_Below(unsigned ch, s32 threshold) { return channel(ch) < -threshold; }

u8 TOY_Format(u8 rows, u8 fallback)
{
    // With 8 rows, 7 is returned as it is, while 8 and -1 give the fallback; testing in s32 before
    // the cast keeps 256 from passing as row 0.
    const s32 v = Model.proto_opts[0];
    return v >= 0 && v < rows ? (u8)v : fallback;
}
