// The reorder list page: Up/Dn move the chosen entry, "Copy To" copies it over another,
// "+" and "-" insert and remove entries; "Save" hands the new order to the caller.
#include "pages/text/reorder_list.h"

#include "config/display.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

// Rearranges a caller's byte list in place, one press at a time, and keeps the working state in
// rl. PAGE_ShowReorderList must fill rl before the page is pushed, because PAGE_ReorderInit reads
// it, rewrites the list as 1..count and builds the widgets. Buttons carry their action number to
// button_cb, which edits the list, scrolls to the chosen entry and redraws. Row and selector texts
// are looked up through entry_text when drawn, so an edit needs a redraw but no rebuild.
enum {
    ROW1_X = 2,
    ROW1_W = 8,
    ROW2_X = 12,
    BUTTON_W = 18,
    SAVE_X = 22,
    SAVE_W = 10,
    LABEL_X = 22,
    LABEL_WIDTH = 84,
    // The selectors show nine letters (a renamed virtual channel) between brackets that
    // end before the list.
    SELECT_X = 1,
    SELECT_W = 20,
};

// These values are passed as callback data and also index the names in button_text_cb, so both
// must keep the same order.
enum { MOVE_UP = 0, MOVE_DOWN, APPLY, INSERT, REMOVE, SAVE };

reorder_state rl;
// Kept apart because PAGE_ReorderInit may raise rl.max to count, after which rl.max no longer
// tells whether insert and remove were allowed.
u8 caller_max;  // the max the caller gave (0: no insert and remove)

reorder_obj &gui() { return PAGE_Objs<reorder_obj>(); }

// Taken from the label array, so the bound in row_cb follows its size.
constexpr unsigned VISIBLE_ROWS = sizeof(reorder_obj::name) / sizeof(reorder_obj::name[0]);

// Positions from count up to max are free slots and pass 0 to the callback, so it must cope with 0
// and REORDER_NEW as well as old positions.
const char *entry_text(u8 pos) { return pos < rl.max && rl.text_cb ? rl.text_cb(rl.list[pos]) : ""; }

// One edit can change the text of both selectors and several rows, hence the redraw of them all.
void redraw_all()
{
    _GUI_Redraw(&gui().value.header);
    _GUI_Redraw(&gui().copy.header);
    _GUI_Redraw(&gui().scrollable.header);
    for (guiLabel_t &l : gui().name)
        _GUI_Redraw(&l.header);
}

// The rows hold nothing selectable, so the list is scrolled by hand to show the entry.
void show_selected()
{
    guiScrollable_t *s = &gui().scrollable;
    const int cur = GUI_ScrollableCurrentRow(s), visible = GUI_ScrollableVisibleRows(s);
    int first = cur;
    // Scrolls just far enough: with 12 rows visible from row 0, selecting position 12 makes row 1
    // the first, and the offset passed is 1 << 8 = 256.
    if (rl.selected < cur)
        first = rl.selected;
    else if (visible > 0 && rl.selected >= cur + visible)
        first = rl.selected - visible + 1;
    if (first != cur)
        GUI_ShowScrollableRowOffset(s, (u16)(first << 8));
}

void button_cb(guiObject_t *, const void *data)
{
    u8 *list = rl.list;
    switch ((uintptr_t)data) {
    case MOVE_UP:
        // The selection moves with the swapped entry, so repeated presses carry the same entry
        // further up.
        if (rl.selected > 0) {
            const u8 t = list[rl.selected - 1];
            list[rl.selected - 1] = list[rl.selected];
            list[rl.selected] = t;
            rl.selected--;
        }
        break;
    case MOVE_DOWN:
        if (rl.selected + 1 < rl.count) {
            const u8 t = list[rl.selected + 1];
            list[rl.selected + 1] = list[rl.selected];
            list[rl.selected] = t;
            rl.selected++;
        }
        break;
    case APPLY:
        // Overwrites the target and leaves count alone; the bound on max keeps the write inside
        // the caller's buffer.
        if (rl.copyto != rl.selected && rl.copyto < rl.max)
            list[rl.copyto] = list[rl.selected];
        break;
    case INSERT:
        // Needs a free slot, as the tail shifts up by one byte. With 1 2 3 and position 1
        // selected, two bytes move and the list becomes 1 255 2 3.
        if (rl.count < rl.max) {
            memmove(&list[rl.selected + 1], &list[rl.selected], rl.count - rl.selected);
            list[rl.selected] = REORDER_NEW;
            rl.count++;
        }
        break;
    case REMOVE:
        // The last remaining entry cannot be removed, so count stays at least 1 and the selectors
        // keep a valid range.
        if (rl.count > 1) {
            memmove(&list[rl.selected], &list[rl.selected + 1], rl.count - rl.selected - 1);
            // The shift leaves a duplicate at the end: removing position 1 from 1 2 3 gives 1 3 3,
            // and clearing the last byte gives 1 3 0.
            list[rl.count - 1] = 0;
            rl.count--;
            if (rl.selected == rl.count)
                rl.selected--;
        }
        break;
    case SAVE:
        // The caller gets the list before the page is popped, and the return skips the redraw of
        // widgets on a page being left.
        if (rl.return_page)
            rl.return_page(list);
        PAGE_Pop();
        return;
    default: break;
    }
    show_selected();
    redraw_all();
}

