// The desktop's radio views: the program's radio options, the choice between the echo bus
// and the chip simulators, the frame log and the two windows that show and feed the radio.
#pragma once

// Options read from the program's command line (main() takes none, so the desktop reads
// them from the process itself):
//   --sim-radio     run the radio on the chip simulators instead of the echo bus
//   --frames FILE   write every frame sent as a JSON Lines record to FILE
struct EmuRadioOptions {
    bool sim_radio = false;
    const char *frames_path = nullptr;
};
const EmuRadioOptions &EMU_RadioOptions();
// Parses an argument list (the first entry is the program); for the tests of the reader.
EmuRadioOptions EMU_ParseRadioOptions(int argc, const char *const *argv);

// Whether the radio runs on the simulators. Switching restarts the active protocol.
bool EMU_SimRadio();
void EMU_SetSimRadio(bool on);
// Prepares the simulators and applies the options; called once the window exists.
void EMU_RadioViewInit();

// Frame consumer: drains the capture queue on the main thread (ten times a second and at
// exit), writes the log and hands every frame to the viewer's sink while one is set.
namespace radioview {
struct Record;
struct Decoded;
class FrameDecoder;
}
using EmuFrameSink = void (*)(const radioview::Record &r, const radioview::Decoded &d, unsigned dropped);
void EMU_SetFrameSink(EmuFrameSink sink);
void EMU_FramesDrain();
// Turns the capture on (it stays on): called by --frames and by the viewer.
void EMU_StartFrameCapture();

// The frame decoder of the consumer: what it learned from the air (link ids).
const radioview::FrameDecoder &EMU_FrameDecoder();
// The telemetry injection window, opened from the main window.
void EMU_OpenTelemetryInjector();

// The frame viewer window, opened from the main window.
void EMU_OpenFrameViewer();
// The radio controls of the main window (the group being built): the two window buttons and
// the simulator switch.
void EMU_AddRadioControls(int x, int y);
// Where a radio window of size w x h opens: the frame viewer (slot 0) beside the main
// window, the telemetry window (slot 1) below it, where the screen has room.
void EMU_RadioWindowPlace(int slot, int w, int h, int *x, int *y);
