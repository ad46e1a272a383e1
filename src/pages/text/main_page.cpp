// The main page, built from the model's layout and refreshed every 100 ms. Every field of
// the layout comes from a file, so types, positions, sources and icons are all bounded here.
#include "pages/text/main_page.h"

#include "config/display.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/text/main_config.h"
#include "pages/text/pages.h"
#include "pages/text/toggle_page.h"
#include "screen/lcd.h"
#include "target.h"
#include "telemetry.h"
#include "timer.h"

#include <cstring>

namespace {

// Turns the layout into widgets once and then redraws only what has changed. The index i of an
// element is shared by the layout, the widget slots in gui() and the cached state in mp().
// PAGE_MainInit clears the state and lets create_element fill the slots; PAGE_MainEvent then
// compares live values with the cached ones, stores the new value and asks for a redraw. The
// drawing callbacks read values from that cache, so it must be updated before the redraw.
// elem_source reduces sources that are out of range to 0. next_scan is the time of the next
// battery reading.
u32 next_scan;
// Shared by the box and battery callbacks, so a returned string lasts only until the next one is
// formatted.
char text[TELEM_STR_LEN];

constexpr u32 BATTERY_SCAN_MS = 2000;

main_page &mp() { return PAGE_State<main_page>(); }
mainpage_obj &gui() { return PAGE_Objs<mainpage_obj>(); }

const struct elem &layout(unsigned i) { return Model.pagecfg2.elem[i]; }

enum BoxKind { BOX_NONE, BOX_TIMER, BOX_TELEM, BOX_CHAN };

// Classifies by ascending limits, so timers, telemetry and channels must keep that order in the
// source numbering.
BoxKind box_kind(unsigned src)
{
    if (src == 0 || src > BOX_SRC_LAST)
        return BOX_NONE;
    if (src < BOX_SRC_FIRST_TELEM)
        return BOX_TIMER;
    if (src < BOX_SRC_FIRST_CHAN)
        return BOX_TELEM;
    return BOX_CHAN;
}

// The element's source where it selects something, else 0.
unsigned elem_source(unsigned i)
{
    const unsigned type = ELEM_TYPE(layout(i));
    const unsigned src = layout(i).src;
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX: return src <= BOX_SRC_LAST ? src : 0;
    case ELEM_BAR: return src <= BAR_SRC_LAST ? src : 0;
    case ELEM_VTRIM:
    case ELEM_HTRIM: return src <= TRIM_SRC_LAST ? src : 0;
    // toggle_icon indexes raw[] with this result, so the bound applies to the number SRC_NUM
    // yields, not to the stored byte.
    case ELEM_TOGGLE: return SRC_NUM(src) <= SRC_LAST ? SRC_NUM(src) : 0;
    default: return 0;
    }
}

// Takes a channel number counted from 1; 0 would ask the mixer for a channel below the first.
s32 channel_value(unsigned ch1, unsigned mask) { return MIXER_GetChannel(ch1 - 1, mask); }

s32 box_value(unsigned src)
{
    switch (box_kind(src)) {
    case BOX_TIMER: return TIMER_GetValue(src - BOX_SRC_FIRST_TIMER);
    case BOX_TELEM: return TELEMETRY_GetValue((int)(src - BOX_SRC_FIRST_TELEM + 1));
    case BOX_CHAN: return channel_value(src - BOX_SRC_FIRST_CHAN + 1, APPLY_SCALAR | APPLY_SAFETY);
    default: return 0;
    }
}

const struct LabelDesc &box_style(unsigned type, bool negative)
{
    if (type == ELEM_BIGBOX)
        return negative ? BIGBOXNEG_FONT : BIGBOX_FONT;
    return negative ? SMALLBOXNEG_FONT : SMALLBOX_FONT;
}

