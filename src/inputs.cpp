// Source numbering and names, reading names back, source stepping and movement reports.
#include "inputs.h"
#include "config/model.h"
#include "config/tx.h"
#include "mixer.h"

#include <cstring>

// Provided by the GUI once it exists; until then movement reports go nowhere.
void GUI_HandleInput(int source, int value) __attribute__((weak));

// In the order of sources 1 to 4, because INPUT_ParseSource turns index i into source i + 1.
const char *const tx_stick_names[4] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};

namespace {

// The positions of one switch share the same base text, stand next to each other and count up from
// 0. The switch functions below depend on this when they compare names and subtract positions.
struct InputName {
    const char *base;
    s8 pos;  // switch position index, -1 for analog inputs
};

// Indexed by source number 1..22 (entry 0 is unused).
constexpr InputName input_names[INP_LAST] = {
    {"None", -1},   {"AIL", -1},    {"ELE", -1},    {"THR", -1},    {"RUD", -1},   {"AUX4", -1},
    {"AUX5", -1},   {"AUX6", -1},   {"AUX7", -1},   {"RUD DR", 0},  {"RUD DR", 1}, {"ELE DR", 0},
    {"ELE DR", 1},  {"AIL DR", 0},  {"AIL DR", 1},  {"GEAR", 0},    {"GEAR", 1},   {"MIX", 0},
    {"MIX", 1},     {"MIX", 2},     {"FMODE", 0},   {"FMODE", 1},   {"FMODE", 2},
};

// Extra spellings accepted when reading. A bare switch name stands for its position 1.
struct LegacyName {
    const char *name;
    u8 src;
};
constexpr LegacyName legacy_names[] = {
    {"DR", INP_AIL_DR1},     {"AIL DR", INP_AIL_DR1}, {"RUD DR", INP_RUD_DR1}, {"ELE DR", INP_ELE_DR1},
    {"GEAR", INP_GEAR1},     {"DR0", INP_AIL_DR0},    {"DR1", INP_AIL_DR1},
};

constexpr const char *button_names[BUT_LAST] = {
    "None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+",
    "TRIMRH-", "TRIMRH+", "TRIM_L-", "TRIM_L+", "TRIM_R-", "TRIM_R+", "Left",
    "Right",   "Down",    "Up",      "Enter",   "Exit",
};

// While set, it receives the reports instead of GUI_HandleInput, not in addition to it.
void (*input_handler)(int source, int value);

bool is_switch(unsigned num) { return num >= INP_RUD_DR0 && num <= INP_FMOD2; }

// Bit n of the mask belongs to input n. Source 0 and everything above the physical inputs cannot
// be ignored.
bool is_ignored(unsigned num)
{
    return num >= 1 && num <= NUM_TX_INPUTS && (Transmitter.ignore_src & (1u << num));
}

bool same_switch(unsigned a, unsigned b) { return strcmp(input_names[a].base, input_names[b].base) == 0; }

// Writes into str, which the caller must make large enough. With real set, a virtual channel gets
// its fixed numbered name even if the model names it; with abbrev_switch set, the switch position
// is left off. A number above SRC_LAST gives an empty string.
const char *source_name(char *str, unsigned src, bool real, bool abbrev_switch)
{
    const unsigned num = SRC_NUM(src);
    if (num == 0) {
        tfp_sprintf(str, "None");
        return str;
    }
    const char *inv = (src & SRC_INVERT) ? "!" : "";
    if (num <= NUM_TX_INPUTS) {
        if (is_switch(num) && !abbrev_switch)
            tfp_sprintf(str, "%s%s%d", inv, input_names[num].base, input_names[num].pos);
        else
            tfp_sprintf(str, "%s%s", inv, input_names[num].base);
    } else if (num < SRC_FIRST_VIRTUAL) {
        // Numbering restarts at 1 in each group: the first source after the physical inputs is
        // Ch1.
        tfp_sprintf(str, "%s%s%d", inv, "Ch", (int)(num - NUM_TX_INPUTS));
    } else if (num < SRC_FIRST_PPM) {
        const char *vname = Model.virtname[num - SRC_FIRST_VIRTUAL];
        if (!real && vname[0]) {
            char name[sizeof(Model.virtname[0]) + 1];
            strlcpy(name, vname, sizeof(Model.virtname[0]));  // a file may leave it unterminated
            tfp_sprintf(str, "%s%s", inv, name);
        } else {
            tfp_sprintf(str, "%s%s%d", inv, "Virt", (int)(num - SRC_FIRST_VIRTUAL + 1));
        }
    } else if (num <= SRC_LAST) {
        tfp_sprintf(str, "%s%s%d", inv, "PPM", (int)(num - SRC_FIRST_PPM + 1));
    } else {
        tfp_sprintf(str, "%s", "");
    }
    return str;
}

void report(int source, int value)
{
    if (input_handler)
        input_handler(source, value);
    else if (GUI_HandleInput)
        GUI_HandleInput(source, value);
}

}  // namespace

