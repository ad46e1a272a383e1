// Frames per second the frame viewer window keeps up with: records pushed into the capture
// queue, drained into the real window's list and drawn, as the program does ten times a
// second. Needs a display (run it under Xvfb); without one it says so.
#include "common.h"
#include "config/model.h"
#include "protocol/interface.h"
#include "emu.h"
#include "radio_capture.h"
#include "desktop/radio_view.h"

#include <FL/Fl.H>
#include <benchmark/benchmark.h>
#include <cstdlib>

void medium_priority_cb() {}

namespace {

void BM_FrameViewerWindow(benchmark::State &state)
{
    if (!getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    static bool open;
    if (!open) {
        Fl::visual(FL_RGB);
        EMU_OpenFrameViewer();
        Fl::check();
        open = true;
    }
    radioview::Record proto;
    proto.chip = CYRF6936;
    proto.protocol = PROTOCOL_DSMX;
    proto.len = proto.full_len = 16;
    proto.addr_len = 8;
    for (int i = 0; i < 16; i++)
        proto.payload[i] = (u8)(i * 37);
    const int batch = (int)state.range(0);
    for (auto _ : state) {
        // One drain's worth of frames, then the window draws them.
        for (int i = 0; i < batch; i++) {
            proto.seq++;
            radioview::queue().push(proto);
        }
        EMU_FramesDrain();
        Fl::check();
        Fl::flush();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
// Frames per drain: what 1, 10 and 100 ms of frames at 1000 frames a second would bring.
BENCHMARK(BM_FrameViewerWindow)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
