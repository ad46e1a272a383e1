// Internals of the GUI toolkit shared by its widget files: module state, the per-type
// draw and touch routines, and helpers. Not for pages.
#pragma once

#include "gui/gui.h"

extern guiObject_t *objHEAD;        // the screen's object list, in creation order
extern guiObject_t *objSELECTED;    // the selected object, or null
extern guiObject_t *objTOUCHED;     // pressed object waiting for its release
extern guiObject_t *objDIALOG;      // the open dialog, or null
extern guiObject_t *objModalButton; // the dialog's default button
extern u8 FullRedraw;               // enum FULL_REDRAW

// Image strips of the widgets; on this target only entry 0 (the 1 x 1 button) is set.
enum { IMAGE_MAP_COUNT = 18 };
extern const struct ImageMap image_map[IMAGE_MAP_COUNT];

// Zeroes a widget record before a create call fills it; a record that is still linked is
// removed first, so re-creating it cannot cut or loop the list.
void gui_reset_record(guiObject_t *obj, unsigned size);
// Links obj (zeroed by the caller) at the tail of the list that new objects go to.
void connect_object(guiObject_t *obj, u16 x, u16 y, u16 width, u16 height, enum GUIType type);
// New objects go to *list from now on (null: back to the screen's list).
void GUI_CollectObjectsInto(guiObject_t **list);

// Turns a created image or x-y graph into a mapped item: its box becomes mapped-window
// pixels at (0, 0).
void _GUI_CreateMappedItem_Helper(guiObject_t *obj);
// Opens graphics window 1 at (x, y) units / finishes it (which shows it on screen).
void _GUI_DrawMappedStart(u16 x, u16 y);
void _GUI_DrawMappedStop();

// Selects font idx (0: the theme's default) and returns the previous one.
u8 gui_select_font(u8 idx);
// Paints background under an object as it shows on screen.
void gui_paint_object_background(guiObject_t *obj);

// Positions given to a value selector by the button that touched it.
enum TouchPos { TOUCH_FIRST_UNIT, TOUCH_MIDDLE, TOUCH_LAST_UNIT };

void GUI_DrawLabel(guiObject_t *obj);
unsigned GUI_TouchLabel(guiObject_t *obj, s8 press_type);
void GUI_DrawButton(guiObject_t *obj);
unsigned GUI_TouchButton(guiObject_t *obj, s8 press_type);
void GUI_DrawTextSelect(guiObject_t *obj);
unsigned GUI_PressTextSelect(guiObject_t *obj, u32 button, s8 press_type);
unsigned GUI_TouchTextSelect(guiObject_t *obj, enum TouchPos pos, s8 press_type);
void GUI_DrawRect(guiObject_t *obj);
void GUI_DrawImage(guiObject_t *obj);
unsigned GUI_TouchImage(guiObject_t *obj, s8 press_type);
void GUI_DrawDialog(guiObject_t *obj);
void GUI_DrawScrollable(guiObject_t *obj);
void GUI_DrawScrollbar(guiObject_t *obj);
void GUI_DrawKeyboard(guiObject_t *obj);
void GUI_DrawBarGraph(guiObject_t *obj);
void GUI_DrawXYGraph(guiObject_t *obj);

// Type-specific clean-up run by GUI_RemoveObj before unlinking.
void GUI_DialogRemoved(guiObject_t *obj);
void GUI_KeyboardRemoved(guiObject_t *obj);
void GUI_ScrollableRemoved(guiObject_t *obj);
// Refreshes the objects of a list from head (the screen's list when null).
void _GUI_RefreshScreen(guiObject_t *head);
