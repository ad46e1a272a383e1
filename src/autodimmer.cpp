// Backlight dimmer: dims after Transmitter.auto_dimmer.timer ms without a press and
// restores the normal level at the next press.
#include "autodimmer.h"
#include "config/tx.h"
#include "target.h"

namespace {

enum AutoDimmerState auto_dimmer_state;
u32 last_time;  // ms of the last press or of the dimming

bool dimming_possible()
{
    return Transmitter.auto_dimmer.timer != 0 && Transmitter.backlight > Transmitter.auto_dimmer.backlight_dim_value;
}

}  // namespace

void AUTODIMMER_Init()
{
    last_time = CLOCK_getms();
    auto_dimmer_state = AUTODIMMER_STOP;
}

void AUTODIMMER_Update()
{
    const u32 now = CLOCK_getms();
    if (!dimming_possible()) {
        last_time = now;
        return;
    }
    // Unsigned difference: correct across the wrap of the millisecond clock.
    if (auto_dimmer_state == AUTODIMMER_STOP && now - last_time >= Transmitter.auto_dimmer.timer) {
        last_time = now;
        BACKLIGHT_Brightness(Transmitter.auto_dimmer.backlight_dim_value);
        auto_dimmer_state = AUTODIMMER_START;
    }
}

void AUTODIMMER_Check()
{
    last_time = CLOCK_getms();
    // A dimmed screen always comes back, even if the settings changed while it was dark.
    if (auto_dimmer_state == AUTODIMMER_START) {
        BACKLIGHT_Brightness(Transmitter.backlight);
        auto_dimmer_state = AUTODIMMER_STOP;
    }
}
