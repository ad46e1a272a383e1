// Layout editor: one row per element, grouped by kind, then the quick pages, then the
// row that adds an element and loads a layout file.
#include "pages/text/main_config.h"

#include "config/display.h"
#include "inputs.h"
#include "pages/text/main_page.h"
#include "pages/text/pages.h"
#include "pages/text/toggle_page.h"
#include "protocol/interface.h"
#include "telemetry.h"
#include "timer.h"

#include <cstring>

namespace {

// Builds a scrollable list over Model.pagecfg2 and edits the layout in place. build() maps list
// rows to layout indices in lp().row_elem, and row_cb creates the widgets for each visible row,
// passing the row number through the callbacks' data pointer. The value callbacks both step a
// setting and return its text. Adding or deleting changes the array, so those callbacks save the
// scroll position and call build() again. list_pos sits outside the page state because build()
// clears that state.
u16 list_pos;

constexpr u8 kind_order[] = {ELEM_SMALLBOX, ELEM_TOGGLE, ELEM_BAR, ELEM_VTRIM, ELEM_MODELICO, ELEM_BATTERY,
                             ELEM_TXPOWER};
constexpr const char *const type_names[ELEM_LAST] = {"Small-box", "Big-box", "Toggle",  "Bargraph", "V-trim",
                                                     "H-trim",    "Model",   "Battery", "TxPower"};

layout_page &lp() { return PAGE_State<layout_page>(); }
layout_page_obj &gui() { return PAGE_Objs<layout_page_obj>(); }

// Goes from list row to layout element through row_elem. Rows past the element rows, such as quick
// pages, give nullptr, so callers test the result or check the row first.
struct elem *row_elem(int absrow)
{
    if (absrow < 0 || absrow >= lp().num_elems)
        return nullptr;
    return &Model.pagecfg2.elem[lp().row_elem[absrow]];
}

const char *kind_name(unsigned type)
{
    switch (MAINPAGE_ElemKind(type)) {
    case ELEM_SMALLBOX: return "Box";
    case ELEM_TOGGLE: return "Toggle";
    case ELEM_BAR: return "Bar";
    case ELEM_VTRIM: return "Trimbar";
    default: return type < ELEM_LAST ? type_names[type] : "";
    }
}

// The used elements are contiguous and the first unused slot ends the list, so the result is also
// the index where a new element goes.
int elem_count()
{
    int n = 0;
    while (n < LAYOUT_ELEMENT_COUNT && ELEM_USED(Model.pagecfg2.elem[n]))
        n++;
    return n;
}

// Declared early because delete_cb and add_cb call it. The default argument may appear only here,
// not again at the definition.
void build(bool keep_pos = false);

const char *elem_label_cb(guiObject_t *, const void *data)
{
    const int absrow = (int)(uintptr_t)data;
    const struct elem *e = row_elem(absrow);
    if (!e)
        return "";
    // Number within the kind: the rows of one kind are consecutive.
    int n = 1;
    for (int r = absrow - 1; r >= 0 && MAINPAGE_ElemKind(ELEM_TYPE(*row_elem(r))) == MAINPAGE_ElemKind(ELEM_TYPE(*e));
         r--)
        n++;
    // If rows 0 and 1 are boxes and rows 2 and 3 toggles, row 3 counts back over row 2, stops at
    // row 1 and gives "Toggle2". The text lives in the shared lp().text, so the next callback that
    // formats there overwrites it.
    tfp_snprintf(lp().text, sizeof(lp().text), "%s%d", kind_name(ELEM_TYPE(*e)), n);
    return lp().text;
}

void toggle_press_cb(guiObject_t *obj, const void *data)
{
    const int absrow = (int)(uintptr_t)data;
    if (absrow >= lp().num_elems)
        return;
    PAGE_SaveCurrentPos();
    TGLICO_Select(obj, (const void *)(uintptr_t)lp().row_elem[absrow]);
}

int step_box(int v, int dir)
{
    // The lower limit is -1, one step below "no source"; elem_value_cb turns it into the delete
    // mark.
    int nv = GUI_TextSelectHelper(v, -1, BOX_SRC_LAST, dir, 1, 10, nullptr);
    const bool telem_on = PROTOCOL_GetTelemetryState() == PROTO_TELEM_ON;
    const int last_telem = telem_on ? TELEMETRY_GetNumTelemSrc() + TIMER_COUNT : TIMER_COUNT;
    // Skips the telemetry numbers that the current protocol doesn't supply. With 5 telemetry
    // sources the last one offered is TIMER_COUNT + 5: a step right from there lands on the first
    // channel, and a step left from that channel comes back. With telemetry off, the timers are
    // followed directly by the channels.
    if (nv > last_telem && nv < BOX_SRC_FIRST_CHAN)
        nv = dir > 0 ? BOX_SRC_FIRST_CHAN : last_telem;
    return nv;
}

const char *elem_value_cb(guiObject_t *obj, int dir, void *data)
{
    const int absrow = (int)(uintptr_t)data;
    struct elem *e = row_elem(absrow);
    if (!e)
        return "";
    const unsigned type = ELEM_TYPE(*e);
    char *str = lp().text;
    // From "Delete", a step right returns to source 0, while further steps left change nothing.
    if (e->src == ELEM_SRC_DELETE) {
        if (dir > 0)
            e->src = 0;
    } else if (dir) {
        int v = e->src;
        switch (type) {
        case ELEM_SMALLBOX:
        // A stored source beyond the range is stepped from 0, so a bad value from a file can't
        // carry on.
        case ELEM_BIGBOX: v = step_box(v > BOX_SRC_LAST ? 0 : v, dir); break;
        // INPUT_SelectAbbrevSource takes no lower limit, so the step from 0 down to the delete
        // mark is made here.
        case ELEM_TOGGLE: v = v == 0 && dir < 0 ? -1 : INPUT_SelectAbbrevSource((u8)v, dir); break;
        case ELEM_BAR: v = GUI_TextSelectHelper(v > BAR_SRC_LAST ? 0 : v, -1, BAR_SRC_LAST, dir, 1, 5, nullptr); break;
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            v = GUI_TextSelectHelper(v > TRIM_SRC_LAST ? 0 : v, -1, TRIM_SRC_LAST, dir, 1, 5, nullptr);
            break;
        // These types have no source to choose: left marks the element for deletion and right
        // resets it to 0.
        default: v = dir < 0 ? -1 : 0; break;
        }
        e->src = (u8)(v < 0 ? ELEM_SRC_DELETE : v);
    }
    // The press is enabled only while "Delete" is shown, so that ENTER can reach delete_cb.
    GUI_TextSelectEnablePress((guiTextSelect_t *)obj, e->src == ELEM_SRC_DELETE);
    if (e->src == ELEM_SRC_DELETE)
        return "Delete";
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX: return GetBoxSource(str, e->src <= BOX_SRC_LAST ? e->src : 0);
    case ELEM_TOGGLE: return INPUT_SourceNameAbbrevSwitch(str, SRC_NUM(e->src) <= SRC_LAST ? e->src : 0);
    // Bar sources count channels from 1, while names use the input numbering, hence the offset
    // NUM_TX_INPUTS. 0 must stay 0 to be shown as no source.
    case ELEM_BAR: return INPUT_SourceName(str, e->src && e->src <= BAR_SRC_LAST ? NUM_TX_INPUTS + e->src : 0);
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (!e->src || e->src > TRIM_SRC_LAST)
            return "None";
        tfp_snprintf(str, sizeof(lp().text), "%s%d", "Trim", e->src);
        return str;
    default: return "None";
    }
}

