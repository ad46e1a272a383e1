// The mixer list: one row per transmitted channel and per virtual channel, with the
// destination's name, template and first source; renaming virtual channels; reordering
// the channels with everything that belongs to them.
#include "pages/text/advanced/mixer_page.h"

#include "config/display.h"
#include "config/records.h"
#include "inputs.h"
#include "pages/text/pages.h"
#include "pages/text/reorder_list.h"
#include "protocol/interface.h"

#include <cstring>

namespace {

// Lists the destinations and sends a press on a row to the limits page, the rename keyboard or the
// setup page, with the destination number as callback data. Opening the page clears the shared
// state record, so the scroll position and the refused-reorder flag are kept in variables of their
// own. A reorder list hands its result to reorder_done_cb, which tries to apply it to the model
// and remembers a refusal until PAGE_MixerInit can show the warning. The two exported name
// callbacks share one text buffer, so a returned name lasts until the next one is formatted.
u16 list_pos;
bool reorder_refused;   // the last channel order did not fit: say so when the list is back
char name_text[24];  // channel names, also asked for by the reorder list

constexpr u8 VIRT1 = OUTPUT_CHANNEL_COUNT;
// Leaves one byte of the stored name for the terminator.
constexpr unsigned VIRTNAME_MAX = sizeof(Model.virtname[0]) - 1;

mixer_page &mp() { return MIXPAGE_State(); }
auto &gui() { return MIXPAGE_Objs().list; }

// Transmitted channels; a damaged file may claim more than there are.
unsigned num_channels()
{
    return Model.num_channels <= OUTPUT_CHANNEL_COUNT ? Model.num_channels : OUTPUT_CHANNEL_COUNT;
}

// Skips outputs that are not transmitted. With 8 channels, rows 0 to 7 are destinations 0 to 7 and
// row 8 is 12 + 8 - 8 = 12, the first virtual channel.
unsigned row_dest(int absrow)
{
    const unsigned n = num_channels();
    return (unsigned)absrow < n ? (unsigned)absrow : VIRT1 + (unsigned)absrow - n;
}

bool is_cyclic(u8 t) { return t == MIXERTEMPLATE_CYC1 || t == MIXERTEMPLATE_CYC2 || t == MIXERTEMPLATE_CYC3; }

// Virtual channels 1..3 feed the swash mix of a helicopter with cyclic outputs.
bool feeds_swash(unsigned dest)
{
    if (Model.type != MODELTYPE_HELI || dest < VIRT1 || dest > VIRT1 + 2)
        return false;
    // One transmitted channel with a cyclic template is enough; the scan stops there.
    for (unsigned c = 0; c < num_channels(); c++)
        if (is_cyclic(Model.templates[c]))
            return true;
    return false;
}

// Gives null for a protocol number outside the table; the cast turns a negative number into a
// large one, so one comparison covers both ends.
const u8 *channel_order()
{
    return (unsigned)Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : nullptr;
}

// The range test has to come first, because virtual channels have no entry in Model.limits.
bool reversed(unsigned ch) { return ch < OUTPUT_CHANNEL_COUNT && (Model.limits[ch].flags & CH_REVERSE); }

void mixer_list_build();

// ---- the row widgets ----

void limits_cb(guiObject_t *, const void *data)
{
    PAGE_SaveCurrentPos();
    PAGE_PushByID(PAGEID_EDITLIMIT, (int)(uintptr_t)data);
}

void template_cb(guiObject_t *, const void *data)
{
    PAGE_SaveCurrentPos();
    MIXPAGE_EditChannel((unsigned)(uintptr_t)data);
}

// Stores the typed name only if the keyboard set its result to 1; with another result the old name
// stays. The list is rebuilt in both cases, since rename_cb removed its widgets.
void keyboard_done_cb(guiObject_t *, void *)
{
    mixer_page &s = mp();
    // A channel below VIRT1 wraps to a huge unsigned number, which the range test below rejects.
    const unsigned v = s.channel - VIRT1;
    if (s.keyboard_done == 1 && v < VIRTUAL_CHANNEL_COUNT) {
        // Clears the whole field first, so no letters of a longer old name remain behind the new
        // terminator.
        memset(Model.virtname[v], 0, sizeof(Model.virtname[v]));
        strlcpy(Model.virtname[v], s.virtname, sizeof(Model.virtname[v]));
    }
    PAGE_SetModal(0);
    // The key's release goes to the keyboard that took the press, not to the new list.
    mixer_list_build();
}

void rename_cb(guiObject_t *, const void *data)
{
    mixer_page &s = mp();
    const unsigned dest = (unsigned)(uintptr_t)data;
    if (dest < VIRT1 || dest >= NUM_DESTINATIONS)
        return;
    PAGE_SaveCurrentPos();
    s.channel = (u8)dest;
    // The zeroed buffer supplies the terminator that the fixed-length copy below does not add.
    memset(s.virtname, 0, sizeof(s.virtname));
    const char *name = Model.virtname[dest - VIRT1];
    if (name[0])
        memcpy(s.virtname, name, VIRTNAME_MAX);  // a file may leave the name unterminated
    else
        tfp_snprintf(s.virtname, sizeof(s.virtname), "Virt%d", (int)(dest - VIRT1 + 1));
    // Cleared before each use, because keyboard_done_cb decides by this flag and a result of an
    // earlier rename could still be in it.
    s.keyboard_done = 0;
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    GUI_CreateKeyboard(&gui().keyboard, KEYBOARD_ALPHA, s.virtname, VIRTNAME_MAX, keyboard_done_cb, &s.keyboard_done);
}

const char *template_name_cb(guiObject_t *, const void *data)
{
    return MIXER_TemplateName(MIXER_GetTemplate((unsigned)(uintptr_t)data));
}

const char *first_source_cb(guiObject_t *, const void *data)
{
    const unsigned dest = (unsigned)(uintptr_t)data;
    Mixer m;
    // Asks for one mixer only, which is the first of the destination. A fixed curve does not
    // depend on its input, so the source is left blank; the mask drops the flag bit stored above
    // the curve type.
    if (!MIXER_GetMixers(dest, &m, 1) || (m.curve.type & 0x7F) == CURVE_FIXED)
        return "";
    return INPUT_SourceName(mp().text, m.src);
}

// Builds one row. The name cell opens the limits for an output and the keyboard for a virtual
// channel, and is a plain label where the name is set by the swash mix; the template button exists
// in all three cases.
int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= (int)(sizeof(gui().row) / sizeof(gui().row[0])))
        return 0;
    mixer_list_row &row = gui().row[relrow];
    const unsigned dest = row_dest(absrow);
    void *data = (void *)(uintptr_t)dest;
    // The name column holds a nine-letter virtual channel name after the button's blank.
    if (dest < VIRT1)
        GUI_CreateButtonPlateText(&row.name.button, 0, (u16)y, 20, 2, &DEFAULT_FONT, MIXPAGE_ChanNameProtoCB, 0xFFFF,
                                  limits_cb, data);
    else if (feeds_swash(dest))
        GUI_CreateLabelBox(&row.name.label, 0, (u16)y, 20, 2, &DEFAULT_FONT, MIXPAGE_ChanNameProtoCB, nullptr, data);
    else
        GUI_CreateButtonPlateText(&row.name.button, 0, (u16)y, 20, 2, &DEFAULT_FONT, MIXPAGE_ChanNameProtoCB, 0xFFFF,
                                  rename_cb, data);
    GUI_CreateButtonPlateText(&row.tmpl, 20, (u16)y, 16, 2, &DEFAULT_FONT, template_name_cb, 0xFFFF, template_cb, data);
    GUI_CreateLabelBox(&row.src, 38, (u16)y, 20, 2, &DEFAULT_FONT, first_source_cb, nullptr, data);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= (int)(sizeof(gui().row) / sizeof(gui().row[0])))
        return nullptr;
    mixer_list_row &row = gui().row[relrow];
    // The name cell is a union, and this test reads the header that its button and label have in
    // common. A label is not selectable, so the selection moves on to the template button.
    if (col == 0 && GUI_IsSelectable(&row.name.button.header))
        return &row.name.button.header;
    return &row.tmpl.header;
}