const char *INPUT_SourceName(char *str, unsigned src) { return source_name(str, src, false, false); }
const char *INPUT_SourceNameReal(char *str, unsigned src) { return source_name(str, src, true, false); }
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src) { return source_name(str, src, false, true); }
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src) { return source_name(str, src, true, true); }

const char *INPUT_ButtonName(unsigned button) { return button < BUT_LAST ? button_names[button] : ""; }

// Anything that is not a switch gives -1, which callers can tell apart from position 0.
int INPUT_SwitchPos(unsigned src)
{
    const unsigned num = SRC_NUM(src);
    return is_switch(num) ? input_names[num].pos : -1;
}

// Gives the highest usable position plus one, not a count of usable ones. From MIX0 with MIX2
// ignored the result is 2; with just MIX1 ignored it is still 3.
int INPUT_NumSwitchPos(unsigned src)
{
    const unsigned num = SRC_NUM(src);
    if (!is_switch(num))
        return 0;
    // The search runs upwards from the given position, which counts even if it is ignored itself.
    int last = input_names[num].pos;
    for (unsigned i = num + 1; i <= NUM_TX_INPUTS && same_switch(num, i); i++) {
        if (!is_ignored(i))
            last = input_names[i].pos;
    }
    return last + 1;
}

// Expects a switch: for any other source the position is -1 and the result would be sw + 1.
int INPUT_GetFirstSwitch(int sw) { return sw - INPUT_SwitchPos((unsigned)sw); }

// Lets a caller walk the table by index until null comes back; val is left untouched in that case.
const char *INPUT_MapSourceName(unsigned idx, unsigned *val)
{
    if (idx >= sizeof(legacy_names) / sizeof(legacy_names[0]))
        return nullptr;
    *val = legacy_names[idx].src;
    return legacy_names[idx].name;
}

// Ignores ASCII case and treats an underscore as a space, so "ail_dr0" equals "AIL DR0".
int mapstrcasecmp(const char *s1, const char *s2)
{
    for (;; s1++, s2++) {
        char a = *s1;
        char b = *s2;
        if (a >= 'A' && a <= 'Z')
            a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (char)(b - 'A' + 'a');
        if (a == '_')
            a = ' ';
        if (b == '_')
            b = ' ';
        // Compared as unsigned bytes, so the order does not depend on whether char is signed.
        if (a != b)
            return (u8)a < (u8)b ? -1 : 1;
        if (a == '\0')
            return 0;
    }
}

// Tries the fixed source names, then the stick names, then the legacy ones; the first match wins.
// "!gear1" gives INP_GEAR1 with the invert bit, and "DR" is found only in the last table. Failure
// stores 0 and returns 0.
int INPUT_ParseSource(const char *name, u8 *src)
{
    u8 inv = 0;
    if (name[0] == '!') {
        inv = SRC_INVERT;
        name++;
    }
    char buf[20];
    for (unsigned i = 0; i <= SRC_LAST; i++) {
        // Uses the real names, so a name the user gave a virtual channel cannot change how a text
        // is read.
        if (mapstrcasecmp(INPUT_SourceNameReal(buf, i), name) == 0) {
            *src = (u8)(i | inv);
            return 1;
        }
    }
    for (unsigned i = 0; i < 4; i++) {
        if (mapstrcasecmp(tx_stick_names[i], name) == 0) {
            *src = (u8)((i + 1) | inv);
            return 1;
        }
    }
    unsigned val;
    const char *legacy;
    for (unsigned i = 0; (legacy = INPUT_MapSourceName(i, &val)) != nullptr; i++) {
        if (mapstrcasecmp(legacy, name) == 0) {
            *src = (u8)(val | inv);
            return 1;
        }
    }
    *src = 0;
    return 0;
}

u8 INPUT_GetSource(const char *section, const char *value)
{
    u8 src;
    if (!INPUT_ParseSource(value, &src))
        tfp_printf("%s: Could not parse Source %s\n", section, value);
    // Also valid after a failed parse, which has stored 0, the source "None".
    return src;
}

