// The main page: the model name and the model's layout of value boxes, switch icons,
// channel bars, trim bars, model icon, battery and transmit power, kept current.
#pragma once

#include "common.h"
#include "config/model.h"
#include "gui/gui.h"

#define MODEL_NAME_X 0
#define MODEL_NAME_Y 0
#define BOX_W 10
#define SMALLBOX_H 2
#define BIGBOX_H 2
#define GRAPH_W 2
#define GRAPH_H 9
#define VTRIM_W 2
#define VTRIM_H 18
#define HTRIM_W 22
#define HTRIM_H 2
#define MODEL_ICO_W 6
#define MODEL_ICO_H 4
#define BATTERY_W 10
#define BATTERY_H 2
#define TXPOWER_W 10
#define TXPOWER_H 2
#define TOGGLE_W 8
#define TOGGLE_H 11

// Box sources: 0 none, then the timers, the telemetry values and the channels.
#define BOX_SRC_FIRST_TIMER 1
#define BOX_SRC_FIRST_TELEM (TIMER_COUNT + 1)   // 5: value id 1
#define BOX_SRC_FIRST_CHAN 63                  // channel 1
#define BOX_SRC_LAST 84                        // channel 22
#define BAR_SRC_LAST 22
#define TRIM_SRC_LAST TRIM_COUNT
// The source byte of an element marked for deletion in the layout editor.
#define ELEM_SRC_DELETE 255

struct main_page {
    s16 battery;                      // voltage shown, in millivolts
    u8 battery_alarm;                 // the battery label is shown inverted
    u8 created[LAYOUT_ELEMENT_COUNT]; // element i has an object
    u8 icon[LAYOUT_ELEMENT_COUNT];    // toggle icon shown by element i
    u8 negative[LAYOUT_ELEMENT_COUNT];// telemetry box i shows the negative style
    s32 elem[LAYOUT_ELEMENT_COUNT];   // value last shown by element i
};

union mainpage_elem {
    guiLabel_t label;
    guiBarGraph_t bar;
    guiImage_t image;
};

struct mainpage_obj {
    guiLabel_t name;
    union mainpage_elem elem[LAYOUT_ELEMENT_COUNT];
};

void GetElementSize(unsigned type, u16 *w, u16 *h);
int GetWidgetLoc(const struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h);
int MAINPAGE_FindNextElem(unsigned type, int idx);
const char *GetBoxSource(char *str, int src);
const char *GetBoxSourceReal(char *str, int src);
// The kind an element type belongs to (boxes and trim bars each form one kind).
unsigned MAINPAGE_ElemKind(unsigned type);
