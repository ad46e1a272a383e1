// Scrollable lists: only the visible rows have widgets, created by the page's row
// callback and re-created whenever the list scrolls.
#include "gui/_gui.h"

namespace {

constexpr int COL_LAST = 0x7FFF;  // the last widget of a row
constexpr unsigned EMPTY_ROW_BITS = 32;

bool visible_selectable(const guiObject_t *obj)
{
    return (obj->flags & (GUI_FLAG_SELECTABLE | GUI_FLAG_HIDDEN)) == GUI_FLAG_SELECTABLE;
}

// Both fallbacks to 1 keep the height above zero, which create_rows needs to move y down. A row of
// size 2 with row_height 3 takes 6 units.
unsigned row_units(const guiScrollable_t *s, int absrow)
{
    int n = s->size_cb ? s->size_cb(absrow, s->cb_data) : 1;
    if (n < 1)
        n = 1;
    return (unsigned)n * (s->row_height ? s->row_height : 1u);
}

// Rows first..last together fit in the list's height.
bool rows_fit(const guiScrollable_t *s, int first, int last)
{
    unsigned used = 0;
    for (int r = first; r <= last; r++) {
        used += row_units(s, r);
        if (used > s->header.box.height)
            return false;
    }
    return true;
}

bool row_is_empty(const guiScrollable_t *s, int rel)
{
    return rel >= 0 && (unsigned)rel < EMPTY_ROW_BITS && ((s->empty_rows >> rel) & 1);
}

// Walks the list's widgets with their visible row; f returns true to stop.
template <typename F> void walk_rows(const guiScrollable_t *s, F f)
{
    int rel = 0;
    bool started = false;
    for (guiObject_t *obj = s->head; obj; obj = obj->next) {
        if (obj->flags & GUI_FLAG_ROW_START) {
            rel = started ? rel + 1 : 0;
            started = true;
            // An empty row has no widget to carry the row-start flag, so its bit is used to step
            // over it. If row 1 of rows 0 to 2 is empty, the second flag found gives 1 and is
            // moved on to 2.
            while (row_is_empty(s, rel))
                rel++;
        }
        if (f(obj, rel))
            return;
    }
}

// The row and column (index among the row's visible selectable widgets) of obj.
bool obj_position(const guiScrollable_t *s, const guiObject_t *target, int *row, int *col)
{
    bool found = false;
    int cur = -1, count = 0;
    walk_rows(s, [&](guiObject_t *obj, int rel) {
        if (rel != cur) {
            cur = rel;
            count = 0;
        }
        if (obj == target) {
            *row = rel;
            *col = count;
            found = true;
            return true;
        }
        if (visible_selectable(obj))
            count++;
        return false;
    });
    return found;
}

guiObject_t *widget_at(const guiScrollable_t *s, int row, int col)
{
    guiObject_t *result = nullptr;
    int count = 0;
    walk_rows(s, [&](guiObject_t *obj, int rel) {
        if (rel > row)
            return true;
        if (rel < row || !visible_selectable(obj))
            return false;
        if (col == COL_LAST) {
            result = obj;
            return false;
        }
        if (count++ == col) {
            result = obj;
            return true;
        }
        return false;
    });
    return result;
}

bool any_selectable_visible(const guiScrollable_t *s)
{
    for (guiObject_t *obj = s->head; obj; obj = obj->next)
        if (visible_selectable(obj))
            return true;
    return false;
}

void update_scrollbar(guiScrollable_t *s)
{
    guiScrollbar_t *bar = &s->scrollbar;
    if (s->cur_row == 0 && s->visible_rows >= s->item_count) {
        GUI_SetHidden(&bar->header, 1);
        return;
    }
    GUI_SetHidden(&bar->header, 0);
    // The thumb stands at an end only when the first or last row is shown; between them it follows
    // the middle of the page. With 20 rows and 6 visible, cur_row 5 gives 8 and cur_row 14 gives
    // 19.
    if (s->cur_row == 0)
        GUI_SetScrollbar(bar, 0);
    else if (s->cur_row + s->visible_rows >= s->item_count)
        GUI_SetScrollbar(bar, (u8)(s->item_count - 1));
    else
        GUI_SetScrollbar(bar, (u8)(s->cur_row + s->visible_rows / 2));
}

// Creates the rows from row r; a negative r makes row -r the first exactly, otherwise the
// list moves as little as needed to show row r.
void create_rows(guiScrollable_t *s, int r)
{
    const int count = s->item_count;
    int first = 0;
    if (count > 0) {
        if (r < 0) {
            // Minus zero cannot ask for row 0, but a plain 0 does the same, as no row lies before
            // it.
            first = -r < count ? -r : count - 1;
        } else {
            if (r >= count)
                r = count - 1;
            if (r <= s->cur_row) {
                first = r;
            } else {
                first = s->cur_row;
                // Scrolling down drops rows from the top until r fits. With one-unit rows in a
                // height of 5 and cur_row 0, r = 5 makes first 1. A row taller than the list stops
                // the loop at first = r.
                while (first < r && !rows_fit(s, first, r))
                    first++;
            }
        }
    }
    // visible_rows is 0 until the first build, so that build is not skipped although first equals
    // cur_row.
    if (s->visible_rows && first == s->cur_row)
        return;
    s->cur_row = (u8)first;
    // The old widgets go before row_cb runs, since it may build the new rows in the same records.
    // A pointer to a row widget held across this call may then stand for another row.
    GUI_RemoveScrollableObjs(&s->header);
    s->empty_rows = 0;

    // From here to the call with nullptr, new objects join this list's own chain instead of the
    // screen's, so row_cb can use the ordinary create calls.
    GUI_CollectObjectsInto(&s->head);
    const unsigned bottom = (unsigned)s->header.box.y + s->header.box.height;
    unsigned y = s->header.box.y;
    int rel = 0;
    // A row that starts above the bottom is created even if it runs past it; max_visible_rows is
    // the other limit. With height 7 and row_height 2 the fourth row starts at 6 and reaches 8;
    // with row_height 3 a third row would start at 6, but the limit is 2.
    while (y < bottom && first + rel < count && rel < s->max_visible_rows) {
        guiObject_t *tail = s->head;
        while (tail && tail->next)
            tail = tail->next;
        if (s->row_cb)
            s->row_cb(first + rel, rel, (int)y, s->cb_data);
        // The first widget linked after the old tail belongs to this row; if there is none, row_cb
        // made nothing.
        guiObject_t *row_start = tail ? tail->next : s->head;
        if (row_start)
            row_start->flags |= GUI_FLAG_ROW_START;
        else if ((unsigned)rel < EMPTY_ROW_BITS)
            s->empty_rows |= 1u << rel;
        y += row_units(s, first + rel);
        rel++;
    }
    GUI_CollectObjectsInto(nullptr);
    s->visible_rows = s->selectable_rows = (u8)rel;
    update_scrollbar(s);
}

// The widget at (absolute row, column); a column of -1 means the last widget of the row
// before. Rows not shown are scrolled into view.
guiObject_t *find_widget(guiScrollable_t *s, int row, int col)
{
    if (col == -1) {
        row -= 1;
        col = COL_LAST;
    }
    const bool backward = col == COL_LAST;
    for (;;) {
        // The row moves one way on each pass, so the search ends here at the latest. The list may
        // stay scrolled even though null is returned.
        if (row < 0 || row >= s->item_count)
            return nullptr;
        if (row < s->cur_row || row >= s->cur_row + s->visible_rows)
            create_rows(s, row);
        if (row < s->cur_row || row >= s->cur_row + s->visible_rows)
            return nullptr;
        guiObject_t *obj = widget_at(s, row - s->cur_row, col);
        if (obj)
            return obj;
        // A row with nothing to select is passed over in the direction of travel.
        if (backward) {
            row -= 1;
        } else {
            // A column past the end of its row arrives here too: column 2 of a row with two
            // widgets becomes column 0 of the next row.
            row += 1;
            col = 0;
        }
    }
}

}  // namespace

guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, u16 x, u16 y, u16 width, u16 height, u8 row_height,
                                  u8 item_count, guiRowCB row_cb, guiGetObjCB getobj_cb, guiSizeCB size_cb,
                                  void *data)
{
    guiObject_t *obj = &scrollable->header;
    gui_reset_record(obj, sizeof(*scrollable));
    connect_object(obj, x, y, width ? (u16)(width - 1) : 0, height, Scrollable);
    obj->flags |= GUI_FLAG_SELECTABLE;
    scrollable->item_count = item_count;
    scrollable->row_height = row_height;
    const unsigned rh = row_height ? row_height : 1u;
    // Rounded to the nearest whole row: height 7 gives (7 + 1) / 2 = 4 rows of 2 units, or (7 + 1)
    // / 3 = 2 rows of 3.
    const unsigned fit = (height + rh / 2) / rh;
    scrollable->max_visible_rows = (u8)(fit < item_count ? fit : item_count);
    scrollable->row_cb = row_cb;
    scrollable->getobj_cb = getobj_cb;
    scrollable->size_cb = size_cb;
    scrollable->cb_data = data;
    GUI_CreateScrollbar(&scrollable->scrollbar, (u16)(x + width - 1), y, height, item_count, obj, nullptr, nullptr);
    // Needs the scrollbar just created, as create_rows ends by updating it.
    create_rows(scrollable, 0);
    if (!any_selectable_visible(scrollable))
        GUI_SetSelected(obj);  // so that Up and Down reach the list and scroll it
    return obj;
}

