// Text output on the character screen: font selection, glyph lookup and placement.
#include "screen/lcd.h"

struct font_str cur_str;

namespace {

// Index of code c's glyph in the font's offset table: the glyphs of the ranges before the
// one holding c, plus c's place in its range. A code in no range takes the first glyph.
unsigned glyph_index(const struct font_def &f, u32 c, unsigned *num_ranges)
{
    unsigned count = 0;
    unsigned index = 0;
    bool found = false;
    unsigned i = 0;
    for (; i + 1 < FONT_RANGE_WORDS; i += 2) {
        const u16 first = f.range[i], last = f.range[i + 1];
        if (first == 0 && last == 0)
            break;
        if (!found && c >= first && c <= last) {
            index = count + (c - first);
            found = true;
        }
        if (last >= first)
            count += (unsigned)(last - first + 1);
    }
    *num_ranges = i / 2;
    return found ? index : 0;
}

u32 read24(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16); }

}  // namespace

u8 LCD_SetFont(unsigned idx)
{
    const u8 previous = cur_str.font.idx;
    if (idx == 3)
        cur_str.font = tiny_font;
    else if (idx == 2)
        cur_str.font = large_font;
    else
        cur_str.font = default_font;
    return previous;
}

u8 LCD_GetFont() { return cur_str.font.idx; }

void LCD_SetFontColor(u16 color) { cur_str.color = color; }

void LCD_SetXY(unsigned x, unsigned y)
{
    cur_str.x_start = (u16)x;
    cur_str.x = (u16)x;
    cur_str.y = (u16)y;
}

void LCD_PrintCharXY(unsigned x, unsigned y, u32 c)
{
    const struct font_def &f = cur_str.font;
    if (!f.data || f.zoom == 0)
        return;  // no font yet: the screen layer is not initialised
    if (c >= 256) {
        LCD_DrawUserChar(x, y, c % 256, f.zoom);
        return;
    }
    // The overlay font has no underscore: it shows as a blank.
    if (c == '_')
        c = ' ';

    unsigned num_ranges;
    const unsigned index = glyph_index(f, c, &num_ranges);
    const u8 *table = f.data + 1 + (num_ranges + 1) * 4;
    const u32 start = read24(table + index * 3);
    const u32 end = read24(table + (index + 1) * 3);
    const unsigned col_bytes = (f.height + 7u) / 8u;
    const unsigned glyph_w = end > start ? (unsigned)(end - start) / col_bytes : 0;
    if (glyph_w == 0) {
        tfp_printf("Could not locate character U-%04x\n", (unsigned)c);
        return;
    }
    const u8 *glyph = f.data + start;

    const unsigned ox = (x & ~1u) * LCD_UNIT_W;
    const unsigned oy = (y & ~1u) * LCD_UNIT_H;
    if (ox >= LCD_WIDTH || oy >= LCD_HEIGHT)
        return;
    const unsigned cell_w = f.zoom * (unsigned)LCD_UNIT_W;
    const unsigned cell_h = f.zoom * (unsigned)LCD_UNIT_H;
    const unsigned w = ox + cell_w > LCD_WIDTH ? LCD_WIDTH - ox : cell_w;
    const unsigned h = oy + cell_h > LCD_HEIGHT ? LCD_HEIGHT - oy : cell_h;

    // One pass over the cell, row by row in runs of one colour: the glyph's set bits in the
    // text colour, the rest cleared.
    LCD_DrawStart(ox, oy, ox + w - 1, oy + h - 1, DRAW_NWSE);
    const unsigned cols = glyph_w < w ? glyph_w : w;
    for (unsigned row = 0; row < h; row++) {
        if (row >= f.height) {
            LCD_DrawPixelRun(0, w);
            continue;
        }
        const unsigned byte = row / 8, bit = row % 8;
        unsigned col = 0;
        while (col < cols) {
            const bool set = (glyph[col * col_bytes + byte] >> bit) & 1;
            unsigned end = col + 1;
            while (end < cols && (bool)((glyph[end * col_bytes + byte] >> bit) & 1) == set)
                end++;
            LCD_DrawPixelRun(set ? cur_str.color : 0, end - col);
            col = end;
        }
        if (cols < w)
            LCD_DrawPixelRun(0, w - cols);
    }
    LCD_DrawStop();
}

void LCD_PrintChar(u32 c)
{
    if (c == '\n') {
        cur_str.x = cur_str.x_start;
        cur_str.y = (u16)(cur_str.y + cur_str.font.zoom);
        return;
    }
    LCD_PrintCharXY(cur_str.x, cur_str.y, c);
    cur_str.x = (u16)(cur_str.x + cur_str.font.zoom);
}

void LCD_PrintString(const char *str)
{
    while (str && *str) {
        u32 c;
        str = utf8_to_u32(str, &c);
        if (!str)
            break;  // not UTF-8: stop rather than guess where the next character starts
        LCD_PrintChar(c);
    }
}

void LCD_PrintStringXY(unsigned x, unsigned y, const char *str)
{
    LCD_SetXY(x, y);
    LCD_PrintString(str);
}

void LCD_GetCharDimensions(u32, u16 *width, u16 *height)
{
    *width = cur_str.font.zoom;
    *height = cur_str.font.zoom;
}

void LCD_GetStringDimensions(const char *str, u16 *width, u16 *height)
{
    unsigned lines = 1, longest = 0, current = 0;
    while (str && *str) {
        u32 c;
        str = utf8_to_u32(str, &c);
        if (!str)
            break;
        if (c == '\n') {
            lines++;
            current = 0;
        } else if (++current > longest) {
            longest = current;
        }
    }
    *width = (u16)(longest * cur_str.font.zoom);
    *height = (u16)(lines * cur_str.font.zoom);
}

// The theme may name any font; this screen has one text font.
u8 FONT_GetFromString(const char *) { return 1; }