const char *box_text_cb(guiObject_t *, const void *data)
{
    const unsigned i = (unsigned)(uintptr_t)data;
    const unsigned src = elem_source(i);
    // Draws the cached value rather than a fresh one, so the text agrees with the style
    // refresh_box chose for it.
    const s32 v = mp().elem[i];
    switch (box_kind(src)) {
    case BOX_TIMER: return TIMER_SetString(text, v);
    case BOX_TELEM: return TELEMETRY_GetValueStrByValue(text, (int)(src - BOX_SRC_FIRST_TELEM + 1), v);
    // Channel values are in hundredths of a percent: 12550 is shown as "125%".
    case BOX_CHAN: tfp_snprintf(text, sizeof(text), "%3d%%", (int)(v / 100)); return text;
    default: return "";
    }
}

const char *name_cb(guiObject_t *, const void *) { return Model.name; }

const char *toggle_text_cb(guiObject_t *obj, const void *data)
{
    return TGLICO_font_cb(obj, (const void *)(uintptr_t)mp().icon[(uintptr_t)data]);
}

const char *battery_text_cb(guiObject_t *, const void *)
{
    const int mv = mp().battery;
    // A reading of 1 V or less is shown as no reading. Otherwise 7456 mV gives 7 and 456 / 10 =
    // 45, so " 7.45V", cut and not rounded.
    if (mv <= 1000)
        return "-.--V";
    tfp_snprintf(text, sizeof(text), "%2d.%02dV", mv / 1000, (mv % 1000) / 10);
    return text;
}

const char *txpower_text_cb(guiObject_t *, const void *)
{
    static const char *const names[TXPOWER_LAST] = {"100uW", "300uW", "1mW",   "3mW",
                                                    "10mW",  "30mW",  "100mW", "150mW"};
    return Model.tx_power < TXPOWER_LAST ? names[Model.tx_power] : "";
}

s32 bar_cb(void *data) { return mp().elem[(uintptr_t)data]; }

// The source must not be 0, because both branches count from 1; create_element and PAGE_MainEvent
// test it first. Trims are multiplied by 100 to share the bar's scale, so a trim of 50 becomes
// 5000, half of full scale.
s32 bar_value(unsigned i)
{
    const unsigned src = elem_source(i);
    if (ELEM_TYPE(layout(i)) == ELEM_BAR)
        return channel_value(src, APPLY_SAFETY);
    return *MIXER_GetTrim(src - 1) * 100;
}

// The icon the toggle element shows for the current switch state; 0 is no icon.
u8 toggle_icon(unsigned i)
{
    const unsigned src = elem_source(i);
    const u8 *extra = layout(i).extra;
    if (src == 0)
        return 0;
    u8 icon = 0;
    if (src >= INP_RUD_DR0 && src < INP_LAST) {
        // Only the switch's own positions: past them lie the next switch's inputs.
        int positions = INPUT_NumSwitchPos(src);
        // Between two and three positions are examined, whatever count is reported, which keeps j
        // within the three icons.
        positions = positions < 2 ? 2 : positions > 3 ? 3 : positions;
        for (int j = 0; j < positions && src + j < INP_LAST; j++) {
            // An active position without an icon is passed over, and if no other matches the
            // toggle is hidden.
            if (raw[src + j] > 0 && extra[j]) {
                icon = extra[j];
                break;
            }
        }
    } else {
        // Sources outside the switch range have two states: above zero shows the second icon,
        // otherwise the first.
        icon = raw[src] > 0 ? extra[1] : extra[0];
    }
    return icon < NUM_USER_CHARS ? icon : 0;
}

// A hidden toggle keeps its last icon in mp().icon, so the same icon coming back only needs to be
// unhidden. A different one is stored before the redraw because toggle_text_cb reads it from
// there.
void refresh_toggle(unsigned i)
{
    guiObject_t *obj = &gui().elem[i].label.header;
    const u8 icon = toggle_icon(i);
    if (!icon) {
        GUI_SetHidden(obj, 1);
        return;
    }
    const bool changed = icon != mp().icon[i];
    mp().icon[i] = icon;
    GUI_SetHidden(obj, 0);
    if (changed)
        _GUI_Redraw(obj);
}

