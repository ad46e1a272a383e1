// Labels and value selectors: what they print, how Left, Right and Enter step them, and the
// value-stepping rule.
#include "gui_fixture.h"

#include <vector>

namespace guitest {
namespace {

using WidgetTest = GuiTest;

TEST_F(WidgetTest, LabelPadsItsBoxWithBlanksAndShowsTheMarkerWhenSelected)
{
    guiLabel_t label;
    auto press_cb = [](guiObject_t *, s8, const void *) {};
    // Eight units are four cells, so column 4 is the first one outside the label and must keep its
    // X.
    GUI_CreateLabelBox(&label, 0, 0, 8, 2, &plain, nullptr, press_cb, "ab");
    fill_screen_with_x();
    GUI_DrawObject(&label.header);
    EXPECT_EQ(cells(0, 0, 4), "ab  X") << "4 units of text, 2 blanks, nothing beyond the width";

    GUI_SetSelected(&label.header);
    fill_screen_with_x();
    GUI_DrawObject(&label.header);
    EXPECT_EQ(cells(0, 0, 4), "\x1c" "ab X") << "marker, text, 1 blank";
}

// Here data is the address of a string pointer. A test can point it at another string and the next
// draw picks that up, with no call on the label.
const char *text_of(guiObject_t *, const void *data) { return *static_cast<const char *const *>(data); }

TEST_F(WidgetTest, ShorterTextClearsWhatTheLongerOneDrewPastTheBox)
{
    struct Case {
        enum LabelType style;
        const char *before, *after, *expect;  // text columns 0..7 after the second draw
    };
    // The box is 10 units, five cells, and the longer texts run past it. In the first case the
    // marker and " 4.50V" fill columns 0 to 6; the marker and "-.--V" need only 0 to 5, so column
    // 6 must be blanked and column 7 keep its X. The inverted style shows the marker without being
    // selected.
    const Case cases[] = {
        {LABEL_INVERTED, " 4.50V", "-.--V", "\x1c-.--V X"},
        {LABEL_LEFT, "abcdefg", "ab", "ab     X"},
        {LABEL_LEFT, "ab", "abcdefg", "abcdefgX"},
    };
    for (const Case &c : cases) {
        guiLabel_t label;
        const char *text = c.before;
        struct LabelDesc desc = {1, c.style, 0xFFFF, 0, 0};
        GUI_CreateLabelBox(&label, 0, 0, 10, 2, &desc, text_of, nullptr, &text);
        fill_screen_with_x();
        GUI_DrawObject(&label.header);
        // There is no new fill with X between the draws, so what is left of the longer text would
        // show up.
        text = c.after;
        GUI_DrawObject(&label.header);
        EXPECT_EQ(cells(0, 0, 7), c.expect) << c.before << " then " << c.after;
        // Drawing the same text once more must neither bring back old cells nor blank further
        // ones.
        GUI_DrawObject(&label.header);
        EXPECT_EQ(cells(0, 0, 7), c.expect) << "drawn again";
        GUI_RemoveObj(&label.header);
    }
}

TEST_F(WidgetTest, ZeroSizeLabelKeepsOnlyTheUnderlineStyle)
{
    struct Case {
        u16 w, h;
        enum LabelType style, expect;
    };
    // A zero width or a zero height is enough to turn a boxed or inverted style into LABEL_NO_BOX.
    // The last case has both sizes and keeps its style.
    const Case cases[] = {
        {0, 2, LABEL_UNDERLINE, LABEL_UNDERLINE}, {0, 2, LABEL_BOX, LABEL_NO_BOX},
        {8, 0, LABEL_INVERTED, LABEL_NO_BOX},     {8, 2, LABEL_BOX, LABEL_BOX},
    };
    for (const Case &c : cases) {
        guiLabel_t label;
        struct LabelDesc desc = {0, c.style, 0xFFFF, 0, 0};
        GUI_CreateLabelBox(&label, 0, 0, c.w, c.h, &desc, nullptr, nullptr, "t");
        EXPECT_EQ(label.desc.style, c.expect) << c.w << "x" << c.h << " style " << c.style;
        EXPECT_EQ(label.desc.font, DEFAULT_FONT.font) << "font 0 is the theme's default";
        GUI_RemoveObj(&label.header);
    }
}

struct Select {
    std::vector<int> dirs;
    int selects = 0;
};
// The selector also calls this with dir 0 just to get the text, so only real steps are recorded.
// The text stays the same whatever the step.
const char *record_value(guiObject_t *, int dir, void *data)
{
    if (dir)
        static_cast<Select *>(data)->dirs.push_back(dir);
    return "ab";
}
void record_select(guiObject_t *, void *data) { static_cast<Select *>(data)->selects++; }

TEST_F(WidgetTest, SelectorStepsOnReleaseAndInLargeStepsWhileHeld)
{
    guiTextSelect_t ts;
    Select s;
    GUI_CreateTextSelectPlate(&ts, 11, 0, 10, 2, &plain, record_select, record_value, &s);
    GUI_SetSelected(&ts.header);

    // The buttons are set by hand here, because press() includes the release and the test has to
    // look at the state between the two.
    tp::set_buttons(LEFT);
    BUTTON_Handler();
    EXPECT_TRUE(s.dirs.empty()) << "a short press acts on its release";
    tp::set_buttons(0);
    BUTTON_Handler();
    EXPECT_EQ(s.dirs, (std::vector<int>{-1}));

    s.dirs.clear();
    press(LEFT, 800);
    // The sign gives the direction and a size of 2 marks a large step. A hold of 800 ms gives
    // three of them, while 600 ms below gives one; a release after a hold must not add a short
    // step of -1.
    EXPECT_EQ(s.dirs, (std::vector<int>{-2, -2, -2})) << "and nothing more on the release";

    s.dirs.clear();
    press(RIGHT);
    press(RIGHT, 600);
    EXPECT_EQ(s.dirs, (std::vector<int>{1, 2}));
    EXPECT_EQ(s.selects, 0);
    press(ENTER);
    EXPECT_EQ(s.selects, 1);
    // Enter runs the select callback alone: the two steps from before are still the only ones
    // recorded.
    EXPECT_EQ(s.dirs.size(), 2u);
}

TEST_F(WidgetTest, DisabledSelectorIsOnlyPressed)
{
    guiTextSelect_t ts;
    Select s;
    GUI_CreateTextSelectPlate(&ts, 11, 0, 10, 2, &plain, record_select, record_value, &s);
    GUI_TextSelectEnable(&ts, 0);
    GUI_SetSelected(&ts.header);
    press(LEFT);
    // Held for 600 ms, an enabled selector would take a large step. A disabled one counts the
    // whole hold as one press, so the two buttons make two selects.
    press(RIGHT, 600);
    EXPECT_TRUE(s.dirs.empty());
    EXPECT_EQ(s.selects, 2) << "either button presses it, on the release";
}

TEST_F(WidgetTest, SelectorShowsArrowsOrBracketsAroundItsText)
{
    struct Case {
        bool selected, pressable, enabled;
        const char *expect;  // text columns 5..10: left mark, text box, right mark
    };
    // A selected, enabled selector has arrows if it can be pressed and brackets if not;
    // unselected, both marks are blanks. A disabled one leaves the right mark's column untouched,
    // so the X stays there, and it shows the marker only when it has no select callback.
    const Case cases[] = {
        {false, true, true, " ab   "},
        {true, true, true, "<ab  >"},
        {true, false, true, "[ab  ]"},
        {true, false, false, " \x1c" "ab X"},  // disabled: no marks, the marker instead
        {true, true, false, " ab  X"},
    };
    for (const Case &c : cases) {
        guiTextSelect_t ts;
        guiLabel_t other;
        Select s;
        // This label exists to take the selection in the unselected case. It sits at unit row 20,
        // well away from the text row that is checked.
        GUI_CreateLabelBox(&other, 0, 20, 4, 2, &plain, nullptr, nullptr, "");
        GUI_CreateTextSelectPlate(&ts, 11, 0, 10, 2, &plain, c.pressable ? record_select : nullptr, record_value, &s);
        GUI_TextSelectEnable(&ts, c.enabled);
        GUI_SetSelected(c.selected ? &ts.header : &other.header);
        // Draws what creation and selection left pending before the X's go in, so that the cells
        // read below come from the single GUI_DrawObject call.
        GUI_RefreshScreen();
        fill_screen_with_x();
        GUI_DrawObject(&ts.header);
        EXPECT_EQ(cells(0, 5, 10), c.expect)
            << "selected " << c.selected << " pressable " << c.pressable << " enabled " << c.enabled;
        GUI_RemoveAllObjects();
    }
}

TEST_F(WidgetTest, SelectorFitsItsValueBetweenItsBrackets)
{
    // A lambda can turn into a plain callback pointer only if it captures nothing, so the string
    // is static. The pointer from c_str() holds until value is next assigned, and the redraw
    // follows each assignment.
    static std::string value;
    const guiValueCB value_cb = [](guiObject_t *, int, void *) { return value.c_str(); };
    guiTextSelect_t ts;
    GUI_CreateTextSelectPlate(&ts, 11, 0, 10, 2, &plain, nullptr, value_cb, nullptr);
    GUI_SetSelected(&ts.header);
    // Filled once, before the loop: the X's in columns 4 and 11 have to survive all the draws, and
    // the second value is drawn over the first.
    fill_screen_with_x();
    // The box leaves four cells between the brackets. A degree sign takes two bytes in UTF-8, so a
    // cut after four bytes would show two signs and not four. cells() turns codes outside ASCII
    // into '?'.
    const struct {
        const char *value, *expect;  // text columns 4..11
    } cases[] = {
        {"Transmitter config", "X[Tran]X"},  // cut to the four characters that fit
        {"a", "X[a   ]X"},                  // nothing of the longer value stays
        {"\xc2\xb0\xc2\xb0\xc2\xb0\xc2\xb0\xc2\xb0", "X[????]X"},  // cut on whole characters (four degree signs)
    };
    for (const auto &c : cases) {
        value = c.value;
        // The string changed without the GUI knowing, so the selector must be marked for redraw.
        _GUI_Redraw(&ts.header);
        GUI_RefreshScreen();
        EXPECT_EQ(cells(0, 4, 11), c.expect) << c.value;
    }
}

// Uses plain TEST without the GUI fixture, since the helper works on its arguments alone.
TEST(TextSelectHelper, StepsClampsAndRounds)
{
    struct Case {
        int value, min, max, dir, shortstep, longstep, expect;
        bool changed;
    };
    // A dir of 1 or -1 takes the short step, 2 or -2 the long one. Results go to a multiple of the
    // short step even after a long one: 7 + 10 = 17 becomes 15. With a maximum of 63, 58 + 5 = 63
    // would round to 65, so the maximum itself is returned. With dir 0 nothing is added, but 150
    // is still brought back to 100 and reported as a change.
    const Case cases[] = {
        {100, -100, 100, 1, 1, 5, 100, false},  // at the top: no step, no change
        {100, -100, 100, 2, 1, 5, 100, false},
        {-100, -100, 100, -1, 1, 5, -100, false},
        {98, -100, 100, 2, 1, 5, 100, true},    // a long step clamps
        {-97, -100, 100, -2, 1, 5, -100, true},
        {0, -100, 100, 1, 1, 5, 1, true},
        {0, -100, 100, -2, 1, 5, -5, true},
        {0, -100, 100, 0, 1, 5, 0, false},
        {7, 0, 60, 1, 5, 10, 10, true},         // 12 rounded to a multiple of 5
        {7, 0, 60, 2, 5, 10, 15, true},         // 17 rounded
        {58, 0, 60, 2, 5, 10, 60, true},
        {58, 0, 63, 1, 5, 10, 63, true},        // rounding would pass the maximum
        {150, -100, 100, 0, 1, 5, 100, true},   // an out-of-range value comes back in
    };
    for (const Case &c : cases) {
        // Starts at 2, which is neither expected answer, so the check also fails if the helper
        // leaves the flag unwritten.
        u8 changed = 2;
        EXPECT_EQ(GUI_TextSelectHelper(c.value, c.min, c.max, c.dir, c.shortstep, c.longstep, &changed), c.expect)
            << c.value << " dir " << c.dir << " in " << c.min << ".." << c.max;
        EXPECT_EQ(changed, c.changed ? 1 : 0) << c.value << " dir " << c.dir;
    }
    // The flag pointer may be null; the step is still taken, 5 + 1 = 6.
    EXPECT_EQ(GUI_TextSelectHelper(5, 0, 10, 1, 1, 5, nullptr), 6);
}

}  // namespace
}  // namespace guitest
