// The main, model and transmitter menus: numbered lists of the pages of their group that
// the model's mixer mode offers; Enter opens the chosen page.
#include "pages/text/pages.h"

#include "config/model.h"

namespace {

constexpr int MENU_ROWS = 12;  // 24 units of list in rows of 2
constexpr u8 MENU_GROUP_MASK = 0xF0;

struct menu_page {
    u8 group;                 // menu group of this menu's pages
    u8 count;                 // entries listed
    u8 entries[PAGEID_LAST];  // their page ids, in PageID order
    char number[MENU_ROWS][5];  // "%d." of the visible rows, by row slot
};

struct menu_objs {
    guiScrollable_t scrollable;
    guiLabel_t idx[MENU_ROWS];
    guiLabel_t name[MENU_ROWS];
};

// One remembered list position per menu; they outlive the page memory.
u16 menu_pos[3];

void menu_press_cb(guiObject_t *, s8 press_type, const void *data)
{
    if (press_type == PRESS_TYPE_RELEASE)
        PAGE_PushByID((enum PageID)(intptr_t)data, 0);
}

const char *menu_name_cb(guiObject_t *, const void *data) { return PAGE_GetName((int)(intptr_t)data); }

int row_cb(int absrow, int relrow, int y, void *)
{
    menu_page &mp = PAGE_State<menu_page>();
    menu_objs &objs = PAGE_Objs<menu_objs>();
    if (relrow < 0 || relrow >= MENU_ROWS || absrow < 0 || absrow >= mp.count)
        return 0;
    const u8 id = mp.entries[absrow];
    // Two-digit numbers ("13.") take three characters: such a menu moves its titles one
    // character right and aligns the numbers, so no number runs into its title.
    const bool wide = mp.count >= 10;
    const u16 num_w = wide ? 6 : 4;
    tfp_snprintf(mp.number[relrow], (int)sizeof(mp.number[relrow]), wide ? "%2d." : "%d.", absrow + 1);
    GUI_CreateLabelBox(&objs.idx[relrow], 0, (u16)y, num_w, 2, &DEFAULT_FONT, nullptr, nullptr,
                       mp.number[relrow]);
    GUI_CreateLabelBox(&objs.name[relrow], num_w, (u16)y, (u16)(66 - num_w), 2, &labelDesc, menu_name_cb,
                       menu_press_cb, (const void *)(intptr_t)id);
    return 1;
}

void menu_init(u8 group, enum PageID self)
{
    menu_page &mp = PAGE_State<menu_page>();
    menu_objs &objs = PAGE_Objs<menu_objs>();
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    mp.group = group;
    mp.count = 0;
    for (int i = 0; i < PAGEID_LAST; i++) {
        const u8 flags = PAGE_GetMenuFlags(i);
        if ((flags & MENU_GROUP_MASK) == group && (flags & (u8)Model.mixer_mode))
            mp.entries[mp.count++] = (u8)i;
    }
    PAGE_ShowHeader(PAGE_GetName(self));
    GUI_CreateScrollable(&objs.scrollable, 0, 2, 66, 24, 2, mp.count, row_cb, nullptr, nullptr, nullptr);
    u16 &pos = menu_pos[(group >> 4) - 1];
    // The model menu's length follows the mixer mode: an entry beyond the list starts at
    // the top, and a list that became shorter is shown from a row that fills the screen.
    const int entry = (pos >> 8) + (pos & 0xFF);
    if (entry >= mp.count) {
        pos = 0;
    } else if (mp.count - (pos >> 8) < MENU_ROWS) {
        const int first = mp.count > MENU_ROWS ? mp.count - MENU_ROWS : 0;
        pos = (u16)((first << 8) | (entry - first));
    }
    PAGE_SetScrollable(&objs.scrollable, &pos);
}

}  // namespace

void PAGE_MenuInit(int) { menu_init(0x10, PAGEID_MENU); }
void PAGE_ModelMenuInit(int) { menu_init(0x20, PAGEID_MODELMNU); }
void PAGE_TxMenuInit(int) { menu_init(0x30, PAGEID_TXMENU); }
