// The theme file: defaults, every section's keys, colour conversion and the messages.
#include "config/display.h"
#include "platform/test_platform.h"
#include "screen/lcd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Each test works in its own data directory, so a theme file written or removed by one test can't
// affect the next.
class Theme : public ::testing::Test {
protected:
    // The data directory is entered before any test body runs, because the tests name
    // media/config.ini by a relative path.
    void SetUp() override
    {
        tp::reset();
        root_ = tp::fresh_data_dir();
        tp::enter_data_dir();
        LCD_Init();
    }
    // The working directory moves to / first, so the process isn't left standing in a deleted
    // directory.
    void TearDown() override
    {
        std::filesystem::current_path("/");
        std::filesystem::remove_all(root_);
    }
    // Replaces the whole theme file. Binary mode keeps the line ends exactly as given, and the
    // temporary stream closes at the end of the statement, so the text is on disk before
    // CONFIG_ReadDisplay opens it.
    static void write_theme(const std::string &text)
    {
        std::filesystem::create_directories("media");
        std::ofstream("media/config.ini", std::ios::binary) << text;
    }
    // The settings expected when no theme key applies. The memset also clears padding, which
    // matters because callers compare the whole struct with memcmp.
    static display_settings defaults()
    {
        display_settings d;
        memset(&d, 0, sizeof(d));
        d.font[0].font = 7;
        d.font[0].font_color = 0xFFFF;
        return d;
    }
    std::string root_;
};

TEST_F(Theme, MissingFileLeavesDefaults)
{
    std::filesystem::remove("media/config.ini");
    // The screen layer's start-up colours are reset too.
    ASSERT_EQ(Display.xygraph.fg_color, 0xFFFF);
    // A missing file returns -1, yet Display is still overwritten with the defaults.
    EXPECT_EQ(CONFIG_ReadDisplay(), -1);
    const display_settings d = defaults();
    EXPECT_EQ(0, memcmp(&Display, &d, sizeof(d)));
    EXPECT_EQ(LCD_SetFont(Display.font[0].font), LCD_GetFont());
    // The default font number 7 is none of the built-in indexes 1 to 3, and the font in use reads
    // back as 1.
    EXPECT_EQ(LCD_GetFont(), 1);
}

