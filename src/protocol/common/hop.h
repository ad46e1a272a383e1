// Hop-channel picker on the linear-congruential generator x * 0x0019660D + 0x3C6EF35F.
#pragma once

#include "common.h"

u32 HOP_LcgNext(u32 x);

// A band of channels and how many chosen channels it may hold.
struct HopBand {
    u8 first;
    u8 last;
    u8 cap;
};

struct HopRule {
    u8 count;              // channels to choose
    u16 modulo;            // candidate = ((state >> shift) mod modulo) + offset
    u8 offset;
    u8 shift;              // fixed shift, unless shift_by_chosen
    u8 shift_by_chosen;    // shift by (number chosen so far) mod 32
    const HopBand *bands;  // a candidate outside every band is skipped
    u8 num_bands;
};

// Chooses rule.count distinct channels into out: the generator starts at `seed`; a candidate
// is kept only when its lowest bit differs from that of `parity` and its band still has room.
// Returns the number chosen (rule.count for every rule whose bands can hold that many).
unsigned HOP_Pick(u8 *out, const HopRule &rule, u32 seed, u32 parity);

// The two pickers the protocols use: 23 DSMX channels in 3..76 from the id, and 16 AFHDS-2A
// channels in 1..168 from the generator state.
unsigned HOP_DsmxChannels(u8 out[23], u32 id);
unsigned HOP_Afhds2aChannels(u8 out[16], u32 seed);
