// The test platform's buzzer: drives the shared tone generator in virtual time, one sample
// at a time, and logs each note it sounds.
#include "sound_sink.h"
#include "test_platform.h"
#include "tone.h"

#include <cmath>

namespace {

constexpr size_t MAX_LOG = 100000;  // a long firmware run must not grow the log without end

ToneGen gen;
bool gen_ready;
unsigned cur_freq;
unsigned cur_volume;
u16 (*tune_cb)(void);
std::vector<tp::SoundNote> notes;
bool generating;   // inside the generator: the note callback calls back into SOUND_*
u32 epoch_ms;      // virtual time at which sample 0 was due
u64 samples_done;  // samples generated since epoch_ms

void ensure_ready()
{
    if (!gen_ready) {
        TONE_Init(&gen);
        epoch_ms = tp::now_ms();
        samples_done = 0;
        gen_ready = true;
    }
}

void log_note(unsigned msec)
{
    if (notes.size() < MAX_LOG)
        notes.push_back({cur_freq, cur_volume, msec, 0, 0.0f});
}

u16 logging_cb()
{
    const u16 next = tune_cb ? tune_cb() : 0;
    if (next)
        log_note(next);
    return next;
}

// Runs the generator up to the current virtual time.
void catch_up()
{
    ensure_ready();
    if (generating)
        return;
    const u32 now = tp::now_ms();
    if ((s32)(now - epoch_ms) < 0) {  // the clock was set back: start counting afresh
        epoch_ms = now;
        samples_done = 0;
        return;
    }
    const u64 due = (u64)(u32)(now - epoch_ms) * TONE_SAMPLE_RATE / 1000;
    generating = true;
    float frame[2];
    while (samples_done < due && gen.active) {
        const size_t idx = notes.size();
        TONE_Generate(&gen, frame, 1);
        if (idx > 0 && idx <= MAX_LOG) {
            tp::SoundNote &n = notes[idx - 1];
            n.samples++;
            n.peak = std::fmax(n.peak, std::fabs(frame[0]));
        }
        samples_done++;
    }
    generating = false;
    samples_done = due;
}

}  // namespace

extern "C" void SOUND_Init(void)
{
    gen_ready = false;
    ensure_ready();
}

extern "C" void SOUND_SetFrequency(unsigned freq, unsigned volume)
{
    catch_up();
    cur_freq = freq;
    cur_volume = volume;
    TONE_SetFrequency(&gen, freq, volume);
}

extern "C" void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void))
{
    catch_up();
    tune_cb = next_note_cb;
    TONE_Start(&gen, msec, logging_cb);
    if (gen.active)
        log_note(msec);
}

extern "C" void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void)) { SOUND_Start(msec, next_note_cb); }

extern "C" void SOUND_Stop(void)
{
    catch_up();
    TONE_Stop(&gen);
}

namespace tp {

std::vector<SoundNote> sound_notes()
{
    catch_up();
    return notes;
}

bool sound_playing()
{
    catch_up();
    return gen.active;
}

void sound_clear()
{
    ensure_ready();
    TONE_Stop(&gen);
    notes.clear();
    epoch_ms = tp::now_ms();
    samples_done = 0;
}

}  // namespace tp
