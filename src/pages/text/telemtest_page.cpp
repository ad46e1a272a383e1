// Telemetry monitor: the live values of the current telemetry type laid out by fixed
// tables, basic values and GPS on two sub-pages; values whose alarm sounds blink, values
// that stopped arriving are shown inverted.
#include "pages/text/monitor_pages.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

// Kinds of layout cells (high nibble of row_type).
constexpr u8 TYPE_INDEX = 0x10;
constexpr u8 TYPE_HEADER = 0x20;
constexpr u8 TYPE_LABEL = 0x30;
constexpr u8 TYPE_LABEL3 = 0x40;
// Kinds that show live values have the top bit set, which is what is_value tests; the kinds below
// 0x80 are plain text.
constexpr u8 TYPE_VALUE = 0x80;
constexpr u8 TYPE_VALUE2 = 0x90;
constexpr u8 TYPE_VALUE4 = 0xA0;

// Header label numbers.
enum {
    // Starts at 1 because a source of 0 ends a table. The numbers index names[] in header_text, so
    // both must change together; the arrow lies outside that range.
    TEMP_LABEL = 1,
    VOLT_LABEL,
    RPM_LABEL,
    GPS_LABEL,
    A_LABEL,
    B_LABEL,
    L_LABEL,
    R_LABEL,
    F_LABEL,
    H_LABEL,
    RXV_LABEL,
    BATT_LABEL,
    DSM_LABEL,
    CELLS_LABEL,
    MISC_LABEL,
    ARROW_LABEL = 255,
};

// A row_type of 0x92 splits into kind 0x90 and row 2, so a layout can have at most 16 rows.
constexpr u8 kind(u8 row_type) { return row_type & 0xF0; }
constexpr u8 row(u8 row_type) { return row_type & 0x0F; }
constexpr bool is_value(u8 row_type) { return row_type & 0x80; }

constexpr telem_layout H(u8 x, u8 w, u8 label) { return {TYPE_HEADER, x, w, label}; }
// The source is the number printed, r + 1, so row 0 shows 1 and the entry is not taken for the end
// of the table.
constexpr telem_layout I(u8 r) { return {(u8)(TYPE_INDEX | r), 0, 16, (u8)(r + 1)}; }
constexpr telem_layout V(u8 r, u8 x, u8 id, u8 w = 12) { return {(u8)(TYPE_VALUE | r), x, w, id}; }
// A header cell inside the scrolled rows: the same kind as H, but with a row number, so header_cb
// supplies its text.
constexpr telem_layout L(u8 r, u8 x, u8 w, u8 label) { return {(u8)(TYPE_HEADER | r), x, w, label}; }
// Every loop over a table stops at a source of 0, so no real cell may use that value.
constexpr telem_layout END = {0, 0, 0, 0};

constexpr telem_layout devo_header[] = {H(4, 12, TEMP_LABEL), H(18, 12, VOLT_LABEL), H(32, 12, RPM_LABEL),
                                        H(62, 4, ARROW_LABEL), END};
// Cells of a row run from left to right, because cell_width compares a cell only with the entry
// after it.
constexpr telem_layout devo_layout[] = {
    I(0), V(0, 4, TELEM_DEVO_TEMP1), V(0, 18, TELEM_DEVO_VOLT1), V(0, 32, TELEM_DEVO_RPM1),
    I(1), V(1, 4, TELEM_DEVO_TEMP2), V(1, 18, TELEM_DEVO_VOLT2), V(1, 32, TELEM_DEVO_RPM2),
    I(2), V(2, 4, TELEM_DEVO_TEMP3), V(2, 18, TELEM_DEVO_VOLT3),
    I(3), V(3, 4, TELEM_DEVO_TEMP4),
    END,
};

