// Trims: the list of the model's ten trims with their step, and the editor of one trim,
// which works on a copy until "Save".
#include "pages/text/trim_page.h"

#include "config/display.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/text/pages.h"

#include <cstring>

namespace {

u16 list_pos;

constexpr int STEP_CODES = 193;  // 1 .. 193

trim_page &state() { return PAGE_State<trim_page>(); }
trim_page_obj &gui() { return PAGE_Objs<trim_page_obj>(); }

const char *input_name(char *str, u8 src) { return INPUT_SourceName(str, (unsigned)MIXER_MapChannel(src)); }

// ---- trim list ----

const char *trim_name_cb(guiObject_t *, const void *data)
{
    return input_name(state().text, Model.trims[(uintptr_t)data % TRIM_COUNT].src);
}

void trim_edit_cb(guiObject_t *, const void *data)
{
    PAGE_PushByID(PAGEID_TRIMEDIT, (int)((uintptr_t)data % TRIM_COUNT));
}

const char *trim_step_cb(guiObject_t *, int dir, void *data)
{
    // The list edits the model's trim directly; the copy with "Save" belongs to the editor. A draw
    // with dir 0 also writes the step back, brought into 1 to 193.
    u8 &step = Model.trims[(uintptr_t)data % TRIM_COUNT].step;
    step = PAGE_TrimStep(step, dir);
    return PAGE_TrimStepName(state().text, sizeof(state().text), step);
}

const char *trim_pos_cb(guiObject_t *, const void *data)
{
    return INPUT_ButtonName(Model.trims[(uintptr_t)data % TRIM_COUNT].pos);
}

int list_row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= TRIM_COUNT || absrow >= TRIM_COUNT)
        return 0;
    trim_row &row = gui().list.row[relrow];
    void *data = (void *)(uintptr_t)absrow;
    GUI_CreateButtonPlateText(&row.name, 2, (u16)y, 12, 2, &DEFAULT_FONT, trim_name_cb, 0xFFFF, trim_edit_cb, data);
    GUI_CreateTextSelectPlate(&row.step, 16, (u16)y, 14, 2, &TINY_FONT, nullptr, trim_step_cb, data);
    GUI_CreateLabelBox(&row.button, 34, (u16)y, 16, 2, &TINY_FONT, trim_pos_cb, nullptr, data);
    // Two selectable objects per row, the name button and the step, matching the columns of
    // list_getobj_cb.
    return 2;
}

guiObject_t *list_getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= TRIM_COUNT)
        return nullptr;
    trim_row &row = gui().list.row[relrow];
    return col == 0 ? &row.name.header : &row.step.header;
}

// ---- trim editor ----

const char *edit_label_cb(guiObject_t *, const void *data)
{
    static const char *const names[ITEM_LAST] = {"Input", "Trim Step", "Trim -", "Trim +", "Switch"};
    return names[(uintptr_t)data % ITEM_LAST];
}

// Button b is bit b of the mask. The range test keeps the shift defined and lets 0 pass as not
// ignored, so step_button can return to 0.
bool button_ignored(int b) { return b > 0 && b < 32 && (Transmitter.ignore_buttons & (1u << b)); }

u8 step_button(u8 b, int dir)
{
    int v = b < BUT_LAST ? b : 0;
    const int step = dir > 0 ? 1 : -1;
    // step is -1 when dir is 0, so a plain draw has to leave before the loop.
    if (!dir)
        return (u8)v;
    // Passes over ignored buttons and does not wrap: from 3 with 4 ignored, a step up gives 5.
    // With no free button left in that direction the old one stays.
    for (int n = v + step; n >= 0 && n < BUT_LAST; n += step)
        if (!button_ignored(n))
            return (u8)n;
    return (u8)v;
}

const char *edit_value_cb(guiObject_t *, int dir, void *data)
{
    Trim &t = state().trim;
    char *str = state().text;
    u8 changed = 0;
    switch ((uintptr_t)data) {
    case ITEM_INPUT:
        t.src = INPUT_SelectSource(t.src, dir, &changed);
        return input_name(str, t.src);
    case ITEM_TRIMSTEP:
        t.step = PAGE_TrimStep(t.step, dir);
        return PAGE_TrimStepName(str, sizeof(state().text), t.step);
    case ITEM_TRIMNEG:
        t.neg = step_button(t.neg, dir);
        return INPUT_ButtonName(t.neg);
    case ITEM_TRIMPOS:
        t.pos = step_button(t.pos, dir);
        return INPUT_ButtonName(t.pos);
    // Serves the switch row, the one item not named above.
    default:
        t.sw = INPUT_SelectSource(t.sw, dir, &changed);
        return INPUT_SourceName(str, t.sw);
    }
}

