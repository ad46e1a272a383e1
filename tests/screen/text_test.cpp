// Text output: placement on even units, newlines, measuring, special codes, clipping,
// user characters and the text decoder of the tests.
#include "screen_fixture.h"
#include "emu.h"
#include "target/emu_kx12/fonts/fonts.h"

namespace {

using Text = ScreenTest;

TEST_F(Text, CharactersSnapToEvenUnits)
{
    struct {
        unsigned x, y;
        int col, row;
    } const cases[] = {{0, 0, 0, 0}, {2, 4, 1, 2}, {3, 5, 1, 2}, {65, 25, 32, 12}, {33, 1, 16, 0}};
    for (const auto &c : cases) {
        LCD_Clear(0);
        LCD_PrintCharXY(c.x, c.y, 'A');
        EXPECT_EQ(tp::screen_cell(c.col, c.row), 'A') << c.x << "," << c.y;
        // Nothing outside that cell.
        EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), tp::screen_count(c.col * 24, c.row * 36, 24, 36));
    }
    // Unit (3, 5) is pixel (24, 72), the same place as unit (2, 4).
    LCD_Clear(0);
    LCD_PrintCharXY(3, 5, 'W');
    const u32 odd = tp::screen_crc(0, 0, 96, 144);
    LCD_Clear(0);
    LCD_PrintCharXY(2, 4, 'W');
    EXPECT_EQ(tp::screen_crc(0, 0, 96, 144), odd);
    EXPECT_GT(tp::screen_count(24, 72, 24, 36), 0);
}

TEST_F(Text, NewlineReturnsToLineStartOneZoomLower)
{
    LCD_SetXY(4, 2);
    LCD_PrintString("ab\ncd");
    EXPECT_EQ(tp::screen_row(1), "  ab");
    EXPECT_EQ(tp::screen_row(2), "  cd");
    EXPECT_EQ(cur_str.x, 8);
    EXPECT_EQ(cur_str.y, 4);
    // The line start is the x of the last SetXY, not of a positioned print.
    LCD_PrintStringXY(10, 6, "x\ny");
    EXPECT_EQ(tp::screen_cell(5, 3), 'x');
    EXPECT_EQ(tp::screen_cell(5, 4), 'y');
    LCD_SetFont(2);
    LCD_SetXY(0, 10);
    LCD_PrintChar('\n');
    EXPECT_EQ(cur_str.y, 13);
}

TEST_F(Text, StringDimensions)
{
    struct {
        unsigned font;
        const char *str;
        u16 w, h;
    } const cases[] = {
        {1, "ab\ncde", 6, 4}, {2, "ab\ncde", 9, 6}, {3, "ab\ncde", 3, 2}, {1, "", 0, 2},
        {1, "abc\n", 6, 4},   {1, "\xC2\xB0" "C", 4, 2},  {1, "a\n\nbcdef\nx", 10, 8},
    };
    for (const auto &c : cases) {
        LCD_SetFont(c.font);
        u16 w = 99, h = 99;
        LCD_GetStringDimensions(c.str, &w, &h);
        EXPECT_EQ(w, c.w) << c.str;
        EXPECT_EQ(h, c.h) << c.str;
        LCD_GetCharDimensions('M', &w, &h);
        EXPECT_EQ(w, cur_str.font.zoom);
        EXPECT_EQ(h, cur_str.font.zoom);
    }
}

TEST_F(Text, FontSelection)
{
    struct {
        unsigned request;
        u8 selected, zoom;
    } const cases[] = {{3, 3, 1}, {2, 2, 3}, {1, 1, 2}, {0, 1, 2}, {7, 1, 2}, {255, 1, 2}};
    u8 previous = LCD_GetFont();
    for (const auto &c : cases) {
        EXPECT_EQ(LCD_SetFont(c.request), previous);
        EXPECT_EQ(LCD_GetFont(), c.selected);
        EXPECT_EQ(cur_str.font.zoom, c.zoom);
        previous = c.selected;
    }
    EXPECT_EQ(FONT_GetFromString("bold"), 1);
}