constexpr telem_layout dsm_header[] = {H(36, 18, DSM_LABEL), H(62, 4, ARROW_LABEL), END};
constexpr telem_layout dsm_layout[] = {
    L(0, 0, 16, A_LABEL), V(0, 4, TELEM_DSM_FLOG_FADESA), L(0, 18, 16, B_LABEL), V(0, 24, TELEM_DSM_FLOG_FADESB),
    L(0, 34, 16, F_LABEL), V(0, 36, TELEM_DSM_FLOG_FRAMELOSS),
    L(1, 0, 16, L_LABEL), V(1, 4, TELEM_DSM_FLOG_FADESL), L(1, 18, 16, R_LABEL), V(1, 24, TELEM_DSM_FLOG_FADESR),
    L(1, 34, 16, H_LABEL), V(1, 36, TELEM_DSM_FLOG_HOLDS),
    // "RxV" and "RPM" stand just before their values: a battery above 10 V ("11.1V") or a
    // temperature in Fahrenheit ("113F"), with the stale marker, takes the 12 units after 10.
    L(2, 0, 8, TEMP_LABEL), V(2, 10, TELEM_DSM_FLOG_TEMP1), L(2, 28, 8, RXV_LABEL), V(2, 36, TELEM_DSM_FLOG_VOLT1),
    L(3, 0, 8, BATT_LABEL), V(3, 10, TELEM_DSM_FLOG_VOLT2), L(3, 28, 8, RPM_LABEL), V(3, 36, TELEM_DSM_FLOG_RPM1),
    END,
};

constexpr telem_layout frsky_header[] = {H(4, 12, MISC_LABEL), H(18, 12, BATT_LABEL), H(32, 12, CELLS_LABEL),
                                         H(62, 4, ARROW_LABEL), END};
// Seven rows of an index and three values plus a last row with two values make 31 cells.
constexpr telem_layout frsky_layout[] = {
    I(0), V(0, 4, TELEM_FRSKY_RSSI), V(0, 18, TELEM_FRSKY_VOLT1), V(0, 36, TELEM_FRSKY_CELL1),
    I(1), V(1, 4, TELEM_FRSKY_TEMP1), V(1, 18, TELEM_FRSKY_VOLT2), V(1, 36, TELEM_FRSKY_CELL2),
    I(2), V(2, 4, TELEM_FRSKY_TEMP2), V(2, 18, TELEM_FRSKY_VOLT3), V(2, 36, TELEM_FRSKY_CELL3),
    I(3), V(3, 4, TELEM_FRSKY_RPM), V(3, 18, TELEM_FRSKY_MIN_CELL), V(3, 36, TELEM_FRSKY_CELL4),
    I(4), V(4, 4, TELEM_FRSKY_FUEL), V(4, 18, TELEM_FRSKY_ALL_CELL), V(4, 36, TELEM_FRSKY_CELL5),
    I(5), V(5, 4, TELEM_FRSKY_ALTITUDE), V(5, 18, TELEM_FRSKY_VOLTA), V(5, 36, TELEM_FRSKY_CELL6),
    I(6), V(6, 4, TELEM_FRSKY_VARIO), V(6, 18, TELEM_FRSKY_CURRENT), V(6, 36, TELEM_FRSKY_DISCHARGE),
    I(7), V(7, 4, TELEM_FRSKY_LQI), V(7, 18, TELEM_FRSKY_LRSSI),
    END,
};

constexpr telem_layout gps_header[] = {H(36, 18, GPS_LABEL), H(62, 4, ARROW_LABEL), END};
// Everything here sits at x 0; the kind alone sets the height within a row. The first label is at
// 0, its value at 2, the second label at 4 and its value at 6, so a full row takes 8 units.
constexpr telem_layout gps_layout[] = {
    {TYPE_LABEL | 0, 0, 0, TELEM_GPS_LAT},   {TYPE_VALUE2 | 0, 0, 63, TELEM_GPS_LAT},
    {TYPE_LABEL3 | 0, 0, 0, TELEM_GPS_LONG}, {TYPE_VALUE4 | 0, 0, 63, TELEM_GPS_LONG},
    {TYPE_LABEL | 1, 0, 0, TELEM_GPS_ALT},   {TYPE_VALUE2 | 1, 0, 63, TELEM_GPS_ALT},
    {TYPE_LABEL3 | 1, 0, 0, TELEM_GPS_SPEED}, {TYPE_VALUE4 | 1, 0, 63, TELEM_GPS_SPEED},
    {TYPE_LABEL | 2, 0, 0, TELEM_GPS_TIME},  {TYPE_VALUE2 | 2, 0, 63, TELEM_GPS_TIME},
    END,
};

