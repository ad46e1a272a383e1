// The layout editor: element rows by kind, "Delete", adding elements, quick pages.
#include "fixture.h"

#include "pages/text/main_config.h"
#include "pages/text/main_page.h"

namespace pagetest {
namespace {

// Each test sets up Model.pagecfg2 through open(), drives the editor with button presses and then
// reads the model back. objs() and state() treat the page storage as that of the layout page, so
// they are meant for use after open().
class LayoutEditor : public PageTest {
  protected:
    static layout_page_obj &objs() { return PAGE_Objs<layout_page_obj>(); }
    static layout_page &state() { return PAGE_State<layout_page>(); }
    static void open(std::initializer_list<struct elem> elems)
    {
        // Clears the quick pages along with the elements, so a test starts with quickpage[0] at 0
        // and with an unused slot behind the last element given.
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        int i = 0;
        for (const struct elem &e : elems)
            Model.pagecfg2.elem[i++] = e;
        PAGE_ChangeByID(PAGEID_MAINCFG, 0);
        GUI_DrawScreen();
    }
    // Rows count from the first element: the elements come first, then the quick pages, then the
    // add row. With one element, row 0 is that element and row 1 is "Menu 1".
    static void select_value(int relrow)
    {
        GUI_SetSelected(&objs().row[relrow].value.header);
        GUI_RefreshScreen();
    }
    // Stops at the first unused slot, because that slot ends the list; an element behind a gap is
    // not counted.
    static int used()
    {
        int n = 0;
        while (n < LAYOUT_ELEMENT_COUNT && ELEM_USED(Model.pagecfg2.elem[n]))
            n++;
        return n;
    }
    static bool any_delete_mark()
    {
        for (const struct elem &e : Model.pagecfg2.elem)
            if (e.src == ELEM_SRC_DELETE)
                return true;
        return false;
    }
};

TEST_F(LayoutEditor, RowsAreGroupedByKindAndNumberedWithin)
{
    // The kinds are mixed here so that the order of the rows can only come from grouping. Small
    // and big boxes share one numbering, and so do both kinds of trim bar. Channel 1 is source 63
    // for a box but source 1 for a bar.
    open({E(ELEM_BAR, 2, 4, 1), E(ELEM_SMALLBOX, 4, 4, 1), E(ELEM_VTRIM, 6, 4, 2), E(ELEM_BIGBOX, 8, 4, 63),
          E(ELEM_HTRIM, 10, 4, 0), E(ELEM_BATTERY, 12, 4, 0)});
    const char *const rows[] = {"Box1", "Box2", "Bar1", "Trimbar1", "Trimbar2", "Battery1", "Menu 1"};
    const char *const values[] = {"Timer1", "Ch1", "Ch1", "Trim2", "None", "None", "Main page"};
    for (int r = 0; r < 7; r++) {
        // The list starts on text row 1, so entry r is on row 1 + r.
        const std::string row = tp::screen_row(1 + r);
        EXPECT_EQ(row.rfind(std::string(" ") + rows[r], 0), 0u) << row;
        EXPECT_NE(row.find(values[r]), std::string::npos) << row;
    }
    EXPECT_TRUE(on_screen("Main page config"));
    EXPECT_TRUE(on_screen("Load"));
}

TEST_F(LayoutEditor, DeleteBelowZeroRemovesTheElementAndTheListClosesUp)
{
    open({E(ELEM_SMALLBOX, 2, 4, 1), E(ELEM_BAR, 20, 4, 3), E(ELEM_SMALLBOX, 30, 4, 63)});
    select_value(0);
    press(LEFT);
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 0);
    // Left at 0 does not stop there but goes on to the delete mark. The element stays in the list
    // until Enter.
    press(LEFT);
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_row(1).find("Delete"), std::string::npos) << tp::screen_row(1);
    press(RIGHT);
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 0) << "up from Delete returns to 0";
    press(LEFT);
    ASSERT_EQ(Model.pagecfg2.elem[0].src, ELEM_SRC_DELETE);
    press(ENTER);
    ASSERT_EQ(used(), 2);
    // The bar from slot 1 is now in slot 0 and the box with source 63 has moved from slot 2 to
    // slot 1.
    EXPECT_EQ(ELEM_TYPE(Model.pagecfg2.elem[0]), ELEM_BAR);
    EXPECT_EQ(Model.pagecfg2.elem[1].src, 63);
    EXPECT_FALSE(ELEM_USED(Model.pagecfg2.elem[LAYOUT_ELEMENT_COUNT - 1]));
    GUI_RefreshScreen();
    // The remaining box is listed first although the bar comes before it in the model, and it is
    // renumbered from Box2 to Box1.
    EXPECT_EQ(tp::screen_row(1).rfind(" Box1", 0), 0u);
    EXPECT_NE(tp::screen_row(1).find("Ch1"), std::string::npos) << "the rows are rebuilt";
    EXPECT_FALSE(any_delete_mark());
}

