// The sub-pages of the model setup: helicopter swash, protocol options, trainer input and
// video. Each is a list of a label and a value selector per row, editing the model at once.
#include "pages/text/model_page.h"

#include "config/display.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/text/pages.h"
#include "protocol/interface.h"

#include <cstring>

namespace {

constexpr u16 LABEL_W = 26;
constexpr u16 VALUE_X = 28;
constexpr u16 SWASH_VALUE_W = 18;  // the swash texts are short
constexpr u16 VALUE_W = 22;        // room for ten characters: option texts, named sources

model_page &mp() { return PAGE_State<model_page>(); }
union model_page_obj &gui() { return PAGE_Objs<union model_page_obj>(); }

// One kind of row: its label and its selector's callbacks.
struct sub_row_kind {
    // sub_row_cb builds every sub-page's rows from such a table. If select is null, Enter stays
    // off and pressable is not called, so pressable may be null too; a table with select must
    // supply both.
    const char *(*label)(int absrow);
    guiValueCB value;
    guiSelectCB select;
    guiInputValueCB input;
    bool (*pressable)(int absrow);  // rows where Enter does something, so they show it
    u16 value_w;
};

// Read each time the list builds a row, which can be long after the page was opened, so it must
// point to a table that lives as long as the program.
const sub_row_kind *sub_kind;  // the current sub-page's rows

int sub_row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= MODEL_PAGE_ROWS)
        return 0;
    model_sub_row &row = gui().sub.row[relrow];
    // The row number itself travels as the pointer value, and the callbacks cast it back to find
    // their setting. Nothing is allocated or owned.
    void *data = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&row.label, 0, (u16)y, LABEL_W, 2, &DEFAULT_FONT, nullptr, nullptr, sub_kind->label(absrow));
    GUI_CreateTextSourcePlate(&row.value, VALUE_X, (u16)y, sub_kind->value_w, 2, &DEFAULT_FONT, sub_kind->select,
                              sub_kind->value, sub_kind->input, data);
    if (sub_kind->select)
        GUI_TextSelectEnablePress(&row.value, sub_kind->pressable(absrow));
    return 1;
}

// Shared by the sub-pages and set to 0 in sub_page, so each of them opens at its top row.
u16 sub_pos;

void sub_page(const char *title, int rows, const sub_row_kind *kind)
{
    PAGE_SetModal(0);
    PAGE_ShowHeader(title);
    // Must be set before the scrollable is created, since sub_row_cb reads it.
    sub_kind = kind;
    sub_pos = 0;
    // With no rows there is no scrollable, so the caller must then skip PAGE_SetScrollable as
    // well.
    if (rows > 0)
        GUI_CreateScrollable(&gui().sub.scrollable, 0, 2, 66, 24, 2, (u8)rows, sub_row_cb, nullptr, nullptr, nullptr);
}

const char *number(int v)
{
    // The text lives in the page's one shared buffer and lasts only until the next value is
    // formatted.
    tfp_snprintf(mp().text, sizeof(mp().text), "%d", v);
    return mp().text;
}

// A source chosen by stepping or by moving it; Enter inverts it.
u8 step_source(u8 src, int dir)
{
    u8 changed = 0;
    return INPUT_SelectSource(src, dir, &changed);
}

u8 input_source(u8 src, int source)
{
    u8 changed = 0;
    // A source number outside the transmitter's inputs leaves the setting as it was.
    if (source <= 0 || source > NUM_TX_INPUTS)
        return src;
    return INPUT_SelectInput(src, (u8)source, &changed);
}

void invert(u8 *src)
{
    // Source 0 means none and has nothing to invert, so it never gets the flag. For others a
    // second call restores the first state.
    if (SRC_NUM(*src))
        *src ^= SRC_INVERT;
}

// ---- helicopter swash ----

enum { SWASH_TYPE_ROW = 0, SWASH_ELE_INV, SWASH_AIL_INV, SWASH_COL_INV, SWASH_ELE_MIX, SWASH_AIL_MIX,
       SWASH_COL_MIX, SWASH_ROWS };

