// Button scripting for page and widget tests.
#include "button_script.h"
#include "test_platform.h"

namespace tp {

void press(u32 mask, u32 hold_ms)
{
    set_buttons(mask);
    BUTTON_Handler();
    for (u32 t = 0; t < hold_ms; t += 10) {
        advance_ms(10);
        BUTTON_Handler();
    }
    set_buttons(0);
    BUTTON_Handler();
    advance_ms(10);
}

}  // namespace tp
