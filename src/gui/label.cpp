// Text labels, and the text layout that every text widget of this screen shares.
#include "gui/_gui.h"
#include "screen/lcd.h"

namespace {
constexpr u32 SELECT_MARKER = 28;  // font character shown before a selected text
}

guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, u16 x, u16 y, u16 width, u16 height,
                                const struct LabelDesc *desc, guiStrCB strCallback,
                                guiPressCB pressCallback, const void *data)
{
    guiObject_t *obj = &label->header;
    gui_reset_record(obj, sizeof(*label));
    connect_object(obj, x, y, width, height, Label);
    if (pressCallback)
        obj->flags |= GUI_FLAG_SELECTABLE;
    if (desc)
        label->desc = *desc;
    if ((width == 0 || height == 0) && label->desc.style != LABEL_UNDERLINE)
        label->desc.style = LABEL_NO_BOX;
    if (label->desc.font == 0)
        label->desc.font = DEFAULT_FONT.font;
    label->strCallback = strCallback;
    label->pressCallback = pressCallback;
    label->cb_data = data;
    return obj;
}

namespace {
// Blanks out the rest of width; returns the units the marker and text took.
unsigned draw_label_text(u16 x, u16 y, u16 width, const char *str, const struct LabelDesc *desc,
                         u8 is_selected)
{
    if (!str)
        str = "";
    u16 text_w, text_h, cw, ch;
    LCD_GetStringDimensions(str, &text_w, &text_h);
    LCD_GetCharDimensions(SELECT_MARKER, &cw, &ch);
    if (cw == 0)
        return 0;  // no font: nothing can be printed
    unsigned used = 0;
    const enum LabelType style = desc ? desc->style : LABEL_NO_BOX;
    if (style == LABEL_INVERTED || (is_selected && style != LABEL_FILL)) {
        LCD_PrintCharXY(x, y, SELECT_MARKER);
        used = cw;
    }
    LCD_PrintStringXY(x + used, y, str);
    used += text_w;
    const unsigned text_end = used;
    // A shorter text than last time must not leave the old one's tail behind.
    while (used < width) {
        LCD_PrintCharXY(x + used, y, ' ');
        used += cw;
    }
    return text_end;
}
}  // namespace

void GUI_DrawLabelHelper(u16 x, u16 y, u16 width, u16, const char *str, const struct LabelDesc *desc,
                         u8 is_selected)
{
    draw_label_text(x, y, width, str, desc, is_selected);
}

void GUI_DrawLabel(guiObject_t *obj)
{
    guiLabel_t *label = (guiLabel_t *)obj;
    const u8 old_font = gui_select_font(label->desc.font);
    const char *str = label->strCallback ? label->strCallback(obj, label->cb_data) : (const char *)label->cb_data;
    // Blank out to wherever the previous text reached, so a shorter one leaves nothing behind.
    const u16 clear_w = label->drawn_width > obj->box.width ? label->drawn_width : obj->box.width;
    const unsigned text_end = draw_label_text(obj->box.x, obj->box.y, clear_w, str, &label->desc, obj == objSELECTED);
    label->drawn_width = (u16)(text_end > 0xFFFF ? 0xFFFF : text_end);
    LCD_SetFont(old_font);
}

unsigned GUI_TouchLabel(guiObject_t *obj, s8 press_type)
{
    guiLabel_t *label = (guiLabel_t *)obj;
    if (label->pressCallback)
        label->pressCallback(obj, press_type, label->cb_data);
    return 1;
}

void GUI_SetLabelDesc(guiLabel_t *label, const struct LabelDesc *desc)
{
    const struct LabelDesc &d = label->desc;
    if (d.font == desc->font && d.style == desc->style && d.font_color == desc->font_color &&
        d.fill_color == desc->fill_color && d.outline_color == desc->outline_color)
        return;
    label->desc = *desc;
    _GUI_Redraw(&label->header);
}
