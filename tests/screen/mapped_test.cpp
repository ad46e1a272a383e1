// The mapped graphics window, user characters and the shape primitives.
#include "screen_fixture.h"

#include <set>
#include <utility>

namespace {

using Points = std::set<std::pair<int, int>>;

// Exercises the 72 x 72 mapped graphics window, the shapes drawn into it and the user characters
// loaded from images. SetUp leaves the window open, so shapes go to font_map and tests compare the
// resulting pixels without involving the screen. Closing the window is what paints it on the
// screen, which the enlargement and clipping tests rely on. Tests that draw several shapes wipe
// font_map in between, because drawing adds to what is there.
class Mapped : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        LCD_SetMappedWindow(1);
    }
    void TearDown() override
    {
        if (LCD_GetMappedWindow())
            LCD_SetMappedWindow(0);
        ScreenTest::TearDown();
    }
    static Points set_pixels()
    {
        // Comparing the full set of pixels catches strays as well as gaps. Order and duplicates do
        // not matter, so expected sets may name a shared corner twice.
        Points p;
        for (int y = 0; y < MAPPED_HEIGHT; y++)
            for (int x = 0; x < MAPPED_WIDTH; x++)
                if (mapped(x, y))
                    p.insert({x, y});
        return p;
    }
};

TEST_F(Mapped, CellBitLayout)
{
    // A cell is 12 x 18 pixels in 27 bytes, six cells to a row. Three bytes cover two pixel rows,
    // four columns each, with the odd row in the high half. For (71, 71) the cell is 3 * 6 + 5 =
    // 23, the byte 23 * 27 + 8 * 3 + 2 = 647 and the bit 4 + 3 - 3 = 4, mask 0x10.
    struct {
        int x, y;
        int byte;
        u8 mask;
    } const cases[] = {
        {0, 0, 0, 0x08},   {3, 0, 0, 0x01},         {4, 0, 1, 0x08},         {0, 1, 0, 0x80},
        {2, 3, 3, 0x20},   {11, 17, 26, 0x10},      {12, 0, 27, 0x08},       {0, 18, 6 * 27, 0x08},
        {71, 71, 647, 0x10},
    };
    for (const auto &c : cases) {
        memset(font_map, 0, sizeof(font_map));
        LCD_DrawMappedPixelXY(c.x, c.y, 1);
        for (int i = 0; i < (int)sizeof(font_map); i++)
            ASSERT_EQ(font_map[i], i == c.byte ? c.mask : 0) << c.x << "," << c.y << " byte " << i;
    }
}

TEST_F(Mapped, PixelsOnlyInsideAnOpenWindowAndNonZero)
{
    // 300 and 266 would fall inside the window, at 44 and 10, if a coordinate were cut to eight
    // bits before the range check.
    for (auto [x, y] : {std::pair{72, 0}, {-1, 0}, {0, 72}, {0, -1}, {300, 10}, {10, 256 + 10}})
        LCD_DrawMappedPixelXY(x, y, 1);
    LCD_DrawMappedPixelXY(5, 5, 0);
    EXPECT_EQ(mapped_count(), 0);
    LCD_SetMappedWindow(0);
    LCD_DrawMappedPixelXY(5, 5, 1);  // no window open
    EXPECT_EQ(mapped_count(), 0);
}

TEST_F(Mapped, FinishedWindowShowsThreeTimesEnlarged)
{
    LCD_CreateMappedWindow(1, 4, 2, 6, 4);  // pixel (48, 36)
    LCD_SetMappedWindow(1);
    LCD_DrawLine(0, 0, 71, 71, 1);
    LCD_SetMappedWindow(0);
    EXPECT_EQ(LCD_GetMappedWindow(), 0u);
    // Window pixel (i, i) becomes a 3 x 3 block, so i = 5 fills the block at (63, 51).
    for (int i = 0; i < 72; i++)
        ASSERT_EQ(tp::screen_count(48 + 3 * i, 36 + 3 * i, 3, 3), 9) << i;
    EXPECT_EQ(tp::screen_count(48 + 3, 36, 3, 3), 0);
    // The same total for the whole screen and for the window's area means nothing was drawn
    // outside it.
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), 72 * 9);
    EXPECT_EQ(tp::screen_count(48, 36, 216, 216), 72 * 9);
    // The whole 216 x 216 area was painted: text under it is gone.
    LCD_PrintStringXY(4, 2, "XXXXXXXXXXXXXXXXXX");
    // Opened and closed without drawing, the window comes out blank: the diagonal of the first
    // round is not shown again.
    LCD_SetMappedWindow(1);
    LCD_SetMappedWindow(0);
    EXPECT_EQ(tp::screen_count(48, 36, 216, 216), 0);
    // The 18 characters of 24 pixels run from 48 to 480, while the window ends at 264, so the text
    // to its right survives.
    EXPECT_GT(tp::screen_count(264, 36, 24, 36), 0);
    // Finishing with no window open draws nothing.
    LCD_PrintStringXY(4, 2, "XX");
    LCD_SetMappedWindow(0);
    EXPECT_GT(tp::screen_count(48, 36, 48, 36), 0);
}

