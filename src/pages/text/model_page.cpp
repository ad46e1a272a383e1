// Model setup: file actions, name and fixed id through the on-screen keyboard, icon, type,
// power, trainer input, video, protocol with binding, channel count and mixer mode.
#include "pages/text/model_page.h"

#include "config/display.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "pages/text/pages.h"
#include "protocol/interface.h"
#include "remap_channels.h"

#include <cstdlib>
#include <cstring>

namespace {

// Kept outside the page memory because PAGE_ModelInit clears that memory on entry; this way the
// selected row survives a rebuild.
u16 list_pos;

constexpr u16 LABEL_X = 4;
constexpr u16 LABEL_W = 22;   // ends before the selector's left arrow at x 27
constexpr u16 VALUE_X = 28;
constexpr u16 SELECT_W = 22;
constexpr u16 BUTTON_W = 28;
constexpr u16 PROTO_X = 4;
// name_cb shows a name of up to 13 characters as it is; a longer one is cut to 11 and gets two
// dots, which makes 13 again.
constexpr unsigned NAME_FIT = 13;  // characters a 28-unit button shows beside its marker
constexpr int NAME_MAX_TYPED = 20;
constexpr s32 FIXED_ID_MAX = 999999;

enum FileAction { FILE_LOAD = 0, FILE_COPY, FILE_TEMPLATE, FILE_RESET, FILE_LAST };

model_page &mp() { return PAGE_State<model_page>(); }
// The list's widgets and the keyboard are members of one union and share the same bytes, so the
// objects of one have to be removed before the other is created.
union model_page_obj &gui() { return PAGE_Objs<union model_page_obj>(); }

// Indexed by ModelSetupRow, so the order must follow that enum. The null entry is the protocol
// row: its selector sits in the label column and the bind button takes the value column.
const char *const row_labels[MODELROW_LAST] = {"File",   "Model name", "Icon",     "Model type",
                                               "Tx power", "PPM In",   "Video",    nullptr,
                                               "Fixed ID", "# Channels", "Mixer GUI"};

// Enters the page anew. PAGE_ModelInit clears the page memory, so whatever is to be kept must be
// in Model before this is called.
void rebuild() { PAGE_ChangeByID(PAGEID_MODEL, 0); }

// ---- file ----

const char *file_value_cb(guiObject_t *, int dir, void *)
{
    static const char *const names[FILE_LAST] = {"Load...", "Copy To...", "Template..", "Reset"};
    mp().file_state = (u8)GUI_TextSelectHelper(mp().file_state, 0, FILE_LAST - 1, dir, 1, 1, nullptr);
    return names[mp().file_state];
}

void file_press_cb(guiObject_t *, void *)
{
    switch (mp().file_state) {
    case FILE_LOAD: PAGE_PushByID(PAGEID_LOADSAVE, LOAD_MODEL); break;
    case FILE_COPY: PAGE_PushByID(PAGEID_LOADSAVE, SAVE_MODEL); break;
    case FILE_TEMPLATE: PAGE_PushByID(PAGEID_LOADSAVE, LOAD_TEMPLATE); break;
    default:
        // The page is rebuilt and not just redrawn, because last_txpower and last_mixermode must
        // be taken from the reset model as well.
        CONFIG_ResetModel();
        CONFIG_SaveModelIfNeeded();
        rebuild();
        break;
    }
}

// ---- keyboard ----

void open_keyboard(enum KeyboardType type, char *text, s32 max, guiKeyboardCB done)
{
    // The list goes with the page's objects; its position is restored when the page is rebuilt.
    PAGE_SaveCurrentPos();
    // Detach the list before its objects are removed; the keyboard created below overwrites the
    // memory the scrollable lived in.
    PAGE_SetScrollable(nullptr, nullptr);
    PAGE_RemoveAllObjects();
    // While the page is modal, PAGE_ModelEvent skips its mixer mode check, so it does not ask for
    // a redraw under the keyboard.
    PAGE_SetModal(1);
    // Cleared first, so the done callback sees 1 only when this keyboard was closed by accepting
    // the text.
    mp().kb_done = 0;
    GUI_CreateKeyboard(&gui().keyboard, type, text, max, done, &mp().kb_done);
}

// Leaves the keyboard; rebuilding changes the page serial, so the release of the key that
// closed the keyboard is not taken by the rebuilt page.
void close_keyboard()
{
    PAGE_RemoveAllObjects();
    PAGE_SetModal(0);
}

// ---- name ----

const char *name_cb(guiObject_t *, const void *)
{
    const size_t len = strlen(Model.name);
    if (len <= NAME_FIT)
        return Model.name;
    // A 16-character "ABCDEFGHIJKLMNOP" becomes "ABCDEFGHIJK..". memcpy leaves the text without an
    // end; the strlcpy after it writes both the dots and the terminator.
    memcpy(mp().text, Model.name, NAME_FIT - 2);
    strlcpy(mp().text + NAME_FIT - 2, "..", sizeof(mp().text) - (NAME_FIT - 2));
    return mp().text;
}

// The keyboard edits the copy in mp().name, so leaving by Exit changes nothing in the model. An
// accepted empty text becomes "Model" and the model's number, "Model3" for model 3. The rebuild
// comes last because it clears the copy.
void name_done_cb(guiObject_t *, void *)
{
    close_keyboard();
    if (mp().kb_done == 1) {
        if (mp().name[0] == '\0')
            tfp_snprintf(mp().name, sizeof(mp().name), "Model%d", Transmitter.current_model);
        if (strcmp(Model.name, mp().name) != 0) {
            strlcpy(Model.name, mp().name, sizeof(Model.name));
            CONFIG_SaveModelIfNeeded();
        }
    }
    rebuild();
}

void name_press_cb(guiObject_t *, const void *)
{
    strlcpy(mp().name, Model.name, sizeof(mp().name));
    open_keyboard(KEYBOARD_ALPHA, mp().name, NAME_MAX_TYPED, name_done_cb);
}

// ---- icon ----

const char *icon_cb(guiObject_t *, const void *)
{
    // Shows the bare file name: "icons/heli.bmp" gives "heli". The work is done on a copy, since
    // cutting the extension in place would damage the path stored in the model. A name whose only
    // dot comes first is left whole.
    if (!Model.icon[0])
        return "Default";
    const char *name = strrchr(Model.icon, '/');
    name = name ? name + 1 : Model.icon;
    strlcpy(mp().text, name, sizeof(mp().text));
    char *dot = strrchr(mp().text, '.');
    if (dot && dot != mp().text)
        *dot = '\0';
    return mp().text;
}

void icon_press_cb(guiObject_t *, const void *) { PAGE_PushByID(PAGEID_LOADSAVE, LOAD_ICON); }

// ---- type ----

const char *type_value_cb(guiObject_t *obj, int dir, void *)
{
    static const char *const names[3] = {"Heli", "Plane", "Multi"};
    u8 changed = 0;
    // A stored type out of range is shown as the first entry, but the model is only written when
    // the user steps the selector.
    const int type = GUI_TextSelectHelper(Model.type <= MODELTYPE_MULTI ? (int)Model.type : 0, MODELTYPE_HELI,
                                          MODELTYPE_MULTI, dir, 1, 1, &changed);
    if (changed) {
        Model.type = (ModelType)type;
        // Only helicopters may use the standard mixer, so leaving that type forces the advanced
        // mode. last_mixermode follows at once, which keeps PAGE_ModelEvent from taking this for a
        // change made elsewhere.
        if (Model.type != MODELTYPE_HELI && Model.mixer_mode != MIXER_ADVANCED) {
            Model.mixer_mode = MIXER_ADVANCED;
            mp().last_mixermode = MIXER_ADVANCED;
        }
        GUI_RedrawAllObjects();
    }
    // Set again on each call, because the swash page behind Enter exists for helicopters only and
    // the type may just have changed.
    GUI_TextSelectEnablePress((guiTextSelect_t *)obj, Model.type == MODELTYPE_HELI);
    return names[type];
}

void type_press_cb(guiObject_t *, void *)
{
    if (Model.type == MODELTYPE_HELI)
        PAGE_PushByID(PAGEID_TYPECFG, 0);
}

// ---- power ----

const char *power_value_cb(guiObject_t *obj, int dir, void *)
{
    const bool amp = PROTOCOL_HasPowerAmp(Model.protocol);
    // Without an amplifier the power cannot be chosen: the selector is disabled and returns before
    // Model.tx_power is looked at.
    GUI_TextSelectEnable((guiTextSelect_t *)obj, amp);
    if (!amp)
        return "Default";
    u8 changed = 0;
    const int p = GUI_TextSelectHelper(Model.tx_power < TXPOWER_LAST ? (int)Model.tx_power : (int)TXPOWER_150mW,
                                       TXPOWER_100uW, TXPOWER_LAST - 1, dir, 1, 1, &changed);
    if (changed) {
        Model.tx_power = (TxPower)p;
        // Remembers the user's own choice, because change_protocol overwrites Model.tx_power when
        // a protocol without an amplifier is selected.
        mp().last_txpower = (u8)p;
    }
    return RADIO_TX_POWER_VAL[p];
}

// ---- trainer input ----

const char *ppmin_value_cb(guiObject_t *obj, int dir, void *)
{
    static const char *const names[4] = {"None", "Channel", "Stick", "Extend"};
    u8 changed = 0;
    // num_ppmin packs two values: the mode in the top two bits and a channel count in the low six.
    // 0x88, for example, is mode 2 with a count of 8.
    const int mode = GUI_TextSelectHelper(Model.num_ppmin >> 6, PPM_IN_OFF, PPM_IN_SOURCE, dir, 1, 1, &changed);
    if (changed) {
        // Replaces the mode bits only; the count below them stays.
        Model.num_ppmin = (u8)((Model.num_ppmin & 0x3F) | (mode << 6));
        // Entering channel mode discards the old map and pairs each input with the output of the
        // same index. With 6 model channels, inputs 0 to 5 map to 0 to 5 and the rest get -1,
        // which means unmapped.
        if (mode == PPM_IN_TRAIN1) {
            for (int i = 0; i < PPM_INPUT_COUNT; i++)
                Model.ppm_map[i] = (s8)(i < Model.num_channels ? i : -1);
        } else if (mode == PPM_IN_TRAIN2) {
            // In stick mode the first four inputs take the four sources that start at INP_AILERON;
            // the others stay unmapped. The Extend mode has no branch here and leaves the map
            // alone.
            for (int i = 0; i < PPM_INPUT_COUNT; i++)
                Model.ppm_map[i] = (s8)(i < 4 ? INP_AILERON + i : -1);
        }
        if (mode == PPM_IN_OFF)
            PPMin_Stop();
        else
            PPMin_Start();
    }
    GUI_TextSelectEnablePress((guiTextSelect_t *)obj, mode != PPM_IN_OFF);
    return names[mode];
}

void ppmin_press_cb(guiObject_t *, void *)
{
    if ((Model.num_ppmin >> 6) != PPM_IN_OFF)
        PAGE_PushByID(PAGEID_TRAINCFG, 0);
}

void video_press_cb(guiObject_t *, const void *) { PAGE_PushByID(PAGEID_VIDEOCFG, 0); }

// ---- protocol ----

void change_protocol(int protocol)
{
    // Taken before Model.protocol changes: RemapChannelsForProtocol needs the channel order the
    // mixers were built for.
    const u8 *oldmap = ProtocolChannelMap[Model.protocol < PROTOCOL_COUNT ? (int)Model.protocol : 0];
    // The old protocol is shut down while the model still names it. The new one is loaded before
    // its channel count and amplifier are queried below.
    PROTOCOL_DeInit();
    Model.protocol = (Protocols)protocol;
    PROTOCOL_Load(1);
    Model.num_channels = (u8)PROTOCOL_DefaultNumChannels();
    // Brings back the power last chosen for an amplified protocol; one without an amplifier gets
    // the fixed 150 mW value.
    Model.tx_power = PROTOCOL_HasPowerAmp(Model.protocol) ? (TxPower)mp().last_txpower : TXPOWER_150mW;
    // Option values are stored by position and mean something else in another protocol, so none
    // may carry over.
    memset(Model.proto_opts, 0, sizeof(Model.proto_opts));
    // The standard mixer can derive its channel order from the new protocol directly, whereas
    // advanced mixers are moved from the old order to the new one.
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    else
        RemapChannelsForProtocol(oldmap);
    // The power, channel count, bind and option texts may all differ now, not only the row that
    // was stepped.
    GUI_RedrawAllObjects();
}

const char *protocol_value_cb(guiObject_t *obj, int dir, void *)
{
    u8 changed = 0;
    const int p = GUI_TextSelectHelper(Model.protocol < PROTOCOL_COUNT ? (int)Model.protocol : 0, PROTOCOL_NONE,
                                       PROTOCOL_COUNT - 1, dir, 1, 1, &changed);
    if (changed)
        change_protocol(p);
    // Asked after a possible change_protocol, so the answer belongs to the protocol now selected.
    GUI_TextSelectEnablePress((guiTextSelect_t *)obj, PROTOCOL_GetOptions() != nullptr);
    // The asterisk marks a protocol whose module is not present. It remains selectable.
    if (!PROTOCOL_HasModule(p)) {
        tfp_snprintf(mp().text, sizeof(mp().text), "*%s", ProtocolNames[p]);
        return mp().text;
    }
    return ProtocolNames[p];
}

void protocol_press_cb(guiObject_t *, void *)
{
    if (PROTOCOL_GetOptions())
        PAGE_PushByID(PAGEID_PROTOCFG, 0);
}

const char *bind_cb(guiObject_t *, const void *) { return PROTOCOL_AutoBindEnabled() ? "Re-Init" : "Bind"; }

void bind_press_cb(guiObject_t *, const void *)
{
    // A protocol that binds by itself at start has no separate bind step, so it is initialised
    // again instead. bind_cb makes the same test for the button's text.
    if (PROTOCOL_AutoBindEnabled())
        PROTOCOL_Init(0);
    else
        PROTOCOL_Bind();
}

// ---- fixed id ----

const char *fixedid_cb(guiObject_t *, const void *)
{
    if (!Model.fixed_id)
        return "None";
    tfp_snprintf(mp().fixed_id, sizeof(mp().fixed_id), "%u", (unsigned)Model.fixed_id);
    return mp().fixed_id;
}

void fixedid_done_cb(guiObject_t *, void *)
{
    close_keyboard();
    if (mp().kb_done == 1) {
        // Digits only: "None" (nothing typed) is no id; the text holds at most a u32.
        const char *t = mp().fixed_id;
        // An accepted text without a leading digit stores 0, which fixedid_cb shows as "None".
        // Exit skips this and keeps the previous id.
        Model.fixed_id = (t[0] >= '0' && t[0] <= '9') ? (u32)strtoul(t, nullptr, 10) : 0;
    }
    rebuild();
}

void fixedid_press_cb(guiObject_t *, const void *)
{
    // With no fixed id set, the keyboard starts from the id in current use, so accepting it
    // unedited turns that id into the fixed one.
    const u32 id = Model.fixed_id ? Model.fixed_id : PROTOCOL_CurrentID();
    if (id)
        tfp_snprintf(mp().fixed_id, sizeof(mp().fixed_id), "%u", (unsigned)id);
    else
        strlcpy(mp().fixed_id, "None", sizeof(mp().fixed_id));
    open_keyboard(KEYBOARD_NUM, mp().fixed_id, FIXED_ID_MAX, fixedid_done_cb);
}

// ---- channels and mixer mode ----

const char *numchan_value_cb(guiObject_t *, int dir, void *)
{
    const int max = PROTOCOL_NumChannels();
    int n = Model.num_channels;
    // Clamped for display only. A stored 16 under a protocol limit of 12 shows as 12, while the
    // model keeps 16 until the selector is stepped.
    n = n < 1 ? 1 : n > max ? max : n;
    n = GUI_TextSelectHelper(n, 1, max, dir, 1, 1, nullptr);
    if (dir)
        Model.num_channels = (u8)n;
    tfp_snprintf(mp().text, sizeof(mp().text), "%d", n);
    return mp().text;
}

const char *mixermode_value_cb(guiObject_t *obj, int dir, void *)
{
    const int want = GUI_TextSelectHelper(Model.mixer_mode, MIXER_ADVANCED, MIXER_STANDARD, dir, 1, 1, nullptr);
    // For a type other than helicopter, a step to the standard mode matches no branch below, and
    // the model stays in advanced mode.
    if (want != (int)Model.mixer_mode) {
        if (want == MIXER_ADVANCED) {
            Model.mixer_mode = MIXER_ADVANCED;
        } else if (Model.type == MODELTYPE_HELI) {
            // Checked before anything is altered: a model the standard mixer cannot represent
            // keeps its mode, and a dialog is opened instead.
            if (STDMIXER_ValidateTraditionModel()) {
                Model.mixer_mode = MIXER_STANDARD;
                STDMIXER_Preset();
                STDMIXER_SetChannelOrderByProtocol();
                STDMIXER_SaveSwitches();
            } else {
                PAGE_ShowInvalidStandardMixerDialog(obj);
            }
        }
        // Records the page's own change, so PAGE_ModelEvent reacts only to a mode set from
        // elsewhere, such as by the dialog.
        mp().last_mixermode = (u8)Model.mixer_mode;
    }
    // Reads the mode back from the model and not from want, since the request may have been
    // refused.
    return STDMIXER_ModeName(Model.mixer_mode);
}

// ---- the list ----

int row_cb(int absrow, int relrow, int y, void *)
{
    // absrow is the setting and relrow the widget slot that shows it. The 11 rows of 2 units take
    // 22 of the 24 available, so each setting has a slot of its own.
    if (relrow < 0 || relrow >= MODEL_PAGE_ROWS || absrow < 0 || absrow >= MODELROW_LAST)
        return 0;
    model_setup_row &row = gui().setup.row[relrow];
    const u16 yy = (u16)y;
    if (row_labels[absrow])
        GUI_CreateLabelBox(&row.label, LABEL_X, yy, LABEL_W, 2, &DEFAULT_FONT, nullptr, nullptr, row_labels[absrow]);
    // Both pointers lead into the same union, so a case may create only one of them. The protocol
    // row needs two widgets and takes its second from row.bind.
    guiTextSelect_t *sel = &row.value.select;
    guiButton_t *but = &row.value.button;
    switch (absrow) {
    case MODELROW_FILE:
        GUI_CreateTextSelectPlate(sel, VALUE_X, yy, SELECT_W, 2, &DEFAULT_FONT, file_press_cb, file_value_cb, nullptr);
        break;
    case MODELROW_NAME:
        GUI_CreateButtonPlateText(but, VALUE_X, yy, BUTTON_W, 2, &DEFAULT_FONT, name_cb, 0xFFFF, name_press_cb,
                                  nullptr);
        break;
    case MODELROW_ICON:
        GUI_CreateButtonPlateText(but, VALUE_X, yy, BUTTON_W, 2, &DEFAULT_FONT, icon_cb, 0xFFFF, icon_press_cb,
                                  nullptr);
        break;
    case MODELROW_TYPE:
        GUI_CreateTextSelectPlate(sel, VALUE_X, yy, SELECT_W, 2, &DEFAULT_FONT, type_press_cb, type_value_cb, nullptr);
        break;
    case MODELROW_TXPOWER:
        GUI_CreateTextSelectPlate(sel, VALUE_X, yy, SELECT_W, 2, &DEFAULT_FONT, nullptr, power_value_cb, nullptr);
        break;
    case MODELROW_PPMIN:
        GUI_CreateTextSelectPlate(sel, VALUE_X, yy, SELECT_W, 2, &DEFAULT_FONT, ppmin_press_cb, ppmin_value_cb,
                                  nullptr);
        break;
    case MODELROW_VIDEO:
        GUI_CreateButtonPlateText(but, VALUE_X, yy, BUTTON_W, 2, &DEFAULT_FONT, nullptr, 0xFFFF, video_press_cb,
                                  "Setup");
        break;
    case MODELROW_PROTOCOL:
        GUI_CreateTextSelectPlate(sel, PROTO_X, yy, SELECT_W, 2, &DEFAULT_FONT, protocol_press_cb, protocol_value_cb,
                                  nullptr);
        GUI_CreateButtonPlateText(&row.bind, VALUE_X, yy, BUTTON_W, 2, &DEFAULT_FONT, bind_cb, 0xFFFF, bind_press_cb,
                                  nullptr);
        break;
    case MODELROW_FIXEDID:
        GUI_CreateButtonPlateText(but, VALUE_X, yy, BUTTON_W, 2, &DEFAULT_FONT, fixedid_cb, 0xFFFF, fixedid_press_cb,
                                  nullptr);
        break;
    case MODELROW_NUMCHAN:
        GUI_CreateTextSelectPlate(sel, VALUE_X, yy, SELECT_W, 2, &DEFAULT_FONT, nullptr, numchan_value_cb, nullptr);
        break;
    default:
        GUI_CreateTextSelectPlate(sel, VALUE_X, yy, SELECT_W, 2, &DEFAULT_FONT, nullptr, mixermode_value_cb, nullptr);
        break;
    }
    return 1;
}

}  // namespace

