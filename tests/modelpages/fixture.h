// Shared set-up of the model and transmitter page tests: a fresh copy of the shipped data
// directory for every test, model 1 loaded with its protocol (not started), the page framework on
// the main page and the buttons scripted through the real button handler.
#pragma once

#include "buttons.h"
#include "button_script.h"
#include "config/display.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/text/pages.h"
#include "pages_fixture.h"
#include "protocol/interface.h"
#include "screen/lcd.h"
#include "screen_text.h"
#include "target.h"
#include "telemetry.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace modeltest {

using namespace tp::btn;
using tp::press;

inline bool on_screen(const std::string &s) { return tp::screen_text().find(s) != std::string::npos; }

inline std::string file_text(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One 100 ms pass of the event loop's housekeeping: page event, protocol dialogs, refresh.
inline void pass()
{
    tp::advance_ms(100);
    PAGE_Event();
    PROTOCOL_CheckDialogs();
    GUI_RefreshScreen();
}

class ModelPageTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        tp::reset();
        pagefix::release_buttons();
        CONFIG_LoadTx();
        pagefix::start_screen();
        CONFIG_ReadModel(1);
        MIXER_Init();
        // Switches at their first position, sticks centred, throttle low: a safe start.
        for (int i = INP_RUD_DR0; i < INP_LAST; i++)
            tp::set_raw_input(i, -10000);
        tp::set_raw_input(INP_THROTTLE, -10000);
        pagefix::settle_inputs();
        memset(&Telemetry, 0, sizeof(Telemetry));
        GUI_HandleButtons(1);
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        MIXER_CalcChannels();
        // The protocol is loaded (its options and answers are there) but not started, so a
        // test sees only the binding it starts itself.
        PROTOCOL_DeInit();
        PROTOCOL_Load(1);
        tp::clear_console();
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        pagefix::release_buttons();
        ASSERT_EQ(chdir(saved_cwd), 0);
        std::filesystem::remove_all(root);
    }
    // Pushes a page as its menu entry does and draws it.
    static void open(enum PageID id, int param = 0)
    {
        PAGE_PushByID(id, param);
        GUI_DrawScreen();
    }
    // Selects the first widget of absolute row `row` of the page's list.
    static void select_row(guiScrollable_t *list, int row, int col = 0)
    {
        guiObject_t *obj = GUI_ShowScrollableRowCol(list, row, col);
        ASSERT_NE(obj, nullptr);
        GUI_SetSelected(obj);
        GUI_RefreshScreen();
    }
    // The text row that shows `s`, or -1.
    static int row_of(const std::string &s)
    {
        for (int r = 0; r < tp::TEXT_ROWS; r++)
            if (tp::screen_row(r).find(s) != std::string::npos)
                return r;
        return -1;
    }
    char saved_cwd[4096];
    std::string root;
};

}  // namespace modeltest
