// The buzzer on the sound card: the shared tone generator behind one PortAudio stream,
// opened on first use and restarted for every sound.
#include "emu.h"
#include "tone.h"

#include <portaudio.h>

#include <cstdlib>

void EMU_QuietAudioLibraries();

namespace {

struct PaData {
    PaStreamParameters outputParameters;
    PaStream *stream;
    ToneGen gen;
    bool enable;       // sound works
    bool initialised;  // the audio library is up
};
PaData paData;

// The next-note callback runs on the audio thread and sets the next tone from there.
thread_local bool in_audio_callback;

int generate_cb(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                PaStreamCallbackFlags, void *)
{
    in_audio_callback = true;
    const bool more = TONE_Generate(&paData.gen, static_cast<float *>(output), (u32)frames);
    in_audio_callback = false;
    return more ? paContinue : paComplete;
}

// Returns only once the callback no longer runs, so the caller may rewrite the tone table
// and the tune.
void halt_stream()
{
    if (paData.stream && Pa_IsStreamStopped(paData.stream) == 0)
        Pa_AbortStream(paData.stream);
}

void close_audio()
{
    if (paData.stream) {
        halt_stream();
        Pa_CloseStream(paData.stream);
        paData.stream = nullptr;
    }
    if (paData.initialised) {
        Pa_Terminate();
        paData.initialised = false;
    }
    paData.enable = false;
}

void fail_sound()
{
    tfp_printf("Sound Failed.  Disabling\n");
    close_audio();
}

}  // namespace

extern "C" void SOUND_Init(void)
{
    TONE_Init(&paData.gen);
    if (paData.initialised)
        return;
    EMU_QuietAudioLibraries();
    if (Pa_Initialize() != paNoError) {
        tfp_printf("Sound initialization failed.  Disabling sound\n");
        return;
    }
    paData.initialised = true;
    static bool exit_hook;
    if (!exit_hook) {
        atexit(close_audio);
        exit_hook = true;
    }
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo *info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info) {
        tfp_printf("Error: No default output device.\n");
        close_audio();
        return;
    }
    paData.outputParameters.device = device;
    paData.outputParameters.channelCount = 2;
    paData.outputParameters.sampleFormat = paFloat32;
    paData.outputParameters.suggestedLatency = info->defaultLowOutputLatency;
    paData.outputParameters.hostApiSpecificStreamInfo = nullptr;
    paData.enable = true;
}

extern "C" void SOUND_SetFrequency(unsigned freq, unsigned volume)
{
    if (!paData.enable)
        return;
    if (!in_audio_callback)
        halt_stream();
    TONE_SetFrequency(&paData.gen, freq, volume);
}

extern "C" void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void))
{
    if (!paData.enable || in_audio_callback)
        return;
    halt_stream();
    TONE_Start(&paData.gen, msec, next_note_cb);
    if (!paData.gen.active)
        return;
    if (!paData.stream &&
        Pa_OpenStream(&paData.stream, nullptr, &paData.outputParameters, TONE_SAMPLE_RATE, 64, paClipOff,
                      generate_cb, nullptr) != paNoError) {
        paData.stream = nullptr;
        fail_sound();
        return;
    }
    if (Pa_StartStream(paData.stream) != paNoError)
        fail_sound();
}

extern "C" void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void)) { SOUND_Start(msec, next_note_cb); }

extern "C" void SOUND_Stop(void)
{
    if (!paData.enable)
        return;
    if (!in_audio_callback)
        halt_stream();
    TONE_Stop(&paData.gen);
}
