// Shared parts of the standard-mode pages (channel names, mixers of a function, the
// invalid-model message) and the channel list pages: reverse, sub-trim and fail-safe.
#include "pages/text/standard/standard.h"

#include "config/display.h"
#include "config/records.h"
#include "mixer.h"
#include "pages/text/pages.h"
#include "protocol/interface.h"

#include <cstring>

namespace {

// Builds the channel lists for reversing, sub-trim and fail-safe from one shared routine, and
// supplies helpers to other standard-mode pages. STANDARD_Init stores the page's callbacks in
// cur_defs and creates a scrollable, whose row_cb makes a name and a value selector per visible
// row. The channel index travels as callback data, and the value callbacks edit that channel's
// Limit directly. The helpers find a function's mixers, name channels and modes, show the
// invalid-model message and interpolate curve points.
u16 list_pos;
// One buffer for every channel name, so a returned name lasts only until the next call of
// STDMIX_channelname_cb.
char name_text[16];
// Holds the caller's pointer, not a copy, so the page_defs must outlive the page; the three used
// here are constants.
const page_defs *cur_defs;

std_page_obj &gui() { return STDPAGE_Objs(); }

// Capped at the number of outputs, so a larger count in the model adds no rows without a Limit.
unsigned num_channels()
{
    return Model.num_channels <= OUTPUT_CHANNEL_COUNT ? Model.num_channels : OUTPUT_CHANNEL_COUNT;
}

const char *list_value_cb(guiObject_t *obj, int dir, void *data)
{
    // The value callbacks fetch the Limit without checking the index, so it is checked here.
    if ((uintptr_t)data >= OUTPUT_CHANNEL_COUNT)
        return "None";
    return cur_defs->value(obj, dir, data);
}

int row_cb(int absrow, int relrow, int y, void *)
{
    // Widgets exist only for the visible rows and are addressed by relrow; absrow is the channel.
    if (relrow < 0 || relrow >= (int)(sizeof(gui().row) / sizeof(gui().row[0])))
        return 0;
    std_row &row = gui().row[relrow];
    void *data = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&row.label, 0, (u16)y, 16, 2, &DEFAULT_FONT, STDMIX_channelname_cb, nullptr, data);
    GUI_CreateTextSelectPlate(&row.value, 30, (u16)y, 20, 2, &DEFAULT_FONT, cur_defs->press ? cur_defs->press : nullptr,
                              list_value_cb, data);
    return 1;
}

// Gives the scrollable the value selector as the one selectable object of a row, matching the 1
// that row_cb returns.
guiObject_t *getobj_cb(int relrow, int, void *)
{
    return relrow >= 0 && relrow < (int)(sizeof(gui().row) / sizeof(gui().row[0])) ? &gui().row[relrow].value.header
                                                                                       : nullptr;
}

const char *invalid_cb(guiObject_t *, const void *)
{
    // After the reset dialog the model is in standard form again: Enter rebuilds the page.
    return STDMIXER_ValidateTraditionModel() ? "Model reset:\nENT to continue" : "Invalid model ini!";
}

void invalid_press_cb(guiObject_t *, s8 press_type, const void *)
{
    // While the model is still invalid Enter does nothing here; changing to the current page id
    // builds the page again once it is valid.
    if (press_type == PRESS_TYPE_RELEASE && STDMIXER_ValidateTraditionModel())
        PAGE_ChangeByID(PAGE_GetID(), 0);
}

// ---- the three channel list pages ----

Limit &limit(void *data) { return *MIXER_GetLimit((unsigned)(uintptr_t)data); }

const char *reverse_cb(guiObject_t *, int dir, void *data)
{
    Limit &l = limit(data);
    // The direction sets or clears the flag instead of toggling it, so repeated steps one way
    // change nothing more, and dir 0 only reads it.
    if (dir > 0)
        l.flags |= CH_REVERSE;
    else if (dir < 0)
        l.flags &= (u8)~CH_REVERSE;
    return (l.flags & CH_REVERSE) ? "Reversed" : "Normal";
}

const char *subtrim_cb(guiObject_t *, int dir, void *data)
{
    Limit &l = limit(data);
    l.subtrim = (s16)GUI_TextSelectHelper(l.subtrim, -500, 500, dir, 1, 5, nullptr);
    // Stored in tenths, so the range is -50.0 to 50.0. The sign is printed separately because -5 /
    // 10 is 0 and would lose it; -5 shows as "-0.5".
    const int a = l.subtrim < 0 ? -l.subtrim : l.subtrim;
    tfp_snprintf(STDPAGE_State().text, sizeof(STDPAGE_State().text), "%s%d.%d", l.subtrim < 0 ? "-" : "", a / 10,
                 a % 10);
    return STDPAGE_State().text;
}

const char *failsafe_cb(guiObject_t *, int dir, void *data)
{
    Limit &l = limit(data);
    // While fail-safe is off, stepping leaves the stored value alone.
    if (!(l.flags & CH_FAILSAFE_EN))
        return "Off";
    l.failsafe = (s8)GUI_TextSelectHelper(l.failsafe, -125, 125, dir, 1, 5, nullptr);
    tfp_snprintf(STDPAGE_State().text, sizeof(STDPAGE_State().text), "%d", l.failsafe);
    return STDPAGE_State().text;
}

