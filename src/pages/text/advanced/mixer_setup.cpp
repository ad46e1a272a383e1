// The setup page of one destination: its template, and the body of that template's form
// (simple, expo & dual rate, complex) with the graphs that follow the sticks. It edits
// the working copy; "Save" or a held Enter stores it.
#include "pages/text/advanced/mixer_page.h"

#include "config/display.h"
#include "config/records.h"
#include "curves.h"
#include "inputs.h"
#include "pages/text/pages.h"
#include "pages/text/reorder_list.h"

#include <cstring>

namespace {

// Describes each template's form as a table of rows and serves them with common callbacks: the row
// number arrives as callback data, row_def() looks it up, and row_mixer() finds the working mixer
// it edits. Edits of mixer settings end in changed(), which applies the template's rules, then
// updates the visible rows and redraws the graphs. The model's mixers are read for the bar and the
// free count, while MIXPAGE_Save passes the entries worth keeping to PAGE_SaveMixerSetup. Choosing
// another template rebuilds everything below the title row. While the page is open,
// PAGE_MixTemplateEvent redraws the graphs when the cached inputs change.
enum Field : u8 { F_SRC, F_CURVE, F_SCALE, F_OFFSET, F_SWITCH, F_LINK, F_MIXERS, F_PAGE, F_MUX, F_TRIM };

constexpr u8 CUR = 0xFF;  // the complex form's shown mixer

// A row with CUR is resolved through cur_mixer at each callback, so paging to another mixer
// redirects the whole complex form without rebuilding it.
struct RowDef {
    Field field;
    u8 mixer;           // working mixer 0..2, or CUR
    const char *label;  // row title
};

constexpr RowDef simple_rows[] = {
    {F_SRC, 0, "Src"}, {F_CURVE, 0, "Curve"}, {F_SCALE, 0, "Scale"}, {F_OFFSET, 0, "Offset"}};
// Three rows for each rate, with the rate's mixer number in the second column. The high rate has
// no switch row because MIXPAGE_SyncMixers clears its switch.
constexpr RowDef expo_rows[] = {
    {F_SRC, 0, "Src"},         {F_CURVE, 0, "High-Rate"}, {F_SCALE, 0, "Scale"},
    {F_SWITCH, 1, "Switch1"},  {F_LINK, 1, "Mid-Rate"},   {F_SCALE, 1, "Scale1"},
    {F_SWITCH, 2, "Switch2"},  {F_LINK, 2, "Low-Rate"},   {F_SCALE, 2, "Scale2"},
};
constexpr RowDef complex_rows[] = {
    {F_MIXERS, CUR, "Mixers"}, {F_PAGE, CUR, "Page"},   {F_SWITCH, CUR, "Switch"},
    {F_MUX, CUR, "Mux"},       {F_SRC, CUR, "Src"},     {F_CURVE, CUR, "Curve"},
    {F_SCALE, CUR, "Scale"},   {F_OFFSET, CUR, "Offset"}, {F_TRIM, CUR, ""},
};

u16 body_pos;  // selection in the body, kept while a sub-page (curve, reorder) is shown

// Indexed by the mux number from the mixer's flags, so the order is fixed.
constexpr const char *mux_names[MUX_LAST] = {"replace", "mult", "add", "max", "min", "delay"};
// Fits a signed 16-bit number, which graph_point_cb relies on when it narrows the result.
constexpr s32 GRAPH_CLIP = 12500;
// The value column holds ten letters ("!" and a renamed virtual channel, "EXPO -100"),
// its brackets left of the graph.
constexpr u16 VALUE_X = 23;
constexpr u16 VALUE_W = 22;

mixer_page &mp() { return MIXPAGE_State(); }
auto &gui() { return MIXPAGE_Objs().setup; }

constexpr unsigned MAX_ROWS = sizeof(mixer_page_obj::setup.row) / sizeof(mixer_page_obj::setup.row[0]);
static_assert(sizeof(expo_rows) / sizeof(expo_rows[0]) <= MAX_ROWS, "every row of a form fits");
static_assert(sizeof(complex_rows) / sizeof(complex_rows[0]) <= MAX_ROWS, "every row of a form fits");

// Templates without a form of their own give null and a count of 0, so the count is set on every
// path.
const RowDef *rows(unsigned *count)
{
    switch (mp().cur_template) {
    case MIXERTEMPLATE_SIMPLE: *count = sizeof(simple_rows) / sizeof(simple_rows[0]); return simple_rows;
    case MIXERTEMPLATE_EXPO_DR: *count = sizeof(expo_rows) / sizeof(expo_rows[0]); return expo_rows;
    case MIXERTEMPLATE_COMPLEX: *count = sizeof(complex_rows) / sizeof(complex_rows[0]); return complex_rows;
    default: *count = 0; return nullptr;
    }
}

// The bounds check for the callbacks: a row number beyond the current form gives null.
const RowDef *row_def(uintptr_t absrow)
{
    unsigned n;
    const RowDef *r = rows(&n);
    return r && absrow < n ? &r[absrow] : nullptr;
}

Mixer &row_mixer(const RowDef &r) { return r.mixer == CUR ? *mp().cur_mixer : mp().mixer[r.mixer]; }

// Valid only while cur_mixer points into the working array; PAGE_MixTemplateInit restores that on
// entry.
unsigned cur_index() { return (unsigned)(mp().cur_mixer - mp().mixer); }

bool is_heli() { return Model.type == MODELTYPE_HELI; }

u8 curve_type(const Mixer &m) { return (u8)(m.curve.type & 0x7F); }

// The mixer the graph shows.
const Mixer &graph_mixer()
{
    mixer_page &s = mp();
    if (s.cur_template == MIXERTEMPLATE_COMPLEX)
        return *s.cur_mixer;
    // The rate comes from selection_cb, which follows the selected row.
    if (s.cur_template == MIXERTEMPLATE_EXPO_DR && s.graph_mixer < 3)
        return s.mixer[s.graph_mixer];
    return s.mixer[0];
}

s32 clip(s32 v, s32 lim) { return v > lim ? lim : v < -lim ? -lim : v; }

s32 graph_cb(s32 x, void *)
{
    const Mixer &m = graph_mixer();
    s32 v = CURVE_Evaluate(x, &m.curve);
    // Scale is a percentage and the offset counts in steps of 100. A curve value of 10000 with
    // scale 50 and offset 10 gives 5000 + 1000 = 6000; with both at 125 the sum of 25000 is
    // clipped to 12500.
    v = v * m.scalar / 100 + m.offset * 100;
    return clip(v, GRAPH_CLIP);
}

u8 graph_point_cb(s16 *x, s16 *y, u8 pos, void *)
{
    // The plot has a single moving dot, so positions after the first report no point.
    if (pos != 0)
        return 0;
    const Mixer &m = graph_mixer();
    const unsigned num = SRC_NUM(m.src);
    s32 v = num < NUM_SOURCES ? MIXER_GetInputs()[num] : 0;
    // The curve works on the inverted input, so the dot is mirrored before it is placed and
    // evaluated.
    if (m.src & SRC_INVERT)
        v = -v;
    v = clip(v, CHANNEL_FULL_SCALE);
    *x = (s16)v;
    *y = (s16)graph_cb(v, nullptr);
    return 1;
}

// The channel value the complex form would give: the other destinations' stored mixers
// and the working mixers applied to the cached inputs, then the channel's limits.
s32 bar_cb(void *)
{
    mixer_page &s = mp();
    // Works on a private copy, so trying out unsaved mixers does not touch the live values.
    s32 r[NUM_SOURCES];
    volatile s32 *live = MIXER_GetInputs();
    for (unsigned i = 0; i < NUM_SOURCES; i++)
        r[i] = live[i];
    // Puts the cached inputs over the live ones, so the bar matches the values that triggered its
    // redraw. Index 0 is no input and is skipped.
    for (unsigned i = 1; i < MIXPAGE_CACHE; i++)
        r[i] = s.raw[i];
    for (const Mixer &m : Model.mixers) {
        // The first entry without a source ends the stored list.
        if (!SRC_NUM(m.src))
            break;
        // This destination's stored mixers are left out, because the working copy takes their
        // place below.
        if (m.dest != s.channel)
            MIXER_ApplyMixer(&m, r, nullptr);
    }
    for (unsigned i = 0; i < s.num_complex_mixers; i++)
        MIXER_ApplyMixer(&s.mixer[i], r, nullptr);
    s32 v;
    // Outputs pass through the limits in the model; a virtual channel has none, and its raw result
    // is shown.
    if (s.channel < OUTPUT_CHANNEL_COUNT)
        v = MIXER_ApplyLimits(s.channel, &Model.limits[s.channel], r, nullptr, APPLY_ALL);
    else
        v = r[SRC_FIRST_CHANNEL + s.channel];
    return clip(v, CHANNEL_FULL_SCALE);
}

// ---- enabling rows after a change ----

bool rate_active(unsigned i) { return i >= 1 && i <= 2 && mp().mixer[i].sw != 0; }

// Decides whether choosing a source makes sense, as a fixed curve ignores it. The three rates
// share one source, so a single active rate with another curve keeps the row enabled.
bool source_enabled()
{
    mixer_page &s = mp();
    if (s.cur_template == MIXERTEMPLATE_EXPO_DR) {
        if (curve_type(s.mixer[0]) != CURVE_FIXED)
            return true;
        for (unsigned i = 1; i <= 2; i++)
            if (rate_active(i) && curve_type(s.mixer[i]) != CURVE_FIXED)
                return true;
        return false;
    }
    const Mixer &m = s.cur_template == MIXERTEMPLATE_COMPLEX ? *s.cur_mixer : s.mixer[0];
    return curve_type(m) != CURVE_FIXED;
}

void update_rows()
{
    unsigned n;
    const RowDef *defs = rows(&n);
    if (!defs)
        return;
    // Only rows on screen have widgets: the slot number selects the widget, and the first visible
    // row plus the slot selects the table entry.
    guiScrollable_t *sc = &gui().scrollable;
    const int first = GUI_ScrollableCurrentRow(sc);
    const int visible = GUI_ScrollableVisibleRows(sc);
    for (int rel = 0; rel < visible && rel < (int)MAX_ROWS; rel++) {
        const unsigned abs = (unsigned)(first + rel);
        if (abs >= n)
            break;
        const RowDef &r = defs[abs];
        mixer_value_row &row = gui().row[rel];
        _GUI_Redraw(&row.value.header);
        // The title may be a label or a button; both share this header in the union, so one redraw
        // serves either.
        _GUI_Redraw(&row.title.label.header);
        switch (r.field) {
        case F_SRC: GUI_TextSelectEnable(&row.value, source_enabled()); break;
        case F_LINK:
        case F_SCALE:
        case F_CURVE:
            // Rows of the mid and low rate stay disabled until their switch is set. The high rate
            // is left alone.
            if (mp().cur_template == MIXERTEMPLATE_EXPO_DR && r.mixer > 0) {
                GUI_TextSelectEnable(&row.value, rate_active(r.mixer));
                if (r.field == F_LINK)
                    GUI_ButtonEnable(&row.title.button.header, rate_active(r.mixer));
            }
            break;
        // Hidden rather than disabled, since a source without a trim has nothing to switch.
        case F_TRIM: GUI_SetHidden(&row.title.button.header, !MIXER_SourceHasTrim(row_mixer(r).src)); break;
        default: break;
        }
    }
}

void changed()
{
    // Must run first: the steps after it read sources, switches and curves that the template rule
    // may have just changed.
    MIXPAGE_SyncMixers();
    update_rows();
    MIXPAGE_RedrawGraphs();
}

// ---- the value callbacks ----

void open_curve_editor(Mixer &m)
{
    // The editor gets a copy of the curve and a pointer to its place in the working mixer, so both
    // must belong to the same entry.
    curve_edit &e = mp().edit;
    e.curveptr = &m.curve;
    e.curve = m.curve;
    e.reverse = (m.src & SRC_INVERT) ? 1 : 0;
    const u8 t = curve_type(m);
    // Two equal sides are edited together: points 30 and 30 select -1, while 30 and 50 start with
    // the first side alone. Other curve types start at point 0.
    e.pointnum = (t == CURVE_EXPO || t == CURVE_DEADBAND) && m.curve.points[0] == m.curve.points[1] ? -1 : 0;
    PAGE_PushByID(PAGEID_EDITCURVE, 0);
}

bool linked(const RowDef &r)
{
    // Mixer 1 uses bit 0 and mixer 2 bit 1. The range test comes before the shift, which would be
    // invalid for mixer 0.
    return r.field == F_LINK && r.mixer >= 1 && r.mixer <= 2 && (mp().link_curves & (1u << (r.mixer - 1)));
}

const char *curve_value(guiTextSelect_t *sel, const RowDef &r, int dir)
{
    Mixer &m = row_mixer(r);
    // Turning has no effect on a linked curve; the next sync would overwrite a change with the
    // high rate's curve anyway.
    if (linked(r)) {
        GUI_TextSelectEnablePress(sel, 0);
        return "Linked";
    }
    if (dir) {
        u8 ch = 0;
        const int t = GUI_TextSelectHelper(curve_type(m), CURVE_NONE, CURVE_13POINT, dir, 1, 1, &ch);
        if (ch) {
            // Smoothing is stored in the same field as the type, so it is carried over to the new
            // type.
            m.curve.type = (CurveType)((u32)t | (m.curve.type & CURVE_SMOOTHING));
            changed();
        }
    }
    // Types up to CURVE_FIXED do not open the curve editor; select_cb applies the same limit.
    GUI_TextSelectEnablePress(sel, curve_type(m) > CURVE_FIXED);
    return CURVE_GetName(mp().text, &m.curve);
}

// Draws with direction 0 and edits with any other. The text is shared by all rows and is
// overwritten by the next one.
const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    const RowDef *r = row_def((uintptr_t)data);
    if (!r)
        return "";
    mixer_page &s = mp();
    Mixer &m = row_mixer(*r);
    char *str = s.text;
    u8 ch = 0;
    switch (r->field) {
    case F_SRC:
        m.src = INPUT_SelectSource(m.src, dir, &ch);
        if (ch)
            changed();
        return INPUT_SourceName(str, m.src);
    case F_SWITCH:
        m.sw = INPUT_SelectSource(m.sw, dir, &ch);
        if (ch)
            changed();
        return INPUT_SourceName(str, m.sw);
    case F_CURVE:
    case F_LINK: return curve_value((guiTextSelect_t *)obj, *r, dir);
    case F_SCALE:
    case F_OFFSET: {
        // Both fields are s8, and the range of 125 either way stays inside it.
        s8 &v = r->field == F_SCALE ? m.scalar : m.offset;
        v = (s8)GUI_TextSelectHelper(v, -125, 125, dir, 1, 5, &ch);
        if (ch)
            changed();
        tfp_snprintf(str, sizeof(s.text), "%d", v);
        return str;
    }
    case F_MIXERS: {
        const unsigned old = s.num_complex_mixers;
        unsigned n = (unsigned)GUI_TextSelectHelper((int)old, 1, MIXPAGE_WORK_MIXERS, dir, 1, 1, nullptr);
        // The count cannot fall below the mixer on display. With the third of three shown, index
        // 2, a step down to 2 is less than 3, so the count remains 3; page to an earlier mixer
        // first.
        if (n < cur_index() + 1)
            n = old;  // the shown mixer stays
        for (unsigned i = old; i < n; i++) {
            // A newly counted entry without a source gets source 1, since a mixer with no source
            // is not normally kept on saving. Lowering the count erases nothing, so entries
            // counted again return with their old settings.
            if (!SRC_NUM(s.mixer[i].src))
                s.mixer[i].src = 1;
            s.mixer[i].dest = s.channel;
        }
        if (n != old) {
            s.num_complex_mixers = (u8)n;
            changed();
        }
        tfp_snprintf(str, sizeof(s.text), "%d", (int)s.num_complex_mixers);
        return str;
    }
    case F_PAGE: {
        const unsigned old = cur_index();
        const unsigned idx = (unsigned)GUI_TextSelectHelper((int)old, 0, s.num_complex_mixers - 1, dir, 1, 1, nullptr);
        if (idx != old) {
            // The rows refer to the current mixer, so this one assignment changes what they all
            // show once changed() has redrawn them.
            s.cur_mixer = &s.mixer[idx];
            changed();
        }
        tfp_snprintf(str, sizeof(s.text), "%d", (int)idx + 1);
        return str;
    }
    case F_MUX: {
        const int old = m.flags & MIXER_MUX_MASK;
        // A mux number beyond the name table is treated as 0. It then differs from the stored one
        // and is written back, so the name lookup stays in range.
        const int v = GUI_TextSelectHelper(old < MUX_LAST ? old : 0, 0, MUX_LAST - 1, dir, 1, 1, nullptr);
        if (v != old) {
            m.flags = (u8)((m.flags & ~MIXER_MUX_MASK) | v);
            changed();
        }
        return mux_names[v];
    }
    default: return "";
    }
}