// ---- reordering the channels ----

const char *reorder_name_cb(u8 entry)
{
    // Entries are destination + 1, and 0 is an empty place.
    if (entry == 0 || entry > NUM_DESTINATIONS)
        return "";
    return MIXPAGE_ChanNameProtoCB(nullptr, (const void *)(uintptr_t)(entry - 1));
}

void reorder_done_cb(u8 *list)
{
    reorder_refused = !MIXPAGE_ReorderChannels(list);
}

unsigned action_cb(u32 buttons, unsigned flags, void *data)
{
    if (buttons & CHAN_ButtonMask(BUT_RIGHT)) {
        // Starts the reorder on the hold itself. The release that follows is answered with 1
        // below, so it has no further effect here; a short press returns 0.
        if ((flags & BUTTON_LONGPRESS) && !(flags & BUTTON_RELEASE)) {
            PAGE_SaveCurrentPos();
            PAGE_ShowReorderList(mp().list, NUM_DESTINATIONS, 0, 0, reorder_name_cb, reorder_done_cb);
            return 1;
        }
        if ((flags & BUTTON_RELEASE) && (flags & BUTTON_HAD_LONGPRESS))
            return 1;
        return 0;
    }
    return PAGE_DefaultActionCB(buttons, flags, data);
}

void mixer_list_build()
{
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    PAGE_ShowHeader("Mixer    Reorder:Hold R+");
    // Row count and row_dest() must agree: 8 transmitted and 10 virtual channels make 18 rows, and
    // row 17 is destination 21.
    GUI_CreateScrollable(&gui().scrollable, 0, 2, 66, 24, 2, (u8)(num_channels() + VIRTUAL_CHANNEL_COUNT), row_cb,
                         getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui().scrollable, &list_pos);
    // A rebuild within the page (after the keyboard) restores the position itself.
    guiObject_t *obj = GUI_ShowScrollableRowOffset(&gui().scrollable, list_pos);
    if (obj && list_pos)
        GUI_SetSelected(obj);
}

}  // namespace

