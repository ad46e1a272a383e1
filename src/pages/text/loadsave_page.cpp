// The load/save list: models to load or to copy the current one to, templates, icons (with a
// preview) and layouts. Enter on a row acts and closes the list.
#include "pages/text/model_page.h"

#include "config/display.h"
#include "config/ini.h"
#include "config/tx.h"
#include "mixer.h"
#include "pages/text/pages.h"
#include "protocol/interface.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr int MAX_ROWS = 255;          // rows a list can hold
constexpr int MAX_MODEL = 255;         // highest model number
constexpr u16 LIST_W = 66;
// With the icon preview the list leaves room for the preview window, which is shown three
// times enlarged: 6 x 4 units of image cover 18 x 12 units of screen.
constexpr u16 PREVIEW_LIST_W = 47;
constexpr u16 PREVIEW_X = 48;
constexpr u16 PREVIEW_Y = 8;
constexpr u16 PREVIEW_W = 6;
constexpr u16 PREVIEW_H = 4;
constexpr size_t NAME_MAX_CHARS = 22;  // as much of a name as a model holds

model_page &mp() { return PAGE_State<model_page>(); }
union model_page_obj &gui() { return PAGE_Objs<union model_page_obj>(); }

// ---- files ----

void model_path(char *path, int len, int n) { tfp_snprintf(path, len, "models/model%d.ini", n); }

bool model_exists(int n)
{
    char path[32];
    model_path(path, sizeof(path), n);
    return fexists(path) != 0;
}

int count_models()
{
    int n = 0;
    while (n < MAX_MODEL && model_exists(n + 1))
        n++;
    return n;
}

bool has_ext(const char *file, const char *ext)
{
    const size_t len = strlen(file), elen = strlen(ext);
    return len > elen && strcasecmp(file + len - elen, ext) == 0;
}

// An icon whose path would not fit the icon field is left out, never cut to another name.
bool icon_fits(const char *file) { return strlen("modelico/") + strlen(file) < MODEL_ICONSTR_LEN; }

// The directory listing gives names cut to 8.3 length: a cut name that no longer names a
// file is left out.
bool whole_name(const char *dir, const char *file)
{
    char path[40];
    tfp_snprintf(path, sizeof(path), "%s/%s", dir, file);
    return fexists(path) != 0;
}

bool listed(const char *dir, const char *file)
{
    if (strcmp(dir, "modelico") == 0)
        return has_ext(file, ".pbm") && icon_fits(file) && whole_name(dir, file);
    return has_ext(file, ".ini") && whole_name(dir, file);
}

// The idx-th (0-based) listed file of dir into out; with idx < 0 only counts them.
int dir_entry(const char *dir, int idx, char *out, size_t len)
{
    if (!FS_OpenDir(dir))
        return idx < 0 ? 0 : -1;
    char file[16];
    int found = 0, result = -1;
    while (FS_ReadDir(file)) {
        if (!listed(dir, file))
            continue;
        if (found == idx) {
            strlcpy(out, file, len);
            result = found;
            break;
        }
        found++;
    }
    FS_CloseDir();
    return idx < 0 ? found : result;
}

struct name_read {
    char *out;
    size_t len;
    const char *alt_key;  // also accepted as the name ("template" for templates)
    bool found;
};

int name_handler(void *user, const char *section, const char *name, const char *value)
{
    name_read *r = (name_read *)user;
    if (section[0] || (strcasecmp(name, "name") != 0 && !(r->alt_key && strcasecmp(name, r->alt_key) == 0)))
        return 1;
    const size_t n = strlen(value) < NAME_MAX_CHARS ? strlen(value) : NAME_MAX_CHARS;
    const size_t keep = n < r->len - 1 ? n : r->len - 1;
    memcpy(r->out, value, keep);
    r->out[keep] = '\0';
    r->found = true;
    return -1;  // the rest of the file is not needed
}

// The name a file gives itself; false when it has none.
bool file_name(const char *path, const char *alt_key, char *out, size_t len)
{
    name_read r = {out, len, alt_key, false};
    out[0] = '\0';
    CONFIG_IniParse(path, name_handler, &r);
    return r.found;
}

// ---- rows ----

// Characters a row shows beside the selection marker, clear of the scrollbar's column.
constexpr unsigned ROW_CHARS = 31;

// The start of a character: not a UTF-8 continuation byte.
bool char_start(char c) { return ((unsigned char)c & 0xC0) != 0x80; }

unsigned char_count(const char *s)
{
    unsigned n = 0;
    for (; *s; s++)
        n += char_start(*s);
    return n;
}

