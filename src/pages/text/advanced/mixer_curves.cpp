// The curve editor of one mixer's curve: works on a copy, "Save" (or a held Enter, which
// also stores the whole setup) copies it back.
#include "pages/text/advanced/mixer_page.h"

#include "config/display.h"
#include "curves.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

enum ValueField { V_SMOOTH, V_POINT, V_VALUE, V_SIDE };

mixer_page &mp() { return MIXPAGE_State(); }
// The edit state lives in the mixer page: curve is the working copy, curveptr the curve it is
// copied back to, and pointnum the selected index into points, or -1 for both sides of a two-sided
// curve.
curve_edit &ed() { return mp().edit; }
auto &gui() { return MIXPAGE_Objs().curve; }

// The type field also carries the smoothing flag; it is masked off so that a smoothed curve still
// compares equal to its kind.
u8 type() { return (u8)(ed().curve.type & 0x7F); }
bool is_points() { return type() >= CURVE_3POINT && type() <= CURVE_13POINT; }
// These kinds keep the positive side in points[0] and the negative side in points[1].
bool is_two_sided() { return type() == CURVE_EXPO || type() == CURVE_DEADBAND; }

// Brings the selection into the range of the current kind. With five points, a selection of 8
// becomes 4 and a negative one 0; on a two-sided curve -1 is valid and stays.
void clamp_point()
{
    curve_edit &e = ed();
    const int n = (int)CURVE_NumPoints(&e.curve);
    if (is_two_sided()) {
        if (e.pointnum < -1 || e.pointnum > 1)
            e.pointnum = 0;
    } else if (e.pointnum < 0 || e.pointnum >= n) {
        e.pointnum = (s8)(n > 0 && e.pointnum >= n ? n - 1 : 0);
    }
}

void redraw_fields()
{
    // How many value fields exist depends on the curve's kind, so unused slots are skipped.
    for (guiTextSelect_t &v : gui().value)
        if (v.header.flags & GUI_FLAG_USED)
            _GUI_Redraw(&v.header);
    _GUI_Redraw(&gui().graph.header);
}

// For a reversed mixer the input is negated, which mirrors the graph left to right; point_cb
// mirrors its markers the same way.
s32 graph_cb(s32 x, void *)
{
    return CURVE_Evaluate(ed().reverse ? -x : x, &ed().curve);
}

u8 point_cb(s16 *x, s16 *y, u8 pos, void *)
{
    if (!is_points())
        return 0;
    const unsigned n = CURVE_NumPoints(&ed().curve);
    if (pos >= n)
        return 0;
    // Spreads the points evenly over the full range: with five points, pos 1 lies at minus half
    // scale and pos 2 at 0. Point curves have at least three points, so n - 1 is not zero.
    const s32 px = -CHANNEL_FULL_SCALE + (s32)pos * 2 * CHANNEL_FULL_SCALE / (s32)(n - 1);
    *x = (s16)(ed().reverse ? -px : px);
    *y = (s16)(ed().curve.points[pos] * 100);
    return 1;
}

const char *name_cb(guiObject_t *, int dir, void *)
{
    curve_edit &e = ed();
    if (is_points() && dir) {
        u8 changed = 0;
        const int t = GUI_TextSelectHelper(type(), CURVE_3POINT, CURVE_13POINT, dir, 1, 1, &changed);
        if (changed) {
            // The helper works on the kind without its flag, so the smoothing bit is put back
            // here.
            e.curve.type = (CurveType)((u32)t | (e.curve.type & CURVE_SMOOTHING));
            // A curve with fewer points may leave the selection past its end.
            clamp_point();
            redraw_fields();
        }
    }
    // Uses a buffer of its own, as field_cb writes its strings to text.
    return CURVE_GetName(mp().text2, &e.curve);
}

// Serves all the value fields; data tells which one, as a ValueField. Numbers are written to the
// shared text buffer, so a returned string lasts only until the next one is written.
const char *field_cb(guiObject_t *, int dir, void *data)
{
    curve_edit &e = ed();
    char *str = mp().text;
    switch ((uintptr_t)data) {
    case V_SMOOTH:
        if (dir) {
            // With two states, either direction simply toggles.
            e.curve.type = (CurveType)(e.curve.type ^ CURVE_SMOOTHING);
            _GUI_Redraw(&gui().graph.header);
        }
        return (e.curve.type & CURVE_SMOOTHING) ? "Yes" : "No";
    case V_POINT: {
        const int n = (int)CURVE_NumPoints(&e.curve);
        const int p = GUI_TextSelectHelper(e.pointnum, 0, n - 1, dir, 1, 1, nullptr);
        if (p != e.pointnum) {
            e.pointnum = (s8)p;
            redraw_fields();
        }
        // Points are shown counting from 1, so index 0 reads "1".
        tfp_snprintf(str, sizeof(mp().text), "%d", p + 1);
        return str;
    }
    case V_SIDE: {
        const int p = GUI_TextSelectHelper(e.pointnum, -1, 1, dir, 1, 1, nullptr);
        if (p != e.pointnum) {
            if (e.pointnum == -1)
                e.curve.points[1] = e.curve.points[0];  // leaving symmetric: both sides as shown
            // Going back to symmetric does not copy here: points[1] follows points[0] at the next
            // V_VALUE call, or at the latest in store_curve.
            e.pointnum = (s8)p;
            redraw_fields();
        }
        return p < 0 ? "Symmetric" : p == 0 ? "Pos" : "Neg";
    }
    case V_VALUE: {
        // Symmetric edits points[0], and the other side is copied from it.
        const int idx = e.pointnum < 0 ? 0 : e.pointnum;
        if (idx >= CURVE_MAX_POINTS)
            return "";
        u8 changed = 0;
        if (type() == CURVE_DEADBAND) {
            const int v = GUI_TextSelectHelper((u8)e.curve.points[idx], 0, 255, dir, 1, 5, &changed);
            // A deadband is an unsigned byte in tenths kept in a signed field: 200 is stored as
            // -56, read back as 200 through the u8 cast and shown as "20.0".
            e.curve.points[idx] = (s8)(u8)v;
            if (e.pointnum < 0)
                e.curve.points[1] = e.curve.points[0];
            tfp_snprintf(str, sizeof(mp().text), "%d.%d", v / 10, v % 10);
        } else {
            const int v = GUI_TextSelectHelper(e.curve.points[idx], -100, 100, dir, 1, 5, &changed);
            e.curve.points[idx] = (s8)v;
            if (e.pointnum < 0)
                e.curve.points[1] = e.curve.points[0];
            tfp_snprintf(str, sizeof(mp().text), "%d", v);
        }
        if (changed) {
            _GUI_Redraw(&gui().graph.header);
            _GUI_Redraw(&gui().name.header);  // an expo's name carries its value
        }
        return str;
    }
    default: return "";
    }
}