mixer_page &MIXPAGE_State() { return PAGE_State<mixer_page>(); }
mixer_page_obj &MIXPAGE_Objs() { return PAGE_Objs<mixer_page_obj>(); }

const char *MIXPAGE_ChanNameProtoCB(guiObject_t *, const void *data)
{
    const unsigned ch = (unsigned)(uintptr_t)data;
    char src_name[20];
    // The swash inputs come first because they have fixed names: destination 13 is "CYC-ELE",
    // whatever name the model stores for it.
    if (feeds_swash(ch)) {
        static const char *const axis[] = {"AIL", "ELE", "COL"};
        tfp_snprintf(name_text, sizeof(name_text), "%s-%s", "CYC", axis[ch - VIRT1]);
        return name_text;
    }
    const u8 *order = channel_order();
    // The first five channels also show what the protocol expects there: channel index 2, if
    // reversed, starts with "!3-". Without a protocol order they use the plain form below.
    if (ch < 5 && order) {
        tfp_snprintf(name_text, sizeof(name_text), "%s%d-%s", reversed(ch) ? "!" : "", (int)ch + 1,
                     INPUT_SourceNameAbbrevSwitch(src_name, order[ch]));
        return name_text;
    }
    // Outputs beyond the transmitted channels get no reverse mark, even if the flag is set in
    // their limit.
    const bool rev = ch < num_channels() && reversed(ch);
    tfp_snprintf(name_text, sizeof(name_text), "%s%s", rev ? "!" : "",
                 INPUT_SourceName(src_name, ch < NUM_DESTINATIONS ? ch + SRC_FIRST_CHANNEL : 0));
    return name_text;
}

// The bare source name, without reverse mark, channel number or swash name.
const char *MIXPAGE_ChannelNameCB(guiObject_t *, const void *data)
{
    const unsigned ch = (unsigned)(uintptr_t)data;
    return INPUT_SourceName(name_text, ch < NUM_DESTINATIONS ? ch + SRC_FIRST_CHANNEL : 0);
}

