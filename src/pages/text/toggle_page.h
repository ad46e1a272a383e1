// The toggle icon set (icons of the switch elements, kept as user characters) and the
// page that chooses a toggle element's icon for each position of its switch.
#pragma once

#include "common.h"
#include "gui/gui.h"

#define TOGGLE_FILE_COUNT 4
#define TOGGLE_ICON_W 8
#define TOGGLE_ICON_H 11
#define TOGGLE_ICONS_PER_ROW 7

struct toggle_select_page {
    u8 tglicons[3];          // the element's icons when the page was entered
    u8 elem;                 // the layout element edited
    s8 current_toggleicon;   // the switch position edited
    u8 num_positions;        // positions of the element's switch (2 or 3)
};

struct toggle_page_obj {
    guiButton_t revert;
    guiLabel_t poslbl[3];
    guiLabel_t posicon[3];
    guiScrollable_t scrollable;
    guiLabel_t icon[4 * TOGGLE_ICONS_PER_ROW];  // the rows that fit the list
};

void TGLICO_Select(guiObject_t *obj, const void *data);
void TGLICO_LoadFonts();
const struct ImageMap *TGLICO_GetImage(int idx);
const char *TGLICO_font_cb(guiObject_t *obj, const void *data);
int get_toggle_icon_count();
int get_next_icon(int idx);
