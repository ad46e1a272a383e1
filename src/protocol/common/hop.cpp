// Hop-channel picker on the linear-congruential generator.
#include "protocol/common/hop.h"

namespace {

// Picks distinct hop channels by drawing candidates from a generator and dropping those that break
// the rule. A rule names the candidate range and the bands with their capacities; HOP_Pick applies
// it, and the two wrappers use one value as both seed and parity.
constexpr HopBand dsmx_bands[] = {{3, 27, 8}, {28, 51, 7}, {52, 76, 8}};
// The caps add up to 23, the count itself, so a complete pick fills each band exactly.
constexpr HopRule dsmx_rule = {23, 73, 3, 8, 0, dsmx_bands, 3};

constexpr HopBand afhds2a_bands[] = {{1, 42, 5}, {43, 85, 5}, {86, 128, 5}, {129, 168, 5}};
// The caps add up to 20 for 16 channels, so the split between bands varies with the seed.
constexpr HopRule afhds2a_rule = {16, 168, 1, 0, 1, afhds2a_bands, 4};

// A rule whose bands cannot take `count` channels would never finish; give up after this.
constexpr u32 MAX_CANDIDATES = 1u << 20;

}  // namespace

u32 HOP_LcgNext(u32 x) { return x * 0x0019660Du + 0x3C6EF35Fu; }

unsigned HOP_Pick(u8 *out, const HopRule &rule, u32 seed, u32 parity)
{
    unsigned chosen = 0;
    u8 in_band[8] = {};
    u32 state = seed;
    for (u32 tries = 0; chosen < rule.count && tries < MAX_CANDIDATES; tries++) {
        state = HOP_LcgNext(state);
        // A rejected candidate leaves the shift unchanged, as it follows the number chosen and not
        // the tries.
        const unsigned shift = rule.shift_by_chosen ? chosen % 32 : rule.shift % 32;
        // The modulo must not be 0, and the largest candidate must fit the u8 stored in out.
        const unsigned c = (state >> shift) % rule.modulo + rule.offset;
        // An even parity value leaves only odd channels, and an odd one only even channels.
        if (((parity ^ c) & 1) == 0)
            continue;
        bool seen = false;
        for (unsigned i = 0; i < chosen; i++)
            if (out[i] == c)
                seen = true;
        if (seen)
            continue;
        int band = -1;
        for (unsigned b = 0; b < rule.num_bands && b < sizeof(in_band); b++)
            if (c >= rule.bands[b].first && c <= rule.bands[b].last) {
                band = (int)b;
                break;
            }
        if (band < 0 || in_band[band] >= rule.bands[band].cap)
            continue;
        in_band[band]++;
        out[chosen++] = (u8)c;
    }
    // If the tries ran out, entries of out from this index on were not written.
    return chosen;
}

unsigned HOP_DsmxChannels(u8 out[23], u32 id) { return HOP_Pick(out, dsmx_rule, id, id); }

unsigned HOP_Afhds2aChannels(u8 out[16], u32 seed) { return HOP_Pick(out, afhds2a_rule, seed, seed); }
