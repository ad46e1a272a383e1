// The object list: lazy redraw, full redraws after removals, focus order, the selection
// callback, Exit, and how Enter reaches buttons and labels.
#include "gui_fixture.h"
#include "emu.h"

#include <vector>

namespace guitest {
namespace {

struct Counted {
    const char *text;
    int draws;
};

// Text callback that counts its own calls, which lets the tests tell a repainted label from a
// skipped one. The cast is sound because each Counted passed in is a non-const local of the test.
const char *counted_text(guiObject_t *, const void *data)
{
    Counted *c = const_cast<Counted *>(static_cast<const Counted *>(data));
    c->draws++;
    return c->text;
}

// Does nothing when pressed, but a label given a press callback can be selected, while one given
// nullptr cannot.
void no_press(guiObject_t *, s8, const void *) {}

using CoreTest = GuiTest;

TEST_F(CoreTest, RefreshDrawsOnlyDirtyObjectsAndAlwaysUpdatesTheWindow)
{
    guiLabel_t a, b;
    Counted ca = {"AA", 0}, cb = {"BB", 0};
    GUI_CreateLabelBox(&a, 0, 0, 10, 2, &plain, counted_text, nullptr, &ca);
    GUI_CreateLabelBox(&b, 0, 4, 10, 2, &plain, counted_text, nullptr, &cb);
    // Both labels are new and therefore dirty, so each is drawn once. A text row is two units
    // high, which puts the label at y 4 on row 2.
    GUI_RefreshScreen();
    EXPECT_EQ(ca.draws, 1);
    EXPECT_EQ(cb.draws, 1);
    EXPECT_EQ(tp::screen_row(0), "AA");
    EXPECT_EQ(tp::screen_row(2), "BB");

    const u32 crc = tp::screen_crc(0, 0, LCD_WIDTH, LCD_HEIGHT);
    // Set by hand so that the next refresh has something to clear, even though no object is dirty.
    emu_screen_changed = true;
    GUI_RefreshScreen();
    EXPECT_EQ(ca.draws, 1);
    EXPECT_EQ(cb.draws, 1);
    EXPECT_EQ(tp::screen_crc(0, 0, LCD_WIDTH, LCD_HEIGHT), crc);
    EXPECT_FALSE(emu_screen_changed) << "the refresh must end with LCD_ForceUpdate";

    ca.text = "A2";
    // Changing ca.text alone tells the GUI nothing; the label has to be marked dirty. Only `a` is
    // marked, so the count of `b` must stay at 1.
    _GUI_Redraw(&a.header);
    GUI_RefreshScreen();
    EXPECT_EQ(ca.draws, 2);
    EXPECT_EQ(cb.draws, 1);
    EXPECT_EQ(tp::screen_row(0), "A2");
}

TEST_F(CoreTest, RemovalRepaintsTheScreenUnlessADialogIsOpen)
{
    guiLabel_t a, b, c;
    Counted ca = {"AA", 0}, cb = {"BB", 0}, cc = {"CC", 0};
    GUI_CreateLabelBox(&a, 0, 0, 10, 2, &plain, counted_text, nullptr, &ca);
    GUI_CreateLabelBox(&b, 0, 2, 10, 2, &plain, counted_text, nullptr, &cb);
    GUI_CreateLabelBox(&c, 0, 4, 10, 2, &plain, counted_text, nullptr, &cc);
    GUI_RefreshScreen();

    // Removing one object repaints the remaining ones: `a` and `c` go from one draw to two, while
    // `b` keeps its single draw.
    GUI_RemoveObj(&b.header);
    GUI_RefreshScreen();
    EXPECT_EQ(ca.draws, 2);
    EXPECT_EQ(cc.draws, 2);
    EXPECT_EQ(cb.draws, 1);
    EXPECT_EQ(tp::screen_row(1), "") << "the removed label's text is gone";

    guiDialog_t dialog;
    GUI_CreateDialog(&dialog, 20, 10, 30, 10, "", nullptr, nullptr, dtOk, "Hello");
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_text().find("Hello"), std::string::npos);
    // Taken with the dialog already on screen, so any repaint caused by the removal below would
    // show up as a different checksum.
    const u32 crc = tp::screen_crc(0, 0, LCD_WIDTH, LCD_HEIGHT);