TEST_F(Mapped, WindowNearScreenEdgeIsClipped)
{
    LCD_CreateMappedWindow(1, 60, 22, 6, 4);  // 216 x 216 from (720, 396)
    LCD_SetMappedWindow(1);
    LCD_FilMappedlRect(0, 0, 72, 72, 1);
    LCD_SetMappedWindow(0);
    // Of the 216 x 216 pixels a corner of 72 x 72 fits on the screen, which is 24 x 24 window
    // pixels at nine screen pixels each.
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), 72 * 72);
}

TEST_F(Mapped, LinesFollowBresenham)
{
    // The first two cases are one line drawn from either end and must give the same pixels; the
    // third is its steep mirror image. Halfway points go to the smaller coordinate: at x = 1 the
    // exact y is 0.5 and row 0 is taken. In the last case the part left of the window is dropped
    // and the rest kept.
    struct {
        int x0, y0, x1, y1;
        Points expect;
    } const cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {5, 5, 1, 5, {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {3, 7, 3, 7, {{3, 7}}},
        {2, 4, 6, 0, {{2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}}},
        {-2, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const auto &c : cases) {
        memset(font_map, 0, sizeof(font_map));
        LCD_DrawLine(c.x0, c.y0, c.x1, c.y1, 1);
        EXPECT_EQ(set_pixels(), c.expect) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST_F(Mapped, RectanglesClippedAtTheWindowEdge)
{
    // Columns 60 to 79 are asked for and 60 to 71 exist, leaving 12 x 5 pixels.
    LCD_FilMappedlRect(60, 10, 20, 5, 1);
    Points expect;
    for (int y = 10; y < 15; y++)
        for (int x = 60; x < 72; x++)
            expect.insert({x, y});
    EXPECT_EQ(set_pixels(), expect);

    memset(font_map, 0, sizeof(font_map));
    LCD_DrawRect(60, 2, 20, 5, 1);  // its right edge lies outside
    expect.clear();
    for (int x = 60; x < 72; x++) {
        expect.insert({x, 2});
        expect.insert({x, 6});
    }
    for (int y = 2; y < 7; y++)
        expect.insert({60, y});
    EXPECT_EQ(set_pixels(), expect);

    memset(font_map, 0, sizeof(font_map));
    // Covers columns -10 to 1 and rows -10 to 0, so two pixels lie inside.
    LCD_FilMappedlRect(-10, -10, 12, 11, 1);
    EXPECT_EQ(set_pixels(), (Points{{0, 0}, {1, 0}}));
    LCD_FilMappedlRect(5, 5, 0, 10, 1);
    LCD_FilMappedlRect(5, 5, 10, -3, 1);
    // An empty width, a negative height and colour 0 add nothing, even for a very long line; the
    // two pixels from before remain.
    LCD_DrawFastHLine(5, 5, 1 << 30, 0);
    EXPECT_EQ(mapped_count(), 2);
}

TEST_F(Mapped, DashedLines)
{
    // A gap comes first, then a dash of the same length: with 3 the pixels 0 to 2 stay empty, 3 to
    // 5 are drawn, 6 to 8 are empty and 9 to 11 drawn.
    LCD_DrawDashedHLine(0, 0, 12, 3, 1);
    LCD_DrawDashedVLine(0, 10, 8, 2, 1);
    EXPECT_EQ(set_pixels(), (Points{{3, 0}, {4, 0}, {5, 0}, {9, 0}, {10, 0}, {11, 0},
                                    {0, 12}, {0, 13}, {0, 16}, {0, 17}}));
    // A space of 0 draws the line without gaps.
    memset(font_map, 0, sizeof(font_map));
    LCD_DrawDashedHLine(0, 1, 4, 0, 1);
    LCD_DrawDashedVLine(70, 0, 3, 0, 1);
    EXPECT_EQ(set_pixels(), (Points{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {70, 0}, {70, 1}, {70, 2}}));
}

TEST_F(Mapped, Circles)
{
    LCD_DrawCircle(10, 10, 3, 1);
    Points expect;
    // One arc of offsets, mirrored by sign and by swapping x with y, gives the whole outline.
    // Points reached twice collapse in the set.
    for (auto [dx, dy] : {std::pair{0, 3}, {1, 3}, {2, 2}, {3, 1}})
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                expect.insert({10 + sx * dx, 10 + sy * dy});
                expect.insert({10 + sx * dy, 10 + sy * dx});
            }
    EXPECT_EQ(set_pixels(), expect);

    memset(font_map, 0, sizeof(font_map));
    LCD_FillCircle(10, 10, 3, 1);
    const Points filled = set_pixels();
    // Rows 0 and +-1 hold 7 pixels, rows +-2 hold 5 and rows +-3 hold 3: 21 + 10 + 6. With the
    // distance limit below, this count fixes the exact shape.
    EXPECT_EQ(filled.size(), 37u);
    for (const auto &p : expect)
        EXPECT_TRUE(filled.count(p)) << p.first << "," << p.second;
    for (const auto &p : filled)
        EXPECT_LE((p.first - 10) * (p.first - 10) + (p.second - 10) * (p.second - 10), 10);

    // Partly outside the window: only the inside is drawn.
    memset(font_map, 0, sizeof(font_map));
    LCD_FillCircle(0, 0, 3, 1);
    for (const auto &p : set_pixels())
        EXPECT_TRUE(filled.count({p.first + 10, p.second + 10}));
    // The quarter at or beyond 0 in both directions keeps 4 + 4 + 3 + 2 pixels.
    EXPECT_EQ(mapped_count(), 13);
}

TEST_F(Mapped, RoundRectangles)
{
    LCD_DrawRoundRect(0, 0, 20, 10, 3, 1);
    const Points outline = set_pixels();
    for (const auto &p : outline)  // symmetric about both centre lines
        EXPECT_TRUE(outline.count({19 - p.first, p.second}) && outline.count({p.first, 9 - p.second}));
    EXPECT_FALSE(mapped(0, 0));
    EXPECT_TRUE(mapped(3, 0));
    EXPECT_TRUE(mapped(16, 0));
    EXPECT_TRUE(mapped(0, 3));
    EXPECT_TRUE(mapped(19, 6));
    EXPECT_TRUE(mapped(1, 1));
    EXPECT_FALSE(mapped(10, 5));

    memset(font_map, 0, sizeof(font_map));
    LCD_FillRoundRect(0, 0, 20, 10, 3, 1);
    const Points fill = set_pixels();
    for (const auto &p : outline)
        EXPECT_TRUE(fill.count(p)) << p.first << "," << p.second;
    EXPECT_FALSE(mapped(0, 0));
    EXPECT_FALSE(mapped(19, 9));
    for (int x = 0; x < 20; x++)
        EXPECT_TRUE(mapped(x, 5)) << x;
    // Each corner lacks three pixels, at the top left (0, 0), (1, 0) and (0, 1); (1, 1) is already
    // on the arc.
    EXPECT_EQ(fill.size(), 200u - 4 * 3);
}

TEST_F(Mapped, Triangles)
{
    // The corners are not given from top to bottom, so the fill must not depend on their order.
    // The slanted edge, x + y = 10, belongs to the area.
    LCD_FillTriangle(0, 10, 10, 0, 0, 0, 1);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(mapped(x, y), x + y <= 10) << x << "," << y;

    memset(font_map, 0, sizeof(font_map));
    LCD_DrawTriangle(0, 0, 10, 0, 0, 10, 1);
    EXPECT_TRUE(mapped(0, 0) && mapped(10, 0) && mapped(0, 10) && mapped(5, 5) && mapped(5, 0) && mapped(0, 5));
    EXPECT_FALSE(mapped(2, 2));
    // Three edges of 11 pixels share three corners: 33 - 3.
    EXPECT_EQ(mapped_count(), 30);

    // Flat ones: all corners on one row, and a flat bottom.
    memset(font_map, 0, sizeof(font_map));
    // The middle corner is given first, so the row's ends have to be found among all three: 1 to
    // 9.
    LCD_FillTriangle(5, 3, 1, 3, 9, 3, 1);
    EXPECT_EQ(mapped_count(), 9);
    memset(font_map, 0, sizeof(font_map));
    LCD_FillTriangle(4, 0, 0, 4, 8, 4, 1);
    EXPECT_EQ(mapped_count(), 1 + 3 + 5 + 7 + 9);
}

TEST_F(Mapped, RunLengthsThroughTheCursor)
{
    // The top bit means drawn pixels, the rest is the run length. So 3 are drawn, 2 skipped, 5
    // drawn, none skipped and 1 drawn. In a box 8 wide the run of five starts at column 5 and
    // wraps to the next row after three pixels.
    const u8 runs[] = {0x83, 0x02, 0x85, 0x00, 0x81};
    LCD_DrawMappedStart(0, 0, 7, 1, DRAW_NWSE);
    LCD_DrawRLE(runs, sizeof(runs), 1);
    EXPECT_EQ(set_pixels(), (Points{{0, 0}, {1, 0}, {2, 0}, {5, 0}, {6, 0}, {7, 0}, {0, 1}, {1, 1}, {2, 1}}));
    // Bottom to top.
    memset(font_map, 0, sizeof(font_map));
    // Starts at the bottom left, fills row 12 from left to right and then moves up to row 11.
    LCD_DrawMappedStart(10, 10, 11, 12, DRAW_SWNE);
    const u8 three[] = {0x83};
    LCD_DrawRLE(three, 1, 1);
    EXPECT_EQ(set_pixels(), (Points{{10, 12}, {11, 12}, {10, 11}}));
}

TEST_F(Mapped, FillRectInsideWindowUsesPixels)
{
    // With a window open the arguments are window pixels and the screen stays untouched; without
    // one they would be text units.
    LCD_FillRect(2, 3, 4, 2, 1);
    EXPECT_EQ(set_pixels(), (Points{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}));
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT), 0);
}

// A 16 x 11 P4 image: column c of row r is set (black) when c is even.
std::string stripes_image()
{
    // 0xAA has its top bit set, so the even columns are black; two bytes make a row of 16.
    std::string img = "P4\n16 11\n";
    for (int r = 0; r < 11; r++)
        img += std::string("\xAA\xAA", 2);
    return img;
}

TEST_F(Mapped, LoadFontDefinesFramedUserCharacter)
{
    // Closed first so that the check after loading shows LCD_LoadFont leaves no window open behind
    // it.
    LCD_SetMappedWindow(0);
    const std::string file = write_file("icons.pbm", stripes_image());
    LCD_LoadFont(5, file.c_str(), 8, 0, 8, 11);
    EXPECT_EQ(LCD_GetMappedWindow(), 0u);
    const u8 *cell = &font_ram[5 * 27];
    for (int y = 0; y < 18; y++)
        for (int x = 0; x < 12; x++) {
            // The image part starts at column 8 and lands at (2, 5) of the cell. Cell column 2
            // shows image column 8, even and black, so it stays empty; column 3 shows column 9 and
            // is drawn.
            bool expect;
            if (y == 0 || y == 17 || x == 0 || x == 11)
                expect = true;  // the frame
            else if (x >= 2 && x < 10 && y >= 5 && y < 16)
                expect = (x - 2 + 8) % 2 == 1;  // clear (white) image bits are drawn
            else
                expect = false;
            ASSERT_EQ(cell_pixel(cell, x, y), expect) << x << "," << y;
        }
    for (int i = 0; i < NUM_USER_CHARS; i++) {
        if (i == 5)
            continue;
        for (int b = 0; b < 27; b++)
            ASSERT_EQ(font_ram[i * 27 + b], 0) << i;
    }
    // Printed, the decoder knows it.
    LCD_PrintCharXY(6, 2, 256 + 5);
    // A text cell is two units wide and high, so unit (6, 2) is cell (3, 1).
    EXPECT_EQ(tp::screen_cell(3, 1), 256 + 5);
    // A character number past the RAM is refused.
    u8 before[sizeof(font_ram)];
    // Comparing the whole RAM also catches a write into some other character.
    memcpy(before, font_ram, sizeof(before));
    LCD_LoadFont(202, file.c_str(), 0, 0, 8, 11);
    LCD_LoadFont(251, file.c_str(), 0, 0, 8, 11);
    EXPECT_EQ(0, memcmp(before, font_ram, sizeof(before)));
    EXPECT_EQ(LCD_GetMappedWindow(), 0u);
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, 36), 0);
}

}  // namespace
