// The overlay's mapped graphics window and user-defined characters: a 72 x 72-pixel
// one-bit canvas of 24 character cells, shown on the screen enlarged three times, or
// stored (its first cell) as a user character.
#include "screen/lcd.h"
#include "screen/pixel_runs.h"

u8 font_map[MAPPED_CELLS * MAPPED_CELL_BYTES];
u8 font_ram[NUM_USER_CHARS * MAPPED_CELL_BYTES];

namespace {

u8 window;  // 0 none, 1..3 a graphics window, 4 and above user character window - 4
// The mapped cursor. Wider than the window so that shapes reaching outside it are
// clipped instead of wrapping back in.
int map_xstart, map_xend, map_x, map_y, map_dir = 1;
unsigned window_x, window_y;  // screen pixel of the next graphics window
unsigned window_mult = 3;     // screen pixels per cell pixel

void set_map_bit(int x, int y)
{
    u8 *cell = &font_map[((y / MAPPED_CELL_H) * MAPPED_CELLS_X + x / MAPPED_CELL_W) * MAPPED_CELL_BYTES];
    const int c = x % MAPPED_CELL_W, r = y % MAPPED_CELL_H;
    cell[(r / 2) * 3 + c / 4] |= (u8)(1 << ((r & 1 ? 4 : 0) + 3 - (c & 3)));
}

}  // namespace

void DrawMappedChar(int pos, const u8 *data)
{
    const unsigned m = window_mult;
    if (m == 0 || pos < 0)
        return;
    const unsigned ox = window_x + (unsigned)(pos % MAPPED_CELLS_X) * 36;
    const unsigned oy = window_y + (unsigned)(pos / MAPPED_CELLS_X) * 54;
    if (ox >= LCD_WIDTH || oy >= LCD_HEIGHT)
        return;
    unsigned w = MAPPED_CELL_W * m, h = MAPPED_CELL_H * m;
    if (ox + w > LCD_WIDTH)
        w = LCD_WIDTH - ox;
    if (oy + h > LCD_HEIGHT)
        h = LCD_HEIGHT - oy;
    // Row by row in runs of one colour; each cell pixel is m screen pixels wide and high.
    LCD_DrawStart(ox, oy, ox + w - 1, oy + h - 1, DRAW_NWSE);
    {
        PixelRuns runs;
        u32 mask = 0;
        for (unsigned row = 0; row < h; row++) {
            if (row % m == 0) {  // a new cell row; the m screen rows of one are alike
                // Each byte holds four pixels of a row pair, leftmost in the nibble's top bit.
                static constexpr u8 reversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
                const unsigned r = row / m;
                const u8 *pair = data + (r / 2) * 3;
                mask = 0;
                for (unsigned k = 0; k < 3; k++)
                    mask |= (u32)reversed[(pair[k] >> (r & 1 ? 4 : 0)) & 0xF] << (4 * k);
            }
            runs.row(mask, MAPPED_CELL_W, m, w, 1);
        }
    }
    LCD_DrawStop();
}

void LCD_DrawUserChar(unsigned x, unsigned y, unsigned idx, unsigned mult)
{
    if (idx >= NUM_USER_CHARS)
        return;  // beyond the character RAM: nothing defined there
    // A graphics window created earlier must still show where it was created.
    const unsigned saved_x = window_x, saved_y = window_y, saved_mult = window_mult;
    window_mult = mult;
    window_x = x * LCD_UNIT_W;
    window_y = y * LCD_UNIT_H;
    DrawMappedChar(0, &font_ram[idx * MAPPED_CELL_BYTES]);
    window_x = saved_x;
    window_y = saved_y;
    window_mult = saved_mult;
}

void LCD_CreateMappedWindow(unsigned, unsigned x, unsigned y, unsigned, unsigned)
{
    window_x = x * LCD_UNIT_W;
    window_y = y * LCD_UNIT_H;
}