    GUI_RemoveObj(&a.header);  // from behind the dialog
    GUI_RefreshScreen();
    EXPECT_EQ(cc.draws, 2) << "objects behind a dialog are not repainted";
    EXPECT_EQ(tp::screen_crc(0, 0, LCD_WIDTH, LCD_HEIGHT), crc);
    EXPECT_EQ(tp::screen_row(0), "AA") << "the screen under the dialog stays as it was";
}

TEST_F(CoreTest, HiddenObjectIsClearedOnceAndSkippedByTheFocus)
{
    guiLabel_t l[3];
    Counted c[3] = {{"L0", 0}, {"L1", 0}, {"L2", 0}};
    for (int i = 0; i < 3; i++)
        GUI_CreateLabelBox(&l[i], 0, (u16)(2 * i), 10, 2, &plain, counted_text, no_press, &c[i]);
    GUI_RefreshScreen();
    // Hiding blanks the label's area without asking for its text, which is why its draw count
    // stays at 1.
    GUI_SetHidden(&l[1].header, 1);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(1), "");
    EXPECT_EQ(c[1].draws, 1);

    // Drawn straight to the LCD, outside the object list, so it survives only if the hidden label
    // is not cleared a second time.
    LCD_PrintCharXY(0, 2, 'Z');  // a later refresh leaves the hidden area alone
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(1), "Z");

    // Walks across the hidden middle label in both directions: Down goes from 0 to 2 and Up from 2
    // back to 0.
    GUI_SetSelected(&l[0].header);
    press(DOWN);
    EXPECT_EQ(GUI_GetSelected(), &l[2].header);
    press(UP);
    EXPECT_EQ(GUI_GetSelected(), &l[0].header);
}

TEST_F(CoreTest, UpAndDownWalkTheSelectableObjectsAndWrap)
{
    guiLabel_t l[4];
    for (int i = 0; i < 4; i++)  // the third is not selectable
        GUI_CreateLabelBox(&l[i], 0, (u16)(2 * i), 10, 2, &plain, nullptr, i == 2 ? nullptr : no_press, "x");
    struct Step {
        u32 button;
        int expect;
    };
    // Each step starts from the selection the previous one left, so the order matters. Index 2
    // never appears because that label has no press callback: Down from 1 lands on 3, and Up from
    // 3 lands on 1.
    const Step steps[] = {
        {UP, 0},    // nothing selected: Up selects the first
        {DOWN, 1},  {DOWN, 3}, {DOWN, 0},  // wraps to the first
        {UP, 3},    // and back to the last
        {UP, 1},
    };
    ASSERT_EQ(GUI_GetSelected(), nullptr);
    for (const Step &s : steps) {
        press(s.button);
        EXPECT_EQ(GUI_GetSelected(), &l[s.expect].header) << "after " << (s.button == UP ? "Up" : "Down");
    }
}

TEST_F(CoreTest, HoldingDownStepsOnEveryLongPressAndOnTheRelease)
{
    guiLabel_t l[8];
    for (int i = 0; i < 8; i++)
        GUI_CreateLabelBox(&l[i], 0, (u16)(2 * i), 10, 2, &plain, nullptr, no_press, "x");
    GUI_SetSelected(&l[0].header);
    // Press and release are sent separately here, to show that the selection moves on the release
    // and not on the press.
    tp::set_buttons(DOWN);
    BUTTON_Handler();
    EXPECT_EQ(GUI_GetSelected(), &l[0].header) << "not on the press itself";
    tp::set_buttons(0);
    BUTTON_Handler();
    EXPECT_EQ(GUI_GetSelected(), &l[1].header);
    // Three long presses move the selection from 1 to 4, and the release adds the last step to 5.
    press(DOWN, 800);  // long presses at 510, 610 and 710 ms, then the release
    EXPECT_EQ(GUI_GetSelected(), &l[5].header);
}

TEST_F(CoreTest, SingleSelectableObjectStaysSelected)
{
    guiLabel_t only, other;
    GUI_CreateLabelBox(&only, 0, 0, 10, 2, &plain, nullptr, no_press, "x");
    GUI_CreateLabelBox(&other, 0, 2, 10, 2, &plain, nullptr, nullptr, "y");
    GUI_SetSelected(&only.header);
    // With one candidate the walk wraps around to the same object, and must not fall onto the
    // unselectable label or clear the selection.
    press(DOWN);
    EXPECT_EQ(GUI_GetSelected(), &only.header);
    press(UP);
    EXPECT_EQ(GUI_GetSelected(), &only.header);
}

std::vector<guiObject_t *> notified;
void record_notify(guiObject_t *obj) { notified.push_back(obj); }

unsigned passed_on;
// Counts presses only, so a full press and release of Exit that gets through adds one and not two.
unsigned count_passed(u32, unsigned flags, void *)
{
    if (flags & BUTTON_PRESS)
        passed_on++;
    return 1;
}

