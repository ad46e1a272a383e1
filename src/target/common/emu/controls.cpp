// Continuous stick and knob positions (mouse, joystick), momentary switches and the pilot's
// control settings. The keyboard's steps stay as they were; an axis moved by the mouse or a
// joystick follows that value until a key steps it again.
#include "emu.h"
#include "controls.h"
#include "config/ini.h"
#include "config/tx.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

// Keeps the positions of sticks, knobs and switches as keys, mouse and joystick change them, and
// reads the pilot's settings. An axis has three possible sources in the shared gui object: a key
// step count, a fine value or a joystick reading. Bits in fine_axes and joy_axes tell which one
// counts; setting one source clears the other's bit and moves the step count to the nearest step.
// Switches are counters that advance on a press, and a momentary one gets its old counter back on
// release.
EmuControlSettings emu_controls;

namespace {

constexpr int STEPS = 10;       // key steps from one end to the other
constexpr s32 STEP = 2000;      // raw value of one step
// Six is a multiple of both 2 and 3, so one counter serves two- and three-position switches: the
// wrap from 5 to 0 takes the first from 1 to 0 and the second from 2 to 0.
constexpr int SWITCH_STATES = 6;

// The index is the axis number, used also for axis_names, the bits in gui.fine_axes and
// gui.joy_axes and, below CALIBRATION_COUNT, Transmitter.calibration. These orders must stay in
// step.
int Gui::*const axis_fields[EMU_AXIS_COUNT] = {&Gui::aileron, &Gui::elevator, &Gui::throttle, &Gui::rudder,
                                               &Gui::aux4,    &Gui::aux5,     &Gui::aux6,     &Gui::aux7,
                                               &Gui::aux2,    &Gui::aux3};
constexpr const char *axis_names[EMU_AXIS_COUNT] = {"right_h", "left_v", "right_v", "left_h", "aux4",
                                                    "aux5",    "aux6",   "aux7",    "aux2",   "aux3"};

// Shares its order with switch_names, switch_keys and the bits of the momentary and held masks;
// the eight entries just fill a u8 mask.
int Gui::*const switch_fields[EMU_SWITCH_COUNT] = {&Gui::rud_dr, &Gui::ele_dr, &Gui::ail_dr, &Gui::gear,
                                                   &Gui::mix,    &Gui::fmod,   &Gui::hold,   &Gui::trn};
constexpr const char *switch_names[EMU_SWITCH_COUNT] = {"rud_dr", "ele_dr", "ail_dr", "gear",
                                                        "mix",    "fmod",   "hold",   "trn"};
constexpr char switch_keys[EMU_SWITCH_COUNT] = {'x', 'c', 'v', 'z', 'b', 'n', 'm', ','};

bool valid_axis(int axis) { return axis >= 0 && axis < EMU_AXIS_COUNT; }
bool valid_switch(int sw) { return sw >= 0 && sw < EMU_SWITCH_COUNT; }
u16 bit(int n) { return (u16)(1u << n); }

s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The key step nearest to a value.
int nearest_step(s32 value) { return clamp((clamp(value, -EMU_AXIS_FULL, EMU_AXIS_FULL) + EMU_AXIS_FULL + STEP / 2) / STEP, 0, STEPS); }

constexpr StickCalibration no_calibration{};  // aux2 and aux3 have no calibration record

const StickCalibration &calibration_of(int axis)
{
    return axis < CALIBRATION_COUNT ? Transmitter.calibration[axis] : no_calibration;
}

void set_switch(int sw, int counter)
{
    gui.*switch_fields[sw] = counter;
    if (sw == EMU_SW_AIL_DR)
        gui.dr = counter;  // the dual-rate switch reads the aileron one
}

bool is_word(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

bool parse_bool(const char *value, bool *out)
{
    for (const char *yes : {"1", "yes", "on", "true"})
        if (is_word(value, yes))
            return *out = true, true;
    for (const char *no : {"0", "no", "off", "false"})
        if (is_word(value, no))
            return *out = false, true;
    return false;
}

// Calls `fn` for each word of a list separated by commas or blanks; stops on false.
template <typename Fn> bool each_word(const char *list, Fn fn)
{
    char word[24];
    const char *p = list;
    while (*p) {
        while (*p == ',' || *p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        size_t n = 0;
        while (p[n] && p[n] != ',' && p[n] != ' ' && p[n] != '\t')
            n++;
        // The terminator needs a place too, so 23 characters are the most; a longer word fails the
        // whole list.
        if (n >= sizeof(word))
            return false;
        memcpy(word, p, n);
        word[n] = '\0';
        p += n;
        if (!fn(word))
            return false;
    }
    return true;
}

// Builds the new set aside and stores it only when each word is known, so one misspelt name leaves
// the old set in force. The word none adds no switch, and alone it gives an empty set.
bool parse_momentary(const char *value)
{
    u8 mask = 0;
    const bool ok = each_word(value, [&](const char *w) {
        if (is_word(w, "none"))
            return true;
        const int sw = EMU_SwitchByName(w);
        if (sw < 0)
            return false;
        mask |= (u8)bit(sw);
        return true;
    });
    if (ok)
        emu_controls.momentary = mask;
    return ok;
}

int settings_handler(void *, const char *section, const char *name, const char *value)
{
    bool ok = false;
    if (is_word(section, "window") && is_word(name, "layout")) {
        ok = is_word(value, "large") || is_word(value, "standard");
        if (ok)
            emu_controls.large_layout = is_word(value, "large");
    } else if (is_word(section, "mouse") && is_word(name, "center")) {
        ok = parse_bool(value, &emu_controls.center_sticks);
    } else if (is_word(section, "switches") && is_word(name, "momentary")) {
        ok = parse_momentary(value);
    } else if (is_word(section, "joystick")) {
        ok = EMU_JoyMapParse(name, value);
    }
    if (!ok)
        tfp_printf("controls.ini: [%s] %s = %s not understood\n", section, name, value);
    return 1;  // reported here; the rest of the file still counts
}

}  // namespace

const char *EMU_AxisName(int axis) { return valid_axis(axis) ? axis_names[axis] : ""; }

int EMU_AxisByName(const char *name)
{
    for (int i = 0; i < EMU_AXIS_COUNT; i++)
        if (is_word(name, axis_names[i]))
            return i;
    return -1;
}

const char *EMU_SwitchName(int sw) { return valid_switch(sw) ? switch_names[sw] : ""; }

int EMU_SwitchByName(const char *name)
{
    for (int i = 0; i < EMU_SWITCH_COUNT; i++)
        if (is_word(name, switch_names[i]))
            return i;
    return -1;
}

int EMU_SwitchPositions(int sw) { return sw == EMU_SW_MIX || sw == EMU_SW_FMOD ? 3 : 2; }

int EMU_ThrottleAxis()
{
    return Transmitter.mode == MODE_1 || Transmitter.mode == MODE_3 ? EMU_AXIS_RIGHT_V : EMU_AXIS_LEFT_V;
}

// The joystick wins over the fine value, and that over the key steps. A joystick reading comes
// back uncalibrated, from 0 to EMU_READING_MAX, while the other two are centred on 0;
// EMU_AxisPosition() gives one scale for all three.
s32 EMU_AxisRaw(int axis)
{
    if (!valid_axis(axis))
        return 0;
    if (gui.joy_axes & bit(axis))
        return gui.joy[axis];
    if (gui.fine_axes & bit(axis))
        return gui.fine[axis];
    return clamp(gui.*axis_fields[axis], 0, STEPS) * STEP - EMU_AXIS_FULL;
}

s32 EMU_AxisPosition(int axis)
{
    if (valid_axis(axis) && (gui.joy_axes & bit(axis)))
        return EMU_ApplyCalibration(gui.joy[axis], calibration_of(axis));
    return EMU_AxisRaw(axis);
}

bool EMU_AxisFollowsJoystick(int axis) { return valid_axis(axis) && (gui.joy_axes & bit(axis)); }

void EMU_AxisSet(int axis, s32 value)
{
    if (!valid_axis(axis))
        return;
    value = clamp(value, -EMU_AXIS_FULL, EMU_AXIS_FULL);
    gui.fine[axis] = value;
    gui.fine_axes |= bit(axis);
    gui.joy_axes &= (u16)~bit(axis);
    gui.*axis_fields[axis] = nearest_step(value);
}

void EMU_AxisRelease(int axis)
{
    if (emu_controls.center_sticks && axis >= EMU_AXIS_RIGHT_H && axis <= EMU_AXIS_LEFT_H &&
        axis != EMU_ThrottleAxis())
        EMU_AxisSet(axis, 0);
}

void EMU_AxisStep(int axis, int delta)
{
    if (!valid_axis(axis))
        return;
    int &steps = gui.*axis_fields[axis];
    if ((gui.fine_axes | gui.joy_axes) & bit(axis)) {
        // From between two steps the key goes to the next one in its direction.
        const s32 from_bottom = EMU_AxisPosition(axis) + EMU_AXIS_FULL;
        // The position is read before these bits are cleared; afterwards it would come from the
        // step count instead.
        gui.fine_axes &= (u16)~bit(axis);
        gui.joy_axes &= (u16)~bit(axis);
        // Rounds down before a step up, and up before a step down. At 5300 above the bottom, +1
        // starts from 2 and ends at 3, while -1 starts from 3 and ends at 2; on an exact step such
        // as 6000 both start from 3.
        if (delta > 0)
            steps = from_bottom / STEP;
        else if (delta < 0)
            steps = (from_bottom + STEP - 1) / STEP;
        else
            steps = nearest_step(from_bottom - EMU_AXIS_FULL);
    }
    steps = clamp(steps + delta, 0, STEPS);
}

void EMU_AxisJoystick(int axis, s32 reading)
{
    if (!valid_axis(axis))
        return;
    gui.joy[axis] = clamp(reading, 0, EMU_READING_MAX);
    gui.joy_axes |= bit(axis);
    gui.fine_axes &= (u16)~bit(axis);
    // Relies on the joystick bit set above, which makes EMU_AxisPosition() calibrate the new
    // reading.
    gui.*axis_fields[axis] = nearest_step(EMU_AxisPosition(axis));
}

// Holds the axis where the joystick left it: the calibrated position becomes a fine value, so the
// axis does not jump.
void EMU_AxisJoystickGone(int axis)
{
    if (EMU_AxisFollowsJoystick(axis))
        EMU_AxisSet(axis, EMU_AxisPosition(axis));
}

// Channels count from 1 and axes from 0, so channel 1 is axis 0. Axes without a joystick and
// channels beyond the calibrated ones go to EMU_RawInput().
s32 EMU_CalibratedInput(int channel)
{
    if (channel >= 1 && channel <= CALIBRATION_COUNT && EMU_AxisFollowsJoystick(channel - 1))
        return EMU_AxisPosition(channel - 1);
    return EMU_RawInput(channel);
}

// Scales each side of the zero point separately, so an off-centre stick still reaches both ends.
// With min 100, zero 500 and max 700, reading 600 gives half of EMU_AXIS_FULL and 300 gives minus
// half.
s32 EMU_ApplyCalibration(s32 reading, const StickCalibration &cal)
{
    s32 min = cal.min, zero = cal.zero, max = cal.max;
    // A record out of order or without width, such as one with all values 0, is replaced by the
    // full reading range with zero in its middle.
    if (!(min < max && min <= zero && zero <= max)) {
        min = 0;
        zero = (EMU_READING_MAX + 1) / 2;
        max = EMU_READING_MAX;
    }
    s32 value;
    // zero may equal max or min, which leaves that side no width; the inner checks avoid dividing
    // by 0 and count a reading past it as full deflection.
    if (reading >= zero)
        value = max > zero ? (reading - zero) * EMU_AXIS_FULL / (max - zero) : (reading > zero ? EMU_AXIS_FULL : 0);
    else
        value = zero > min ? (reading - zero) * EMU_AXIS_FULL / (zero - min) : -EMU_AXIS_FULL;
    return clamp(value, -EMU_AXIS_FULL, EMU_AXIS_FULL);
}

int EMU_SwitchPosition(int sw)
{
    if (!valid_switch(sw))
        return 0;
    const int counter = gui.*switch_fields[sw];
    return EMU_SwitchPositions(sw) == 3 ? counter % 3 : counter & 1;
}

bool EMU_SwitchIsMomentary(int sw) { return valid_switch(sw) && (emu_controls.momentary & bit(sw)); }
bool EMU_SwitchIsHeld(int sw) { return valid_switch(sw) && (gui.held_switches & bit(sw)); }

void EMU_SwitchPress(int sw)
{
    if (!valid_switch(sw) || EMU_SwitchIsHeld(sw))
        return;  // a held momentary switch ignores the key's auto-repeat
    const int counter = gui.*switch_fields[sw];
    if (EMU_SwitchIsMomentary(sw)) {
        // Kept for EMU_SwitchRelease(): a counter of 3 goes to 4 while held and returns to 3
        // rather than moving on to 5.
        gui.held_from[sw] = (u8)counter;
        gui.held_switches |= (u8)bit(sw);
    }
    set_switch(sw, (counter + 1) % SWITCH_STATES);
}

void EMU_SwitchRelease(int sw)
{
    if (!EMU_SwitchIsHeld(sw))
        return;
    gui.held_switches &= (u8)~bit(sw);
    set_switch(sw, gui.held_from[sw]);
}

// Compares addresses, not values, so the caller must pass the field of gui itself; a copy gives
// -1.
int EMU_AxisOfField(const int &field)
{
    for (int i = 0; i < EMU_AXIS_COUNT; i++)
        if (&(gui.*axis_fields[i]) == &field)
            return i;
    return -1;
}

int EMU_SwitchOfField(const int &field)
{
    for (int i = 0; i < EMU_SWITCH_COUNT; i++)
        if (&(gui.*switch_fields[i]) == &field)
            return i;
    return -1;
}

void EMU_SwitchSet(int sw, int position)
{
    if (!valid_switch(sw))
        return;
    // Forgetting the hold keeps a later key release from putting the old counter back over this
    // position.
    gui.held_switches &= (u8)~bit(sw);
    set_switch(sw, clamp(position, 0, EMU_SwitchPositions(sw) - 1));
}

void EMU_SwitchReleaseAll()
{
    for (int i = 0; i < EMU_SWITCH_COUNT; i++)
        EMU_SwitchRelease(i);
}

int EMU_SwitchForKey(int key)
{
    for (int i = 0; i < EMU_SWITCH_COUNT; i++)
        if (switch_keys[i] == key)
            return i;
    return -1;
}

void EMU_ControlsDefaults()
{
    emu_controls = EmuControlSettings{};
    emu_controls.momentary = (u8)bit(EMU_SW_TRN);  // the trainer switch springs back
}

void EMU_ControlsLoad(const char *path)
{
    // Defaults come first, since the file may name only some of the settings.
    EMU_ControlsDefaults();
    EMU_JoyMapDefaults();
    ini_parse(path, settings_handler, nullptr);
}
