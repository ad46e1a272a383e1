// The model file: reading a model, a template or a layout into the Model record, and
// writing the record back in words, leaving out everything that still has its default.
#include "config/model.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "config/ini.h"
#include "config/language.h"
#include "config/records.h"
#include "config/safe_file.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "protocol/interface.h"
#include "remap_channels.h"
#include "telemetry.h"
#include "timer.h"

// Page titles name the quick pages; the page framework provides them.
const char *PAGE_GetName(int i) __attribute__((weak));
// Both page functions are weak symbols, so their addresses are null when nothing in the program
// defines them. page_count() and page_name() test the address before the call.
int PAGE_GetNumPages() __attribute__((weak));

namespace {

// The position of a word is the ModelType value stored in the record, and MODEL_ICONS follows the
// same order. A new type has to be added to both lists at the same index.
const char *const MODEL_TYPE_VAL[] = {"heli", "plane", "multi"};
const char *const MODEL_ICONS[] = {"modelico/heli.pbm", "modelico/plane.pbm", "modelico/multi.pbm"};
// Indexed by the mux code that sits in the MIXER_MUX_MASK bits of Mixer::flags. The reader stores
// the index and the writer looks the word up again, so reordering the words changes the meaning of
// saved models.
const char *const MUX_VAL[MUX_LAST] = {"replace", "multiply", "add", "max", "min", "delay"};
// Indexed by the curve type without its CURVE_SMOOTHING flag; the flag has a key of its own,
// "smooth".
const char *const CURVE_VAL[] = {"none",   "fixed",  "min/max", "zero/max", "greater-than-0",
                                 "less-than-0", "absval", "expo", "deadband", "3point",
                                 "5point", "7point", "9point", "11point", "13point"};
const char *const TEMPLATE_VAL[] = {"none", "simple", "expo_dr", "complex", "cyclic1", "cyclic2", "cyclic3"};
const char *const TIMER_VAL[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent"};
// Indexed by the top two bits of Model.num_ppmin. Four words cover every value those bits can
// have.
const char *const PPMIN_VAL[] = {"none", "channel", "stick", "extend"};
const char *const SAFETY_VAL[SAFE_COUNT] = {"none", "min", "zero", "max"};
const char *const ELEM_NAMES[ELEM_LAST] = {"Small-box", "Big-box", "Toggle", "Bargraph", "V-trim",
                                           "H-trim",    "Model",   "Battery", "TxPower"};

constexpr unsigned N_CURVES = sizeof(CURVE_VAL) / sizeof(CURVE_VAL[0]);
constexpr unsigned N_TEMPLATES = sizeof(TEMPLATE_VAL) / sizeof(TEMPLATE_VAL[0]);
constexpr unsigned N_MODEL_TYPES = sizeof(MODEL_TYPE_VAL) / sizeof(MODEL_TYPE_VAL[0]);
constexpr unsigned NAME_MAX_CHARS = 22;
constexpr unsigned VIRTNAME_MAX_CHARS = 9;
// Source number of the last virtual channel. Together with SRC_FIRST_CHANNEL it bounds the sources
// that can be a mixer destination, a bar or a channel box.
constexpr unsigned LAST_VIRT_SRC = SRC_FIRST_VIRTUAL + VIRTUAL_CHANNEL_COUNT - 1;
// Box numbers share one byte: 0 is no source, timers start at 1, telemetry value n is n + 4, and
// channels start at 63.
constexpr unsigned BOX_TELEM_FIRST = 5;
constexpr unsigned BOX_CHANNEL_FIRST = 63;
constexpr unsigned BOX_SOURCE_OFFSET = 40;  // box source = source number + 40 for channels
// Upper limit that coord() puts on element positions before they are packed with ELEM_SET.
constexpr unsigned MAX_COORD = 511;

// Checksum of the record as CONFIG_ReadModel left it; CONFIG_IsModelChanged compares the present
// record with it.
u32 stored_crc;
// False from the start of a read until its checksum has been taken, so that a half-filled record
// does not count as changed.
bool crc_valid;
// Set by the "automap" key. The remapping itself waits until the whole file has been parsed,
// because it needs the final protocol and mixers.
u8 auto_map;
// The mixer that the last "src" key took; later keys of any section apply to it.
int last_mixer;

// ---- value helpers --------------------------------------------------------------------

// atoi semantics without its undefined overflow.
long long num(const char *value) { return strtoll(value, nullptr, 10); }

// The numeric converters below saturate through this instead of wrapping: as_u8 turns "300" into
// 255 and "-5" into 0, where a plain cast would give 44 and 251. Text without a leading number
// converts to 0.
long long clamp(long long v, long long lo, long long hi) { return v < lo ? lo : v > hi ? hi : v; }
u8 as_u8(const char *value) { return (u8)clamp(num(value), 0, UINT8_MAX); }
s8 as_s8(const char *value) { return (s8)clamp(num(value), INT8_MIN, INT8_MAX); }
u16 as_u16(const char *value) { return (u16)clamp(num(value), 0, UINT16_MAX); }
s16 as_s16(const char *value) { return (s16)clamp(num(value), INT16_MIN, INT16_MAX); }
s32 as_s32(const char *value) { return (s32)clamp(num(value), INT32_MIN, INT32_MAX); }
// u32 fields are written as signed numbers; both spellings give the same bits back.
u32 as_u32(const char *value) { return (u32)(unsigned long long)num(value); }
// A signed byte kept in the file as its unsigned value ("252" for -4); both spellings read back.
s8 as_byte(const char *value) { return (s8)(u8)clamp(num(value), INT8_MIN, UINT8_MAX); }

// Index of value in a keyword list (case does not matter), -1 when absent.
int keyword(const char *value, const char *const *list, unsigned count)
{
    // Lists declared with a fixed size hold null pointers where they have fewer words than
    // entries, hence the null test before the comparison.
    for (unsigned i = 0; i < count; i++)
        if (list[i] && strcasecmp(value, list[i]) == 0)
            return (int)i;
    return -1;
}

bool section_is(const char *section, const char *name) { return strcasecmp(section, name) == 0; }

// "channel12" with prefix "channel": true, *n = 12 (0 when no number follows).
bool numbered_section(const char *section, const char *prefix, int *n)
{
    // Only the prefix is compared, and whatever follows goes through num(). "mixer" gives 0 and
    // "channel-3" gives -3, so callers that use the number as an index must reject values below 1.
    const size_t len = strlen(prefix);
    if (strncasecmp(section, prefix, len) != 0)
        return false;
    *n = (int)clamp(num(section + len), INT_MIN, INT_MAX);
    return true;
}

bool key_is(const char *name, const char *key) { return strcasecmp(name, key) == 0; }

// Comma-separated integers into out[0..max-1]; a '-' anywhere negates, values are clamped
// to -127..127, reading stops at the first character that is none of digit, '-' and ','.
int parse_int_list(const char *value, s8 *out, int max)
{
    // "10,-20,300" gives 10, -20 and 127. An empty item before a comma counts as 0, so "5,,7"
    // gives 5, 0, 7, while "5," gives just the 5. Entries of out past the returned count keep
    // their old values.
    int count = 0;
    long acc = 0;
    bool neg = false;
    bool digits = false;
    for (const char *p = value; count < max; p++) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            acc = acc * 10 + (c - '0');
            // Capping at 1000 keeps a long run of digits from overflowing acc; the result is the
            // same, since the value is clamped to 127 later anyway.
            if (acc > 1000)
                acc = 1000;
            digits = true;
            continue;
        }
        if (c == '-') {
            neg = true;
            continue;
        }
        // A comma closes an item even when it has no digits. Any other character, the terminator
        // included, closes an item only if digits were seen, and then the check below ends the
        // loop.
        if (c == ',' || digits) {
            const long v = neg ? -acc : acc;
            out[count++] = (s8)clamp(v, -127, 127);
        }
        if (c != ',')
            break;
        acc = 0;
        neg = false;
        digits = false;
    }
    return count;
}

const char *source_name(char *str, unsigned src) { return INPUT_SourceNameReal(str, src); }

// The source whose abbreviated (switch without position) name is value, as the first
// position of its switch; -1 when none matches.
int abbrev_switch(const char *value)
{
    char buf[20];
    for (unsigned i = 0; i <= SRC_LAST; i++)
        if (mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(buf, i), value) == 0)
            return (int)i;
    return -1;
}

