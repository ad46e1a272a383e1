// Which joystick axis moves which stick or knob (and which axis or button a switch), and how
// a device value becomes a reading.
// The map comes from the [joystick] section of "controls.ini"; without one the defaults below
// serve a game controller (its two sticks as the two gimbals) and a transmitter in joystick
// mode (channels 1-4 in the order aileron, elevator, throttle, rudder as in stick mode 2).
#include "emu.h"
#include "controls.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

EmuJoyMap emu_joymap;

namespace {

constexpr const char *pad_names[EMU_PAD_AXIS_COUNT] = {"leftx", "lefty", "rightx", "righty", "lefttrigger",
                                                       "righttrigger"};

// Switches are not mapped by default: where a device has them differs from one to the next.
constexpr EmuJoyMapEntry default_map[] = {
    {EMU_AXIS_LEFT_H, false, EMU_JOY_PAD, EMU_PAD_LEFTX, false},
    {EMU_AXIS_LEFT_V, false, EMU_JOY_PAD, EMU_PAD_LEFTY, true},  // the device's y grows downwards
    {EMU_AXIS_RIGHT_H, false, EMU_JOY_PAD, EMU_PAD_RIGHTX, false},
    {EMU_AXIS_RIGHT_V, false, EMU_JOY_PAD, EMU_PAD_RIGHTY, true},
    {EMU_AXIS_AUX4, false, EMU_JOY_PAD, EMU_PAD_LEFTTRIGGER, false},
    {EMU_AXIS_AUX5, false, EMU_JOY_PAD, EMU_PAD_RIGHTTRIGGER, false},
    {EMU_AXIS_RIGHT_H, false, EMU_JOY_AXIS, 0, false},
    {EMU_AXIS_RIGHT_V, false, EMU_JOY_AXIS, 1, false},
    {EMU_AXIS_LEFT_V, false, EMU_JOY_AXIS, 2, false},
    {EMU_AXIS_LEFT_H, false, EMU_JOY_AXIS, 3, false},
    {EMU_AXIS_AUX4, false, EMU_JOY_AXIS, 4, false},
    {EMU_AXIS_AUX5, false, EMU_JOY_AXIS, 5, false},
    {EMU_AXIS_AUX6, false, EMU_JOY_AXIS, 6, false},
    {EMU_AXIS_AUX7, false, EMU_JOY_AXIS, 7, false},
};

bool map_from_file;  // the first pair of the file replaces the defaults
u32 buttons_down;    // the device's buttons held, bit per button

// A numbered source: "axis3" or "button12" below the limit.
bool parse_numbered(const char *word, const char *prefix, int limit, u8 *index)
{
    const size_t n = strlen(prefix);
    if (strncasecmp(word, prefix, n) != 0 || word[n] < '0' || word[n] > '9')
        return false;
    char *end = nullptr;
    const long v = strtol(word + n, &end, 10);
    if (*end || v >= limit)
        return false;
    *index = (u8)v;
    return true;
}

// Where a switch mapped to buttons stands: 1 + the place of the first held one in its list.
void update_switch_from_buttons(int sw)
{
    int place = 0;
    for (int i = 0; i < emu_joymap.count; i++) {
        const EmuJoyMapEntry &e = emu_joymap.entry[i];
        if (!e.is_switch || e.control != sw || e.kind != EMU_JOY_BUTTON)
            continue;
        place++;
        if (buttons_down & (1u << e.index)) {
            EMU_SwitchSet(sw, place);
            return;
        }
    }
    EMU_SwitchSet(sw, 0);
}

// "-rightx", "axis3", "button2", "none"; false when it is none of them (or a button for a stick).
bool parse_source(const char *word, bool for_switch, EmuJoyMapEntry *e, bool *none)
{
    *none = false;
    if (strcasecmp(word, "none") == 0)
        return *none = true, true;
    e->reversed = word[0] == '-';
    if (e->reversed)
        word++;
    for (int i = 0; i < EMU_PAD_AXIS_COUNT; i++) {
        if (strcasecmp(word, pad_names[i]) == 0) {
            e->kind = EMU_JOY_PAD;
            e->index = (u8)i;
            return true;
        }
    }
    if (parse_numbered(word, "axis", EMU_JOY_AXIS_MAX, &e->index)) {
        e->kind = EMU_JOY_AXIS;
        return true;
    }
    if (for_switch && !e->reversed && parse_numbered(word, "button", EMU_JOY_BUTTON_MAX, &e->index)) {
        e->kind = EMU_JOY_BUTTON;
        return true;
    }
    return false;
}

}  // namespace

