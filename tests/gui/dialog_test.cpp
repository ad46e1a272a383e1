// Modal dialogs: their buttons, how they capture the buttons, what they draw, and the
// standard dialogs of the firmware.
#include "gui_fixture.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"

#include <vector>

namespace guitest {
namespace {

// The states passed to the dialogs' result callback, in order: 1 for Ok, 0 for Cancel or Exit.
std::vector<int> results;
void record_result(u8 state, void *) { results.push_back(state); }
void no_press(guiObject_t *, s8, const void *) {}

class DialogTest : public DataDirGuiTest {
  protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The results are at file scope, so those of the previous test are dropped here.
        results.clear();
    }
};

TEST_F(DialogTest, OkCancelDialogDefaultsToCancelAndRestoresTheSelection)
{
    guiLabel_t before;
    GUI_CreateLabelBox(&before, 0, 0, 10, 2, &plain, nullptr, no_press, "x");
    GUI_SetSelected(&before.header);

    guiDialog_t dialog;
    GUI_CreateDialog(&dialog, 6, 6, 54, 20, "", nullptr, record_result, dtOkCancel, "Sure?");
    EXPECT_EQ(GUI_GetSelected(), &dialog.but2.header) << "Cancel";
    press(EXIT);
    EXPECT_EQ(results, (std::vector<int>{0}));
    EXPECT_EQ(GUI_IsModal(), nullptr);
    EXPECT_EQ(GUI_GetSelected(), &before.header);

    // The same record is used again, which is possible because closing the dialog has taken it off
    // the screen.
    GUI_CreateDialog(&dialog, 6, 6, 54, 20, "", nullptr, record_result, dtOkCancel, "Sure?");
    // Cancel, the second button, starts selected, so Down wraps to Ok, then goes to Cancel and
    // back to Ok. Ending on Ok makes the Enter that follows report 1.
    const guiObject_t *order[] = {&dialog.but1.header, &dialog.but2.header, &dialog.but1.header};
    for (const guiObject_t *expect : order) {  // the label behind the dialog is out of reach
        press(DOWN);
        EXPECT_EQ(GUI_GetSelected(), expect);
    }
    press(ENTER);
    EXPECT_EQ(results, (std::vector<int>{0, 1}));
    EXPECT_EQ(GUI_GetSelected(), &before.header);
}

unsigned presses_behind, releases_behind;
// Presses and releases are counted apart but checked as a sum, so a release that slips past the
// dialog is noticed even if its press was captured. Returning 1 matches a handler that takes the
// event.
unsigned count_behind(u32, unsigned flags, void *)
{
    if (flags & BUTTON_PRESS)
        presses_behind++;
    if (flags & BUTTON_RELEASE)
        releases_behind++;
    return 1;
}

TEST_F(DialogTest, DialogCapturesTheButtonsAndEnterWithoutSelectionTakesTheDefault)
{
    buttonAction_t behind;
    // The mask covers all buttons, so whatever the dialog lets through is counted.
    BUTTON_RegisterCallback(&behind, 0xFFFFFFFFu, BUTTON_PRESS | BUTTON_RELEASE, count_behind, nullptr);
    presses_behind = releases_behind = 0;

    guiDialog_t dialog;
    GUI_CreateDialog(&dialog, 6, 6, 54, 20, "", nullptr, record_result, dtOk, "Note");
    press(LEFT);
    press(RIGHT);
    press(UP);
    EXPECT_EQ(presses_behind + releases_behind, 0u) << "direction buttons stay with the dialog";
    press(CHAN_ButtonMask(BUT_TRIM_LV_NEG));
    EXPECT_EQ(presses_behind, 1u) << "other presses pass on";

    // Making the only button unselectable also clears the selection, which sets up Enter with
    // nothing selected; it must still report Ok.
    GUI_SetSelectable(&dialog.but1.header, 0);
    ASSERT_EQ(GUI_GetSelected(), nullptr);
    press(ENTER);
    EXPECT_EQ(results, (std::vector<int>{1}));
    BUTTON_UnregisterCallback(&behind);
}

// Builds the expected text of one frame line, `chars` long with both ends included: frame_row('l',
// ' ', 27) is an l, 25 blanks and an l.
std::string frame_row(char end, char fill, int chars)
{
    return std::string(1, end) + std::string((size_t)chars - 2, fill) + std::string(1, end);
}

TEST_F(DialogTest, WarningDrawsAFrameTheTextAndOk)
{
    PAGE_ShowLowBattDialog();
    ASSERT_TRUE(PAGE_DialogVisible());
    GUI_RefreshScreen();
    // (6, 6), 54 x 20 units: text columns 3..29, text rows 3..12.
    EXPECT_EQ(cells(3, 3, 29), frame_row(' ', '-', 27));
    for (int row = 4; row <= 11; row++) {
        std::string expect = frame_row('l', ' ', 27);
        // Position 0 is the frame's edge, so the text starts at 1. Each replaced length equals the
        // length of the new text (16 and 11), which keeps the row at 27 characters.
        if (row == 6)
            expect.replace(1, 16, "Battery too low,");
        if (row == 7)
            expect.replace(1, 11, "can't save!");
        EXPECT_EQ(cells(row, 3, 29), expect) << "row " << row;
    }
    std::string bottom = frame_row(' ', '-', 27);
    // The button sits on the bottom border and hides three of its dashes. The hex escape ends
    // before the O, which is not a hex digit.
    bottom.replace(12, 3, "\x1cOk");  // Ok at unit 31, selected
    EXPECT_EQ(cells(12, 3, 29), bottom);

    PAGE_ShowInvalidModule();  // one at a time
    // The second request is ignored while the first dialog is open, so the shared text buffer must
    // still hold the battery message.
    EXPECT_STREQ(tempstring, "Battery too low,\ncan't save!");
    press(ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(DialogTest, FullRedrawKeepsTheDialogFrame)
{
    PAGE_ShowInvalidModule();
    GUI_RefreshScreen();
    const std::string screen = tp::screen_text();
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_text(), screen);
    press(ENTER);
}

uintptr_t inits;
// Stands in for the DEVO driver: it counts the starts and answers 0 to every command.
uintptr_t fake_protocol(ProtoCmds cmd)
{
    if (cmd == PROTOCMD_INIT)
        inits++;
    return 0;
}

TEST_F(DialogTest, SafetyDialogNamesOneUnsafeSourceAtATime)
{
    CONFIG_ClearModelRecord(&Model);
    CONFIG_ClearTxRecord(&Transmitter);
    Transmitter.module_enable[CYRF6936] = {EMU_PORT_B, 1};
    PROTOCOL_OverrideEntry(PROTOCOL_DEVO, fake_protocol);
    Model.protocol = PROTOCOL_DEVO;
    // Zeroes all inputs first, so the two set below are the only unsafe ones.
    for (auto &v : raw)
        v = 0;
    Model.safety[INP_AILERON] = SAFE_ZERO;
    Model.safety[INP_RUDDER] = SAFE_ZERO;
    // Full scale is 10000: 5000 is shown as 50% and -3000 as -30%. Both break SAFE_ZERO, so the
    // start has to wait.
    raw[INP_AILERON] = 5000;
    raw[INP_RUDDER] = -3000;
    inits = 0;
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());

    PAGE_ShowSafetyDialog();
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_text().find("AIL is 50%,"), std::string::npos) << tp::screen_text();
    // Enter accepts the aileron only. Its input stays at 5000, yet the next call moves on to the
    // rudder, and accepting that one starts the protocol.
    press(ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(inits, 0u) << "the rudder is still unsafe";

    PAGE_ShowSafetyDialog();
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_text().find("RUD is -30%,"), std::string::npos) << tp::screen_text();
    press(ENTER);
    EXPECT_EQ(inits, 1u);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());

    // Acknowledgements last until the protocol starts: a new start asks again.
    PROTOCOL_Init(0);
    PAGE_ShowSafetyDialog();
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_text().find("AIL is 50%,"), std::string::npos);
    raw[INP_AILERON] = 0;
    raw[INP_RUDDER] = 0;
    PAGE_ShowSafetyDialog();  // all safe now: closes and starts
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(inits, 2u);

    // The protocol is stopped while the fake entry is still in place, so the stop command goes to
    // the fake; only then is the override removed.
    PROTOCOL_DeInit();
    PROTOCOL_OverrideEntry(PROTOCOL_DEVO, nullptr);
}

