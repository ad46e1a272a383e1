// The mixer pass: inputs through mixers, curves, trims and limits into the channel values.
#pragma once

#include "common.h"
#include "config/model.h"

#define NUM_SOURCES (SOURCE_COUNT + 1)
extern volatile s32 raw[NUM_SOURCES];
extern volatile s32 Channels[OUTPUT_CHANNEL_COUNT];

void MIXER_Init();
void MIXER_CalcChannels();
s32 MIXER_SourceAsBoolean(u8 src);
