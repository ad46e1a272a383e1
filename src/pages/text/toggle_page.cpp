// Toggle icons: strips of 8 x 11 icons in up to four image files, turned into user
// characters once, and the page that picks a toggle element's icon per switch position.
#include "pages/text/toggle_page.h"

#include "config/model.h"
#include "inputs.h"
#include "pages/text/pages.h"
#include "screen/lcd.h"

#include <cstring>

namespace {

// The place in this list is the file part of an icon address, so reordering the names changes the
// image an address leads to.
const char *const toggle_files[TOGGLE_FILE_COUNT] = {
    "media/toggle0.pbm",
    "media/toggle1.pbm",
    "media/toggle2.pbm",
    "media/toggle3.pbm",
};

// An icon address is file * 64 + position, so a strip never holds more than 64.
constexpr int ICONS_PER_FILE_MAX = 64;

u8 count[TOGGLE_FILE_COUNT];
bool counted;
bool loaded;
// Shared by all calls of TGLICO_font_cb: the returned text holds until the next call.
char icon_text[3];
char title[40];
struct ImageMap image_map;

void read_counts()
{
    if (counted)
        return;
    for (int f = 0; f < TOGGLE_FILE_COUNT; f++) {
        u16 w = 0, h = 0;
        int n = 0;
        if (LCD_ImageDimensions(toggle_files[f], &w, &h))
            n = w / TOGGLE_ICON_W;
        // A file whose size cannot be read counts as 0 icons; a width of 100 gives 100 / 8 = 12,
        // and 600 gives 75, cut to 64.
        count[f] = (u8)(n > ICONS_PER_FILE_MAX ? ICONS_PER_FILE_MAX : n);
    }
    counted = true;
}

toggle_select_page &state() { return PAGE_State<toggle_select_page>(); }
toggle_page_obj &gui() { return PAGE_Objs<toggle_page_obj>(); }

struct elem &edited() { return Model.pagecfg2.elem[state().elem]; }

const struct LabelDesc page_style(enum LabelType style)
{
    struct LabelDesc d = DEFAULT_FONT;
    d.style = style;
    d.font_color = d.fill_color = d.outline_color = 0xFFFF;
    return d;
}

void show_position(int p);

const char *pos_label_cb(guiObject_t *, const void *data)
{
    static const char *const names[3] = {"0:", "1:", "2:"};
    return names[(uintptr_t)data % 3];
}

const char *pos_icon_cb(guiObject_t *obj, const void *data)
{
    return TGLICO_font_cb(obj, (const void *)(uintptr_t)edited().extra[(uintptr_t)data % 3]);
}

void revert_cb(guiObject_t *, const void *)
{
    // Puts back the icons saved by PAGE_ToggleEditInit. Choices go straight into the model, so
    // undoing them needs this copy.
    memcpy(edited().extra, state().tglicons, sizeof(state().tglicons));
    show_position(0);
}

void icon_press_cb(guiObject_t *, s8 press_type, const void *data)
{
    if (press_type != PRESS_TYPE_RELEASE)
        return;
    const int p = state().current_toggleicon;
    edited().extra[p] = (u8)(uintptr_t)data;
    show_position(p);
}

int icon_row_cb(int absrow, int relrow, int y, void *)
{
    const int total = get_toggle_icon_count();
    int n = 0;
    for (int i = 0; i < TOGGLE_ICONS_PER_ROW; i++) {
        const int icon = absrow * TOGGLE_ICONS_PER_ROW + i;
        const int slot = relrow * TOGGLE_ICONS_PER_ROW + i;
        // Ends a last row that is not full, and keeps slot inside the four rows of labels in the
        // page's memory.
        if (icon >= total || slot >= 4 * TOGGLE_ICONS_PER_ROW)
            break;
        GUI_CreateLabelBox(&gui().icon[slot], (u16)(12 + 6 * i), (u16)y, 4, 2, &DEFAULT_FONT, TGLICO_font_cb,
                           icon_press_cb, (const void *)(uintptr_t)icon);
        n++;
    }
    return n;
}

guiObject_t *icon_getobj_cb(int relrow, int col, void *)
{
    const int slot = relrow * TOGGLE_ICONS_PER_ROW + col;
    if (slot < 0 || slot >= 4 * TOGGLE_ICONS_PER_ROW)
        return nullptr;
    return &gui().icon[slot].header;
}

void show_position(int p)
{
    PAGE_RemoveAllObjects();
    state().current_toggleicon = (s8)p;
    PAGE_ShowHeader(INPUT_SourceNameAbbrevSwitch(title, edited().src));
    // Static, so that the address handed to the button remains valid after this function returns.
    static struct LabelDesc center;
    center = page_style(LABEL_CENTER);
    GUI_CreateButtonPlateText(&gui().revert, 52, 0, 14, 1, &center, nullptr, 0xFFFF, revert_cb, "Revert");
    static struct LabelDesc inverted;
    inverted = page_style(LABEL_INVERTED);
    for (int i = 0; i < state().num_positions; i++) {
        const u16 y = (u16)(4 + 2 * i);
        GUI_CreateLabelBox(&gui().poslbl[i], 0, y, 4, 2, i == p ? &inverted : &DEFAULT_FONT, pos_label_cb, nullptr,
                           (const void *)(uintptr_t)i);
        GUI_CreateLabelBox(&gui().posicon[i], 6, y, 2, 2, &DEFAULT_FONT, pos_icon_cb, nullptr,
                           (const void *)(uintptr_t)i);
    }
    // Rounds up: 30 icons need (30 + 6) / 7 = 5 rows, 28 need 4, and none need 0.
    const int rows = (get_toggle_icon_count() + TOGGLE_ICONS_PER_ROW - 1) / TOGGLE_ICONS_PER_ROW;
    GUI_CreateScrollable(&gui().scrollable, 14, 8, 52, 16, 4, (u8)rows, icon_row_cb, icon_getobj_cb, nullptr,
                         nullptr);
    // The first icon, not "Revert": Enter right after Up or Down must choose, not undo.
    if (rows > 0)
        GUI_SetSelected(&gui().icon[0].header);
    else
        GUI_Select1stSelectableObj();
}

unsigned action_cb(u32 buttons, unsigned flags, void *)
{
    // Returning 0 leaves Enter to the selected widget, which is how an icon gets chosen.
    if (CHAN_ButtonMask(BUT_ENTER) & buttons)
        return 0;
    // Keys other than Enter are claimed before their release as well, but act on release.
    if (!(flags & BUTTON_RELEASE))
        return 1;
    const int last = state().num_positions - 1;
    const int p = state().current_toggleicon;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_Pop();
    } else if (buttons & CHAN_ButtonMask(BUT_UP)) {
        // Wraps round: with three positions, Up from 0 goes to 2 and Down from 2 goes to 0.
        show_position(p > 0 ? p - 1 : last);
    } else if (buttons & CHAN_ButtonMask(BUT_DOWN)) {
        show_position(p < last ? p + 1 : 0);
    } else if (buttons & CHAN_ButtonMask(BUT_LEFT)) {
        GUI_SetSelected(GUI_GetPrevSelectable(GUI_GetSelected()));
    } else if (buttons & CHAN_ButtonMask(BUT_RIGHT)) {
        GUI_SetSelected(GUI_GetNextSelectable(GUI_GetSelected()));
    }
    return 1;
}

}  // namespace

