// What the page fixtures share: the data directory of a suite, the screen and buttons they
// start from, and the state that the firmware rightly keeps from one visit (or one pass of
// the event loop) to the next, which every test sets up itself so that the tests pass in
// any order.
#pragma once

#include "buttons.h"
#include "config/display.h"
#include "gui/gui.h"
#include "inputs.h"
#include "pages/text/pages.h"
#include "screen/lcd.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace pagefix {

// A fresh copy of the shipped data directory for each suite, entered as at start-up.
class DataDirSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
    }
    static void TearDownTestSuite()
    {
        ASSERT_EQ(chdir(saved_cwd), 0);
        std::filesystem::remove_all(root);
    }
    static inline char saved_cwd[4096];
    static inline std::string root;
};

// Every button up, as the real button handler last saw them.
inline void release_buttons()
{
    tp::set_buttons(0);
    BUTTON_Handler();
}

// A cleared screen with the theme of the data directory and its default font.
inline void start_screen()
{
    LCD_Init();
    CONFIG_ReadDisplay();
    LCD_SetFont(DEFAULT_FONT.font);
    LCD_SetFontColor(0xFFFF);
}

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

// The three menus with their first entry selected, as a pilot finds them after power-on.
inline void menus_at_top()
{
    for (enum PageID menu : {PAGEID_MENU, PAGEID_MODELMNU, PAGEID_TXMENU})
        forget_list_position(menu);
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