void EMU_JoyMapDefaults()
{
    emu_joymap.count = 0;
    for (const EmuJoyMapEntry &e : default_map)
        emu_joymap.entry[emu_joymap.count++] = e;
    map_from_file = false;
    buttons_down = 0;
}

bool EMU_JoyMapParse(const char *name, const char *value)
{
    const int axis = EMU_AxisByName(name);
    const int sw = axis < 0 ? EMU_SwitchByName(name) : -1;
    if (axis < 0 && sw < 0)
        return false;
    if (!map_from_file) {
        emu_joymap.count = 0;
        map_from_file = true;
    }
    // Parse the whole list before taking any of it, so a bad line adds nothing.
    EmuJoyMapEntry found[EMU_JOYMAP_MAX];
    int n = 0;
    char list[80];
    if (strlen(value) >= sizeof(list))
        return false;
    strlcpy(list, value, sizeof(list));
    for (char *save = nullptr, *w = strtok_r(list, ", \t", &save); w; w = strtok_r(nullptr, ", \t", &save)) {
        EmuJoyMapEntry e{};
        bool none;
        if (!parse_source(w, sw >= 0, &e, &none))
            return false;
        if (none)
            continue;
        if (n == EMU_JOYMAP_MAX)
            return false;
        e.is_switch = sw >= 0;
        e.control = (u8)(sw >= 0 ? sw : axis);
        found[n++] = e;
    }
    if (emu_joymap.count + n > EMU_JOYMAP_MAX)
        return false;
    for (int i = 0; i < n; i++)
        emu_joymap.entry[emu_joymap.count++] = found[i];
    return true;
}

s32 EMU_JoyReading(s32 value, bool trigger, bool reversed)
{
    if (trigger) {
        value = value < 0 ? 0 : value > 32767 ? 32767 : value;
        const s32 reading = (value * EMU_READING_MAX + 16383) / 32767;
        return reversed ? EMU_READING_MAX - reading : reading;
    }
    // -32768 counts as -32767, so the range is symmetric and a centred stick reads the same
    // centre either way round.
    value = value < -32767 ? -32767 : value > 32767 ? 32767 : value;
    if (reversed)
        value = -value;
    return ((value + 32767) * EMU_READING_MAX + 32767) / 65534;
}

void EMU_JoyMotion(bool pad, int index, s32 value)
{
    const EmuJoySourceKind kind = pad ? EMU_JOY_PAD : EMU_JOY_AXIS;
    const bool trigger = pad && (index == EMU_PAD_LEFTTRIGGER || index == EMU_PAD_RIGHTTRIGGER);
    for (int i = 0; i < emu_joymap.count; i++) {
        const EmuJoyMapEntry &e = emu_joymap.entry[i];
        if (e.kind != kind || e.index != index)
            continue;
        const s32 reading = EMU_JoyReading(value, trigger, e.reversed);
        if (e.is_switch)
            EMU_SwitchSet(e.control, reading * EMU_SwitchPositions(e.control) / (EMU_READING_MAX + 1));
        else
            EMU_AxisJoystick(e.control, reading);
    }
}

void EMU_JoyButton(int index, bool down)
{
    if (index < 0 || index >= EMU_JOY_BUTTON_MAX)
        return;
    if (down)
        buttons_down |= 1u << index;
    else
        buttons_down &= ~(1u << index);
    u8 done = 0;
    for (int i = 0; i < emu_joymap.count; i++) {
        const EmuJoyMapEntry &e = emu_joymap.entry[i];
        if (e.is_switch && e.kind == EMU_JOY_BUTTON && e.index == index && !(done & (1u << e.control))) {
            done |= (u8)(1u << e.control);
            update_switch_from_buttons(e.control);
        }
    }
}

void EMU_JoyDetached()
{
    buttons_down = 0;  // the switches stay where the device left them
    for (int axis = 0; axis < EMU_AXIS_COUNT; axis++)
        EMU_AxisJoystickGone(axis);
}
