// Telemetry configuration: the model's six alarms, one row each, with the value watched,
// the comparison and the threshold in the value's own units.
#include "pages/text/monitor_pages.h"
#include "pages/text/pages.h"

#include "music.h"

#include <cstring>

namespace {

constexpr u16 MSG_X = 20;
constexpr u16 MSG_Y = 10;
// Seven characters between the brackets, for the longest short names ("Pbox.V1") and
// thresholds ("-16400'"); the name starts a unit early so its bracket clears the comparison's.
constexpr u16 TEXTSEL1_X = 5, TEXTSEL1_W = 16;
constexpr u16 TEXTSEL2_X = 24, TEXTSEL2_W = 8;
constexpr u16 TEXTSEL3_X = 36, TEXTSEL3_W = 16;

u16 current_selected;  // list position across visits

telemcfg_page &state() { return PAGE_State<telemcfg_page>(); }
telemcfg_obj &gui() { return PAGE_Objs<telemcfg_obj>(); }

unsigned alarm_of(const void *data) { return (unsigned)(uintptr_t)data % TELEM_ALARM_COUNT; }

// Steps the watched value id, passing over ids that cannot carry an alarm (their range is
// empty, as for the turbine status texts); at the top the search turns downwards.
u8 step_source(u8 id, int dir)
{
    const int n = TELEMETRY_GetNumTelemSrc();
    int v = GUI_TextSelectHelper(id <= n ? id : n, 0, n, dir, 1, 1, nullptr);
    int step = dir > 0 ? 1 : -1;
    for (int guard = 0; v != 0 && TELEMETRY_GetMaxValue(v) == 0 && guard < 2 * n + 2; guard++) {
        if (v >= n)
            step = -1;
        v += step;
    }
    return (u8)(v < 0 ? 0 : v);
}

const char *idx_cb(guiObject_t *, const void *data)
{
    tfp_snprintf(state().text, (int)sizeof(state().text), "%d", (int)alarm_of(data) + 1);
    return state().text;
}

const char *name_cb(guiObject_t *, int dir, void *data)
{
    const unsigned k = alarm_of(data);
    const u8 old = Model.telem_alarm[k];
    if (dir)
        Model.telem_alarm[k] = step_source(old, dir);
    if (Model.telem_alarm[k] != old) {
        guiScrollable_t *list = &gui().scrollable;
        const int rel = (int)k - GUI_ScrollableCurrentRow(list);
        if (rel >= 0 && rel < GUI_ScrollableVisibleRows(list))
            _GUI_Redraw(&gui().value[rel].header);
    }
    return TELEMETRY_ShortName(state().text, Model.telem_alarm[k]);
}

const char *gtlt_cb(guiObject_t *, int dir, void *data)
{
    const unsigned k = alarm_of(data);
    const u8 bit = (u8)(1u << k);
    const int old = (Model.telem_flags & bit) ? 1 : 0;
    const int v = GUI_TextSelectHelper(old, 0, 1, -dir, 1, 1, nullptr);
    if (v != old) {
        if (v)
            Model.telem_flags |= bit;
        else
            Model.telem_flags &= (u8)~bit;
        TELEMETRY_ResetAlarm((int)k);
    }
    return v ? "<=" : ">";
}

void gtlt_press_cb(guiObject_t *, void *data) { MUSIC_Play((enum Music)(MUSIC_TELEMALARM1 + alarm_of(data))); }

const char *value_cb(guiObject_t *, int dir, void *data)
{
    const unsigned k = alarm_of(data);
    const u8 id = Model.telem_alarm[k];
    if (id == 0)
        return "----";
    const s32 min = TELEMETRY_GetMinValue(id), max = TELEMETRY_GetMaxValue(id);
    const s32 v = Model.telem_alarm_val[k];
    int small = 1, large = 10;
    if (v > 1000 || (v == 1000 && dir > 0)) {
        small = 10;
        large = 100;
    }
    if (min >= 50) {
        small = 50;
        large = 500;
    } else if (max >= 10000 && (v > 10000 || (v == 10000 && dir > 0))) {
        small = 100;
        large = 1000;
    }
    // Only a step stores: showing a threshold must not round or clamp it.
    if (dir)
        Model.telem_alarm_val[k] = GUI_TextSelectHelper(v, min, max, dir, small, large, nullptr);
    return TELEMETRY_GetValueStrByValue(state().text, id, Model.telem_alarm_val[k]);
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (absrow < 0 || absrow >= TELEMCFG_ROWS || relrow < 0 || relrow >= TELEMCFG_ROWS)
        return 0;
    telemcfg_obj &o = gui();
    void *data = (void *)(uintptr_t)absrow;
    const u16 y0 = (u16)y;
    GUI_CreateLabelBox(&o.idx[relrow], 0, y0, 4, 2, &TINY_FONT, idx_cb, nullptr, data);
    GUI_CreateTextSelectPlate(&o.name[relrow], TEXTSEL1_X, y0, TEXTSEL1_W, 2, &DEFAULT_FONT, nullptr, name_cb, data);
    GUI_CreateTextSelectPlate(&o.gtlt[relrow], TEXTSEL2_X, y0, TEXTSEL2_W, 2, &TINY_FONT, gtlt_press_cb, gtlt_cb, data);
    GUI_CreateTextSelectPlate(&o.value[relrow], TEXTSEL3_X, y0, TEXTSEL3_W, 2, &DEFAULT_FONT, nullptr, value_cb,
                              data);
    return 3;
}

guiObject_t *getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= TELEMCFG_ROWS)
        return nullptr;
    telemcfg_obj &o = gui();
    switch (col % 3) {
    case 0: return &o.name[relrow].header;
    case 1: return &o.gtlt[relrow].header;
    default: return &o.value[relrow].header;
    }
}

}  // namespace

// Shown instead of a telemetry page when the protocol has none: the reason, kept in the
// page's own memory (the shared scratch buffer may be rewritten while it is shown).
void PAGE_ShowTelemetryMessage(guiLabel_t *label, char *msg, unsigned len)
{
    PAGE_TelemStateCheck(tempstring);
    strlcpy(msg, tempstring, len);
    GUI_CreateLabelBox(label, MSG_X, MSG_Y, 0, 0, &DEFAULT_FONT, nullptr, nullptr, msg);
}

void PAGE_TelemconfigInit(int)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    telemcfg_page &s = state();
    telemcfg_obj &o = gui();
    memset(&s, 0, sizeof(s));
    if (!PAGE_TelemStateCheck(tempstring)) {
        PAGE_ShowTelemetryMessage(&o.msg, s.msg, sizeof(s.msg));
        return;
    }
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMCFG));
    GUI_CreateScrollable(&o.scrollable, 0, 2, 66, 24, 2, TELEMCFG_ROWS, row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&o.scrollable, &current_selected);
}

void PAGE_TelemconfigEvent() {}