const char *value_cb(guiObject_t *, int dir, void *)
{
    const u8 old = rl.selected;
    rl.selected = (u8)GUI_TextSelectHelper(rl.selected, 0, rl.count - 1, dir, 1, 5, nullptr);
    // Scrolls only on a real change, so merely asking for the text leaves the list where it is.
    if (rl.selected != old)
        show_selected();
    return entry_text(rl.selected);
}

const char *copy_cb(guiObject_t *, int dir, void *)
{
    // A "-" may leave copyto on the freed slot; stepping brings it back into the list.
    if (dir)
        rl.copyto = (u8)GUI_TextSelectHelper(rl.copyto, 0, rl.count - 1, dir, 1, 5, nullptr);
    return entry_text(rl.copyto);
}

const char *row_text_cb(guiObject_t *, const void *data) { return entry_text((u8)(uintptr_t)data); }

int row_cb(int absrow, int relrow, int y, void *)
{
    // relrow indexes the fixed label array, while absrow travels as data to find the entry. The
    // result is 0 because a row offers nothing to select.
    if (relrow < 0 || (unsigned)relrow >= VISIBLE_ROWS)
        return 0;
    GUI_CreateLabelBox(&gui().name[relrow], LABEL_X, (u16)y, LABEL_WIDTH, 2, &DEFAULT_FONT, row_text_cb, nullptr,
                       (const void *)(uintptr_t)absrow);
    return 0;
}

const char *button_text_cb(guiObject_t *, const void *data)
{
    static const char *const names[] = {"Up", "Dn", "Copy To", "+", "-", "Save"};
    const uintptr_t id = (uintptr_t)data;
    return id < sizeof(names) / sizeof(names[0]) ? names[id] : "";
}

void create_button(guiButton_t *b, u16 x, u16 y, u16 w, uintptr_t id)
{
    GUI_CreateButtonPlateText(b, x, y, w, 2, &DEFAULT_FONT, button_text_cb, 0xFFFF, button_cb, (const void *)id);
}

}  // namespace

const reorder_state &PAGE_ReorderState() { return rl; }

void PAGE_ShowReorderList(u8 *list, u8 count, u8 selected, u8 max_allowed, const char *(*text_cb)(u8 entry),
                          void (*return_page)(u8 *list))
{
    rl.list = list;
    rl.count = count;
    rl.selected = selected;
    rl.copyto = selected;
    rl.max = max_allowed;
    rl.text_cb = text_cb;
    rl.return_page = return_page;
    PAGE_PushByID(PAGEID_REORDER, 0);
}

void PAGE_ReorderInit(int)
{
    // Must come before max is raised below, or the insert and remove buttons would appear for a
    // caller that passed 0.
    caller_max = rl.max;
    if (rl.max < rl.count)
        rl.max = rl.count;
    // Returns before any selector exists, since their upper limit of count - 1 would be negative.
    if (rl.count == 0 || !rl.list) {
        // Nothing to order: the page only offers Exit.
        rl.count = 0;
        return;
    }
    if (rl.selected >= rl.count)
        rl.selected = rl.copyto = 0;
    // Old positions are stored 1-based so that 0 can mark a free slot: count 3 and max 5 give 1 2
    // 3 0 0.
    for (unsigned i = 0; i < rl.max; i++)
        rl.list[i] = i < rl.count ? (u8)(i + 1) : 0;

    reorder_obj &g = gui();
    create_button(&g.up, ROW1_X, 0, ROW1_W, MOVE_UP);
    create_button(&g.down, ROW2_X, 0, ROW1_W, MOVE_DOWN);
    GUI_CreateTextSelectPlate(&g.value, SELECT_X, 2, SELECT_W, 2, &DEFAULT_FONT, nullptr, value_cb, nullptr);
    create_button(&g.apply, ROW1_X, 4, BUTTON_W, APPLY);
    GUI_CreateTextSelectPlate(&g.copy, SELECT_X, 6, SELECT_W, 2, &DEFAULT_FONT, nullptr, copy_cb, nullptr);
    if (caller_max) {
        create_button(&g.insert, ROW1_X, 8, ROW1_W, INSERT);
        create_button(&g.remove, ROW2_X, 8, ROW1_W, REMOVE);
    }
    create_button(&g.save, SAVE_X, 0, SAVE_W, SAVE);
    // Has max rows, not count, so inserted entries find a row without rebuilding the list.
    GUI_CreateScrollable(&g.scrollable, LABEL_X, 2, 44, 24, 2, rl.max, row_cb, nullptr, nullptr, nullptr);
    GUI_SetSelectable(&g.scrollable.header, 0);
}
