// Dual rate & expo: per position of an axis's D/R switch, the rate (mixer scale) and the
// expo of the mixer that position selects.
#include "pages/text/standard/standard.h"

#include "config/display.h"
#include "curves.h"
#include "mixer.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

// Edits up to three rows of rate and expo for one axis and plots the response of the row last
// selected. show_axis fills st().mixer with the mixers of the axis; from then on the row callbacks
// write straight through those pointers, so a step changes the mixer at once. It has to run again
// whenever the axis changes, and only once the page's objects exist. The row number travels as the
// data pointer of the plates, and st().selected tells the graph callbacks which mixer to use.
u8 drexp_type;  // the axis shown, kept across visits
constexpr unsigned ROWS = 3;
constexpr s32 GRAPH_CLIP = 12500;

std_page &st() { return STDPAGE_State(); }
std_page_obj &gui() { return STDPAGE_Objs(); }

u8 axis_dest(unsigned type)
{
    const MappedSimpleChannels &m = mapped_std_channels;
    return type == 0 ? m.aile : type == 1 ? m.elev : m.rudd;
}

// Relies on the three D/R functions being consecutive and in the order of type: aileron, elevator,
// rudder.
u8 axis_switch(unsigned type) { return mapped_std_channels.switches[SWITCHFUNC_DREXP_AIL + type]; }

// A switch count of zero or less becomes 1, so an axis without a usable switch still has one row.
unsigned positions()
{
    const int n = INPUT_NumSwitchPos(axis_switch(st().type));
    return n > 0 ? (unsigned)n : 1;
}

// The rows map one to one onto switch positions, so the mixer count must match exactly.
bool valid() { return st().count == positions(); }

Mixer *row_mixer(uintptr_t r) { return r < STDMIX_MAX_MIXERS ? st().mixer[r] : nullptr; }

s32 graph_cb(s32 x, void *)
{
    const Mixer *m = row_mixer(st().selected);
    if (!m)
        return x;
    // The rate is a percentage: a curve value of 10000 at rate 125 gives 10000 * 125 / 100 =
    // 12500, just at the clip.
    const s32 v = CURVE_Evaluate(x, &m->curve) * m->scalar / 100;
    return v > GRAPH_CLIP ? GRAPH_CLIP : v < -GRAPH_CLIP ? -GRAPH_CLIP : v;
}

u8 point_cb(s16 *x, s16 *y, u8 pos, void *)
{
    const Mixer *m = row_mixer(st().selected);
    // The graph gets a single point, so each position after 0 reports none.
    if (pos || !m)
        return 0;
    const unsigned num = SRC_NUM(m->src);
    s32 v = num < NUM_SOURCES ? MIXER_GetInputs()[num] : 0;
    if (m->src & SRC_INVERT)
        v = -v;
    // Clamped before the casts, so the value fits an s16 and stays on the graph's x axis.
    v = v > CHANNEL_FULL_SCALE ? CHANNEL_FULL_SCALE : v < -CHANNEL_FULL_SCALE ? -CHANNEL_FULL_SCALE : v;
    *x = (s16)v;
    *y = (s16)graph_cb(v, nullptr);
    return 1;
}

const char *rate_cb(guiObject_t *, int dir, void *data)
{
    Mixer *m = row_mixer((uintptr_t)data);
    if (!m)
        return "";
    u8 changed = 0;
    // The upper bound of 125 still fits the signed 8-bit scalar.
    m->scalar = (s8)GUI_TextSelectHelper(m->scalar, 0, 125, dir, 1, 5, &changed);
    if (changed)
        _GUI_Redraw(&gui().graph.header);
    tfp_snprintf(st().text, sizeof(st().text), "%d%%", m->scalar);
    return st().text;
}

const char *expo_cb(guiObject_t *, int dir, void *data)
{
    Mixer *m = row_mixer((uintptr_t)data);
    if (!m)
        return "";
    u8 changed = 0;
    const int v = GUI_TextSelectHelper(m->curve.points[0], -100, 100, dir, 1, 5, &changed);
    if (changed) {
        // Turns whatever curve was there into an expo one but keeps its smoothing flag.
        m->curve.type = (CurveType)(CURVE_EXPO | (m->curve.type & CURVE_SMOOTHING));
        // Both points take the new value, while only points[0] is read for display; unequal points
        // therefore stay as they are until the first step.
        m->curve.points[0] = m->curve.points[1] = (s8)v;
        _GUI_Redraw(&gui().graph.header);
    }
    if (v == 0)
        return "LIN";
    tfp_snprintf(st().text, sizeof(st().text), "%d%%", v);
    return st().text;
}

