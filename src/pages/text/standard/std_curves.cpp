// Throttle and pitch curves: a nine-point curve per flight mode (and for pitch the hold
// curve), whose inner points follow their neighbours until they are set by hand.
#include "pages/text/standard/standard.h"

#include "config/display.h"
#include "curves.h"
#include "mixer.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

// Edits the curves held by the mixers of the pitch or throttle channel, one mixer per flight mode.
// build() collects those mixers into the page state and creates the widgets, provided their number
// fits the flight-mode switch. The mode selector picks the mixer that mode_mixer() returns, and
// the point rows, graph and marker work on it directly in the model. Edits and presses interpolate
// the points not set by hand and then call update_points(), while event() redraws the graph when
// inputs move.
constexpr unsigned NUM_POINTS = 9;
constexpr const char *const point_names[NUM_POINTS] = {"L", "2", "3", "4", "M", "6", "7", "8", "H"};

// Inner points set by hand, per mode (pit_mode + 4 x curve_mode); kept across visits.
u8 selectable_bitmaps[PITTHROMODE_LAST + 4 * CURVESMODE_THROTTLE];

std_page &st() { return STDPAGE_State(); }
std_page_obj &gui() { return STDPAGE_Objs(); }

bool is_pitch() { return st().curve_mode == CURVESMODE_PITCH; }
u8 dest() { return is_pitch() ? mapped_std_channels.pitch : mapped_std_channels.throttle; }

// At least 1, so a flight-mode switch that reports no positions still counts as a single mode.
unsigned positions()
{
    const int n = INPUT_NumSwitchPos(mapped_std_channels.switches[SWITCHFUNC_FLYMODE]);
    return n > 0 ? (unsigned)n : 1;
}

// Hold has no flag of its own; it shows as one pitch mixer more than there are positions, for
// example 4 mixers with a 3-position switch.
bool hold_on() { return is_pitch() && st().count == positions() + 1; }

// Throttle needs exactly one mixer per position, as hold_on() is false for it.
bool valid() { return st().count == positions() || hold_on(); }

// Pitch uses slots 0 to 3 and throttle starts at 4, so idle up 1 is slot 1 for pitch and 5 for
// throttle. The modulo keeps the index inside the array.
u8 &hand_set() { return selectable_bitmaps[(st().pit_mode + 4 * st().curve_mode) % sizeof(selectable_bitmaps)]; }

// The mixer of the current mode, or null (hold mode with hold off).
Mixer *mode_mixer()
{
    std_page &s = st();
    // The hold mixer is the last one collected, wherever that falls, so pit_mode cannot serve as
    // its index.
    if (s.pit_mode == PITTHROMODE_HOLD)
        return hold_on() ? s.mixer[s.count - 1] : nullptr;
    return s.pit_mode < s.count ? s.mixer[s.pit_mode] : nullptr;
}

// Point i as the mixer applies it, whatever the curve type stored.
s8 point_value(const Mixer &m, unsigned i)
{
    // The mask leaves out the top bit of the type, so a nine-point curve is recognised whatever
    // that bit holds.
    if ((m.curve.type & 0x7F) == CURVE_9POINT)
        return m.curve.points[i];
    // Other types are sampled at nine inputs 2500 apart, starting at the low end, and scaled down
    // by 100 to the unit of the points.
    return (s8)(CURVE_Evaluate(-CHANNEL_FULL_SCALE + (s32)i * 2500, &m.curve) / 100);
}

// Editing turns the mode's curve into the nine points shown.
void make_nine_points(Mixer &m)
{
    if ((m.curve.type & 0x7F) == CURVE_9POINT)
        return;
    // Sampled into a local array first, because point_value() still evaluates the old curve that
    // the lines below overwrite.
    s8 p[NUM_POINTS];
    for (unsigned i = 0; i < NUM_POINTS; i++)
        p[i] = point_value(m, i);
    memset(m.curve.points, 0, sizeof(m.curve.points));
    memcpy(m.curve.points, p, sizeof(p));
    // Changes the type but keeps the smoothing flag.
    m.curve.type = (CurveType)(CURVE_9POINT | (m.curve.type & CURVE_SMOOTHING));
}

s32 graph_cb(s32 x, void *)
{
    const Mixer *m = mode_mixer();
    return m ? CURVE_Evaluate(x, &m->curve) : 0;
}