TEST_F(CoreTest, SelectionCallbackAndExit)
{
    guiLabel_t a, b;
    GUI_CreateLabelBox(&a, 0, 0, 10, 2, &plain, nullptr, no_press, "a");
    GUI_CreateLabelBox(&b, 0, 2, 10, 2, &plain, nullptr, no_press, "b");
    // The list is at file scope and outlives a test, so it is emptied before use.
    notified.clear();
    GUI_SelectionNotify(record_notify);
    GUI_SetSelected(&a.header);
    GUI_SetSelected(&a.header);  // already selected: no notification
    GUI_SetSelected(&b.header);
    EXPECT_EQ(notified, (std::vector<guiObject_t *>{&a.header, &b.header}));

    buttonAction_t after;  // a handler behind the GUI's
    passed_on = 0;
    BUTTON_RegisterCallback(&after, EXIT, BUTTON_PRESS | BUTTON_RELEASE, count_passed, nullptr);
    // The first Exit only clears the selection, which is reported to the callback as a null
    // object.
    press(EXIT);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_EQ(notified.back(), nullptr);
    EXPECT_EQ(passed_on, 0u) << "Exit with a selection is the GUI's";
    press(EXIT);
    EXPECT_EQ(passed_on, 1u) << "Exit with nothing selected goes on down the chain";
    // The record is a local variable, so it has to leave the handler chain before the test
    // returns.
    BUTTON_UnregisterCallback(&after);
}

int activations;
void count_activation(guiObject_t *, const void *) { activations++; }
std::vector<int> label_presses;
void record_label_press(guiObject_t *, s8 press_type, const void *) { label_presses.push_back(press_type); }

// A button acts once, on the release, while a label's callback sees the phases of the press as
// they happen.
TEST_F(CoreTest, EnterActivatesButtonsOnReleaseAndReachesLabels)
{
    guiButton_t button;
    guiLabel_t label;
    GUI_CreateButton(&button, 0, 0, BUTTON_KX10, nullptr, 0xFFFF, count_activation, "Go");
    GUI_CreateLabelBox(&label, 0, 4, 10, 2, &plain, nullptr, record_label_press, "lbl");
    activations = 0;
    GUI_SetSelected(&button.header);
    tp::set_buttons(ENTER);
    BUTTON_Handler();
    EXPECT_EQ(activations, 0) << "not on the press";
    tp::set_buttons(0);
    BUTTON_Handler();
    EXPECT_EQ(activations, 1);

    GUI_SetSelected(&label.header);
    label_presses.clear();
    // Held for 600 ms, Enter gives the label three calls: 0 for the press, 1 for the single long
    // press, and -1 for the release.
    press(ENTER, 600);
    EXPECT_EQ(label_presses, (std::vector<int>{0, 1, -1}));
}

std::vector<int> inputs;
// Stores source and value one after the other, so one call adds two entries to `inputs`.
const char *record_input(guiObject_t *, int source, int value, void *)
{
    inputs.push_back(source);
    inputs.push_back(value);
    return "";
}
const char *value_text(guiObject_t *, int, void *) { return "v"; }

TEST_F(CoreTest, MovedInputReachesOnlyASelectedValueSelector)
{
    guiTextSelect_t source;
    guiLabel_t label;
    GUI_CreateTextSourcePlate(&source, 1, 0, 10, 2, &plain, nullptr, value_text, record_input, nullptr);
    GUI_CreateLabelBox(&label, 0, 4, 10, 2, &plain, nullptr, no_press, "x");
    GUI_RefreshScreen();
    inputs.clear();
    // With a plain label selected, the moved input must not reach the selector, although the
    // selector is on the screen.
    GUI_SetSelected(&label.header);
    GUI_HandleInput(INP_THROTTLE, 5000);
    EXPECT_TRUE(inputs.empty());
    GUI_SetSelected(&source.header);
    // Clears the redraw mark left by the selection change, so the mark checked at the end can only
    // come from the input.
    GUI_RefreshScreen();
    GUI_HandleInput(INP_THROTTLE, 5000);
    EXPECT_EQ(inputs, (std::vector<int>{INP_THROTTLE, 5000}));
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&source.header));
}

TEST_F(CoreTest, RecreatingALinkedRecordKeepsTheListIntact)
{
    guiLabel_t a, b;
    GUI_CreateLabelBox(&a, 0, 0, 10, 2, &plain, nullptr, nullptr, "a");
    GUI_CreateLabelBox(&b, 0, 2, 10, 2, &plain, nullptr, nullptr, "b");
    // `a` is still in the list here. Linking it again without first taking it out could lose `b`
    // or make the list point back into itself.
    GUI_CreateLabelBox(&a, 0, 4, 10, 2, &plain, nullptr, nullptr, "a");
    GUI_RemoveObj(&b.header);
    GUI_RemoveObj(&a.header);
    // One removal for each record must empty the list, which shows that `a` was held only once.
    EXPECT_TRUE(GUI_IsEmpty());
}

}  // namespace
}  // namespace guitest