TEST_F(Text, UnderscoreBlankAndUnknownCodes)
{
    LCD_PrintStringXY(0, 0, "XXXX");
    LCD_PrintStringXY(0, 0, "a_b");
    EXPECT_EQ(tp::screen_row(0), "a bX");
    // Codes beyond the font's glyphs print its first glyph (the bar track).
    LCD_PrintCharXY(0, 2, 202);
    LCD_PrintCharXY(2, 2, 255);
    EXPECT_EQ(tp::screen_cell(0, 1), 0);
    EXPECT_EQ(tp::screen_cell(1, 1), 0);
    // UTF-8 is decoded to code points; the degree sign is glyph 176.
    LCD_PrintStringXY(0, 4, "20\xC2\xB0" "C");
    EXPECT_EQ(tp::screen_row(2), "20\xC2\xB0" "C");
    EXPECT_EQ(tp::screen_cell(2, 2), 176);
    // A byte that starts no UTF-8 sequence ends the string.
    LCD_PrintStringXY(0, 6, "ok\x80zz");
    EXPECT_EQ(tp::screen_row(3), "ok");
    EXPECT_EQ(tp::console(), "");
}

TEST_F(Text, TextColourZeroErases)
{
    LCD_PrintStringXY(0, 0, "Hello");
    LCD_SetFontColor(0);
    LCD_PrintStringXY(2, 0, "ab");
    EXPECT_EQ(tp::screen_row(0), "H  lo");
}

TEST_F(Text, ClippedAtScreenEdges)
{
    // The large font's 36 x 54 cell at the last even unit reaches past both edges.
    LCD_SetFont(2);
    LCD_PrintCharXY(64, 24, 'W');
    EXPECT_GT(tp::screen_count(768, 432, 24, 36), 0);
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), tp::screen_count(768, 432, 24, 36));
    // Wholly off the screen, even where the pixel position exceeds 16 bits.
    LCD_Clear(0);
    font_ram[1 * 27] = 0xFF;
    for (unsigned x : {66u, 100u, 5462u, 65535u})
        LCD_PrintCharXY(x, 0, 'W');
    LCD_PrintCharXY(0, 26, 'W');
    LCD_PrintCharXY(0, 3641, 'W');
    LCD_PrintCharXY(5462, 0, 256 + 1);
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), 0);
}

TEST_F(Text, DecoderRoundTrip)
{
    const font_def &f = default_font;
    const u8 *table = f.data + 9;
    auto glyph = [&](int c) { return f.data + (table[c * 3] | (table[c * 3 + 1] << 8) | (table[c * 3 + 2] << 16)); };
    std::vector<int> codes;
    for (int c = 32; c <= 126; c++)
        if (c != '_')
            codes.push_back(c);
    for (int c = 160; c <= 201; c++)
        codes.push_back(c);
    for (int c : {0, 27, 28, 29, 30})
        codes.push_back(c);
    for (size_t i = 0; i < codes.size(); i++) {
        const int col = (int)(i % 33), row = (int)(i / 33);
        LCD_PrintCharXY((unsigned)col * 2, (unsigned)row * 2, (u32)codes[i]);
    }
    for (size_t i = 0; i < codes.size(); i++) {
        const int got = tp::screen_cell((int)(i % 33), (int)(i / 33));
        ASSERT_GE(got, 0);
        if (got != codes[i]) {  // only a glyph that looks exactly the same may stand in
            EXPECT_EQ(0, memcmp(glyph(got), glyph(codes[i]), 120)) << codes[i] << " read as " << got;
        }
    }
    LCD_Clear(0);
    LCD_PrintStringXY(2, 2, "1.\x1c" "Model menu");
    EXPECT_EQ(tp::screen_row(1), " 1.\x1c" "Model menu");
    EXPECT_EQ(tp::screen_text().substr(0, 2), "\n ");
}

TEST_F(Text, UserCharacterAtExactUnits)
{
    // User character 1: a diagonal of its cell.
    for (int i = 0; i < 12; i++) {
        u8 *cell = &font_ram[1 * 27];
        cell[(i / 2) * 3 + i / 4] |= (u8)(1 << ((i & 1 ? 4 : 0) + 3 - (i & 3)));
    }
    LCD_PrintCharXY(3, 5, 256 + 1);  // odd units: not moved to even ones
    for (int y = 0; y < 36; y++)
        for (int x = 0; x < 24; x++)
            ASSERT_EQ(tp::screen_pixel(36 + x, 90 + y), x / 2 == y / 2 && y < 24) << x << "," << y;
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), 12 * 4);
    // At even units the decoder reads it back.
    LCD_PrintCharXY(4, 0, 256 + 1);
    EXPECT_EQ(tp::screen_cell(2, 0), 256 + 1);
    EXPECT_EQ(tp::screen_row(0), "  " + tp::user_char(1));
    // Past the character RAM nothing is drawn.
    LCD_Clear(0);
    LCD_PrintCharXY(0, 0, 256 + 202);
    LCD_PrintCharXY(2, 0, 256 + 255);
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), 0);
}