void GUI_DrawScrollable(guiObject_t *obj)
{
    for (guiObject_t *o = ((guiScrollable_t *)obj)->head; o; o = o->next) {
        if (o->flags & GUI_FLAG_HIDDEN)
            o->flags &= (u8)~GUI_FLAG_DIRTY;
        else
            GUI_DrawObject(o);
    }
}

void GUI_RemoveScrollableObjs(guiObject_t *obj)
{
    guiScrollable_t *s = (guiScrollable_t *)obj;
    while (s->head) {
        guiObject_t *o = s->head;
        GUI_RemoveObj(o);
        if (s->head == o) {  // not found through its parent: unlink it here
            s->head = o->next;
            o->next = nullptr;
            o->flags &= (u8)~GUI_FLAG_USED;
        }
    }
}

void GUI_ScrollableRemoved(guiObject_t *obj)
{
    guiScrollable_t *s = (guiScrollable_t *)obj;
    GUI_RemoveScrollableObjs(obj);
    GUI_RemoveObj(&s->scrollbar.header);
}

guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj)
{
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (o->Type != Scrollable)
            continue;
        for (guiObject_t *r = ((guiScrollable_t *)o)->head; r; r = r->next)
            if (r == obj)
                return (guiScrollable_t *)o;
    }
    return nullptr;
}

guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj)
{
    if (obj) {
        int row, col;
        if (!obj_position(scrollable, obj, &row, &col))
            return nullptr;
        // The position was taken first, because scrolling rebuilds the rows and obj can no longer
        // be looked up afterwards.
        return find_widget(scrollable, scrollable->cur_row + row, col + 1);
    }
    if (!any_selectable_visible(scrollable)) {
        // Nothing to select here: Down turns a page.
        if (scrollable->visible_rows && scrollable->item_count) {
            // The row after the last one shown becomes the first: 6 rows from row 0 turn to row 6,
            // held at the last row of the list.
            int first = scrollable->cur_row + scrollable->visible_rows;
            if (first > scrollable->item_count - 1)
                first = scrollable->item_count - 1;
            if (first != scrollable->cur_row)
                create_rows(scrollable, -first);
        }
        return nullptr;
    }
    return find_widget(scrollable, 0, 0);
}

guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj)
{
    if (obj) {
        int row, col;
        if (!obj_position(scrollable, obj, &row, &col))
            return nullptr;
        // At column 0 this passes -1, which find_widget takes as the last widget of the row
        // before.
        return find_widget(scrollable, scrollable->cur_row + row, col - 1);
    }
    if (!any_selectable_visible(scrollable)) {
        // Up goes back one row, where Down turns a whole page.
        if (scrollable->cur_row > 0)
            create_rows(scrollable, -(scrollable->cur_row - 1));
        return nullptr;
    }
    return find_widget(scrollable, scrollable->item_count - 1, COL_LAST);
}

guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int row, int col)
{
    // Looks at the shown rows without scrolling; getobj_cb gets the row counted from the first
    // visible one.
    if (!scrollable->getobj_cb || row < scrollable->cur_row || row >= scrollable->cur_row + scrollable->visible_rows)
        return nullptr;
    return scrollable->getobj_cb(row - scrollable->cur_row, col, scrollable->cb_data);
}

guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col)
{
    return find_widget(scrollable, absrow, col);
}

guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, u16 row_idx)
{
    // The high byte is the first row and the low byte counts visible selectable widgets from
    // there: 0x0503 puts row 5 first and returns the fourth such widget, or the last one if there
    // are fewer.
    const int first = row_idx >> 8;
    create_rows(scrollable, first ? -first : 0);
    const int idx = row_idx & 0xFF;
    guiObject_t *last = nullptr;
    int n = 0;
    for (guiObject_t *obj = scrollable->head; obj; obj = obj->next) {
        if (!visible_selectable(obj))
            continue;
        if (n++ == idx)
            return obj;
        last = obj;
    }
    return last;
}

// Packs a place in the form GUI_ShowScrollableRowOffset takes, so it can be found again after the
// rows are rebuilt. A widget that is not in the list gives index 0.
u16 GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj)
{
    int idx = 0;
    for (guiObject_t *o = scrollable->head; o; o = o->next) {
        if (o == obj)
            return (u16)((scrollable->cur_row << 8) | (idx & 0xFF));
        if (visible_selectable(o))
            idx++;
    }
    return (u16)(scrollable->cur_row << 8);
}

int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable) { return scrollable->cur_row; }
int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable) { return scrollable->visible_rows; }
