// Timer pages: one block per model timer (type, switch, reset switch, count-down start,
// permanent value) and the page that sets or adds to a permanent timer's total.
#include "pages/text/monitor_pages.h"
#include "pages/text/pages.h"

#include "mixer.h"
#include "mixer_standard.h"
#include "timer.h"

#include <cstring>

namespace {

constexpr u16 LABEL_X = 2;
constexpr u16 LABEL_W = 20;
constexpr u16 SELECT_X = 24;
constexpr u16 SELECT_W = 22;  // "cntdn-prop" and its brackets
constexpr u16 BUTTON_X = 26;
constexpr u16 BUTTON_W = 16;
constexpr u8 BLOCK_H = 24;
constexpr int START_MAX = 5940;  // seconds
constexpr s32 PERMANENT_MAX = 360000000;  // 100 hours, ms

// The widgets of the one visible block.
struct timer_objs {
    guiScrollable_t scrollable;
    guiLabel_t name;
    guiTextSelect_t type;
    guiLabel_t switch_label;
    guiTextSelect_t src;
    guiLabel_t reset_label;
    guiButton_t reset;
    guiLabel_t resetsw_label;
    guiTextSelect_t resetsrc;
    guiLabel_t start_label;
    guiTextSelect_t start;
    guiButton_t setto;
    u8 timer;  // the timer the block shows
};

struct settimer_objs {
    guiLabel_t oldvalue;
    guiTextSelect_t unit;
    guiTextSelect_t amount;
    guiLabel_t entered;
    guiTextSelect_t addset;
    guiLabel_t newvalue;
};

u16 timer_pos;  // list position across visits

timer_page &state() { return PAGE_State<timer_page>(); }
timer_objs &gui() { return PAGE_Objs<timer_objs>(); }

// The callbacks' data is the timer index itself cast to a pointer, not an address. The modulo
// keeps any value inside Model.timer.
unsigned timer_of(const void *data) { return (unsigned)(uintptr_t)data % TIMER_COUNT; }

bool is_countdown(TimerType t) { return t == TIMER_COUNTDOWN || t == TIMER_COUNTDOWN_PROP; }
bool is_prop(TimerType t) { return t == TIMER_STOPWATCH_PROP || t == TIMER_COUNTDOWN_PROP; }
bool standard_mode() { return Model.mixer_mode == MIXER_STANDARD; }

// Shows the lines that apply to the timer's type; the others are hidden, so not selectable.
void update_lines()
{
    timer_objs &o = gui();
    const TimerType type = Model.timer[o.timer].type;
    // The Reset button and the reset source share the line at y0 + 4, Start and "Set to" the one
    // at y0 + 6. These flags keep each pair apart: resetsw excludes perm, and a count-down is not
    // permanent.
    const bool perm = type == TIMER_PERMANENT;
    const bool resetsw = !perm && !standard_mode();
    const bool start = is_countdown(type);
    GUI_SetHidden(&o.reset_label.header, !perm);
    GUI_SetHidden(&o.reset.header, !perm);
    GUI_SetHidden(&o.resetsw_label.header, !resetsw);
    GUI_SetHidden(&o.resetsrc.header, !resetsw);
    GUI_SetHidden(&o.start_label.header, !start);
    GUI_SetHidden(&o.start.header, !start);
    GUI_SetHidden(&o.setto.header, !perm);
    // The label stays visible, but its text changes between "Control" and "Switch" with the type,
    // so it needs its own redraw.
    _GUI_Redraw(&o.switch_label.header);
}

const char *name_cb(guiObject_t *, const void *data) { return TIMER_Name(state().text[0], timer_of(data)); }

const char *type_cb(guiObject_t *, int dir, void *data)
{
    // Indexed by the TimerType value, so the order must follow the enum.
    static const char *const names[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent"};
    const unsigned i = timer_of(data);
    Timer &t = Model.timer[i];
    // A stored type out of range is shown as the first one and stays in the model until the user
    // steps. Stepping wraps: with five types, left from 0 gives (0 + 4) % 5 = 4.
    int type = t.type < TIMER_LAST ? (int)t.type : 0;
    if (dir > 0)
        type = (type + 1) % TIMER_LAST;
    else if (dir < 0)
        type = (type + TIMER_LAST - 1) % TIMER_LAST;
    // The type is stored before update_lines runs, which reads it back from the model. A plain
    // draw has dir 0 and changes nothing.
    if (dir && type != (int)t.type) {
        t.type = (TimerType)type;
        TIMER_Reset(i);
        update_lines();
    }
    return names[type];
}

const char *switch_label_cb(guiObject_t *, const void *data)
{
    return is_prop(Model.timer[timer_of(data)].type) ? "Control" : "Switch";
}

// In the standard mode only the throttle channel can run a timer.
u8 step_standard(u8 src, int dir)
{
    const u8 throttle = (u8)(SRC_FIRST_CHANNEL + mapped_std_channels.throttle);
    if (dir > 0)
        return throttle;
    if (dir < 0)
        return 0;
    // No step: an inverted throttle source keeps its inversion, as the bare number is compared but
    // src itself is returned. Any other source becomes 0, which means none.
    return SRC_NUM(src) == throttle ? src : 0;
}

u8 &source_field(const void *data, bool reset_source)
{
    Timer &t = Model.timer[timer_of(data)];
    return reset_source ? t.resetsrc : t.src;
}

const char *source_text(guiObject_t *, int dir, void *data, bool reset_source)
{
    const unsigned i = timer_of(data);
    u8 &src = source_field(data, reset_source);
    u8 changed = 0;
    if (standard_mode() && !reset_source) {
        const u8 v = step_standard(src, dir);
        // A draw with dir 0 can change the model too: in the standard mode a source other than the
        // throttle turns into 0 here, and the timer is reset.
        changed = v != src;
        src = v;
    } else {
        src = INPUT_SelectSource(src, dir, &changed);
    }
    if (changed)
        TIMER_Reset(i);
    // Both sources can be on screen together, so each has its own text buffer: 1 for the switch, 2
    // for the reset switch.
    return INPUT_SourceName(state().text[reset_source ? 2 : 1], src);
}

const char *src_cb(guiObject_t *obj, int dir, void *data) { return source_text(obj, dir, data, false); }
const char *resetsrc_cb(guiObject_t *obj, int dir, void *data) { return source_text(obj, dir, data, true); }

void toggle_inversion(guiObject_t *obj, void *data, bool reset_source)
{
    u8 &src = source_field(data, reset_source);
    // Without a source there is nothing to invert; setting the bit would leave a nonzero byte that
    // names no source.
    if (SRC_NUM(src) == 0)
        return;
    src ^= SRC_INVERT;
    TIMER_Reset(timer_of(data));
    _GUI_Redraw(obj);
}

void src_press_cb(guiObject_t *obj, void *data) { toggle_inversion(obj, data, false); }
void resetsrc_press_cb(guiObject_t *obj, void *data) { toggle_inversion(obj, data, true); }

const char *source_input(guiObject_t *, int source, void *data, bool reset_source)
{
    const unsigned i = timer_of(data);
    u8 &src = source_field(data, reset_source);
    if (standard_mode() && !reset_source)
        return INPUT_SourceName(state().text[1], src);  // sticks do not choose here
    u8 changed = 0;
    // An input number outside 1 to NUM_TX_INPUTS leaves the source as it is, and the current name
    // is still returned for the widget to show.
    if (source > 0 && source <= NUM_TX_INPUTS)
        src = INPUT_SelectInput(src, (u8)source, &changed);
    if (changed)
        TIMER_Reset(i);
    return INPUT_SourceName(state().text[reset_source ? 2 : 1], src);
}

const char *src_input_cb(guiObject_t *obj, int source, int, void *data) { return source_input(obj, source, data, false); }
const char *resetsrc_input_cb(guiObject_t *obj, int source, int, void *data)
{
    return source_input(obj, source, data, true);
}

const char *reset_text_cb(guiObject_t *, const void *data)
{
    // Buffer 3 also serves start_cb. The two do not clash, as the Reset button shows for a
    // permanent timer and Start for a count-down.
    const unsigned i = timer_of(data);
    return TIMER_SetString(state().text[3], TIMER_GetValue(i));
}

void reset_press_cb(guiObject_t *obj, const void *data) { PAGE_ShowResetPermTimerDialog(obj, (void *)data); }

const char *start_cb(guiObject_t *, int dir, void *data)
{
    const unsigned i = timer_of(data);
    Timer &t = Model.timer[i];
    u8 changed = 0;
    t.timer = (u16)GUI_TextSelectHelper(t.timer, 0, START_MAX, dir, 5, 30, &changed);
    if (changed)
        TIMER_Reset(i);
    // The model keeps the start in seconds, while TIMER_SetString takes milliseconds: 90 becomes
    // 90000, and START_MAX becomes 5,940,000, which fits an s32.
    return TIMER_SetString(state().text[3], (s32)t.timer * 1000);
}

const char *setto_text_cb(guiObject_t *, const void *) { return "Set to"; }
void setto_press_cb(guiObject_t *, const void *data) { PAGE_PushByID(PAGEID_SETTIMER, (int)timer_of(data)); }

int row_cb(int absrow, int relrow, int y, void *)
{
    // There is one set of widgets, so just relative row 0 is built; a block is as high as the
    // list, so one timer fills it.
    if (relrow != 0 || absrow < 0 || absrow >= TIMER_COUNT)
        return 0;
    timer_objs &o = gui();
    // Must be set before update_lines, which looks up the type through it; PAGE_TimerEvent uses it
    // too.
    o.timer = (u8)absrow;
    void *data = (void *)(uintptr_t)absrow;
    const u16 y0 = (u16)y;
    GUI_CreateLabelBox(&o.name, LABEL_X, y0, LABEL_W, 2, &DEFAULT_FONT, name_cb, nullptr, data);
    GUI_CreateTextSelectPlate(&o.type, SELECT_X, y0, SELECT_W, 2, &DEFAULT_FONT, nullptr, type_cb, data);
    GUI_CreateLabelBox(&o.switch_label, LABEL_X, (u16)(y0 + 2), LABEL_W, 2, &DEFAULT_FONT, switch_label_cb, nullptr,
                       data);
    GUI_CreateTextSourcePlate(&o.src, SELECT_X, (u16)(y0 + 2), SELECT_W, 2, &DEFAULT_FONT, src_press_cb, src_cb,
                              src_input_cb, data);
    GUI_CreateLabelBox(&o.reset_label, LABEL_X, (u16)(y0 + 4), LABEL_W, 2, &DEFAULT_FONT, nullptr, nullptr, "Reset");
    GUI_CreateButtonPlateText(&o.reset, BUTTON_X, (u16)(y0 + 4), BUTTON_W, 2, &DEFAULT_FONT, reset_text_cb, 0xFFFF,
                              reset_press_cb, data);
    GUI_CreateLabelBox(&o.resetsw_label, LABEL_X, (u16)(y0 + 4), LABEL_W, 2, &DEFAULT_FONT, nullptr, nullptr,
                       "Reset sw");
    GUI_CreateTextSourcePlate(&o.resetsrc, SELECT_X, (u16)(y0 + 4), SELECT_W, 2, &DEFAULT_FONT, resetsrc_press_cb,
                              resetsrc_cb, resetsrc_input_cb, data);
    GUI_CreateLabelBox(&o.start_label, LABEL_X, (u16)(y0 + 6), LABEL_W, 2, &DEFAULT_FONT, nullptr, nullptr, "Start");
    GUI_CreateTextSelectPlate(&o.start, SELECT_X, (u16)(y0 + 6), SELECT_W, 2, &DEFAULT_FONT, nullptr, start_cb, data);
    GUI_CreateButtonPlateText(&o.setto, BUTTON_X, (u16)(y0 + 6), BUTTON_W, 2, &DEFAULT_FONT, setto_text_cb, 0xFFFF,
                              setto_press_cb, data);
    // The lines are all created first, overlapping pairs included, and then those that do not
    // apply are hidden. A later change of type needs no rebuild.
    update_lines();
    // Remembers the second now on screen, so that PAGE_TimerEvent redraws at the next change.
    state().shown[absrow] = TIMER_GetValue((unsigned)absrow) / 1000;
    return 1;
}

// ---- set permanent timer ----

permtimer_page &pt_state() { return PAGE_State<permtimer_page>(); }
settimer_objs &pt_gui() { return PAGE_Objs<settimer_objs>(); }

u32 entered_ms(const permanent_timer &t)
{
    // 1 h 2 min 3 s gives 3,600,000 + 120,000 + 3,000 = 3,723,000. The largest entry, 99:59:59, is
    // 359,999,000 and stays under PERMANENT_MAX.
    return (u32)t.hour * 3600000u + (u32)t.minute * 60000u + (u32)t.second * 1000u;
}

const char *oldvalue_cb(guiObject_t *, const void *) { return TIMER_SetString(pt_state().text[0], (s32)pt_state().t.oldvalue); }
const char *entered_cb(guiObject_t *, const void *)
{
    return TIMER_SetString(pt_state().text[1], (s32)entered_ms(pt_state().t));
}
const char *newvalue_cb(guiObject_t *, const void *) { return TIMER_SetString(pt_state().text[2], (s32)pt_state().t.newvalue); }

const char *unit_cb(guiObject_t *, int dir, void *)
{
    permanent_timer &t = pt_state().t;
    u8 changed = 0;
    t.hms = GUI_TextSelectHelper(t.hms, TIMER_SECOND, TIMER_HOUR, dir, 1, 1, &changed);
    // The unit decides which field amount_cb shows, so the amount has to be drawn again.
    if (changed)
        _GUI_Redraw(&pt_gui().amount.header);
    return t.hms == TIMER_SECOND ? "Second" : t.hms == TIMER_MINUTE ? "Minute" : "Hour";
}

const char *amount_cb(guiObject_t *, int dir, void *)
{
    permanent_timer &t = pt_state().t;
    // Each unit has its own field, which keeps its value when the unit changes, so 2 hours 30
    // minutes is entered in two passes.
    u8 *field = t.hms == TIMER_SECOND ? &t.second : t.hms == TIMER_MINUTE ? &t.minute : &t.hour;
    const int max = t.hms == TIMER_HOUR ? 99 : 59;
    u8 changed = 0;
    *field = (u8)GUI_TextSelectHelper(*field, 0, max, dir, 1, 10, &changed);
    // The new value label is left alone here; its number changes when addset_press_cb runs.
    if (changed)
        _GUI_Redraw(&pt_gui().entered.header);
    tfp_snprintf(pt_state().text[3], (int)sizeof(pt_state().text[3]), "%d", *field);
    return pt_state().text[3];
}

const char *addset_cb(guiObject_t *, int dir, void *)
{
    permanent_timer &t = pt_state().t;
    t.addset = GUI_TextSelectHelper(t.addset, TIMER_SET, TIMER_ADD, dir, 1, 1, nullptr);
    return t.addset == TIMER_SET ? "Set" : "Add";
}

void addset_press_cb(guiObject_t *, void *)
{
    permanent_timer &t = pt_state().t;
    // Held in 64 bits, so that adding oldvalue cannot wrap before the limit is checked.
    u64 v = entered_ms(t);
    // The sum starts from the value read on entry, not from newvalue, so pressing "Add" twice adds
    // the entered time once.
    if (t.addset == TIMER_ADD)
        v += t.oldvalue;
    // A total above the limit becomes 0: 359,000,000 + 3,600,000 = 362,600,000 is over, while
    // exactly 360,000,000 is kept.
    t.newvalue = v > (u64)PERMANENT_MAX ? 0 : (u32)v;
    // Marks that a value was chosen; without it PAGE_SetTimerExit leaves the timer untouched.
    pt_state().applied = 1;
    _GUI_Redraw(&pt_gui().newvalue.header);
}

}  // namespace

void PAGE_TimerInit(int)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // Cleared before the scrollable is created, because row_cb stores the shown seconds in this
    // memory.
    memset(&state(), 0, sizeof(timer_page));
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TIMER));
    GUI_CreateScrollable(&gui().scrollable, 0, 2, 66, 24, BLOCK_H, TIMER_COUNT, row_cb, nullptr, nullptr, nullptr);
    PAGE_SetScrollable(&gui().scrollable, &timer_pos);
}