// Returns the button index, or -1 for an unknown name. trim_key stores 0 in that case, which
// write_trims treats as no button.
int button_from_name(const char *value)
{
    for (unsigned b = 0; b < BUT_LAST; b++)
        if (strcasecmp(INPUT_ButtonName(b), value) == 0)
            return (int)b;
    return -1;
}

// ---- layout -----------------------------------------------------------------------------

int page_count() { return PAGE_GetNumPages ? PAGE_GetNumPages() : 0; }
// Never returns null: without a page framework, or for a page without a name, the result is an
// empty string.
const char *page_name(int i)
{
    const char *name = PAGE_GetName ? PAGE_GetName(i) : nullptr;
    return name ? name : "";
}

int page_from_name(const char *value)
{
    const int n = page_count();
    for (int i = 0; i < n; i++) {
        const char *name = page_name(i);
        // Pages without a name are skipped, otherwise an empty value in the file would select the
        // first of them.
        if (name[0] && mapstrcasecmp(name, value) == 0)
            return i;
    }
    return -1;
}

int telemetry_from_name(const char *value)
{
    // Telemetry numbers start at 1, which leaves 0 free to mean not found. The short names are
    // built one after the other in buf and compared with the value.
    char buf[TELEM_STR_LEN];
    const int n = TELEMETRY_GetNumTelemSrc();
    for (int i = 1; i <= n; i++)
        if (mapstrcasecmp(TELEMETRY_ShortName(buf, i), value) == 0)
            return i;
    return 0;
}

// Turns a source name into the box number, trying timers first, then telemetry, then channels.
// box_source_name is the inverse, and both must use the same ranges. The result is 0 when nothing
// matches.
u8 box_source_from_name(const char *name)
{
    char buf[20];
    for (unsigned i = 1; i <= TIMER_COUNT; i++) {
        tfp_snprintf(buf, sizeof(buf), "Timer%u", i);
        if (mapstrcasecmp(buf, name) == 0)
            return (u8)i;
    }
    const int telem = telemetry_from_name(name);
    // Telemetry value 3 becomes box number 3 + 5 - 1 = 7. Value 58 is the last that fits, as 62;
    // value 59 would give 63, which already means the first channel.
    if (telem > 0 && telem + BOX_TELEM_FIRST - 1 < BOX_CHANNEL_FIRST)
        return (u8)(telem + BOX_TELEM_FIRST - 1);
    // Only channels and virtual channels have box numbers (63..84); any other source
    // would land on a telemetry number or beyond the range.
    u8 src;
    // Source 23 becomes box number 63. box_source_name subtracts the same 40 to get the source
    // back.
    if (INPUT_ParseSource(name, &src) && src >= SRC_FIRST_CHANNEL && src <= LAST_VIRT_SRC)
        return (u8)(src + BOX_SOURCE_OFFSET);
    return 0;
}

// The returned pointer is not necessarily str: for source 0 it is a constant and str stays
// untouched. Callers must therefore use the result and not the buffer.
const char *box_source_name(char *str, u8 src)
{
    if (src == 0)
        return "None";
    if (src <= TIMER_COUNT) {
        tfp_sprintf(str, "Timer%d", src);
        return str;
    }
    // Undoes the telemetry offset: box number 7 is telemetry value 7 - 4 = 3.
    if (src < BOX_CHANNEL_FIRST)
        return TELEMETRY_ShortName(str, src - (BOX_TELEM_FIRST - 1));
    return source_name(str, src - BOX_SOURCE_OFFSET);
}

// A layout value split into its leading integers and the remaining text. The name points into the
// string that was parsed and owns nothing, so it is valid only as long as that string.
struct LayoutValue {
    int ints[5];
    int count;
    const char *name;  // empty when the value holds integers only
};

// Works on a length because the item is followed by a comma and not by a terminator. An optional
// sign needs at least one digit after it; an empty item is not an integer.
bool is_integer(const char *s, size_t len)
{
    size_t i = 0;
    if (i < len && (s[i] == '-' || s[i] == '+'))
        i++;
    if (i == len)
        return false;
    for (; i < len; i++)
        if (!isdigit((unsigned char)s[i]))
            return false;
    return true;
}

// "10,20,Timer1" gives the integers 10 and 20 and the name "Timer1"; "5,7" gives two integers and
// an empty name. Parsing stops at the first item that is not an integer or after five integers,
// and the rest, commas included, becomes the name.
void parse_layout_value(const char *value, LayoutValue *lv)
{
    lv->count = 0;
    lv->name = "";
    const char *p = value;
    while (*p && lv->count < 5) {
        const char *comma = strchr(p, ',');
        const size_t len = comma ? (size_t)(comma - p) : strlen(p);
        if (!is_integer(p, len))
            break;
        // num() stops at the comma by itself, so the item does not have to be copied out first.
        lv->ints[lv->count++] = (int)clamp(num(p), INT_MIN, INT_MAX);
        // The last item was an integer: moving p to the terminator makes the name empty instead of
        // repeating the number.
        if (!comma) {
            p += len;
            break;
        }
        p = comma + 1;
    }
    lv->name = p;
}

unsigned coord(int v) { return (unsigned)clamp(v, 0, MAX_COORD); }

// Elements are taken from the front, so used entries stay contiguous while a layout is read.
// write_layout depends on this, as it stops at the first unused entry.
struct elem *free_element()
{
    for (auto &e : Model.pagecfg2.elem)
        if (!ELEM_USED(e))
            return &e;
    return nullptr;
}

// Shared by model files and separate layout files. Lines it cannot use are reported or skipped,
// yet it returns 1 for them, so an unsuitable element does not make the whole file count as
// failed.
int layout_handler(const char *section, const char *name, const char *value)
{
    if (strncasecmp(name, "quickpage", 9) == 0 && isdigit((unsigned char)name[9])) {
        const int idx = name[9] - '0';
        // The character after the digit must end the key, otherwise "quickpage12" would be taken
        // as quick page 1.
        if (idx < 1 || idx > QUICKPAGE_COUNT || name[10] != '\0') {
            tfp_printf("%s: Only %d quickpages are supported\n", section, QUICKPAGE_COUNT);
            return 1;
        }
        const int page = page_from_name(value);
        if (page < 0) {
            tfp_printf("%s: Unknown page '%s' for quickpage%d\n", section, value, idx);
            return 1;
        }
        // Quick pages are numbered from 1 in the file and from 0 in the record: "quickpage2" fills
        // quickpage[1]. The stored value is a page index, so it depends on the order of the page
        // list; the file keeps the name instead.
        Model.pagecfg2.quickpage[idx - 1] = (u8)page;
        return 1;
    }
    // Sections for other screen sizes share the "gui-" prefix and arrive here as well. Their
    // elements are passed over without a message.
    if (!section_is(section, "gui-66x26"))
        return 1;

    int type = -1;
    for (unsigned t = 0; t < ELEM_LAST; t++)
        if (mapstrcasecmp(ELEM_NAMES[t], name) == 0)
            type = (int)t;
    // A key that names no element type is ignored without marking the line as failed.
    if (type < 0)
        return 1;

    LayoutValue lv;
    parse_layout_value(value, &lv);
    // Every element type needs at least x and y; the further items depend on the type.
    if (lv.count < 2) {
        tfp_printf("Could not parse coordinates from %s=%s\n", name, value);
        return 1;
    }
    const bool has_name = lv.name[0] != '\0';
    u8 src = 0;
    u8 extra[3] = {0, 0, 0};
    // Each case checks the shape of its value and works out src before an element is claimed. A
    // source name that cannot be resolved leaves src at 0, and the element is still placed.
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        if (lv.count != 2 || !has_name)
            return 1;
        src = box_source_from_name(lv.name);
        break;
    // A toggle has five integers and a switch name: x, y, and three numbers for extra, one per
    // switch position, each limited to a byte. src becomes the first position of the switch.
    case ELEM_TOGGLE: {
        if (lv.count != 5 || !has_name)
            return 1;
        for (int i = 0; i < 3; i++)
            extra[i] = (u8)clamp(lv.ints[2 + i], 0, UINT8_MAX);
        const int sw = abbrev_switch(lv.name);
        src = sw < 0 ? 0 : (u8)sw;
        break;
    }
    // Bars count channels from 1, so the first output channel is stored as 1 and 0 is left for no
    // channel. write_layout adds SRC_FIRST_CHANNEL - 1 to return to the source number.
    case ELEM_BAR: {
        if (lv.count != 2 || !has_name)
            return 1;
        u8 s;
        if (INPUT_ParseSource(lv.name, &s) && s >= SRC_FIRST_CHANNEL && s <= LAST_VIRT_SRC)
            src = (u8)(s - (SRC_FIRST_CHANNEL - 1));
        break;
    }
    // The third integer is the trim number. When it is absent or out of range the element is kept
    // with trim 0.
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        // A trim number beyond the model's trims would index past them.
        if (lv.count > 2 && lv.ints[2] >= 0 && lv.ints[2] <= TRIM_COUNT)
            src = (u8)lv.ints[2];
        break;
    default:
        if (lv.count > 2)
            src = (u8)clamp(lv.ints[2], 0, UINT8_MAX);
        break;
    }
    // The entry is looked up only after the line has passed its checks, so a rejected line does
    // not use up an element.
    struct elem *e = free_element();
    if (!e) {
        tfp_printf("No free element available (max = %d)\n", LAYOUT_ELEMENT_COUNT);
        return 1;
    }
    ELEM_SET(*e, coord(lv.ints[0]), coord(lv.ints[1]), (unsigned)type);
    e->src = src;
    // extra is zero for everything but toggles; copying it in each case clears what an earlier use
    // of the entry may have left there.
    memcpy(e->extra, extra, sizeof(extra));
    return 1;
}

