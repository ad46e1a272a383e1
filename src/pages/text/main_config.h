// The layout editor of the main page: element sources, deletion, new elements, quick
// pages and loading a layout file.
#pragma once

#include "common.h"
#include "config/model.h"
#include "gui/gui.h"

#define LOAD_MODEL 0
#define SAVE_MODEL 1
#define LOAD_TEMPLATE 2
#define LOAD_ICON 3
#define LOAD_LAYOUT 4

#define LAYOUT_ROWS_VISIBLE 12

struct layout_page {
    u8 newelem;                           // type of the element "Add" creates
    u8 row_elem[LAYOUT_ELEMENT_COUNT];    // layout index shown by each element row
    u8 num_elems;                         // element rows
    char text[32];                        // selector text
};

union layout_row_label {
    guiLabel_t label;
    guiButton_t button;
};

struct layout_row {
    union layout_row_label name;
    guiTextSelect_t value;
};

struct layout_page_obj {
    guiScrollable_t scrollable;
    struct layout_row row[LAYOUT_ROWS_VISIBLE];
};

// Clears the "Delete" marks that leaving the editor would otherwise keep in the layout.
void PAGE_MainLayoutExit();