int get_toggle_icon_count()
{
    read_counts();
    int n = 0;
    for (u8 c : count)
        n += c;
    return n;
}

int get_next_icon(int idx)
{
    read_counts();
    if (idx < 0)
        return -1;
    int f = idx / ICONS_PER_FILE_MAX;
    int k = idx % ICONS_PER_FILE_MAX + 1;
    // Tries the next position in the same file, then position 0 of the following files, passing
    // over empty ones. With 10 icons in file 0, index 9 gives k = 10, which fails, so file 1
    // answers with 64 if it has icons.
    for (; f < TOGGLE_FILE_COUNT; f++, k = 0)
        if (k < count[f])
            return f * ICONS_PER_FILE_MAX + k;
    return -1;
}

const struct ImageMap *TGLICO_GetImage(int idx)
{
    read_counts();
    int f = idx / ICONS_PER_FILE_MAX;
    int k = idx % ICONS_PER_FILE_MAX;
    // A bad index falls back to position 0 of the first file, so the caller gets a filled map and
    // not null.
    if (idx < 0 || f >= TOGGLE_FILE_COUNT || k >= count[f])
        f = k = 0;
    // The icons lie side by side, so x alone moves: position 3 starts at 24. The map is shared and
    // holds until the next call.
    image_map = {toggle_files[f], TOGGLE_ICON_W, TOGGLE_ICON_H, (u16)(k * TOGGLE_ICON_W), 0};
    return &image_map;
}

void TGLICO_LoadFonts()
{
    if (loaded)
        return;
    read_counts();
    int n = 0;
    for (int f = 0; f < TOGGLE_FILE_COUNT; f++)
        for (int k = 0; k < count[f] && n < NUM_USER_CHARS; k++, n++)
            LCD_LoadFont((unsigned)n, toggle_files[f], (u16)(k * TOGGLE_ICON_W), 0, TOGGLE_ICON_W, TOGGLE_ICON_H);
    loaded = true;
}

const char *TGLICO_font_cb(guiObject_t *, const void *data)
{
    const unsigned d = (unsigned)(uintptr_t)data;
    // Builds the two UTF-8 bytes of character 0x100 + d. For d = 70 they are 0xC5 and 0x86,
    // character 0x146. Bits of d above the low eight are dropped.
    icon_text[0] = (char)(0xC4 | ((d >> 6) & 3));
    icon_text[1] = (char)(0x80 | (d & 0x3F));
    icon_text[2] = 0;
    return icon_text;
}

void TGLICO_Select(guiObject_t *, const void *data)
{
    const unsigned idx = (unsigned)(uintptr_t)data;
    // The index is checked before it reads the array; an element without a source has no switch to
    // edit and opens nothing.
    if (idx < LAYOUT_ELEMENT_COUNT && SRC_NUM(Model.pagecfg2.elem[idx].src))
        PAGE_PushByID(PAGEID_TGLEDIT, (int)idx);
}

void PAGE_ToggleEditInit(int page)
{
    toggle_select_page &s = state();
    memset(&s, 0, sizeof(s));
    // Set before edited() is used below, since edited() finds the element through it.
    s.elem = (u8)(page >= 0 && page < LAYOUT_ELEMENT_COUNT ? page : 0);
    memcpy(s.tglicons, edited().extra, sizeof(s.tglicons));
    const int n = INPUT_NumSwitchPos(SRC_NUM(edited().src));
    // Kept to 2 or 3, as the page has labels for three positions: 0 becomes 2 and 6 becomes 3.
    s.num_positions = (u8)(n < 2 ? 2 : n > 3 ? 3 : n);
    PAGE_SetActionCB(action_cb);
    show_position(0);
}
