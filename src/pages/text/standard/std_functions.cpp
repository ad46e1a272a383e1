// Throttle hold, gyro sense, swash and switch assignment: the single-function pages.
#include "pages/text/standard/standard.h"

#include "config/display.h"
#include "config/records.h"
#include "mixer.h"
#include "music.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

// Runs four small pages on one shared state and object block, which each init function clears
// before building its rows. The hold, gyro and swash callbacks change the model's limits, mixers
// and swash settings directly on each step. Switch assignment instead works on a copy in
// switch_idx, which store_switches writes back when ENT is pressed. Most callbacks format into
// st().text, so a returned string lasts only until the next one is built.
std_page &st() { return STDPAGE_State(); }
std_page_obj &gui() { return STDPAGE_Objs(); }

void label(unsigned r, u16 y, const char *text, u16 w = 26)
{
    GUI_CreateLabelBox(&gui().row[r].label, 0, y, w, 2, &DEFAULT_FONT, nullptr, nullptr, text);
}

void redraw_rows()
{
    // The pages create different numbers of rows, so rows the current page did not create are
    // skipped.
    for (std_row &r : gui().row) {
        if (r.value.header.flags & GUI_FLAG_USED)
            _GUI_Redraw(&r.value.header);
    }
}

const char *number(int v, const char *fmt = "%d")
{
    tfp_snprintf(st().text, sizeof(st().text), fmt, v);
    return st().text;
}

// ---- throttle hold ----

Limit &throttle_limit() { return *MIXER_GetLimit(mapped_std_channels.throttle); }

const char *hold_cb(guiObject_t *, int dir, void *)
{
    Limit &l = throttle_limit();
    // Turning hold on stores the assigned switch inverted in the throttle limit; with no switch
    // assigned safetysw stays 0 and the row still reads "Off". Turning it off clears only the
    // switch, so the hold position is there again the next time.
    if (dir > 0 && !l.safetysw) {
        const u8 sw = mapped_std_channels.switches[SWITCHFUNC_HOLD];
        l.safetysw = sw ? (u8)(sw | SRC_INVERT) : 0;
        // A position of 0 counts as not yet set and gets -110; another value is kept.
        if (l.safetysw && l.safetyval == 0)
            l.safetyval = -110;
        // The position row reads "Off" or a number depending on safetysw, so it has to be redrawn
        // as well.
        redraw_rows();
    } else if (dir < 0 && l.safetysw) {
        l.safetysw = 0;
        redraw_rows();
    }
    return l.safetysw ? "On" : "Off";
}

const char *hold_pos_cb(guiObject_t *, int dir, void *)
{
    Limit &l = throttle_limit();
    if (!l.safetysw)
        return "Off";
    l.safetyval = (s16)GUI_TextSelectHelper(l.safetyval, -200, 200, dir, 1, 5, nullptr);
    return number(l.safetyval);
}

// ---- gyro sense ----

u8 gyro_dest()
{
    // One slot is enough, as only the presence of a mixer matters. AUX2 wins if it has one; gear
    // is the answer otherwise, even when it has none itself.
    Mixer *m[1];
    return STDMIX_GetMixers(m, mapped_std_channels.aux2, 1) ? mapped_std_channels.aux2 : mapped_std_channels.gear;
}

unsigned gyro_positions()
{
    const int n = INPUT_NumSwitchPos(mapped_std_channels.switches[SWITCHFUNC_GYROSENSE]);
    return n > 0 ? (unsigned)n : 1;
}

const char *gyro_channel_cb(guiObject_t *, int dir, void *)
{
    const MappedSimpleChannels &m = mapped_std_channels;
    const u8 from = gyro_dest();
    const u8 to = from == m.gear ? m.aux2 : m.gear;
    // Up moves the gyro from gear to AUX2 and down moves it back; the opposite steps, and a plain
    // draw with dir 0, change nothing.
    if ((dir > 0 && from == m.gear) || (dir < 0 && from == m.aux2)) {
        Mixer moved[STDMIX_MAX_MIXERS];
        const unsigned n = MIXER_GetMixers(from, moved, STDMIX_MAX_MIXERS);
        for (unsigned i = 0; i < n; i++)
            moved[i].dest = to;
        MIXER_SetTemplate(to, MIXERTEMPLATE_EXPO_DR);
        // The source channel is cleared only after the copies are stored on the target. If there
        // was nothing to move or storing failed, the target's template is taken back and the
        // source keeps its mixers.
        if (n && MIXER_SetMixers(moved, n)) {
            MIXER_SetTemplate(from, MIXERTEMPLATE_NONE);
            MIXER_SetMixers(nullptr, 0);
            // The old pointers belong to the channel just cleared, so the gain rows need a fresh
            // set.
            st().count = (u8)STDMIX_GetMixers(st().mixer, to, STDMIX_MAX_MIXERS);
            redraw_rows();
        } else {
            MIXER_SetTemplate(to, MIXERTEMPLATE_NONE);
        }
    }
    // Asked again after a possible move, so the text names the present channel: "AUX2/Ch7" or
    // "GEAR/Ch5".
    const bool aux2 = gyro_dest() == m.aux2;
    tfp_snprintf(st().text, sizeof(st().text), aux2 ? "%s/%s7" : "%s/%s5", aux2 ? "AUX2" : "GEAR", "Ch");
    return st().text;
}

