// The limits editor of one output channel: changes take effect at once; "Revert" puts back
// the limit as it was when the page opened.
#include "pages/text/advanced/mixer_page.h"

#include "config/display.h"
#include "config/records.h"
#include "inputs.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

// Edits one output channel's limit directly in the model: lim() follows the pointer taken when the
// page opens, so a change needs no save step. Each list row passes its LimitRow number as callback
// data, and value_cb, select_cb and input_cb switch on that number to find the field. value_cb
// both changes a value and returns its text, so the other callbacks can call it with direction 0
// to get the text alone. Rows that depend on each other are refreshed through row_value(), which
// finds the widget that shows a row at the moment. Revert copies the saved limit back and
// refreshes the title and the rows.
enum LimitRow {
    ROW_REVERSE = 0,
    ROW_FAILSAFE,
    ROW_SAFETY,
    ROW_SAFEVAL,
    ROW_MIN,
    ROW_MAX,
    ROW_SCALE_NEG,
    ROW_SCALE_POS,
    ROW_SUBTRIM,
    ROW_SPEED,
    ROW_LAST,
};

// Indexed by LimitRow, so the names must stay in the order of the enum.
constexpr const char *row_names[ROW_LAST] = {"Reverse",   "Fail-safe", "Safety", "Safe Val", "Min Limit",
                                             "Max Limit", "Scale-",    "Scale+", "Subtrim",  "Speed"};

mixer_page &mp() { return MIXPAGE_State(); }
auto &gui() { return MIXPAGE_Objs().limits; }
Limit &lim() { return *mp().limit; }

constexpr unsigned MAX_ROWS = sizeof(mixer_page_obj::limits.row) / sizeof(mixer_page_obj::limits.row[0]);
static_assert(ROW_LAST <= MAX_ROWS, "every row fits");

// Translates a row number into the widget slot that shows it now. With row 4 at the top, row 7 is
// slot 3, while row 2 gives -2 and therefore null. Callers must expect null for a row that is
// scrolled out of view.
guiTextSelect_t *row_value(unsigned row)
{
    guiScrollable_t *sc = &gui().scrollable;
    const int rel = (int)row - GUI_ScrollableCurrentRow(sc);
    if (rel < 0 || rel >= GUI_ScrollableVisibleRows(sc) || rel >= (int)MAX_ROWS)
        return nullptr;
    return &gui().row[rel].value;
}

void redraw_row(unsigned row)
{
    if (guiTextSelect_t *t = row_value(row))
        _GUI_Redraw(&t->header);
}

// The text lives in the shared state record, so the next value formatted there overwrites it.
const char *number(int v)
{
    tfp_snprintf(mp().text, sizeof(mp().text), "%d", v);
    return mp().text;
}

