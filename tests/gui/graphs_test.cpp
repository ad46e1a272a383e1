// Bar graphs, trim bars and x-y graphs: the characters and pixels they put on screen.
#include "gui_fixture.h"

#include <vector>

namespace guitest {
namespace {

// Reads the value through the pointer at each call, so the variable behind data must live as long
// as the bar that uses it.
s32 bar_value(void *data) { return *static_cast<s32 *>(data); }

using GraphTest = GuiTest;

// Both ends are included. The codes stay ints because the expected trim bars contain 0 and other
// non-printing codes, which are awkward to compare as text.
std::vector<int> row_cells(int row, int first, int last)
{
    std::vector<int> v;
    for (int col = first; col <= last; col++)
        v.push_back(tp::screen_cell(col, row));
    return v;
}
std::vector<int> column_cells(int col, int first, int last)
{
    std::vector<int> v;
    for (int row = first; row <= last; row++)
        v.push_back(tp::screen_cell(col, row));
    return v;
}

TEST_F(GraphTest, TrimBarsPlaceTheirMarker)
{
    struct Case {
        enum BarGraphDirection dir;
        s16 min, max;
        s32 value;
        std::vector<int> expect;  // cells along the bar
    };
    // A horizontal bar is 20 units long, which is ten cells; the vertical one is 10 units, five
    // cells. At value 0 the marker covers the centre cell; once it moves to an end, '+' shows in
    // the centre instead. 25000 lies above the maximum of 10000 and must give the same cells as
    // 10000.
    const Case cases[] = {
        {TRIM_HORIZONTAL, -10000, 10000, 0, {27, 0, 0, 0, 29, 0, 0, 0, 0, 28}},
        {TRIM_HORIZONTAL, -10000, 10000, 10000, {27, 0, 0, 0, '+', 0, 0, 0, 0, '<'}},
        {TRIM_HORIZONTAL, -10000, 10000, -10000, {'>', 0, 0, 0, '+', 0, 0, 0, 0, 28}},
        {TRIM_HORIZONTAL, -10000, 10000, 25000, {27, 0, 0, 0, '+', 0, 0, 0, 0, '<'}},  // clamped
        {TRIM_INVHORIZONTAL, -10000, 10000, 10000, {'<', 0, 0, 0, '+', 0, 0, 0, 0, 28}},
        {TRIM_INVHORIZONTAL, -10000, 10000, -10000, {27, 0, 0, 0, '+', 0, 0, 0, 0, '>'}},
        {TRIM_HORIZONTAL, 0, 0, 0, {27, 0, 0, 0, 29, 0, 0, 0, 0, 28}},  // empty range: the middle
        {TRIM_VERTICAL, -10000, 10000, 0, {29, 0, 28, 0, 30}},
        {TRIM_VERTICAL, -10000, 10000, 10000, {'>', 0, '+', 0, 30}},
        {TRIM_VERTICAL, -10000, 10000, -10000, {29, 0, '+', 0, '<'}},
    };
    for (const Case &c : cases) {
        guiBarGraph_t bar;
        s32 value = c.value;
        const bool vertical = c.dir == TRIM_VERTICAL;
        GUI_CreateBarGraph(&bar, 0, 0, vertical ? 2 : 20, vertical ? 10 : 2, c.min, c.max, c.dir, bar_value, &value);
        GUI_RefreshScreen();
        EXPECT_EQ(vertical ? column_cells(0, 0, 4) : row_cells(0, 0, 9), c.expect)
            << "direction " << c.dir << " value " << c.value;
        // Both bar and value live in the loop body, so the bar must leave the GUI's object list
        // before the iteration ends.
        GUI_RemoveAllObjects();
        GUI_RefreshScreen();
    }
}

TEST_F(GraphTest, ChannelBarStaysInsideItsBox)
{
    for (s32 value : {-10000, 0, 10000, 32000}) {
        guiBarGraph_t bar;
        GUI_CreateBarGraph(&bar, 0, 0, 20, 4, -10000, 10000, BAR_HORIZONTAL, bar_value, &value);
        // The X's go in after the bar is created, and GUI_DrawObject then draws this one bar, so a
        // changed cell is its work. The inner 18 units make 18 / 2 = 9 blanks, columns 0 to 8.
        fill_screen_with_x();
        GUI_DrawObject(&bar.header);
        // Blanks fill the inner box (units 1..18, 1..2) from its odd left edge, cell by cell.
        EXPECT_EQ(cells(0, 0, 8), "         ") << value;
        EXPECT_EQ(cells(0, 10, 10), "X") << value;
        EXPECT_EQ(cells(1, 0, 10), "XXXXXXXXXXX") << value;
        GUI_RemoveObj(&bar.header);
    }
}

// The graph sits at unit (0, 0), 6 x 4 units: 72 x 72 mapped pixels shown 3 times enlarged.
bool mapped_pixel(int x, int y) { return tp::screen_pixel(x * 3 + 1, y * 3 + 1); }
// A lit mapped pixel covers 3 x 3 = 9 screen pixels, so the count over 216 x 216 is divided by 9.
int mapped_count() { return tp::screen_count(0, 0, 216, 216) / 9; }

class XYGraphTest : public GuiTest {
  protected:
    void SetUp() override
    {
        // The base set-up zeroes Display, so the colours have to be set after it.
        GuiTest::SetUp();
        Display.xygraph = {0, 1, 1, 1, 1, 0};  // bg, fg, grid, axis, point, outline (= bg: none)
    }
    guiXYGraph_t graph;
};

TEST_F(XYGraphTest, GridLinesAndAxis)
{
    GUI_CreateXYGraph(&graph, 0, 0, 6, 4, -100, 0, 100, 100, 25, 0, nullptr, nullptr, nullptr, nullptr);
    GUI_RefreshScreen();
    // X(v) = (v + 100) * 72 / 201 for -75, -50, -25, 25, 50, 75; the axis at 100 * 72 / 200.
    const std::vector<int> lines = {8, 17, 26, 36, 44, 53, 62};
    for (int x = 0; x < 72; x++) {
        int set = 0;
        for (int y = 0; y < 72; y++)
            set += mapped_pixel(x, y);
        const bool line = std::find(lines.begin(), lines.end(), x) != lines.end();
        EXPECT_EQ(set, line ? 72 : 0) << "column " << x;
    }
}

s32 flat_top(s32, void *) { return 100; }

TEST_F(XYGraphTest, CurveStartsAtItsFirstPoint)
{
    // With the axis in the background colour, mapped_count() counts curve pixels alone.
    Display.xygraph.axis_color = 0;
    GUI_CreateXYGraph(&graph, 0, 0, 6, 4, -100, -100, 100, 100, 0, 0, flat_top, nullptr, nullptr, nullptr);
    GUI_RefreshScreen();
    for (int x = 0; x < 72; x++)
        EXPECT_TRUE(mapped_pixel(x, 0)) << "column " << x;
    EXPECT_EQ(mapped_count(), 72) << "nothing but the top row: no line up from the bottom corner";
}

struct Points {
    std::vector<std::pair<s16, s16>> pts;
    bool endless = false;
};
// Gives point number pos and returns 1, or returns 0 past the end, which happens at once for an
// empty list. With endless set it ignores pos and keeps giving (0, 0).
u8 next_point(s16 *x, s16 *y, u8 pos, void *data)
{
    Points *p = static_cast<Points *>(data);
    if (p->endless) {
        *x = 0;
        *y = 0;
        return 1;
    }
    if (pos >= p->pts.size())
        return 0;
    *x = p->pts[pos].first;
    *y = p->pts[pos].second;
    return 1;
}

TEST_F(XYGraphTest, PointsAreSquaresCutAtTheEdges)
{
    Display.xygraph.axis_color = 0;
    Points p;
    p.pts = {{0, 0}, {-100, -100}, {100, 100}};
    GUI_CreateXYGraph(&graph, 0, 0, 6, 4, -100, -100, 100, 100, 0, 0, nullptr, next_point, nullptr, &p);
    GUI_RefreshScreen();
    // A point is a 5 x 5 square. (-100, -100) maps to (0, 72), one row below the graph, which
    // leaves 3 columns and 2 rows; (100, 100) maps to (71, 1), which leaves 3 columns and 4 rows.
    // The total is 43.
    EXPECT_EQ(mapped_count(), 25 + 3 * 2 + 3 * 4);
    for (int x = 33; x <= 37; x++)  // (0, 0) maps to (35, 37)
        for (int y = 35; y <= 39; y++)
            EXPECT_TRUE(mapped_pixel(x, y)) << x << "," << y;

    p.endless = true;  // a callback that never says "no more" cannot hang the draw
    // The points changed behind the GUI's back, so the graph must be marked for redraw. Repeated
    // squares at (0, 0) still cover 25 pixels, and the corner squares must be gone.
    _GUI_Redraw(&graph.header);
    GUI_RefreshScreen();
    EXPECT_EQ(mapped_count(), 25);
}

TEST_F(XYGraphTest, EmptyRangeDrawsNothing)
{
    // Both ranges run from 5 to 5, so dividing by maximum minus minimum would divide by zero. Grid
    // and axis colours are still 1 here, so a stray line would show in the count.
    GUI_CreateXYGraph(&graph, 0, 0, 6, 4, 5, 5, 5, 5, 1, 1, flat_top, nullptr, nullptr, nullptr);
    GUI_RefreshScreen();
    EXPECT_EQ(mapped_count(), 0);
}

}  // namespace
}  // namespace guitest