// Assigns the input the user operates to a source or switch row. Sources out of range, and rows of
// other fields, just return the current text.
const char *input_cb(guiObject_t *obj, int source, int value, void *data)
{
    (void)value;
    const RowDef *r = row_def((uintptr_t)data);
    if (!r || source <= 0 || source > NUM_TX_INPUTS)
        return value_cb(obj, 0, data);
    Mixer &m = row_mixer(*r);
    u8 ch = 0;
    if (r->field == F_SRC)
        m.src = INPUT_SelectInput(m.src, (u8)source, &ch);
    else if (r->field == F_SWITCH && INPUT_SwitchPos((unsigned)source) >= 0)
        m.sw = INPUT_SelectInput(m.sw, (u8)source, &ch);
    if (ch)
        changed();
    return value_cb(obj, 0, data);
}

const char *mixer_name_cb(u8 entry)
{
    if (entry == REORDER_NEW)
        return "New";
    if (entry == 0)
        return "";
    tfp_snprintf(mp().text2, sizeof(mp().text2), "%s %d", "Mixer", (int)entry);
    return mp().text2;
}

// Applies the order chosen in the reorder list, where an entry is a mixer number counted from 1,
// REORDER_NEW or 0 for the end. The result is built aside, because writing in place would
// overwrite mixers that are still to be copied.
void mixer_reorder_cb(u8 *list)
{
    mixer_page &s = mp();
    Mixer mixers[MIXPAGE_WORK_MIXERS];
    const unsigned shown = cur_index() + 1;
    unsigned n = 0, new_cur = 0;
    bool cur_found = false;
    for (unsigned j = 0; j < MIXPAGE_WORK_MIXERS; j++) {
        const u8 e = list[j];
        if (e == 0)
            break;
        if (e == REORDER_NEW) {
            memset(&mixers[n], 0, sizeof(Mixer));
            mixers[n].src = 1;
            mixers[n].dest = s.channel;
        } else if (e <= MIXPAGE_WORK_MIXERS) {
            mixers[n] = s.mixer[e - 1];
        } else {
            // An unknown entry is passed over without using up a place in the result.
            continue;
        }
        // The page follows the mixer that was shown. With mixer 2 shown and the order 3, 1, 2, it
        // ends up at index 2. If it was duplicated, the first copy is taken.
        if (!cur_found && e == shown) {
            new_cur = n;
            cur_found = true;
        }
        n++;
    }
    // An empty result is ignored, because the form needs at least one mixer.
    if (n == 0)
        return;
    for (unsigned i = 0; i < MIXPAGE_WORK_MIXERS; i++) {
        if (i < n) {
            s.mixer[i] = mixers[i];
        } else {
            // Entries behind the new end are returned to the empty state that MIXPAGE_EditChannel
            // gives them, so no removed mixer reappears when the count is raised.
            memset(&s.mixer[i], 0, sizeof(Mixer));
            MIXER_InitMixer(&s.mixer[i], s.channel);
            s.mixer[i].src = 0;
        }
    }
    s.num_complex_mixers = (u8)n;
    // If the shown mixer was removed, the last remaining one is shown.
    s.cur_mixer = &s.mixer[cur_found ? new_cur : n - 1];
    MIXPAGE_SyncMixers();
}

