// The buzzer's tone generator: one period of a sine in a table, played for a number of
// samples, asking a next-note callback for more when the note's time is up. Pure logic,
// shared by the sound card output and the test platform's sink.
#pragma once

#include "common.h"

#define TONE_SAMPLE_RATE 44100u
#define TONE_TABLE_MAX 250u

struct ToneGen {
    float sine[TONE_TABLE_MAX];  // one period of the current tone, scaled by the volume
    u32 table_size;              // samples in that period, 1..TONE_TABLE_MAX
    u32 phase;                   // next sample of the table, always < table_size
    u32 duration;                // samples left in the current note
    u16 (*next_note_cb)(void);   // sets the next tone and returns its ms, 0 to stop
    bool active;                 // a note is sounding
};

void TONE_Init(ToneGen *gen);
void TONE_SetFrequency(ToneGen *gen, unsigned freq, unsigned volume);
// Starts the current tone for msec ms; 0 ms plays nothing.
void TONE_Start(ToneGen *gen, unsigned msec, u16 (*next_note_cb)(void));
void TONE_Stop(ToneGen *gen);
// Writes `frames` stereo frames (left, right interleaved). The tail after the end of the
// tune is silence. Returns false once the tune has ended.
bool TONE_Generate(ToneGen *gen, float *out, u32 frames);
u32 TONE_MsToSamples(unsigned msec);