// Adapts layout_handler to the ini_handler signature for stand-alone layout files; the user
// pointer is not needed because the target is the global Model.
int layout_ini_handler(void *, const char *section, const char *name, const char *value)
{
    return layout_handler(section, name, value);
}

// ---- the model handler ----------------------------------------------------------------

struct Mixer *take_mixer(const char *section)
{
    // A slot is free when its source number is 0, so the first such slot is taken and mixers end
    // up in file order.
    for (int i = 0; i < MIXER_COUNT; i++) {
        struct Mixer *m = &Model.mixers[i];
        if (SRC_NUM(m->src) == 0) {
            // A slot freed earlier in this file may hold keys of its old section.
            memset(m, 0, sizeof(*m));
            // Scalar 100 and trim applied are the defaults of a mixer. write_mixers leaves out
            // exactly these values, so the two places must be changed together.
            m->scalar = 100;
            m->flags = MIXER_APPLY_TRIM;
            // From here on mixer_key directs its other keys to this slot.
            last_mixer = i;
            return m;
        }
    }
    tfp_printf("%s: Only %d mixers are supported\n", section, MIXER_COUNT);
    return nullptr;
}

// The section number plays no part here: the "src" key starts a new mixer and the keys after it
// fill that mixer in. In a file "src" therefore has to come first in its section, as write_mixers
// puts it.
int mixer_key(const char *section, const char *name, const char *value)
{
    if (key_is(name, "src")) {
        u8 src;
        if (!INPUT_ParseSource(value, &src) || SRC_NUM(src) == 0) {
            tfp_printf("%s: Could not parse Source %s\n", section, value);
            return 0;
        }
        struct Mixer *m = take_mixer(section);
        if (m)
            m->src = src;
        return 1;
    }
    // No mixer has been started in this file yet, so there is nothing the key could apply to; it
    // is accepted and dropped.
    if (last_mixer < 0)
        return 1;
    struct Mixer *m = &Model.mixers[last_mixer];
    if (key_is(name, "dest")) {
        u8 src;
        // The destination is stored counting from 0 at the first output channel, with the virtual
        // channels following the outputs. Anything else cannot be a destination, and clearing src
        // gives the slot back to take_mixer.
        if (INPUT_ParseSource(value, &src) && src >= SRC_FIRST_CHANNEL && src <= LAST_VIRT_SRC)
            m->dest = (u8)(src - SRC_FIRST_CHANNEL);
        else
            m->src = 0;
        return 1;
    }
    if (key_is(name, "switch")) {
        m->sw = INPUT_GetSource(section, value);
        return 1;
    }
    if (key_is(name, "scalar")) {
        m->scalar = as_s8(value);
        return 1;
    }
    if (key_is(name, "offset")) {
        m->offset = as_s8(value);
        return 1;
    }
    if (key_is(name, "usetrim")) {
        if (num(value))
            m->flags |= MIXER_APPLY_TRIM;
        else
            m->flags &= (u8)~MIXER_APPLY_TRIM;
        return 1;
    }
    if (key_is(name, "muxtype")) {
        const int mux = keyword(value, MUX_VAL, MUX_LAST);
        if (mux < 0)
            tfp_printf("%s: Unknown Mux type: %s\n", section, value);
        else
            m->flags = (u8)((m->flags & ~MIXER_MUX_MASK) | mux);
        // Only the mux bits are replaced; the trim flag shares the byte and must survive whichever
        // of the two keys comes first.
        return 1;
    }
    if (key_is(name, "curvetype")) {
        const int type = keyword(value, CURVE_VAL, N_CURVES);
        if (type < 0)
            tfp_printf("%s: Unknown Curve type: %s\n", section, value);
        else
            m->curve.type = (CurveType)((m->curve.type & CURVE_SMOOTHING) | (u32)type);
        // The smoothing flag is kept, so "smooth" and "curvetype" may appear in either order.
        return 1;
    }
    if (key_is(name, "points")) {
        // A list shorter than the curve leaves the remaining points at the 0 that take_mixer gave
        // them.
        parse_int_list(value, m->curve.points, CURVE_MAX_POINTS);
        return 1;
    }
    if (key_is(name, "smooth")) {
        if (num(value))
            m->curve.type = (CurveType)(m->curve.type | CURVE_SMOOTHING);
        else
            m->curve.type = (CurveType)(m->curve.type & ~CURVE_SMOOTHING);
        return 1;
    }
    tfp_printf("%s: Couldn't parse key: %s\n", section, name);
    return 0;
}

// Returns the template index, or -1 after reporting an unknown word; the callers then leave the
// stored template as it is.
int template_keyword(const char *section, const char *value)
{
    const int t = keyword(value, TEMPLATE_VAL, N_TEMPLATES);
    if (t < 0)
        tfp_printf("%s: Unknown template: %s\n", section, value);
    return t;
}

// n is the 1-based number from the section name. A missing number marks the line as failed, while
// a number above the supported count is reported but accepted, so a model with more channels can
// still be read.
int channel_key(const char *section, int n, const char *name, const char *value)
{
    if (n <= 0) {
        tfp_printf("Unknown Channel: %s\n", section);
        return 0;
    }
    if (n > OUTPUT_CHANNEL_COUNT) {
        tfp_printf("%s: Only %d channels are supported\n", section, OUTPUT_CHANNEL_COUNT);
        return 1;
    }
    struct Limit *lim = &Model.limits[n - 1];
    if (key_is(name, "reverse")) {
        if (num(value))
            lim->flags |= CH_REVERSE;
        else
            lim->flags &= (u8)~CH_REVERSE;
        return 1;
    }
    if (key_is(name, "failsafe")) {
        // "off" clears just the enable flag and leaves the stored position alone. Any other value
        // both sets the position and enables it, so "failsafe=0" is an active failsafe at 0.
        if (strcasecmp(value, "off") == 0) {
            lim->flags &= (u8)~CH_FAILSAFE_EN;
        } else {
            lim->failsafe = as_s8(value);
            lim->flags |= CH_FAILSAFE_EN;
        }
        return 1;
    }
    if (key_is(name, "safetysw")) {
        lim->safetysw = INPUT_GetSource(section, value);
        return 1;
    }
    if (key_is(name, "safetyval")) {
        lim->safetyval = as_s16(value);
        return 1;
    }
    if (key_is(name, "max")) {
        lim->max = as_u8(value);
        return 1;
    }
    if (key_is(name, "min")) {
        // The file has the lower limit as a negative number and the record keeps its size: "-150"
        // is stored as 150. A positive number would be a negative size and becomes 0.
        lim->min = (u8)clamp(-num(value), 0, UINT8_MAX);
        return 1;
    }
    if (key_is(name, "speed")) {
        lim->speed = as_u8(value);
        return 1;
    }
    if (key_is(name, "scalar")) {
        lim->servoscale = as_u8(value);
        return 1;
    }
    // key_is compares whole names, so this key is not caught by the "scalar" test before it. It
    // sets the separate scale servoscale_neg.
    if (key_is(name, "scalar-")) {
        lim->servoscale_neg = as_u8(value);
        return 1;
    }
    if (key_is(name, "subtrim")) {
        lim->subtrim = as_s16(value);
        return 1;
    }
    if (key_is(name, "template")) {
        const int t = template_keyword(section, value);
        if (t >= 0)
            Model.templates[n - 1] = (u8)t;
        return 1;
    }
    tfp_printf("%s: Unknown key: %s\n", section, name);
    return 0;
}

