// Records of the GUI objects. Every widget record begins with its guiObject_t header;
// callers own the records (the toolkit never allocates) and keep them in place while
// they are linked. The fields are the toolkit's: use the calls of gui/gui.h.
#pragma once

#include "common.h"
#include "buttons.h"
#include "config/display.h"

// Position and size, in screen units of 12 x 18 pixels (the screen is 66 x 26 units).
struct guiBox {
    u16 x;       // left edge
    u16 y;       // top edge
    u16 width;   // across
    u16 height;  // down
};

enum GUIType : u8 {
    UnknownGUI = 0,
    Button = 1,
    Label = 2,
    Image = 3,
    CheckBox = 4,  // no widget on this target
    Dropdown = 5,  // no widget on this target
    Dialog = 6,
    XYGraph = 7,
    BarGraph = 8,
    TextSelect = 9,
    Keyboard = 10,
    Scrollbar = 11,
    Scrollable = 12,
    Rect = 13,
};

enum {
    GUI_FLAG_USED = 0x01,           // linked into a list
    GUI_FLAG_HIDDEN = 0x02,         // not drawn, not selectable
    GUI_FLAG_MODAL = 0x04,          // captures the buttons (dialogs, keyboard)
    GUI_FLAG_DIRTY = 0x08,          // redrawn at the next refresh
    GUI_FLAG_TRANSPARENT = 0x10,    // background painted before each redraw
    GUI_FLAG_SELECTABLE = 0x20,     // can take the selection
    GUI_FLAG_IN_SCROLLABLE = 0x40,  // lives in a scrollable list's own object list
    GUI_FLAG_ROW_START = 0x80,      // first object of a row of a scrollable list
};

// The object header every widget record starts with.
typedef struct guiHeader {
    struct guiBox box;        // position and size
    struct guiHeader *next;   // next object of its list
    enum GUIType Type;        // widget kind
    u8 flags;                 // GUI_FLAG_* bits
} guiObject_t;

// Press types given to every touch and press routine.
enum { PRESS_TYPE_PRESS = 0, PRESS_TYPE_LONG = 1, PRESS_TYPE_RELEASE = -1 };

// One strip of images (frames stacked downwards) in an image file.
struct ImageMap {
    const char *file;  // path, or null
    u16 width;         // frame width
    u16 height;        // frame height
    u16 x_off;         // left edge of the strip in the file
    u16 y_off;         // top edge of the first frame
};

enum ButtonType {
    BUTTON_KX10 = 0,  // the only button of this target: 1 x 1 unit, text sized
    BUTTON_96,
    BUTTON_48,
    BUTTON_96x16,
    BUTTON_64x16,
    BUTTON_48x16,
    BUTTON_32x16,
};

enum TextSelectType {
    TEXTSELECT_224 = 0,
    TEXTSELECT_128,
    TEXTSELECT_64,
    TEXTSELECT_96,
    TEXTSELECT_KX10,  // the plate variant used on this target
};

enum DialogType { dtOk = 0, dtCancel, dtOkCancel, dtNone };

enum KeyboardType { KEYBOARD_ALPHA = 0, KEYBOARD_NUM, KEYBOARD_SPECIAL };

enum BarGraphDirection {
    BAR_HORIZONTAL = 0,
    BAR_VERTICAL,
    TRIM_HORIZONTAL,
    TRIM_INVHORIZONTAL,
    TRIM_VERTICAL,
};

typedef const char *(*guiStrCB)(guiObject_t *obj, const void *data);
typedef void (*guiPressCB)(guiObject_t *obj, s8 press_type, const void *data);
typedef void (*guiButtonCB)(guiObject_t *obj, const void *data);

typedef struct guiLabel {
    guiObject_t header;
    struct LabelDesc desc;  // text style
    guiStrCB strCallback;   // the text, or null to show cb_data
    guiPressCB pressCallback;  // Enter on the label, or null (then it is not selectable)
    const void *cb_data;    // callback data, or the text itself without strCallback
    u16 drawn_width;        // units the last draw covered (a text may run past the box)
} guiLabel_t;

typedef struct guiButton {
    guiObject_t header;
    struct LabelDesc desc;      // text style
    const struct ImageMap *image;  // the button's size source
    guiStrCB strCallback;       // the text, or null to show cb_data
    guiButtonCB CallBack;       // activation (Enter released)
    const void *cb_data;        // callback data, or the text itself without strCallback
    u16 fontColor;              // text colour
    u8 flags;                   // bit 0 enabled, bit 1 a long press is in progress
} guiButton_t;

typedef const char *(*guiValueCB)(guiObject_t *obj, int dir, void *data);
typedef void (*guiSelectCB)(guiObject_t *obj, void *data);
typedef const char *(*guiInputValueCB)(guiObject_t *obj, int source, int value, void *data);

typedef struct guiTextSelect {
    guiObject_t header;
    const struct ImageMap *button;  // size source of the image variants; null for the plate
    u8 state;                       // pending action: 1 dec, 2 inc, 4 select; 0x80 long press stepped
    enum TextSelectType type;       // variant
    u16 fontColor;                  // text colour
    guiValueCB ValueCB;             // steps the value by dir (0: only the text) and returns the text
    guiSelectCB SelectCB;           // Enter on the selector, or null
    guiInputValueCB InputValueCB;   // sets the value from a moved stick or switch, or null
    void *cb_data;                  // callback data
    struct LabelDesc desc;          // text style
    u8 enable;                      // bit 0 enabled (arrows), bit 1 pressable (SelectCB)
} guiTextSelect_t;

