// The GUI object list: linking and removal, lazy redraw, the selection that the
// direction buttons move, and the button handlers of the screen and of modal dialogs.
#include "gui/_gui.h"
#include "inputs.h"
#include "screen/lcd.h"

#include <cstring>

// Keeps the screen as a linked list of caller-owned records in creation order, which is also the
// drawing order. Changes mark an object dirty or raise FullRedraw, and the next GUI_RefreshScreen
// turns those marks into painting. Button handlers move objSELECTED along the same list and pass
// presses to the selected object through GUI_ObjButton. A modal object narrows the lazy redraw and
// the wrap of the selection to itself and what follows it, so whatever belongs to it must be
// linked after it. A record goes through gui_reset_record before connect_object links it.
guiObject_t *objHEAD;
guiObject_t *objSELECTED;
guiObject_t *objTOUCHED;
guiObject_t *objDIALOG;
guiObject_t *objModalButton;
// Raised until a refresh uses it up. While GUI_DrawScreen draws the objects it stays nonzero,
// which stops GUI_DrawBackground from clearing under single widgets.
u8 FullRedraw;

const struct ImageMap image_map[IMAGE_MAP_COUNT] = {
    {nullptr, 1, 1, 0, 0},  // BUTTON_KX10: the button takes its text's size
};

namespace {

constexpr u32 MASK_LEFT = CHAN_ButtonMask(BUT_LEFT);
constexpr u32 MASK_RIGHT = CHAN_ButtonMask(BUT_RIGHT);
constexpr u32 MASK_UP = CHAN_ButtonMask(BUT_UP);
constexpr u32 MASK_DOWN = CHAN_ButtonMask(BUT_DOWN);
constexpr u32 MASK_ENTER = CHAN_ButtonMask(BUT_ENTER);
constexpr u32 MASK_EXIT = CHAN_ButtonMask(BUT_EXIT);

guiObject_t **new_objects = &objHEAD;  // the list that create calls append to
// Gets the new selection, or null from drop_selection. It is not called when GUI_RemoveObj or
// GUI_SetSelectable clears the selection.
void (*select_notify)(guiObject_t *obj);
buttonAction_t button_action;
buttonAction_t button_modalaction;

bool visible_selectable(const guiObject_t *obj)
{
    return (obj->flags & (GUI_FLAG_SELECTABLE | GUI_FLAG_HIDDEN)) == GUI_FLAG_SELECTABLE;
}

// Compares addresses and reads nothing from obj, so it works on a record with arbitrary content.
// Rows are searched through their scrollable, as they are not in the screen's list.
bool is_linked(const guiObject_t *obj)
{
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (o == obj)
            return true;
        if (o->Type == Scrollable)
            for (guiObject_t *r = ((guiScrollable_t *)o)->head; r; r = r->next)
                if (r == obj)
                    return true;
    }
    return false;
}

bool unlink_from(guiObject_t **head, guiObject_t *obj)
{
    // p points at the link and not at the object, so removing the first entry needs no case of its
    // own.
    for (guiObject_t **p = head; *p; p = &(*p)->next) {
        if (*p == obj) {
            *p = obj->next;
            obj->next = nullptr;
            return true;
        }
    }
    return false;
}

void raise_redraw(u8 level)
{
    if (FullRedraw < level)
        FullRedraw = level;
}

s8 press_type_of(unsigned flags)
{
    if (flags & BUTTON_RELEASE)
        return PRESS_TYPE_RELEASE;
    if (flags & BUTTON_LONGPRESS)
        return PRESS_TYPE_LONG;
    return PRESS_TYPE_PRESS;
}

void drop_selection()
{
    if (!objSELECTED)
        return;
    _GUI_Redraw(objSELECTED);
    objSELECTED = nullptr;
    if (select_notify)
        select_notify(nullptr);
}