TEST_F(Text, UserCharacterDoesNotMoveGraphicsWindow)
{
    font_ram[0] = 0xFF;
    LCD_CreateMappedWindow(1, 20, 4, 6, 4);
    LCD_PrintCharXY(1, 1, 256);
    LCD_SetMappedWindow(1);
    LCD_DrawMappedPixelXY(0, 0, 1);
    LCD_SetMappedWindow(0);
    EXPECT_EQ(tp::screen_count(240, 72, 3, 3), 9);
}

// A font with two ranges, (0, 1) and (65, 66), whose glyph for 'B' has no columns.
TEST_F(Text, RangeWalkAndMissingGlyph)
{
    static u8 data[13 + 15 + 3 * 12 * 3 + 3 * 6];
    const u8 head[] = {18, 0, 0, 1, 0, 65, 0, 66, 0, 0, 0, 0, 0};
    memcpy(data, head, sizeof(head));
    const u32 offs[5] = {28, 28 + 36, 28 + 72, 28 + 72 + 18, 28 + 72 + 18};
    for (int i = 0; i < 5; i++)
        for (int b = 0; b < 3; b++)
            data[13 + i * 3 + b] = (u8)(offs[i] >> (8 * b));
    for (int c = 0; c < 12; c++) {
        data[28 + c * 3] = 0x01;            // glyph 0: top row
        data[28 + 36 + c * 3 + 2] = 0x02;   // glyph 1: bottom row (row 17)
    }
    for (int c = 0; c < 6; c++)
        data[28 + 72 + c * 3 + 1] = 0x01;   // glyph 'A': row 8, left half
    font_def f = {};
    f.idx = 9;
    f.height = 18;
    f.zoom = 1;
    f.data = data;
    const u16 ranges[] = {0, 1, 65, 66, 0, 0};
    memcpy(f.range, ranges, sizeof(ranges));
    cur_str.font = f;

    struct {
        u32 code;
        int row;    // pixel row set in the cell
        int width;  // pixels set on it
    } const cases[] = {{0, 0, 12}, {1, 17, 12}, {'A', 8, 6}, {'Z', 0, 12}};
    for (const auto &c : cases) {
        LCD_Clear(0);
        LCD_PrintCharXY(0, 0, c.code);
        EXPECT_EQ(tp::screen_count(0, c.row, 24, 1), c.width) << c.code;
        EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), c.width) << c.code;
    }
    LCD_Clear(0);
    LCD_PrintCharXY(0, 0, 'A');
    LCD_PrintCharXY(0, 0, 'B');
    EXPECT_EQ(tp::console(), "Could not locate character U-0042\n");
    EXPECT_EQ(tp::screen_count(0, 8, 6, 1), 6);  // the cell was left as it was
}

TEST_F(Text, FillRectPrintsBlanksAndClear)
{
    LCD_PrintStringXY(0, 0, "ABCDEF");
    LCD_PrintStringXY(0, 2, "ABCDEF");
    LCD_FillRect(2, 0, 6, 4, 0);
    EXPECT_EQ(tp::screen_row(0), "A   EF");
    EXPECT_EQ(tp::screen_row(1), "A   EF");
    LCD_Clear(0xFFFF);  // the colour is not used: always the background
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), 0);
    EXPECT_EQ(emu_image[2], 0xFF);
}

TEST_F(Text, UsbLogoIsLegible)
{
    LCD_DrawUSBLogo(66, 26);
    EXPECT_EQ(tp::console(), "(66, 26)- > (18, 6)");
    EXPECT_EQ(LCD_GetFont(), 2);
    EXPECT_EQ(cur_str.color, 0xFFFF);
    // The large font's 36 x 54 cells step by four units (48 pixels) and four lines, so no two
    // letters share pixels: "Tarvex" from unit (20, 12), "USB" three cells in on unit row 16.
    int letters = 0;
    const struct {
        int x, y, n;
    } lines[] = {{240, 216, 6}, {384, 288, 3}};
    for (const auto &l : lines) {
        for (int i = 0; i < l.n; i++) {
            const int x = l.x + 48 * i;
            EXPECT_GT(tp::screen_count(x, l.y, 36, 54), 0) << x << "," << l.y;
            EXPECT_EQ(tp::screen_count(x + 36, l.y, 12, 54), 0) << "gap after " << x;
            letters += tp::screen_count(x, l.y, 36, 54);
        }
    }
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), letters);
}

}  // namespace
