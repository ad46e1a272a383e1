// Decoding of the screen buffer into text for page tests.
#include "screen_text.h"
#include "emu.h"
#include "screen/lcd.h"
#include "target/emu_kx12/fonts/fonts.h"

#include <bitset>
#include <vector>

namespace tp {

const char *const UNKNOWN_CELL = "\xEF\xBF\xBD";

namespace {

constexpr int CELL_W = 24, CELL_H = 36, NUM_GLYPHS = 202;
using CellBits = std::bitset<CELL_W * CELL_H>;

// The default font's glyphs, decoded straight from its data (one range, 0..201).
const std::vector<CellBits> &glyphs()
{
    // Built on the first call and kept, since screen_cell() needs the table for every cell it
    // decodes.
    static const std::vector<CellBits> table = [] {
        std::vector<CellBits> t(NUM_GLYPHS);
        const u8 *data = tw8816_2_fon;
        const int height = data[0];
        // Bytes per glyph column, rounded up: a height of 36 takes 5.
        const int col_bytes = (height + 7) / 8;
        const u8 *offsets = data + 9;
        for (int g = 0; g < NUM_GLYPHS; g++) {
            // Offsets are three bytes each, lowest byte first, and count from the start of the
            // font data. A glyph ends where the next begins, so the table needs one offset more
            // than there are glyphs.
            const u32 start = offsets[g * 3] | (offsets[g * 3 + 1] << 8) | (offsets[g * 3 + 2] << 16);
            const u32 end = offsets[g * 3 + 3] | (offsets[g * 3 + 4] << 8) | (offsets[g * 3 + 5] << 16);
            const int width = (int)(end - start) / col_bytes;
            // Glyphs are stored column by column with the top pixel in bit 0: y = 10 is bit 2 of
            // the column's second byte. Pixels outside the cell are cut off.
            for (int x = 0; x < width && x < CELL_W; x++)
                for (int y = 0; y < height && y < CELL_H; y++)
                    if ((data[start + x * col_bytes + y / 8] >> (y % 8)) & 1)
                        t[(size_t)g].set((size_t)(y * CELL_W + x));
        }
        return t;
    }();
    return table;
}

// Order in which equal-looking glyphs are tried: printable ASCII, Latin-1, the rest.
const std::vector<int> &search_order()
{
    // Each of the 202 codes appears once. Starting at 32 makes a blank cell read as a space, even
    // if other glyphs are blank too.
    static const std::vector<int> order = [] {
        std::vector<int> o;
        for (int c = 32; c <= 126; c++)
            o.push_back(c);
        for (int c = 160; c < NUM_GLYPHS; c++)
            o.push_back(c);
        for (int c = 0; c < 32; c++)
            o.push_back(c);
        for (int c = 127; c < 160; c++)
            o.push_back(c);
        return o;
    }();
    return order;
}

CellBits user_char_bits(int idx)
{
    CellBits b;
    const u8 *cell = &font_ram[idx * MAPPED_CELL_BYTES];
    for (int y = 0; y < CELL_H; y++)
        for (int x = 0; x < CELL_W; x++) {
            // User characters are stored at 12 x 18 and shown doubled, so each stored pixel covers
            // 2 x 2 on the screen.
            const int c = x / 2, r = y / 2;
            // Three bytes hold two rows of twelve pixels, the even row in the low halves and the
            // odd row in the high halves, with the leftmost pixel in the highest bit. For x = 10,
            // y = 14, c is 5 and r is 7, which selects byte 10, bit 6.
            const u8 v = cell[(r / 2) * 3 + c / 4];
            if ((v >> ((r & 1 ? 4 : 0) + 3 - (c & 3))) & 1)
                b.set((size_t)(y * CELL_W + x));
        }
    return b;
}

// Handles code points up to 0xFFFF, enough for the glyph codes and user_char(). For example, 176
// becomes C2 B0 and 0xE000 becomes EE 80 80.
void append_utf8(std::string &s, u32 cp)
{
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool screen_pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= LCD_WIDTH || y >= LCD_HEIGHT)
        return false;
    // The image has three bytes per pixel, and the first alone decides whether the pixel is lit.
    return emu_image[((size_t)y * LCD_WIDTH + (size_t)x) * 3] != 0;
}

// All 864 pixels must match, so one stray pixel makes a cell unknown.
int screen_cell(int col, int row)
{
    CellBits cell;
    for (int y = 0; y < CELL_H; y++)
        for (int x = 0; x < CELL_W; x++)
            if (screen_pixel(col * CELL_W + x, row * CELL_H + y))
                cell.set((size_t)(y * CELL_W + x));
    const auto &g = glyphs();
    for (int c : search_order())
        if (g[(size_t)c] == cell)
            return c;
    // Tried only after the font, so a user character that looks like a glyph is reported as the
    // glyph.
    for (int i = 0; i < NUM_USER_CHARS; i++)
        if (user_char_bits(i) == cell)
            return 256 + i;
    return CELL_NONE;
}

std::string user_char(int n)
{
    std::string s;
    // The numbers are mapped into Unicode's private use area, so they cannot be mistaken for glyph
    // codes.
    append_utf8(s, 0xE000u + (u32)n);
    return s;
}

std::string screen_row(int row)
{
    std::string s;
    // Length in bytes up to the last cell that is not a space. It is taken only after a whole
    // character, so the final resize never splits a UTF-8 sequence. Unknown cells count as
    // content.
    size_t keep = 0;
    for (int col = 0; col < TEXT_COLS; col++) {
        const int c = screen_cell(col, row);
        if (c == CELL_NONE)
            s += UNKNOWN_CELL;
        else if (c >= 256)
            s += user_char(c - 256);
        else
            append_utf8(s, (u32)c);
        if (c != ' ')
            keep = s.size();
    }
    s.resize(keep);
    return s;
}

std::string screen_text()
{
    std::string s;
    for (int row = 0; row < TEXT_ROWS; row++)
        s += screen_row(row) + "\n";
    return s;
}

u32 screen_crc(int x, int y, int w, int h)
{
    std::vector<u8> bits;
    // An empty or negative size reserves nothing, and the loops then add no pixels. Pixels beyond
    // the screen edge enter the checksum as 0.
    bits.reserve((size_t)(w > 0 && h > 0 ? w * h : 0));
    for (int yy = y; yy < y + h; yy++)
        for (int xx = x; xx < x + w; xx++)
            bits.push_back(screen_pixel(xx, yy) ? 1 : 0);
    return Crc(bits.data(), (u32)bits.size());
}

int screen_count(int x, int y, int w, int h)
{
    int n = 0;
    for (int yy = y; yy < y + h; yy++)
        for (int xx = x; xx < x + w; xx++)
            n += screen_pixel(xx, yy) ? 1 : 0;
    return n;
}

}  // namespace tp