void select_cb(guiObject_t *, void *data)
{
    const RowDef *r = row_def((uintptr_t)data);
    if (!r)
        return;
    mixer_page &s = mp();
    Mixer &m = row_mixer(*r);
    switch (r->field) {
    case F_SRC:
        // An empty source has nothing to invert, so the press is ignored; the switch below follows
        // the same rule.
        if (SRC_NUM(m.src)) {
            m.src ^= SRC_INVERT;
            changed();
        }
        break;
    case F_SWITCH:
        if (SRC_NUM(m.sw)) {
            m.sw ^= SRC_INVERT;
            changed();
        }
        break;
    case F_CURVE:
    case F_LINK:
        // A press opens the editor only for a curve the user can change here: not a linked one,
        // not a type without points to edit, and not that of a rate without a switch.
        if (!linked(*r) && curve_type(m) > CURVE_FIXED && !(r->field == F_LINK && !rate_active(r->mixer)))
            open_curve_editor(m);
        break;
    case F_PAGE:
        // The list starts with the mixers in use and may grow to the size of the working array,
        // the same length that mixer_reorder_cb reads.
        PAGE_ShowReorderList(s.list, s.num_complex_mixers, (u8)cur_index(), MIXPAGE_WORK_MIXERS, mixer_name_cb,
                             mixer_reorder_cb);
        break;
    default: break;
    }
}