// Returns 1 for a button it takes. While something is modal, a button that the selected object
// ignores is reported as taken too.
unsigned handle_buttons(u32 button, unsigned flags, void *)
{
    const bool modal = GUI_IsModal() != nullptr;
    if (button & (MASK_LEFT | MASK_RIGHT | MASK_ENTER)) {
        if (objSELECTED)
            return (GUI_ObjButton(objSELECTED, button, flags) || modal) ? 1 : 0;
        return modal ? 1 : 0;
    }
    if (button & (MASK_UP | MASK_DOWN)) {
        // The selection moves on release or long press; the press itself is taken without effect.
        // With nothing selected, Up starts at the first object just as Down does.
        if (flags & (BUTTON_RELEASE | BUTTON_LONGPRESS)) {
            guiObject_t *obj;
            if ((button & MASK_DOWN) || !objSELECTED)
                obj = GUI_GetNextSelectable(objSELECTED);
            else
                obj = GUI_GetPrevSelectable(objSELECTED);
            if (obj && obj != objSELECTED)
                GUI_SetSelected(obj);
        }
        return 1;
    }
    if (button & MASK_EXIT) {
        if ((flags & BUTTON_RELEASE) && objSELECTED) {
            if (objDIALOG)
                DialogClose((guiDialog_t *)objDIALOG, 0);
            else
                drop_selection();
            return 1;
        }
        // With no selection the press of Exit is left to others, unless something is modal.
        if ((flags & BUTTON_PRESS) && !objSELECTED)
            return modal ? 1 : 0;
    }
    return 1;
}

// Acts on the press: it sets objTOUCHED and runs GUI_TouchRelease at once, as if the button had
// already been let go. Releases are taken without effect, and presses of other buttons return 0.
unsigned handle_modalbuttons(u32 button, unsigned flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if ((button & (MASK_EXIT | MASK_ENTER)) && (flags & (BUTTON_PRESS | BUTTON_LONGPRESS))) {
        // Exit goes to the dialog's last button even when another is selected; Enter does so only
        // when nothing is selected.
        if ((button & MASK_EXIT) || !objSELECTED)
            objTOUCHED = objModalButton;
        else
            objTOUCHED = objSELECTED;
        GUI_TouchRelease();
        return 1;
    }
    return 0;
}

}  // namespace

void connect_object(guiObject_t *obj, u16 x, u16 y, u16 width, u16 height, enum GUIType type)
{
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = type;
    // obj must not be linked already: clearing next would cut off the objects behind it, and the
    // walk below would then link it to itself.
    obj->next = nullptr;
    obj->flags |= GUI_FLAG_USED | GUI_FLAG_DIRTY;
    if (new_objects != &objHEAD)
        obj->flags |= GUI_FLAG_IN_SCROLLABLE;
    guiObject_t **p = new_objects;
    while (*p)
        p = &(*p)->next;
    *p = obj;
}

// Stays in force until the next call, so after filling a scrollable's list null must be passed to
// return to the screen's list.
void GUI_CollectObjectsInto(guiObject_t **list) { new_objects = list ? list : &objHEAD; }

void GUI_RemoveObj(guiObject_t *obj)
{
    if (!obj || !(obj->flags & GUI_FLAG_USED))
        return;
    // The clean-up by type runs while the object is still linked; GUI_DialogRemoved needs its next
    // pointer to find the dialog's buttons.
    switch (obj->Type) {
    case Image:
    case XYGraph:
        LCD_UnmapWindow(1);
        break;
    case Dialog:
        GUI_DialogRemoved(obj);
        break;
    case Keyboard:
        GUI_KeyboardRemoved(obj);
        break;
    case Scrollbar:
        BUTTON_UnregisterCallback(&((guiScrollbar_t *)obj)->action);
        break;
    case Scrollable:
        GUI_ScrollableRemoved(obj);
        break;
    default:
        break;
    }
    if (objTOUCHED == obj)
        objTOUCHED = nullptr;
    if (objSELECTED == obj)
        objSELECTED = nullptr;
    guiScrollable_t *parent = (obj->flags & GUI_FLAG_IN_SCROLLABLE) ? GUI_FindScrollableParent(obj) : nullptr;
    if (!(parent && unlink_from(&parent->head, obj)))
        unlink_from(&objHEAD, obj);
    obj->flags &= (u8)~GUI_FLAG_USED;
    // The list is tested after unlinking: removing the last object asks for a full redraw, any
    // other removal for one that an open dialog holds back.
    raise_redraw(objHEAD ? REDRAW_IF_NOT_MODAL : REDRAW_EVERYTHING);
}

void GUI_RemoveAllObjects()
{
    while (objHEAD)
        GUI_RemoveObj(objHEAD);
    FullRedraw = REDRAW_EVERYTHING;
}

