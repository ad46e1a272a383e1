// Push buttons: a text (or icon) that calls back when Enter is released on it.
#include "gui/_gui.h"
#include "screen/lcd.h"

namespace {

// Creates, draws and operates buttons whose text comes from a callback or straight from cb_data.
// The public create calls all end in create_button, which fills the record, and differ in where
// size and label style come from. GUI_TouchButton turns press events into flag changes and, on
// release, into the button's callback.
constexpr u8 BUTTON_ENABLED = 0x01;
// Set during a long hold and cleared by the next press, not by the release, so the callback can
// still ask GUI_IsButtonLongPress how the button was held.
constexpr u8 BUTTON_LONGPRESSED = 0x02;

const struct ImageMap *button_image(enum ButtonType type)
{
    // The unsigned cast sends negative types to the fallback image as well.
    return (unsigned)type < IMAGE_MAP_COUNT ? &image_map[type] : &image_map[BUTTON_KX10];
}

guiObject_t *create_button(guiButton_t *button, u16 x, u16 y, const struct ImageMap *image, guiStrCB strCallback,
                           u16 fontColor, guiButtonCB CallBack, const void *cb_data)
{
    guiObject_t *obj = &button->header;
    // Must come first: it clears the whole record, including the label fields that are not set
    // below.
    gui_reset_record(obj, sizeof(*button));
    connect_object(obj, x, y, image->width, image->height, Button);
    obj->flags |= GUI_FLAG_TRANSPARENT | GUI_FLAG_SELECTABLE;
    button->image = image;
    button->strCallback = strCallback;
    button->fontColor = fontColor;
    button->CallBack = CallBack;
    button->cb_data = cb_data;
    button->desc.font = DEFAULT_FONT.font;
    button->flags = BUTTON_ENABLED;
    return obj;
}

}  // namespace

u16 GUI_ButtonWidth(enum ButtonType type) { return button_image(type)->width; }
u16 GUI_ButtonHeight(enum ButtonType type) { return button_image(type)->height; }

guiObject_t *GUI_CreateButton(guiButton_t *button, u16 x, u16 y, enum ButtonType type, guiStrCB strCallback,
                              u16 fontColor, guiButtonCB CallBack, const void *cb_data)
{
    return create_button(button, x, y, button_image(type), strCallback, fontColor, CallBack, cb_data);
}

guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc, guiStrCB strCallback, u16 fontColor,
                                       guiButtonCB CallBack, const void *cb_data)
{
    // The image size is just a starting value here; the box is overwritten below, and a width or
    // height of 0 makes GUI_DrawButton measure the text instead.
    guiObject_t *obj = GUI_CreateButton(button, x, y, BUTTON_KX10, strCallback, fontColor, CallBack, cb_data);
    // The style is copied, so the caller's desc need not outlive the call. The font check follows
    // the copy because desc may carry font 0, which stands for the default.
    if (desc)
        button->desc = *desc;
    if (button->desc.font == 0)
        button->desc.font = DEFAULT_FONT.font;
    obj->box.width = width;
    obj->box.height = height;
    return obj;
}

guiObject_t *GUI_CreateIcon(guiButton_t *button, u16 x, u16 y, const struct ImageMap *image,
                            guiButtonCB CallBack, const void *cb_data)
{
    return create_button(button, x, y, image ? image : &image_map[BUTTON_KX10], nullptr, 0, CallBack, cb_data);
}

void GUI_DrawButton(guiObject_t *obj)
{
    guiButton_t *button = (guiButton_t *)obj;
    // Selected before the text is measured, as the dimensions depend on the current font; the old
    // font is put back at the end.
    const u8 old_font = gui_select_font(button->desc.font);
    // With no text callback, cb_data itself is taken as the text, so it must then point to a
    // string or be null, which draws as empty. This holds for icons too, as they are created
    // without a text callback.
    const char *str = button->strCallback ? button->strCallback(obj, button->cb_data)
                                          : (const char *)button->cb_data;
    if (!str)
        str = "";
    u16 w = obj->box.width, h = obj->box.height;
    if (w == 0 || h == 0) {
        u16 tw, th;
        LCD_GetStringDimensions(str, &tw, &th);
        if (w == 0)
            w = tw;
        if (h == 0)
            h = th;
    }
    const bool selected = obj == objSELECTED;
    u16 x = obj->box.x;
    if (!selected) {
        // The blank takes the marker's cell, so the text stands still when selected.
        u16 cw, ch;
        LCD_GetCharDimensions(' ', &cw, &ch);
        LCD_PrintCharXY(x, obj->box.y, ' ');
        x = (u16)(x + cw);
        // The text gives up the marker's cell: a width of 10 with a one-unit blank leaves 9. A box
        // no wider than the blank ends at 0 instead of wrapping.
        w = w > cw ? (u16)(w - cw) : 0;
    }
    GUI_DrawLabelHelper(x, obj->box.y, w, h, str, &button->desc, selected);
    LCD_SetFont(old_font);
}

void GUI_ButtonEnable(guiObject_t *obj, u8 enable)
{
    guiButton_t *button = (guiButton_t *)obj;
    const u8 old = button->flags;
    if (enable)
        button->flags |= BUTTON_ENABLED;
    else
        button->flags &= (u8)~BUTTON_ENABLED;
    // Redraws just on a real change, so setting the same state repeatedly costs no drawing.
    if (old != button->flags)
        _GUI_Redraw(obj);
}

u8 GUI_IsButtonEnabled(guiObject_t *obj) { return (((guiButton_t *)obj)->flags & BUTTON_ENABLED) ? 1 : 0; }
u8 GUI_IsButtonLongPress(guiObject_t *obj) { return (((guiButton_t *)obj)->flags & BUTTON_LONGPRESSED) ? 1 : 0; }

unsigned GUI_TouchButton(guiObject_t *obj, s8 press_type)
{
    guiButton_t *button = (guiButton_t *)obj;
    // Noted without a redraw or a callback; the action waits for the release.
    if (press_type == PRESS_TYPE_LONG) {
        button->flags |= BUTTON_LONGPRESSED;
        return 0;
    }
    _GUI_Redraw(obj);
    if (press_type == PRESS_TYPE_PRESS) {
        button->flags &= (u8)~BUTTON_LONGPRESSED;
        return 1;
    }
    // Reached for press types other than long and press, that is, the release. The redraw was
    // requested earlier and nothing touches the button after the callback, so the callback may
    // remove or re-create it.
    if (button->CallBack)
        button->CallBack(obj, button->cb_data);
    return 1;
}
