// Transmitter identifiers from the shift-register generator: seeds, the model's fixed id and
// the serial number fed in byte by byte.
#pragma once

#include "common.h"

// Feeds the four bytes of `value` into the generator, lowest byte first.
void ID_Feed(u32 *seed, u32 value);
// Advances the generator n times with input 0.
void ID_Steps(u32 *seed, unsigned n);
// Feeds the 12 bytes of the processor's serial number, first byte first.
void ID_FeedSerial(u32 *seed);
// `start`, then the fixed id's bytes when it is not 0, then `steps` steps with 0.
u32 ID_FromFixedId(u32 start, u32 fixed_id, unsigned steps);
// ID_SEED_B, the serial number, the fixed id's bytes (always, 0 included), one step with 0.
u32 ID_FromSerial(u32 fixed_id);
// Crc of the whole model record plus Crc of the whole transmitter record.
u32 ID_RecordsCrc();
