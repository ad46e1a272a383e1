// The scrollbar beside a scrollable list: shows where the list stands.
#include "gui/_gui.h"
#include "screen/lcd.h"

namespace {
// Measured in the same units as the box height, because drawing subtracts it from that height.
constexpr u16 THUMB_HEIGHT = 6;
}

guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, u16 x, u16 y, u16 height, u8 num_items,
                                 guiObject_t *parent, guiScrollbarCB press_cb, void *data)
{
    guiObject_t *obj = &scrollbar->header;
    gui_reset_record(obj, sizeof(*scrollbar));
    connect_object(obj, x, y, 1, height, Scrollbar);
    scrollbar->num_items = num_items;
    scrollbar->parent = parent;
    scrollbar->callback = press_cb;
    scrollbar->cb_data = data;
    return obj;
}

void GUI_SetScrollbar(guiScrollbar_t *scrollbar, u8 pos)
{
    // The position is stored unchecked; drawing limits it to the last item.
    if (scrollbar->cur_pos == pos)
        return;
    scrollbar->cur_pos = pos;
    _GUI_Redraw(&scrollbar->header);
}

u8 GUI_GetScrollbarNumItems(guiScrollbar_t *scrollbar) { return scrollbar->num_items; }

void GUI_DrawScrollbar(guiObject_t *obj)
{
    guiScrollbar_t *bar = (guiScrollbar_t *)obj;
    // Fewer than two items leave nothing to scroll, and the division by num_items - 1 below relies
    // on this return.
    if (bar->num_items < 2)
        return;
    const struct guiBox &box = obj->box;
    GUI_DrawBackground(box.x, box.y, box.width, box.height);
    LCD_DrawRect(box.x * LCD_UNIT_W, box.y * LCD_UNIT_H, box.width * LCD_UNIT_W, box.height * LCD_UNIT_H, 0xFFFF);
    const unsigned pos = bar->cur_pos < bar->num_items ? bar->cur_pos : bar->num_items - 1u;
    const unsigned travel = box.height > THUMB_HEIGHT ? box.height - THUMB_HEIGHT : 0u;
    // With height 46 and 5 items the travel is 40: position 2 puts the thumb 2 * 40 / 4 = 20 below
    // the top, and position 4 puts it 40 below, flush with the bottom.
    const unsigned thumb_y = box.y + pos * travel / (bar->num_items - 1u);
    LCD_FillRect(box.x, thumb_y, box.width, THUMB_HEIGHT, Display.scrollbar.fg_color);
}