void failsafe_press_cb(guiObject_t *obj, void *data)
{
    if ((uintptr_t)data >= OUTPUT_CHANNEL_COUNT)
        return;
    // Toggles only the enable flag, so the earlier value returns when it is switched on again.
    limit(data).flags ^= CH_FAILSAFE_EN;
    _GUI_Redraw(obj);
}

constexpr page_defs reverse_page = {"Reverse", reverse_cb, nullptr};
constexpr page_defs subtrim_page = {"Subtrim", subtrim_cb, nullptr};
constexpr page_defs failsafe_page = {"Fail-safe", failsafe_cb, failsafe_press_cb};

}  // namespace

std_page &STDPAGE_State() { return PAGE_State<std_page>(); }
std_page_obj &STDPAGE_Objs() { return PAGE_Objs<std_page_obj>(); }

// The pointers lead into Model.mixers, so they must be fetched again after the mixers are
// rewritten. Matches beyond count are dropped and not counted.
unsigned STDMIX_GetMixers(struct Mixer **mixers, unsigned dest, unsigned count)
{
    unsigned n = 0;
    for (unsigned i = 0; i < count; i++)
        mixers[i] = nullptr;
    for (Mixer &m : Model.mixers) {
        // An entry without a source ends the search, so mixers stored after a gap are not found.
        if (!SRC_NUM(m.src))
            break;
        if (m.dest == dest && n < count)
            mixers[n++] = &m;
    }
    return n;
}

const char *STDMIX_channelname_cb(guiObject_t *, const void *data)
{
    const unsigned ch = (unsigned)(uintptr_t)data;
    char src[16];
    // A protocol without its own order sends the standard one.
    const u8 *order = (unsigned)Model.protocol < PROTOCOL_COUNT && ProtocolChannelMap[Model.protocol]
                          ? ProtocolChannelMap[Model.protocol]
                          : EATRG;
    // The first five names follow the protocol's channel order; after that ch 5 gives "6-PIT" and
    // ch 6 gives "7-AUX2".
    if (ch < 5)
        tfp_snprintf(name_text, sizeof(name_text), "%d-%s", (int)ch + 1, INPUT_SourceNameAbbrevSwitch(src, order[ch]));
    else if (ch == 5)
        tfp_snprintf(name_text, sizeof(name_text), "%d-%s", (int)ch + 1, "PIT");
    else
        tfp_snprintf(name_text, sizeof(name_text), "%d-%s%d", (int)ch + 1, "AUX", (int)ch + 1 - 5);
    return name_text;
}

const char *STDMIX_ModeName(int mode)
{
    static const char *const names[PITTHROMODE_LAST] = {"Normal", "Idle Up 1", "Idle Up 2", "Thr hold"};
    return mode >= 0 && mode < PITTHROMODE_LAST ? names[mode] : "";
}

void STANDARD_Init(const struct page_defs *defs)
{
    // Set before the scrollable is created, because row_cb and list_value_cb read it.
    cur_defs = defs;
    memset(&STDPAGE_State(), 0, sizeof(std_page));
    PAGE_ShowHeader(defs->title);
    GUI_CreateScrollable(&gui().scrollable, 0, 3, 66, 22, 2, (u8)num_channels(), row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui().scrollable, &list_pos);
}

guiObject_t *STANDARD_InvalidLabel(u16 x, u16 y)
{
    return GUI_CreateLabelBox(&gui().msg, x, y, 50, 4, &DEFAULT_FONT, invalid_cb, invalid_press_cb, nullptr);
}

void STANDARD_OfferReset()
{
    if (!STDMIXER_ValidateTraditionModel())
        PAGE_ShowInvalidStandardMixerDialog(&gui().msg);
}

void STANDARD_ShowInvalid(const char *title)
{
    PAGE_ShowHeader(title);
    // The label comes first, as the reset offer passes it to the dialog.
    GUI_SetSelected(STANDARD_InvalidLabel(2, 6));
    STANDARD_OfferReset();
}

void STDMIX_InterpolatePoints(s8 points[9], u8 hand_set)
{
    // a is the last fixed point and b the next one; both ends count as fixed whatever hand_set
    // holds.
    int a = 0;
    for (int b = 1; b < 9; b++) {
        if (b < 8 && !(hand_set & (1u << (b - 1))))
            continue;
        // Multiplies before dividing to keep precision. With no bits set and ends of -100 and 100,
        // point 1 becomes -100 + 200 * 1 / 8 = -75 and point 4 becomes 0.
        for (int i = a + 1; i < b; i++)
            points[i] = (s8)(points[a] + (points[b] - points[a]) * (i - a) / (b - a));
        a = b;
    }
}

void PAGE_ReverseInit(int) { STANDARD_Init(&reverse_page); }
void PAGE_SubtrimInit(int) { STANDARD_Init(&subtrim_page); }
void PAGE_FailSafeInit(int) { STANDARD_Init(&failsafe_page); }
