// The GUI theme read from the theme file: text styles, widget colours, metrics and flags.
#pragma once

#include "common.h"

// Box style of a text widget. On this screen it decides only the selection marker,
// whether a rectangle is filled and whether a zero-size label keeps its style.
enum LabelType {
    LABEL_NO_BOX = 0,
    LABEL_CENTER = 1,
    LABEL_FILL = 2,
    LABEL_TRANSPARENT = 3,
    LABEL_LEFT = 4,
    LABEL_RIGHT = 5,
    LABEL_BOX = 6,
    LABEL_SQUAREBOX = 7,
    LABEL_BRACKET = 8,
    LABEL_UNDERLINE = 9,
    LABEL_INVERTED = 10,
};

// The style of a text widget.
struct LabelDesc {
    u8 font;             // font number; 0 means the theme's default font
    enum LabelType style;
    u16 font_color;      // text colour
    u16 fill_color;      // fill colour
    u16 outline_color;   // outline colour
};

// The named text styles of the theme, by index into Display.font.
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
    LAST_FONT_IDX,  // 21
};
// Their names in the theme file, by index.
extern const char *const FONT_VAL_NAMES[LAST_FONT_IDX];

struct disp_keyboard {
    u16 fill_color;
    u16 fg_key1, bg_key1;  // characters and space
    u16 fg_key2, bg_key2;  // DEL, caps and the layout switch
    u16 fg_key3, bg_key3;  // DONE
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
    BAR_TRANSPARENT = 0x01,
    TRIM_TRANSPARENT = 0x02,
    SHOW_TIME = 0x40,
    SHOW_BAT_ICON = 0x80,
};

struct display_settings {
    struct LabelDesc font[LAST_FONT_IDX];  // the named text styles
    struct disp_keyboard keyboard;
    struct disp_listbox listbox;
    struct disp_scrollbar scrollbar;
    struct disp_metrics metrics;
    struct disp_bargraph bargraph;       // channel bars
    struct disp_xygraph xygraph;
    struct disp_bargraph trim;           // trim bars
    u16 select_color;
    u8 select_width;
    u8 flags;                            // DispFlags
};
extern struct display_settings Display;

// The styles by name, as the widgets and pages use them.
#define DEFAULT_FONT (Display.font[DEFAULT_FONT_IDX])
#define MODELNAME_FONT (Display.font[MODELNAME_FONT_IDX])
#define TITLE_FONT (Display.font[TITLE_FONT_IDX])
#define BIGBOX_FONT (Display.font[BIGBOX_FONT_IDX])
#define SMALLBOX_FONT (Display.font[SMALLBOX_FONT_IDX])
#define BATTERY_FONT (Display.font[BATTERY_FONT_IDX])
#define BATTALARM_FONT (Display.font[BATTALARM_FONT_IDX])
#define TINY_FONT (Display.font[TINY_FONT_IDX])
#define MICRO_FONT (Display.font[MICRO_FONT_IDX])
#define BOLD_FONT (Display.font[BOLD_FONT_IDX])
#define NARROW_FONT (Display.font[NARROW_FONT_IDX])
#define SMALL_FONT (Display.font[SMALL_FONT_IDX])
#define BIGBOXNEG_FONT (Display.font[BIGBOXNEG_FONT_IDX])
#define SMALLBOXNEG_FONT (Display.font[SMALLBOXNEG_FONT_IDX])
#define DIALOGTITLE_FONT (Display.font[DIALOGTITLE_FONT_IDX])
#define DIALOGBODY_FONT (Display.font[DIALOGBODY_FONT_IDX])
#define NORMALBOX_FONT (Display.font[NORMALBOX_FONT_IDX])
#define NORMALBOXNEG_FONT (Display.font[NORMALBOXNEG_FONT_IDX])
#define SECTION_FONT (Display.font[SECTION_FONT_IDX])
#define TEXTSEL_FONT (Display.font[TEXTSEL_FONT_IDX])
#define BUTTON_FONT (Display.font[BUTTON_FONT_IDX])

// Resets Display and reads "media/config.ini". Returns the INI reader's result: 0 when
// the file was read without error, else the first bad line or -1 when it is missing.
int CONFIG_ReadDisplay();
