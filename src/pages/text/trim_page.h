// The trim list, the editor of one trim, and the step codes as shown and stepped.
#pragma once

#include "common.h"
#include "config/model.h"
#include "gui/gui.h"

enum TrimItem {
    ITEM_INPUT = 0,
    ITEM_TRIMSTEP,
    ITEM_TRIMNEG,
    ITEM_TRIMPOS,
    ITEM_TRIMSWITCH,
    ITEM_LAST,
};

struct trim_page {
    u8 modifying_trim;  // the editor is open
    u8 index;           // trim edited
    struct Trim trim;   // the edited copy
    char text[32];      // selector text
};

struct trim_row {
    guiButton_t name;
    guiTextSelect_t step;
    guiLabel_t button;
};

struct trim_edit_row {
    guiLabel_t name;
    guiTextSelect_t value;
};

union trim_page_obj {
    struct {
        guiLabel_t step_title;
        guiLabel_t pos_title;
        guiScrollable_t scrollable;
        struct trim_row row[TRIM_COUNT];
    } list;
    struct {
        guiButton_t save;
        guiScrollable_t scrollable;
        struct trim_edit_row row[ITEM_LAST];
    } edit;
};

// The step code after stepping code by dir (short steps 1, long steps 5).
u8 PAGE_TrimStep(u8 code, int dir);
const char *PAGE_TrimStepName(char *str, unsigned len, u8 code);