const char *link_text_cb(guiObject_t *, const void *data)
{
    const RowDef *r = row_def((uintptr_t)data);
    return r ? r->label : "";
}

void link_cb(guiObject_t *, const void *data)
{
    const RowDef *r = row_def((uintptr_t)data);
    // Also makes the shift below valid, because only mixers 1 and 2 can be active.
    if (!r || !rate_active(r->mixer))
        return;
    // Linking makes the sync in changed() copy the high rate's curve over this one. Unlinking
    // leaves that copy as the starting point for separate edits.
    mp().link_curves ^= (u8)(1u << (r->mixer - 1));
    changed();
}

const char *trim_text_cb(guiObject_t *, const void *data)
{
    const RowDef *r = row_def((uintptr_t)data);
    return r && (row_mixer(*r).flags & MIXER_APPLY_TRIM) ? "Trim" : "No Trim";
}

void trim_cb(guiObject_t *, const void *data)
{
    const RowDef *r = row_def((uintptr_t)data);
    if (!r)
        return;
    row_mixer(*r).flags ^= MIXER_APPLY_TRIM;
    changed();
}

int row_cb(int absrow, int relrow, int y, void *)
{
    const RowDef *r = row_def((uintptr_t)absrow);
    if (!r || relrow < 0 || relrow >= (int)MAX_ROWS)
        return 0;
    mixer_value_row &row = gui().row[relrow];
    void *data = (void *)(uintptr_t)absrow;
    // The trim row consists of a button in the value column and creates no value widget, which
    // getobj_cb has to allow for.
    if (r->field == F_TRIM) {
        GUI_CreateButtonPlateText(&row.title.button, VALUE_X, (u16)y, 16, 2, &DEFAULT_FONT, trim_text_cb, 0xFFFF,
                                  trim_cb, data);
        return 1;
    }
    // A rate's title is a button here, since pressing it links or unlinks the curve.
    if (r->field == F_LINK)
        GUI_CreateButtonPlateText(&row.title.button, 2, (u16)y, 18, 2, &DEFAULT_FONT, link_text_cb, 0xFFFF, link_cb,
                                  data);
    else
        GUI_CreateLabelBox(&row.title.label, 2, (u16)y, 18, 2, &DEFAULT_FONT, nullptr, nullptr, r->label);
    const bool pressable = r->field == F_SRC || r->field == F_SWITCH || r->field == F_CURVE || r->field == F_LINK ||
                           r->field == F_PAGE;
    const bool by_input = r->field == F_SRC || r->field == F_SWITCH;
    GUI_CreateTextSourcePlate(&row.value, VALUE_X, (u16)y, VALUE_W, 2, &DEFAULT_FONT, pressable ? select_cb : nullptr,
                              value_cb, by_input ? input_cb : nullptr, data);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= (int)MAX_ROWS)
        return nullptr;
    mixer_value_row &row = gui().row[relrow];
    guiObject_t *title = &row.title.button.header;
    // The type is checked first because the union may hold a label instead of a button.
    const bool title_selectable = title->Type == Button && GUI_IsSelectable(title);
    // A link row offers its title in column 0 and its value in the others. A trim row has no value
    // in use, so its button is returned for any column.
    if (title_selectable && (col == 0 || !(row.value.header.flags & GUI_FLAG_USED)))
        return title;
    return &row.value.header;
}