typedef void (*guiRectCB)(guiObject_t *obj, const void *data);

typedef struct guiRect {
    guiObject_t header;
    struct LabelDesc desc;  // fill and outline colours, LABEL_TRANSPARENT for no fill
    guiRectCB CallBack;     // drawn after the rectangle, or null
    const void *cbData;     // callback data
} guiRect_t;

typedef struct guiImage {
    guiObject_t header;    // box in mapped-window pixels once created
    const char *file;      // image file
    u16 x_off;             // left edge of the shown part in the file
    u16 y_off;             // top edge of the shown part in the file
    u32 crc;               // Crc of the file name
    guiPressCB callback;   // Enter on the image, or null (then it is not selectable)
    const void *cb_data;   // callback data
    u16 win_x;             // where the mapped window is shown, in units
    u16 win_y;
} guiImage_t;

typedef void (*guiDialogCB)(u8 state, void *data);
typedef const char *(*guiDialogStrCB)(guiObject_t *obj, void *data);

typedef struct guiDialog {
    guiObject_t header;
    struct guiBox txtbox;     // where the body text was last drawn; no size before the first draw
    guiButton_t but1;         // first button
    guiButton_t but2;         // second button (Ok/Cancel only)
    const char *title;        // kept, not shown on this target
    guiDialogStrCB string_cb; // the body text, or null to show cbData
    guiDialogCB CallBack;     // called with the result once closed
    const void *cbData;       // callback data, or the body text itself without string_cb
} guiDialog_t;

typedef int (*guiScrollbarCB)(guiObject_t *parent, u8 pos, s8 dir, void *data);

typedef struct guiScrollbar {
    guiObject_t header;      // one unit wide
    u8 state;                // touch state (unused on this target)
    u8 num_items;            // rows of the list it belongs to
    u8 cur_pos;              // thumb position, 0 .. num_items - 1
    buttonAction_t action;   // button registration (none on this target)
    guiObject_t *parent;     // the list
    guiScrollbarCB callback; // moves the list, or null
    void *cb_data;           // callback data
} guiScrollbar_t;

typedef int (*guiRowCB)(int absrow, int relrow, int y, void *data);
typedef guiObject_t *(*guiGetObjCB)(int relrow, int col, void *data);
typedef int (*guiSizeCB)(int absrow, void *data);

typedef struct guiScrollable {
    guiObject_t header;       // the list area; one unit narrower than asked (scrollbar column)
    u8 item_count;            // rows of the whole list
    u8 row_height;            // height of one row unit
    u8 selectable_rows;       // rows currently created
    u8 cur_row;               // absolute index of the first row shown
    u8 visible_rows;          // rows currently created
    u8 max_visible_rows;      // rows that fit at most
    guiObject_t *head;        // the widgets of the visible rows
    guiScrollbar_t scrollbar; // embedded scrollbar
    guiRowCB row_cb;          // creates the widgets of one row
    guiGetObjCB getobj_cb;    // a widget of a visible row, or null
    guiSizeCB size_cb;        // a row's height in row units, or null for 1
    void *cb_data;            // callback data
    u32 empty_rows;           // visible rows (bit = relrow) whose callback created no widget
} guiScrollable_t;

typedef void (*guiKeyboardCB)(guiObject_t *obj, void *data);

typedef struct guiKeyboard {
    guiObject_t header;     // the whole screen
    u8 last_row;            // cursor row
    u8 last_col;            // remembered cursor column
    u8 lastchar;            // code of the highlighted key
    char *text;             // the edited text, owned by the caller
    s32 max_size;           // maximum length; the maximum value for the numeric layout
    u8 flags;               // bit 1 caps lock, bit 2 the cursor is active
    enum KeyboardType type; // layout
    buttonAction_t action;  // the keyboard's button registration
    guiKeyboardCB CallBack; // called on DONE and on Exit
    void *cb_data;          // an int owned by the caller: 1 after DONE, 0 after Exit
} guiKeyboard_t;

typedef s32 (*guiBarCB)(void *data);

typedef struct guiBarGraph {
    guiObject_t header;
    s16 min;                          // value at the empty end
    s16 max;                          // value at the full end
    enum BarGraphDirection direction; // bar or trim, and its orientation
    guiBarCB CallBack;                // the value, or null for 0
    void *cb_data;                    // callback data
} guiBarGraph_t;

typedef s32 (*guiXYCB)(s32 x, void *data);
typedef u8 (*guiPointCB)(s16 *x, s16 *y, u8 pos, void *data);
typedef u8 (*guiTouchXYCB)(s16 x, s16 y, void *data);

typedef struct guiXYGraph {
    guiObject_t header;  // box in mapped-window pixels once created
    s16 min_x;           // value range across
    s16 min_y;           // value range down
    s16 max_x;
    s16 max_y;
    u16 grid_x;          // grid spacing in value units, 0 for none
    u16 grid_y;
    guiXYCB CallBack;    // the curve: y for x
    guiPointCB point_cb; // the editable points, or null
    guiTouchXYCB touch_cb; // touch entry (no touch screen on this target)
    void *cb_data;       // callback data
    u16 win_x;           // where the mapped window is shown, in units
    u16 win_y;
} guiXYGraph_t;
