// The trim list and editor, the toggle icon set and the switch-icon page.
#include "fixture.h"

#include "pages/text/main_page.h"
#include "pages/text/toggle_page.h"
#include "pages/text/trim_page.h"

namespace pagetest {
namespace {

using TrimPages = PageTest;
using TogglePages = PageTest;

// Needs no page or model, hence no fixture. Going up, the order is 191, 192, 193, 1 and on to 190,
// with a stop at both ends. Codes up to 100 are tenths, so 9 is 0.9 and 100 is 10. A dir of 2
// moves five places: 191 goes through 192, 193, 1 and 2 to 3. Code 0 is turned into 193 even
// without a step.
TEST(TrimStep, OrderAndNames)
{
    struct {
        u8 code;
        int dir;
        u8 next;
        const char *name;  // of next
    } cases[] = {
        {191, 1, 192, "Toggle"}, {192, 1, 193, "Momentary"}, {193, 1, 1, "0.1"}, {191, -1, 191, "On/Off"},
        {190, 1, 190, "100"},    {99, 1, 100, "10"},         {10, -1, 9, "0.9"}, {1, -1, 193, "Momentary"},
        {191, 2, 3, "0.3"},      {0, 0, 193, "Momentary"},
    };
    char str[16];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PAGE_TrimStep(c.code, c.dir), c.next);
        EXPECT_STREQ(PAGE_TrimStepName(str, sizeof(str), c.next), c.name);
    }
}

TEST_F(TrimPages, ListShowsInputsStepsAndButtonsAndEditsTheStep)
{
    // Starts at On/Off, so that one step right must give 192.
    Model.trims[0].step = 191;
    PAGE_ChangeByID(PAGEID_TRIM, 0);
    GUI_DrawScreen();
    EXPECT_TRUE(on_screen("Step"));
    EXPECT_TRUE(on_screen("Trim +"));
    EXPECT_TRUE(on_screen("On/Off"));
    EXPECT_TRUE(on_screen(INPUT_ButtonName(Model.trims[0].pos)));
    GUI_SetSelected(&PAGE_Objs<trim_page_obj>().list.row[0].step.header);
    press(RIGHT);
    EXPECT_EQ(Model.trims[0].step, 192);
    // Uses a row other than the first to show that the editor gets the index of the chosen trim.
    GUI_SetSelected(&PAGE_Objs<trim_page_obj>().list.row[3].name.header);
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TRIMEDIT);
    EXPECT_EQ(PAGE_State<trim_page>().index, 3);
}

TEST_F(TrimPages, EditorChangesTheTrimOnlyOnSave)
{
    const Trim before = Model.trims[0];
    // Bit n of ignore_buttons stands for button n, so a step right from pos has to skip pos + 1
    // and land on pos + 2.
    Transmitter.ignore_buttons = 1u << (before.pos + 1);  // the button after "Trim +"
    // The list is pushed first so that Exit and Save in the editor have a page to return to.
    PAGE_PushByID(PAGEID_TRIM, 0);
    PAGE_PushByID(PAGEID_TRIMEDIT, 0);
    GUI_DrawScreen();
    EXPECT_TRUE(on_screen("Trim Step"));
    GUI_SetSelected(&PAGE_Objs<trim_page_obj>().edit.row[ITEM_TRIMPOS].value.header);
    press(RIGHT);
    // The editor works on its own copy in the page state; Model.trims changes only when Save is
    // pressed.
    EXPECT_EQ(PAGE_State<trim_page>().trim.pos, before.pos + 2) << "an ignored button is passed over";
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(Model.trims[0].pos, before.pos) << "Exit keeps the trim";

    // Opening the editor again copies the trim afresh, so the discarded change is gone and the
    // same single step leads to pos + 2 again.
    PAGE_PushByID(PAGEID_TRIMEDIT, 0);
    GUI_SetSelected(&PAGE_Objs<trim_page_obj>().edit.row[ITEM_TRIMPOS].value.header);
    press(RIGHT);
    GUI_SetSelected(&PAGE_Objs<trim_page_obj>().edit.save.header);
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(Model.trims[0].pos, before.pos + 2);

    // The new button moves the trim at once.
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    const s8 v = *MIXER_GetTrim(0);
    // The test does not register the trim buttons itself, so this works only if saving has done
    // it.
    press(CHAN_ButtonMask(before.pos + 2));
    EXPECT_NE(*MIXER_GetTrim(0), v);
}

