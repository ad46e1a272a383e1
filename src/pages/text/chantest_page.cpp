// Channel monitor: the mixer outputs and virtual channels, or the sticks, switches and
// trainer inputs, two to a row in percent, refreshed every 100 ms.
#include "pages/text/monitor_pages.h"
#include "pages/text/pages.h"

#include "mixer.h"

#include <cstring>

namespace {

// Which entries appear is decided once per build: list_channels fills the index array of the page
// state, and labels carry only a position in that array. PAGE_ChantestEvent then reads the mixer,
// stores changed percentages in the same state and redraws the labels in view, whose text chan_cb
// makes from the stored numbers. Left and right rebuild the page for the other group, so positions
// from the earlier list are never mixed with the new one.
constexpr u16 LABEL_COL1_X = 2;
constexpr u16 LABEL_COL2_X = 30;
constexpr u16 VALUE_OFFSET = 16;  // the value's column, from the name's
constexpr u16 LABEL_CHAN_W = 10;
constexpr u16 LABEL_CHAN_H = 2;
constexpr int FIRST_OUTPUT = NUM_TX_INPUTS;                        // monitor index of "Ch1"
constexpr int FIRST_VIRTUAL = FIRST_OUTPUT + OUTPUT_CHANNEL_COUNT; // of the first virtual channel
constexpr int FIRST_TRAINER = FIRST_VIRTUAL + VIRTUAL_CHANNEL_COUNT;
static_assert(FIRST_TRAINER + PPM_INPUT_COUNT == SRC_LAST, "trainer channels end the sources");

chantest_page &state() { return PAGE_State<chantest_page>(); }
chantest_obj &gui() { return PAGE_Objs<chantest_obj>(); }

// Entries are 0-based monitor indexes; the matching mixer source number is one higher.
void list_channels(chantest_page &cp)
{
    cp.num_bars = 0;
    if (cp.type == MONITOR_RAWINPUT) {
        // The top two bits of num_ppmin hold the trainer mode and the low six the channel count.
        // Trainer channels are listed only in source mode, ahead of the transmitter's own inputs.
        if ((Model.num_ppmin >> 6) == PPM_IN_SOURCE) {
            unsigned n = Model.num_ppmin & 0x3F;
            if (n > PPM_INPUT_COUNT)
                n = PPM_INPUT_COUNT;  // the model file allows more than there are inputs
            for (unsigned i = 0; i < n; i++)
                cp.index[cp.num_bars++] = (u8)(FIRST_TRAINER + i);
        }
        // Bits in ignore_src follow the 1-based source numbers, so input 0 is tested with bit 1.
        for (int i = 0; i < NUM_TX_INPUTS; i++)
            if (!(Transmitter.ignore_src & (1u << (i + 1))))
                cp.index[cp.num_bars++] = (u8)i;
        return;
    }
    // Outputs, then virtual channels: those that have a mixer template.
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT; i++)
        if (Model.templates[i] != 0)
            cp.index[cp.num_bars++] = (u8)(FIRST_OUTPUT + i);
}

// Outputs come from Channels, counted from 0; inputs, virtual and trainer channels come from the
// mixer's source array, where index k sits at k + 1.
s32 channel_value(int k)
{
    if (k >= FIRST_OUTPUT && k < FIRST_VIRTUAL)
        return Channels[k - FIRST_OUTPUT];
    return MIXER_GetInputs()[k + 1];
}

// "<name>" padded to the value's column, then the percentage right-aligned in its column,
// so that the units of a column of values line up.
const char *chan_cb(guiObject_t *, const void *data)
{
    chantest_page &cp = state();
    const unsigned d = (unsigned)(uintptr_t)data;
    INPUT_SourceName(cp.text, (unsigned)cp.index[d] + 1);
    constexpr unsigned cols = VALUE_OFFSET / 2;         // characters of 2 units
    constexpr unsigned value_cols = LABEL_CHAN_W / 2;
    // The name is clipped to 7 characters so that at least one space precedes the value. "Ch1"
    // with -25 is padded from 3 to 10 characters and ends at 13; a value wider than 5 characters
    // starts at column 8 and runs past the right edge of its column.
    unsigned len = (unsigned)strlen(cp.text);
    if (len > cols - 1)
        len = cols - 1;
    char value[8];
    tfp_snprintf(value, (int)sizeof(value), "%d", cp.pctvalue[d]);
    const unsigned vlen = (unsigned)strlen(value);
    const unsigned end = cols + (vlen < value_cols ? value_cols - vlen : 0);
    while (len < end)
        cp.text[len++] = ' ';
    // All labels share this one buffer, so the returned text holds only until the next call.
    strlcpy(cp.text + len, value, sizeof(cp.text) - len);
    return cp.text;
}

