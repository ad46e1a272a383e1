// Images: drawn through the graphics window at their own place, and cleared there (and only
// there) when hidden.
#include "gui_fixture.h"

namespace guitest {
namespace {

using ImageTest = DataDirGuiTest;

TEST_F(ImageTest, ImageShowsAndHidesInItsOwnArea)
{
    guiLabel_t keep;
    guiImage_t image;
    GUI_CreateLabelBox(&keep, 0, 0, 10, 2, &plain, nullptr, nullptr, "Keep");
    GUI_CreateImageOffset(&image, 30, 6, 6, 4, 0, 0, "media/noicon.pbm", nullptr, nullptr);
    GUI_RefreshScreen();
    // Window at unit (30, 6) = pixel (360, 108), 72 x 72 mapped pixels shown 3 times enlarged.
    const int inside = tp::screen_count(360, 108, 216, 216);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(tp::screen_count(0, 0, LCD_WIDTH, LCD_HEIGHT) - tp::screen_count(0, 0, 120, 36), inside)
        << "nothing drawn outside the window but the label";

    GUI_SetHidden(&image.header, 1);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_count(360, 108, 216, 216), 0);
    EXPECT_EQ(tp::screen_row(0), "Keep");
}

}  // namespace
}  // namespace guitest
