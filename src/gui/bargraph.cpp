// Bar graphs (channel bars, filled with blanks on this screen) and trim bars (drawn with
// the font's trim characters).
#include "gui/_gui.h"
#include "screen/lcd.h"

namespace {

// Draws a value, fetched through a callback at each redraw, as a filled bar or as a marker on a
// trim scale. GUI_CreateBarGraph stores the limits, direction and callback; GUI_DrawBarGraph
// limits the value to them and passes it with the range to draw_bar or draw_trim. Both rely on
// that: the value must already lie within min..max, and a range of 0 means there is nothing to
// divide by.
constexpr u32 TRIM_DOT = 0;
constexpr u32 TRIM_LEFT_END = 27;
constexpr u32 TRIM_RIGHT_END = 28;
constexpr u32 TRIM_CENTRE = 29;
constexpr u32 TRIM_BOTTOM_END = 30;
// The same character as TRIM_RIGHT_END, used here as the marker of a centred vertical trim.
constexpr u32 TRIM_VCENTRE = 28;

void draw_bar(const guiBarGraph_t *g, int value, int range)
{
    const struct guiBox &box = g->header.box;
    const struct disp_bargraph &colors = Display.bargraph;
    const u16 fg = value > 0 ? colors.fg_color_pos : value < 0 ? colors.fg_color_neg : colors.fg_color_zero;
    const bool transparent = Display.flags & BAR_TRANSPARENT;
    // The interior leaves one unit on each side for the outline. A box too small for that shows
    // the outline alone, and the unsigned subtractions cannot wrap.
    if (box.width > 2 && box.height > 2) {
        const unsigned ix = box.x + 1u, iy = box.y + 1u, iw = box.width - 2u, ih = box.height - 2u;
        if (g->direction == BAR_HORIZONTAL) {
            // The share of the interior up to the value: with limits -100..100, value 50 and 20
            // units, 150 * 20 / 200 fills 15 and leaves 5 for the background.
            const unsigned fill = range > 0 ? (unsigned)((value - g->min) * (int)iw / range) : 0;
            LCD_FillRect(ix, iy, fill, ih, fg);
            if (transparent)
                GUI_DrawBackground((u16)(ix + fill), (u16)iy, (u16)(iw - fill), (u16)ih);
            else
                LCD_FillRect(ix + fill, iy, iw - fill, ih, colors.bg_color);
        } else {
            // Grows from the bottom, so the unfilled part lies above and the filled part starts at
            // ih - fill.
            const unsigned fill = range > 0 ? (unsigned)((value - g->min) * (int)ih / range) : 0;
            if (transparent)
                GUI_DrawBackground((u16)ix, (u16)iy, (u16)iw, (u16)(ih - fill));
            else
                LCD_FillRect(ix, iy, iw, ih - fill, colors.bg_color);
            LCD_FillRect(ix, iy + ih - fill, iw, fill, fg);
        }
    }
    // Takes the box multiplied by the unit size, whereas the fills above are given plain units.
    LCD_DrawRect(box.x * LCD_UNIT_W, box.y * LCD_UNIT_H, box.width * LCD_UNIT_W, box.height * LCD_UNIT_H,
                 colors.outline_color);
}

void draw_trim(const guiBarGraph_t *g, int value, int range)
{
    const struct guiBox &box = g->header.box;
    const int centre = (g->min + g->max) / 2;
    if (g->direction == TRIM_VERTICAL) {
        if (box.height == 0)
            return;
        const unsigned top = box.y, bottom = box.y + box.height - 1u;
        // Later characters overwrite earlier ones, so the marker has to come last. Adding 2 to u,
        // rather than subtracting it from bottom, keeps a box one unit high from wrapping below
        // zero.
        for (unsigned u = top + 2; u + 2 <= bottom; u += 2)
            LCD_PrintCharXY(box.x, u, TRIM_DOT);
        LCD_PrintCharXY(box.x, top + (box.height - 1u) / 2, '+');
        LCD_PrintCharXY(box.x, top, TRIM_CENTRE);
        LCD_PrintCharXY(box.x, bottom, TRIM_BOTTOM_END);
        // Counted up from the bottom: a height of 9 and a value three quarters up the range give 8
        // * 3 / 4 = 6 cells.
        const unsigned p = range > 0 ? (unsigned)((box.height - 1) * (value - g->min) / range) : (box.height - 1u) / 2;
        // Chosen by the value, not the cell, so a slight offset that still rounds to the middle
        // cell shows as off centre.
        const u32 c = value == centre ? TRIM_VCENTRE : value > centre ? '>' : '<';
        LCD_PrintCharXY(box.x, bottom - p, c);
        return;
    }
    if (box.width == 0)
        return;
    const unsigned left = box.x, right = box.x + box.width - 1u;
    for (unsigned u = left + 2; u + 2 <= right; u += 2)
        LCD_PrintCharXY(u, box.y, TRIM_DOT);
    LCD_PrintCharXY(left, box.y, TRIM_LEFT_END);
    LCD_PrintCharXY(right, box.y, TRIM_RIGHT_END);
    // The middle is where the centre value's marker lands, so the marker covers the '+'.
    LCD_PrintCharXY(left + (box.width - 1u) / 2, box.y, '+');
    const unsigned p = range > 0 ? (unsigned)((box.width - 1) * (value - g->min) / range) : (box.width - 1u) / 2;
    // The same distance is counted from the left for TRIM_HORIZONTAL and from the right for the
    // remaining direction, which mirrors the scale.
    const unsigned pos = g->direction == TRIM_HORIZONTAL ? left + p : right - p;
    const u32 c = value == centre ? TRIM_CENTRE : value > centre ? '<' : '>';
    LCD_PrintCharXY(pos, box.y, c);
}

}  // namespace

guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, u16 x, u16 y, u16 width, u16 height, s16 min, s16 max,
                                enum BarGraphDirection direction, guiBarCB CallBack, void *cb_data)
{
    guiObject_t *obj = &graph->header;
    gui_reset_record(obj, sizeof(*graph));
    // The reset zeroes the whole record, so it has to come before this call and the field
    // assignments. The graph is linked into the object list by address and must stay in place
    // while it is shown.
    connect_object(obj, x, y, width, height, BarGraph);
    graph->min = min;
    graph->max = max;
    graph->direction = direction;
    graph->CallBack = CallBack;
    graph->cb_data = cb_data;
    return obj;
}

void GUI_DrawBarGraph(guiObject_t *obj)
{
    guiBarGraph_t *g = (guiBarGraph_t *)obj;
    // Without a callback the value is 0, which the limits below may still move: a minimum of 10
    // shows 10.
    s32 value = g->CallBack ? g->CallBack(g->cb_data) : 0;
    if (value > g->max)
        value = g->max;
    if (value < g->min)
        value = g->min;
    // An empty range has no scale: the bar shows its minimum and a trim its middle.
    const int range = g->max > g->min ? g->max - g->min : 0;
    const u8 old_font = LCD_SetFont(DEFAULT_FONT.font);
    if (g->direction == BAR_HORIZONTAL || g->direction == BAR_VERTICAL)
        draw_bar(g, (int)value, range);
    else
        draw_trim(g, (int)value, range);
    LCD_SetFont(old_font);
}
