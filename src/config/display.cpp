// Theme file (reader not built yet: the defaults only).
#include "config/display.h"

#include <cstring>

struct display_settings Display;

int CONFIG_ReadDisplay()
{
    memset(&Display, 0, sizeof(Display));
    Display.font[DEFAULT_FONT_IDX].font = 7;
    Display.font[DEFAULT_FONT_IDX].font_color = 0xFFFF;
    return -1;
}
