// Scrollable lists: which rows exist, how focus movement scrolls them, the scrollbar, and
// the stored list position.
#include "gui_fixture.h"

#include <cstdio>

namespace guitest {
namespace {

// Does nothing when pressed; passing it instead of a null callback is what makes a row's label
// selectable.
void no_press(guiObject_t *, s8, const void *) {}

// Must be at least the number of rows visible at once, because list_row() indexes the arrays
// without a check. The 24-unit box shows 12.
constexpr int MAX_ROWS = 16;

// A page's list: the row widgets live in arrays indexed by the visible row.
struct ListPage {
    guiScrollable_t list;
    guiLabel_t first[MAX_ROWS];
    guiLabel_t second[MAX_ROWS];
    // The labels keep pointers to these strings, so the text has to live as long as the row
    // widgets.
    char text[MAX_ROWS][12];
    int calls = 0;
    bool selectable = true;
    bool two_per_row = false;
    int section_row = -1;  // a row with nothing to select
};

// Builds the widgets of one list row. absrow is the position in the whole list and goes into the
// text; relrow is the visible slot and picks the array entry, so a slot is reused for another row
// after scrolling.
int list_row(int absrow, int relrow, int y, void *data)
{
    ListPage *p = static_cast<ListPage *>(data);
    p->calls++;
    snprintf(p->text[relrow], sizeof(p->text[relrow]), "Row%d", absrow);
    const bool sel = p->selectable && absrow != p->section_row;
    GUI_CreateLabelBox(&p->first[relrow], 0, (u16)y, 20, 2, &plain, nullptr, sel ? no_press : nullptr,
                       p->text[relrow]);
    if (p->two_per_row)
        GUI_CreateLabelBox(&p->second[relrow], 30, (u16)y, 10, 2, &plain, nullptr, sel ? no_press : nullptr,
                           "b");
    return 1;
}

// The labels here have no text callback, so cb_data is the string itself. Without a selection, or
// when the selected object is no label, such as the list, the result is "(none)", which is still
// valid for a string comparison.
const char *selected_text()
{
    guiObject_t *obj = GUI_GetSelected();
    return obj && obj->Type == Label ? (const char *)((guiLabel_t *)obj)->cb_data : "(none)";
}

class ScrollTest : public GuiTest {
  protected:
    ListPage page;
    // Rows are built during creation, so the flags in page must be set before this call. The box
    // is 24 units high with 2-unit rows, which gives 12 visible rows starting at text row 1.
    void make_list(int rows)
    {
        GUI_CreateScrollable(&page.list, 0, 2, 66, 24, 2, (u8)rows, list_row, nullptr, nullptr, &page);
    }
};

TEST_F(ScrollTest, DownAndUpScrollJustEnoughToShowTheNextRow)
{
    make_list(20);
    EXPECT_EQ(page.calls, 12) << "rows 0..11 fit the 24-unit box";
    EXPECT_EQ(GUI_ScrollableVisibleRows(&page.list), 12);
    EXPECT_FALSE(GUI_IsHidden(&page.list.scrollbar.header));
    EXPECT_EQ(page.list.scrollbar.cur_pos, 0);

    press(DOWN);  // nothing selected: the first row
    EXPECT_STREQ(selected_text(), "Row0");
    for (int i = 0; i < 11; i++)
        press(DOWN);
    EXPECT_STREQ(selected_text(), "Row11");
    EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), 0);
    press(DOWN);
    EXPECT_STREQ(selected_text(), "Row12");
    EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), 1) << "row 12 is now the last one shown";
    // The scrollbar follows the middle of the visible rows, here 1 + 6 = 7, but sits at 0 when the
    // list is at its top.
    EXPECT_EQ(page.list.scrollbar.cur_pos, 1 + 12 / 2);

    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(1), "Row1");
    EXPECT_EQ(tp::screen_row(12), "\x1cRow12");

    // Eleven steps go from Row12 to Row1, the top row shown, so the list must not scroll yet.
    for (int i = 0; i < 11; i++)
        press(UP);
    EXPECT_STREQ(selected_text(), "Row1");
    EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), 1);
    press(UP);
    EXPECT_STREQ(selected_text(), "Row0");
    EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), 0) << "the previous row comes in on top";
}

