// Theme file: text styles, widget colours, metrics and flags from "media/config.ini".
#include "config/display.h"
#include "config/ini.h"
#include "screen/lcd.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Cleared and refilled by CONFIG_ReadDisplay; the macros such as TITLE_FONT refer straight into
// it.
struct display_settings Display;

// The order must match enum FontVal, because font_section uses the position of a name as its index
// into Display.font: "tiny" is entry 7, as is TINY_FONT_IDX.
const char *const FONT_VAL_NAMES[LAST_FONT_IDX] = {
    "default", "modelname", "title", "bigbox", "smallbox", "battery", "batt_alarm",
    "tiny", "micro", "bold", "narrow", "small", "bigboxneg", "smallboxneg",
    "dialogtitle", "dialogbody", "normalbox", "normalboxneg", "section", "textsel", "button",
};

namespace {

// RRGGBB to the 5-6-5 colour the widgets keep.
u16 get_color(const char *value)
{
    // Text that does not start with a hex number gives 0, which is black.
    const unsigned long v = strtoul(value, nullptr, 16);
    // Keeps the top 5, 6 and 5 bits of red, green and blue. FF8000 gives 31, 32 and 0, packed as
    // 0xFC00.
    return (u16)((((v >> 19) & 0x1F) << 11) | (((v >> 10) & 0x3F) << 5) | ((v >> 3) & 0x1F));
}

// Ignores case and whatever follows the prefix, so a section name may carry a suffix.
bool starts_with(const char *s, const char *prefix) { return strncasecmp(s, prefix, strlen(prefix)) == 0; }

struct BoxName {
    const char *name;
    enum LabelType type;
};
// The box types a theme can name. The comparison is case-sensitive, and an unlisted value leaves
// the style as it was.
constexpr BoxName BOX_TYPES[] = {
    {"none", LABEL_NO_BOX},       {"center", LABEL_CENTER},       {"fill", LABEL_FILL},
    {"outline", LABEL_BOX},       {"squarebox", LABEL_SQUAREBOX}, {"underline", LABEL_UNDERLINE},
    {"inverted", LABEL_INVERTED},
};

int font_section(const char *section, const char *name, const char *value)
{
    // "font-title" gives "title". The caller must have checked that the section has at least six
    // characters, or this would point at or past the end of the string.
    const char *style = section + 5;  // past "font" and one separator
    int idx = -1;
    for (int i = 0; i < LAST_FONT_IDX; i++)
        if (strcasecmp(style, FONT_VAL_NAMES[i]) == 0) {
            idx = i;
            break;
        }
    // The 0 makes the INI reader record this line as an error, yet it reads on. The message
    // repeats for each key of the unknown section.
    if (idx < 0) {
        tfp_printf("Couldn't parse font: %s\n", section);
        return 0;
    }
    struct LabelDesc &d = Display.font[idx];
    if (!strcmp(name, "font"))
        d.font = FONT_GetFromString(value);
    else if (!strcmp(name, "font_color"))
        d.font_color = get_color(value);
    else if (!strcmp(name, "bg_color"))
        d.fill_color = get_color(value);
    else if (!strcmp(name, "outline_color"))
        d.outline_color = get_color(value);
    else if (!strcmp(name, "box_type"))
        for (const BoxName &b : BOX_TYPES)
            if (!strcmp(value, b.name)) {
                d.style = b.type;
                break;
            }
    // A key that matches none of the names above is accepted without a message.
    return 1;
}

// A nonzero number sets the flag; 0 or text without a leading number clears it, since atoi returns
// 0 for both. The other flags keep their values.
void set_flag(u8 flag, const char *value)
{
    if (atoi(value))
        Display.flags |= flag;
    else
        Display.flags &= (u8)~flag;
}

// A key that a section does not know falls through to the later sections' checks,
// and ends with the "Could not handle" message.
int ini_handler_display(void *, const char *section, const char *name, const char *value)
{
    // A bare "font" or a five-character name has no style part, so it goes on to the checks below
    // and ends with the message.
    if (starts_with(section, "font") && strlen(section) >= 6)
        return font_section(section, name, value);

    // The metrics are stored in 8 bits, so a value must stay within 0 to 255: 300 would become 44.
    if (starts_with(section, "general")) {
        struct disp_metrics &m = Display.metrics;
        if (!strcmp(name, "bat_icon")) {
            set_flag(SHOW_BAT_ICON, value);
            return 1;
        }
        // Accepted without storing anything, which keeps the key from reaching the message at the
        // end.
        if (!strcmp(name, "header_time"))
            return 1;
        if (!strcmp(name, "header_height")) {
            m.header_height = (u8)atoi(value);
            return 1;
        }
        if (!strcmp(name, "header_widget_height")) {
            m.header_widget_height = (u8)atoi(value);
            return 1;
        }
        if (!strcmp(name, "line_height")) {
            m.line_height = (u8)atoi(value);
            return 1;
        }
        if (!strcmp(name, "line_space")) {
            m.line_space = (u8)atoi(value);
            return 1;
        }
    }
    if (starts_with(section, "select")) {
        if (!strcmp(name, "width")) {
            Display.select_width = (u8)atoi(value);
            return 1;
        }
        if (!strcmp(name, "color")) {
            Display.select_color = get_color(value);
            return 1;
        }
    }
    if (starts_with(section, "keyboard")) {
        // Each key is paired with the address of its field, so a new colour needs one more table
        // entry. The key "bg_color" is stored in fill_color.
        struct disp_keyboard &k = Display.keyboard;
        struct {
            const char *key;
            u16 *field;
        } const colors[] = {
            {"bg_key1", &k.bg_key1}, {"fg_key1", &k.fg_key1}, {"bg_key2", &k.bg_key2}, {"fg_key2", &k.fg_key2},
            {"bg_key3", &k.bg_key3}, {"fg_key3", &k.fg_key3}, {"bg_color", &k.fill_color},
        };
        if (!strcmp(name, "font")) {
            k.font = FONT_GetFromString(value);
            return 1;
        }
        for (const auto &c : colors)
            if (!strcmp(name, c.key)) {
                *c.field = get_color(value);
                return 1;
            }
    }
    if (starts_with(section, "listbox")) {
        struct disp_listbox &l = Display.listbox;
        struct {
            const char *key;
            u16 *field;
        } const colors[] = {
            {"bg_color", &l.bg_color}, {"fg_color", &l.fg_color},
            {"bg_select", &l.bg_select}, {"fg_select", &l.fg_select},
        };
        if (!strcmp(name, "font")) {
            l.font = FONT_GetFromString(value);
            return 1;
        }
        // The return inside the loop matters: a key found in the table is done, while one that is
        // not found runs on to the message.
        for (const auto &c : colors)
            if (!strcmp(name, c.key)) {
                *c.field = get_color(value);
                return 1;
            }
    }
    if (starts_with(section, "scrollbar")) {
        if (!strcmp(name, "bg_color")) {
            Display.scrollbar.bg_color = get_color(value);
            return 1;
        }
        if (!strcmp(name, "fg_color")) {
            Display.scrollbar.fg_color = get_color(value);
            return 1;
        }
    }
    // From here on the section name must match as a whole, though still in any case.
    if (!strcasecmp(section, "xygraph")) {
        struct disp_xygraph &g = Display.xygraph;
        struct {
            const char *key;
            u16 *field;
        } const colors[] = {
            {"bg_color", &g.bg_color},       {"fg_color", &g.fg_color},       {"axis_color", &g.axis_color},
            {"grid_color", &g.grid_color},   {"point_color", &g.point_color}, {"outline_color", &g.outline_color},
        };
        for (const auto &c : colors)
            if (!strcmp(name, c.key)) {
                *c.field = get_color(value);
                return 1;
            }
    }
    // Channel bars and trim bars have the same fields, so one block serves both and the section
    // name picks the record.
    const bool bargraph = !strcasecmp(section, "bargraph");
    if (bargraph || !strcasecmp(section, "trim")) {
        struct disp_bargraph &b = bargraph ? Display.bargraph : Display.trim;
        if (!strcmp(name, "transparent")) {
            // The two kinds of bar have separate bits, so making one transparent leaves the other
            // alone.
            set_flag(bargraph ? BAR_TRANSPARENT : TRIM_TRANSPARENT, value);
        } else if (!strcmp(name, "fg_color")) {
            // One key colours all three ranges. The order in the file counts: a later fg_color_neg
            // replaces its part, but an fg_color after it overwrites it again.
            b.fg_color_pos = b.fg_color_neg = b.fg_color_zero = get_color(value);
        } else {
            struct {
                const char *key;
                u16 *field;
            } const colors[] = {
                {"bg_color", &b.bg_color},           {"fg_color_pos", &b.fg_color_pos},
                {"fg_color_neg", &b.fg_color_neg},   {"fg_color_zero", &b.fg_color_zero},
                {"outline_color", &b.outline_color},
            };
            for (const auto &c : colors)
                if (!strcmp(name, c.key))
                    *c.field = get_color(value);
        }
        // Unlike the sections above, these two accept an unknown key without a message.
        return 1;
    }
    tfp_printf("Could not handle [%s] %s=%s\n", section, name, value);
    // Still 1, so a key unknown to this version of the theme is reported on the console but does
    // not turn the result of the parse into an error.
    return 1;
}

}  // namespace

int CONFIG_ReadDisplay()
{
    // Drops the previous theme, so a key absent from the file leaves 0: black colours, zero sizes,
    // flags off.
    memset(&Display, 0, sizeof(Display));
    Display.font[DEFAULT_FONT_IDX].font = 7;  // any number other than 2 and 3 selects the default font
    // White in 5-6-5; the cleared record would give black text on black. Set before the parse so
    // that the file can override it, and kept when the file is missing.
    Display.font[DEFAULT_FONT_IDX].font_color = 0xFFFF;
    return CONFIG_IniParse("media/config.ini", ini_handler_display, nullptr);
}
