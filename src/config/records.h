// Clearing and defaults of the model and transmitter records, and their part accessors.
#pragma once

#include "config/model.h"
#include "config/tx.h"

// The record is zeroed as a whole first, so padding never differs between two equal records.
void CONFIG_ClearModelRecord(struct Model *m);
// Only mixers, templates, trims and swash type/invert are cleared (loading a template).
void CONFIG_ClearModelForTemplate(struct Model *m);
void CONFIG_ClearTxRecord(struct Transmitter *t);
u32 CONFIG_ModelCrc(const struct Model *m);
u32 CONFIG_TxCrc(const struct Transmitter *t);
u8 CONFIG_GetCurrentModel();

struct Mixer *MIXER_GetAllMixers();
struct Trim *MIXER_GetAllTrims();
struct Limit *MIXER_GetLimit(unsigned ch);
void MIXER_SetLimit(unsigned ch, const struct Limit *limit);
u8 MIXER_GetTemplate(unsigned ch);
void MIXER_SetTemplate(unsigned ch, u8 value);
void MIXER_InitMixer(struct Mixer *mixer, unsigned ch);
void MIXER_SetDefaultLimit(struct Limit *limit);