// Each row is a complete theme file read on its own. Rows share the global Display, so they also
// rely on every read starting again from the defaults.
TEST_F(Theme, Sections)
{
    struct {
        const char *text;
        // Looks at Display after the read.
        std::function<void(const display_settings &)> check;
        // The expected return value: 0 even when a key is reported as not handled, 2 for an
        // unknown font section.
        int result;
        // The exact console output; an empty string means the read must print nothing.
        const char *console;
    } const cases[] = {
        {"[font:bigbox]\nfont_color = FF0000\nbg_color=00ff00\noutline_color=0000FF\nfont=whatever\n",
         [](const display_settings &d) {
             // Colours go from 8 bits per channel to 5-6-5 bits: FF0000 keeps the top five bits of
             // red, 31 << 11 = 0xF800.
             EXPECT_EQ(d.font[BIGBOX_FONT_IDX].font_color, 0xF800);
             EXPECT_EQ(d.font[BIGBOX_FONT_IDX].fill_color, 0x07E0);
             EXPECT_EQ(d.font[BIGBOX_FONT_IDX].outline_color, 0x001F);
             EXPECT_EQ(d.font[BIGBOX_FONT_IDX].font, 1);
         },
         0, ""},
        {"[FONT.NormalBoxNeg]\nbox_type=inverted\n[font-tiny]\nbox_type=squarebox\n[font_micro]\nbox_type=underline\n"
         "[font.small]\nbox_type=fill\nbox_type=bogus\n[font.bold]\nbox_type=outline\n[font.title]\nbox_type=center\n",
         [](const display_settings &d) {
             // The section names also vary in case and in the separator after "font": a dot, a
             // dash or an underscore.
             EXPECT_EQ(d.font[NORMALBOXNEG_FONT_IDX].style, LABEL_INVERTED);
             EXPECT_EQ(d.font[TINY_FONT_IDX].style, LABEL_SQUAREBOX);
             EXPECT_EQ(d.font[MICRO_FONT_IDX].style, LABEL_UNDERLINE);
             // The later box_type=bogus is ignored without a message, so the earlier fill stays.
             EXPECT_EQ(d.font[SMALL_FONT_IDX].style, LABEL_FILL);
             EXPECT_EQ(d.font[BOLD_FONT_IDX].style, LABEL_BOX);
             EXPECT_EQ(d.font[TITLE_FONT_IDX].style, LABEL_CENTER);
         },
         0, ""},
        {"[font:nosuch]\nfont_color=FFFFFF\n",
         [](const display_settings &d) {
             // An unknown font name must change nothing, including what earlier rows had set.
             const display_settings def = defaults();
             EXPECT_EQ(0, memcmp(&d, &def, sizeof(d)));
         },
         2, "Couldn't parse font: font:nosuch\n"},
        {"[bargraph]\nfg_color=00FF00\nbg_color=FFFFFF\noutline_color=080808\ntransparent=1\nunknown=1\n"
         "[trim]\nfg_color_neg=FF0000\ntransparent=1\n",
         [](const display_settings &d) {
             // A plain fg_color fills the positive, negative and zero colours together.
             EXPECT_EQ(d.bargraph.fg_color_pos, 0x07E0);
             EXPECT_EQ(d.bargraph.fg_color_neg, 0x07E0);
             EXPECT_EQ(d.bargraph.fg_color_zero, 0x07E0);
             EXPECT_EQ(d.bargraph.bg_color, 0xFFFF);
             // 080808 gives red 1 << 11, green 2 << 5 and blue 1, together 0x0841.
             EXPECT_EQ(d.bargraph.outline_color, 0x0841);
             // The specific key sets only its own colour, so fg_color_pos below stays 0.
             EXPECT_EQ(d.trim.fg_color_neg, 0xF800);
             EXPECT_EQ(d.trim.fg_color_pos, 0);
             EXPECT_EQ(d.flags, BAR_TRANSPARENT | TRIM_TRANSPARENT);
         },
         0, ""},
        {"[general]\nbat_icon=1\nheader_time=1\nheader_height=3\nheader_widget_height=4\nline_height=5\nline_space=6\n"
         "color=FFFFFF\n",
         [](const display_settings &d) {
             // header_time is accepted without a message but adds no flag.
             EXPECT_EQ(d.flags, SHOW_BAT_ICON);
             EXPECT_EQ(d.metrics.header_height, 3);
             EXPECT_EQ(d.metrics.header_widget_height, 4);
             EXPECT_EQ(d.metrics.line_height, 5);
             EXPECT_EQ(d.metrics.line_space, 6);
             EXPECT_EQ(d.select_color, 0);
         },
         0, "Could not handle [general] color=FFFFFF\n"},
        {"[general]\nbat_icon=1\nbat_icon=0\n[select]\nwidth=2\ncolor=FFFF00\n",
         [](const display_settings &d) {
             // The last value wins: bat_icon=0 clears the flag set one line earlier.
             EXPECT_EQ(d.flags, 0);
             EXPECT_EQ(d.select_width, 2);
             EXPECT_EQ(d.select_color, 0xFFE0);
         },
         0, ""},
        {"[keyboard]\nfont=x\nbg_key1=FFFFFF\nfg_key1=F80000\nbg_key2=00FC00\nfg_key2=0000F8\nbg_key3=080000\n"
         "fg_key3=000400\nbg_color=000008\n",
         [](const display_settings &d) {
             const disp_keyboard &k = d.keyboard;
             EXPECT_EQ(k.font, 1);
             EXPECT_EQ(k.bg_key1, 0xFFFF);
             EXPECT_EQ(k.fg_key1, 0xF800);
             EXPECT_EQ(k.bg_key2, 0x07E0);
             EXPECT_EQ(k.fg_key2, 0x001F);
             // 080000, 000400 and 000008 are the smallest inputs that survive the conversion, one
             // step of red, green and blue.
             EXPECT_EQ(k.bg_key3, 0x0800);
             EXPECT_EQ(k.fg_key3, 0x0020);
             EXPECT_EQ(k.fill_color, 0x0001);
         },
         0, ""},
        {"[listbox]\nfont=x\nbg_color=FFFFFF\nfg_color=F80000\nbg_select=00FC00\nfg_select=0000F8\nbg_bar=FFFFFF\n"
         "[scrollbar]\nbg_color=FFFFFF\nfg_color=F80000\n",
         [](const display_settings &d) {
             EXPECT_EQ(d.listbox.font, 1);
             EXPECT_EQ(d.listbox.bg_color, 0xFFFF);
             EXPECT_EQ(d.listbox.fg_color, 0xF800);
             EXPECT_EQ(d.listbox.bg_select, 0x07E0);
             EXPECT_EQ(d.listbox.fg_select, 0x001F);
             // bg_bar is not a listbox key, so it is reported and the field keeps its default.
             EXPECT_EQ(d.listbox.bg_bar, 0);
             EXPECT_EQ(d.scrollbar.bg_color, 0xFFFF);
             EXPECT_EQ(d.scrollbar.fg_color, 0xF800);
         },
         0, "Could not handle [listbox] bg_bar=FFFFFF\n"},
        {"[xygraph]\nbg_color=080000\nfg_color=000400\naxis_color=000008\ngrid_color=F80000\npoint_color=00FC00\n"
         "outline_color=0000F8\n[xygraph2]\nfg_color=FFFFFF\n",
         [](const display_settings &d) {
             EXPECT_EQ(d.xygraph.bg_color, 0x0800);
             // Still the value from [xygraph]: the section name must match in full, so [xygraph2]
             // doesn't overwrite it.
             EXPECT_EQ(d.xygraph.fg_color, 0x0020);
             EXPECT_EQ(d.xygraph.axis_color, 0x0001);
             EXPECT_EQ(d.xygraph.grid_color, 0xF800);
             EXPECT_EQ(d.xygraph.point_color, 0x07E0);
             EXPECT_EQ(d.xygraph.outline_color, 0x001F);
         },
         0, "Could not handle [xygraph2] fg_color=FFFFFF\n"},
        {"[font]\nfont_color=FFFFFF\n[fonts]\nx=1\n",
         [](const display_settings &d) { EXPECT_EQ(d.font[0].font_color, 0xFFFF); }, 0,
         "Could not handle [font] font_color=FFFFFF\nCould not handle [fonts] x=1\n"},
    };
    for (const auto &c : cases) {
        write_theme(c.text);
        // Clearing here leaves only this row's messages for the comparison below.
        tp::clear_console();
        EXPECT_EQ(CONFIG_ReadDisplay(), c.result) << c.text;
        c.check(Display);
        EXPECT_EQ(tp::console(), c.console) << c.text;
    }
}

// The theme we ship: every style set, the alarm styles inverted, graphs visible.
TEST_F(Theme, ShippedTheme)
{
    // Nothing is written first, so this reads the media/config.ini that came with the fresh data
    // directory.
    ASSERT_EQ(CONFIG_ReadDisplay(), 0);
    EXPECT_EQ(tp::console(), "");
    for (int i = 0; i < LAST_FONT_IDX; i++) {
        // The defaults hold 7 for the first font and 0 for the others, so 1 shows that the theme
        // set each one.
        EXPECT_EQ(Display.font[i].font, 1) << FONT_VAL_NAMES[i];
        EXPECT_NE(Display.font[i].font_color, 0) << FONT_VAL_NAMES[i];
    }
    for (int i : {BIGBOXNEG_FONT_IDX, SMALLBOXNEG_FONT_IDX, NORMALBOXNEG_FONT_IDX})
        EXPECT_EQ(Display.font[i].style, LABEL_INVERTED) << FONT_VAL_NAMES[i];
    const disp_xygraph &g = Display.xygraph;
    // Zero is both black and the value an unset colour keeps.
    EXPECT_TRUE(g.fg_color && g.grid_color && g.axis_color && g.point_color && g.outline_color);
}

}  // namespace
