// The screen layer's fonts: the three compiled-in fonts, described once at start-up.
#include "emu.h"
#include "config/display.h"
#include "screen/lcd.h"
#include "target/emu_kx12/fonts/fonts.h"

struct font_def default_font, large_font, tiny_font;

namespace {

void describe_font(struct font_def &f, u8 idx, const u8 *data)
{
    f = {};
    f.idx = idx;
    f.height = data[0];
    f.zoom = (u8)(f.height / LCD_UNIT_H);
    f.data = data;
    // Copy the ranges up to and including the (0, 0) pair; the list always ends in one.
    const u8 *p = data + 1;
    for (unsigned i = 0; i + 1 < FONT_RANGE_WORDS - 1; i += 2, p += 4) {
        const u16 first = (u16)(p[0] | (p[1] << 8));
        const u16 last = (u16)(p[2] | (p[3] << 8));
        if (first == 0 && last == 0)
            break;
        f.range[i] = first;
        f.range[i + 1] = last;
    }
}

}  // namespace

void _lcd_init()
{
    describe_font(default_font, 1, tw8816_2_fon);
    describe_font(large_font, 2, tw8816_3_fon);
    describe_font(tiny_font, 3, tw8816_fon);
    cur_str.font = default_font;
    Display.xygraph.fg_color = 0xFFFF;
    Display.xygraph.grid_color = 0xFFFF;
    Display.xygraph.axis_color = 0xFFFF;
    Display.xygraph.point_color = 0xFFFF;
}