int virtchan_key(const char *section, int n, const char *name, const char *value)
{
    if (n <= 0) {
        tfp_printf("Unknown Virtual Channel: %s\n", section);
        return 0;
    }
    if (n > VIRTUAL_CHANNEL_COUNT) {
        tfp_printf("%s: Only %d virtual channels are supported\n", section, VIRTUAL_CHANNEL_COUNT);
        return 1;
    }
    if (key_is(name, "template")) {
        const int t = template_keyword(section, value);
        // Templates of the virtual channels follow those of the outputs in the same array: virtual
        // channel 1 uses index OUTPUT_CHANNEL_COUNT.
        if (t >= 0)
            Model.templates[OUTPUT_CHANNEL_COUNT + n - 1] = (u8)t;
        return 1;
    }
    if (key_is(name, "name")) {
        char *dest = Model.virtname[n - 1];
        // Names longer than 9 characters are cut, and the result is always terminated.
        strlcpy(dest, value, VIRTNAME_MAX_CHARS + 1);
        return 1;
    }
    tfp_printf("%s: Unknown key: %s\n", section, name);
    return 0;
}

// Handles one key of a "trimN" section with N counted from 1. Numbers outside the range are
// treated as in channel_key.
int trim_key(const char *section, int n, const char *name, const char *value)
{
    if (n <= 0) {
        tfp_printf("Unknown Trim: %s\n", section);
        return 0;
    }
    if (n > TRIM_COUNT) {
        tfp_printf("%s: Only %d trims are supported\n", section, TRIM_COUNT);
        return 1;
    }
    struct Trim *trim = &Model.trims[n - 1];
    if (key_is(name, "src")) {
        trim->src = INPUT_GetSource(section, value);
        return 1;
    }
    // Both button keys share the lookup and differ only in the field that receives the result. An
    // unknown name is reported and stored as 0, which means no button.
    if (key_is(name, "pos") || key_is(name, "neg")) {
        const int b = button_from_name(value);
        if (b < 0)
            tfp_printf("%s: Could not parse Button %s\n", section, value);
        (key_is(name, "pos") ? trim->pos : trim->neg) = (u8)(b < 0 ? 0 : b);
        return 1;
    }
    if (key_is(name, "step")) {
        // The trim editor offers 1..193; the mixer knows no other step codes.
        const long long step = num(value);
        if (step < 1 || step > 193)
            return 0;
        trim->step = (u8)step;
        return 1;
    }
    if (key_is(name, "switch")) {
        // The file names the switch without a position, and the record keeps its first position.
        // An unknown name leaves the setting unchanged.
        const int sw = abbrev_switch(value);
        if (sw >= 0)
            trim->sw = (u8)sw;
        return 1;
    }
    if (key_is(name, "value")) {
        // Up to three comma-separated values are taken; with fewer, the others keep what they had.
        parse_int_list(value, trim->value, 3);
        return 1;
    }
    tfp_printf("%s: Unknown trim setting: %s\n", section, name);
    return 0;
}

// Returns -1 when the key is not one of the section's, so the caller goes on.
int swash_key(const char *section, const char *name, const char *value)
{
    if (key_is(name, "type")) {
        int type = -1;
        // The words come from MIXER_SwashType, the function write_swash uses too, so reader and
        // writer cannot drift apart.
        for (unsigned t = 0; t < SWASH_TYPE_LAST; t++)
            if (strcasecmp(MIXER_SwashType(t), value) == 0)
                type = (int)t;
        if (type < 0)
            tfp_printf("%s: Unknown swash_type: %s\n", section, value);
        else
            Model.swash_type = (SwashType)type;
        return 1;
    }
    static const char *const inv_keys[3] = {"ele_inv", "ail_inv", "col_inv"};
    // The position in the list is the bit number: ele_inv is 1, ail_inv is 2 and col_inv is 4. A
    // value of 0 does not clear a bit; it leaves the bit as it was.
    for (unsigned i = 0; i < 3; i++) {
        if (key_is(name, inv_keys[i])) {
            if (num(value))
                Model.swash_invert |= (u8)(1 << i);
            return 1;
        }
    }
    // The order here is ail, ele, col, unlike the inversion bits, which start with ele. It has to
    // match the indexes write_swash uses for swashmix.
    static const char *const mix_keys[3] = {"ail_mix", "ele_mix", "col_mix"};
    for (unsigned i = 0; i < 3; i++) {
        if (key_is(name, mix_keys[i])) {
            Model.swashmix[i] = as_u8(value);
            return 1;
        }
    }
    return -1;
}

int timer_key(const char *section, int n, const char *name, const char *value)
{
    if (n <= 0) {
        tfp_printf("Unknown Timer: %s\n", section);
        return 0;
    }
    if (n > TIMER_COUNT) {
        tfp_printf("%s: Only %d timers are supported\n", section, TIMER_COUNT);
        return 1;
    }
    struct Timer *t = &Model.timer[n - 1];
    if (key_is(name, "type")) {
        const int type = keyword(value, TIMER_VAL, TIMER_LAST);
        if (type < 0)
            tfp_printf("%s: Unknown timer type: %s\n", section, value);
        else
            t->type = (TimerType)type;
        return 1;
    }
    if (key_is(name, "src")) {
        t->src = INPUT_GetSource(section, value);
        return 1;
    }
    if (key_is(name, "resetsrc")) {
        t->resetsrc = INPUT_GetSource(section, value);
        return 1;
    }
    if (key_is(name, "time")) {
        t->timer = as_u16(value);
        return 1;
    }
    if (key_is(name, "val")) {
        // write_timers prints this value as a signed number, so one above 2147483647 appears
        // negative in the file; as_u32 gives the same bits back.
        t->val = as_u32(value);
        return 1;
    }
    return -1;
}

int telemalarm_key(const char *section, int n, const char *name, const char *value)
{
    if (n <= 0) {
        tfp_printf("Unknown Telem-alarm: %s\n", section);
        return 0;
    }
    if (n > TELEM_ALARM_COUNT) {
        tfp_printf("%s: Only %d telemetry alarms are supported\n", section, TELEM_ALARM_COUNT);
        return 1;
    }
    if (key_is(name, "source")) {
        // Alarms refer to telemetry values by number, counted from 1. 0 marks an unused alarm in
        // the record, which is why an unknown name is refused here instead of being stored.
        const int id = telemetry_from_name(value);
        if (id <= 0) {
            tfp_printf("%s: Unknown telemetry src: %s\n", section, value);
            return 0;
        }
        Model.telem_alarm[n - 1] = (u8)id;
        return 1;
    }
    if (key_is(name, "above")) {
        // One bit for each alarm: alarm 3 uses bit 2, which has the value 4.
        if (num(value))
            Model.telem_flags |= (u8)(1 << (n - 1));
        else
            Model.telem_flags &= (u8) ~(1 << (n - 1));
        return 1;
    }
    if (key_is(name, "value")) {
        Model.telem_alarm_val[n - 1] = as_s32(value);
        return 1;
    }
    return -1;
}

// In this section the key is itself a source name and the value is the rule. "auto" is no real
// source and uses entry 0 of the table. Returns -1 when either side is unknown.
int safety_key(const char *name, const char *value)
{
    u8 src = 0;
    // An inverted source carries an extra flag bit in its number, so it cannot serve as a plain
    // index into the safety table.
    if (strcasecmp(name, "auto") != 0 && (!INPUT_ParseSource(name, &src) || (src & SRC_INVERT)))
        return -1;
    const int rule = keyword(value, SAFETY_VAL, SAFE_COUNT);
    if (rule < 0)
        return -1;
    Model.safety[src] = (u8)rule;
    return 1;
}

