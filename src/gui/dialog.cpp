// Modal dialogs: a framed text with "Ok" and/or "Cancel" that captures every button
// until it is closed.
#include "gui/_gui.h"
#include "screen/lcd.h"

namespace {

// Taken in GUI_CreateDialog before a button gets the selection and handed back in DialogClose.
// Null means there is nothing to go back to.
guiObject_t *previous_selected_obj;  // the selection when the dialog opened

void ok_cb(guiObject_t *, const void *)
{
    if (objDIALOG)
        DialogClose((guiDialog_t *)objDIALOG, 1);
}

void cancel_cb(guiObject_t *, const void *)
{
    if (objDIALOG)
        DialogClose((guiDialog_t *)objDIALOG, 0);
}

// The sum is taken in int, so a box narrower than its button gives a position left of the box
// instead of wrapping: x 0 and width 5 with Cancel give (5 - 7) / 2 = -1, raised to 0.
u16 at_least(int v, int min) { return (u16)(v < min ? min : v); }

u8 body_font() { return DIALOGBODY_FONT.font ? DIALOGBODY_FONT.font : DEFAULT_FONT.font; }

// A frame of the box's width in characters: blank, dashes, blank on the first and last
// rows, the letter l at both ends of the rows between.
void draw_frame(const struct guiBox &box)
{
    u16 cw, ch;
    LCD_GetCharDimensions(' ', &cw, &ch);
    if (cw == 0 || ch == 0 || box.width == 0 || box.height == 0 || box.x >= LCD_UNITS_X)
        return;
    unsigned chars = box.width / cw;
    const unsigned room = (LCD_UNITS_X - box.x + cw - 1) / cw;
    if (chars > room)
        chars = room;
    const unsigned bottom = box.y + box.height - 1u;
    for (unsigned i = 0; i < chars; i++) {
        const u32 c = (i == 0 || i + 1 == chars) ? ' ' : '-';
        LCD_PrintCharXY(box.x + i * cw, box.y, c);
        LCD_PrintCharXY(box.x + i * cw, bottom, c);
    }
    // Rows are compared in even and odd pairs, so no side row falls into the bottom row's pair: y
    // 2, height 8 and ch 2 give bottom 9, rows 4 and 6 are drawn and 8 is left out.
    for (unsigned row = box.y + ch; (row & ~1u) < (bottom & ~1u); row += ch) {
        for (unsigned i = 0; i < chars; i++)
            LCD_PrintCharXY(box.x + i * cw, row, (i == 0 || i + 1 == chars) ? 'l' : ' ');
    }
}

}  // namespace

guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, u16 x, u16 y, u16 width, u16 height, const char *title,
                              guiDialogStrCB string_cb, guiDialogCB CallBack, enum DialogType dgType,
                              const void *data)
{
    guiObject_t *obj = &dialog->header;
    // Unlinks a record that is still in use and zeroes it; the zero txtbox.width makes the first
    // draw paint the frame.
    gui_reset_record(obj, sizeof(*dialog));
    // Linked before its buttons, because GUI_DialogRemoved removes what follows the dialog and
    // drawing in list order puts the buttons over the frame.
    connect_object(obj, x, y, width, height, Dialog);
    obj->flags |= GUI_FLAG_MODAL;
    dialog->string_cb = string_cb;
    dialog->title = title;
    dialog->CallBack = CallBack;
    dialog->cbData = data;
    dialog->txtbox.x = (u16)(x + 2);

    const u16 by = (u16)(y + height - 1);
    guiObject_t *last = nullptr;
    switch (dgType) {
    case dtOk:
        // Centred: x 4 and width 20 put Ok at 4 + 17 / 2 = 12, and a lone Cancel at 4 + 13 / 2 =
        // 10.
        last = GUI_CreateButton(&dialog->but1, at_least(x + (width - 3) / 2, x), by, BUTTON_KX10, nullptr, 0xFFFF,
                                ok_cb, "Ok");
        break;
    case dtCancel:
        last = GUI_CreateButton(&dialog->but1, at_least(x + (width - 7) / 2, x), by, BUTTON_KX10, nullptr, 0xFFFF,
                                cancel_cb, "Cancel");
        break;
    case dtOkCancel:
        GUI_CreateButton(&dialog->but1, (u16)(x + 2), by, BUTTON_KX10, nullptr, 0xFFFF, ok_cb, "Ok");
        last = GUI_CreateButton(&dialog->but2, at_least(x + width - 9, x), by, BUTTON_KX10, nullptr, 0xFFFF,
                                cancel_cb, "Cancel");
        break;
    case dtNone:
        break;
    }
    objDIALOG = obj;
    GUI_HandleModalButtons(1);
    previous_selected_obj = objSELECTED;
    // Exit activates this button, so in a dialog without Cancel it is Ok. For dtNone it is null
    // and the selection stays as it was.
    objModalButton = last;
    if (last)
        GUI_SetSelected(last);
    return obj;
}

