// Sine tone generator of the emulated buzzer.
#include "tone.h"

#include <cmath>
#include <numbers>

// Leaves the generator idle, with a silent table and no callback. TONE_SetFrequency then fills the
// table, TONE_Start sets the note length, and TONE_Generate steps phase and duration sample by
// sample until no next note comes or TONE_Stop clears active.
void TONE_Init(ToneGen *gen)
{
    for (float &s : gen->sine)
        s = 0.0f;
    gen->table_size = TONE_TABLE_MAX;
    gen->phase = 0;
    gen->duration = 0;
    gen->next_note_cb = nullptr;
    gen->active = false;
}

// The product is taken in 64 bits because it passes 32 bits from 97392 ms on; fractions of a
// sample are dropped.
u32 TONE_MsToSamples(unsigned msec) { return (u32)((u64)msec * TONE_SAMPLE_RATE / 1000); }

void TONE_SetFrequency(ToneGen *gen, unsigned freq, unsigned volume)
{
    if (volume > 100)
        volume = 100;  // clipping is off: keep samples within full scale
    if (freq == 0) {
        gen->table_size = TONE_TABLE_MAX;
        for (float &s : gen->sine)
            s = 0.0f;
    } else {
        // Whole samples per period round the pitch: 440 Hz gives 44100 / 440 = 100 samples, heard
        // as 441 Hz. The cap of 250 holds lower tones at 176.4 Hz.
        u32 size = TONE_SAMPLE_RATE / freq;
        if (size > TONE_TABLE_MAX)
            size = TONE_TABLE_MAX;
        if (size == 0)
            size = 1;  // above the sample rate: a single (silent) sample
        gen->table_size = size;
        const double scale = volume / 100.0;
        for (u32 i = 0; i < size; i++)
            gen->sine[i] = (float)(sin(2.0 * std::numbers::pi * i / size) * scale);
    }
    // The table may have shrunk under a running phase.
    if (gen->phase >= gen->table_size)
        gen->phase = 0;
}

void TONE_Start(ToneGen *gen, unsigned msec, u16 (*next_note_cb)(void))
{
    gen->next_note_cb = next_note_cb;
    gen->phase = 0;
    gen->duration = TONE_MsToSamples(msec);
    gen->active = gen->duration > 0;
}

void TONE_Stop(ToneGen *gen)
{
    gen->active = false;
    gen->duration = 0;
}

bool TONE_Generate(ToneGen *gen, float *out, u32 frames)
{
    u32 i = 0;
    while (i < frames && gen->active) {
        const float s = gen->sine[gen->phase];
        out[2 * i] = s;
        out[2 * i + 1] = s;
        i++;
        if (++gen->phase >= gen->table_size)
            gen->phase = 0;
        if (gen->duration > 0)
            gen->duration--;
        if (gen->duration == 0) {
            // The callback may refill the table through TONE_SetFrequency, so phase restarts at 0
            // for the new note.
            const u16 next = gen->next_note_cb ? gen->next_note_cb() : 0;
            gen->duration = TONE_MsToSamples(next);
            gen->phase = 0;
            gen->active = gen->duration > 0;
        }
    }
    for (; i < frames; i++) {
        out[2 * i] = 0.0f;
        out[2 * i + 1] = 0.0f;
    }
    return gen->active;
}