void check_voltage()
{
    const u32 now = CLOCK_getms();
    // The signed difference keeps working when the millisecond counter wraps: with next_scan at
    // 100 and now at 0xFFFFFFF0 the result is -116, so the scan still waits.
    if ((s32)(now - next_scan) < 0)
        return;
    next_scan = now + BATTERY_SCAN_MS;
    unsigned v = PWR_ReadVoltage();
    // mp().battery is an s16, so larger readings are limited before they are stored.
    if (v > 32767)
        v = 32767;
    const bool alarm = v < Transmitter.batt_alarm;
    const int shown = mp().battery / 10, now10 = (int)v / 10;
    // Compares in steps of 10 mV and ignores a rise of one step, which stops the last digit
    // flickering. With 7.45 V shown, 7.46 V is ignored, while 7.47 V or 7.44 V is taken over.
    const bool changed = now10 != shown && now10 != shown + 1;
    if (changed)
        mp().battery = (s16)v;
    // Decided once per scan, so that every battery label of the layout shows the same.
    for (unsigned i = 0; i < LAYOUT_ELEMENT_COUNT && ELEM_USED(layout(i)); i++) {
        if (ELEM_TYPE(layout(i)) != ELEM_BATTERY || !mp().created[i])
            continue;
        guiLabel_t *label = &gui().elem[i].label;
        if (alarm) {
            // The descriptor is copied so that only the style changes and the label keeps its
            // font.
            struct LabelDesc d = label->desc;
            d.style = LABEL_INVERTED;
            GUI_SetLabelDesc(label, &d);
            mp().battery_alarm = 1;
            _GUI_Redraw(&label->header);
        }
        if (changed)
            _GUI_Redraw(&label->header);
    }
}

void refresh_box(unsigned i, unsigned type, unsigned src)
{
    guiLabel_t *label = &gui().elem[i].label;
    s32 &shown = mp().elem[i];
    const s32 v = box_value(src);
    switch (box_kind(src)) {
    case BOX_TIMER:
        // The sign is tested before the seconds, because integer division hides a crossing within
        // a second: 400 ms and -500 ms both give 0, yet need different styles.
        if ((v < 0) != (shown < 0)) {
            GUI_SetLabelDesc(label, &box_style(type, v < 0));
            shown = v;
            _GUI_Redraw(&label->header);
        } else if (v / 1000 != shown / 1000) {
            // The cache moves only when the whole second changes, so a running timer is redrawn
            // once a second and not on every refresh.
            shown = v;
            _GUI_Redraw(&label->header);
        }
        break;
    case BOX_TELEM: {
        const int id = (int)(src - BOX_SRC_FIRST_TELEM + 1);
        // An alarm on this value or telemetry that isn't up to date both select the negative
        // style. mp().negative remembers the style in use, so it is set once on entering and reset
        // on leaving.
        const bool stale = TELEMETRY_HasAlarm(id) || !TELEMETRY_IsUpdated(TELEM_ALL_UPDATED);
        if (stale) {
            if (!mp().negative[i])
                GUI_SetLabelDesc(label, &box_style(type, true));
            mp().negative[i] = 1;
            // A value in its alarm range keeps coming: show it, not the one before the alarm.
            if (v != shown) {
                shown = v;
                _GUI_Redraw(&label->header);
            }
        } else if (v != shown || mp().negative[i]) {
            // Leaving the negative style needs a redraw even when the value is unchanged.
            GUI_SetLabelDesc(label, &box_style(type, false));
            mp().negative[i] = 0;
            shown = v;
            _GUI_Redraw(&label->header);
        }
        break;
    }
    case BOX_CHAN:
        if (v != shown) {
            shown = v;
            _GUI_Redraw(&label->header);
        }
        break;
    default: break;
    }
}