void GUI_DialogDrawBackground(u16 x, u16 y, u16 w, u16 h)
{
    u16 cw, ch;
    LCD_GetCharDimensions(' ', &cw, &ch);
    if (cw == 0 || ch == 0)
        return;
    for (unsigned row = y; row < (unsigned)y + h; row += ch)
        for (unsigned col = x; col < (unsigned)x + w && col < LCD_UNITS_X; col += cw)
            LCD_PrintCharXY(col, row, ' ');
}

void GUI_DrawDialog(guiObject_t *obj)
{
    guiDialog_t *dialog = (guiDialog_t *)obj;
    const u8 old_font = LCD_SetFont(body_font());
    // A full redraw has cleared the screen: the frame must come back too.
    if (dialog->txtbox.width == 0 || FullRedraw)
        draw_frame(obj->box);
    else
        GUI_DialogDrawBackground(dialog->txtbox.x, dialog->txtbox.y, dialog->txtbox.width, dialog->txtbox.height);
    const char *str = dialog->string_cb ? dialog->string_cb(obj, (void *)dialog->cbData) : (const char *)dialog->cbData;
    if (!str)
        str = "";
    u16 w, h;
    LCD_GetStringDimensions(str, &w, &h);
    dialog->txtbox.width = w ? w : 1;  // a size marks the frame as drawn
    dialog->txtbox.height = h;
    // Signed, so text taller than the box gives a start above it, which is then raised to the
    // box's top. With y 2, height 9 and h 2 the text starts at 2 + 6 / 2 = 5.
    const int top = obj->box.y + (obj->box.height - h - 1) / 2;
    dialog->txtbox.y = at_least(top, obj->box.y);
    LCD_PrintStringXY(dialog->txtbox.x, dialog->txtbox.y, str);
    LCD_SetFont(old_font);
}

void DialogClose(guiDialog_t *dialog, u8 state)
{
    if (!dialog || !(dialog->header.flags & GUI_FLAG_USED))
        return;
    // Everything needed later is copied first, since the callback may reuse this record for a new
    // dialog. Without string_cb, cbData is the text itself and the callback gets null.
    guiDialogCB cb = dialog->CallBack;
    void *data = dialog->string_cb ? (void *)dialog->cbData : nullptr;
    guiObject_t *prev = previous_selected_obj;
    previous_selected_obj = nullptr;
    // Removed before the callback runs, so an objDIALOG found afterwards belongs to a new dialog.
    GUI_RemoveObj(&dialog->header);
    if (cb)
        cb(state, data);
    if (objDIALOG) {
        // The callback opened another dialog: the old selection comes back when that one closes.
        if (!previous_selected_obj)
            previous_selected_obj = prev;
    } else if (prev && (prev->flags & GUI_FLAG_USED)) {
        GUI_SetSelected(prev);
    }
}

// Called from GUI_RemoveObj while the dialog is still linked, since the loop needs obj->next; each
// pass unlinks one follower.
void GUI_DialogRemoved(guiObject_t *obj)
{
    GUI_HandleModalButtons(0);
    while (obj->next)
        GUI_RemoveObj(obj->next);
    if (objDIALOG == obj) {
        objDIALOG = nullptr;
        objModalButton = nullptr;
    }
}