void PAGE_ModelInit(int page)
{
    (void)page;
    model_page &s = mp();
    // The page memory is shared with the other model pages and may hold their state; clearing also
    // resets the file action to its first entry.
    memset(&s, 0, sizeof(s));
    // Seeds the remembered power from the model, with 150 mW standing in for a value out of range,
    // so that it is valid before the first protocol change.
    s.last_txpower = (u8)(Model.tx_power < TXPOWER_LAST ? Model.tx_power : TXPOWER_150mW);
    s.last_mixermode = (u8)Model.mixer_mode;
    PAGE_SetModal(0);
    PAGE_ShowHeader(PAGE_GetName(PAGEID_MODEL));
    GUI_CreateScrollable(&gui().setup.scrollable, 0, 2, 66, 24, 2, MODELROW_LAST, row_cb, nullptr, nullptr, nullptr);
    PAGE_SetScrollable(&gui().setup.scrollable, &list_pos);
}

void PAGE_ModelEvent()
{
    // A dialog may change the mode behind the page (the standard-mixer reset loads a template).
    if (!PAGE_GetModal() && mp().last_mixermode != (u8)Model.mixer_mode) {
        // Updated before the redraw request, so one outside change leads to one redraw and not to
        // one on each event.
        mp().last_mixermode = (u8)Model.mixer_mode;
        GUI_RedrawAllObjects();
    }
}
