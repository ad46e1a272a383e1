// The emulator's controls beyond the keyboard steps: continuous stick and knob positions from
// the mouse or a joystick, switches that spring back, and the pilot's settings for them.
#pragma once

#include "common.h"

struct StickCalibration;

// The ten analog controls; the first eight in the order of raw inputs 1..8.
enum EmuAxis {
    EMU_AXIS_RIGHT_H,  // input 1, `aileron`
    EMU_AXIS_LEFT_V,   // input 2, `elevator`
    EMU_AXIS_RIGHT_V,  // input 3, `throttle`
    EMU_AXIS_LEFT_H,   // input 4, `rudder`
    EMU_AXIS_AUX4,     // inputs 5..8
    EMU_AXIS_AUX5,
    EMU_AXIS_AUX6,
    EMU_AXIS_AUX7,
    EMU_AXIS_AUX2,  // not read by the firmware
    EMU_AXIS_AUX3,
    EMU_AXIS_COUNT
};

// The switches, in the order of their keys x c v z b n m ",".
enum EmuSwitch {
    EMU_SW_RUD_DR,
    EMU_SW_ELE_DR,
    EMU_SW_AIL_DR,
    EMU_SW_GEAR,
    EMU_SW_MIX,
    EMU_SW_FMOD,
    EMU_SW_HOLD,
    EMU_SW_TRN,
    EMU_SWITCH_COUNT
};

constexpr s32 EMU_AXIS_FULL = 10000;
// A joystick's readings have the range of a 12-bit converter, like the real gimbals, so the
// firmware's calibration applies to them unchanged.
constexpr s32 EMU_READING_MAX = 4095;

const char *EMU_AxisName(int axis);  // "right_h" ... "aux3"
int EMU_AxisByName(const char *name);  // -1 when unknown (any case)
const char *EMU_SwitchName(int sw);    // "rud_dr" ... "trn"
int EMU_SwitchByName(const char *name);
int EMU_SwitchPositions(int sw);  // 2 or 3

// Axes. Values are -10000..10000 (the raw input scale of the keyboard steps).
void EMU_AxisSet(int axis, s32 value);    // the mouse put the axis here
void EMU_AxisRelease(int axis);           // the mouse let go: springs back when set so
s32 EMU_AxisPosition(int axis);           // where the control stands, calibrated
s32 EMU_AxisRaw(int axis);                // its raw reading (a joystick's: 0..4095)
void EMU_AxisStep(int axis, int delta);   // a key step, from wherever the axis stands
void EMU_AxisJoystick(int axis, s32 reading);  // a joystick moved it (0..4095)
void EMU_AxisJoystickGone(int axis);      // its joystick went away: the axis stays where it was
bool EMU_AxisFollowsJoystick(int axis);
// Which physical axis is the throttle in the current stick mode (it never springs back).
int EMU_ThrottleAxis();

// The firmware's reading of an input: joystick readings go through the transmitter's stick
// calibration, everything else is the raw value.
s32 EMU_CalibratedInput(int channel);
// Calibration of a 0..4095 reading to -10000..10000; an unset or unusable calibration
// (all zero before the first calibration) reads the converter's full range.
s32 EMU_ApplyCalibration(s32 reading, const StickCalibration &cal);

// Switches.
int EMU_SwitchPosition(int sw);  // 0 .. positions - 1
void EMU_SwitchPress(int sw);    // key or mouse down: one step; a momentary switch is held
void EMU_SwitchRelease(int sw);  // key or mouse up: a held momentary switch steps back
bool EMU_SwitchIsMomentary(int sw);
bool EMU_SwitchIsHeld(int sw);
int EMU_SwitchForKey(int key);  // -1 when the key is not a switch key
// The window lost the keyboard: a key let go elsewhere never reports its release.
void EMU_SwitchReleaseAll();
// The control behind a field of `gui` (-1 for any other field).
int EMU_AxisOfField(const int &field);
int EMU_SwitchOfField(const int &field);

// The pilot's settings, from "controls.ini" in the data directory.
struct EmuControlSettings {
    bool large_layout;        // the window with the drawn controls beside the value panel
    bool center_sticks;       // sticks let go by the mouse spring back (not the throttle)
    u8 momentary;             // bit per EmuSwitch
};
extern EmuControlSettings emu_controls;
void EMU_ControlsDefaults();
// Reads the file (missing: the defaults); reports bad lines on the console.
void EMU_ControlsLoad(const char *path);
constexpr const char EMU_CONTROLS_FILE[] = "filesystem/kx12/controls.ini";

// Joystick map. A source is a game controller's named axis ("leftx", "lefty", "rightx",
// "righty", "lefttrigger", "righttrigger"), a plain joystick's numbered axis ("axis0" ...),
// optionally reversed with a leading '-', or (for switches only) a button ("button0" ...).
enum EmuJoySourceKind : u8 { EMU_JOY_PAD, EMU_JOY_AXIS, EMU_JOY_BUTTON };
enum EmuPadAxis { EMU_PAD_LEFTX, EMU_PAD_LEFTY, EMU_PAD_RIGHTX, EMU_PAD_RIGHTY, EMU_PAD_LEFTTRIGGER,
                  EMU_PAD_RIGHTTRIGGER, EMU_PAD_AXIS_COUNT };
struct EmuJoyMapEntry {
    u8 control;      // EmuAxis, or EmuSwitch when `is_switch`
    bool is_switch;  // an axis sets the position by its range (halves or thirds); buttons
                     // listed for one switch set position 1, 2 ... for the first one held
    EmuJoySourceKind kind;
    u8 index;  // EmuPadAxis, the joystick axis or the button number
    bool reversed;
};
constexpr int EMU_JOYMAP_MAX = 32;
constexpr int EMU_JOY_AXIS_MAX = 32;
constexpr int EMU_JOY_BUTTON_MAX = 32;
struct EmuJoyMap {
    EmuJoyMapEntry entry[EMU_JOYMAP_MAX];
    int count;
};
extern EmuJoyMap emu_joymap;
void EMU_JoyMapDefaults();
// One name/value pair of the [joystick] section: "left_h = leftx, -axis3", "gear = button0".
// The first pair read replaces the defaults. Returns false on a bad control or source, and
// then adds nothing of the line.
bool EMU_JoyMapParse(const char *name, const char *value);
// Device value (-32768..32767; triggers 0..32767) to a 0..4095 reading.
s32 EMU_JoyReading(s32 value, bool trigger, bool reversed);
// A device axis moved: every mapped control follows it. `pad` says whether the device was
// opened as a game controller (named axes) or as a plain joystick (numbered axes).
void EMU_JoyMotion(bool pad, int index, s32 value);
// A device button went down or up: the switches it is mapped to follow.
void EMU_JoyButton(int index, bool down);
// The device went away: its controls stay where they are, under keyboard and mouse again.
void EMU_JoyDetached();
// Puts a switch in a position directly (a joystick's switch); lets go of a held one.
void EMU_SwitchSet(int sw, int position);
