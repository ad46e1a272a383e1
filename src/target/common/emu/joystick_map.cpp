// Which joystick axis moves which stick or knob, and how a device value becomes a reading.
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

constexpr EmuJoyMapEntry default_map[] = {
    {EMU_AXIS_LEFT_H, EMU_JOY_PAD, EMU_PAD_LEFTX, false},
    {EMU_AXIS_LEFT_V, EMU_JOY_PAD, EMU_PAD_LEFTY, true},  // the device's y grows downwards
    {EMU_AXIS_RIGHT_H, EMU_JOY_PAD, EMU_PAD_RIGHTX, false},
    {EMU_AXIS_RIGHT_V, EMU_JOY_PAD, EMU_PAD_RIGHTY, true},
    {EMU_AXIS_AUX4, EMU_JOY_PAD, EMU_PAD_LEFTTRIGGER, false},
    {EMU_AXIS_AUX5, EMU_JOY_PAD, EMU_PAD_RIGHTTRIGGER, false},
    {EMU_AXIS_RIGHT_H, EMU_JOY_AXIS, 0, false},
    {EMU_AXIS_RIGHT_V, EMU_JOY_AXIS, 1, false},
    {EMU_AXIS_LEFT_V, EMU_JOY_AXIS, 2, false},
    {EMU_AXIS_LEFT_H, EMU_JOY_AXIS, 3, false},
    {EMU_AXIS_AUX4, EMU_JOY_AXIS, 4, false},
    {EMU_AXIS_AUX5, EMU_JOY_AXIS, 5, false},
    {EMU_AXIS_AUX6, EMU_JOY_AXIS, 6, false},
    {EMU_AXIS_AUX7, EMU_JOY_AXIS, 7, false},
};

bool map_from_file;  // the first pair of the file replaces the defaults

// "-rightx", "axis3", "none"; false when it is none of them.
bool parse_source(const char *word, EmuJoyMapEntry *e, bool *none)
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
    if (strncasecmp(word, "axis", 4) != 0 || word[4] < '0' || word[4] > '9')
        return false;
    char *end = nullptr;
    const long n = strtol(word + 4, &end, 10);
    if (*end || n >= EMU_JOY_AXIS_MAX)
        return false;
    e->kind = EMU_JOY_AXIS;
    e->index = (u8)n;
    return true;
}

}  // namespace

void EMU_JoyMapDefaults()
{
    emu_joymap.count = 0;
    for (const EmuJoyMapEntry &e : default_map)
        emu_joymap.entry[emu_joymap.count++] = e;
    map_from_file = false;
}

bool EMU_JoyMapParse(const char *name, const char *value)
{
    const int axis = EMU_AxisByName(name);
    if (axis < 0)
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
        if (!parse_source(w, &e, &none))
            return false;
        if (none)
            continue;
        if (n == EMU_JOYMAP_MAX)
            return false;
        e.axis = (u8)axis;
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
        if (e.kind == kind && e.index == index)
            EMU_AxisJoystick(e.axis, EMU_JoyReading(value, trigger, e.reversed));
    }
}

void EMU_JoyDetached()
{
    for (int axis = 0; axis < EMU_AXIS_COUNT; axis++)
        EMU_AxisJoystickGone(axis);
}