TEST_F(ScrollTest, FocusWrapsAroundTheWholeList)
{
    make_list(20);
    GUI_Select1stSelectableObj();
    EXPECT_STREQ(selected_text(), "Row0");
    press(UP);
    EXPECT_STREQ(selected_text(), "Row19");
    // The last 12 of 20 rows start at 20 - 12 = 8. At this end the scrollbar shows the last row,
    // 19, and not the middle, 8 + 6 = 14.
    EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), 8);
    EXPECT_EQ(page.list.scrollbar.cur_pos, 19) << "the last row is shown";
    press(DOWN);
    EXPECT_STREQ(selected_text(), "Row0");
    EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), 0);
}

TEST_F(ScrollTest, ListWithoutSelectableRowsTurnsPagesDownAndRowsUp)
{
    page.selectable = false;
    make_list(20);
    EXPECT_EQ(GUI_GetSelected(), &page.list.header) << "the list itself takes the selection";
    // Down moves by a page of 12. The second press would reach 24 and is held at the last row, 19,
    // so here the top row may pass 8. Up then goes back a single row.
    const int expect_first[] = {12, 19};
    for (int first : expect_first) {
        press(DOWN);
        EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), first);
    }
    press(UP);
    EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), 18);
    EXPECT_EQ(GUI_GetSelected(), &page.list.header);
}

TEST_F(ScrollTest, ShortListHidesItsScrollbar)
{
    make_list(5);
    // The row callback runs just for the 5 rows that exist, not for all 12 slots.
    EXPECT_EQ(page.calls, 5);
    EXPECT_TRUE(GUI_IsHidden(&page.list.scrollbar.header));
}

TEST_F(ScrollTest, FocusMovesAcrossColumnsAndOverRowsWithNothingToSelect)
{
    page.two_per_row = true;
    page.section_row = 2;
    make_list(6);
    press(DOWN);
    struct Step {
        u32 button;
        const guiObject_t *expect;
    };
    // All six rows fit, so nothing scrolls and a slot number equals its row number: first[3]
    // belongs to row 3.
    const Step steps[] = {
        {DOWN, &page.second[0].header},  // next column
        {DOWN, &page.first[1].header},   // next row, column 0
        {DOWN, &page.second[1].header},
        {DOWN, &page.first[3].header},   // row 2 has nothing to select
        {UP, &page.second[1].header},    // and is passed over going back too
        {UP, &page.first[1].header},
    };
    for (const Step &s : steps) {
        press(s.button);
        EXPECT_EQ(GUI_GetSelected(), s.expect);
    }
}

TEST_F(ScrollTest, StoredPositionBringsBackTheSameRow)
{
    make_list(20);
    press(DOWN);
    for (int i = 0; i < 14; i++)
        press(DOWN);
    ASSERT_STREQ(selected_text(), "Row14");
    // The high byte holds the first visible row and the low byte the slot of the selected one. Row
    // 14 at the bottom gives 14 - 11 = 3 and slot 11, so 3 * 256 + 11 = 779.
    const u16 pos = GUI_ScrollableGetObjRowOffset(&page.list, GUI_GetSelected());
    EXPECT_EQ(pos, (3 << 8) | 11);

    GUI_RemoveAllObjects();
    // A new list starts at its top, so row 3 can come only from the stored position.
    make_list(20);
    guiObject_t *obj = GUI_ShowScrollableRowOffset(&page.list, pos);
    EXPECT_EQ(GUI_ScrollableCurrentRow(&page.list), 3);
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ((const char *)((guiLabel_t *)obj)->cb_data, "Row14");
    EXPECT_EQ(GUI_ShowScrollableRowOffset(&page.list, (3 << 8) | 200), &page.first[11].header)
        << "past the visible widgets: the last one";
}

TEST_F(ScrollTest, RemovingTheListRemovesItsRowsAndScrollbar)
{
    make_list(20);
    GUI_RemoveObj(&page.list.header);
    EXPECT_TRUE(GUI_IsEmpty());
    // The page owns the widgets' memory, so their flags can still be read after the list is
    // removed.
    EXPECT_FALSE(page.first[0].header.flags & GUI_FLAG_USED);
    EXPECT_FALSE(page.list.scrollbar.header.flags & GUI_FLAG_USED);
}

}  // namespace
}  // namespace guitest
