// What looking at an open joystick costs the window's loop: one poll with nothing new (the
// window polls 50 times a second while a device is open), and one with an axis that moved.
// The device is one of SDL's virtual joysticks.
#include "common.h"
#include "emu.h"
#include "controls.h"
#include "desktop/desktop_controls.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

namespace {

SDL_Joystick *open_virtual()
{
    if (!EMU_JoystickSdlInit())
        return nullptr;
    EMU_ControlsDefaults();
    EMU_JoyMapDefaults();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = 8;
    desc.nbuttons = 8;
    desc.name = "bench";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return nullptr;
    if (!EMU_JoystickSdlPoll())
        return nullptr;
    return SDL_JoystickOpen(index);  // a second reference to the device the emulator opened
}

void BM_PollNothingNew(benchmark::State &state)
{
    SDL_Joystick *j = open_virtual();
    if (!j) {
        state.SkipWithError("no SDL joystick layer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(EMU_JoystickSdlPoll());
    SDL_JoystickClose(j);
    EMU_JoystickSdlQuit();
}
BENCHMARK(BM_PollNothingNew);

void BM_PollAxisMoved(benchmark::State &state)
{
    SDL_Joystick *j = open_virtual();
    if (!j) {
        state.SkipWithError("no SDL joystick layer");
        return;
    }
    Sint16 v = 0;
    for (auto _ : state) {
        v = (Sint16)(v + 977);
        SDL_JoystickSetVirtualAxis(j, 0, v);
        benchmark::DoNotOptimize(EMU_JoystickSdlPoll());
    }
    benchmark::DoNotOptimize(EMU_RawInput(1));
    SDL_JoystickClose(j);
    EMU_JoystickSdlQuit();
}
BENCHMARK(BM_PollAxisMoved);

}  // namespace

// The clock is not started here; the clock handler only needs the symbol.
extern "C" void medium_priority_cb(void) {}

BENCHMARK_MAIN();
