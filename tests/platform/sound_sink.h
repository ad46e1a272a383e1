// The test platform's buzzer: the real tone generator, run in virtual time, with a log of
// every note it sounded.
#pragma once

#include "common.h"

#include <vector>

namespace tp {

struct SoundNote {
    unsigned freq;    // Hz, 0 = rest
    unsigned volume;  // percent, as set for the note
    unsigned msec;    // duration the note was started with
    u32 samples;      // samples the generator produced for it so far
    float peak;       // largest sample magnitude among them
};

// Every note since the last sound_clear, in order. The generator is first run up to the
// current virtual time, so a note that is still sounding shows the samples it has had.
std::vector<SoundNote> sound_notes();
// A tune is still sounding at the current virtual time.
bool sound_playing();
// Silences the generator and forgets the log.
void sound_clear();

}  // namespace tp