const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    Limit &l = lim();
    char *str = mp().text;
    u8 changed = 0;
    switch ((uintptr_t)data) {
    case ROW_REVERSE: {
        // Kept for comparison, so turning further in the same direction does not redraw the title
        // again.
        const u8 before = l.flags;
        if (dir > 0)
            l.flags |= CH_REVERSE;
        else if (dir < 0)
            l.flags &= (u8)~CH_REVERSE;
        if (l.flags != before)
            _GUI_Redraw(&gui().chan.header);  // the title marks a reversed channel with "!"
        return (l.flags & CH_REVERSE) ? "Reversed" : "Normal";
    }
    case ROW_FAILSAFE:
        // Returning before the helper keeps the stored number untouched while fail-safe is off;
        // switching it on again shows that number.
        if (!(l.flags & CH_FAILSAFE_EN))
            return "Off";
        l.failsafe = (s8)GUI_TextSelectHelper(l.failsafe, -125, 125, dir, 1, 5, nullptr);
        return number(l.failsafe);
    case ROW_SAFETY:
        l.safetysw = INPUT_SelectSource(l.safetysw, dir, &changed);
        if (changed) {
            // Without a safety source the safe value has no use: it goes back to 0, and its row,
            // if visible, is redrawn and disabled.
            if (!SRC_NUM(l.safetysw))
                l.safetyval = 0;
            redraw_row(ROW_SAFEVAL);
            if (guiTextSelect_t *t = row_value(ROW_SAFEVAL))
                GUI_TextSelectEnable(t, SRC_NUM(l.safetysw) != 0);
        }
        return INPUT_SourceName(str, l.safetysw);
    case ROW_SAFEVAL:
        GUI_TextSelectEnable((guiTextSelect_t *)obj, SRC_NUM(l.safetysw) != 0);
        if (SRC_NUM(l.safetysw))
            l.safetyval = (s16)GUI_TextSelectHelper(l.safetyval, -150, 150, dir, 1, 5, nullptr);
        return number(l.safetyval);
    case ROW_MIN:
        // The lower limit is stored as a positive amount and shown negated, which lets 0 to -250
        // fit a u8. A stored 100 goes in as -100; if the helper returns -105, 105 is stored.
        l.min = (u8)-GUI_TextSelectHelper(-(int)l.min, -250, 0, dir, 1, 5, nullptr);
        return number(-(int)l.min);
    case ROW_MAX: l.max = (u8)GUI_TextSelectHelper(l.max, 0, 250, dir, 1, 5, nullptr); return number(l.max);
    case ROW_SCALE_NEG: {
        // Zero in servoscale_neg means that the negative side uses servoscale. With "Scale+" at
        // 100 and a stored 0 the row shows 100; turning to 101 stores 101, and turning back to 100
        // stores 0 again.
        const int shown = l.servoscale_neg ? l.servoscale_neg : l.servoscale;
        const int v = GUI_TextSelectHelper(shown, 1, 250, dir, 1, 5, &changed);
        // The same value as "Scale+" means "follow it".
        if (changed)
            l.servoscale_neg = (u8)(v == l.servoscale ? 0 : v);
        return number(v);
    }
    case ROW_SCALE_POS:
        l.servoscale = (u8)GUI_TextSelectHelper(l.servoscale, 1, 250, dir, 1, 5, &changed);
        // While "Scale-" follows this value, the number it shows has just changed too.
        if (changed && !l.servoscale_neg)
            redraw_row(ROW_SCALE_NEG);
        return number(l.servoscale);
    case ROW_SUBTRIM: {
        l.subtrim = (s16)GUI_TextSelectHelper(l.subtrim, -500, 500, dir, 1, 5, nullptr);
        // Subtrim is held in tenths. The sign is printed apart because integer division would lose
        // it: -5 becomes "-", 0 and 5, shown as "-0.5".
        const int a = l.subtrim < 0 ? -l.subtrim : l.subtrim;
        tfp_snprintf(str, sizeof(mp().text), "%s%d.%d", l.subtrim < 0 ? "-" : "", a / 10, a % 10);
        return str;
    }
    case ROW_SPEED: l.speed = (u8)GUI_TextSelectHelper(l.speed, 0, 250, dir, 1, 5, nullptr); return number(l.speed);
    default: return "";
    }
}

void select_cb(guiObject_t *obj, void *data)
{
    Limit &l = lim();
    switch ((uintptr_t)data) {
    case ROW_REVERSE:
        l.flags ^= CH_REVERSE;
        _GUI_Redraw(&gui().chan.header);
        break;
    case ROW_FAILSAFE: l.flags ^= CH_FAILSAFE_EN; break;
    case ROW_SAFETY:
        // Inversion is toggled only on a real source, so an empty selection never carries the
        // invert bit.
        if (SRC_NUM(l.safetysw))
            l.safetysw ^= SRC_INVERT;
        break;
    default: break;
    }
    _GUI_Redraw(obj);
}

