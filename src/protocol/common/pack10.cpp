// Packing of eight 10-bit channel values into ten bytes.
#include "protocol/common/pack10.h"

void PACK_TenBit8(const u32 values[8], u8 out[10])
{
    out[8] = 0;
    out[9] = 0;
    for (int i = 0; i < 8; i++) {
        out[i] = (u8)values[i];
        out[8 + i / 4] = (u8)(out[8 + i / 4] | (((values[i] >> 8) & 0x03) << (2 * (i % 4))));
    }
}