void delete_cb(guiObject_t *, void *data)
{
    const int absrow = (int)(uintptr_t)data;
    if (absrow >= lp().num_elems)
        return;
    const int idx = lp().row_elem[absrow];
    if (Model.pagecfg2.elem[idx].src != ELEM_SRC_DELETE)
        return;
    struct elem *elems = Model.pagecfg2.elem;
    // Closes the gap, since an unused slot in the middle would end the list there. Removing index
    // 2 moves 3 to 2, 4 to 3 and so on.
    memmove(&elems[idx], &elems[idx + 1], sizeof(elems[0]) * (LAYOUT_ELEMENT_COUNT - 1 - idx));
    // A full list has no end mark after it, so the last slot is cleared to avoid a duplicate of
    // the element just moved.
    memset(&elems[LAYOUT_ELEMENT_COUNT - 1], 0, sizeof(elems[0]));
    PAGE_SaveCurrentPos();
    build(true);
}

const char *menu_label_cb(guiObject_t *, const void *data)
{
    tfp_snprintf(lp().text, sizeof(lp().text), "%s %d", "Menu", (int)(uintptr_t)data + 1);
    return lp().text;
}

const char *quickpage_value_cb(guiObject_t *, int dir, void *data)
{
    u8 &q = Model.pagecfg2.quickpage[(uintptr_t)data % QUICKPAGE_COUNT];
    if (q >= PAGE_GetNumPages())
        q = 0;  // read from a file: an unknown page is an empty entry
    if (dir) {
        const int step = dir > 0 ? 1 : -1;
        // Steps over pages that can't be quick pages: from 3, if 4 is not valid and 5 is, q
        // becomes 5. If none is found before the end, q keeps its value; there is no wrap.
        for (int p = q + step; p >= PAGE_GetStartPage() && p < PAGE_GetNumPages(); p += step) {
            if (PAGE_IsValidQuickPage(p)) {
                q = (u8)p;
                break;
            }
        }
    }
    if (q <= 1 || q >= PAGE_GetNumPages())
        return "Main page";
    return PAGE_GetName(q);
}

