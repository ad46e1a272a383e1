// Transmitter ids for the nRF24L01 protocol tests: the generator state a fixed id leads to,
// and the fixed id that leads to a wanted state, so a test can name the id bytes it needs.
#pragma once

#include "common.h"

namespace nrfid {

// The state after `start`, the four bytes of fixed_id (lowest first; none for 0) and `steps`
// steps with 0: the derivation the protocols share, written out independently.
inline u32 state(u32 start, u32 fixed_id, unsigned steps)
{
    u32 s = start;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    for (unsigned i = 0; i < steps; i++)
        rand32_r(&s, 0);
    return s;
}

// The generator is affine over GF(2) in the bytes fed to it, so the fixed id that leads to
// `target` is found by elimination. Returns 0 when no non-zero fixed id leads there.
inline u32 fixed_id_for(u32 start, unsigned steps, u32 target)
{
    auto fed = [&](u32 id) {
        u32 s = start;
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(id >> (8 * i)));
        for (unsigned i = 0; i < steps; i++)
            rand32_r(&s, 0);
        return s;
    };
    const u32 c = fed(0);
    // Rows: column vectors of the linear part, each with the id bit that produced it.
    u32 col[32], tag[32];
    for (int k = 0; k < 32; k++) {
        col[k] = fed(1u << k) ^ c;
        tag[k] = 1u << k;
    }
    u32 want = target ^ c, id = 0;
    int rank = 0;
    for (int bit = 31; bit >= 0; bit--) {
        int p = -1;
        for (int k = rank; k < 32 && p < 0; k++)
            if ((col[k] >> bit) & 1)
                p = k;
        if (p < 0)
            continue;
        std::swap(col[p], col[rank]);
        std::swap(tag[p], tag[rank]);
        for (int k = 0; k < 32; k++)
            if (k != rank && ((col[k] >> bit) & 1)) {
                col[k] ^= col[rank];
                tag[k] ^= tag[rank];
            }
        rank++;
    }
    for (int k = 0; k < rank; k++) {
        const int bit = 31 - __builtin_clz(col[k]);
        if ((want >> bit) & 1) {
            want ^= col[k];
            id ^= tag[k];
        }
    }
    if (want != 0 || id == 0 || state(start, id, steps) != target)
        return 0;
    return id;
}

}  // namespace nrfid