// Collects the mixers by new position, so the result is also grouped by destination. With list[0]
// = 3, the mixers of destination 2 are copied and now feed destination 0. A destination named
// twice has its mixers copied twice, which is how the total can outgrow the model; one that is not
// named loses its mixers.
int MIXPAGE_ReorderChannels(const u8 *list)
{
    // Built aside first, so that a refused order leaves the model as it was.
    Mixer mixers[MIXER_COUNT];
    unsigned n = 0;
    for (unsigned j = 0; j < NUM_DESTINATIONS; j++) {
        const u8 e = list[j];
        if (e == 0 || e > NUM_DESTINATIONS)
            continue;
        for (const Mixer &m : Model.mixers) {
            if (!SRC_NUM(m.src) || m.dest != e - 1)
                continue;
            // Tested before the write, so a result of exactly MIXER_COUNT mixers is still
            // accepted.
            if (n == MIXER_COUNT) {
                tfp_printf("Reorder needs more than %d mixers\n", MIXER_COUNT);
                return 0;
            }
            mixers[n] = m;
            mixers[n].dest = (u8)j;
            n++;
        }
    }
    Limit limits[OUTPUT_CHANNEL_COUNT];
    u8 templates[NUM_DESTINATIONS];
    for (unsigned j = 0; j < NUM_DESTINATIONS; j++) {
        const u8 e = list[j];
        const bool known = e != 0 && e <= NUM_DESTINATIONS;
        templates[j] = known ? Model.templates[e - 1] : (u8)MIXERTEMPLATE_NONE;
        if (j >= OUTPUT_CHANNEL_COUNT)
            continue;
        // Only outputs own a limit. If a virtual channel (entry 13, destination 12) or an empty
        // entry lands on an output, that output starts with default limits.
        if (known && e - 1 < OUTPUT_CHANNEL_COUNT) {
            limits[j] = Model.limits[e - 1];
        } else {
            memset(&limits[j], 0, sizeof(limits[j]));
            MIXER_SetDefaultLimit(&limits[j]);
        }
    }
    memcpy(Model.mixers, mixers, sizeof(Mixer) * n);
    // Clears what is left of the old table; an entry with source 0 counts as unused.
    memset(&Model.mixers[n], 0, sizeof(Mixer) * (MIXER_COUNT - n));
    memcpy(Model.limits, limits, sizeof(limits));
    memcpy(Model.templates, templates, sizeof(templates));
    // Comes last, when mixers, limits and templates already agree with the new order.
    MIXER_SetMixers(nullptr, 0);
    return 1;
}

void MIXPAGE_EditChannel(unsigned ch)
{
    mixer_page &s = mp();
    if (ch >= NUM_DESTINATIONS)
        return;
    s.channel = (u8)ch;
    s.cur_template = MIXER_GetTemplate(ch);
    // Virtual channels have no limit, so the pointer is null for them.
    s.limit = ch < OUTPUT_CHANNEL_COUNT ? MIXER_GetLimit(ch) : nullptr;
    for (Mixer &m : s.mixer) {
        memset(&m, 0, sizeof(m));
        MIXER_InitMixer(&m, ch);
        // Unused entries keep the defaults but no source, which marks them as empty; the stored
        // mixers are then read over the first ones.
        m.src = 0;
    }
    unsigned count = MIXER_GetMixers(ch, s.mixer, MIXPAGE_WORK_MIXERS);
    // A complex destination always shows at least one mixer, even before any is stored.
    s.num_complex_mixers = (u8)(s.cur_template != MIXERTEMPLATE_NONE && count ? count : 1);
    s.num_mixers = 0;
    // Both rates start as linked, and a bit is cleared when the stored curve differs from the high
    // rate's. If only the mid rate differs, 3 becomes 2: the low rate stays linked.
    s.link_curves = 3;
    if (s.cur_template == MIXERTEMPLATE_EXPO_DR && count > 1) {
        if (memcmp(&s.mixer[1].curve, &s.mixer[0].curve, sizeof(Curve)) != 0)
            s.link_curves &= (u8)~1;
        if (count > 2 && memcmp(&s.mixer[2].curve, &s.mixer[0].curve, sizeof(Curve)) != 0)
            s.link_curves &= (u8)~2;
    }
    s.cur_mixer = &s.mixer[0];
    s.graph_mixer = 0;
    memset(s.raw, 0, sizeof(s.raw));
    // The setup page keeps its selection outside the state record, so it must be reset for the new
    // destination before that page opens.
    MIXPAGE_ResetPosition();
    PAGE_PushByID(PAGEID_MIXTEMPL, 0);
}

void PAGE_MixerInit(int)
{
    // Wipes the working copy and the pointers into it, so it has to happen before the list is
    // built.
    memset(&mp(), 0, sizeof(mixer_page));
    mixer_list_build();
    if (reorder_refused) {
        // Cleared at once, so one refusal is reported once, on top of the finished list.
        reorder_refused = false;
        tfp_snprintf(tempstring, TEMPSTRING_LEN, "Too many mixers:\nthe new order needs\nmore than %d", MIXER_COUNT);
        PAGE_ShowWarning(nullptr, tempstring);
    }
}
