// Range test: lowers the model's transmit power to the minimum while the page shows a
// running test, and puts the real power back whenever the test stops or the page is left.
#include "pages/text/monitor_pages.h"
#include "pages/text/pages.h"

#include "protocol/interface.h"

namespace {

struct range_obj {
    guiLabel_t label;
};

range_page range;   // the running test, if any
bool possible;      // the model can be tested (set when the page is built)
u8 test_model;      // the model the test lowered the power of

range_obj &gui() { return PAGE_Objs<range_obj>(); }

const char *power_name(TxPower p) { return RADIO_TX_POWER_VAL[p < TXPOWER_LAST ? (unsigned)p : 0u]; }

const char *text_cb(guiObject_t *, const void *)
{
    if (!possible)
        tfp_snprintf(tempstring, TEMPSTRING_LEN, "%s", "No range test possible.");
    else if (!range.testing)
        tfp_snprintf(tempstring, TEMPSTRING_LEN, "%s", "Press ENT to start test.");
    else
        tfp_snprintf(tempstring, TEMPSTRING_LEN, "%s %s\n%s %s\n%s", "Power reduced to", power_name(Model.tx_power),
                     "from", power_name(range.old_power), "Press ENT to stop test.");
    return tempstring;
}

void draw()
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_RANGE));
    GUI_CreateLabelBox(&gui().label, 0, 15, 66, 11, &DEFAULT_FONT, text_cb, nullptr, nullptr);
}

// Stops a running test without touching the screen.
void stop_test()
{
    if (!range.testing)
        return;
    range.testing = 0;
    // A model loaded meanwhile, or a power set by someone else, is not ours to overwrite.
    if (Transmitter.current_model == test_model && Model.tx_power == TXPOWER_100uW)
        Model.tx_power = range.old_power;
}

unsigned action_cb(u32 buttons, unsigned flags, void *)
{
    if (!(flags & (BUTTON_PRESS | BUTTON_LONGPRESS)) || (flags & BUTTON_RELEASE))
        return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        // Exit lands on the main menu as a fresh visit from the main page would.
        PAGE_PushFromMain(PAGEID_MENU, 0);
    } else if (possible && (buttons & CHAN_ButtonMask(BUT_ENTER))) {
        RANGE_test(!range.testing);
    }
    return 1;
}

}  // namespace

const struct range_page *RANGE_State() { return &range; }

void RANGE_test(int start)
{
    start = start ? 1 : 0;
    if (start == range.testing)
        return;
    if (start) {
        range.old_power = Model.tx_power;
        test_model = Transmitter.current_model;
        Model.tx_power = TXPOWER_100uW;
        range.testing = 1;
    } else {
        stop_test();
    }
    // Only the text changes: rebuilding the page would end a held Enter's long presses.
    // The whole screen is repainted, as a label clears only its last line's tail.
    if (PAGE_GetID() == PAGEID_RANGE)
        GUI_RedrawAllObjects();
}

void PAGE_RangeInit(int)
{
    PAGE_SetModal(0);
    stop_test();  // never start from a power that a test lowered
    range.old_power = Model.tx_power;
    possible = PROTOCOL_HasPowerAmp(Model.protocol) && Model.tx_power != TXPOWER_100uW;
    PAGE_SetActionCB(action_cb);
    draw();
}

void PAGE_RangeExit() { stop_test(); }