// Removes obj and the objects linked after it: with A, B, C, D, passing C leaves A and B. The loop
// holds on to the predecessor because its next pointer changes with each removal.
void GUI_RemoveHierObjects(guiObject_t *obj)
{
    if (!obj)
        return;
    if (obj == objHEAD) {
        GUI_RemoveAllObjects();
        return;
    }
    guiObject_t *prev = objHEAD;
    while (prev && prev->next != obj)
        prev = prev->next;
    if (!prev) {
        GUI_RemoveObj(obj);  // not in the screen's list: only itself
        return;
    }
    while (prev->next)
        GUI_RemoveObj(prev->next);
    raise_redraw(REDRAW_IF_NOT_MODAL);
}

void GUI_SetHidden(guiObject_t *obj, u8 state)
{
    if (!obj)
        return;
    const u8 old = obj->flags;
    if (state)
        obj->flags |= GUI_FLAG_HIDDEN;
    else
        obj->flags &= (u8)~GUI_FLAG_HIDDEN;
    // Hiding marks the object too, since the refresh erases objects that are both hidden and
    // dirty. An unchanged state costs no redraw.
    if (old != obj->flags)
        _GUI_Redraw(obj);
}

void _GUI_Redraw(guiObject_t *obj)
{
    if (obj)
        obj->flags |= GUI_FLAG_DIRTY;
}

void GUI_RedrawAllObjects() { FullRedraw = REDRAW_EVERYTHING; }
u8 GUI_ObjectNeedsRedraw(guiObject_t *obj) { return obj && (obj->flags & GUI_FLAG_DIRTY) ? 1 : 0; }
u8 GUI_IsSelectable(guiObject_t *obj) { return obj && (obj->flags & GUI_FLAG_SELECTABLE) ? 1 : 0; }
u8 GUI_IsHidden(guiObject_t *obj) { return obj && (obj->flags & GUI_FLAG_HIDDEN) ? 1 : 0; }

void GUI_GetSize(guiObject_t *obj, u16 *width, u16 *height)
{
    *width = obj ? obj->box.width : 0;
    *height = obj ? obj->box.height : 0;
}

u8 GUI_IsEmpty() { return objHEAD ? 0 : 1; }

// An open dialog comes first, then the first visible modal object in the screen's list; rows of
// scrollables are not searched.
guiObject_t *GUI_IsModal()
{
    if (objDIALOG)
        return objDIALOG;
    for (guiObject_t *obj = objHEAD; obj; obj = obj->next)
        if ((obj->flags & (GUI_FLAG_USED | GUI_FLAG_MODAL | GUI_FLAG_HIDDEN)) == (GUI_FLAG_USED | GUI_FLAG_MODAL))
            return obj;
    return nullptr;
}

// Index 0 selects the default font. The result is the font that was in force before, for the
// caller to restore.
u8 gui_select_font(u8 idx) { return LCD_SetFont(idx ? idx : DEFAULT_FONT.font); }

void GUI_DrawObject(guiObject_t *obj)
{
    switch (obj->Type) {
    case Button: GUI_DrawButton(obj); break;
    case Label: GUI_DrawLabel(obj); break;
    case Image: GUI_DrawImage(obj); break;
    case Dialog: GUI_DrawDialog(obj); break;
    case XYGraph: GUI_DrawXYGraph(obj); break;
    case BarGraph: GUI_DrawBarGraph(obj); break;
    case TextSelect: GUI_DrawTextSelect(obj); break;
    case Keyboard: GUI_DrawKeyboard(obj); break;
    case Scrollbar: GUI_DrawScrollbar(obj); break;
    case Scrollable: GUI_DrawScrollable(obj); break;
    case Rect: GUI_DrawRect(obj); break;
    default: break;
    }
    // Cleared after drawing, so a redraw request that the drawing routine makes for its own object
    // is dropped.
    obj->flags &= (u8)~GUI_FLAG_DIRTY;
}

void GUI_DrawBackground(u16 x, u16 y, u16 w, u16 h)
{
    if (w == 0 || h == 0)
        return;
    const bool full_screen = x == 0 && y == 0 && w == LCD_UNITS_X && h == LCD_UNITS_Y;
    if (FullRedraw) {
        // The whole screen is being drawn: only the screen itself is cleared.
        if (full_screen)
            LCD_Clear(0);
        return;
    }
    if (objDIALOG)
        GUI_DialogDrawBackground(x, y, w, h);
    else if (full_screen)
        LCD_Clear(0);
    else
        LCD_FillRect(x, y, w, h, 0);
}