// Lets the expo graph follow the selection: selecting "Scale1" shows the mid rate's curve. An
// object outside the rows, such as the save button, leaves the graph as it is.
void selection_cb(guiObject_t *obj)
{
    mixer_page &s = mp();
    if (s.cur_template != MIXERTEMPLATE_EXPO_DR || !obj)
        return;
    for (unsigned rel = 0; rel < MAX_ROWS; rel++) {
        mixer_value_row &row = gui().row[rel];
        if (obj != &row.value.header && obj != &row.title.button.header)
            continue;
        // The slot is turned into a table row by adding the first visible row, as the list may be
        // scrolled.
        const RowDef *r = row_def((uintptr_t)(GUI_ScrollableCurrentRow(&gui().scrollable) + (int)rel));
        const u8 g = r ? r->mixer : 0;
        if (g != s.graph_mixer) {
            s.graph_mixer = g;
            MIXPAGE_RedrawGraphs();
        }
        return;
    }
}

// ---- the title row ----

const char *template_cb(guiObject_t *, int dir, void *)
{
    mixer_page &s = mp();
    // Cyclic templates are offered for helicopters only.
    const int last = is_heli() ? MIXERTEMPLATE_CYC3 : MIXERTEMPLATE_COMPLEX;
    u8 ch = 0;
    const int t = GUI_TextSelectHelper(s.cur_template <= last ? s.cur_template : 0, 0, last, dir, 1, 1, &ch);
    if (ch) {
        s.cur_template = (u8)t;
        // With 0 the title row is kept, which matters because this callback belongs to a widget in
        // it.
        MIXPAGE_ChangeTemplate(0);
    }
    return MIXER_TemplateName(s.cur_template);
}