TEST_F(DialogTest, BindingDialogRedrawsOnlyWhenItsTextChanges)
{
    CONFIG_ClearModelRecord(&Model);
    // Thirteen characters are too long for the dialog, which shows the first nine and three dots.
    strcpy(Model.name, "LongModelName");
    // The bind time is in milliseconds, so 5000 reads as 5 seconds, and 1000 ms later the text
    // changes to 4.
    PROTOCOL_SetBindState(5000);
    PAGE_ShowBindingDialog(0);
    guiObject_t *dlg = GUI_IsModal();
    ASSERT_NE(dlg, nullptr);
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_text().find("Binding LongModel..."), std::string::npos) << tp::screen_text();
    EXPECT_NE(tp::screen_text().find("5 seconds left"), std::string::npos);

    PAGE_ShowBindingDialog(1);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(dlg)) << "same text";
    tp::advance_ms(1000);
    PAGE_ShowBindingDialog(1);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(dlg));
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_text().find("4 seconds left"), std::string::npos);

    press(ENTER);  // Ok stops binding
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(DialogTest, ResetPermanentTimerOnlyOnOk)
{
    CONFIG_ClearModelRecord(&Model);
    Model.timer[1].type = TIMER_PERMANENT;
    Model.timer[1].val = 123456;
    // The timer index travels in the pointer argument itself. It counts from 0 while the text
    // counts from 1, so index 1 is shown as timer 2.
    PAGE_ShowResetPermTimerDialog(nullptr, (void *)1);
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_text().find(" permanent timer 2?"), std::string::npos);
    press(EXIT);  // Cancel
    EXPECT_EQ(Model.timer[1].val, 123456u);

    PAGE_ShowResetPermTimerDialog(nullptr, (void *)1);
    // Cancel is selected at first, so one Down wraps around to Ok.
    press(DOWN);  // to Ok
    press(ENTER);
    EXPECT_EQ(Model.timer[1].val, 0u);

    // Ok with an index outside the timers must still close the dialog.
    PAGE_ShowResetPermTimerDialog(nullptr, (void *)200);  // no such timer: nothing to reset
    press(DOWN);
    press(ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
}

}  // namespace
}  // namespace guitest