void LCD_SetMappedWindow(unsigned val)
{
    if (val) {
        for (u8 &b : font_map)
            b = 0;
    } else if (window >= MAPPED_FIRST_USER_WINDOW) {
        const unsigned idx = window - MAPPED_FIRST_USER_WINDOW;
        if (idx < NUM_USER_CHARS)
            for (unsigned i = 0; i < MAPPED_CELL_BYTES; i++)
                font_ram[idx * MAPPED_CELL_BYTES + i] = font_map[i];
    } else if (window) {
        window_mult = 3;
        for (int pos = 0; pos < MAPPED_CELLS; pos++)
            DrawMappedChar(pos, &font_map[pos * MAPPED_CELL_BYTES]);
    }
    window = (u8)val;
}

unsigned LCD_GetMappedWindow() { return window; }

void LCD_UnmapWindow(unsigned) {}

void LCD_DrawMappedStart(int x0, int y0, int x1, int y1, enum DrawDir dir)
{
    map_xstart = map_x = x0;
    map_xend = x1;
    if (dir == DRAW_SWNE) {
        map_y = y1;
        map_dir = -1;
    } else {
        map_y = y0;
        map_dir = 1;
    }
}

void LCD_DrawMappedPixel(unsigned color)
{
    if (window && color && map_x >= 0 && map_x < MAPPED_WIDTH && map_y >= 0 && map_y < MAPPED_HEIGHT)
        set_map_bit(map_x, map_y);
    if (++map_x > map_xend) {
        map_x = map_xstart;
        map_y += map_dir;
    }
}

void LCD_DrawMappedBits(int x, int y, const u8 *bits, unsigned first_bit, int count, unsigned set_color,
                        unsigned clear_color)
{
    if (!window || y < 0 || y >= MAPPED_HEIGHT)
        return;
    // The row's cells and bit positions are stepped along instead of worked out per pixel.
    const unsigned r = (unsigned)y % MAPPED_CELL_H;
    u8 *const cells = &font_map[((unsigned)y / MAPPED_CELL_H) * MAPPED_CELLS_X * MAPPED_CELL_BYTES + (r / 2) * 3];
    const unsigned half = r & 1 ? 4 : 0;
    int c = 0;
    if (x < 0)
        c = -x;  // pixels left of the window are dropped
    for (; c < count && x + c < MAPPED_WIDTH; c++) {
        const unsigned bit = first_bit + (unsigned)c;
        if (!((bits[bit / 8] >> (7 - bit % 8)) & 1 ? set_color : clear_color))
            continue;
        const unsigned px = (unsigned)(x + c);
        const unsigned cx = px / MAPPED_CELL_W, cc = px - cx * MAPPED_CELL_W;
        cells[cx * MAPPED_CELL_BYTES + cc / 4] |= (u8)(1 << (half + 3 - (cc & 3)));
    }
    // Where a pixel-by-pixel draw would have left the cursor.
    map_x = x + count;
    map_y = y;
    if (count > 0 && map_x - 1 >= map_xend) {
        map_x = map_xstart;
        map_y += map_dir;
    }
}

void LCD_DrawMappedPixelXY(int x, int y, unsigned color)
{
    map_x = x;
    map_y = y;
    LCD_DrawMappedPixel(color);
}

void LCD_LoadFont(unsigned idx, const char *file, u16 x_off, u16 y_off, u16, u16)
{
    if (idx >= NUM_USER_CHARS)
        return;
    LCD_SetMappedWindow(idx + MAPPED_FIRST_USER_WINDOW);
    LCD_DrawWindowedImageFromFile(2, 5, file, 8, 11, x_off, y_off);
    for (int c = 0; c < MAPPED_CELL_W; c++) {
        LCD_DrawMappedPixelXY(c, 0, 1);
        LCD_DrawMappedPixelXY(c, MAPPED_CELL_H - 1, 1);
    }
    for (int r = 1; r < MAPPED_CELL_H - 1; r++) {
        LCD_DrawMappedPixelXY(0, r, 1);
        LCD_DrawMappedPixelXY(MAPPED_CELL_W - 1, r, 1);
    }
    LCD_SetMappedWindow(0);
}