const char *arrow_cb(guiObject_t *, const void *) { return state().type == MONITOR_RAWINPUT ? "<-" : "->"; }

int row_cb(int absrow, int relrow, int y, void *)
{
    chantest_page &cp = state();
    chantest_obj &objs = gui();
    int created = 0;
    for (int col = 0; col < 2; col++) {
        // d is the position in the whole list, slot the label on screen: with row 3 shown as the
        // second visible row, its right half is d = 7 in slot 3. An odd count leaves the last row
        // with one label.
        const int d = absrow * 2 + col;
        const int slot = relrow * 2 + col;
        if (d >= cp.num_bars || slot < 0 || slot >= CHANTEST_VISIBLE)
            break;
        const u16 x = col ? LABEL_COL2_X : LABEL_COL1_X;
        GUI_CreateLabelBox(&objs.chan[slot], x, (u16)y, VALUE_OFFSET + LABEL_CHAN_W, LABEL_CHAN_H, &labelDesc,
                           chan_cb, nullptr, (void *)(uintptr_t)d);
        created++;
    }
    return created;
}

guiObject_t *getobj_cb(int relrow, int col, void *)
{
    const int slot = relrow * 2 + (col >= 2 ? 1 : 0);
    if (slot < 0 || slot >= CHANTEST_VISIBLE)
        return nullptr;
    return &gui().chan[slot].header;
}

void build(enum monitor_type type)
{
    chantest_page &cp = state();
    chantest_obj &objs = gui();
    PAGE_RemoveAllObjects();
    cp.type = type == MONITOR_RAWINPUT ? MONITOR_RAWINPUT : MONITOR_MIXEROUTPUT;
    PAGE_ShowHeader(cp.type == MONITOR_RAWINPUT ? "Stick input" : "Mixer output");
    // The list must be ready before the scrollable is created, since its row count and row_cb
    // depend on num_bars; 5 entries make 3 rows.
    list_channels(cp);
    memset(cp.pctvalue, 0, sizeof(cp.pctvalue));
    GUI_CreateScrollable(&objs.scrollable, 0, 2, 66, 24, LABEL_CHAN_H, (u8)((cp.num_bars + 1) / 2), row_cb, getobj_cb,
                         nullptr, nullptr);
    GUI_CreateLabelBox(&objs.page, 62, 0, 4, 2, &DEFAULT_FONT, arrow_cb, nullptr, nullptr);
}

unsigned action_cb(u32 buttons, unsigned flags, void *data)
{
    const u32 right = CHAN_ButtonMask(BUT_RIGHT), left = CHAN_ButtonMask(BUT_LEFT);
    if (!(buttons & (right | left)))
        return PAGE_DefaultActionCB(buttons, flags, data);
    // The page changes on release, but the press is consumed too, so it does not reach the default
    // action.
    if (flags & BUTTON_RELEASE) {
        const enum monitor_type type = state().type;
        if ((buttons & right) && type == MONITOR_MIXEROUTPUT)
            build(MONITOR_RAWINPUT);
        else if ((buttons & left) && type == MONITOR_RAWINPUT)
            build(MONITOR_MIXEROUTPUT);
    }
    return 1;
}

}  // namespace

void PAGE_ChantestInit(int)
{
    PAGE_SetActionCB(action_cb);
    build(MONITOR_MIXEROUTPUT);  // a visit from another page starts on the outputs
}

void PAGE_ChantestEvent()
{
    chantest_page &cp = state();
    chantest_obj &objs = gui();
    const int first = GUI_ScrollableCurrentRow(&objs.scrollable);
    const int rows = GUI_ScrollableVisibleRows(&objs.scrollable);
    for (int d = 0; d < cp.num_bars; d++) {
        // Division drops the fraction towards zero: 1250 shows as 12 and -99 as 0.
        const s16 pct = (s16)(channel_value(cp.index[d]) / 100);
        if (pct == cp.pctvalue[d])
            continue;
        // Stored for rows out of view as well, so a row scrolled into view has its latest value to
        // show.
        cp.pctvalue[d] = pct;
        const int row = d / 2 - first;
        if (row >= 0 && row < rows)
            _GUI_Redraw(&objs.chan[row * 2 + d % 2].header);
    }
}

void PAGE_ChantestExit() {}