constexpr int entries(const telem_layout *t)
{
    int n = 0;
    while (t[n].source)
        n++;
    return n;
}

// Rows must come in order and every cell needs its label; the title line its labels.
constexpr bool valid(const telem_layout *t, int rows)
{
    // row_cb and PAGE_TelemtestEvent stop at the first cell of a later row, so a cell out of order
    // would not be drawn or updated.
    for (int i = 0; t[i].source; i++)
        if (row(t[i].row_type) >= rows || (i > 0 && row(t[i].row_type) < row(t[i - 1].row_type)))
            return false;
    return entries(t) <= TELEMMON_BOXES;
}
static_assert(valid(devo_layout, 4) && valid(dsm_layout, 4) && valid(frsky_layout, 8) && valid(gps_layout, 3));
static_assert(entries(frsky_layout) == TELEMMON_BOXES, "the longest layout fills the label store");
static_assert(entries(devo_header) <= TELEMMON_HEADERS && entries(frsky_header) <= TELEMMON_HEADERS &&
              entries(dsm_header) <= TELEMMON_HEADERS && entries(gps_header) <= TELEMMON_HEADERS);

// The two numbers are the count of rows and the text lines in each; GPS rows have four lines.
constexpr telem_layout2 devo_page = {devo_header, devo_layout, 4, 1};
constexpr telem_layout2 dsm_page = {dsm_header, dsm_layout, 4, 1};
constexpr telem_layout2 frsky_page = {frsky_header, frsky_layout, 8, 1};
constexpr telem_layout2 gps_page = {gps_header, gps_layout, 3, 4};

// Kept across visits, so the page opens again on the sub-page last shown.
enum TeleMetryMonitorType current_page = telemetry_basic;
u32 count;                                 // refreshes, for the blinking
// Starts on a real layout, so the pointer is never null.
const telem_layout2 *shown = &frsky_page;  // the layout the labels were built from

telemtest_page &state() { return PAGE_State<telemtest_page>(); }
telemtest_obj &gui() { return PAGE_Objs<telemtest_obj>(); }

const telem_layout2 &subpage()
{
    // GPS uses one layout for every telemetry type; a type other than Devo or DSM gets the FrSky
    // basic page.
    if (current_page == telemetry_gps)
        return gps_page;
    switch (TELEMETRY_Type()) {
    case TELEM_DEVO: return devo_page;
    case TELEM_DSM: return dsm_page;
    default: return frsky_page;
    }
}

const char *header_text(unsigned label)
{
    static const char *const names[] = {"",  "Temp", "Volt", "RPM", "GPS", "A",     "B",    "L",
                                        "R", "F",    "H",    "RxV", "Bat", "DSM",   "Cells", "Misc"};
    if (label == ARROW_LABEL)
        return current_page == telemetry_gps ? "<-" : "->";
    // A label number beyond the table gives an empty string instead of reading past it.
    return label < sizeof(names) / sizeof(names[0]) ? names[label] : "";
}

unsigned source_of(const void *data) { return (unsigned)(uintptr_t)data; }

const char *index_cb(guiObject_t *, const void *data)
{
    tfp_snprintf(state().text, (int)sizeof(state().text), "%d", (int)source_of(data));
    return state().text;
}

const char *header_cb(guiObject_t *, const void *data) { return header_text(source_of(data)); }

const char *name_cb(guiObject_t *, const void *data)
{
    char *str = state().text;
    TELEMETRY_ShortName(str, (int)source_of(data));
    const size_t len = strlen(str);
    // The colon is added only if it and the terminator still fit the buffer.
    if (len + 1 < sizeof(state().text)) {
        str[len] = ':';
        str[len + 1] = '\0';
    }
    return str;
}

const char *value_cb(guiObject_t *, const void *data)
{
    return TELEMETRY_GetValueStr(state().text, (int)source_of(data));
}