u8 marker_cb(s16 *x, s16 *y, u8 pos, void *)
{
    const Mixer *m = mode_mixer();
    // There is a single marker, at pos 0, and none while no mixer is shown.
    if (pos || !m)
        return 0;
    const unsigned num = SRC_NUM(m->src);
    s32 v = num < NUM_SOURCES ? MIXER_GetInputs()[num] : 0;
    // Inverted and clamped like this before the curve is evaluated, so the marker stays within the
    // graph's input range and fits s16.
    if (m->src & SRC_INVERT)
        v = -v;
    v = v > CHANNEL_FULL_SCALE ? CHANNEL_FULL_SCALE : v < -CHANNEL_FULL_SCALE ? -CHANNEL_FULL_SCALE : v;
    *x = (s16)v;
    *y = (s16)CURVE_Evaluate(v, &m->curve);
    return 1;
}

void update_points()
{
    Mixer *m = mode_mixer();
    // With hold off, hold mode has no mixer, so the graph and points are hidden and just the mode
    // and hold selectors remain.
    const bool shown = m != nullptr;
    GUI_SetHidden(&gui().graph.header, !shown);
    _GUI_Redraw(&gui().graph.header);
    for (unsigned i = 0; i < NUM_POINTS; i++) {
        std_row &row = gui().row[i];
        GUI_SetHidden(&row.label.header, !shown);
        GUI_SetHidden(&row.value.header, !shown);
        // The end points can be edited at any time, an inner one only after a press has marked it
        // as set by hand.
        const bool editable = i == 0 || i == NUM_POINTS - 1 || (hand_set() & (1u << (i - 1)));
        GUI_TextSelectEnable(&row.value, editable);
        _GUI_Redraw(&row.value.header);
    }
    // The hold selector belongs to hold mode alone and is hidden in the flight modes.
    GUI_SetHidden(&gui().top2.header, st().pit_mode != PITTHROMODE_HOLD);
    _GUI_Redraw(&gui().top2.header);
}

const char *point_cb(guiObject_t *, int dir, void *data)
{
    const unsigned i = (unsigned)(uintptr_t)data;
    Mixer *m = mode_mixer();
    if (!m || i >= NUM_POINTS)
        return "";
    const int old = point_value(*m, i);
    u8 changed = 0;
    const int v = GUI_TextSelectHelper(old, -100, 100, dir, 1, 5, &changed);
    // Converts the curve only on a real change, so looking at a mode leaves its stored type alone.
    if (changed) {
        make_nine_points(*m);
        m->curve.points[i] = (s8)v;
        // Points not set by hand move along: with H at 100 and no inner point set, changing L to
        // -60 puts M at -60 + 160 * 4 / 8 = 20.
        STDMIX_InterpolatePoints(m->curve.points, hand_set());
        update_points();
    }
    tfp_snprintf(st().text, sizeof(st().text), "%d", v);
    return st().text;
}

void point_press_cb(guiObject_t *, void *data)
{
    const unsigned i = (unsigned)(uintptr_t)data;
    // The ends anchor the interpolation and have no bit in hand_set.
    if (i == 0 || i >= NUM_POINTS - 1)
        return;
    // A press toggles the mark. A point just set keeps its current value, since interpolation
    // skips it.
    hand_set() ^= (u8)(1u << (i - 1));
    // A point let go follows its neighbours at once, not only at the next edit.
    if (Mixer *m = mode_mixer()) {
        make_nine_points(*m);
        STDMIX_InterpolatePoints(m->curve.points, hand_set());
    }
    update_points();
}

const char *mode_cb(guiObject_t *, int dir, void *)
{
    std_page &s = st();
    const int last = (int)positions() - 1;
    int mode = s.pit_mode;
    if (dir > 0) {
        // Past the last flight mode the pitch curves go on to the hold curve.
        if (mode < last)
            mode++;
        else if (is_pitch())
            mode = PITTHROMODE_HOLD;
    } else if (dir < 0 && mode > 0) {
        // Hold is a fixed mode number, so stepping back goes to the last real position: with two
        // positions that is mode 1, not 2.
        mode = mode == PITTHROMODE_HOLD ? last : mode - 1;
    }
    if (mode != s.pit_mode) {
        s.pit_mode = (u8)mode;
        update_points();
    }
    return STDMIX_ModeName(s.pit_mode);
}

