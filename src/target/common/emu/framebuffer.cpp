// The emulated screen's pixel port: a drawing window with a cursor over the RGB buffer.
#include "emu.h"

#include <cstring>

struct Gui gui;
u8 emu_image[LCD_WIDTH * LCD_HEIGHT * 3];
bool emu_screen_changed;

namespace {

// What was drawn since the shell last repainted, in pixels (inclusive); empty when x0 > x1.
int dirty_x0 = 0, dirty_y0 = 0, dirty_x1 = LCD_WIDTH - 1, dirty_y1 = LCD_HEIGHT - 1;

// Keeps one bounding box, not a list: (0,0)-(9,9) and (100,50)-(109,59) together give
// (0,0)-(109,59).
void mark_dirty(int x0, int y0, int x1, int y1)
{
    if (x0 > x1 || y0 > y1)
        return;
    // An empty box is replaced, not merged, because its rows are left over from before the last
    // reset.
    if (dirty_x0 > dirty_x1) {
        dirty_x0 = x0, dirty_y0 = y0, dirty_x1 = x1, dirty_y1 = y1;
        return;
    }
    dirty_x0 = x0 < dirty_x0 ? x0 : dirty_x0;
    dirty_y0 = y0 < dirty_y0 ? y0 : dirty_y0;
    dirty_x1 = x1 > dirty_x1 ? x1 : dirty_x1;
    dirty_y1 = y1 > dirty_y1 ? y1 : dirty_y1;
}

// The row the cursor moved to, when it left the window (more pixels than the window holds).
void mark_row()
{
    // Rows inside the window were marked by LCD_DrawStart. Stepping up from row 0 wraps the
    // unsigned y to 65535, which the height test rejects.
    if (gui.y < LCD_HEIGHT && (gui.y < gui.ystart || gui.y > gui.yend))
        mark_dirty(gui.xstart, gui.y, gui.xend, gui.y);
}

}  // namespace

bool EMU_TakeDirtyRect(int *x0, int *y0, int *x1, int *y1)
{
    // mark_dirty() accepts off-screen coordinates, so the clipping is done here.
    const int cx0 = dirty_x0 < 0 ? 0 : dirty_x0, cy0 = dirty_y0 < 0 ? 0 : dirty_y0;
    const int cx1 = dirty_x1 >= LCD_WIDTH ? LCD_WIDTH - 1 : dirty_x1;
    const int cy1 = dirty_y1 >= LCD_HEIGHT ? LCD_HEIGHT - 1 : dirty_y1;
    // Reset before the test, so a box wholly off the screen is dropped too and not reported again.
    dirty_x0 = 1, dirty_x1 = 0;
    if (cx0 > cx1 || cy0 > cy1)
        return false;
    *x0 = cx0, *y0 = cy0, *x1 = cx1, *y1 = cy1;
    return true;
}

extern "C" void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, enum DrawDir dir)
{
    gui.xstart = (u16)x0;
    gui.xend = (u16)x1;
    gui.ystart = (u16)y0;
    gui.yend = (u16)y1;
    gui.x = (u16)x0;
    mark_dirty((int)(x0 < x1 ? x0 : x1), (int)(y0 < y1 ? y0 : y1), (int)(x0 < x1 ? x1 : x0), (int)(y0 < y1 ? y1 : y0));
    // DRAW_SWNE fills from the bottom row up: a window over rows 10 to 12 is visited as 12, 11,
    // 10.
    if (dir == DRAW_SWNE) {
        gui.y = (u16)y1;
        gui.dir = -1;
    } else {
        gui.y = (u16)y0;
        gui.dir = 1;
    }
    EMU_PumpEvents();
}

// The cursor advances even when the pixel is off the screen, so the following pixels still land in
// their places. Blue is full for both colours: zero gives blue, anything else white.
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
        mark_row();
    }
}

namespace {

// One screen row of each colour, as LCD_DrawPixel writes them.
struct PixelRows {
    u8 set[LCD_WIDTH * 3];
    u8 clear[LCD_WIDTH * 3];
    PixelRows()
    {
        for (int x = 0; x < LCD_WIDTH; x++) {
            set[x * 3] = set[x * 3 + 1] = 0xFF;
            clear[x * 3] = clear[x * 3 + 1] = 0x00;
            set[x * 3 + 2] = clear[x * 3 + 2] = 0xFF;
        }
    }
};
const PixelRows pixel_rows;

}  // namespace

// Gives the same picture and cursor as count calls of LCD_DrawPixel, one row piece at a time. With
// columns 10 to 19, x = 15 and count 12, it writes 5 pixels, then 7 on the next row, and ends at x
// = 17.
extern "C" void LCD_DrawPixelRun(unsigned color, unsigned count)
{
    const u8 *row = color ? pixel_rows.set : pixel_rows.clear;
    while (count) {
        if (gui.x > gui.xend) {
            // A window narrower than one pixel: every pixel wraps.
            LCD_DrawPixel(color);
            count--;
            continue;
        }
        const unsigned left = (unsigned)(gui.xend - gui.x) + 1u;
        const unsigned n = count < left ? count : left;
        if (gui.y < LCD_HEIGHT && gui.x < LCD_WIDTH) {
            // Only the copy is clipped; the cursor still moves by n.
            const unsigned visible = gui.x + n > LCD_WIDTH ? LCD_WIDTH - gui.x : n;
            u8 *p = &emu_image[((unsigned)gui.y * LCD_WIDTH + gui.x) * 3];
            memcpy(p, row, visible * 3);
        }
        count -= n;
        if (n == left) {
            gui.x = gui.xstart;
            gui.y = (u16)(gui.y + gui.dir);
            mark_row();
        } else {
            gui.x = (u16)(gui.x + n);
        }
    }
}

// xend and dir stay from the last LCD_DrawStart. The cursor ends at x + 1, or back at x one row on
// when x had reached xend.
extern "C" void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color)
{
    gui.xstart = (u16)x;
    gui.x = (u16)x;
    gui.y = (u16)y;
    mark_dirty((int)x, (int)y, (int)x, (int)y);
    LCD_DrawPixel(color);
}

extern "C" void LCD_DrawStop(void) { emu_screen_changed = true; }