// "%d: name" followed by tail; a name too long for the row is cut (ending in "..") so that
// the number and the tail, such as the unsaved marker, stay on the screen.
void fit_model_row(char *str, int len, int n, const char *name, const char *tail)
{
    char head[8];
    tfp_snprintf(head, sizeof(head), "%d: ", n);
    const unsigned fixed = char_count(head) + char_count(tail);
    const unsigned room = ROW_CHARS > fixed + 2 ? ROW_CHARS - fixed : 2;
    char cut[NAME_MAX_CHARS + 3];
    strlcpy(cut, name, sizeof(cut));
    if (char_count(cut) > room) {
        size_t end = 0;
        for (unsigned chars = 0; cut[end]; end++) {
            if (char_start(cut[end]) && chars++ == room - 2)
                break;
        }
        strlcpy(cut + end, "..", sizeof(cut) - end);
    }
    tfp_snprintf(str, len, "%s%s%s", head, cut, tail);
}

void model_row_text(char *str, int len, int n, const char *suffix)
{
    char tail[16];
    if (n == Transmitter.current_model) {
        tfp_snprintf(tail, sizeof(tail), "%s%s", CONFIG_IsModelChanged() ? " (unsaved)" : "", suffix);
        fit_model_row(str, len, n, Model.name, tail);
        return;
    }
    char path[32], name[NAME_MAX_CHARS + 1];
    model_path(path, sizeof(path), n);
    if (!file_name(path, nullptr, name, sizeof(name)))
        strlcpy(name, "NONE", sizeof(name));
    fit_model_row(str, len, n, name, suffix);
}

void row_text(char *str, int len, int absrow)
{
    char file[16];
    str[0] = '\0';
    switch (mp().menu_type) {
    case LOAD_MODEL:
    case SAVE_MODEL: model_row_text(str, len, absrow + 1, ""); break;
    case LOAD_TEMPLATE: {
        if (dir_entry("template", absrow, file, sizeof(file)) < 0)
            return;
        char path[32], name[NAME_MAX_CHARS + 1];
        tfp_snprintf(path, sizeof(path), "template/%s", file);
        if (!file_name(path, "template", name, sizeof(name)))
            strlcpy(name, file, sizeof(name));
        tfp_snprintf(str, len, "%d: %s", absrow + 1, name);
        break;
    }
    case LOAD_ICON:
        if (absrow == 0) {
            strlcpy(str, "Default", (size_t)len);
        } else if (dir_entry("modelico", absrow - 1, file, sizeof(file)) >= 0) {
            char *dot = strrchr(file, '.');
            if (dot)
                *dot = '\0';
            strlcpy(str, file, (size_t)len);
        }
        break;
    default:
        if (absrow < mp().file_state) {
            if (dir_entry("layout", absrow, file, sizeof(file)) >= 0)
                strlcpy(str, file, (size_t)len);
        } else {
            model_row_text(str, len, absrow - mp().file_state + 1, "(M)");
        }
        break;
    }
}

// The icon shown for a row of the icon list: the type's default for "Default".
void preview_path(int absrow)
{
    char file[16];
    char *icon = mp().iconstr;
    if (absrow > 0 && dir_entry("modelico", absrow - 1, file, sizeof(file)) >= 0)
        tfp_snprintf(icon, MODEL_ICONSTR_LEN, "modelico/%s", file);
    else
        strlcpy(icon, CONFIG_GetIcon(mp().modeltype), MODEL_ICONSTR_LEN);
}

void load_model(int n)
{
    if (n != Transmitter.current_model && !PAGE_ModelSwitch(n)) {
        const int cur = Transmitter.current_model;
        tfp_snprintf(tempstring, TEMPSTRING_LEN, "Can't write model %d:\nmodel %d is not loaded", cur, n);
        PAGE_ShowWarning(nullptr, tempstring);
        return;
    }
    PAGE_Pop();
}

void copy_model(int n)
{
    // The copy becomes current only once it is on file; otherwise both models stay as they were.
    if (!CONFIG_WriteModel(n)) {
        tfp_snprintf(tempstring, TEMPSTRING_LEN, "Copy to model %d failed:\ncan't write\nmodels/model%d.ini", n, n);
        PAGE_ShowWarning(nullptr, tempstring);
        return;
    }
    PROTOCOL_DeInit();
    CONFIG_ReadModel(n);
    CONFIG_SaveTxIfNeeded();
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
    PAGE_Pop();
}

void choose(int absrow)
{
    char file[16], path[32];
    switch (mp().menu_type) {
    case LOAD_MODEL: load_model(absrow + 1); return;
    case SAVE_MODEL: copy_model(absrow + 1); return;
    case LOAD_TEMPLATE:
        if (dir_entry("template", absrow, file, sizeof(file)) >= 0)
            CONFIG_ReadTemplate(file);
        break;
    case LOAD_ICON:
        if (absrow == 0)
            Model.icon[0] = '\0';
        else if (dir_entry("modelico", absrow - 1, file, sizeof(file)) >= 0)
            CONFIG_ParseIconName(Model.icon, file);
        break;
    default:
        if (absrow < mp().file_state) {
            if (dir_entry("layout", absrow, file, sizeof(file)) < 0)
                break;
            tfp_snprintf(path, sizeof(path), "layout/%s", file);
        } else {
            model_path(path, sizeof(path), absrow - mp().file_state + 1);
        }
        CONFIG_ReadLayout(path);
        break;
    }
    PAGE_Pop();
}