// Lets the user pick the safety switch by operating an input. Whatever happened, it ends in
// value_cb with direction 0, which supplies the text to draw.
const char *input_cb(guiObject_t *obj, int source, int, void *data)
{
    if ((uintptr_t)data == ROW_SAFETY && source > 0 && source <= NUM_TX_INPUTS) {
        Limit &l = lim();
        const bool was_set = SRC_NUM(l.safetysw) != 0;
        l.safetysw = INPUT_SelectInput(l.safetysw, (u8)source, nullptr);
        // The "Safe Val" row changes its state only when the first source is chosen; replacing one
        // source by another leaves it enabled.
        if (!was_set) {
            redraw_row(ROW_SAFEVAL);
            if (guiTextSelect_t *t = row_value(ROW_SAFEVAL))
                GUI_TextSelectEnable(t, 1);
        }
    }
    return value_cb(obj, 0, data);
}

// Fills slot relrow with the widgets of row absrow. The slot only selects storage; the callbacks
// get the absolute row, so they keep working on the right field when slots are reused during
// scrolling.
int row_cb(int absrow, int relrow, int y, void *)
{
    if (absrow < 0 || absrow >= ROW_LAST || relrow < 0 || relrow >= (int)MAX_ROWS)
        return 0;
    auto &row = gui().row[relrow];
    void *data = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&row.label, 2, (u16)y, 20, 2, &DEFAULT_FONT, nullptr, nullptr, row_names[absrow]);
    const bool pressable = absrow == ROW_REVERSE || absrow == ROW_FAILSAFE || absrow == ROW_SAFETY;
    // Ten letters: an inverted safety switch on a renamed virtual channel.
    GUI_CreateTextSourcePlate(&row.value, 24, (u16)y, 22, 2, &DEFAULT_FONT, pressable ? select_cb : nullptr, value_cb,
                              absrow == ROW_SAFETY ? input_cb : nullptr, data);
    if (absrow == ROW_SAFEVAL)
        GUI_TextSelectEnable(&row.value, SRC_NUM(lim().safetysw) != 0);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int, void *)
{
    return relrow >= 0 && relrow < (int)MAX_ROWS ? &gui().row[relrow].value.header : nullptr;
}

void revert_cb(guiObject_t *, const void *)
{
    // The whole record is copied, so dependent fields return together. The saved copy is not
    // altered, so Revert can be used repeatedly.
    lim() = mp().saved_limit;
    _GUI_Redraw(&gui().chan.header);
    for (unsigned r = 0; r < ROW_LAST; r++) {
        redraw_row(r);
        // The restored safety source may differ from the edited one, so the row's enabled state is
        // worked out again.
        if (r == ROW_SAFEVAL)
            if (guiTextSelect_t *t = row_value(r))
                GUI_TextSelectEnable(t, SRC_NUM(lim().safetysw) != 0);
    }
}

const char *chan_name_cb(guiObject_t *obj, const void *)
{
    return MIXPAGE_ChanNameProtoCB(obj, (const void *)(uintptr_t)mp().channel);
}

}  // namespace

void PAGE_EditLimitsInit(int page)
{
    mixer_page &s = mp();
    // The page argument is the output channel; a number outside the outputs falls back to channel
    // 0.
    s.channel = (u8)(page >= 0 && page < OUTPUT_CHANNEL_COUNT ? page : 0);
    s.limit = MIXER_GetLimit(s.channel);
    // Must be taken before the widgets exist, since their callbacks read and write the limit
    // through s.limit.
    s.saved_limit = *s.limit;
    GUI_CreateLabelBox(&gui().chan, 2, 0, 20, 2, &DEFAULT_FONT, chan_name_cb, nullptr, nullptr);
    GUI_CreateButtonPlateText(&gui().revert, 50, 0, 16, 2, &DEFAULT_FONT, nullptr, 0xFFFF, revert_cb, "Revert");
    GUI_CreateScrollable(&gui().scrollable, 0, 2, 66, 24, 2, ROW_LAST, row_cb, getobj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&gui().scrollable, 0));
}