void store_curve()
{
    curve_edit &e = ed();
    // Makes both sides equal before saving, so that a symmetric curve never goes back with an old
    // negative side.
    if (is_two_sided() && e.pointnum < 0)
        e.curve.points[1] = e.curve.points[0];
    if (e.curveptr)
        *e.curveptr = e.curve;
}

// Copies the curve into the mixer only; storing the setup is left to the held Enter or the page
// below.
void save_cb(guiObject_t *, const void *)
{
    store_curve();
    PAGE_Pop();
}

unsigned action_cb(u32 buttons, unsigned flags, void *data)
{
    if (buttons & CHAN_ButtonMask(BUT_ENTER)) {
        // Acts while the button is still held; the release that follows carries its own flag and
        // must not save a second time.
        if ((flags & BUTTON_LONGPRESS) && !(flags & BUTTON_RELEASE)) {
            store_curve();
            // A setup that does not fit stays here with the warning; the curve is kept.
            if (MIXPAGE_Save())
                PAGE_Pop();
            else
                MIXPAGE_ShowSaveFailure();
            return 1;
        }
        // A short Enter is reported as not handled, which leaves it to the selected field or
        // button.
        return 0;
    }
    return PAGE_DefaultActionCB(buttons, flags, data);
}

void label(unsigned i, u16 y, const char *text, u16 w = 12)
{
    GUI_CreateLabelBox(&gui().label[i], 2, y, w, 2, &DEFAULT_FONT, nullptr, nullptr, text);
}

// Creates a field in slot i and passes f as the callback data, which field_cb casts back to choose
// its case.
void field(unsigned i, u16 x, u16 y, ValueField f, u16 w = 16)
{
    GUI_CreateTextSelectPlate(&gui().value[i], x, y, w, 2, &DEFAULT_FONT, nullptr, field_cb, (void *)(uintptr_t)f);
}

}  // namespace

void PAGE_EditCurvesInit(int)
{
    curve_edit &e = ed();
    // Without a curve to write back to there is nothing to edit, so the page stays empty and
    // action_cb is not installed.
    if (!e.curveptr) {
        PAGE_ShowHeader("");
        return;
    }
    // The selection may come from a curve of another kind, so it is corrected before any field
    // uses it as an index.
    clamp_point();
    PAGE_SetActionCB(action_cb);
    auto &g = gui();
    GUI_CreateTextSelectPlate(&g.name, 2, 0, 20, 2, &DEFAULT_FONT, nullptr, name_cb, nullptr);
    GUI_TextSelectEnable(&g.name, is_points());  // only the point curves change their type here
    GUI_CreateButtonPlateText(&g.save, 46, 0, 16, 2, &DEFAULT_FONT, nullptr, 0xFFFF, save_cb, "Save");
    if (is_points()) {
        label(0, 2, "Smooth");
        field(0, 16, 2, V_SMOOTH);
        label(1, 4, "Point");
        field(1, 16, 4, V_POINT);
        label(2, 6, "Value");
        field(2, 16, 6, V_VALUE);
    } else if (is_two_sided()) {
        label(0, 2, "Pos/Neg", 20);
        field(0, 2, 4, V_SIDE, 22);
        label(1, 6, "Value");
        field(1, 16, 6, V_VALUE);
    } else if (type() > CURVE_FIXED) {
        // The remaining kinds above CURVE_FIXED have a single value; the others show just the name
        // and the graph.
        label(0, 4, "Value");
        field(0, 16, 4, V_VALUE);
    }
    GUI_CreateXYGraph(&g.graph, 44, 6, 6, 4, -CHANNEL_FULL_SCALE, -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE,
                      CHANNEL_FULL_SCALE, 0, 0, graph_cb, point_cb, nullptr, nullptr);
    GUI_SetSelected(&g.name.header);
}
