// The mixer pass: inputs through mixers, curves, trims and limits into the channel values.
#pragma once

#include "common.h"
#include "config/model.h"

#define NUM_SOURCES (SOURCE_COUNT + 1)
#define NUM_DESTINATIONS (OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT)

// Source values indexed by source number; 23..44 keep their value between passes.
extern volatile s32 raw[NUM_SOURCES];
// Final channel values after limits, read by the protocols.
extern volatile s32 Channels[OUTPUT_CHANNEL_COUNT];

// Trainer-input capture (filled by the platform's capture when it has one).
extern volatile s32 ppmChannels[PPM_INPUT_COUNT];
extern volatile u8 ppmSync;

enum LimitMask {
    APPLY_REVERSE = 1,
    APPLY_LIMITS = 2,
    APPLY_SAFETY = 4,
    APPLY_SUBTRIM = 8,
    APPLY_SCALAR = 16,
    APPLY_SPEED = 128,
    APPLY_ALL = 255,
};

// Stick mode: the physical input read for a logical input (its own inverse).
int MIXER_MapChannel(int input);

void MIXER_Init();
void MIXER_CalcChannels();
// Forgets what the pass keeps between runs (each channel's trim, curve tangents). Never
// needed for correctness, as the pass checks both against the model: for comparisons.
void MIXER_DropCaches();
void MIXER_UpdateRawInputs();
void MIXER_EvalMixers(volatile s32 *raw);
// previous: the destination's value at the end of the last pass, nullptr when unknown.
void MIXER_ApplyMixer(const struct Mixer *mixer, volatile s32 *raw, const s32 *previous);
s32 MIXER_CreateCyclicOutput(volatile s32 *raw, unsigned cycnum);
// previous: the last channel outputs (for the speed limit), nullptr when unknown.
s32 MIXER_ApplyLimits(unsigned channel, const struct Limit *limit, volatile s32 *raw, volatile s32 *previous,
                      unsigned mask);

volatile s32 *MIXER_GetInputs();
s32 MIXER_GetChannel(unsigned channel, unsigned mask);
s32 MIXER_GetSourceVal(unsigned src, unsigned mask);
s32 MIXER_SourceAsBoolean(u8 src);
unsigned MIXER_GetCachedInputs(s32 *cache, unsigned threshold);

// A channel's mixers: stored grouped by destination, active entries first.
unsigned MIXER_GetMixers(unsigned ch, struct Mixer *mixers, unsigned count);
unsigned MIXER_SetMixers(const struct Mixer *mixers, unsigned count);

const char *MIXER_TemplateName(unsigned tmpl);
const char *MIXER_SwashType(unsigned type);

// Trims.
s8 *MIXER_GetTrim(unsigned i);
s32 MIXER_GetTrimValue(unsigned i);
unsigned MIXER_SourceHasTrim(u8 src);
void MIXER_RegisterTrimButtons();
unsigned MIXER_UpdateTrim(u32 buttons, unsigned flags, void *data);