const char *chan_name_cb(guiObject_t *obj, const void *)
{
    return MIXPAGE_ChanNameProtoCB(obj, (const void *)(uintptr_t)mp().channel);
}

}  // namespace

void MIXPAGE_ShowSaveFailure()
{
    unsigned used = 0;
    // This channel's stored mixers are not counted, since saving replaces them and their places
    // become free.
    for (const Mixer &m : Model.mixers)
        if (SRC_NUM(m.src) && m.dest != mp().channel)
            used++;
    tfp_snprintf(tempstring, TEMPSTRING_LEN, "Too many mixers:\nonly %d free for\nthis channel",
                 (int)(MIXER_COUNT - used));
    PAGE_ShowWarning(nullptr, tempstring);
}

namespace {

void save_cb(guiObject_t *, const void *)
{
    // Leaves the page only after a successful save; otherwise the working copy stays open for
    // changes.
    if (MIXPAGE_Save())
        PAGE_Pop();
    else
        MIXPAGE_ShowSaveFailure();
}

// A held Enter stores and stays. Its release must not activate the selected widget too.
unsigned action_cb(u32 buttons, unsigned flags, void *data)
{
    if (buttons & CHAN_ButtonMask(BUT_ENTER)) {
        // Acts while the key is still held. The release is handled separately below, and a short
        // press returns 0.
        if ((flags & BUTTON_LONGPRESS) && !(flags & BUTTON_RELEASE)) {
            if (!MIXPAGE_Save())
                MIXPAGE_ShowSaveFailure();
            return 1;
        }
        if ((flags & BUTTON_RELEASE) && (flags & BUTTON_HAD_LONGPRESS)) {
            guiObject_t *sel = GUI_GetSelected();
            if (sel && sel->Type == TextSelect) {
                ((guiTextSelect_t *)sel)->state = 0;  // the press armed it
                _GUI_Redraw(sel);
            }
            return 1;
        }
        return 0;
    }
    return PAGE_DefaultActionCB(buttons, flags, data);
}

}  // namespace

