// About page: where to find the project and the version of this build.
#include "pages/text/pages.h"

namespace {

struct about_obj {
    guiLabel_t label[3];
};

}  // namespace

void PAGE_AboutInit(int)
{
    about_obj &objs = PAGE_Objs<about_obj>();
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_ABOUT));
    GUI_CreateLabelBox(&objs.label[0], 0, 2, 66, 2, &DEFAULT_FONT, nullptr, nullptr, "tarvex.example.org");
    GUI_CreateLabelBox(&objs.label[1], 0, 8, 66, 2, &DEFAULT_FONT, nullptr, nullptr, "Tarvex FW version:");
    GUI_CreateLabelBox(&objs.label[2], 0, 10, 66, 2, &MICRO_FONT, nullptr, nullptr, TarvexVersion);
}