const char *swash_label(int absrow)
{
    static const char *const names[SWASH_ROWS] = {"SwashType", "ELE Inv", "AIL Inv", "COL Inv",
                                                  "ELE Mix",   "AIL Mix", "COL Mix"};
    return absrow >= 0 && absrow < SWASH_ROWS ? names[absrow] : "";
}

const char *swash_value_cb(guiObject_t *, int dir, void *data)
{
    const int item = (int)(uintptr_t)data;
    switch (item) {
    case SWASH_TYPE_ROW: {
        const int t = GUI_TextSelectHelper(Model.swash_type < SWASH_TYPE_LAST ? (int)Model.swash_type : 0,
                                           SWASH_TYPE_NONE, SWASH_TYPE_LAST - 1, dir, 1, 1, nullptr);
        // Written back even when the row is only being shown, so an out-of-range type in the model
        // is replaced by the first one.
        Model.swash_type = (SwashType)t;
        return MIXER_SwashType((unsigned)t);
    }
    case SWASH_ELE_INV:
    case SWASH_AIL_INV:
    case SWASH_COL_INV: {
        // The three inversion rows follow one another, so rows 1, 2 and 3 give the bits 1, 2 and
        // 4. Reordering the enum would change the meaning of stored models.
        const u8 bit = (u8)(1 << (item - SWASH_ELE_INV));
        // With just two states, a step in either direction toggles.
        if (dir)
            Model.swash_invert ^= bit;
        return (Model.swash_invert & bit) ? "Inverted" : "Normal";
    }
    default: {
        // The model stores the mixes as AIL, ELE, COL while the page lists ELE first: row 4 uses
        // index 1, row 5 index 0 and row 6 index 2.
        static const u8 mix_index[3] = {1, 0, 2};  // ELE, AIL, COL
        u8 &mix = Model.swashmix[mix_index[(item - SWASH_ELE_MIX) % 3]];
        // Steps by 1, or by 5 for a large step. A stored value above 100 is cut to 100 and saved
        // as soon as the row is shown.
        mix = (u8)GUI_TextSelectHelper(mix <= 100 ? mix : 100, 0, 100, dir, 1, 5, nullptr);
        return number(mix);
    }
    }
}

void swash_press_cb(guiObject_t *obj, void *data)
{
    const int item = (int)(uintptr_t)data;
    if (item >= SWASH_ELE_INV && item <= SWASH_COL_INV) {
        Model.swash_invert ^= (u8)(1 << (item - SWASH_ELE_INV));
        _GUI_Redraw(obj);
    }
}

// Has to name the same rows that swash_press_cb acts on, or the selector would offer an Enter that
// does nothing.
bool swash_pressable(int absrow) { return absrow >= SWASH_ELE_INV && absrow <= SWASH_COL_INV; }

const sub_row_kind swash_rows = {swash_label, swash_value_cb, swash_press_cb, nullptr, swash_pressable, SWASH_VALUE_W};

// ---- protocol options ----

int options(ProtoOption *opts) { return PROTOCOL_ParseOptions(PROTOCOL_GetOptions(), opts, PROTO_OPTION_COUNT); }

const char *option_label(int absrow)
{
    ProtoOption opts[PROTO_OPTION_COUNT];
    return absrow < options(opts) ? opts[absrow].name : "";
}

const char *option_value_cb(guiObject_t *, int dir, void *data)
{
    // Parsed afresh on each call, so the limits come from the protocol's current option list and
    // no copy has to be kept in step.
    ProtoOption opts[PROTO_OPTION_COUNT];
    const int i = (int)(uintptr_t)data;
    if (i >= options(opts))
        return "";
    const ProtoOption &o = opts[i];
    s32 min = o.min, max = o.max;
    // The limits may come in either order; the clamping below needs the smaller one first.
    if (min > max) {
        const s32 t = min;
        min = max;
        max = t;
    }
    // proto_opts holds 16-bit values, so wider limits are narrowed before the cast further down
    // could wrap a value.
    min = min < INT16_MIN ? INT16_MIN : min;
    max = max > INT16_MAX ? INT16_MAX : max;
    u8 changed = 0;
    s32 v = Model.proto_opts[i];
    v = v < min ? min : v > max ? max : v;
    v = GUI_TextSelectHelper(v, min, max, dir, o.small_step, o.large_step, &changed);
    // Compared with the stored value and not through changed. A stored 200 in a range of 0 to 100
    // is shown as 100, and the first step stores the result even if the helper saw no difference
    // from 100. Mere display writes nothing.
    if (dir && v != Model.proto_opts[i]) {
        Model.proto_opts[i] = (s16)v;
        PROTOCOL_SetOptions();
    }
    return PROTOCOL_OptionValueText(mp().text, sizeof(mp().text), &o, v);
}