void MIXPAGE_ResetPosition() { body_pos = 0; }

// Brings the working copy in line with the template and sets num_mixers, so it must run before
// code that relies on either. It can be repeated without further effect.
void MIXPAGE_SyncMixers()
{
    mixer_page &s = mp();
    Mixer *m = s.mixer;
    switch (s.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        // A lone mixer must apply unconditionally, so it has no switch and replaces the value. The
        // other flag bits, such as trim, are kept.
        m[0].sw = 0;
        m[0].flags = (u8)((m[0].flags & ~MIXER_MUX_MASK) | MUX_REPLACE);
        s.num_mixers = 1;
        break;
    case MIXERTEMPLATE_EXPO_DR:
        m[0].sw = 0;
        m[0].flags = (u8)((m[0].flags & ~MIXER_MUX_MASK) | MUX_REPLACE);
        m[0].offset = 0;
        for (unsigned i = 1; i <= 2; i++) {
            if (!m[i].sw) {
                // A rate without a switch loses its source but keeps its scale. When a switch is
                // chosen again, the source is copied from the high rate as below.
                m[i].src = 0;
                continue;
            }
            m[i].src = m[0].src;
            m[i].dest = m[0].dest;
            m[i].flags = (u8)((m[0].flags & MIXER_APPLY_TRIM) | MUX_REPLACE);
            m[i].offset = 0;
            // Linked rates are real copies, not references, so they must be refreshed after each
            // change to the high rate's curve.
            if (s.link_curves & (1u << (i - 1)))
                m[i].curve = m[0].curve;
        }
        s.num_mixers = 3;
        break;
    case MIXERTEMPLATE_COMPLEX: s.num_mixers = s.num_complex_mixers; break;
    // Templates without a form store no mixers from the working copy.
    default: s.num_mixers = 0; break;
    }
}

int MIXPAGE_Save()
{
    mixer_page &s = mp();
    // num_mixers may be out of date until the rule has been applied.
    MIXPAGE_SyncMixers();
    // Only the entries that will be kept are counted against the free mixers.
    Mixer keep[MIXPAGE_WORK_MIXERS];
    unsigned n = 0;
    for (unsigned i = 0; i < s.num_mixers && i < MIXPAGE_WORK_MIXERS; i++)
        if (SRC_NUM(s.mixer[i].src) || curve_type(s.mixer[i]) == CURVE_FIXED)
            keep[n++] = s.mixer[i];
    if (n == 0 && s.num_mixers > 0) {
        // Nothing live to store: one free entry still clears the destination's old mixers.
        keep[0] = s.mixer[0];
        keep[0].src = 0;
        keep[0].curve.type = CURVE_NONE;
        n = 1;
    }
    return PAGE_SaveMixerSetup(s.channel, s.cur_template, keep, n);
}

void MIXPAGE_RedrawGraphs()
{
    // The used flag tells which graphs exist: the bar belongs to the complex form alone, and a
    // template without rows has neither.
    auto &g = gui();
    if (g.graph.header.flags & GUI_FLAG_USED)
        _GUI_Redraw(&g.graph.header);
    if (g.bar.header.flags & GUI_FLAG_USED)
        _GUI_Redraw(&g.bar.header);
}