TEST_F(LayoutEditor, LeavingWithDeleteShownKeepsNoDeleteMark)
{
    // Both sources are 0, so a single Left puts the mark on each.
    open({E(ELEM_BAR, 20, 4, 0), E(ELEM_BATTERY, 30, 4, 0)});
    select_value(0);
    press(LEFT);
    select_value(1);
    press(LEFT);
    ASSERT_TRUE(any_delete_mark());
    // Changing the page has to clear the marks itself, as ELEM_SRC_DELETE must not stay in the
    // model as a source.
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    EXPECT_FALSE(any_delete_mark());
    EXPECT_EQ(used(), 2) << "only Enter deletes";
}

TEST_F(LayoutEditor, BoxSourceSkipsTelemetryWhileItIsOff)
{
    // Source 4 is the last one below telemetry, so one step right lands on channel 1 and one step
    // left comes back.
    open({E(ELEM_SMALLBOX, 2, 4, 4)});
    select_value(0);
    press(RIGHT);
    EXPECT_EQ(Model.pagecfg2.elem[0].src, BOX_SRC_FIRST_CHAN);
    press(LEFT);
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 4);
}

TEST_F(LayoutEditor, QuickPagesStepThroughValidPagesOnly)
{
    open({E(ELEM_BATTERY, 30, 4, 0)});
    select_value(1);  // "Menu 1"
    press(LEFT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 0) << "no valid page below";
    press(RIGHT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_MODELMNU);
    press(RIGHT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_TXMENU);
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_row(2).find("Transmitter menu"), std::string::npos) << tp::screen_row(2);
    Model.pagecfg2.quickpage[0] = PAGEID_TRAINCFG;
    press(RIGHT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_TRAINCFG) << "no valid page above stays";
    // Checks only that the result is lower and valid, so the test does not depend on which page
    // comes just below.
    press(LEFT);
    EXPECT_LT(Model.pagecfg2.quickpage[0], PAGEID_TRAINCFG);
    EXPECT_TRUE(PAGE_IsValidQuickPage(Model.pagecfg2.quickpage[0]));
}

TEST_F(LayoutEditor, AddAppendsAnElementOfTheChosenType)
{
    open({E(ELEM_BATTERY, 30, 4, 0)});
    // One element row and the quick page rows come before the add row.
    select_value(1 + QUICKPAGE_COUNT);  // the add row
    GUI_RefreshScreen();
    // The selector and the Load button share the row and both read whole.
    bool both = false;
    for (int r = 0; r < tp::TEXT_ROWS; r++) {
        const std::string row = tp::screen_row(r);
        both = both || (row.find("<Add Small-box") != std::string::npos && row.find("Load") != std::string::npos);
    }
    EXPECT_TRUE(both) << tp::screen_text();
    // The selector starts at the small box; two steps on is the toggle. Nothing is added to the
    // model before Enter, and the new element starts without a source.
    press(RIGHT);
    press(RIGHT);
    press(ENTER);
    ASSERT_EQ(used(), 2);
    EXPECT_EQ(ELEM_TYPE(Model.pagecfg2.elem[1]), ELEM_TOGGLE);
    EXPECT_EQ(Model.pagecfg2.elem[1].src, 0);
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("Toggle1"));

}

TEST_F(LayoutEditor, ToggleRowOpensTheIconPageOnlyWithASwitch)
{
    open({E(ELEM_TOGGLE, 2, 4, 0)});
    GUI_SetSelected(&objs().row[0].name.button.header);
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG) << "a toggle without a switch has no icons";
    // The source is written straight into the model, so the name button has to look at the current
    // source when it is pressed.
    Model.pagecfg2.elem[0].src = INP_GEAR0;
    GUI_SetSelected(&objs().row[0].name.button.header);
    press(ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
}

}  // namespace
}  // namespace pagetest