// A mapped item's box is in mapped-window pixels; on screen the window covers 18 x 12
// units from where it was opened.
void gui_paint_object_background(guiObject_t *obj)
{
    u16 x = obj->box.x, y = obj->box.y, w = obj->box.width, h = obj->box.height;
    if (obj->Type == Image || obj->Type == XYGraph) {
        if (obj->Type == Image) {
            x = ((guiImage_t *)obj)->win_x;
            y = ((guiImage_t *)obj)->win_y;
        } else {
            x = ((guiXYGraph_t *)obj)->win_x;
            y = ((guiXYGraph_t *)obj)->win_y;
        }
        w = MAPPED_WIDTH * 3 / LCD_UNIT_W;
        h = MAPPED_HEIGHT * 3 / LCD_UNIT_H;
    }
    // Must come before the clamps, whose subtractions would wrap for an origin beyond the screen.
    if (x >= LCD_UNITS_X || y >= LCD_UNITS_Y)
        return;
    if (x + w > LCD_UNITS_X)
        w = (u16)(LCD_UNITS_X - x);
    if (y + h > LCD_UNITS_Y)
        h = (u16)(LCD_UNITS_Y - y);
    GUI_DrawBackground(x, y, w, h);
}

void GUI_DrawScreen()
{
    GUI_DrawBackground(0, 0, LCD_UNITS_X, LCD_UNITS_Y);
    FullRedraw = REDRAW_IF_NOT_MODAL;  // tells the widgets the background is painted
    for (guiObject_t *obj = objHEAD; obj; obj = obj->next) {
        if (obj->flags & GUI_FLAG_HIDDEN)
            obj->flags &= (u8)~GUI_FLAG_DIRTY;
        else
            GUI_DrawObject(obj);
    }
    // Also drops any level raised while the widgets were being drawn.
    FullRedraw = REDRAW_ONLY_DIRTY;
    LCD_ForceUpdate();
}

void _GUI_RefreshScreen(guiObject_t *head)
{
    guiObject_t *modal = GUI_IsModal();
    if (FullRedraw) {
        // The lower level is held back only by a dialog; with another kind of modal object the
        // whole screen is still drawn.
        if (!modal || modal->Type != Dialog || FullRedraw == REDRAW_EVERYTHING) {
            GUI_DrawScreen();
            return;
        }
        // Objects removed from behind an open dialog do not repaint the screen over it.
        FullRedraw = REDRAW_ONLY_DIRTY;
    }
    // Objects before the modal one are not visited here and keep their dirty marks.
    guiObject_t *start = head ? head : modal ? modal : objHEAD;
    // Erasing is a pass of its own before drawing; otherwise a hidden object late in the list
    // could wipe out a neighbour just painted.
    for (guiObject_t *obj = start; obj; obj = obj->next) {
        if ((obj->flags & (GUI_FLAG_HIDDEN | GUI_FLAG_DIRTY)) == (GUI_FLAG_HIDDEN | GUI_FLAG_DIRTY)) {
            gui_paint_object_background(obj);
            obj->flags &= (u8)~GUI_FLAG_DIRTY;
        }
    }
    for (guiObject_t *obj = start; obj; obj = obj->next) {
        if (obj->flags & GUI_FLAG_HIDDEN)
            continue;
        // Its rows are refreshed one by one instead of redrawing the whole list; a scrollable
        // without rows takes the branch below.
        if (obj->Type == Scrollable && ((guiScrollable_t *)obj)->head) {
            _GUI_RefreshScreen(((guiScrollable_t *)obj)->head);
            obj->flags &= (u8)~GUI_FLAG_DIRTY;
        } else if (obj->flags & GUI_FLAG_DIRTY) {
            if (obj->flags & GUI_FLAG_TRANSPARENT)
                gui_paint_object_background(obj);
            GUI_DrawObject(obj);
        }
    }
}

void GUI_RefreshScreen()
{
    _GUI_RefreshScreen(nullptr);
    LCD_ForceUpdate();
}