// num_ppmin holds two settings in one byte: the mode in the top two bits and the channel count in
// the low six. Mode "stick" (index 2) with 8 channels is 0x80 + 0x08 = 0x88. Each of the two keys
// must leave the other's bits alone.
int ppm_key(const char *section, const char *name, const char *value)
{
    if (key_is(name, "num_channels")) {
        Model.num_ppmin = (u8)((Model.num_ppmin & 0xC0) | clamp(num(value), 0, 0x3F));
        return 1;
    }
    if (key_is(name, "mode")) {
        const int mode = keyword(value, PPMIN_VAL, 4);
        if (mode >= 0)
            Model.num_ppmin = (u8)((Model.num_ppmin & 0x3F) | (mode << 6));
        return 1;
    }
    if (key_is(name, "centerpw")) {
        Model.ppmin_centerpw = as_u16(value);
        return 1;
    }
    if (key_is(name, "deltapw")) {
        Model.ppmin_deltapw = as_u16(value);
        return 1;
    }
    if (key_is(name, "switch")) {
        Model.train_sw = INPUT_GetSource(section, value);
        return 1;
    }
    if (strncasecmp(name, "map", 3) == 0) {
        // "map1" fills ppm_map[0]. Input numbers this build does not have are skipped without an
        // error.
        const long long idx = num(name + 3);
        if (idx < 1 || idx > PPM_INPUT_COUNT)
            return 1;
        const u8 src = INPUT_GetSource(section, value);
        s8 mapped;
        // How a mapping is stored depends on the mode: an output channel counted from 0 in
        // PPM_IN_TRAIN1, else a source number. The "mode" key must therefore come before the "map"
        // keys, as write_ppm arranges it. -1 stands for an input that is not mapped.
        if ((Model.num_ppmin >> 6) == PPM_IN_TRAIN1)
            // Only an output channel can be replaced in this mode.
            mapped = (src >= SRC_FIRST_CHANNEL && src < SRC_FIRST_CHANNEL + OUTPUT_CHANNEL_COUNT)
                         ? (s8)(src - SRC_FIRST_CHANNEL)
                         : (s8)-1;
        else
            mapped = (src & SRC_INVERT) ? (s8)-1 : (s8)src;
        Model.ppm_map[idx - 1] = mapped;
        return 1;
    }
    return -1;
}

// Matches the key against the option list that PROTOCOL_GetOptions returns for the protocol in
// use, so the "radio" section has to be read first. Without options the line is accepted and
// ignored.
int protocol_option_key(const char *name, const char *value)
{
    const char **list = PROTOCOL_GetOptions();
    if (!list)
        return 1;
    struct ProtoOption opts[PROTO_OPTION_COUNT];
    const int count = PROTOCOL_ParseOptions(list, opts, PROTO_OPTION_COUNT);
    for (int i = 0; i < count; i++) {
        if (mapstrcasecmp(opts[i].name, name) != 0)
            continue;
        // Numeric options store the number itself. Options with words store the index of the word,
        // so the second word of a list is stored as 1.
        if (opts[i].numeric) {
            Model.proto_opts[i] = as_s16(value);
            return 1;
        }
        for (unsigned v = 0; v < opts[i].count; v++) {
            if (strcasecmp(opts[i].values[v], value) == 0) {
                Model.proto_opts[i] = (s16)v;
                return 1;
            }
        }
        // A word the option does not offer leaves the old setting in place and is only reported;
        // an option name that is not in the list marks the line as failed.
        tfp_printf("Unknown protocol option '%s' for '%s'\n", value, name);
        return 1;
    }
    return 0;
}

int radio_key(const char *section, const char *name, const char *value)
{
    if (key_is(name, "protocol")) {
        // Protocols are saved by name, so the position of a protocol in ProtocolNames may differ
        // between builds. An unknown name leaves the current protocol unchanged.
        for (unsigned p = 0; p < PROTOCOL_COUNT; p++) {
            if (strcasecmp(ProtocolNames[p], value) == 0) {
                Model.protocol = (Protocols)p;
                // Loaded at once and not after the parse, because the "protocol_opts" lines that
                // follow are checked against the options of this protocol.
                PROTOCOL_Load(1);
                return 1;
            }
        }
        tfp_printf("Unknown protocol: %s\n", value);
        return 1;
    }
    if (key_is(name, "num_channels")) {
        // Protocols index Channels[] with it.
        Model.num_channels = (u8)clamp(num(value), 0, OUTPUT_CHANNEL_COUNT);
        return 1;
    }
    if (key_is(name, "fixed_id")) {
        Model.fixed_id = as_u32(value);
        return 1;
    }
    if (key_is(name, "videosrc")) {
        Model.videosrc = INPUT_GetSource(section, value);
        return 1;
    }
    if (key_is(name, "videoch")) {
        Model.videoch = as_u8(value);
        return 1;
    }
    if (key_is(name, "videocontrast")) {
        Model.video_contrast = as_byte(value);
        return 1;
    }
    if (key_is(name, "videobrightness")) {
        Model.video_brightness = as_byte(value);
        return 1;
    }
    if (key_is(name, "tx_power")) {
        const int power = keyword(value, RADIO_TX_POWER_VAL, TXPOWER_LAST);
        if (power < 0)
            tfp_printf("Unknown Tx power: %s\n", value);
        else
            Model.tx_power = (TxPower)power;
        return 1;
    }
    tfp_printf("Unknown Radio Key: %s\n", name);
    return 0;
}

// Keys before the first section header. -1: not one of them.
int top_key(const char *name, const char *value)
{
    if (key_is(name, "name")) {
        strlcpy(Model.name, value, NAME_MAX_CHARS + 1);
        return 1;
    }
    // Accepted without effect, so a file that has this key does not count as failed.
    if (key_is(name, "template"))
        return 1;
    if (key_is(name, "icon")) {
        // Icons live in their own directory; a path could reach outside the data directory.
        if (strchr(value, '/') || strchr(value, '\\'))
            return 0;
        CONFIG_ParseIconName(Model.icon, value);
        return 1;
    }
    if (key_is(name, "permanent_timer")) {
        Model.permanent_timer = as_u32(value);
        return 1;
    }
    if (key_is(name, "type")) {
        // The word is checked first so that an unknown type leaves Model.type alone.
        // CONFIG_ParseModelType is called here just for its message; its result of 0 would
        // otherwise turn the model into a heli.
        if (keyword(value, MODEL_TYPE_VAL, N_MODEL_TYPES) < 0) {
            CONFIG_ParseModelType(value);
            return 0;
        }
        Model.type = (ModelType)CONFIG_ParseModelType(value);
        return 1;
    }
    if (key_is(name, "automap")) {
        auto_map = num(value) != 0;
        return 1;
    }
    if (key_is(name, "mixermode")) {
        // The mode names come from STDMIXER_ModeName, as in write_model. An unrecognized name
        // keeps the current mode.
        if (strcasecmp(value, STDMIXER_ModeName(MIXER_ADVANCED)) == 0)
            Model.mixer_mode = MIXER_ADVANCED;
        else if (strcasecmp(value, STDMIXER_ModeName(MIXER_STANDARD)) == 0)
            Model.mixer_mode = MIXER_STANDARD;
        return 1;
    }
    return -1;
}