// A label blanks its whole width when it is drawn: a cell ends where the next one of its
// line begins, so that redrawing a value never wipes its neighbour's text.
int line_offset(u8 row_type)
{
    const u8 k = kind(row_type);
    return k == TYPE_LABEL3 ? 4 : k == TYPE_VALUE2 ? 2 : k == TYPE_VALUE4 ? 6 : 0;
}

u16 cell_width(const telem_layout *t, int i)
{
    const telem_layout &c = t[i], &n = t[i + 1];
    // Reading t[i + 1] is fine for the last cell, since END follows it and its source of 0 rules
    // out a neighbour. For example, the index cell asks for 16 units at x 0 but is cut to 4 when
    // the next value starts at x 4; a value at 4 with width 12 ends at 16, before 18, and keeps
    // its width.
    const bool same_line = n.source && row(n.row_type) == row(c.row_type) &&
                           line_offset(n.row_type) == line_offset(c.row_type) && n.x > c.x;
    if (same_line && c.width && c.x + c.width > n.x)
        return (u16)(n.x - c.x);
    return c.width;
}

int row_cb(int absrow, int, int y, void *data)
{
    const telem_layout *t = ((const telem_layout2 *)data)->layout;
    telemtest_obj &o = gui();
    struct LabelDesc right = DEFAULT_FONT;
    right.style = LABEL_RIGHT;
    int created = 0;
    for (int i = 0; t[i].source && i < TELEMMON_BOXES; i++) {
        const int r = row(t[i].row_type);
        // The table is one flat list for all rows: cells of earlier rows are passed over, and the
        // first cell of a later row ends the search.
        if (r < absrow)
            continue;
        if (r > absrow)
            break;
        const u8 k = kind(t[i].row_type);
        const int offset = line_offset(t[i].row_type);
        const struct LabelDesc *desc = is_value(k) ? &state().font : k == TYPE_INDEX ? &TINY_FONT : &right;
        guiStrCB cb = is_value(k)              ? value_cb
                      : k == TYPE_INDEX        ? index_cb
                      : k == TYPE_HEADER       ? header_cb
                                               : name_cb;
        // The box has the cell's index in the whole table, not in the row, so PAGE_TelemtestEvent
        // can use the same i for t[i] and box[i].
        GUI_CreateLabelBox(&o.box[i], t[i].x, (u16)(y + offset), cell_width(t, i), 2, desc, cb, nullptr,
                           (const void *)(uintptr_t)t[i].source);
        created++;
    }
    return created;
}

void show_subpage()
{
    telemtest_page &s = state();
    telemtest_obj &o = gui();
    const telem_layout2 &page = subpage();
    // Recorded before the labels are built, as the event handler walks this layout rather than
    // asking for the type again.
    shown = &page;
    PAGE_RemoveAllObjects();
    // The basic Devo and FrSky pages have column headings from x 4 onwards, where the page name
    // would stand; the DSM and GPS headings start at 36 and leave room for it.
    const bool untitled = current_page == telemetry_basic && TELEMETRY_Type() != TELEM_DSM;
    PAGE_ShowHeader(untitled ? "" : PAGE_GetName(PAGEID_TELEMMON));
    s.font = TINY_FONT;
    s.font.style = LABEL_SQUAREBOX;
    s.font.font_color = 0xFFFF;
    s.font.fill_color = 0;
    for (int i = 0; page.header[i].source && i < TELEMMON_HEADERS; i++) {
        const telem_layout &h = page.header[i];
        struct LabelDesc desc = DEFAULT_FONT;
        if (h.source == ARROW_LABEL)
            desc = NARROW_FONT;
        else
            desc.style = LABEL_CENTER;
        GUI_CreateLabelBox(&o.header[i], h.x, 0, h.width, 2, &desc, header_cb, nullptr,
                           (const void *)(uintptr_t)h.source);
    }
    // Each text line is 2 units high, so a basic row takes 2 and a GPS row 8; the 24 units of the
    // list hold all three GPS rows. The page passed as data is a static table and outlives the
    // list.
    GUI_CreateScrollable(&o.scrollable, 0, 2, 66, 24, (u8)(page.row_height * 2), page.num_items, row_cb, nullptr,
                         nullptr, (void *)&page);
    // The values at build time become the reference for the first event's comparison.
    memcpy((void *)&s.telem, (const void *)&Telemetry, sizeof(Telemetry));
}

