// Shared set-up of the page tests: a fresh data directory, the shipped theme and model 1,
// the page framework started and button scripting through the real button handler.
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
#include "target.h"
#include "telemetry.h"
#include "button_script.h"
#include "pages_fixture.h"
#include "test_platform.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace pagetest {

using namespace tp::btn;
using tp::press;

// One 100 ms pass of the event loop: mixer, page refresh, screen refresh.
inline bool on_screen(const std::string &s) { return tp::screen_text().find(s) != std::string::npos; }

inline void pass()
{
    tp::advance_ms(100);
    MIXER_CalcChannels();
    PAGE_Event();
    GUI_RefreshScreen();
}

class PageTest : public pagefix::DataDirSuite {
  protected:
    void SetUp() override
    {
        tp::reset();
        pagefix::release_buttons();
        CONFIG_ClearTxRecord(&Transmitter);
        Transmitter.mode = MODE_2;
        pagefix::start_screen();
        CONFIG_ReadModel(1);
        MIXER_Init();
        for (int i = INP_RUD_DR0; i < INP_LAST; i++)
            tp::set_raw_input(i, -10000);
        pagefix::settle_inputs();
        memset(&Telemetry, 0, sizeof(Telemetry));
        GUI_HandleButtons(1);
        PAGE_Init();
        MIXER_CalcChannels();
    }
    void TearDown() override { pagefix::release_buttons(); }
    // Replaces the layout and shows the main page.
    static void show_main(std::initializer_list<struct elem> elems)
    {
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        int i = 0;
        for (const struct elem &e : elems)
            Model.pagecfg2.elem[i++] = e;
        show_main();
    }
    static void show_main()
    {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        MIXER_CalcChannels();
        PAGE_Event();
        GUI_DrawScreen();
    }
    static struct elem E(unsigned type, unsigned x, unsigned y, u8 src, u8 e0 = 0, u8 e1 = 0, u8 e2 = 0)
    {
        struct elem e{};
        ELEM_SET(e, x, y, type);
        e.src = src;
        e.extra[0] = e0;
        e.extra[1] = e1;
        e.extra[2] = e2;
        return e;
    }
};

}  // namespace pagetest
