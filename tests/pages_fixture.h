// Helpers of the page fixtures for the state that the firmware rightly keeps from one visit,
// or one pass of the event loop, to the next: every test sets it up itself, so that the tests
// pass in any order.
#pragma once

#include "gui/gui.h"
#include "inputs.h"
#include "pages/text/pages.h"

#include <gtest/gtest.h>

namespace pagefix {

// Pages remember their list position across visits. A test that reads a list from its top
// puts the current page's list there, as on the first visit after power-on.
inline void list_to_top()
{
    guiObject_t *selected = GUI_GetSelected();
    guiScrollable_t *list = selected ? GUI_FindScrollableParent(selected) : nullptr;
    ASSERT_NE(list, nullptr) << "page " << PAGE_GetID() << " has no list with a selection";
    GUI_SetSelected(GUI_ShowScrollableRowOffset(list, 0));
}

// Visits a page and leaves it with its list at the top, so that its next visit starts there.
inline void forget_list_position(enum PageID id)
{
    PAGE_ChangeByID(id, 0);
    ASSERT_EQ(PAGE_GetID(), id);
    list_to_top();
    PAGE_ChangeByID(PAGEID_MAIN, 0);
}

// The event loop compares the inputs with their last readings on every pass and reports the
// first that moved (one stick per pass). Inputs a test sets without running the loop become
// the readings the next comparison starts from, so only what the test moves later counts;
// the changes found on the way go to no page.
inline void settle_inputs()
{
    INPUT_SetInputHandler([](int, int) {});
    for (int i = 0; i <= NUM_ANALOG_INPUTS; i++)
        INPUT_CheckChanges();
    INPUT_SetInputHandler(nullptr);
}

}  // namespace pagefix
