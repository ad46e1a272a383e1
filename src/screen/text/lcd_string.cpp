// Text output on the character screen: font selection, glyph lookup and placement.
#include "screen/lcd.h"
#include "screen/pixel_runs.h"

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

// Glyphs are stored column by column; drawing goes row by row. The rows of the glyphs drawn
// last are kept as bit masks (the same few characters and blanks fill most screens).
constexpr unsigned GLYPH_ROWS_MAX = 64;
constexpr unsigned GLYPH_CACHE = 128;
struct GlyphRows {
    const u8 *glyph;  // the glyph's data, null for an empty entry
    unsigned cols, rows;
    u32 mask[GLYPH_ROWS_MAX];
};
GlyphRows glyph_cache[GLYPH_CACHE];

const u32 *glyph_rows_of(const u8 *glyph, unsigned cols, unsigned col_bytes, unsigned rows)
{
    GlyphRows &e = glyph_cache[(u32)(((uintptr_t)glyph * 2654435761u) >> 7) % GLYPH_CACHE];
    if (e.glyph == glyph && e.cols == cols && e.rows == rows)
        return e.mask;
    for (unsigned r = 0; r < GLYPH_ROWS_MAX; r++)
        e.mask[r] = 0;
    for (unsigned col = 0; col < cols && col < 32; col++) {
        for (unsigned byte = 0; byte < col_bytes; byte++) {
            unsigned bits = glyph[col * col_bytes + byte];
            while (bits) {
                const unsigned r = byte * 8 + (unsigned)__builtin_ctz(bits);
                bits &= bits - 1;
                if (r < rows)
                    e.mask[r] |= 1u << col;
            }
        }
    }
    e.glyph = glyph, e.cols = cols, e.rows = rows;
    return e.mask;
}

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

    // The glyph is stored column by column: gather its rows as bit masks (visiting only its
    // set pixels), then paint the cell row by row in runs of one colour; the glyph's set
    // bits in the text colour, the rest cleared.
    const unsigned cols = glyph_w < w ? glyph_w : w;
    const unsigned glyph_rows = f.height < GLYPH_ROWS_MAX ? f.height : GLYPH_ROWS_MAX;
    const u32 *rows = glyph_rows_of(glyph, cols, col_bytes, glyph_rows);
    LCD_DrawStart(ox, oy, ox + w - 1, oy + h - 1, DRAW_NWSE);
    {
        PixelRuns runs;
        for (unsigned row = 0; row < h; row++)
            runs.row(row < glyph_rows ? rows[row] : 0, cols < 32 ? cols : 32, 1, w, cur_str.color);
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