guiObject_t *GUI_GetSelected() { return objSELECTED; }

void GUI_SetSelected(guiObject_t *obj)
{
    // Null is ignored, so this call cannot clear the selection.
    if (!obj || obj == objSELECTED)
        return;
    _GUI_Redraw(objSELECTED);
    objSELECTED = obj;
    if (select_notify)
        select_notify(obj);
    _GUI_Redraw(obj);
}

void GUI_SetSelectable(guiObject_t *obj, u8 selectable)
{
    if (!obj)
        return;
    if (selectable) {
        obj->flags |= GUI_FLAG_SELECTABLE;
        return;
    }
    obj->flags &= (u8)~GUI_FLAG_SELECTABLE;
    if (obj == objSELECTED) {
        objSELECTED = nullptr;
        _GUI_Redraw(obj);
    }
}

void GUI_Select1stSelectableObj()
{
    for (guiObject_t *obj = objHEAD; obj; obj = obj->next) {
        if (!visible_selectable(obj))
            continue;
        // A scrollable passes the selection to its first selectable row and takes it itself only
        // if there is none.
        if (obj->Type == Scrollable) {
            guiObject_t *first = GUI_ScrollableGetNextSelectable((guiScrollable_t *)obj, nullptr);
            if (first)
                obj = first;
        }
        GUI_SetSelected(obj);
        return;
    }
}

void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj)) { select_notify = notify_cb; }

// Searches after origObj, then wraps to the modal object or, without one, to the list's head: in
// A, B, C the one after C is A. The repeated call passes null, so the wrap happens at most once.
// Past the last row of a scrollable, the search goes on after the scrollable itself.
guiObject_t *GUI_GetNextSelectable(guiObject_t *origObj)
{
    if (!objHEAD)
        return nullptr;
    guiObject_t *after = origObj;
    if (origObj && (origObj->flags & GUI_FLAG_IN_SCROLLABLE)) {
        guiScrollable_t *scroll = GUI_FindScrollableParent(origObj);
        if (scroll) {
            guiObject_t *obj = GUI_ScrollableGetNextSelectable(scroll, origObj);
            if (obj)
                return obj;
            after = &scroll->header;
        }
    }
    guiObject_t *modal = GUI_IsModal();
    guiObject_t *obj = after ? after->next : modal ? modal : objHEAD;
    for (; obj; obj = obj->next) {
        if (!visible_selectable(obj) || obj == origObj)
            continue;
        if (obj->Type == Scrollable)
            return GUI_ScrollableGetNextSelectable((guiScrollable_t *)obj, nullptr);
        return obj;
    }
    return origObj ? GUI_GetNextSelectable(nullptr) : nullptr;
}

// The links run forward only, so the first loop keeps the last match it meets before origObj: from
// C in A, B, C that is B. From A there is none before, so the second loop runs on to the end and
// gives C. If nothing else matches, origObj is kept.
guiObject_t *GUI_GetPrevSelectable(guiObject_t *origObj)
{
    if (origObj && (origObj->flags & GUI_FLAG_IN_SCROLLABLE)) {
        guiScrollable_t *scroll = GUI_FindScrollableParent(origObj);
        if (scroll) {
            guiObject_t *obj = GUI_ScrollableGetPrevSelectable(scroll, origObj);
            if (obj)
                return obj;
            origObj = &scroll->header;
        }
    }
    guiObject_t *modal = GUI_IsModal();
    guiObject_t *found = nullptr;
    guiObject_t *obj = modal ? modal : objHEAD;
    for (; obj && obj != origObj; obj = obj->next)
        if (visible_selectable(obj))
            found = obj;
    if (!found && obj) {
        for (obj = obj->next; obj; obj = obj->next)
            if (visible_selectable(obj))
                found = obj;
    }
    if (!found)
        found = origObj;
    if (found && found->Type == Scrollable)
        return GUI_ScrollableGetPrevSelectable((guiScrollable_t *)found, nullptr);
    return found;
}

void GUI_HandleButtons(u8 enable)
{
    if (enable)
        BUTTON_RegisterCallback(&button_action, BUTTON_NAV_MASK,
                                BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                                handle_buttons, nullptr);
    else
        BUTTON_UnregisterCallback(&button_action);
}

