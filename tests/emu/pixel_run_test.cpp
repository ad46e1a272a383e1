// The screen's bulk pixel call paints exactly what the same number of single-pixel calls
// paints, cursor included: windows that wrap, run upwards, or reach past the screen.
#include "emu.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

struct Window {
    unsigned x0, y0, x1, y1;
    DrawDir dir;
};

std::vector<u8> paint(const Window &w, bool bulk, std::initializer_list<std::pair<unsigned, unsigned>> runs,
                      Gui *cursor)
{
    memset(emu_image, 0x55, sizeof(emu_image));
    LCD_DrawStart(w.x0, w.y0, w.x1, w.y1, w.dir);
    for (auto [color, count] : runs) {
        if (bulk) {
            LCD_DrawPixelRun(color, count);
        } else {
            for (unsigned i = 0; i < count; i++)
                LCD_DrawPixel(color);
        }
    }
    *cursor = gui;
    return std::vector<u8>(emu_image, emu_image + sizeof(emu_image));
}

TEST(PixelRun, PaintsAsSinglePixelsDo)
{
    const Window windows[] = {
        {0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, DRAW_NWSE},  // the whole screen
        {10, 20, 33, 55, DRAW_NWSE},                      // a text cell
        {10, 20, 33, 55, DRAW_SWNE},                      // upwards
        {780, 460, 800, 470, DRAW_NWSE},                  // past the right and bottom edges
        {5, 0, 9, 3, DRAW_SWNE},                          // upwards past the top
        {7, 7, 7, 9, DRAW_NWSE},                          // one pixel wide
        {9, 7, 3, 9, DRAW_NWSE},                          // right edge left of the start
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(testing::Message() << w.x0 << "," << w.y0 << "-" << w.x1 << "," << w.y1 << " dir " << w.dir);
        for (auto runs : {std::initializer_list<std::pair<unsigned, unsigned>>{{0, 5}, {1, 37}, {0, 1}, {1, 300}},
                          {{1, LCD_WIDTH * LCD_HEIGHT}}, {{1, 3}, {0, 0}, {1, 2}}}) {
            Gui single, bulk;
            const std::vector<u8> expect = paint(w, false, runs, &single);
            const std::vector<u8> got = paint(w, true, runs, &bulk);
            EXPECT_TRUE(got == expect);
            EXPECT_EQ(bulk.x, single.x);
            EXPECT_EQ(bulk.y, single.y);
        }
    }
}

}  // namespace