// These rows have no action on Enter, so the select, input and pressable entries stay null.
const sub_row_kind option_rows = {option_label, option_value_cb, nullptr, nullptr, nullptr, VALUE_W};

// ---- trainer ----

int trainer_mode() { return Model.num_ppmin >> 6; }

// The third row has two meanings: the number of channels in Extend mode, the trainer switch in the
// other modes. The map rows after it exist only in those other modes.
enum { TRAIN_CENTER = 0, TRAIN_DELTA, TRAIN_THIRD, TRAIN_MAP_FIRST };

const char *trainer_label(int absrow)
{
    static const char *const names[3] = {"Center PW", "Delta PW", "Num Channels"};
    if (absrow < TRAIN_THIRD)
        return names[absrow];
    if (absrow == TRAIN_THIRD)
        return trainer_mode() == PPM_IN_SOURCE ? names[2] : "Trainer Sw";
    static const char *const maps[PPM_INPUT_COUNT] = {"PPM1", "PPM2", "PPM3", "PPM4",
                                                      "PPM5", "PPM6", "PPM7", "PPM8"};
    // Row 3 is PPM1 and row 10 is PPM8.
    return maps[(absrow - TRAIN_MAP_FIRST) % PPM_INPUT_COUNT];
}

// Stick mode offers the analog inputs and each switch once (by its first position).
int step_stick_map(int v, int dir)
{
    const int step = dir > 0 ? 1 : -1;
    if (!dir)
        return v;
    // Stops at 0, at an input that is not a switch, or at a switch's position 0; higher positions
    // are passed over. From the first position of a three-way switch at n, a step up lands no
    // earlier than n + 3. If the search runs off either end, the old value stays, so it does not
    // wrap.
    for (int n = v + step; n >= 0 && n <= NUM_TX_INPUTS; n += step)
        if (n == 0 || INPUT_SwitchPos((unsigned)n) <= 0)
            return n;
    return v;
}

const char *map_text(int i)
{
    const s8 m = Model.ppm_map[i];
    // A map value of 0 depends on the mode: in channel mode it is the first output and reads
    // "Ch1", in stick mode it is no source.
    if (m < 0 || (trainer_mode() == PPM_IN_TRAIN2 && m == 0))
        return "None";
    if (trainer_mode() == PPM_IN_TRAIN1) {
        tfp_snprintf(mp().text, sizeof(mp().text), "Ch%d", m + 1);
        return mp().text;
    }
    if (INPUT_SwitchPos((unsigned)m) >= 0)
        return INPUT_SourceNameAbbrevSwitch(mp().text, (unsigned)m);
    return INPUT_SourceName(mp().text, (unsigned)m);
}

