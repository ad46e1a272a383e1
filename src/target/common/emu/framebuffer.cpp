// The emulated screen's pixel port: a drawing window with a cursor over the RGB buffer.
#include "emu.h"

struct Gui gui;
u8 emu_image[LCD_WIDTH * LCD_HEIGHT * 3];
bool emu_screen_changed;

extern "C" void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, enum DrawDir dir)
{
    gui.xstart = (u16)x0;
    gui.xend = (u16)x1;
    gui.ystart = (u16)y0;
    gui.yend = (u16)y1;
    gui.x = (u16)x0;
    if (dir == DRAW_SWNE) {
        gui.y = (u16)y1;
        gui.dir = -1;
    } else {
        gui.y = (u16)y0;
        gui.dir = 1;
    }
    EMU_PumpEvents();
}

extern "C" void LCD_DrawPixel(unsigned color)
{
    if (gui.x < LCD_WIDTH && gui.y < LCD_HEIGHT) {
        u8 *p = &emu_image[((unsigned)gui.y * LCD_WIDTH + gui.x) * 3];
        const u8 v = color ? 0xFF : 0x00;
        p[0] = v;
        p[1] = v;
        p[2] = 0xFF;
    }
    gui.x++;
    if (gui.x > gui.xend) {
        gui.x = gui.xstart;
        gui.y = (u16)(gui.y + gui.dir);
    }
}

extern "C" void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color)
{
    gui.xstart = (u16)x;
    gui.x = (u16)x;
    gui.y = (u16)y;
    LCD_DrawPixel(color);
}

extern "C" void LCD_DrawStop(void) { emu_screen_changed = true; }