// Picks the key handler by section. Handlers that can return -1 for a foreign key fall through to
// the message at the end, which also catches unknown sections; the others decide the result
// themselves. All of them write straight into Model.
int model_handler(void *, const char *section, const char *name, const char *value)
{
    int n;
    int r;
    // An empty section name means that no header has been read yet. The model's own keys are
    // recognized only there, so they must stand at the top of the file.
    if (section[0] == '\0') {
        if ((r = top_key(name, value)) >= 0)
            return r;
    } else if (section_is(section, "radio")) {
        return radio_key(section, name, value);
    } else if (section_is(section, "protocol_opts")) {
        return protocol_option_key(name, value);
    } else if (numbered_section(section, "mixer", &n)) {
        return mixer_key(section, name, value);
    } else if (numbered_section(section, "channel", &n)) {
        return channel_key(section, n, name, value);
    } else if (numbered_section(section, "virtchan", &n)) {
        return virtchan_key(section, n, name, value);
    } else if (numbered_section(section, "trim", &n)) {
        return trim_key(section, n, name, value);
    } else if (section_is(section, "swash")) {
        if ((r = swash_key(section, name, value)) >= 0)
            return r;
    } else if (numbered_section(section, "timer", &n)) {
        if ((r = timer_key(section, n, name, value)) >= 0)
            return r;
    } else if (numbered_section(section, "telemalarm", &n)) {
        if ((r = telemalarm_key(section, n, name, value)) >= 0)
            return r;
    } else if (numbered_section(section, "safety", &n)) {
        if ((r = safety_key(name, value)) >= 0)
            return r;
    } else if (numbered_section(section, "gui-", &n)) {
        return layout_handler(section, name, value);
    } else if (section_is(section, "ppm-in")) {
        if ((r = ppm_key(section, name, value)) >= 0)
            return r;
    }
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

int parse_model_file(const char *path)
{
    // Without this, mixer keys ahead of the first "src" would change a mixer that belongs to the
    // file read before.
    last_mixer = -1;
    return CONFIG_IniParse(path, model_handler, nullptr);
}

void model_path(char *path, size_t len, int model_num)
{
    // Number 0 is the default model; any other number n is "models/modeln.ini", so 7 gives
    // "models/model7.ini".
    if (model_num == 0)
        strlcpy(path, "models/default.ini", len);
    else
        tfp_snprintf(path, (int)len, "models/model%d.ini", model_num);
}

// ---- writing --------------------------------------------------------------------------

bool default_limit(const struct Limit &l)
{
    // Decides whether a channel needs a section at all. The values must agree with those
    // write_channels leaves out, and a new Limit field has to be tested here too, or a channel
    // that differs only in that field would not be saved.
    return l.flags == 0 && l.safetysw == 0 && l.safetyval == 0 && l.max == 150 && l.min == 150 &&
           l.servoscale == 100 && l.servoscale_neg == 0 && l.failsafe == 0 && l.speed == 0 && l.subtrim == 0;
}

void put_num(FILE *fh, const char *key, int value) { tfp_fprintf(fh, "%s=%d\n", key, value); }
void put_str(FILE *fh, const char *key, const char *value) { tfp_fprintf(fh, "%s=%s\n", key, value); }
void put_num_if(FILE *fh, const char *key, int value, int omit)
{
    // Leaving out defaults keeps the file short, but omit must be the value the reader starts
    // from, otherwise the setting changes on the next load.
    if (value != omit)
        put_num(fh, key, value);
}
void put_source_if(FILE *fh, const char *key, u8 src)
{
    char buf[20];
    if (src)
        put_str(fh, key, source_name(buf, src));
}

// Returns the number of mixers written for destination dest.
int write_mixers(FILE *fh, unsigned dest)
{
    char buf[20];
    int written = 0;
    // Mixers are written grouped by destination and, within a group, in their order in the array.
    // Reading the file back fills the slots in that same order.
    for (const struct Mixer &m : Model.mixers) {
        if (SRC_NUM(m.src) == 0 || m.dest != dest)
            continue;
        written++;
        // The header has no number, since mixer_key starts a new mixer at each "src" key and takes
        // no notice of the section number.
        tfp_fprintf(fh, "[%s]\n", "mixer");
        put_str(fh, "src", source_name(buf, m.src));
        // Adds back the SRC_FIRST_CHANNEL that mixer_key subtracted, which gives a source number
        // that has a name.
        put_str(fh, "dest", source_name(buf, dest + SRC_FIRST_CHANNEL));
        put_source_if(fh, "switch", m.sw);
        put_num_if(fh, "scalar", m.scalar, 100);
        put_num_if(fh, "offset", m.offset, 0);
        // Applying trim is the default, so only its absence is written.
        if (!(m.flags & MIXER_APPLY_TRIM))
            put_num(fh, "usetrim", 0);
        const unsigned mux = m.flags & MIXER_MUX_MASK;
        if (mux != MUX_REPLACE && mux < MUX_LAST)
            put_str(fh, "muxtype", MUX_VAL[mux]);
        // The smoothing flag is masked off first, as it would push the type beyond the end of the
        // name table.
        const unsigned type = m.curve.type & ~CURVE_SMOOTHING;
        if (type != CURVE_NONE && type < N_CURVES) {
            put_str(fh, "curvetype", CURVE_VAL[type]);
            const unsigned points = CURVE_NumPoints(&m.curve);
            if (points) {
                tfp_fprintf(fh, "%s=", "points");
                for (unsigned i = 0; i < points && i < CURVE_MAX_POINTS; i++)
                    tfp_fprintf(fh, i ? ",%d" : "%d", m.curve.points[i]);
                tfp_fprintf(fh, "\n");
            }
            if (m.curve.type & CURVE_SMOOTHING)
                put_num(fh, "smooth", 1);
        }
    }
    // write_channels uses the count to decide whether a blank line has to close the group.
    return written;
}

void write_radio(FILE *fh)
{
    tfp_fprintf(fh, "[%s]\n", "radio");
    // A protocol number outside the table is written as PROTOCOL_NONE instead of indexing past
    // ProtocolNames.
    const unsigned protocol = Model.protocol < PROTOCOL_COUNT ? Model.protocol : PROTOCOL_NONE;
    put_str(fh, "protocol", ProtocolNames[protocol]);
    put_num_if(fh, "num_channels", Model.num_channels, 0);
    // The cast prints the id as a signed number: 0xFFFFFFFF appears as -1, and as_u32 turns that
    // back into the same bits.
    put_num_if(fh, "fixed_id", (s32)Model.fixed_id, 0);
    put_source_if(fh, "videosrc", Model.videosrc);
    put_num_if(fh, "videoch", Model.videoch, 0);
    put_num_if(fh, "videocontrast", (u8)Model.video_contrast, 0);
    put_num_if(fh, "videobrightness", (u8)Model.video_brightness, 0);
    put_str(fh, "tx_power", RADIO_TX_POWER_VAL[Model.tx_power < TXPOWER_LAST ? (unsigned)Model.tx_power : 0u]);
    tfp_fprintf(fh, "\n");

    const char **list = Model.protocol != PROTOCOL_NONE ? PROTOCOL_GetOptions() : nullptr;
    if (!list)
        return;
    struct ProtoOption opts[PROTO_OPTION_COUNT];
    const int count = PROTOCOL_ParseOptions(list, opts, PROTO_OPTION_COUNT);
    if (count <= 0)
        return;
    tfp_fprintf(fh, "[%s]\n", "protocol_opts");
    for (int i = 0; i < count; i++) {
        // Word options are written as words, and an index that has no word is left out.
        const s16 v = Model.proto_opts[i];
        if (opts[i].numeric)
            put_num(fh, opts[i].name, v);
        else if (v >= 0 && (unsigned)v < opts[i].count)
            put_str(fh, opts[i].name, opts[i].values[v]);
    }
    tfp_fprintf(fh, "\n");
}

void write_channels(FILE *fh)
{
    char buf[20];
    for (unsigned ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++) {
        const struct Limit &l = Model.limits[ch];
        const u8 tmpl = Model.templates[ch];
        // A section is needed when any limit or the template differs from its default. The
        // channel's mixers are written in either case, since they have sections of their own.
        const bool header = !default_limit(l) || tmpl != MIXERTEMPLATE_NONE;
        if (header) {
            tfp_fprintf(fh, "[%s%d]\n", "channel", ch + 1);
            if (l.flags & CH_REVERSE)
                put_num(fh, "reverse", 1);
            put_source_if(fh, "safetysw", l.safetysw);
            put_num_if(fh, "safetyval", l.safetyval, 0);
            put_num_if(fh, "max", l.max, 150);
            put_num_if(fh, "speed", l.speed, 0);
            put_num_if(fh, "scalar", l.servoscale, 100);
            put_num_if(fh, "scalar-", l.servoscale_neg, 0);
            put_num_if(fh, "subtrim", l.subtrim, 0);
            // Written even when the position is 0, because the presence of the key is what enables
            // failsafe on reading.
            if (l.flags & CH_FAILSAFE_EN)
                put_num(fh, "failsafe", l.failsafe);
            if (l.min != 150)
                put_num(fh, "min", -(int)l.min);
            if (tmpl != MIXERTEMPLATE_NONE && tmpl < N_TEMPLATES)
                put_str(fh, "template", TEMPLATE_VAL[tmpl]);
        }
        // write_mixers has to stay on the left of the condition: with header first, the
        // short-circuit would skip the call and lose the mixers of each channel that has a
        // section.
        if (write_mixers(fh, ch) || header)
            tfp_fprintf(fh, "\n");
    }
    for (unsigned v = 0; v < VIRTUAL_CHANNEL_COUNT; v++) {
        const u8 tmpl = Model.templates[OUTPUT_CHANNEL_COUNT + v];
        const bool header = Model.virtname[v][0] || tmpl != MIXERTEMPLATE_NONE;
        if (header) {
            tfp_fprintf(fh, "[%s%d]\n", "virtchan", v + 1);
            if (Model.virtname[v][0]) {
                strlcpy(buf, Model.virtname[v], sizeof(Model.virtname[v]));
                put_str(fh, "name", buf);
            }
            if (tmpl != MIXERTEMPLATE_NONE && tmpl < N_TEMPLATES)
                put_str(fh, "template", TEMPLATE_VAL[tmpl]);
        }
        if (write_mixers(fh, OUTPUT_CHANNEL_COUNT + v))
            tfp_fprintf(fh, "\n");
    }
}

void write_ppm(FILE *fh)
{
    char buf[20];
    const unsigned mode = Model.num_ppmin >> 6;
    // With the input off the whole section is left out, including the pulse widths and mappings.
    if (mode == PPM_IN_OFF)
        return;
    tfp_fprintf(fh, "[%s]\n", "ppm-in");
    // The mode goes first because ppm_key needs it to interpret the "map" lines.
    put_str(fh, "mode", PPMIN_VAL[mode]);
    put_num(fh, "num_channels", Model.num_ppmin & 0x3F);
    const bool mapped = mode == PPM_IN_TRAIN1 || mode == PPM_IN_TRAIN2;
    if (mapped)
        put_str(fh, "switch", source_name(buf, Model.train_sw));
    put_num(fh, "centerpw", Model.ppmin_centerpw);
    put_num(fh, "deltapw", Model.ppmin_deltapw);
    if (mapped) {
        for (unsigned i = 0; i < PPM_INPUT_COUNT; i++) {
            const int m = Model.ppm_map[i];
            if (m < 0)
                continue;
            // Reverses the two encodings of ppm_key: in PPM_IN_TRAIN1 a stored 0 is the first
            // output channel, in the other mapped mode the number already is a source.
            const unsigned src = mode == PPM_IN_TRAIN1 ? (unsigned)m + SRC_FIRST_CHANNEL : (unsigned)m;
            tfp_fprintf(fh, "%s%d=%s\n", "map", i + 1, source_name(buf, src));
        }
    }
    tfp_fprintf(fh, "\n");
}

void write_trims(FILE *fh)
{
    char buf[20];
    for (unsigned i = 0; i < TRIM_COUNT; i++) {
        const struct Trim &t = Model.trims[i];
        // A trim without a source counts as unused, and none of its other settings are saved.
        if (!t.src)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", "trim", i + 1);
        // Sources 1 to 4 are the sticks and get their names from tx_stick_names, which counts from
        // 0.
        if (t.src >= 1 && t.src <= 4)
            put_str(fh, "src", tx_stick_names[t.src - 1]);
        else
            put_str(fh, "src", source_name(buf, t.src));
        if (t.pos)
            put_str(fh, "pos", INPUT_ButtonName(t.pos));
        if (t.neg)
            put_str(fh, "neg", INPUT_ButtonName(t.neg));
        put_num_if(fh, "step", t.step, 1);
        if (t.sw)
            put_str(fh, "switch", INPUT_SourceNameAbbrevSwitchReal(buf, t.sw));
        if (t.value[0] || t.value[1] || t.value[2])
            tfp_fprintf(fh, "%s=%d,%d,%d\n", "value", t.value[0], t.value[1], t.value[2]);
    }
}

void write_swash(FILE *fh)
{
    // Without a swash type the inversion and mix settings are not written either.
    if (Model.swash_type == SWASH_TYPE_NONE)
        return;
    tfp_fprintf(fh, "[%s]\n", "swash");
    put_str(fh, "type", MIXER_SwashType(Model.swash_type));
    static const char *const inv_keys[3] = {"ele_inv", "ail_inv", "col_inv"};
    for (unsigned i = 0; i < 3; i++)
        if (Model.swash_invert & (1 << i))
            tfp_fprintf(fh, "%s=1\n", inv_keys[i]);
    // 60 is the default for all three mixes. Index 0 is the aileron mix and index 1 the elevator
    // mix, as in swash_key.
    put_num_if(fh, "ail_mix", Model.swashmix[0], 60);
    put_num_if(fh, "ele_mix", Model.swashmix[1], 60);
    put_num_if(fh, "col_mix", Model.swashmix[2], 60);
}

void write_timers(FILE *fh)
{
    for (unsigned i = 0; i < TIMER_COUNT; i++) {
        const struct Timer &t = Model.timer[i];
        // A hand-started stopwatch may still have a reset switch, which must not be lost.
        if (!t.src && !t.resetsrc && t.type == TIMER_STOPWATCH)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", "timer", i + 1);
        if (t.type != TIMER_STOPWATCH && t.type < TIMER_LAST)
            put_str(fh, "type", TIMER_VAL[t.type]);
        put_source_if(fh, "src", t.src);
        put_source_if(fh, "resetsrc", t.resetsrc);
        // The start time matters only to the two countdown types, so a time left in another type
        // is not saved.
        if ((t.type == TIMER_COUNTDOWN || t.type == TIMER_COUNTDOWN_PROP) && t.timer)
            put_num(fh, "time", t.timer);
        if (t.type == TIMER_PERMANENT && t.val)
            put_num(fh, "val", (s32)t.val);
    }
}

void write_telemalarms(FILE *fh)
{
    char buf[TELEM_STR_LEN];
    for (unsigned i = 0; i < TELEM_ALARM_COUNT; i++) {
        if (!Model.telem_alarm[i])
            continue;
        tfp_fprintf(fh, "[%s%d]\n", "telemalarm", i + 1);
        put_str(fh, "source", TELEMETRY_ShortName(buf, Model.telem_alarm[i]));
        if (Model.telem_flags & (1 << i))
            put_num(fh, "above", 1);
        // Written even when it is 0, since 0 is a valid threshold.
        put_num(fh, "value", Model.telem_alarm_val[i]);
    }
}

void write_safety(FILE *fh)
{
    char buf[20];
    tfp_fprintf(fh, "[%s]\n", "safety");
    // Entry 0 has no source of its own and is written as "Auto", which safety_key accepts in any
    // case.
    for (unsigned i = 0; i <= SRC_LAST; i++) {
        const u8 rule = Model.safety[i];
        if (rule == SAFE_NONE || rule >= SAFE_COUNT)
            continue;
        put_str(fh, i == 0 ? "Auto" : source_name(buf, i), SAFETY_VAL[rule]);
    }
}

void write_layout(FILE *fh)
{
    char buf[TELEM_STR_LEN];
    tfp_fprintf(fh, "[%s]\n", "gui-66x26");
    for (const struct elem &e : Model.pagecfg2.elem) {
        // Used entries are contiguous from the front, so the first unused one ends the list. Code
        // that removes an element has to close the gap, or the elements behind it would not be
        // saved.
        if (!ELEM_USED(e))
            break;
        const unsigned type = ELEM_TYPE(e);
        if (type >= ELEM_LAST)
            break;
        const char *key = ELEM_NAMES[type];
        const int x = (int)ELEM_X(e);
        const int y = (int)ELEM_Y(e);
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            tfp_fprintf(fh, "%s=%d,%d,%s\n", key, x, y, box_source_name(buf, e.src));
            break;
        case ELEM_TOGGLE: {
            // A switch with two positions has no third one, so 0 is written in its place and a
            // number left there from another switch is dropped. The field itself stays, because
            // the reader insists on five integers.
            const int third = INPUT_NumSwitchPos(e.src) == 2 ? 0 : e.extra[2];
            tfp_fprintf(fh, "%s=%d,%d,%d,%d,%d,%s\n", key, x, y, e.extra[0], e.extra[1], third,
                        INPUT_SourceNameAbbrevSwitchReal(buf, e.src));
            break;
        }
        case ELEM_BAR:
            tfp_fprintf(fh, "%s=%d,%d,%s\n", key, x, y,
                        source_name(buf, e.src ? e.src + SRC_FIRST_CHANNEL - 1 : 0));
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            tfp_fprintf(fh, "%s=%d,%d,%d\n", key, x, y, e.src);
            break;
        default:
            tfp_fprintf(fh, "%s=%d,%d\n", key, x, y);
            break;
        }
    }
    for (unsigned i = 0; i < QUICKPAGE_COUNT; i++) {
        const u8 page = Model.pagecfg2.quickpage[i];
        // Index 0 means that no quick page is set. An index beyond the page list has no name and
        // is left out as well.
        if (page && (int)page < page_count())
            tfp_fprintf(fh, "%s%d=%s\n", "quickpage", i + 1, page_name(page));
    }
}

