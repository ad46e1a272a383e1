// The reorder list on its own: its moves, insertion and removal, "Copy To" and what the
// caller gets back.
#include "fixture.h"

#include "pages/text/reorder_list.h"

#include <vector>

namespace mixtest {
namespace {

// Each test opens the reorder list over `list`, drives it with button presses and compares the
// first ten slots with the expected order. Slots hold entry numbers counted from 1, with 0 for a
// free slot and REORDER_NEW for an inserted one. The page edits `list` in place, so `now()` sees
// each move at once, while `returned` and `calls` change only when the page calls back. `open` has
// to run first in each test, because it resets all three.
class ReorderList : public MixerPageTest {
  protected:
    void open(u8 count, u8 max_allowed, u8 selected = 0)
    {
        // The 0xAA fill shows what the page writes itself: the zeros that `now()` finds in the
        // free slots after `open(3, 10)` cannot be left over from the array.
        memset(list, 0xAA, sizeof(list));
        returned.clear();
        calls = 0;
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_ShowReorderList(list, count, selected, max_allowed, text_cb, return_cb);
        ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    }
    static const char *text_cb(u8 entry)
    {
        static char s[8];
        if (entry == REORDER_NEW)
            return "New";
        // The buffer is static because the pointer is used after the return; the next call
        // overwrites it.
        snprintf(s, sizeof(s), "E%d", entry);
        return s;
    }
    static void return_cb(u8 *l)
    {
        calls++;
        // Ten slots are copied whatever the count is, so bytes behind the last entry are compared
        // too. `list` has 24, which keeps the read in bounds.
        returned.assign(l, l + 10);
    }
    void tap(guiButton_t &b)
    {
        select(b);
        press(ENTER);
    }
    // The sign of `n` picks the direction and its size the number of short presses; 0 only selects
    // the widget.
    void step(guiTextSelect_t &t, int n)
    {
        select(t);
        for (int i = 0; i < (n < 0 ? -n : n); i++)
            press(n < 0 ? LEFT : RIGHT);
    }
    std::vector<u8> now() const { return std::vector<u8>(list, list + 10); }
    reorder_obj &g() { return PAGE_Objs<reorder_obj>(); }
    u8 list[24];
    static inline std::vector<u8> returned;
    static inline int calls;
};

TEST_F(ReorderList, RowsButtonsAndSavingWithoutChanges)
{
    open(3, 10);
    EXPECT_EQ(g().scrollable.item_count, 10) << "three entries and seven free slots";
    EXPECT_EQ(now(), (std::vector<u8>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(g().insert.header.flags & GUI_FLAG_USED);
    EXPECT_TRUE(g().remove.header.flags & GUI_FLAG_USED);
    EXPECT_EQ(row(0), "  Up   Dn   Save");
    EXPECT_EQ(row(1).substr(11), "E1");
    EXPECT_EQ(row(4).substr(11), "E0") << "a free slot shows entry 0";
    EXPECT_EQ(GUI_GetSelected(), nullptr) << "nothing selected on entry";
    press(DOWN);
    EXPECT_EQ(GUI_GetSelected(), &g().up.header);
    tap(g().save);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(returned, (std::vector<u8>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);

    open(4, 0);
    EXPECT_EQ(g().scrollable.item_count, 4) << "exactly count rows";
    EXPECT_FALSE(g().insert.header.flags & GUI_FLAG_USED);
    EXPECT_FALSE(g().remove.header.flags & GUI_FLAG_USED);
}

TEST_F(ReorderList, MovesAndTheirEnds)
{
    open(3, 10);
    tap(g().up);
    EXPECT_EQ(now()[0], 1) << "Up on the first entry does nothing";
    tap(g().down);
    tap(g().down);
    EXPECT_EQ(now(), (std::vector<u8>{2, 3, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(PAGE_ReorderState().selected, 2);
    tap(g().down);
    EXPECT_EQ(now()[2], 1) << "Dn on the last entry does nothing";
    // The selection goes from slot 2 back to slot 1, so Up swaps 3 with 2: {2, 3, 1} becomes {3,
    // 2, 1}.
    step(g().value, -1);
    tap(g().up);
    EXPECT_EQ(now(), (std::vector<u8>{3, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
    press(EXIT);
    EXPECT_EQ(calls, 0) << "Exit discards without calling back";
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
}

TEST_F(ReorderList, InsertRemoveAndCopyToTheFreedSlot)
{
    open(3, 10);
    tap(g().insert);
    EXPECT_EQ(now(), (std::vector<u8>{255, 1, 2, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(PAGE_ReorderState().selected, 0);
    EXPECT_EQ(row(1).substr(11), "New");
    tap(g().remove);
    EXPECT_EQ(now(), (std::vector<u8>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    // Remove the last entry with "Copy To" aimed at it: the copy then lands in the freed slot.
    step(g().value, 2);
    // Both selectors now stand at slot 2. After the removal `list` starts {1, 2, 0} with slot 1
    // selected, so Apply copies the 2 from slot 1 into slot 2.
    step(g().copy, 2);
    tap(g().remove);
    EXPECT_EQ(PAGE_ReorderState().count, 2);
    EXPECT_EQ(PAGE_ReorderState().selected, 1);
    EXPECT_EQ(PAGE_ReorderState().copyto, 2) << "removing does not move copyto";
    tap(g().apply);
    EXPECT_EQ(now(), (std::vector<u8>{1, 2, 2, 0, 0, 0, 0, 0, 0, 0}));
    // "Copy To" onto the selected entry does nothing; "-" stops at one entry.
    step(g().copy, -1);
    tap(g().apply);
    EXPECT_EQ(now()[1], 2);
    tap(g().remove);
    tap(g().remove);
    EXPECT_EQ(PAGE_ReorderState().count, 1);
    tap(g().save);
    // The first removal took slot 1 out of a count of 2 and cleared it; the second did nothing.
    // The 2 copied earlier into slot 2 lay beyond the count, so it is still there in what the
    // callback gets.
    EXPECT_EQ(returned, (std::vector<u8>{1, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ReorderList, InsertStopsAtMaxAndTheListScrollsToTheSelection)
{
    // Selected slot 8 holds entry 9. The first insert puts 255 before it and fills the tenth
    // place, so the second finds the list full and changes nothing.
    open(9, 10, 8);
    tap(g().insert);
    tap(g().insert);
    EXPECT_EQ(PAGE_ReorderState().count, 10);
    EXPECT_EQ(now(), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8, 255, 9}));

    open(20, 0);
    EXPECT_EQ(GUI_ScrollableCurrentRow(&g().scrollable), 0);
    step(g().value, 15);
    EXPECT_EQ(PAGE_ReorderState().selected, 15);
    const int first = GUI_ScrollableCurrentRow(&g().scrollable);
    EXPECT_LE(first, 15);
    // Together with the check before it, this puts slot 15 inside the visible window: first <= 15
    // < first + visible rows. Slot 15 holds entry 16, hence "E16" below.
    EXPECT_GT(first + GUI_ScrollableVisibleRows(&g().scrollable), 15);
    EXPECT_NE(screen().find("E16"), std::string::npos);
}

}  // namespace
}  // namespace mixtest