const char *trainer_value_cb(guiObject_t *, int dir, void *data)
{
    const int item = (int)(uintptr_t)data;
    if (item == TRAIN_CENTER) {
        Model.ppmin_centerpw = (u16)GUI_TextSelectHelper(Model.ppmin_centerpw, 1000, 1800, dir, 10, 50, nullptr);
        return number(Model.ppmin_centerpw);
    }
    if (item == TRAIN_DELTA) {
        Model.ppmin_deltapw = (u16)GUI_TextSelectHelper(Model.ppmin_deltapw, 100, 700, dir, 10, 50, nullptr);
        return number(Model.ppmin_deltapw);
    }
    if (item == TRAIN_THIRD) {
        if (trainer_mode() == PPM_IN_SOURCE) {
            int n = Model.num_ppmin & 0x3F;
            // The count sits in the low six bits, below the mode. A stored 0xC0, Extend mode with
            // a count of 0, becomes 0xC1 here.
            n = GUI_TextSelectHelper(n < 1 ? 1 : n > PPM_INPUT_COUNT ? PPM_INPUT_COUNT : n, 1, PPM_INPUT_COUNT, dir,
                                     1, 1, nullptr);
            // Stored even when only shown: a count outside 1..8 (a new model holds 0) would
            // otherwise read differently from what the mixer uses.
            Model.num_ppmin = (u8)((Model.num_ppmin & 0xC0) | n);
            return number(n);
        }
        if (dir)
            Model.train_sw = step_source(Model.train_sw, dir);
        return INPUT_SourceName(mp().text, Model.train_sw);
    }
    const int i = (item - TRAIN_MAP_FIRST) % PPM_INPUT_COUNT;
    s8 &m = Model.ppm_map[i];
    if (dir) {
        if (trainer_mode() == PPM_IN_TRAIN1) {
            // Map values count outputs from 0: with 6 channels the range is -1 to 5, shown as
            // "None" and "Ch1" to "Ch6". A model without a channel count offers all outputs.
            const int last = Model.num_channels ? Model.num_channels - 1 : OUTPUT_CHANNEL_COUNT - 1;
            m = (s8)GUI_TextSelectHelper(m < -1 ? -1 : m > last ? last : m, -1, last, dir, 1, 1, nullptr);
        } else {
            // step_stick_map uses 0 for none while the map stores -1, so the value is translated
            // on the way in and again on the way out.
            const int v = step_stick_map(m < 0 ? 0 : m, dir);
            m = (s8)(v == 0 ? -1 : v);
        }
    }
    return map_text(i);
}

void trainer_press_cb(guiObject_t *obj, void *data)
{
    // In Extend mode this row holds a count, which cannot be inverted, so Enter is ignored there.
    if ((int)(uintptr_t)data == TRAIN_THIRD && trainer_mode() != PPM_IN_SOURCE) {
        invert(&Model.train_sw);
        _GUI_Redraw(obj);
    }
}

const char *trainer_input_cb(guiObject_t *obj, int source, int, void *data)
{
    // Only the trainer switch can be picked by moving an input; for other rows the source is
    // ignored. The call below with a direction of 0 then fetches the text without stepping the
    // value.
    if ((int)(uintptr_t)data == TRAIN_THIRD && trainer_mode() != PPM_IN_SOURCE)
        Model.train_sw = input_source(Model.train_sw, source);
    return trainer_value_cb(obj, 0, data);
}

bool trainer_pressable(int absrow) { return absrow == TRAIN_THIRD && trainer_mode() != PPM_IN_SOURCE; }

const sub_row_kind trainer_rows = {trainer_label,    trainer_value_cb, trainer_press_cb,
                                   trainer_input_cb, trainer_pressable, VALUE_W};

// ---- video ----

enum { VIDEO_ENABLE = 0, VIDEO_CHANNEL, VIDEO_CONTRAST, VIDEO_BRIGHTNESS, VIDEO_ROWS };

const char *video_label(int absrow)
{
    static const char *const names[VIDEO_ROWS] = {"Video Enable", "Video Channel", "Contrast", "Brightness"};
    return absrow >= 0 && absrow < VIDEO_ROWS ? names[absrow] : "";
}

const char *video_value_cb(guiObject_t *, int dir, void *data)
{
    switch ((int)(uintptr_t)data) {
    case VIDEO_ENABLE:
        if (dir)
            Model.videosrc = step_source(Model.videosrc, dir);
        return INPUT_SourceName(mp().text, Model.videosrc);
    case VIDEO_CHANNEL:
        Model.videoch = (u8)GUI_TextSelectHelper(Model.videoch <= 31 ? Model.videoch : 31, 0, 31, dir, 1, 5, nullptr);
        // The video hardware is updated on a real step only, not each time the row is drawn.
        // Contrast and brightness below follow the same rule.
        if (dir)
            VIDEO_SetChannel(Model.videoch);
        return number(Model.videoch);
    case VIDEO_CONTRAST:
        Model.video_contrast = (s8)GUI_TextSelectHelper(Model.video_contrast, -10, 10, dir, 1, 5, nullptr);
        if (dir)
            VIDEO_Contrast(Model.video_contrast);
        return number(Model.video_contrast);
    default:
        Model.video_brightness = (s8)GUI_TextSelectHelper(Model.video_brightness, -10, 10, dir, 1, 5, nullptr);
        if (dir)
            VIDEO_Brightness(Model.video_brightness);
        return number(Model.video_brightness);
    }
}