void row_press_cb(guiObject_t *, s8 press_type, const void *data)
{
    if (press_type == PRESS_TYPE_RELEASE)
        choose((int)(uintptr_t)data);
}

const char *row_str_cb(guiObject_t *obj, const void *)
{
    for (int i = 0; i < MODEL_PAGE_ROWS; i++)
        if (obj == &gui().loadsave.row[i].header)
            return mp().rowtext[i];
    return "";
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= MODEL_PAGE_ROWS || absrow < 0 || absrow >= mp().total_items)
        return 0;
    row_text(mp().rowtext[relrow], MODEL_ROWTEXT_LEN, absrow);
    const u16 w = mp().menu_type == LOAD_ICON ? PREVIEW_LIST_W - 1 : LIST_W - 1;
    GUI_CreateLabelBox(&gui().loadsave.row[relrow], 0, (u16)y, w, 2, &labelDesc, row_str_cb, row_press_cb,
                       (const void *)(uintptr_t)absrow);
    return 1;
}

void select_notify_cb(guiObject_t *obj)
{
    if (!obj || mp().menu_type != LOAD_ICON)
        return;
    for (int i = 0; i < MODEL_PAGE_ROWS; i++) {
        guiLabel_t &l = gui().loadsave.row[i];
        if (obj == &l.header) {
            preview_path((int)(uintptr_t)l.cb_data);
            GUI_ChangeImage(&gui().loadsave.preview, mp().iconstr, 0, 0);
            return;
        }
    }
}

// The row of the current item: the loaded model, the model's icon.
int current_row()
{
    switch (mp().menu_type) {
    case LOAD_MODEL:
    case SAVE_MODEL: return Transmitter.current_model >= 1 ? Transmitter.current_model - 1 : 0;
    case LOAD_ICON: {
        if (!Model.icon[0])
            return 0;
        const char *name = Model.icon + strlen("modelico/");
        if (strncmp(Model.icon, "modelico/", strlen("modelico/")) != 0)
            return 0;
        char file[16];
        for (int i = 0; dir_entry("modelico", i, file, sizeof(file)) >= 0; i++)
            if (strcmp(file, name) == 0)
                return i + 1;
        return 0;
    }
    default: return 0;
    }
}

}  // namespace

int PAGE_ModelSwitch(int model_num)
{
    // The model in use must be on file before another replaces it, or its changes are gone.
    if (CONFIG_IsModelChanged() && !CONFIG_WriteModel(Transmitter.current_model))
        return 0;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(model_num);
    CONFIG_SaveTxIfNeeded();
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
    return 1;
}

void PAGE_LoadSaveInit(int page)
{
    model_page &s = mp();
    memset(&s, 0, sizeof(s));
    s.menu_type = (u8)(page >= LOAD_MODEL && page <= LOAD_LAYOUT ? page : LOAD_MODEL);
    s.modeltype = Model.type <= MODELTYPE_MULTI ? Model.type : MODELTYPE_HELI;
    int total = 0;
    switch (s.menu_type) {
    case LOAD_MODEL: total = count_models(); break;
    case SAVE_MODEL:
        total = count_models();
        if (total < MAX_MODEL)
            total++;  // the first free number, to copy to a new model
        break;
    case LOAD_TEMPLATE: total = dir_entry("template", -1, nullptr, 0); break;
    case LOAD_ICON: total = 1 + dir_entry("modelico", -1, nullptr, 0); break;
    default: {
        const int files = dir_entry("layout", -1, nullptr, 0);
        s.file_state = (u8)(files < MAX_ROWS ? files : MAX_ROWS);
        total = s.file_state + count_models();
        break;
    }
    }
    s.total_items = (u16)(total < MAX_ROWS ? total : MAX_ROWS);

    PAGE_SetModal(0);
    PAGE_ShowHeader(s.menu_type == SAVE_MODEL ? "Press ENT to copy to" : "Press ENT to load");
    const bool preview = s.menu_type == LOAD_ICON;
    GUI_CreateScrollable(&gui().loadsave.scrollable, 0, 2, preview ? PREVIEW_LIST_W : LIST_W, 24, 2,
                         (u8)s.total_items, row_cb, nullptr, nullptr, nullptr);
    const int row = current_row();
    if (preview) {
        preview_path(row);
        GUI_CreateImageOffset(&gui().loadsave.preview, PREVIEW_X, PREVIEW_Y, PREVIEW_W, PREVIEW_H, 0, 0, s.iconstr,
                              nullptr, nullptr);
    }
    if (s.total_items) {
        guiObject_t *obj = GUI_ShowScrollableRowCol(&gui().loadsave.scrollable, row < s.total_items ? row : 0, 0);
        if (obj)
            GUI_SetSelected(obj);
    }
    GUI_SelectionNotify(select_notify_cb);
}