// A short press of ENTER opens the menu, RIGHT starts or stops all timers and LEFT resets them
// all. Other events, long presses and releases of those keys included, go to the trims.
unsigned action_cb(u32 buttons, unsigned flags, void *data)
{
    const bool pressed = (flags & BUTTON_PRESS) && !(flags & BUTTON_LONGPRESS);
    if (pressed && (buttons & CHAN_ButtonMask(BUT_ENTER))) {
        PAGE_PushByID(PAGEID_MENU, 0);
    } else if (pressed && (buttons & CHAN_ButtonMask(BUT_RIGHT))) {
        for (unsigned t = 0; t < TIMER_COUNT; t++)
            TIMER_StartStop(t);
    } else if (pressed && (buttons & CHAN_ButtonMask(BUT_LEFT))) {
        for (unsigned t = 0; t < TIMER_COUNT; t++)
            TIMER_Reset(t);
    } else {
        MIXER_UpdateTrim(buttons, flags, data);
    }
    return 1;
}

// Returning early leaves created[i] at 0, and the refresh loops then skip the slot, whose widget
// was never made. A new path that creates a widget must reach the last line.
void create_element(unsigned i)
{
    const struct elem &e = layout(i);
    const unsigned type = ELEM_TYPE(e);
    const unsigned src = elem_source(i);
    u16 x, y, w, h;
    if (!GetWidgetLoc(&e, &x, &y, &w, &h))
        return;
    // Must come before the cuts below: an origin past the edge would make the unsigned subtraction
    // wrap to a huge size. An element that starts 3 units before the right edge and is 8 wide is
    // cut to 3.
    if (x >= LCD_UNITS_X || y >= LCD_UNITS_Y)
        return;
    // Off-screen parts are cut so that nothing is drawn outside the screen.
    if (x + w > LCD_UNITS_X)
        w = (u16)(LCD_UNITS_X - x);
    if (y + h > LCD_UNITS_Y)
        h = (u16)(LCD_UNITS_Y - y);
    mainpage_elem &slot = gui().elem[i];
    const void *data = (const void *)(uintptr_t)i;
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX: {
        // Without a source no label is made, so a source chosen later in the editor appears when
        // the page is next initialized.
        if (!src)
            return;
        const s32 v = box_value(src);
        mp().elem[i] = v;
        // Only timers can start in the negative style. Telemetry starts in the normal one,
        // matching the cleared negative flag, and refresh_box corrects it.
        const bool negative = box_kind(src) == BOX_TIMER && v < 0;
        GUI_CreateLabelBox(&slot.label, x, y, w, h, &box_style(type, negative), box_text_cb, nullptr, data);
        break;
    }
    case ELEM_TOGGLE:
        // A toggle is left out if its 2 by 2 box doesn't fit, instead of being cut like the
        // others.
        if (x + 2 > LCD_UNITS_X || y + 2 > LCD_UNITS_Y)
            return;
        // A provisional icon; refresh_toggle replaces or hides it according to the switch at the
        // next refresh.
        mp().icon[i] = layout(i).extra[0] < NUM_USER_CHARS ? layout(i).extra[0] : 0;
        GUI_CreateLabelBox(&slot.label, x, y, 2, 2, &DEFAULT_FONT, toggle_text_cb, nullptr, data);
        break;
    case ELEM_BAR:
    case ELEM_VTRIM:
    case ELEM_HTRIM: {
        if (!src)
            return;
        mp().elem[i] = bar_value(i);
        const enum BarGraphDirection dir =
            type == ELEM_BAR ? BAR_VERTICAL : type == ELEM_VTRIM ? TRIM_VERTICAL : TRIM_INVHORIZONTAL;
        // The limits match the units of bar_value, where 10000 is 100%.
        GUI_CreateBarGraph(&slot.bar, x, y, w, h, -10000, 10000, dir, bar_cb, (void *)(uintptr_t)i);
        break;
    }
    case ELEM_MODELICO:
        GUI_CreateImageOffset(&slot.image, x, y, w, h, 0, 0, CONFIG_GetCurrentIcon(), nullptr, nullptr);
        break;
    case ELEM_BATTERY:
        GUI_CreateLabelBox(&slot.label, x, y, w, h, &MICRO_FONT, battery_text_cb, nullptr, data);
        break;
    case ELEM_TXPOWER:
        GUI_CreateLabelBox(&slot.label, x, y, w, h, &MICRO_FONT, txpower_text_cb, nullptr, data);
        break;
    default: return;
    }
    mp().created[i] = 1;
}

}  // namespace