// The keys without a section must be written before write_radio opens the first one, because the
// reader accepts them only there. The radio section in turn precedes the settings that depend on
// the protocol.
void write_model(FILE *fh)
{
    char name[sizeof(Model.name) + 1];
    strlcpy(name, Model.name, sizeof(Model.name));
    put_str(fh, "name", name);
    put_num_if(fh, "permanent_timer", (s32)Model.permanent_timer, 0);
    put_str(fh, "mixermode", STDMIXER_ModeName(Model.mixer_mode));
    static const char icon_dir[] = "modelico/";
    if (Model.icon[0]) {
        char icon[sizeof(Model.icon) + 1];
        strlcpy(icon, Model.icon, sizeof(Model.icon));
        // The directory is stripped because the reader refuses a value with a slash and
        // CONFIG_ParseIconName puts the directory back: "modelico/heli.pbm" is saved as
        // "heli.pbm".
        const bool prefixed = strncmp(icon, icon_dir, sizeof(icon_dir) - 1) == 0;
        put_str(fh, "icon", prefixed ? icon + sizeof(icon_dir) - 1 : icon);
    }
    // Heli is index 0 and the default, so it is not written.
    if (Model.type != MODELTYPE_HELI && Model.type < N_MODEL_TYPES)
        put_str(fh, "type", MODEL_TYPE_VAL[Model.type]);
    write_radio(fh);
    write_channels(fh);
    write_ppm(fh);
    write_trims(fh);
    write_swash(fh);
    write_timers(fh);
    write_telemalarms(fh);
    write_safety(fh);
    write_layout(fh);
}

}  // namespace

