// The GUI theme read from the theme file: text styles, colours and metrics of the widgets.
#pragma once

#include "common.h"

enum LabelType {
    LABEL_NO_BOX = 0,
    LABEL_CENTER,
    LABEL_FILL,
    LABEL_TRANSPARENT,
    LABEL_LEFT,
    LABEL_RIGHT,
    LABEL_BOX,
    LABEL_SQUAREBOX,
    LABEL_BRACKET,
    LABEL_UNDERLINE,
    LABEL_INVERTED,
};

struct LabelDesc {
    u8 font;  // font number; 0 = the theme's default font
    enum LabelType style;
    u16 font_color;
    u16 fill_color;
    u16 outline_color;
};

// The named text styles of the theme, by index.
enum FontVal {
    DEFAULT_FONT_IDX = 0,
    MODELNAME_FONT_IDX,
    TITLE_FONT_IDX,
    BIGBOX_FONT_IDX,
    SMALLBOX_FONT_IDX,
    BATTERY_FONT_IDX,
    BATTALARM_FONT_IDX,
    TINY_FONT_IDX,
    MICRO_FONT_IDX,
    BOLD_FONT_IDX,
    NARROW_FONT_IDX,
    SMALL_FONT_IDX,
    BIGBOXNEG_FONT_IDX,
    SMALLBOXNEG_FONT_IDX,
    DIALOGTITLE_FONT_IDX,
    DIALOGBODY_FONT_IDX,
    NORMALBOX_FONT_IDX,
    NORMALBOXNEG_FONT_IDX,
    SECTION_FONT_IDX,
    TEXTSEL_FONT_IDX,
    BUTTON_FONT_IDX,
    LAST_FONT_IDX,
};

struct disp_keyboard {
    u16 fill_color;
    u16 fg_key1, bg_key1;
    u16 fg_key2, bg_key2;
    u16 fg_key3, bg_key3;
    u8 font;
};

struct disp_listbox {
    u16 font;
    u16 bg_color, fg_color;
    u16 bg_select, fg_select;
    u16 bg_bar, fg_bar;
};

struct disp_scrollbar {
    u16 bg_color, fg_color;
};

struct disp_metrics {
    u8 header_height;
    u8 header_widget_height;
    u8 line_height;
    u8 line_space;
};

struct disp_bargraph {
    u16 bg_color;
    u16 fg_color_pos, fg_color_neg, fg_color_zero;
    u16 outline_color;
};

struct disp_xygraph {
    u16 bg_color, fg_color, grid_color, axis_color, point_color, outline_color;
};

enum DispFlags {
    BAR_TRANSPARENT = 1,
    TRIM_TRANSPARENT = 2,
    SHOW_TIME = 64,
    SHOW_BAT_ICON = 128,
};

struct display_settings {
    struct LabelDesc font[LAST_FONT_IDX];
    struct disp_keyboard keyboard;
    struct disp_listbox listbox;
    struct disp_scrollbar scrollbar;
    struct disp_metrics metrics;
    struct disp_bargraph bargraph;
    struct disp_xygraph xygraph;
    struct disp_bargraph trim;
    u16 select_color;
    u8 select_width;
    u8 flags;
};

extern struct display_settings Display;

#define DEFAULT_FONT (Display.font[DEFAULT_FONT_IDX])

// Resets Display to its defaults and reads "media/config.ini"; returns the INI reader's result.
int CONFIG_ReadDisplay();