TEST_F(TogglePages, IconSetFromTheShippedFiles)
{
    // Each strip holds eight icons of 8 pixels. An icon number is file * 64 + place, which is why
    // 7 is followed by 64 and 199 is the last.
    ASSERT_EQ(get_toggle_icon_count(), 32) << "four strips of 64 pixels";
    EXPECT_EQ(get_next_icon(0), 1);
    EXPECT_EQ(get_next_icon(7), 64) << "continues in the next file";
    EXPECT_EQ(get_next_icon(3 * 64 + 7), -1);
    // Place 3 in file 1 starts at 3 * 8 = 24 pixels.
    const ImageMap *m = TGLICO_GetImage(64 + 3);
    EXPECT_STREQ(m->file, "media/toggle1.pbm");
    EXPECT_EQ(m->x_off, 24);
    m = TGLICO_GetImage(9);
    EXPECT_STREQ(m->file, "media/toggle0.pbm");
    EXPECT_EQ(m->x_off, 0) << "beyond the file's count: the first icon";
    // The icon number travels in the data pointer and comes back as UTF-8 text: icon 5 is
    // character 0x105, the bytes C4 85.
    EXPECT_STREQ(TGLICO_font_cb(nullptr, (const void *)(uintptr_t)5), "\xC4\x85");
    EXPECT_STREQ(TGLICO_font_cb(nullptr, (const void *)(uintptr_t)0x1FF), "\xC7\xBF");
}

TEST_F(TogglePages, PositionsCycleAndAChosenIconIsStored)
{
    struct {
        u8 src;
        int positions;
    } cases[] = {{INP_GEAR0, 2}, {INP_FMOD0, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.positions);
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        Model.pagecfg2.elem[0] = E(ELEM_TOGGLE, 2, 4, c.src, 1, 2, 3);
        // Goes back to the main page first, since the case before left its icon page on the stack.
        while (PAGE_GetCurrentID() != PAGEID_MAIN)
            PAGE_Pop();
        PAGE_PushByID(PAGEID_MAINCFG, 0);
        TGLICO_Select(nullptr, (const void *)0);
        ASSERT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
        auto &s = PAGE_State<toggle_select_page>();
        for (int i = 1; i <= c.positions; i++) {
            press(DOWN);
            // Down wraps after the last position: 1, 0 with two positions and 1, 2, 0 with three.
            EXPECT_EQ(s.current_toggleicon, i % c.positions);
        }
        press(UP);
        EXPECT_EQ(s.current_toggleicon, c.positions - 1);
        press(UP);
        // For the three-position switch, the last case, this leaves position 1 selected; the
        // checks after the loop build on it.
        EXPECT_EQ(s.current_toggleicon, c.positions - 2);
    }
    GUI_DrawScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("FMODE", 0), 0u) << tp::screen_row(0);
    EXPECT_TRUE(on_screen("Revert"));
    // Icons 0..31 in rows of seven: the fifth row holds four.
    EXPECT_EQ(PAGE_Objs<toggle_page_obj>().scrollable.item_count, 5);

    // Position 1 is edited; choose icon 0 (the first in the list), which hides it on the main page.
    auto &s = PAGE_State<toggle_select_page>();
    ASSERT_EQ(s.current_toggleicon, 1);
    GUI_SetSelected(&PAGE_Objs<toggle_page_obj>().icon[0].header);
    press(ENTER);
    // Enter writes the icon to the model at once and stays at the same position.
    EXPECT_EQ(Model.pagecfg2.elem[0].extra[1], 0);
    EXPECT_EQ(s.current_toggleicon, 1);
    GUI_SetSelected(&PAGE_Objs<toggle_page_obj>().revert.header);
    press(ENTER);
    EXPECT_EQ(Model.pagecfg2.elem[0].extra[1], 2) << "Revert restores the icons";

    // Up or Down shows the next position with its first icon selected, so Enter right away
    // chooses that icon instead of reverting.
    GUI_SetSelected(&PAGE_Objs<toggle_page_obj>().icon[0].header);
    // Revert has also gone back to position 0, so this Down leads to position 1.
    press(DOWN);
    EXPECT_EQ(GUI_GetSelected(), &PAGE_Objs<toggle_page_obj>().icon[0].header);
    press(ENTER);
    EXPECT_EQ(s.current_toggleicon, 1);
    EXPECT_EQ(Model.pagecfg2.elem[0].extra[1], 0);
    // Position 1 is the only one left without an icon, so the toggle is hidden only if the page
    // follows this input.
    tp::set_raw_input(INP_FMOD1, 10000);
    press(EXIT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    MIXER_CalcChannels();
    PAGE_Event();
    EXPECT_TRUE(GUI_IsHidden(&PAGE_Objs<mainpage_obj>().elem[0].label.header));
}

}  // namespace
}  // namespace pagetest