void GUI_HandleModalButtons(u8 enable)
{
    // All bits are set so that releases of buttons outside navigation are taken as well.
    if (enable)
        BUTTON_RegisterCallback(&button_modalaction, 0xFFFFFFFFu,
                                BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                                handle_modalbuttons, nullptr);
    else
        BUTTON_UnregisterCallback(&button_modalaction);
}

unsigned GUI_ObjButton(guiObject_t *obj, u32 button, unsigned flags)
{
    if (!obj)
        return 0;
    const s8 press_type = press_type_of(flags);
    if (obj->Type == TextSelect) {
        if (!(button & (MASK_LEFT | MASK_RIGHT | MASK_ENTER)))
            return 0;
        GUI_PressTextSelect(obj, button, press_type);
        return 1;
    }
    if (!(button & MASK_ENTER))
        return 0;
    unsigned ret = 0;
    switch (obj->Type) {
    case Button:
        objTOUCHED = obj;
        ret = GUI_TouchButton(obj, press_type);
        break;
    case Label:
        objTOUCHED = obj;
        ret = GUI_TouchLabel(obj, press_type);
        break;
    case Image:
        objTOUCHED = obj;
        ret = GUI_TouchImage(obj, press_type);
        break;
    default:
        return 0;
    }
    // The touch callback may have removed the object or touched another one; the pointer is then
    // left alone.
    if (press_type == PRESS_TYPE_RELEASE && objTOUCHED == obj)
        objTOUCHED = nullptr;
    return ret;
}

void GUI_TouchRelease()
{
    // A local copy, because a callback that closes the dialog removes this button and so clears
    // objTOUCHED.
    guiObject_t *obj = objTOUCHED;
    if (!obj)
        return;
    switch (obj->Type) {
    case Button: GUI_TouchButton(obj, PRESS_TYPE_RELEASE); break;
    case Label: GUI_TouchLabel(obj, PRESS_TYPE_RELEASE); break;
    case Image: GUI_TouchImage(obj, PRESS_TYPE_RELEASE); break;
    case TextSelect: GUI_TouchTextSelect(obj, TOUCH_MIDDLE, PRESS_TYPE_RELEASE); break;
    default: break;  // the keyboard and the scrollbar have no touch routine on this target
    }
    objTOUCHED = nullptr;
}

void GUI_HandleInput(int source, int value)
{
    if (!objSELECTED || objSELECTED->Type != TextSelect)
        return;
    guiTextSelect_t *select = (guiTextSelect_t *)objSELECTED;
    if (!select->InputValueCB)
        return;
    select->InputValueCB(objSELECTED, source, value, select->cb_data);
    // objSELECTED is read again after the callback, which may have dropped the selection;
    // _GUI_Redraw accepts null.
    _GUI_Redraw(objSELECTED);
}

u8 GUI_CheckTouch(u32, u8) { return 0; }
u32 GUI_GetRemappedButtons() { return 0; }

// The window is opened while the box is still in screen units; then the box turns into pixels
// inside that window, so 4 by 3 units become 48 by 54. The screen position is lost from the box
// here and has to be kept elsewhere, and a second call would scale the size again.
void _GUI_CreateMappedItem_Helper(guiObject_t *obj)
{
    LCD_CreateMappedWindow(1, obj->box.x, obj->box.y, obj->box.width, obj->box.height);
    obj->box.x = 0;
    obj->box.y = 0;
    obj->box.width = (u16)(obj->box.width * LCD_UNIT_W);
    obj->box.height = (u16)(obj->box.height * LCD_UNIT_H);
}

// Several mapped items may share a page, but the screen layer keeps one window position:
// each draw opens the window at its own item's place.
void _GUI_DrawMappedStart(u16 x, u16 y)
{
    LCD_CreateMappedWindow(1, x, y, 0, 0);
    LCD_SetMappedWindow(1);
}

void _GUI_DrawMappedStop() { LCD_SetMappedWindow(0); }

// Only a record found in a list counts as linked: a fresh record may hold anything.
void gui_reset_record(guiObject_t *obj, unsigned size)
{
    // Removal comes before zeroing, as a zeroed next pointer would cut off the rest of the list.
    // size covers the whole widget record, which must begin with obj.
    if ((obj->flags & GUI_FLAG_USED) && is_linked(obj))
        GUI_RemoveObj(obj);
    memset((void *)obj, 0, size);
}