// Moves one source up or down past ignored inputs and keeps the invert bit. With inputs 5 and 6
// ignored, a step up from 4 lands on 7.
u8 INPUT_SelectSource(u8 src, int dir, u8 *changed)
{
    const int old = SRC_NUM(src);
    int num = old;
    if (dir > 0 && num < SRC_LAST)
        num++;
    else if (dir < 0 && num > 0)
        num--;
    // With dir 0 an ignored source moves downwards; one that is not ignored stays.
    const int skip = dir > 0 ? 1 : -1;
    // Only inputs 1..22 can be ignored, so this stops at 0 or 23 at the latest.
    while (is_ignored((unsigned)num))
        num += skip;
    if (changed)
        *changed = num != old;
    return (u8)(num | (src & SRC_INVERT));
}

// Makes a plain step of one and leaves the jump over switch positions to INPUT_GetAbbrevSource.
u8 INPUT_SelectAbbrevSource(u8 src, int dir)
{
    int num = src;
    if (dir > 0 && num < SRC_LAST)
        num++;
    else if (dir < 0 && num > 0)
        num--;
    return INPUT_GetAbbrevSource(src, (u8)num, dir);
}

// Moves newval so that a switch is offered once, by its position 0. Up from MIX0 the plain step
// gives MIX1, and adding 3 - 1 leads to FMODE0; down from FMODE0 it gives MIX2, and subtracting 2
// leads to MIX0.
u8 INPUT_GetAbbrevSource(u8 origval, u8 newval, int dir)
{
    if (newval == origval || newval == 0)
        return newval;
    // A direction of 0 would never leave an ignored input.
    const int skip = dir > 0 ? dir : (dir < 0 ? dir : -1);
    int num = newval;
    // Each pass settles on a switch start and then tests whether it is ignored, since skipping may
    // land inside another switch. The guard bounds the number of passes.
    for (int guard = 0; guard <= SRC_LAST + 1; guard++) {
        const int idx = INPUT_SwitchPos((unsigned)num);
        if (idx > 0) {
            if (dir > 0)
                num = num + INPUT_NumSwitchPos((unsigned)num) - idx;
            else
                num = num - idx;
        }
        if (!is_ignored((unsigned)num))
            break;
        num += skip;
        if (num <= 0)
            return 0;  // stepping down past ignored inputs ends at "None"
        // Nothing usable lies further up, so the selection stays where it was.
        if (num > SRC_LAST)
            return origval;
    }
    return (u8)num;
}

// Takes the number from newsrc but the inversion from src; an invert bit in newsrc is dropped and
// does not count as a change.
u8 INPUT_SelectInput(u8 src, u8 newsrc, u8 *changed)
{
    const u8 result = (u8)(SRC_NUM(newsrc) | (src & SRC_INVERT));
    if (changed)
        *changed = SRC_NUM(result) != SRC_NUM(src);
    return result;
}

// Passing null returns the reports to GUI_HandleInput.
void INPUT_SetInputHandler(void (*handler)(int source, int value)) { input_handler = handler; }

// Compares the inputs with the remembered state and reports at most one movement per call, with
// analog inputs before switches.
void INPUT_CheckChanges()
{
    static s8 last_analog[NUM_ANALOG_INPUTS + 1];
    static u32 last_switch;  // bit i: input i was on

    int found = 0;
    int value = 0;
    for (int i = 1; i <= NUM_ANALOG_INPUTS; i++) {
        const s32 reading = CHAN_ReadInput(i);
        // Scaled down to fit the s8 history. The threshold of more than 35 units means roughly
        // 4600 in the raw reading.
        const s8 now = (s8)(reading / 128);
        const int diff = now - last_analog[i];
        if (!found && (diff > 35 || diff < -35)) {
            // Updated only when the movement is taken, so slow movement adds up until it passes
            // the threshold, and a second moved input stays pending for the next call.
            last_analog[i] = now;
            found = MIXER_MapChannel(i);
            value = reading;
        }
    }
    for (int i = NUM_ANALOG_INPUTS + 1; i <= NUM_TX_INPUTS; i++) {
        const bool on = CHAN_ReadInput(i) > 0;
        const bool was_on = last_switch & (1u << i);
        // Only turning on is reported; turning off just updates the remembered bit.
        if (on && !was_on && !found) {
            found = i;
            value = CHANNEL_FULL_SCALE;
        }
        // Recorded even when another input was reported, so last_switch matches the real state
        // after each call.
        if (on)
            last_switch |= 1u << i;
        else
            last_switch &= ~(1u << i);
    }
    if (found)
        report(found, value);
}
