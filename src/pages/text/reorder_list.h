// The reorder list: puts a caller's list of entries into a new order, with insertion,
// removal and copying of one entry over another.
#pragma once

#include "common.h"
#include "gui/gui.h"

#define REORDER_NEW 255  // an entry inserted on the page

// Entries of list: 1..count the old 1-based positions, 255 a new entry, 0 a free slot.
// list must hold max_allowed bytes (count when max_allowed is 0) and stay alive while the
// page is shown; it is overwritten on entry. return_page is called only on "Save".
void PAGE_ShowReorderList(u8 *list, u8 count, u8 selected, u8 max_allowed, const char *(*text_cb)(u8 entry),
                          void (*return_page)(u8 *list));

struct reorder_obj {
    guiButton_t up;
    guiButton_t down;
    guiTextSelect_t value;
    guiButton_t apply;
    guiTextSelect_t copy;
    guiButton_t insert;
    guiButton_t remove;
    guiButton_t save;
    guiScrollable_t scrollable;
    guiLabel_t name[12];
};

// The list's state, for tests.
struct reorder_state {
    void (*return_page)(u8 *list);
    const char *(*text_cb)(u8 entry);
    u8 *list;
    u8 count;
    u8 selected;
    u8 max;
    u8 copyto;
};
const struct reorder_state &PAGE_ReorderState();