const char *edit_input_cb(guiObject_t *, int source, int value, void *data)
{
    (void)value;
    Trim &t = state().trim;
    u8 changed = 0;
    // Not a usable input number: edit_value_cb with dir 0 gives the current text. It ignores its
    // object argument, so null will do.
    if (source <= 0 || source > NUM_TX_INPUTS)
        return edit_value_cb(nullptr, 0, data);
    if ((uintptr_t)data == ITEM_INPUT) {
        t.src = INPUT_SelectInput(t.src, (u8)source, &changed);
        return input_name(state().text, t.src);
    }
    // Past this point the row is the switch, as edit_row_cb gives this callback to just two rows.
    // An input with a negative switch position leaves t.sw alone.
    if (INPUT_SwitchPos((unsigned)source) < 0)
        return INPUT_SourceName(state().text, t.sw);
    t.sw = INPUT_SelectInput(t.sw, (u8)source, &changed);
    return INPUT_SourceNameAbbrevSwitch(state().text, t.sw);
}

int edit_row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= ITEM_LAST || absrow >= ITEM_LAST)
        return 0;
    trim_edit_row &row = gui().edit.row[relrow];
    void *data = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&row.name, 2, (u16)y, 0, 2, &DEFAULT_FONT, edit_label_cb, nullptr, data);
    const bool by_input = absrow == ITEM_INPUT || absrow == ITEM_TRIMSWITCH;
    GUI_CreateTextSourcePlate(&row.value, 28, (u16)y, 18, 2, &DEFAULT_FONT, nullptr, edit_value_cb,
                              by_input ? edit_input_cb : nullptr, data);
    return 1;
}

guiObject_t *edit_getobj_cb(int relrow, int, void *)
{
    if (relrow < 0 || relrow >= ITEM_LAST)
        return nullptr;
    return &gui().edit.row[relrow].value.header;
}

void save_cb(guiObject_t *, const void *)
{
    // The copy reaches the model before the buttons are registered, so that registration can work
    // from the edited trim. Leaving the page without "Save" drops the edits.
    Model.trims[state().index % TRIM_COUNT] = state().trim;
    MIXER_RegisterTrimButtons();
    PAGE_Pop();
}

}  // namespace

u8 PAGE_TrimStep(u8 code, int dir)
{
    // Rotates the codes so that 191, 192 and 193 become 0, 1 and 2, ahead of code 1 at 3 and code
    // 190 at 192. Stepping down from 0.1 thus reaches "Momentary", then "Toggle", then "On/Off".
    int v = (code + 2) % STEP_CODES;
    v = GUI_TextSelectHelper(v, 0, STEP_CODES - 1, dir, 1, 5, nullptr);
    // The inverse rotation: 0 gives 191, 3 gives 1 and 192 gives 190. A code of 0 enters as 2 and
    // leaves as 193.
    return (u8)(((v + 190) % STEP_CODES) + 1);
}

const char *PAGE_TrimStepName(char *str, unsigned len, u8 code)
{
    switch (code) {
    // These names are constants and str stays unwritten, so callers must use the returned pointer.
    case 193: return "Momentary";
    case 192: return "Toggle";
    case 191: return "On/Off";
    default: break;
    }
    // Tenths below 100, whole numbers from there: 15 gives 1.5, 99 gives 9.9, 100 gives 10 and 190
    // gives 100.
    if (code >= 100)
        tfp_snprintf(str, len, "%d", code - 90);
    else
        tfp_snprintf(str, len, "%d.%d", code / 10, code % 10);
    return str;
}

void PAGE_TrimInit(int page)
{
    (void)page;
    PAGE_RemoveAllObjects();
    memset(&state(), 0, sizeof(trim_page));
    PAGE_ShowHeader("Input");
    GUI_CreateLabelBox(&gui().list.step_title, 16, 0, 8, 2, &DEFAULT_FONT, nullptr, nullptr, "Step");
    GUI_CreateLabelBox(&gui().list.pos_title, 34, 0, 8, 2, &DEFAULT_FONT, nullptr, nullptr, "Trim +");
    GUI_CreateScrollable(&gui().list.scrollable, 0, 2, 66, 24, 2, TRIM_COUNT, list_row_cb, list_getobj_cb, nullptr,
                         nullptr);
    PAGE_SetScrollable(&gui().list.scrollable, &list_pos);
}

void PAGE_TrimEditInit(int page)
{
    trim_page &s = state();
    memset(&s, 0, sizeof(s));
    s.index = (u8)(page >= 0 && page < TRIM_COUNT ? page : 0);
    s.trim = Model.trims[s.index];
    s.modifying_trim = 1;
    PAGE_ShowHeader("Edit");
    GUI_CreateButtonPlateText(&gui().edit.save, 28, 0, 16, 2, &DEFAULT_FONT, nullptr, 0xFFFF, save_cb, "Save");
    GUI_CreateScrollable(&gui().edit.scrollable, 0, 2, 66, 24, 2, ITEM_LAST, edit_row_cb, edit_getobj_cb, nullptr,
                         nullptr);
    // Starts on the first row's value rather than on "Save", which was created first.
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&gui().edit.scrollable, 0));
}