const char *newelem_value_cb(guiObject_t *, int dir, void *)
{
    lp().newelem = (u8)GUI_TextSelectHelper(lp().newelem, 0, ELEM_LAST - 1, dir, 1, 1, nullptr);
    tfp_snprintf(lp().text, sizeof(lp().text), "%s %s", "Add", type_names[lp().newelem]);
    return lp().text;
}

void add_cb(guiObject_t *, void *)
{
    // Counted afresh from the layout, because num_elems leaves out elements of unknown type that
    // still occupy a slot.
    const int n = elem_count();
    if (n >= LAYOUT_ELEMENT_COUNT)
        return;
    // A new element starts at the top left, below the model name; (0, 0) would end the list.
    ELEM_SET(Model.pagecfg2.elem[n], 1, 2, lp().newelem);
    Model.pagecfg2.elem[n].src = 0;
    memset(Model.pagecfg2.elem[n].extra, 0, sizeof(Model.pagecfg2.elem[n].extra));
    PAGE_SaveCurrentPos();
    build(true);
}

void load_cb(guiObject_t *, const void *) { PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT); }

// Value selectors reach to the screen edge, so the longest page name ("Transmitter config")
// fits between their brackets.
constexpr u16 VALUE_W = 38;

// The return value is the number of selectable objects in the row and must agree with the columns
// getobj_cb hands out.
int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= LAYOUT_ROWS_VISIBLE)
        return 0;
    layout_row &row = gui().row[relrow];
    void *data = (void *)(uintptr_t)absrow;
    const int n = lp().num_elems;
    if (absrow < n) {
        const struct elem *e = row_elem(absrow);
        if (ELEM_TYPE(*e) == ELEM_TOGGLE)
            GUI_CreateButtonPlateText(&row.name.button, 2, (u16)y, 18, 2, &DEFAULT_FONT, elem_label_cb, 0xFFFF,
                                      toggle_press_cb, data);
        else
            GUI_CreateLabelBox(&row.name.label, 2, (u16)y, 18, 2, &DEFAULT_FONT, elem_label_cb, nullptr, data);
        GUI_CreateTextSelectPlate(&row.value, 26, (u16)y, VALUE_W, 2, &DEFAULT_FONT, delete_cb, elem_value_cb, data);
        GUI_TextSelectEnablePress(&row.value, e->src == ELEM_SRC_DELETE);
        return ELEM_TYPE(*e) == ELEM_TOGGLE ? 2 : 1;
    }
    if (absrow < n + QUICKPAGE_COUNT) {
        // Quick page rows pass their own index from 0: with 5 element rows, row 6 passes 1 and is
        // labelled "Menu 2".
        void *q = (void *)(uintptr_t)(absrow - n);
        GUI_CreateLabelBox(&row.name.label, 2, (u16)y, 18, 2, &DEFAULT_FONT, menu_label_cb, nullptr, q);
        GUI_CreateTextSelectPlate(&row.value, 26, (u16)y, VALUE_W, 2, &DEFAULT_FONT, nullptr, quickpage_value_cb, q);
        return 1;
    }
    // "Add Small-box" and its brackets take 30 units: the Load button sits after them.
    GUI_CreateTextSelectPlate(&row.value, 2, (u16)y, 40, 2, &DEFAULT_FONT, add_cb, newelem_value_cb, nullptr);
    GUI_CreateButtonPlateText(&row.name.button, 44, (u16)y, 18, 2, &DEFAULT_FONT, nullptr, 0xFFFF, load_cb, "Load");
    return 2;
}

