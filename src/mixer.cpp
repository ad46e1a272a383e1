// Mixer (not built yet: channels stay at 0).
#include "mixer.h"

volatile s32 raw[NUM_SOURCES];
volatile s32 Channels[OUTPUT_CHANNEL_COUNT];

void MIXER_Init() {}
void MIXER_CalcChannels() {}
s32 MIXER_SourceAsBoolean(u8) { return 0; }
