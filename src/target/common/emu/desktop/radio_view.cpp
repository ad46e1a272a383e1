// The program's radio options, the echo/simulator switch and the frame consumer.
#include "radio_view.h"

#include <FL/Fl.H>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "chip_sim.h"
#include "emu.h"
#include "radio_capture.h"
#include "radio_format.h"

#include "protocol/interface.h"

// Reads the radio options from the process's own command line, switches the radio between echo bus
// and chip simulators, and carries captured frames to their consumers. The options are parsed
// once, on first use, and EMU_RadioViewInit applies them. After capture starts, an FLTK timer
// keeps draining the queue: each record goes through the one shared decoder, then to the log file
// if it is open and to the sink if one is set.
void EMU_SetSimAnswers(bool on);  // the bus
void EMU_NoteMainThread();

namespace {

constexpr double DRAIN_PERIOD_S = 0.05;

EmuRadioOptions options;
bool options_read;
// Must stay static: options.frames_path points into this buffer after parsing.
char cmdline[8192];
FILE *frames_file;
EmuFrameSink frame_sink;
radioview::FrameDecoder decoder;
bool draining;

void read_options()
{
    // Set before the read, so a failure leaves the defaults in place and is not tried again.
    options_read = true;
    const int fd = open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0)
        return;
    // One byte is held back so that the zeroed buffer always ends the last argument for strlen.
    const ssize_t n = read(fd, cmdline, sizeof(cmdline) - 1);
    close(fd);
    if (n <= 0)
        return;
    const char *argv[256];
    int argc = 0;
    // Arguments are separated by zero bytes: with "tarvex", "--frames", "a" the entries start at
    // offsets 0, 7 and 16.
    for (ssize_t i = 0; i < n && argc < 256; i += (ssize_t)strlen(cmdline + i) + 1)
        argv[argc++] = cmdline + i;
    options = EMU_ParseRadioOptions(argc, argv);
}

void drain_timer(void *)
{
    EMU_FramesDrain();
    Fl::repeat_timeout(DRAIN_PERIOD_S, drain_timer);
}

void close_frames()
{
    // Frames still queued at exit have to reach the log before it is closed.
    EMU_FramesDrain();
    if (frames_file) {
        fclose(frames_file);
        frames_file = nullptr;
    }
}

}  // namespace

EmuRadioOptions EMU_ParseRadioOptions(int argc, const char *const *argv)
{
    EmuRadioOptions o;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--sim-radio") == 0) {
            o.sim_radio = true;
        } else if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            // Takes the next argument as the path; a trailing "--frames" without one ends up in
            // the unknown option message.
            o.frames_path = argv[++i];
        } else if (strncmp(argv[i], "--frames=", 9) == 0 && argv[i][9]) {
            o.frames_path = argv[i] + 9;
        } else {
            fprintf(stderr, "tarvex: unknown option %s (options: --sim-radio, --frames FILE)\n", argv[i]);
        }
    }
    return o;
}

const EmuRadioOptions &EMU_RadioOptions()
{
    if (!options_read)
        read_options();
    return options;
}

void EMU_SetSimRadio(bool on)
{
    // Setting the current mode again must not restart the protocol.
    if (on == EMU_SimRadio())
        return;
    EMU_MainContextGuard main_context;
    // The protocol's timer stops first, so no callback runs while the chips are replaced.
    PROTOCOL_DeInit();
    sim::reset();
    EMU_SetSimAnswers(on);
    tfp_printf("Radio: %s\n", on ? "chip simulators" : "echo bus");
    PROTOCOL_Init(0);
}

void EMU_SetFrameSink(EmuFrameSink sink) { frame_sink = sink; }
const radioview::FrameDecoder &EMU_FrameDecoder() { return decoder; }

void EMU_StartFrameCapture()
{
    // A second start would add a second drain timer, as each one re-arms itself.
    if (radioview::capturing())
        return;
    radioview::start_capture();
    Fl::add_timeout(DRAIN_PERIOD_S, drain_timer);
}

void EMU_FramesDrain()
{
    // A nested call, say from a sink, returns at once and leaves the rest to the outer loop.
    if (draining)
        return;
    draining = true;
    radioview::Record r;
    auto &q = radioview::queue();
    // DEVO scrambles with the chip's id: the simulator's on the simulators, nothing read
    // back (zeros) on the echo bus.
    u8 key[4] = {};
    if (EMU_SimRadio())
        for (size_t i = 0; i < 4 && i < sim::mfg_id().size(); i++)
            key[i] = sim::mfg_id()[i];
    decoder.set_devo_key_hint(key);
    while (q.pop(r)) {
        const radioview::Decoded d = decoder.decode(r);
        const u32 dropped = q.dropped();
        if (frames_file) {
            char line[512];
            const size_t n = radioview::format_json(line, sizeof(line), r, d, dropped);
            fwrite(line, 1, n, frames_file);
            fputc('\n', frames_file);
        }
        if (frame_sink)
            frame_sink(r, d, dropped);
    }
    // Flushed once per drain rather than per frame, so the log can be followed while running.
    if (frames_file)
        fflush(frames_file);
    draining = false;
}

void EMU_RadioViewInit()
{
    const EmuRadioOptions &o = EMU_RadioOptions();
    EMU_NoteMainThread();
    sim::set_keep_records(false);  // only the capture hook is wanted; the logs would grow
    sim::reset();
    if (o.sim_radio) {
        EMU_SetSimAnswers(true);
        tfp_printf("Radio: chip simulators\n");
    }
    if (o.frames_path) {
        frames_file = fopen(o.frames_path, "w");
        if (!frames_file) {
            fprintf(stderr, "tarvex: cannot write %s: %s\n", o.frames_path, strerror(errno));
        } else {
            // Registered only once the file is open; without a log nothing needs closing at exit.
            atexit(close_frames);
            EMU_StartFrameCapture();
        }
    }
}