void video_press_cb(guiObject_t *obj, void *data)
{
    // Only the enable row holds a source; the other three are plain numbers with nothing to
    // invert.
    if ((int)(uintptr_t)data == VIDEO_ENABLE) {
        invert(&Model.videosrc);
        _GUI_Redraw(obj);
    }
}

const char *video_input_cb(guiObject_t *obj, int source, int, void *data)
{
    // Moving an input selects it as the source that enables video. On the numeric rows it changes
    // nothing, and the current text is returned.
    if ((int)(uintptr_t)data == VIDEO_ENABLE)
        Model.videosrc = input_source(Model.videosrc, source);
    return video_value_cb(obj, 0, data);
}

bool video_pressable(int absrow) { return absrow == VIDEO_ENABLE; }

const sub_row_kind video_rows = {video_label, video_value_cb, video_press_cb, video_input_cb, video_pressable, VALUE_W};

}  // namespace

void PAGE_TypeCfgInit(int page)
{
    (void)page;
    // The sub-pages use the same state structure as the model setup, so whatever an earlier page
    // left there is cleared first.
    memset(&mp(), 0, sizeof(model_page));
    static const char *const titles[3] = {"Helicopter", "Airplane", "Multirotor"};
    const int type = Model.type <= MODELTYPE_MULTI ? (int)Model.type : 0;
    // Only helicopters have settings here. For the other types the page shows its title alone, and
    // no list is attached.
    sub_page(titles[type], type == MODELTYPE_HELI ? SWASH_ROWS : 0, &swash_rows);
    if (type == MODELTYPE_HELI)
        PAGE_SetScrollable(&gui().sub.scrollable, &sub_pos);
}

void PAGE_ProtoCfgInit(int page)
{
    (void)page;
    memset(&mp(), 0, sizeof(model_page));
    ProtoOption opts[PROTO_OPTION_COUNT];
    // The number of options depends on the protocol and may be 0, in which case no list is created
    // or attached.
    const int n = options(opts);
    sub_page(ProtocolNames[Model.protocol < PROTOCOL_COUNT ? (int)Model.protocol : 0], n, &option_rows);
    if (n)
        PAGE_SetScrollable(&gui().sub.scrollable, &sub_pos);
}

void PAGE_TrainCfgInit(int page)
{
    (void)page;
    memset(&mp(), 0, sizeof(model_page));
    const int mode = trainer_mode();
    const char *title = mode == PPM_IN_SOURCE   ? "PPMIn Cfg (Extend)"
                        : mode == PPM_IN_TRAIN2 ? "Trainer Cfg (Stick)"
                                                : "Trainer Cfg (Channel)";
    // Extend mode has 3 rows, the other modes 3 + 8 = 11. The page edits only the count bits of
    // num_ppmin, so the mode, and with it the number of rows, holds while it is open.
    sub_page(title, mode == PPM_IN_SOURCE ? TRAIN_THIRD + 1 : TRAIN_MAP_FIRST + PPM_INPUT_COUNT, &trainer_rows);
    PAGE_SetScrollable(&gui().sub.scrollable, &sub_pos);
}

void PAGE_VideoSetupInit(int page)
{
    (void)page;
    memset(&mp(), 0, sizeof(model_page));
    sub_page("Video", VIDEO_ROWS, &video_rows);
    // The row count is fixed and above 0, so the scrollable exists and needs no check.
    PAGE_SetScrollable(&gui().sub.scrollable, &sub_pos);
}
