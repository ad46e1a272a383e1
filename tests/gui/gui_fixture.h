// Shared set-up of the GUI tests: fonts and a plain theme, an empty object list with the
// GUI's button handler registered, and button scripting through the real button handler.
#pragma once

#include "buttons.h"
#include "config/display.h"
#include "gui/gui.h"
#include "inputs.h"
#include "screen/lcd.h"
#include "screen_text.h"
#include "target.h"
#include "button_script.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace guitest {

using namespace tp::btn;
using tp::press;

// Fills every text cell with 'X', so that a test can see which cells a widget wrote.
inline void fill_screen_with_x()
{
    for (int row = 0; row < tp::TEXT_ROWS; row++)
        for (int col = 0; col < tp::TEXT_COLS; col++)
            LCD_PrintCharXY((unsigned)col * 2, (unsigned)row * 2, 'X');
}

inline std::string rtrim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Text of row `row` between text columns first and last (inclusive).
inline std::string cells(int row, int first, int last)
{
    std::string s;
    for (int col = first; col <= last; col++) {
        const int c = tp::screen_cell(col, row);
        s += c >= 0 && c < 128 ? (char)c : '?';
    }
    return s;
}

// A plain text style: the default font, text at the left.
constexpr struct LabelDesc plain = {1, LABEL_LEFT, 0xFFFF, 0, 0};

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        tp::reset();
        tp::set_buttons(0);
        BUTTON_Handler();
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(nullptr);
        memset(&Display, 0, sizeof(Display));
        DEFAULT_FONT.font = 1;
        DEFAULT_FONT.font_color = 0xFFFF;
        LCD_Init();
        LCD_SetFont(1);
        LCD_SetFontColor(0xFFFF);
        GUI_HandleButtons(1);
        GUI_DrawScreen();
    }
    void TearDown() override
    {
        GUI_RemoveAllObjects();
        GUI_HandleButtons(0);
        GUI_SelectionNotify(nullptr);
        tp::set_buttons(0);
        BUTTON_Handler();
    }
};

// For tests that play tunes or open the standard dialogs: a fresh copy of the data directory.
class DataDirGuiTest : public GuiTest {
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        SOUND_Init();
    }
    static void TearDownTestSuite()
    {
        ASSERT_EQ(chdir(saved_cwd), 0);
        std::filesystem::remove_all(root);
    }
    static inline char saved_cwd[4096];
    static inline std::string root;
};

}  // namespace guitest