// Maps a column to the widget row_cb made. A toggle row has its name button first and then the
// value; the last row has the selector first and then the Load button. Other rows offer only the
// value, since their label can't be selected.
guiObject_t *getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= LAYOUT_ROWS_VISIBLE)
        return nullptr;
    layout_row &row = gui().row[relrow];
    const int absrow = GUI_ScrollableCurrentRow(&gui().scrollable) + relrow;
    const bool first_is_value = absrow >= lp().num_elems + QUICKPAGE_COUNT;
    const bool name_selectable = absrow < lp().num_elems && ELEM_TYPE(*row_elem(absrow)) == ELEM_TOGGLE;
    if (first_is_value)
        return col == 0 ? &row.value.header : &row.name.button.header;
    if (name_selectable && col == 0)
        return &row.name.button.header;
    return &row.value.header;
}

void build(bool keep_pos)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Main page config");
    layout_page &s = lp();
    const u8 newelem = s.newelem;
    memset(&s, 0, sizeof(s));
    // The chosen type survives a rebuild, but is bounded because it indexes type_names.
    s.newelem = newelem < ELEM_LAST ? newelem : 0;
    const int n = elem_count();
    for (u8 kind : kind_order) {
        for (int i = 0; i < n; i++) {
            const unsigned type = ELEM_TYPE(Model.pagecfg2.elem[i]);
            // One pass per kind groups the rows while keeping layout order within a kind. An
            // element of unknown type gets no row.
            if (type < ELEM_LAST && MAINPAGE_ElemKind(type) == kind)
                s.row_elem[s.num_elems++] = (u8)i;
        }
    }
    GUI_CreateScrollable(&gui().scrollable, 0, 2, 66, 24, 2, (u8)(s.num_elems + QUICKPAGE_COUNT + 1), row_cb,
                         getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui().scrollable, &list_pos);
    if (keep_pos) {
        guiObject_t *obj = GUI_ShowScrollableRowOffset(&gui().scrollable, list_pos);
        if (obj)
            GUI_SetSelected(obj);
    }
}

}  // namespace

void PAGE_MainLayoutInit(int page)
{
    (void)page;
    // Old delete marks are cleared before the rows are built, so that no element opens as
    // "Delete".
    PAGE_MainLayoutExit();
    memset(&lp(), 0, sizeof(layout_page));
    build();
}

void PAGE_MainLayoutExit()
{
    // The element stays in the layout with source 0; only a press on "Delete" removes it.
    for (struct elem &e : Model.pagecfg2.elem)
        if (e.src == ELEM_SRC_DELETE)
            e.src = 0;
}
