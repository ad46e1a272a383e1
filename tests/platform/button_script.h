// Button scripting for page and widget tests: presses go through the real button handler,
// run every 10 ms as the event loop would.
#pragma once

#include "buttons.h"
#include "inputs.h"

namespace tp {

namespace btn {
constexpr u32 LEFT = CHAN_ButtonMask(BUT_LEFT);
constexpr u32 RIGHT = CHAN_ButtonMask(BUT_RIGHT);
constexpr u32 UP = CHAN_ButtonMask(BUT_UP);
constexpr u32 DOWN = CHAN_ButtonMask(BUT_DOWN);
constexpr u32 ENTER = CHAN_ButtonMask(BUT_ENTER);
constexpr u32 EXIT = CHAN_ButtonMask(BUT_EXIT);
}  // namespace btn

// Presses mask, holds it for hold_ms (long presses come after 500 ms, then every 100 ms)
// and releases it.
void press(u32 mask, u32 hold_ms = 50);

}  // namespace tp