const char *hold_cb(guiObject_t *, int dir, void *)
{
    std_page &s = st();
    // Acts only when the direction asks for the other state, so a repeated step adds no second
    // hold mixer.
    if (dir && is_pitch() && (dir > 0) != hold_on()) {
        // Works on copies with room for one extra, since s.mixer points into the model that
        // MIXER_SetMixers changes.
        Mixer mixers[STDMIX_MAX_MIXERS + 1];
        unsigned n = 0;
        // Takes just the flight-mode mixers, which by itself drops the hold mixer when turning
        // off.
        for (unsigned i = 0; i < positions() && i < s.count; i++)
            mixers[n++] = *s.mixer[i];
        if (dir > 0) {
            // The hold curve starts as a copy of the first mode's mixer, tied to the hold switch
            // with the invert bit set.
            mixers[n] = mixers[0];
            mixers[n].sw = (u8)(INPUT_GetFirstSwitch(mapped_std_channels.switches[SWITCHFUNC_HOLD]) | SRC_INVERT);
            n++;
        }
        // The pointers and count are refreshed only on success; otherwise the old count stands and
        // hold_on() still reports the former state.
        if (n && MIXER_SetMixers(mixers, n))
            s.count = (u8)STDMIX_GetMixers(s.mixer, dest(), STDMIX_MAX_MIXERS);
        update_points();
    }
    return hold_on() ? "On" : "Off";
}

void build(CurvesMode mode)
{
    std_page &s = st();
    memset(&s, 0, sizeof(s));
    // Must be set before dest() is called, which picks the channel from it.
    s.curve_mode = (u8)mode;
    const char *title = PAGE_GetName(mode == CURVESMODE_PITCH ? PAGEID_PITCURVES : PAGEID_THROCURVES);
    s.count = (u8)STDMIX_GetMixers(s.mixer, dest(), STDMIX_MAX_MIXERS);
    // A mixer count that does not fit leaves just the message on the page, with no graph or rows.
    if (!valid()) {
        STANDARD_ShowInvalid(title);
        return;
    }
    std_page_obj &g = gui();
    GUI_CreateLabelBox(&g.col1, 0, 0, 8, 2, &DEFAULT_FONT, nullptr, nullptr, "Mode");
    GUI_CreateTextSelectPlate(&g.top, 9, 0, 20, 2, &DEFAULT_FONT, nullptr, mode_cb, nullptr);
    GUI_CreateTextSelectPlate(&g.top2, 33, 0, 10, 2, &DEFAULT_FONT, nullptr, hold_cb, nullptr);
    for (unsigned i = 0; i < NUM_POINTS; i++) {
        std_row &row = g.row[i];
        const u16 y = (u16)(2 + 2 * i);
        void *data = (void *)(uintptr_t)i;
        GUI_CreateLabelBox(&row.label, 2, y, 4, 2, &DEFAULT_FONT, nullptr, nullptr, point_names[i]);
        // End points get no press action, as they cannot be handed back to interpolation.
        GUI_CreateTextSelectPlate(&row.value, 7, y, 12, 2, &DEFAULT_FONT,
                                  i == 0 || i == NUM_POINTS - 1 ? nullptr : point_press_cb, point_cb, data);
    }
    GUI_CreateXYGraph(&g.graph, 46, 6, 6, 4, -CHANNEL_FULL_SCALE, -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE,
                      CHANNEL_FULL_SCALE, 0, 0, graph_cb, marker_cb, nullptr, nullptr);
    // Runs after the last widget is created, because it sets the state of the graph, the rows and
    // the hold selector.
    update_points();
    // Fills the cached inputs that event() later hands in to learn whether the marker has moved.
    MIXER_GetCachedInputs(s.raw, 0);
}

void event()
{
    // The graph does not exist on the invalid-model page and is hidden in hold mode with hold off,
    // so neither case polls the inputs.
    if (!(gui().graph.header.flags & GUI_FLAG_USED) || (gui().graph.header.flags & GUI_FLAG_HIDDEN))
        return;
    if (MIXER_GetCachedInputs(st().raw, 100))
        _GUI_Redraw(&gui().graph.header);
}

}  // namespace

void PAGE_ThroCurvesInit(int) { build(CURVESMODE_THROTTLE); }
void PAGE_PitCurvesInit(int) { build(CURVESMODE_PITCH); }
void PAGE_ThroCurvesEvent() { event(); }
void PAGE_PitCurvesEvent() { event(); }
