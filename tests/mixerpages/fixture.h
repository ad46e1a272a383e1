// Shared set-up of the mixer page tests: a fresh data directory, the shipped theme and a
// model, the page framework started and buttons through the real button handler.
#pragma once

#include "buttons.h"
#include "config/display.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/text/pages.h"
#include "screen/lcd.h"
#include "screen_text.h"
#include "button_script.h"
#include "pages_fixture.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace mixtest {

using namespace tp::btn;
using tp::press;
constexpr u32 LONG = 600;  // held long enough for one long-press event

inline std::string screen()
{
    GUI_RefreshScreen();
    return tp::screen_text();
}
inline bool on_screen(const std::string &s) { return screen().find(s) != std::string::npos; }
inline std::string row(int r)
{
    GUI_RefreshScreen();
    return tp::screen_row(r);
}

// One 100 ms pass of the event loop.
inline void pass()
{
    tp::advance_ms(100);
    MIXER_CalcChannels();
    PAGE_Event();
    GUI_RefreshScreen();
}

inline void select(guiObject_t *obj)
{
    ASSERT_NE(obj, nullptr);
    GUI_SetSelected(obj);
}
template <class T> void select(T &widget) { select(&widget.header); }

// Main page -> model menu -> page, as the menus do.
inline void open_from_model_menu(enum PageID id)
{
    while (PAGE_GetCurrentID() != PAGEID_MAIN)
        PAGE_Pop();
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_PushByID(id, 0);
}

// The text a value selector with its box at unit (x, y) shows: it starts one unit right of
// the box, which the text screen puts in the cell of unit x + 1.
inline std::string value_text(int x, int y, int chars = 7)
{
    const std::string r = row(y / 2);
    const size_t col = (size_t)(x + 1) / 2;
    if (r.size() <= col)
        return "";
    std::string s = r.substr(col, (size_t)chars);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

class MixerPageTest : public pagefix::DataDirSuite {
  protected:
    void SetUp() override
    {
        tp::reset();
        pagefix::release_buttons();
        CONFIG_ClearTxRecord(&Transmitter);
        Transmitter.mode = MODE_2;
        pagefix::start_screen();
        ASSERT_TRUE(CONFIG_ReadModel(1));
        MIXER_Init();
        for (int i = 1; i < INP_LAST; i++)
            tp::set_raw_input(i, i >= INP_RUD_DR0 ? -10000 : 0);
        pagefix::settle_inputs();
        GUI_HandleButtons(1);
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        MIXER_CalcChannels();
        tp::clear_console();
    }
    void TearDown() override
    {
        PAGE_SetModal(0);
        GUI_RemoveAllObjects();
        pagefix::release_buttons();
    }
};

}  // namespace mixtest
