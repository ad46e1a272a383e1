// GUI toolkit: the object list with lazy redraw, the selection moved by the direction
// buttons, modal dialogs, and the widgets (labels, buttons, value selectors, rectangles,
// images, dialogs, scrollable lists, keyboard, bar and x-y graphs).
//
// Coordinates are screen units of 12 x 18 pixels. Create calls zero and fill the
// caller's record and link it; nothing here allocates. Main context only.
#pragma once

#include "common.h"
#include "gui/gui_types.h"

// Level of the next refresh.
enum FULL_REDRAW { REDRAW_ONLY_DIRTY = 0, REDRAW_IF_NOT_MODAL = 1, REDRAW_EVERYTHING = 2 };

// Object list and redraw.
void GUI_RemoveObj(guiObject_t *obj);
void GUI_RemoveAllObjects();
void GUI_RemoveHierObjects(guiObject_t *obj);
void GUI_SetHidden(guiObject_t *obj, u8 state);
void _GUI_Redraw(guiObject_t *obj);
void GUI_RedrawAllObjects();
u8 GUI_ObjectNeedsRedraw(guiObject_t *obj);
u8 GUI_IsSelectable(guiObject_t *obj);
u8 GUI_IsHidden(guiObject_t *obj);
void GUI_GetSize(guiObject_t *obj, u16 *width, u16 *height);
u8 GUI_IsEmpty();
guiObject_t *GUI_IsModal();
void GUI_DrawScreen();
void GUI_RefreshScreen();
void GUI_DrawObject(guiObject_t *obj);
void GUI_DrawBackground(u16 x, u16 y, u16 w, u16 h);

// Selection and input.
guiObject_t *GUI_GetSelected();
void GUI_SetSelected(guiObject_t *obj);
void GUI_SetSelectable(guiObject_t *obj, u8 selectable);
void GUI_Select1stSelectableObj();
void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj));
guiObject_t *GUI_GetNextSelectable(guiObject_t *origObj);
guiObject_t *GUI_GetPrevSelectable(guiObject_t *origObj);
void GUI_HandleButtons(u8 enable);
void GUI_HandleModalButtons(u8 enable);
unsigned GUI_ObjButton(guiObject_t *obj, u32 button, unsigned flags);
void GUI_TouchRelease();
void GUI_HandleInput(int source, int value);
u8 GUI_CheckTouch(u32 coords, u8 long_press);
u32 GUI_GetRemappedButtons();

// Labels.
guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, u16 x, u16 y, u16 width, u16 height,
                                const struct LabelDesc *desc, guiStrCB strCallback,
                                guiPressCB pressCallback, const void *data);
void GUI_SetLabelDesc(guiLabel_t *label, const struct LabelDesc *desc);
// Prints str at (x, y) in the current font as a label of that width does (marker, text,
// blanks up to the width).
void GUI_DrawLabelHelper(u16 x, u16 y, u16 width, u16 height, const char *str,
                         const struct LabelDesc *desc, u8 is_selected);

// Buttons.
guiObject_t *GUI_CreateButton(guiButton_t *button, u16 x, u16 y, enum ButtonType type,
                              guiStrCB strCallback, u16 fontColor, guiButtonCB CallBack,
                              const void *cb_data);
guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc, guiStrCB strCallback,
                                       u16 fontColor, guiButtonCB CallBack, const void *cb_data);
guiObject_t *GUI_CreateIcon(guiButton_t *button, u16 x, u16 y, const struct ImageMap *image,
                            guiButtonCB CallBack, const void *cb_data);
u16 GUI_ButtonWidth(enum ButtonType type);
u16 GUI_ButtonHeight(enum ButtonType type);
void GUI_ButtonEnable(guiObject_t *obj, u8 enable);
u8 GUI_IsButtonEnabled(guiObject_t *obj);
u8 GUI_IsButtonLongPress(guiObject_t *obj);

// Value selectors.
guiObject_t *GUI_CreateTextSelect(guiTextSelect_t *select, u16 x, u16 y, enum TextSelectType type,
                                  guiSelectCB select_cb, guiValueCB value_cb, void *cb_data);
guiObject_t *GUI_CreateTextSource(guiTextSelect_t *select, u16 x, u16 y, enum TextSelectType type,
                                  guiSelectCB select_cb, guiValueCB value_cb,
                                  guiInputValueCB input_value_cb, void *cb_data);
guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc, guiSelectCB select_cb,
                                       guiValueCB value_cb, void *cb_data);
guiObject_t *GUI_CreateTextSourcePlate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc, guiSelectCB select_cb,
                                       guiValueCB value_cb, guiInputValueCB input_value_cb,
                                       void *cb_data);
void GUI_TextSelectEnablePress(guiTextSelect_t *select, u8 enable);
void GUI_TextSelectEnable(guiTextSelect_t *select, u8 enable);
u8 GUI_IsTextSelectEnabled(guiObject_t *obj);
// The stepping rule of every edited value: dir -2/-1/1/2 steps by the long or short step
// while inside [min, max]; the result is clamped, else rounded to a multiple of a short
// step above 1. *changed (if given) tells whether the value moved.
int GUI_TextSelectHelper(int value, int min, int max, int dir, int shortstep, int longstep, u8 *changed);

// Rectangles.
guiObject_t *GUI_CreateRect(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                            const struct LabelDesc *desc);
guiObject_t *GUI_CreateRectCB(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                              const struct LabelDesc *desc, guiRectCB CallBack, const void *cb_data);

// Images, drawn through the mapped graphics window.
guiObject_t *GUI_CreateImageOffset(guiImage_t *image, u16 x, u16 y, u16 width, u16 height,
                                   u16 x_off, u16 y_off, const char *file, guiPressCB CallBack,
                                   const void *cb_data);
guiObject_t *GUI_CreateImage(guiImage_t *image, u16 x, u16 y, u16 width, u16 height, const char *file);
void GUI_ChangeImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off);
void GUI_ReplaceImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off);
void GUI_DrawImageHelper(u16 x, u16 y, const struct ImageMap *map, u8 idx);

// Dialogs. "Ok" closes with 1, "Cancel" with 0; Exit activates the last button.
guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, u16 x, u16 y, u16 width, u16 height,
                              const char *title, guiDialogStrCB string_cb, guiDialogCB CallBack,
                              enum DialogType dgType, const void *data);
void GUI_DialogDrawBackground(u16 x, u16 y, u16 w, u16 h);
void DialogClose(guiDialog_t *dialog, u8 state);

// Scrollable lists.
guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, u16 x, u16 y, u16 width, u16 height,
                                  u8 row_height, u8 item_count, guiRowCB row_cb,
                                  guiGetObjCB getobj_cb, guiSizeCB size_cb, void *data);
void GUI_RemoveScrollableObjs(guiObject_t *obj);
guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj);
guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int row, int col);
guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col);
guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, u16 row_idx);
u16 GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj);
int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable);
int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable);

// Scrollbar.
guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, u16 x, u16 y, u16 height, u8 num_items,
                                 guiObject_t *parent, guiScrollbarCB press_cb, void *data);
void GUI_SetScrollbar(guiScrollbar_t *scrollbar, u8 pos);
u8 GUI_GetScrollbarNumItems(guiScrollbar_t *scrollbar);

// On-screen keyboard: modal, takes the direction buttons until DONE or Exit.
guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text,
                                s32 max_size, guiKeyboardCB CallBack, void *cb_data);

// Bar graphs and trim bars.
guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                                s16 min, s16 max, enum BarGraphDirection direction,
                                guiBarCB CallBack, void *cb_data);

// X-y graphs (curves), drawn through the mapped graphics window.
guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                               s16 min_x, s16 min_y, s16 max_x, s16 max_y, u16 gridx, u16 gridy,
                               guiXYCB CallBack, guiPointCB point_cb, guiTouchXYCB touch_cb,
                               void *cb_data);

// Standard dialogs: at most one is open at a time.
void PAGE_ShowSafetyDialog();
void PAGE_ShowBindingDialog(u8 update);
void PAGE_CloseBindingDialog();
void PAGE_ShowWarning(const char *title, const char *str);
void PAGE_ShowLowBattDialog();
void PAGE_ShowInvalidModule();
void PAGE_ShowModuleDialog(const char **missing);
void PAGE_ShowInvalidStandardMixerDialog(void *guiObj);
void PAGE_ShowResetPermTimerDialog(void *guiObject, void *data);
int PAGE_DialogVisible();
