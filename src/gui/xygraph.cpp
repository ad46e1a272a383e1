// X-y graphs: a curve with grid, axes and editable points, drawn through graphics window 1.
#include "gui/_gui.h"
#include "screen/lcd.h"

guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, u16 x, u16 y, u16 width, u16 height, s16 min_x, s16 min_y,
                               s16 max_x, s16 max_y, u16 gridx, u16 gridy, guiXYCB CallBack, guiPointCB point_cb,
                               guiTouchXYCB touch_cb, void *cb_data)
{
    guiObject_t *obj = &graph->header;
    gui_reset_record(obj, sizeof(*graph));
    connect_object(obj, x, y, width, height, XYGraph);
    graph->min_x = min_x;
    graph->min_y = min_y;
    graph->max_x = max_x;
    graph->max_y = max_y;
    graph->grid_x = gridx;
    graph->grid_y = gridy;
    graph->CallBack = CallBack;
    graph->point_cb = point_cb;
    graph->touch_cb = touch_cb;
    graph->cb_data = cb_data;
    graph->win_x = x;
    graph->win_y = y;
    _GUI_CreateMappedItem_Helper(obj);
    return obj;
}

void GUI_DrawXYGraph(guiObject_t *obj)
{
    guiXYGraph_t *g = (guiXYGraph_t *)obj;
    const int x0 = obj->box.x, y0 = obj->box.y, w = obj->box.width, h = obj->box.height;
    // Both ends count, so -100..100 spans 201 values. A range whose max is not above its min gives
    // a span of 1 or less and is rejected below, before any division.
    const int span_x = g->max_x - g->min_x + 1, span_y = g->max_y - g->min_y + 1;
    if (w <= 0 || h <= 0 || span_x <= 1 || span_y <= 1)
        return;  // no scale to draw with
    const struct disp_xygraph &colors = Display.xygraph;
    // The inclusive span keeps max_x inside the box: for -100..100 and width 60, 100 maps to 200 *
    // 60 / 201 = 59, the last column.
    auto X = [&](int v) { return x0 + (v - g->min_x) * w / span_x; };
    // Screen rows grow downwards, so the scaled value is subtracted from the bottom edge.
    auto Y = [&](int v) { return y0 + h - (v - g->min_y) * h / span_y; };

    // Paired with the stop call at the end; the early return above comes before it, so the pair
    // stays balanced.
    _GUI_DrawMappedStart(g->win_x, g->win_y);
    if (g->grid_x)
        for (int v = g->min_x + g->grid_x; v < g->max_x; v += g->grid_x)
            if (v != 0)
                LCD_DrawFastVLine(X(v), y0, h, colors.grid_color);
    if (g->grid_y)
        for (int v = g->min_y + g->grid_y; v < g->max_y; v += g->grid_y)
            if (v != 0)
                LCD_DrawFastHLine(x0, Y(v), w, colors.grid_color);
    // Divides by max - min, so a symmetric range puts the axis at half the width.
    if (g->min_x < 0 && g->max_x > 0)
        LCD_DrawFastVLine(x0 + (-g->min_x) * w / (g->max_x - g->min_x), y0, h, colors.axis_color);
    if (g->min_y < 0 && g->max_y > 0)
        LCD_DrawFastHLine(x0, y0 + h - (-g->min_y) * h / (g->max_y - g->min_y), w, colors.axis_color);

    if (g->CallBack) {
        int last_x = 0, last_y = 0;
        for (int c = 0; c < w; c++) {
            // One sample per column: with width 60 and span 201, column 30 evaluates -100 + 30 *
            // 201 / 60 = 0.
            const int v = g->min_x + c * span_x / w;
            const s32 yv = g->CallBack(v, g->cb_data);
            const int px = x0 + c;
            // The product is widened to 64 bits because the callback may return large values. The
            // -1 puts min_y on the bottom row.
            const int py = (int)(y0 + h - 1 - (s64)(yv - g->min_y) * h / span_y);
            // The curve starts at its own first point, not at a corner of the box.
            if (c > 0)
                LCD_DrawLine(last_x, last_y, px, py, colors.fg_color);
            last_x = px;
            last_y = py;
        }
    }

    if (g->point_cb) {
        s16 px, py;
        // The callback takes a u8 index, so the bound stops a callback that keeps returning true
        // from wrapping round to point 0 forever.
        for (unsigned pos = 0; pos < 256 && g->point_cb(&px, &py, (u8)pos, g->cb_data); pos++) {
            int left = X(px) - 2, top = Y(py) - 2, right = left + 4, bottom = top + 4;
            if (left < x0)
                left = x0;
            if (top < y0)
                top = y0;
            if (right > x0 + w - 1)
                right = x0 + w - 1;
            if (bottom > y0 + h - 1)
                bottom = y0 + h - 1;
            // A marker is 5 by 5, clipped to the box; one entirely outside ends up with crossed
            // edges and is skipped.
            if (right >= left && bottom >= top)
                LCD_FilMappedlRect(left, top, right - left + 1, bottom - top + 1, colors.point_color);
        }
    }
    if (colors.outline_color != colors.bg_color)
        LCD_DrawRect(x0, y0, w, h, colors.outline_color);
    _GUI_DrawMappedStop();
}
