// The sound libraries below PortAudio report every device they fail to find on stderr (some
// sixty lines on a machine without a sound card). Their own error handlers are replaced by
// silent ones, so the console keeps the firmware's lines; PortAudio's result still tells
// whether sound works.
#include <alsa/asoundlib.h>
#include <jack/jack.h>

namespace {

void alsa_silent(const char *, int, const char *, int, const char *, ...) {}
void jack_silent(const char *) {}

}  // namespace

void EMU_QuietAudioLibraries()
{
    snd_lib_error_set_handler(alsa_silent);
    jack_set_error_function(jack_silent);
    jack_set_info_function(jack_silent);
}
