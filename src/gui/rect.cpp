// Rectangles: a filled (blank) or background box with an outline and an optional drawing callback.
#include "gui/_gui.h"
#include "screen/lcd.h"

guiObject_t *GUI_CreateRectCB(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height, const struct LabelDesc *desc,
                              guiRectCB CallBack, const void *cb_data)
{
    guiObject_t *obj = &rect->header;
    gui_reset_record(obj, sizeof(*rect));
    connect_object(obj, x, y, width, height, Rect);
    if (desc)
        rect->desc = *desc;
    rect->CallBack = CallBack;
    rect->cbData = cb_data;
    return obj;
}

guiObject_t *GUI_CreateRect(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height, const struct LabelDesc *desc)
{
    return GUI_CreateRectCB(rect, x, y, width, height, desc, nullptr, nullptr);
}

void GUI_DrawRect(guiObject_t *obj)
{
    guiRect_t *rect = (guiRect_t *)obj;
    const struct guiBox &box = obj->box;
    if (rect->desc.style == LABEL_TRANSPARENT)
        GUI_DrawBackground(box.x, box.y, box.width, box.height);
    else if (box.width && box.height)
        LCD_FillRect(box.x, box.y, box.width, box.height, rect->desc.fill_color);
    // Outlines are mapped-window shapes: they show only while a graphics window is open.
    if (rect->desc.style == LABEL_TRANSPARENT || rect->desc.fill_color != rect->desc.outline_color)
        LCD_DrawRect(box.x * LCD_UNIT_W, box.y * LCD_UNIT_H, box.width * LCD_UNIT_W, box.height * LCD_UNIT_H,
                     rect->desc.outline_color);
    if (rect->CallBack)
        rect->CallBack(obj, rect->cbData);
}