// Builds the page with show_header set, or replaces just the body without it. In the second case
// firstObj marks where the body begins.
void MIXPAGE_ChangeTemplate(int show_header)
{
    mixer_page &s = mp();
    auto &g = gui();
    if (show_header) {
        GUI_CreateLabelBox(&g.chan, 2, 0, 18, 2, &DEFAULT_FONT, chan_name_cb, nullptr, nullptr);
        // Wide enough for "Expo&DR", and clear of a nine-letter channel name.
        GUI_CreateTextSelectPlate(&g.tmpl, 21, 0, 16, 2, &DEFAULT_FONT, nullptr, template_cb, nullptr);
        GUI_CreateButtonPlateText(&g.save, 54, 0, 12, 2, &DEFAULT_FONT, nullptr, 0xFFFF, save_cb, "Save");
    } else if (s.firstObj) {
        // Another form: its rows differ, so no position carries over.
        PAGE_SetScrollable(nullptr, nullptr);
        body_pos = 0;
        GUI_RemoveHierObjects(s.firstObj);
        s.firstObj = nullptr;
    }
    // The records are reused between forms, so they are cleared. Otherwise a used flag left from
    // the old form would make MIXPAGE_RedrawGraphs or getobj_cb take a missing widget for a live
    // one.
    memset((void *)&g.scrollable, 0, sizeof(g.scrollable));
    memset((void *)&g.graph, 0, sizeof(g.graph));
    memset((void *)&g.bar, 0, sizeof(g.bar));
    memset((void *)g.row, 0, sizeof(g.row));
    if (s.cur_template == MIXERTEMPLATE_COMPLEX && s.num_complex_mixers == 0)
        s.num_complex_mixers = 1;
    // Keeps the shown mixer within the count before the rows are created from it.
    if (cur_index() >= s.num_complex_mixers)
        s.cur_mixer = &s.mixer[0];
    MIXPAGE_SyncMixers();
    unsigned n;
    if (!rows(&n)) {
        // Without a form, only the title row remains and no list is attached.
        PAGE_SetScrollable(nullptr, nullptr);
        return;
    }
    s.firstObj = GUI_CreateScrollable(&g.scrollable, 0, 2, 47, 24, 2, (u8)n, row_cb, getobj_cb, nullptr, nullptr);
    if (s.cur_template == MIXERTEMPLATE_COMPLEX) {
        // The bar sits below the curve: its blanks would wipe part of the graph's window.
        GUI_CreateXYGraph(&g.graph, 46, 2, 6, 4, -CHANNEL_FULL_SCALE, -GRAPH_CLIP, CHANNEL_FULL_SCALE, GRAPH_CLIP, 0, 0,
                          graph_cb, graph_point_cb, nullptr, nullptr);
        GUI_CreateBarGraph(&g.bar, 56, 14, 5, 12, -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE, BAR_VERTICAL, bar_cb,
                           nullptr);
    } else {
        GUI_CreateXYGraph(&g.graph, 46, 6, 6, 4, -CHANNEL_FULL_SCALE, -GRAPH_CLIP, CHANNEL_FULL_SCALE, GRAPH_CLIP, 0, 0,
                          graph_cb, graph_point_cb, nullptr, nullptr);
    }
    PAGE_SetScrollable(&g.scrollable, &body_pos);
    // Needs the rows in place: it sets which of them are enabled or hidden for the current mixers.
    update_rows();
}

void PAGE_MixTemplateInit(int)
{
    mixer_page &s = mp();
    // Repairs the state before anything uses it, since the channel, the mixer pointer and the
    // counts serve as array indexes or loop bounds further on.
    if (s.channel >= NUM_DESTINATIONS)
        s.channel = 0;
    const uintptr_t cur = (uintptr_t)s.cur_mixer, first = (uintptr_t)s.mixer;
    // The pointer must lie inside the working array and exactly at the start of an entry.
    // Comparing the addresses as integers also works for one that points elsewhere.
    if (cur < first || cur >= first + sizeof(s.mixer) || (cur - first) % sizeof(Mixer))
        s.cur_mixer = &s.mixer[0];
    if (s.num_complex_mixers > MIXPAGE_WORK_MIXERS)
        s.num_complex_mixers = MIXPAGE_WORK_MIXERS;
    // A cyclic template has no meaning outside a helicopter model, so it is shown as none.
    if (!is_heli() && s.cur_template > MIXERTEMPLATE_COMPLEX)
        s.cur_template = MIXERTEMPLATE_NONE;
    PAGE_SetActionCB(action_cb);
    // The widget it pointed to belongs to an earlier showing of the page, so it must not be used
    // for removal.
    s.firstObj = nullptr;
    MIXPAGE_ChangeTemplate(1);
    GUI_SelectionNotify(selection_cb);
    // Fills the cache on entry, so later events compare the inputs with current values.
    MIXER_GetCachedInputs(s.raw, 0);
}

void PAGE_MixTemplateEvent()
{
    // Redraws only when the cached inputs are reported as changed, which spares the display while
    // the sticks rest.
    if (MIXER_GetCachedInputs(mp().raw, 100))
        MIXPAGE_RedrawGraphs();
}