const char *gyro_gain_cb(guiObject_t *, int dir, void *data)
{
    Mixer *m = (uintptr_t)data < STDMIX_MAX_MIXERS ? st().mixer[(uintptr_t)data] : nullptr;
    if (!m)
        return "";
    // Maps the scalar's -100..100 onto 0..100 %: -100 shows 0 %, 0 shows 50 % and 100 shows 100 %.
    int p = (m->scalar + 100) / 2;
    u8 changed = 0;
    p = GUI_TextSelectHelper(p, 0, 100, dir, 1, 2, &changed);
    // Stored only on a step, because the halving loses odd values: 51 shows as 75 %, which would
    // go back as 50.
    if (changed)
        m->scalar = (s8)(2 * p - 100);
    return number(p, "%d%%");
}

const char *gyro_label_cb(guiObject_t *, const void *data)
{
    tfp_snprintf(st().title, sizeof(st().title), "%s %d", "Value", (int)(uintptr_t)data + 1);
    return st().title;
}

// ---- swash ----

constexpr u8 swash_index[3] = {1, 0, 2};   // rows ELE, AIL, PIT -> swashmix[]
// Indexed by row like swash_index, but the bits follow the row order ELE, AIL, PIT while the mix
// values do not.
constexpr u8 swash_invert_bit[3] = {1, 2, 4};

const char *swash_type_cb(guiObject_t *, int dir, void *)
{
    u8 changed = 0;
    // An out-of-range type is shown as type 0 and stays in the model until a step; the bounds also
    // keep t inside fmt.
    const int t = GUI_TextSelectHelper(Model.swash_type < SWASH_TYPE_LAST ? (int)Model.swash_type : 0, 0,
                                       SWASH_TYPE_LAST - 1, dir, 1, 1, &changed);
    if (changed) {
        Model.swash_type = (SwashType)t;
        for (unsigned r = 0; r < 3; r++)
            GUI_TextSelectEnable(&gui().row[r].value, t != SWASH_TYPE_NONE);
        redraw_rows();
    }
    static const char *const fmt[SWASH_TYPE_LAST] = {"1%s", "3%s 120", "3%s 120x", "3%s 140", "3%s 90"};
    tfp_snprintf(st().text, sizeof(st().text), fmt[t], "Servo");
    return st().text;
}

const char *swash_mix_cb(guiObject_t *, int dir, void *data)
{
    const unsigned r = (unsigned)(uintptr_t)data % 3;
    if (Model.swash_type == SWASH_TYPE_NONE || Model.swash_type >= SWASH_TYPE_LAST)
        return "None";
    u8 &mix = Model.swashmix[swash_index[r]];
    // The sign lives apart from the size: -60 is stored as a mix of 60 with the row's invert bit
    // set. Reaching 0 clears the bit.
    const bool inverted = Model.swash_invert & swash_invert_bit[r];
    int v = mix > 100 ? 100 : mix;
    if (inverted)
        v = -v;
    u8 changed = 0;
    v = GUI_TextSelectHelper(v, -100, 100, dir, 1, 5, &changed);
    if (changed) {
        mix = (u8)(v < 0 ? -v : v);
        if (v < 0)
            Model.swash_invert |= swash_invert_bit[r];
        else
            Model.swash_invert &= (u8)~swash_invert_bit[r];
    }
    return number(v);
}

// ---- switch assignment ----

const char *switch_cb(guiObject_t *, int dir, void *data)
{
    // Edits the page's copy, so leaving without ENT drops the changes.
    u8 &sw = st().switch_idx[(uintptr_t)data % SWITCHFUNC_LAST];
    if (dir) {
        u8 v = INPUT_SelectAbbrevSource(sw, dir);
        if (v < INP_RUD_DR0)
            v = INP_RUD_DR0;  // switches only
        // A step past the last switch keeps the current one.
        if (v > INP_LAST - 1)
            v = sw;
        sw = v;
    }
    return INPUT_SourceNameAbbrevSwitch(st().text, sw);
}

void store_switches()
{
    MappedSimpleChannels &m = mapped_std_channels;
    memcpy(m.switches, st().switch_idx, sizeof(m.switches));
    Limit &l = throttle_limit();
    // An active hold carries its own copy of the switch number, so it must follow the new
    // assignment; an inactive one stays off.
    if (l.safetysw)
        l.safetysw = (u8)(m.switches[SWITCHFUNC_HOLD] | SRC_INVERT);
    STDMIXER_SaveSwitches();
    MUSIC_Play(MUSIC_SAVING);
}