// Treats both box sizes as one kind and both trim directions as another. The editor groups and
// numbers its rows by this, and MAINPAGE_FindNextElem searches by it.
unsigned MAINPAGE_ElemKind(unsigned type)
{
    if (type == ELEM_BIGBOX)
        return ELEM_SMALLBOX;
    if (type == ELEM_HTRIM)
        return ELEM_VTRIM;
    return type;
}

void GetElementSize(unsigned type, u16 *w, u16 *h)
{
    // Indexed by element type, so the rows must follow the order of the ELEM_ values.
    static const u8 sizes[ELEM_LAST][2] = {
        {BOX_W, SMALLBOX_H},      {BOX_W, BIGBOX_H},        {TOGGLE_W, TOGGLE_H},
        {GRAPH_W, GRAPH_H},       {VTRIM_W, VTRIM_H},       {HTRIM_W, HTRIM_H},
        {MODEL_ICO_W, MODEL_ICO_H}, {BATTERY_W, BATTERY_H}, {TXPOWER_W, TXPOWER_H},
    };
    if (type >= ELEM_LAST) {
        *w = *h = 0;
        return;
    }
    *w = sizes[type][0];
    *h = sizes[type][1];
    if (type == ELEM_MODELICO) {
        u16 iw, ih;
        // If the icon can't be measured or has a zero side, the full table size stays in force.
        if (LCD_ImageDimensions(CONFIG_GetCurrentIcon(), &iw, &ih) && iw && ih) {
            // The icon is drawn through the mapped window, which holds no more than this.
            const u16 uw = (u16)((iw + LCD_UNIT_W - 1) / LCD_UNIT_W);
            // Rounds up to whole units so that a partly filled one is kept: with units of 8
            // pixels, 33 pixels need (33 + 7) / 8 = 5.
            const u16 uh = (u16)((ih + LCD_UNIT_H - 1) / LCD_UNIT_H);
            *w = uw < MODEL_ICO_W ? uw : MODEL_ICO_W;
            *h = uh < MODEL_ICO_H ? uh : MODEL_ICO_H;
        }
    }
}

// Returns 0 for an unused slot or an unknown type and leaves the outputs unwritten, so callers
// must test the result before using them.
int GetWidgetLoc(const struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h)
{
    if (!ELEM_USED(*elem))
        return 0;
    const unsigned type = ELEM_TYPE(*elem);
    if (type >= ELEM_LAST)
        return 0;
    *x = (u16)ELEM_X(*elem);
    *y = (u16)ELEM_Y(*elem);
    GetElementSize(type, w, h);
    if (type == ELEM_MODELICO) {
        // Only the model icon is cut to the screen here, and an origin past the edge gives size 0.
        // Other types keep their full size, and create_element does its own cutting.
        if (*x + *w > LCD_UNITS_X)
            *w = (u16)(*x < LCD_UNITS_X ? LCD_UNITS_X - *x : 0);
        if (*y + *h > LCD_UNITS_Y)
            *h = (u16)(*y < LCD_UNITS_Y ? LCD_UNITS_Y - *y : 0);
    }
    return 1;
}