void PAGE_TimerEvent()
{
    // A running permanent timer's total moves on: show it by the second.
    timer_objs &o = gui();
    if (o.timer >= TIMER_COUNT || Model.timer[o.timer].type != TIMER_PERMANENT)
        return;
    // Whole seconds are compared: 61,200 and 61,900 ms both give 61 and cause no redraw, while
    // 62,000 gives 62 and does.
    const s32 shown = TIMER_GetValue(o.timer) / 1000;
    if (shown != state().shown[o.timer]) {
        state().shown[o.timer] = shown;
        _GUI_Redraw(&o.reset.header);
    }
}

void PAGE_SetTimerInit(int page)
{
    permtimer_page &s = pt_state();
    settimer_objs &o = pt_gui();
    // Also clears applied and the three entry fields, so the entered time starts at zero.
    memset(&s, 0, sizeof(s));
    s.t.index = (u8)(page >= 0 && page < TIMER_COUNT ? page : 0);
    // Both start equal, so the new value label shows the total read on entry until the user
    // presses "Set" or "Add".
    s.t.oldvalue = s.t.newvalue = (u32)TIMER_GetValue(s.t.index);
    s.t.hms = TIMER_HOUR;
    s.t.addset = TIMER_ADD;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // The title is drawn from its text at every redraw: it lives in the page's own memory.
    tfp_snprintf(s.title, (int)sizeof(s.title), "%s %d", PAGE_GetName(PAGEID_SETTIMER), s.t.index + 1);
    PAGE_ShowHeader(s.title);
    GUI_CreateLabelBox(&o.oldvalue, 28, 2, 20, 2, &DEFAULT_FONT, oldvalue_cb, nullptr, nullptr);
    GUI_CreateTextSelectPlate(&o.unit, 2, 4, 14, 2, &DEFAULT_FONT, nullptr, unit_cb, nullptr);
    GUI_CreateTextSelectPlate(&o.amount, 28, 4, 10, 2, &DEFAULT_FONT, nullptr, amount_cb, nullptr);
    GUI_CreateLabelBox(&o.entered, 28, 6, 20, 2, &DEFAULT_FONT, entered_cb, nullptr, nullptr);
    GUI_CreateTextSelectPlate(&o.addset, 2, 6, 14, 2, &DEFAULT_FONT, addset_press_cb, addset_cb, nullptr);
    GUI_CreateLabelBox(&o.newvalue, 28, 8, 20, 2, &DEFAULT_FONT, newvalue_cb, nullptr, nullptr);
    GUI_Select1stSelectableObj();
}

void PAGE_SetTimerExit()
{
    const permanent_timer &t = pt_state().t;
    if (t.index >= TIMER_COUNT || Model.timer[t.index].type != TIMER_PERMANENT)
        return;
    // Nothing entered: a running timer keeps the time it counted while the page was open.
    if (!pt_state().applied)
        return;
    // The timer's value and the model's copy are written together so that they agree. The cast
    // loses nothing, as an applied newvalue is at most PERMANENT_MAX.
    TIMER_SetValue(t.index, (s32)t.newvalue);
    Model.timer[t.index].val = t.newvalue;
}