unsigned switch_action_cb(u32 buttons, unsigned flags, void *data)
{
    if (buttons & CHAN_ButtonMask(BUT_ENTER)) {
        // Stores once, on the press; ENT's other events are swallowed too, so the default action
        // does not see them.
        if (flags & BUTTON_PRESS)
            store_switches();
        return 1;
    }
    return PAGE_DefaultActionCB(buttons, flags, data);
}

}  // namespace

void PAGE_ThroHoldInit(int)
{
    memset(&st(), 0, sizeof(std_page));
    PAGE_ShowHeader(PAGE_GetName(PAGEID_THROHOLD));
    label(0, 4, "Thr hold");
    GUI_CreateTextSelectPlate(&gui().row[0].value, 31, 4, 16, 2, &DEFAULT_FONT, nullptr, hold_cb, nullptr);
    label(1, 6, "Hold position");
    GUI_CreateTextSelectPlate(&gui().row[1].value, 31, 6, 16, 2, &DEFAULT_FONT, nullptr, hold_pos_cb, nullptr);
}

void PAGE_GyroSenseInit(int)
{
    std_page &s = st();
    memset(&s, 0, sizeof(s));
    const char *title = PAGE_GetName(PAGEID_GYROSENSE);
    s.count = (u8)STDMIX_GetMixers(s.mixer, gyro_dest(), STDMIX_MAX_MIXERS);
    // Each switch position needs its own gain mixer. On a mismatch only the invalid screen is
    // built and no gain can be edited.
    if (s.count != gyro_positions()) {
        STANDARD_ShowInvalid(title);
        return;
    }
    PAGE_ShowHeader(title);
    label(0, 4, "Channel");
    GUI_CreateTextSelectPlate(&gui().row[0].value, 31, 4, 20, 2, &DEFAULT_FONT, nullptr, gyro_channel_cb, nullptr);
    // Row 0 holds the channel selector, so gain i sits in row i + 1 and at most three gains fit.
    for (unsigned i = 0; i < s.count && i + 1 < 4; i++) {
        const u16 y = (u16)(6 + 2 * i);
        GUI_CreateLabelBox(&gui().row[i + 1].label, 0, y, 26, 2, &DEFAULT_FONT, gyro_label_cb, nullptr,
                           (const void *)(uintptr_t)i);
        GUI_CreateTextSelectPlate(&gui().row[i + 1].value, 31, y, 12, 2, &DEFAULT_FONT, nullptr, gyro_gain_cb,
                                  (void *)(uintptr_t)i);
    }
}

void PAGE_SwashInit(int)
{
    memset(&st(), 0, sizeof(std_page));
    PAGE_ShowHeader("SwashType");
    GUI_CreateTextSelectPlate(&gui().top, 23, 0, 24, 2, &DEFAULT_FONT, nullptr, swash_type_cb, nullptr);  // "3Servo 120x" fits
    static const char *const names[3] = {"ELE Mix", "AIL Mix", "PIT Mix"};
    for (unsigned r = 0; r < 3; r++) {
        label(r, (u16)(4 + 2 * r), names[r], 20);
        GUI_CreateTextSelectPlate(&gui().row[r].value, 23, (u16)(4 + 2 * r), 12, 2, &DEFAULT_FONT, nullptr,
                                  swash_mix_cb, (void *)(uintptr_t)r);
        // Sets the state that swash_type_cb later keeps up when the type changes.
        GUI_TextSelectEnable(&gui().row[r].value, Model.swash_type != SWASH_TYPE_NONE);
    }
}

void PAGE_SwitchAssignInit(int)
{
    std_page &s = st();
    memset(&s, 0, sizeof(s));
    // Has to come first, since the loop below reads the switches it sets up.
    STDMIXER_InitSwitches();
    // Each switch is offered at its first position, as the selector steps.
    for (unsigned f = 0; f < SWITCHFUNC_LAST; f++) {
        const u8 sw = mapped_std_channels.switches[f];
        s.switch_idx[f] = INPUT_SwitchPos(sw) > 0 ? (u8)INPUT_GetFirstSwitch(sw) : sw;
    }
    PAGE_SetActionCB(switch_action_cb);
    PAGE_ShowHeader("Press ENT to change");
    static const char *const names[SWITCHFUNC_LAST] = {"Fly mode",     "Thr hold",     "Gyro sense",
                                                       "D/R&Exp -AIL", "D/R&Exp -ELE", "D/R&Exp -RUD"};
    // r is the switch function as well as the row, so names must stay in the order of the
    // functions.
    for (unsigned r = 0; r < SWITCHFUNC_LAST; r++) {
        const u16 y = (u16)(3 + 2 * r);
        label(r, y, names[r]);
        GUI_CreateTextSelectPlate(&gui().row[r].value, 31, y, 16, 2, &DEFAULT_FONT, nullptr, switch_cb,
                                  (void *)(uintptr_t)r);
    }
}