void set_title()
{
    char sw[16];
    tfp_snprintf(st().title, sizeof(st().title), "%s - %s", PAGE_GetName(PAGEID_DREXP),
                 INPUT_SourceNameAbbrevSwitch(sw, axis_switch(st().type)));
}

const char *title_cb(guiObject_t *, const void *) { return st().title; }

// Fetches the axis's mixers and shows the rows of its switch positions (or the message).
void show_axis()
{
    std_page &s = st();
    s.count = (u8)STDMIX_GetMixers(s.mixer, axis_dest(s.type), STDMIX_MAX_MIXERS);
    set_title();
    const bool ok = valid();
    // The new axis may have fewer positions: row 2 selected on a two-position switch falls back to
    // row 0.
    if (s.selected >= positions())
        s.selected = 0;
    GUI_SetHidden(&gui().msg.header, ok);
    GUI_SetHidden(&gui().graph.header, !ok);
    for (unsigned r = 0; r < ROWS; r++) {
        std_row &row = gui().row[r];
        const bool shown = ok && r < positions();
        GUI_SetHidden(&row.label.header, !shown);
        GUI_SetHidden(&row.value.header, !shown);
        GUI_SetHidden(&gui().value2[r].header, !shown);
        _GUI_Redraw(&row.value.header);
        _GUI_Redraw(&gui().value2[r].header);
    }
    _GUI_Redraw(&gui().graph.header);
    _GUI_Redraw(&gui().col1.header);
    if (!ok)
        STANDARD_OfferReset();
}

const char *type_cb(guiObject_t *, int dir, void *)
{
    static const char *const names[] = {"AIL", "ELE", "RUD"};
    u8 changed = 0;
    const int t = GUI_TextSelectHelper(st().type, 0, 2, dir, 1, 1, &changed);
    if (changed) {
        st().type = drexp_type = (u8)t;
        show_axis();
    }
    return names[st().type];
}

const char *mode_name_cb(guiObject_t *, const void *data) { return STDMIX_ModeName((int)(uintptr_t)data); }

void selection_cb(guiObject_t *obj)
{
    for (unsigned r = 0; r < ROWS; r++) {
        if (obj == &gui().row[r].value.header || obj == &gui().value2[r].header) {
            // Moving between the rate and expo of one row leaves the curve the same, so the graph
            // is redrawn only for another row.
            if (st().selected != r) {
                st().selected = (u8)r;
                _GUI_Redraw(&gui().graph.header);
            }
            return;
        }
    }
}

}  // namespace

void PAGE_DrExpInit(int)
{
    std_page &s = st();
    memset(&s, 0, sizeof(s));
    s.type = drexp_type < 3 ? drexp_type : 0;
    std_page_obj &g = gui();
    GUI_CreateLabelBox(&g.col1, 0, 0, 66, 2, &DEFAULT_FONT, title_cb, nullptr, nullptr);
    GUI_CreateTextSelectPlate(&g.top, 3, 2, 10, 2, &DEFAULT_FONT, nullptr, type_cb, nullptr);
    for (unsigned r = 0; r < ROWS; r++) {
        std_row &row = g.row[r];
        const u16 y = (u16)(4 + 4 * r);
        void *data = (void *)(uintptr_t)r;
        GUI_CreateLabelBox(&row.label, 0, y, 20, 2, &DEFAULT_FONT, mode_name_cb, nullptr, data);
        GUI_CreateTextSelectPlate(&row.value, 3, (u16)(y + 2), 12, 2, &DEFAULT_FONT, nullptr, rate_cb, data);
        GUI_CreateTextSelectPlate(&g.value2[r], 19, (u16)(y + 2), 12, 2, &DEFAULT_FONT, nullptr, expo_cb, data);
    }
    GUI_CreateXYGraph(&g.graph, 46, 6, 6, 4, -CHANNEL_FULL_SCALE, -GRAPH_CLIP, CHANNEL_FULL_SCALE, GRAPH_CLIP, 0, 0,
                      graph_cb, point_cb, nullptr, nullptr);
    STANDARD_InvalidLabel(2, 6);
    GUI_SelectionNotify(selection_cb);
    show_axis();
    // Fills the cached inputs before the first event, which then compares against them with a
    // threshold of 100.
    MIXER_GetCachedInputs(s.raw, 0);
}

void PAGE_DrExpEvent()
{
    // The hidden test comes first, so the cached inputs are not touched while the message replaces
    // the graph.
    if (!(gui().graph.header.flags & GUI_FLAG_HIDDEN) && MIXER_GetCachedInputs(st().raw, 100))
        _GUI_Redraw(&gui().graph.header);
}