// Returns the index of the type name in any letter case. An unknown name is reported and gives 0,
// the heli type, so a caller that must tell the two apart has to check the name itself.
int CONFIG_ParseModelType(const char *name)
{
    const int type = keyword(name, MODEL_TYPE_VAL, N_MODEL_TYPES);
    if (type >= 0)
        return type;
    tfp_printf("Unknown model type: %s\n", name);
    return 0;
}

// dest must have room for sizeof(Model.icon) bytes, whatever buffer is passed; longer names are
// cut to that size.
void CONFIG_ParseIconName(char *dest, const char *name)
{
    tfp_snprintf(dest, sizeof(Model.icon), "modelico/%s", name);
}

const char *CONFIG_GetIcon(int type)
{
    // A type outside the table falls back to the heli icon.
    return MODEL_ICONS[type >= 0 && (unsigned)type < N_MODEL_TYPES ? type : 0];
}

// A model's own icon has priority, and if its file is gone the placeholder is shown, not the icon
// of the type. The result may point into Model.icon and then changes when another model is read.
const char *CONFIG_GetCurrentIcon()
{
    if (Model.icon[0]) {
        if (fexists(Model.icon))
            return Model.icon;
        return "media/noicon.pbm";
    }
    return CONFIG_GetIcon(Model.type);
}

int CONFIG_ReadLayout(const char *filename)
{
    // Elements and quick pages are cleared before the file is opened, so when it cannot be read
    // the layout stays empty instead of keeping the old one.
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    if (CONFIG_IniParse(filename, layout_ini_handler, nullptr) != 0) {
        tfp_printf("Failed to parse Layout file: %s\n", filename);
        return 0;
    }
    return 1;
}

// Replaces the global record with the given model and sets up what depends on it. The result is 1
// even for a missing or faulty file: the lines that were understood are used and the rest stays as
// CONFIG_ClearModelRecord left it.
int CONFIG_ReadModel(int model_num)
{
    char path[32];
    crc_valid = false;
    Transmitter.current_model = (u8)model_num;
    CONFIG_ClearModelRecord(&Model);
    // Reset before each parse, since a file without the "automap" key does not touch it and would
    // take over the setting of the previous one.
    auto_map = 0;

    model_path(path, sizeof(path), model_num);
    if (parse_model_file(path) != 0)
        tfp_printf("Failed to parse Model file: %s\n", path);
    // A model file without any usable layout element gets the default layout. The elements are
    // filled from the front, so looking at the first is enough.
    if (!ELEM_USED(Model.pagecfg2.elem[0]))
        CONFIG_ReadLayout("layout/default.ini");
    // Without a power amplifier there is no power to choose, so whatever the file says is replaced
    // by a fixed setting.
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        Model.tx_power = TXPOWER_150mW;
    MIXER_SetMixers(nullptr, 0);
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    // Taken after the default layout, the power setting and the remapping, so that these
    // adjustments do not make a freshly read model look changed.
    stored_crc = CONFIG_ModelCrc(&Model);
    crc_valid = true;
    if (Model.name[0] == '\0')
        tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    if ((Model.num_ppmin >> 6) == PPM_IN_OFF)
        PPMin_Stop();
    else
        PPMin_Start();
    STDMIXER_Preset();
    return 1;
}

// Returns 0 when the file cannot be opened, else the result of the commit. write_model reports
// nothing itself, so the commit is the one place where a failed write can show up.
int CONFIG_WriteModel(int model_num)
{
    char path[32];
    model_path(path, sizeof(path), model_num);
    struct SafeFile sf;
    if (!SAFEFILE_Open(&sf, path)) {
        tfp_printf("Couldn't open file: %s\n", path);
        return 0;
    }
    CONFIG_EnableLanguage(0);
    write_model(sf.fh);
    CONFIG_EnableLanguage(1);
    return SAFEFILE_Commit(&sf);
}

// A record that was never read (USB mode, or before start-up loaded it) holds no model, so it
// never counts as changed: saving it would overwrite a real file with an empty one.
u8 CONFIG_IsModelChanged() { return crc_valid && CONFIG_ModelCrc(&Model) != stored_crc; }

// Writes to the slot of the current model, and only if the record differs from what was read. With
// nothing to save it returns 1 as well.
int CONFIG_SaveModelIfNeeded()
{
    if (CONFIG_IsModelChanged())
        CONFIG_WriteModel(Transmitter.current_model);
    return 1;
}

void CONFIG_ResetModel()
{
    // Reading model 0 sets current_model to 0. The number is saved and put back so that the
    // defaults end up in the slot being reset and do not become the default model itself.
    const u8 model_num = Transmitter.current_model;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    Transmitter.current_model = model_num;
    // Replaces the name that came from the default file, so slot 3 is called "Model3" after a
    // reset.
    tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
}

// Unlike CONFIG_ReadModel this leaves current_model and the stored checksum alone: the template is
// applied to the model in use and counts as a change that still has to be saved.
int CONFIG_ReadTemplate(const char *filename)
{
    static const char dir[] = "template/";
    char path[48];
    // sizeof(dir) is 10 because it includes the terminator, so file names of up to 38 characters
    // fit into the 48 bytes. A longer name is refused, since cutting it could open a different
    // file.
    if (strlen(filename) + sizeof(dir) > sizeof(path)) {
        tfp_printf("Failed to parse Model file: %s\n", filename);
        return 0;
    }
    tfp_snprintf(path, sizeof(path), "%s%s", dir, filename);
    CONFIG_ClearModelForTemplate(&Model);
    auto_map = 0;
    const int result = parse_model_file(path);
    // These steps run even after a failed parse, because the record has already been cleared and
    // partly filled. The failure shows only in the return value.
    MIXER_SetMixers(nullptr, 0);
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    MIXER_RegisterTrimButtons();
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    return result == 0 ? 1 : 0;
}

// n counts the ".ini" files from 1 in the order the directory lists them, so the number of a
// template can change when files are added or removed.
int CONFIG_ReadTemplateByIndex(int n)
{
    char file[16];
    if (!FS_OpenDir("template")) {
        tfp_printf("Failed to read dir 'template'\n");
        return 0;
    }
    int found = 0;
    while (FS_ReadDir(file)) {
        const size_t len = strlen(file);
        // The length test requires at least one character before the extension and keeps file +
        // len - 4 inside the buffer. On a match the loop ends with the wanted name still in file.
        if (len > 4 && strcasecmp(file + len - 4, ".ini") == 0 && ++found == n)
            break;
    }
    FS_CloseDir();
    // If the directory runs out first, found stays below n. The test for n below 1 is needed as
    // well, because with n = 0 and no templates found would equal n and file would hold no valid
    // name.
    if (n < 1 || found != n) {
        tfp_printf("Failed to find template #%d\n", n);
        return 0;
    }
    return CONFIG_ReadTemplate(file);
}
