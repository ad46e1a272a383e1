// Travel adjust: the up and down travel of each channel (servo scale of either side); the
// end-point limit grows with a travel beyond it.
#include "pages/text/standard/standard.h"

#include "config/display.h"
#include "config/records.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

// Lists the channels in a scrolling table and writes each step straight into the channel's Limit.
// row_cb builds a visible row with the absolute channel number as data, while getobj_cb finds its
// plates by the row's place on screen. The two directions are coupled: a servoscale_neg of 0 means
// that down uses the up travel, and both edit callbacks keep that rule.
u16 list_pos;
constexpr int TRAVEL_MAX = 175;
constexpr u8 DEFAULT_LIMIT = 150;

auto &gui() { return STDPAGE_Objs().travel; }
char *text() { return STDPAGE_State().text; }

// The model's count is capped so that the list never reaches past the output channels.
unsigned num_channels()
{
    return Model.num_channels <= OUTPUT_CHANNEL_COUNT ? Model.num_channels : OUTPUT_CHANNEL_COUNT;
}

const char *up_cb(guiObject_t *, int dir, void *data)
{
    Limit &l = *MIXER_GetLimit((unsigned)(uintptr_t)data);
    const u8 old = l.servoscale;
    u8 changed = 0;
    const int v = GUI_TextSelectHelper(l.servoscale, 1, TRAVEL_MAX, dir, 1, 5, &changed);
    if (changed) {
        l.servoscale = (u8)v;
        // A travel of 160 gives a limit of 160; 100 gives 150, so the limit comes back down with
        // the travel.
        l.max = (u8)(v > DEFAULT_LIMIT ? v : DEFAULT_LIMIT);
        // The down side followed the up side: it keeps its travel.
        if (!l.servoscale_neg)
            l.servoscale_neg = old;
    }
    tfp_snprintf(text(), sizeof(STDPAGE_State().text), "+%d", l.servoscale);
    return text();
}

const char *down_cb(guiObject_t *, int dir, void *data)
{
    Limit &l = *MIXER_GetLimit((unsigned)(uintptr_t)data);
    // Down is edited as a negative number but stored as a magnitude.
    const int shown = -(int)(l.servoscale_neg ? l.servoscale_neg : l.servoscale);
    u8 changed = 0;
    const int v = GUI_TextSelectHelper(shown, -TRAVEL_MAX, -1, dir, 1, 5, &changed);
    if (changed) {
        const int mag = -v;
        // A down travel equal to the up travel is stored as 0: with up at 120, stepping down to
        // -120 makes them one value again.
        l.servoscale_neg = (u8)(mag == l.servoscale ? 0 : mag);
        l.min = (u8)(mag > DEFAULT_LIMIT ? mag : DEFAULT_LIMIT);
    }
    tfp_snprintf(text(), sizeof(STDPAGE_State().text), "%d", v);
    return text();
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= (int)(sizeof(gui().row) / sizeof(gui().row[0])) || absrow >= OUTPUT_CHANNEL_COUNT)
        return 0;
    auto &row = gui().row[relrow];
    void *data = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&row.label, 0, (u16)y, 16, 2, &DEFAULT_FONT, STDMIX_channelname_cb, nullptr, data);
    GUI_CreateTextSelectPlate(&row.down, 23, (u16)y, 12, 2, &DEFAULT_FONT, nullptr, down_cb, data);
    GUI_CreateTextSelectPlate(&row.up, 39, (u16)y, 12, 2, &DEFAULT_FONT, nullptr, up_cb, data);
    return 2;
}

guiObject_t *getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= (int)(sizeof(gui().row) / sizeof(gui().row[0])))
        return nullptr;
    // Column 0 is the down plate, matching its place on the left.
    return col == 0 ? &gui().row[relrow].down.header : &gui().row[relrow].up.header;
}

}  // namespace

void PAGE_TravelAdjInit(int)
{
    memset(&STDPAGE_State(), 0, sizeof(std_page));
    PAGE_ShowHeader("");
    GUI_CreateLabelBox(&gui().titles, 24, 0, 20, 2, &DEFAULT_FONT, nullptr, nullptr, "Down    Up");
    GUI_CreateScrollable(&gui().scrollable, 0, 3, 66, 22, 2, (u8)num_channels(), row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui().scrollable, &list_pos);
}
