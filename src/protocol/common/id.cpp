// Transmitter identifiers from the shift-register generator.
#include "protocol/common/id.h"

#include "config/model.h"
#include "config/tx.h"

// Derives identifiers by pushing bytes through rand32_r, with the caller's seed as the only
// running state. The order of feeding is part of the result, so changing it would give a
// transmitter a different id.
void ID_Feed(u32 *seed, u32 value)
{
    for (int i = 0; i < 4; i++)
        rand32_r(seed, (u8)(value >> (8 * i)));
}

void ID_Steps(u32 *seed, unsigned n)
{
    while (n--)
        rand32_r(seed, 0);
}

void ID_FeedSerial(u32 *seed)
{
    u8 serial[12];
    MCU_SerialNumber(serial, sizeof(serial));
    for (u8 b : serial)
        rand32_r(seed, b);
}

u32 ID_FromFixedId(u32 start, u32 fixed_id, unsigned steps)
{
    // With a fixed id of 0 and no steps, start comes back unchanged.
    u32 seed = start;
    if (fixed_id)
        ID_Feed(&seed, fixed_id);
    ID_Steps(&seed, steps);
    return seed;
}

u32 ID_FromSerial(u32 fixed_id)
{
    u32 seed = ID_SEED_B;
    ID_FeedSerial(&seed);
    ID_Feed(&seed, fixed_id);
    ID_Steps(&seed, 1);
    return seed;
}

// The sum wraps at 32 bits; editing the model or transmitter settings generally changes it.
u32 ID_RecordsCrc() { return Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter)); }
