// "Transmitter config": stick mode and calibration, buzzer and vibration, alarms, display
// and dimmer, timer alerts and telemetry units. Every change takes effect at once.
#include "pages/text/tx_config_page.h"

#include "config/display.h"
#include "music.h"
#include "pages/text/pages.h"
#include "timer.h"

#include <cstring>

namespace {

// Builds a scrolling list whose rows edit fields of the global Transmitter. PAGE_TxConfigureInit
// clears the page state and creates the list; row_cb then fills one widget slot per row with a
// label and either a text select or the calibration button. The selects share value_cb, which gets
// the item number as its data, steps the field by dir and returns the text to show. The order of
// the items ties this together: it is the row number, the index into the labels and the key to the
// section titles.
enum TxConfigItem {
    ITEM_MODE = 0,
    ITEM_STICKS,
    ITEM_BUZZ,
    ITEM_HAPTIC,
    ITEM_PWR_ALARM,
    ITEM_BATT,
    ITEM_ALARM_INTV,
    ITEM_PWRDN_ALARM,
    ITEM_BACKLIGHT,
    ITEM_CONTRAST,
    ITEM_DIMTIME,
    ITEM_DIMVAL,
    ITEM_PREALERT,
    ITEM_PREALERT_IVAL,
    ITEM_TIMEUP,
    ITEM_TELEMTEMP,
    ITEM_TELEMLEN,
    ITEM_LAST,
};

constexpr int MIN_BATTERY_ALARM = 3300;
constexpr int MAX_BATTERY_ALARM = 12000;
constexpr int MIN_BATTERY_ALARM_STEP = 10;
constexpr u16 LABEL_W = 28;  // characters are two units wide: ends before the cell of the arrow at x 31

// Kept outside the page state, which is cleared on entry, so the scroll position outlasts it.
u16 list_pos;

tx_configure_page &cp() { return PAGE_State<tx_configure_page>(); }
union tx_configure_obj &gui() { return PAGE_Objs<union tx_configure_obj>(); }

// A title here also doubles the row's height through size_cb and moves its label down in row_cb,
// so a new section needs only a new case.
const char *section_title(int item)
{
    switch (item) {
    case ITEM_MODE: return "Generic settings";
    case ITEM_BUZZ: return "Buzz settings";
    case ITEM_BACKLIGHT: return "LCD settings";
    case ITEM_PREALERT: return "Timer settings";
    case ITEM_TELEMTEMP: return "Telemetry settings";
    default: return nullptr;
    }
}

// Must follow the order of TxConfigItem, since row_cb indexes it by row. The longest label has 14
// characters, 28 units, and just fills LABEL_W.
const char *const item_labels[ITEM_LAST] = {
    "Stick mode",  "Sticks",      "Buzz volume",  "Vibration",     "PwrOn alarm",  "Batt alarm",
    "Alarm intvl", "PwrDn alert", "Backlight",    "Contrast",      "Dimmer time",  "Dimmer target",
    "Prealert time", "Prealert intvl", "Timeup intvl", "Temperature", "Length",
};

// The text sits in the page's one buffer and holds only until the next value is formatted.
const char *text_num(int v)
{
    tfp_snprintf(cp().text, sizeof(cp().text), "%d", v);
    return cp().text;
}

const char *off_or_num(int v) { return v ? text_num(v) : "Off"; }
const char *off_or_time(u32 ms) { return ms ? TIMER_SetString(cp().text, (s32)ms) : "Off"; }

// A level 0..10 stepped by 1; returns whether it changed.
bool step_level(u8 &field, int dir)
{
    u8 changed = 0;
    const int v = GUI_TextSelectHelper(field <= 10 ? field : 10, 0, 10, dir, 1, 1, &changed);
    if (changed)
        field = (u8)v;
    return changed;
}

// A time kept in ms and stepped in seconds; only a change is stored.
template <class T> void step_seconds(T &field_ms, int max_s, int small, int large, int dir)
{
    u8 changed = 0;
    // Whole seconds: 7500 ms enters as 7, and more than max_s enters as max_s. Without the test on
    // changed below, showing the value would already cut the stored time.
    const int s = (int)(field_ms / 1000);
    const int v = GUI_TextSelectHelper(s > max_s ? max_s : s, 0, max_s, dir, small, large, &changed);
    if (changed)
        field_ms = (T)(v * 1000);
}

guiTextSelect_t *dimval_select();

// data carries the item number that row_cb cast to a pointer. With dir 0 there is no step and only
// the text is wanted.
const char *value_cb(guiObject_t *, int dir, void *data)
{
    struct Transmitter &t = Transmitter;
    u8 changed = 0;
    switch ((int)(uintptr_t)data) {
    case ITEM_MODE: {
        // A mode outside MODE_1 to MODE_4 is shown as MODE_2, but the stored one stays until a
        // step changes it.
        const int m = GUI_TextSelectHelper(t.mode >= MODE_1 && t.mode <= MODE_4 ? (int)t.mode : (int)MODE_2, MODE_1,
                                           MODE_4, dir, 1, 1, &changed);
        if (changed)
            t.mode = (Mode)m;  // the next mixer pass reads the sticks through it
        tfp_snprintf(cp().text, sizeof(cp().text), "Mode %d", m);
        return cp().text;
    }
    case ITEM_BUZZ:
        if (step_level(t.volume, dir))
            MUSIC_Play(MUSIC_VOLUME);
        return off_or_num(t.volume);
    case ITEM_HAPTIC:
        t.vibration_state = (u8)GUI_TextSelectHelper(t.vibration_state ? 1 : 0, 0, 1, dir, 1, 1, nullptr);
        return t.vibration_state ? "On" : "Off";
    case ITEM_PWR_ALARM:
        // The result is stored on every call, not only on a change, so a value above 60 is
        // replaced as soon as the row's text is asked for.
        t.power_alarm = (u8)GUI_TextSelectHelper(t.power_alarm <= 60 ? t.power_alarm : 60, 0, 60, dir, 1, 5, nullptr);
        if (!t.power_alarm)
            return "Off";
        tfp_snprintf(cp().text, sizeof(cp().text), "%2dmn", t.power_alarm);
        return cp().text;
    case ITEM_BATT: {
        int mv = t.batt_alarm < MIN_BATTERY_ALARM ? MIN_BATTERY_ALARM
                 : t.batt_alarm > MAX_BATTERY_ALARM ? MAX_BATTERY_ALARM
                                                    : t.batt_alarm;
        mv = GUI_TextSelectHelper(mv, MIN_BATTERY_ALARM, MAX_BATTERY_ALARM, dir, MIN_BATTERY_ALARM_STEP, 500,
                                  &changed);
        if (changed)
            t.batt_alarm = (u16)mv;
        // 11100 mV gives 11 and 100 / 10 = 10, shown as 11.10V. The step of 10 mV is the smallest
        // that two decimals can show.
        tfp_snprintf(cp().text, sizeof(cp().text), "%2d.%02dV", mv / 1000, (mv % 1000) / 10);
        return cp().text;
    }
    case ITEM_ALARM_INTV: {
        const int s = GUI_TextSelectHelper(t.batt_warning_interval <= 60 ? t.batt_warning_interval : 60, 0, 60, dir,
                                           5, 30, &changed);
        if (changed)
            t.batt_warning_interval = (u16)s;
        // This field is stored in seconds, unlike the dimmer and timer fields, hence the factor
        // for a formatter that takes milliseconds.
        return off_or_time((u32)s * 1000);
    }
    case ITEM_PWRDN_ALARM:
        t.music_shutdown = (u8)GUI_TextSelectHelper(t.music_shutdown ? 1 : 0, 0, 1, dir, 1, 1, nullptr);
        return t.music_shutdown ? "On" : "Off";
    case ITEM_BACKLIGHT:
        if (step_level(t.backlight, dir))
            BACKLIGHT_Brightness(t.backlight);
        return off_or_num(t.backlight);
    case ITEM_CONTRAST:
        if (step_level(t.contrast, dir))
            LCD_Contrast(t.contrast);
        return off_or_num(t.contrast);
    case ITEM_DIMTIME:
        step_seconds(t.auto_dimmer.timer, 120, 5, 10, dir);
        // The dimmer target can be edited only while the dimmer time is not 0. If its row is out
        // of view there is no widget to update; row_cb applies the same rule when it builds the
        // row.
        if (guiTextSelect_t *dim = dimval_select())
            GUI_TextSelectEnable(dim, t.auto_dimmer.timer != 0);
        return off_or_time(t.auto_dimmer.timer);
    case ITEM_DIMVAL:
        step_level(t.auto_dimmer.backlight_dim_value, dir);
        return off_or_num(t.auto_dimmer.backlight_dim_value);
    case ITEM_PREALERT:
        step_seconds(t.countdown_timer_settings.prealert_time, 60, 5, 10, dir);
        return off_or_time(t.countdown_timer_settings.prealert_time);
    case ITEM_PREALERT_IVAL:
        step_seconds(t.countdown_timer_settings.prealert_interval, 60, 1, 5, dir);
        return off_or_num(t.countdown_timer_settings.prealert_interval / 1000);
    case ITEM_TIMEUP:
        step_seconds(t.countdown_timer_settings.timeup_interval, 60, 1, 5, dir);
        return off_or_num(t.countdown_timer_settings.timeup_interval / 1000);
    case ITEM_TELEMTEMP:
        // A positive step sets the bit, a negative one clears it and 0 leaves it. The mask keeps
        // the other bits of telem, which also holds the length unit.
        if (dir)
            t.telem = (u8)((t.telem & ~TELEMUNIT_FAREN) | (dir > 0 ? TELEMUNIT_FAREN : 0));
        return (t.telem & TELEMUNIT_FAREN) ? "Fahren" : "Celsius";
    default:
        if (dir)
            t.telem = (u8)((t.telem & ~TELEMUNIT_FEET) | (dir > 0 ? TELEMUNIT_FEET : 0));
        return (t.telem & TELEMUNIT_FEET) ? "Foot" : "Meter";
    }
}

void calibrate_cb(guiObject_t *, const void *)
{
    // Both fields are set before the push because the calibration works from this same page state.
    cp().calibrate = CALIB_STICK;
    cp().state = CALI_CENTER;
    PAGE_PushByID(PAGEID_CALIB, 0);
}

bool starts_section(int item) { return section_title(item) != nullptr; }

int size_cb(int absrow, void *) { return starts_section(absrow) ? 2 : 1; }

// Which visible slot holds item; -1 when it is not shown.
int slot_of(int item)
{
    // With row 5 at the top, the dimmer target, item 11, is in slot 6. The last test below keeps
    // the result inside the row array.
    const int rel = item - GUI_ScrollableCurrentRow(&gui().list.scrollable);
    return rel >= 0 && rel < GUI_ScrollableVisibleRows(&gui().list.scrollable) && rel < TXCFG_ROWS_VISIBLE ? rel : -1;
}

// Null while the row is out of view: its slot may then hold another item, and using it would
// enable or disable the wrong widget.
guiTextSelect_t *dimval_select()
{
    const int slot = slot_of(ITEM_DIMVAL);
    return slot < 0 ? nullptr : &gui().list.row[slot].value.select;
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= TXCFG_ROWS_VISIBLE || absrow < 0 || absrow >= ITEM_LAST)
        return 0;
    txcfg_row &row = gui().list.row[relrow];
    u16 yy = (u16)y;
    if (const char *title = section_title(absrow)) {
        // Static because the label is handed its address. It is refilled from labelDesc each time,
        // so only the style differs.
        static struct LabelDesc section;
        section = labelDesc;
        section.style = LABEL_UNDERLINE;
        GUI_CreateLabelBox(&row.title, 4, yy, 62, 2, &section, nullptr, nullptr, title);
        yy = (u16)(yy + 2);
    }
    GUI_CreateLabelBox(&row.label, 2, yy, LABEL_W, 2, &DEFAULT_FONT, nullptr, nullptr, item_labels[absrow]);
    if (absrow == ITEM_STICKS) {
        GUI_CreateButtonPlateText(&row.value.button, 32, yy, 24, 2, &DEFAULT_FONT, nullptr, 0xFFFF, calibrate_cb,
                                  "Calibrate");
    } else {
        GUI_CreateTextSelectPlate(&row.value.select, 32, yy, 24, 2, &DEFAULT_FONT, nullptr, value_cb,
                                  (void *)(uintptr_t)absrow);
        if (absrow == ITEM_DIMVAL)
            GUI_TextSelectEnable(&row.value.select, Transmitter.auto_dimmer.timer != 0);
    }
    return 1;
}

}  // namespace

void PAGE_TxConfigureInit(int page)
{
    (void)page;
    tx_configure_page &s = cp();
    memset(&s, 0, sizeof(s));
    s.calibrate = CALIB_NONE;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Configure");
    // A height of 24 with rows of 2 gives 12 slots, matching TXCFG_ROWS_VISIBLE; row_cb refuses
    // slots beyond that.
    GUI_CreateScrollable(&gui().list.scrollable, 0, 2, 66, 24, 2, ITEM_LAST, row_cb, nullptr, size_cb, nullptr);
    PAGE_SetScrollable(&gui().list.scrollable, &list_pos);
}