unsigned action_cb(u32 buttons, unsigned flags, void *data)
{
    const u32 right = CHAN_ButtonMask(BUT_RIGHT), left = CHAN_ButtonMask(BUT_LEFT);
    // Muting does not use up the press: ENTER and EXIT go on to the default action below.
    if ((flags & BUTTON_PRESS) && (buttons & (CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT))))
        TELEMETRY_MuteAlarm();
    if (current_page != telemetry_off && (buttons & (right | left))) {
        // The sub-page changes on release, but the press is claimed as well, so the default action
        // gets neither. Right leads only from basic to GPS and left only back.
        if (flags & BUTTON_RELEASE) {
            if ((buttons & right) && current_page == telemetry_basic) {
                current_page = telemetry_gps;
                show_subpage();
            } else if ((buttons & left) && current_page == telemetry_gps) {
                current_page = telemetry_basic;
                show_subpage();
            }
        }
        return 1;
    }
    return PAGE_DefaultActionCB(buttons, flags, data);
}

}  // namespace

enum TeleMetryMonitorType PAGE_TelemtestSubPage() { return current_page; }

void PAGE_TelemtestInit(int)
{
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    telemtest_page &s = state();
    memset(&s, 0, sizeof(s));
    if (!PAGE_TelemStateCheck(tempstring)) {
        // With the page off, the event handler returns early and left and right go to the default
        // action, so nothing touches labels that were not built.
        current_page = telemetry_off;
        PAGE_RemoveAllObjects();
        PAGE_ShowTelemetryMessage(&gui().msg, s.msg, sizeof(s.msg));
        return;
    }
    // Telemetry has become available since the last visit, so start on the basic page; otherwise
    // the last sub-page stays.
    if (current_page == telemetry_off)
        current_page = telemetry_basic;
    show_subpage();
}

void PAGE_TelemtestEvent()
{
    if (current_page == telemetry_off)
        return;
    telemtest_page &s = state();
    telemtest_obj &o = gui();
    // The labels follow the layout they were built from, even if the type changed since.
    const telem_layout *t = shown->layout;
    count++;
    // True on one refresh in four, so an alarmed value is inverted for one and normal for three.
    const bool flash = count % 4 == 0;
    struct Telemetry now;
    // One copy serves all comparisons below and then becomes the next reference, so a value
    // arriving during the loop is noticed on the next refresh.
    memcpy((void *)&now, (const void *)&Telemetry, sizeof(now));
    // Only rows in view are handled: with first at 2 and five visible rows, the loop treats rows 2
    // to 6.
    const int first = GUI_ScrollableCurrentRow(&o.scrollable);
    const int last = first + GUI_ScrollableVisibleRows(&o.scrollable);
    for (int i = 0; t[i].source && i < TELEMMON_BOXES; i++) {
        const int r = row(t[i].row_type);
        if (r < first)
            continue;
        if (r >= last)
            break;
        if (!is_value(t[i].row_type))
            continue;
        const int src = t[i].source;
        const struct LabelDesc *style;
        // A value that stopped arriving is inverted on every refresh, so it stays steady where an
        // alarm blinks.
        if ((TELEMETRY_HasAlarm(src) && flash) || !TELEMETRY_IsUpdated(src)) {
            style = &NORMALBOXNEG_FONT;
        } else {
            style = &NORMALBOX_FONT;
            // An unchanged value is not redrawn here; comparing the numbers avoids formatting the
            // text to find out.
            if (_TELEMETRY_GetValue(&now, src) != _TELEMETRY_GetValue(&s.telem, src))
                _GUI_Redraw(&o.box[i].header);
        }
        GUI_SetLabelDesc(&o.box[i], style);
    }
    // Saved for the whole structure, including values out of view.
    memcpy((void *)&s.telem, (const void *)&now, sizeof(now));
}
