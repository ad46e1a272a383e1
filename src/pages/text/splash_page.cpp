// The welcome page shown at start-up: the name and version for the configured delay, or
// until a button is pressed, then the main page.
#include "pages/text/pages.h"

#include "config/tx.h"
#include "target.h"

namespace {

struct splash_obj {
    guiLabel_t splash_text;
    guiLabel_t version;
};

// When the welcome page ends: set at its first tick without a dialog. The page is entered
// only at start-up, so this is once per run.
u32 end_time;
bool end_time_set;

unsigned splash_action_cb(u32, unsigned, void *)
{
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}

}  // namespace

void PAGE_SplashInit(int)
{
    if (Transmitter.splash_delay == 0) {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        return;
    }
    splash_obj &objs = PAGE_Objs<splash_obj>();
    end_time_set = false;
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(splash_action_cb);
    GUI_CreateLabelBox(&objs.splash_text, 3, 5, 0, 0, &MODELNAME_FONT, nullptr, nullptr, "Tarvex");
    GUI_CreateLabelBox(&objs.version, 0, 8, 0, 0, &DEFAULT_FONT, nullptr, nullptr, TarvexVersion);
}

void PAGE_SplashEvent()
{
    if (GUI_IsModal())
        return;
    const u32 now = CLOCK_getms();
    if (!end_time_set) {
        end_time = now + (u32)Transmitter.splash_delay * 100;
        end_time_set = true;
    }
    if ((s32)(now - end_time) > 0)
        PAGE_ChangeByID(PAGEID_MAIN, 0);
}

void PAGE_SplashExit() {}