// The search includes idx itself, so to continue after a match pass the result plus 1. It ends at
// the first unused slot and returns -1 if nothing matches.
int MAINPAGE_FindNextElem(unsigned type, int idx)
{
    const unsigned kind = MAINPAGE_ElemKind(type);
    for (int i = idx < 0 ? 0 : idx; i < LAYOUT_ELEMENT_COUNT; i++) {
        if (!ELEM_USED(Model.pagecfg2.elem[i]))
            break;
        if (MAINPAGE_ElemKind(ELEM_TYPE(Model.pagecfg2.elem[i])) == kind)
            return i;
    }
    return -1;
}

namespace {

const char *box_source_name(char *str, int src, bool real)
{
    if (src >= BOX_SRC_FIRST_TIMER && src < BOX_SRC_FIRST_TELEM)
        return TIMER_Name(str, (unsigned)(src - BOX_SRC_FIRST_TIMER));
    if (src >= BOX_SRC_FIRST_TELEM && src < BOX_SRC_FIRST_CHAN)
        return TELEMETRY_Name(str, src - BOX_SRC_FIRST_TELEM + 1);
    // Channel sources are converted to input numbers; any other value that gets this far becomes 0
    // and is named as input 0.
    const unsigned s = src >= BOX_SRC_FIRST_CHAN && src <= BOX_SRC_LAST ? (unsigned)(src - 40) : 0;
    return real ? INPUT_SourceNameReal(str, s) : INPUT_SourceName(str, s);
}

}  // namespace

// The two variants differ only in how inputs are named; timers and telemetry give the same text in
// both.
const char *GetBoxSource(char *str, int src) { return box_source_name(str, src, false); }
const char *GetBoxSourceReal(char *str, int src) { return box_source_name(str, src, true); }

void PAGE_MainInit(int page)
{
    (void)page;
    TGLICO_LoadFonts();
    // The layout editor may have been left with an element showing "Delete".
    PAGE_MainLayoutExit();
    // Has to come before create_element, which sets the cached values and the created flags.
    memset(&mp(), 0, sizeof(main_page));
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    PAGE_RemoveAllObjects();
    next_scan = CLOCK_getms() + BATTERY_SCAN_MS;
    GUI_CreateLabelBox(&gui().name, MODEL_NAME_X, MODEL_NAME_Y, 0, 0, &SMALL_FONT, name_cb, nullptr, nullptr);
    for (unsigned i = 0; i < LAYOUT_ELEMENT_COUNT; i++) {
        // An unknown type ends the building as an unused slot does. Elements after it get no
        // widget, and PAGE_MainEvent passes over them because created stays 0.
        if (!ELEM_USED(layout(i)) || ELEM_TYPE(layout(i)) >= ELEM_LAST)
            break;
        create_element(i);
    }
    // A first reading is stored at once, since check_voltage takes its own only after the scan
    // interval has passed.
    unsigned v = PWR_ReadVoltage();
    mp().battery = (s16)(v > 32767 ? 32767 : v);
}

void PAGE_MainEvent()
{
    // While a modal page is up nothing is refreshed, the battery included; the cached values stay
    // and are compared again afterwards.
    if (PAGE_GetModal())
        return;
    for (unsigned i = 0; i < LAYOUT_ELEMENT_COUNT && ELEM_USED(layout(i)); i++) {
        if (!mp().created[i])
            continue;
        const unsigned type = ELEM_TYPE(layout(i));
        const unsigned src = elem_source(i);
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            // The layout may have been edited since the page was built.
            if (src)
                refresh_box(i, type, src);
            break;
        case ELEM_TOGGLE: refresh_toggle(i); break;
        case ELEM_BAR:
        case ELEM_VTRIM:
        case ELEM_HTRIM: {
            if (!src)
                break;
            const s32 v = bar_value(i);
            if (v != mp().elem[i]) {
                mp().elem[i] = v;
                _GUI_Redraw(&gui().elem[i].bar.header);
            }
            break;
        }
        default: break;
        }
    }
    check_voltage();
}

void PAGE_MainExit() {}
