// Mouse positions, momentary switches, the controls file, the joystick axis map and scaling,
// and joystick readings through the stick calibration, without a window or a device.
#include "emu.h"
#include "controls.h"
#include "config/tx.h"
#include "test_platform.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void key(const char *text)
{
    EMU_KeyDown(text, (unsigned char)text[0], false);
    EMU_KeyUp(text, (unsigned char)text[0], false);
}

struct ControlsTest : ::testing::Test {
    void SetUp() override
    {
        memset(&gui, 0, sizeof(gui));
        memset(Transmitter.calibration, 0, sizeof(Transmitter.calibration));
        Transmitter.mode = MODE_2;
        set_stick_positions();
        EMU_ControlsDefaults();
        EMU_JoyMapDefaults();
        tp::clear_console();
    }
    void TearDown() override
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    // Loads a controls file with the given text.
    void load(const char *text)
    {
        char name[] = "/tmp/tarvex_controls_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text, strlen(text)), (ssize_t)strlen(text));
        close(fd);
        path = name;
        EMU_ControlsLoad(name);
    }
    std::string path;
};

// Position of a switch as its raw inputs show it: the number of the input reading +100 %.
int shown_position(int first_input, int positions)
{
    for (int p = 0; p < positions; p++)
        if (EMU_RawInput(first_input + p) == 10000)
            return p;
    return -1;
}

}  // namespace

TEST_F(ControlsTest, MouseMovesAnAxisContinuouslyAndKeysStepOnFromThere)
{
    EMU_AxisSet(EMU_AXIS_RIGHT_H, 1234);
    EXPECT_EQ(EMU_RawInput(1), 1234);
    EXPECT_EQ(EMU_CalibratedInput(1), 1234);  // no calibration for mouse positions
    EMU_AxisSet(EMU_AXIS_RIGHT_H, 25000);
    EXPECT_EQ(EMU_RawInput(1), 10000);
    EMU_AxisSet(EMU_AXIS_RIGHT_H, -25000);
    EXPECT_EQ(EMU_RawInput(1), -10000);

    // A key steps from where the mouse left the stick to the next step in its direction.
    struct Case {
        s32 left;
        const char *key;
        s32 after;
    } cases[] = {{1234, "r", 2000},  {1234, "f", 0},     {-9001, "r", -8000},
                 {9500, "r", 10000}, {3100, "f", 2000}, {2000, "r", 4000}, {-10000, "f", -10000}};
    for (const auto &c : cases) {
        EMU_AxisSet(EMU_AXIS_RIGHT_H, c.left);
        key(c.key);
        EXPECT_EQ(EMU_RawInput(1), c.after) << c.left << " " << c.key;
    }
    // Other axes are untouched by all this.
    EXPECT_EQ(EMU_RawInput(3), 0);
    EXPECT_EQ(EMU_RawInput(2), -10000);
}

TEST_F(ControlsTest, ReleasedSticksCentreOnlyWhenAskedAndNeverTheThrottle)
{
    struct Case {
        Mode mode;
        bool centre;
        int axis;
        bool centred;
    } cases[] = {
        {MODE_2, false, EMU_AXIS_RIGHT_H, false}, {MODE_2, true, EMU_AXIS_RIGHT_H, true},
        {MODE_2, true, EMU_AXIS_RIGHT_V, true},   {MODE_2, true, EMU_AXIS_LEFT_H, true},
        {MODE_2, true, EMU_AXIS_LEFT_V, false},  // the throttle in modes 2 and 4
        {MODE_4, true, EMU_AXIS_LEFT_V, false},   {MODE_1, true, EMU_AXIS_LEFT_V, true},
        {MODE_1, true, EMU_AXIS_RIGHT_V, false},  // the throttle in modes 1 and 3
        {MODE_3, true, EMU_AXIS_RIGHT_V, false},  {MODE_2, true, EMU_AXIS_AUX4, false},  // knobs stay
    };
    for (const auto &c : cases) {
        Transmitter.mode = c.mode;
        emu_controls.center_sticks = c.centre;
        EMU_AxisSet(c.axis, 7000);
        EMU_AxisRelease(c.axis);
        EXPECT_EQ(EMU_AxisRaw(c.axis), c.centred ? 0 : 7000) << "mode " << c.mode << " axis " << c.axis;
    }
}

TEST_F(ControlsTest, MomentarySwitchReturnsOnReleaseOthersStay)
{
    emu_controls.momentary = 1u << EMU_SW_GEAR | 1u << EMU_SW_MIX | 1u << EMU_SW_AIL_DR;
    // gear (inputs 15, 16), mix (17-19) and aileron dual rate (13, 14) spring back; the
    // elevator dual rate (11, 12) stays where it was put.
    struct Case {
        const char *key;
        int first_input, positions;
        bool momentary;
    } cases[] = {{"z", 15, 2, true}, {"b", 17, 3, true}, {"v", 13, 2, true}, {"c", 11, 2, false}};
    for (const auto &c : cases) {
        const int before = shown_position(c.first_input, c.positions);
        EMU_KeyDown(c.key, c.key[0], false);
        const int held = shown_position(c.first_input, c.positions);
        EXPECT_EQ(held, (before + 1) % c.positions) << c.key;
        if (c.momentary) {
            EMU_KeyDown(c.key, c.key[0], false);  // the key's auto-repeat while held
            EXPECT_EQ(shown_position(c.first_input, c.positions), held) << c.key << " moved on auto-repeat";
        }
        EMU_KeyUp(c.key, c.key[0], false);
        const int after = shown_position(c.first_input, c.positions);
        if (c.momentary) {
            EXPECT_EQ(after, before) << c.key << " did not return";
        } else {
            EXPECT_NE(after, before) << c.key << " returned";
        }
    }
    EXPECT_EQ(gui.dr, gui.ail_dr);  // the dual-rate switch follows the aileron one back

    // The mouse holds it the same way.
    EMU_SwitchPress(EMU_SW_GEAR);
    EXPECT_TRUE(EMU_SwitchIsHeld(EMU_SW_GEAR));
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_GEAR), 1);
    EMU_SwitchRelease(EMU_SW_GEAR);
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_GEAR), 0);
    // Releasing a switch that is not momentary does not move it.
    EMU_SwitchPress(EMU_SW_FMOD);
    EMU_SwitchRelease(EMU_SW_FMOD);
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_FMOD), 1);

    // The window losing the keyboard lets go of every held switch, and of nothing else.
    EMU_KeyDown("z", 'z', false);
    EMU_KeyDown("b", 'b', false);
    EMU_KeyDown("n", 'n', false);
    EMU_SwitchReleaseAll();
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_GEAR), 0);
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_MIX), 0);
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_FMOD), 2);
    EXPECT_EQ(gui.held_switches, 0u);
}

TEST_F(ControlsTest, TrainerSwitchIsMomentaryByDefault)
{
    for (int sw = 0; sw < EMU_SWITCH_COUNT; sw++)
        EXPECT_EQ(EMU_SwitchIsMomentary(sw), sw == EMU_SW_TRN) << EMU_SwitchName(sw);
    EMU_KeyDown(",", ',', false);
    EXPECT_EQ(gui.trn, 1);
    EMU_KeyUp(",", ',', false);
    EXPECT_EQ(gui.trn, 0);
}

TEST_F(ControlsTest, ControlsFileSetsLayoutCentringAndMomentarySwitches)
{
    load("; the pilot's controls\n"
         "[window]\nlayout = large\n"
         "[mouse]\ncenter = yes\n"
         "[switches]\nmomentary = gear, HOLD trn\n");
    EXPECT_TRUE(emu_controls.large_layout);
    EXPECT_TRUE(emu_controls.center_sticks);
    EXPECT_EQ(emu_controls.momentary, 1u << EMU_SW_GEAR | 1u << EMU_SW_HOLD | 1u << EMU_SW_TRN);
    EXPECT_EQ(tp::console(), "");

    load("[switches]\nmomentary = none\n");
    EXPECT_FALSE(emu_controls.large_layout);  // a new file starts from the defaults
    EXPECT_EQ(emu_controls.momentary, 0u);

    // Bad values are reported and leave the defaults; the good lines still count.
    load("[window]\nlayout = huge\n[mouse]\ncenter = maybe\n[switches]\nmomentary = gear, flaps\n"
         "[joystick]\nleft_h = leftx\n[nonsense]\nx = 1\n");
    EXPECT_FALSE(emu_controls.large_layout);
    EXPECT_FALSE(emu_controls.center_sticks);
    EXPECT_EQ(emu_controls.momentary, 1u << EMU_SW_TRN);
    EXPECT_EQ(emu_joymap.count, 1);
    const std::string console = tp::console();
    for (const char *bad : {"[window] layout = huge not understood", "[mouse] center = maybe not understood",
                            "[switches] momentary = gear, flaps not understood", "[nonsense] x = 1 not understood"})
        EXPECT_NE(console.find(bad), std::string::npos) << bad << "\n" << console;

    // A missing file gives the defaults.
    EMU_ControlsLoad("/nonexistent/controls.ini");
    EXPECT_FALSE(emu_controls.large_layout);
    EXPECT_EQ(emu_controls.momentary, 1u << EMU_SW_TRN);
    EXPECT_GT(emu_joymap.count, 0);
}

TEST_F(ControlsTest, DeviceValuesScaleToTheConverterRange)
{
    struct Case {
        s32 value;
        bool trigger, reversed;
        s32 reading;
    } cases[] = {
        {-32768, false, false, 0},  {32767, false, false, 4095}, {0, false, false, 2048},
        {-1, false, false, 2047},   {16384, false, false, 3071}, {-40000, false, false, 0},
        {40000, false, false, 4095}, {-32768, false, true, 4095}, {32767, false, true, 0},
        {0, false, true, 2048},  // centred reads centred either way round
        {16384, false, true, 1024},
        {0, true, false, 0},        {32767, true, false, 4095},  {16384, true, false, 2048},
        {-5, true, false, 0},       {0, true, true, 4095},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EMU_JoyReading(c.value, c.trigger, c.reversed), c.reading)
            << c.value << (c.trigger ? " trigger" : "") << (c.reversed ? " reversed" : "");
}

TEST_F(ControlsTest, ReadingsGoThroughTheStickCalibration)
{
    struct Case {
        StickCalibration cal;  // max, min, zero
        s32 reading, value;
    } cases[] = {
        // A calibrated gimbal: its own centre and ends, each half scaled on its own.
        {{3800, 300, 2000}, 2000, 0},   {{3800, 300, 2000}, 3800, 10000}, {{3800, 300, 2000}, 300, -10000},
        {{3800, 300, 2000}, 2900, 5000}, {{3800, 300, 2000}, 1150, -5000}, {{3800, 300, 2000}, 4095, 10000},
        {{3800, 300, 2000}, 0, -10000},
        // A centre at one end still reads the other half.
        {{3000, 1000, 1000}, 1000, 0},  {{3000, 1000, 1000}, 900, -10000}, {{3000, 1000, 1000}, 2000, 5000},
        {{3000, 1000, 3000}, 3000, 0},  {{3000, 1000, 3000}, 3100, 10000},
        // Never calibrated (all zero) or unusable: the converter's full range, centre 2048.
        {{0, 0, 0}, 2048, 0},           {{0, 0, 0}, 4095, 10000},         {{0, 0, 0}, 0, -10000},
        {{0, 0, 0}, 1024, -5000},       {{100, 3000, 2000}, 0, -10000},   {{3000, 1000, 3500}, 2048, 0},
        {{0, 65535, 0}, 4095, 10000},  // what the calibration starts from before the sticks move
    };
    for (const auto &c : cases)
        EXPECT_EQ(EMU_ApplyCalibration(c.reading, c.cal), c.value)
            << "max " << c.cal.max << " min " << c.cal.min << " zero " << c.cal.zero << " reading " << c.reading;
}

TEST_F(ControlsTest, JoystickAxesReadRawForCalibrationAndCalibratedForTheMixer)
{
    Transmitter.calibration[EMU_AXIS_RIGHT_V] = {3600, 400, 2100};
    EMU_JoyMotion(true, EMU_PAD_RIGHTY, -32768);  // pushed up (the map reverses y)
    EXPECT_TRUE(EMU_AxisFollowsJoystick(EMU_AXIS_RIGHT_V));
    EXPECT_EQ(EMU_RawInput(3), 4095);          // what the calibration page records
    EXPECT_EQ(EMU_CalibratedInput(3), 10000);  // what the mixer reads
    EMU_JoyMotion(true, EMU_PAD_RIGHTY, 0);
    EXPECT_EQ(EMU_RawInput(3), 2048);
    EXPECT_EQ(EMU_CalibratedInput(3), (2048 - 2100) * 10000 / (2100 - 400));
    // Inputs the joystick does not drive read as before.
    EXPECT_EQ(EMU_CalibratedInput(1), 0);
    EXPECT_EQ(EMU_CalibratedInput(15), 10000);

    // A key takes the axis back from the joystick, stepping on from where it stood (-3 %).
    key("e");
    EXPECT_FALSE(EMU_AxisFollowsJoystick(EMU_AXIS_RIGHT_V));
    EXPECT_EQ(EMU_RawInput(3), 0);
    // The next movement of the device takes it again.
    EMU_JoyMotion(true, EMU_PAD_RIGHTY, 32767);
    EXPECT_EQ(EMU_CalibratedInput(3), -10000);

    // Unplugged: the stick stays where the device left it, under the keyboard and mouse again.
    EMU_JoyMotion(true, EMU_PAD_LEFTX, 16384);
    const s32 left_h = EMU_CalibratedInput(4);
    EMU_JoyDetached();
    for (int axis = 0; axis < EMU_AXIS_COUNT; axis++)
        EXPECT_FALSE(EMU_AxisFollowsJoystick(axis));
    EXPECT_EQ(EMU_RawInput(3), -10000);
    EXPECT_EQ(EMU_RawInput(4), left_h);
}

TEST_F(ControlsTest, DefaultMapServesGameControllersAndPlainJoysticksApart)
{
    struct Case {
        bool pad;
        int index;
        s32 value;
        int axis;     // the control that moves
        s32 reading;  // its raw reading
    } cases[] = {
        {true, EMU_PAD_LEFTX, 32767, EMU_AXIS_LEFT_H, 4095},
        {true, EMU_PAD_LEFTY, 32767, EMU_AXIS_LEFT_V, 0},  // pulled down
        {true, EMU_PAD_RIGHTX, -32768, EMU_AXIS_RIGHT_H, 0},
        {true, EMU_PAD_RIGHTY, -32768, EMU_AXIS_RIGHT_V, 4095},
        {true, EMU_PAD_LEFTTRIGGER, 32767, EMU_AXIS_AUX4, 4095},
        {true, EMU_PAD_RIGHTTRIGGER, 0, EMU_AXIS_AUX5, 0},
        // A transmitter in joystick mode: channels in the order aileron, elevator, throttle,
        // rudder, onto the sticks of mode 2.
        {false, 0, 32767, EMU_AXIS_RIGHT_H, 4095},
        {false, 1, 32767, EMU_AXIS_RIGHT_V, 4095},
        {false, 2, -32768, EMU_AXIS_LEFT_V, 0},
        {false, 3, 0, EMU_AXIS_LEFT_H, 2048},
        {false, 7, 32767, EMU_AXIS_AUX7, 4095},
    };
    for (const auto &c : cases) {
        SetUp();
        EMU_JoyMotion(c.pad, c.index, c.value);
        for (int axis = 0; axis < EMU_AXIS_COUNT; axis++) {
            EXPECT_EQ(EMU_AxisFollowsJoystick(axis), axis == c.axis)
                << (c.pad ? "pad " : "axis ") << c.index << " moved " << EMU_AxisName(axis);
        }
        EXPECT_EQ(EMU_AxisRaw(c.axis), c.reading) << (c.pad ? "pad " : "axis ") << c.index;
    }
    // An axis nothing is mapped to moves nothing.
    SetUp();
    EMU_JoyMotion(false, 20, 32767);
    EXPECT_EQ(gui.joy_axes, 0u);
}

TEST_F(ControlsTest, AxisMapFromTheFileReplacesTheDefaults)
{
    load("[joystick]\n"
         "right_h = -axis2\n"
         "aux6 = axis2, righttrigger\n"
         "LEFT_V = none\n");
    ASSERT_EQ(emu_joymap.count, 3);
    EXPECT_EQ(tp::console(), "");
    // One device axis may drive two controls, each its own way round.
    EMU_JoyMotion(false, 2, 32767);
    EXPECT_EQ(EMU_AxisRaw(EMU_AXIS_RIGHT_H), 0);
    EXPECT_EQ(EMU_AxisRaw(EMU_AXIS_AUX6), 4095);
    EMU_JoyMotion(true, EMU_PAD_RIGHTTRIGGER, 16384);
    EXPECT_EQ(EMU_AxisRaw(EMU_AXIS_AUX6), 2048);
    // The defaults are gone: axis 0 and the left stick of a game controller move nothing.
    EMU_JoyMotion(false, 0, 32767);
    EMU_JoyMotion(true, EMU_PAD_LEFTX, 32767);
    EXPECT_EQ(gui.joy_axes, 1u << EMU_AXIS_RIGHT_H | 1u << EMU_AXIS_AUX6);

    // Bad pairs are reported and add nothing, not even the good sources on their line.
    load("[joystick]\n"
         "left_h = leftx\n"
         "right_h = rightx, axis32\n"
         "rudder = leftx\n"
         "aux2 = axis\n"
         "aux3 = -\n"
         "aux4 = axis1x\n"
         "aux5 = lefttrigger\n");
    ASSERT_EQ(emu_joymap.count, 2);
    EXPECT_EQ(emu_joymap.entry[0].control, EMU_AXIS_LEFT_H);
    EXPECT_EQ(emu_joymap.entry[1].control, EMU_AXIS_AUX5);
    const std::string console = tp::console();
    for (const char *bad : {"right_h = rightx, axis32", "rudder = leftx", "aux2 = axis ", "aux3 = -", "aux4 = axis1x"})
        EXPECT_NE(console.find(bad), std::string::npos) << bad << "\n" << console;

    // More sources than the map holds: the ones that fit are kept.
    std::string many = "[joystick]\n";
    for (int i = 0; i < EMU_JOYMAP_MAX + 4; i++)
        many += "aux7 = axis" + std::to_string(i % 30) + "\n";
    load(many.c_str());
    EXPECT_EQ(emu_joymap.count, EMU_JOYMAP_MAX);
    EXPECT_NE(tp::console().find("not understood"), std::string::npos);
}

TEST_F(ControlsTest, SwitchesFollowMappedButtonsAndAxes)
{
    emu_controls.momentary = 1u << EMU_SW_GEAR;
    load("[joystick]\n"
         "gear = button0\n"
         "fmod = button1, button2\n"
         "mix = -axis5\n"
         "ail_dr = axis6\n"
         "right_h = axis0\n");
    ASSERT_EQ(tp::console().find("not understood"), std::string::npos) << tp::console();
    struct Step {
        bool button;  // a button event, else an axis motion
        int index;
        s32 value;  // axis value, or 1 / 0 for down / up
        int sw, position;
    } steps[] = {
        {true, 0, 1, EMU_SW_GEAR, 1},
        {true, 0, 0, EMU_SW_GEAR, 0},
        {true, 2, 1, EMU_SW_FMOD, 2},
        {true, 1, 1, EMU_SW_FMOD, 1},  // the first listed of the held buttons counts
        {true, 1, 0, EMU_SW_FMOD, 2},
        {true, 2, 0, EMU_SW_FMOD, 0},
        {false, 5, 32767, EMU_SW_MIX, 0},  // reversed: the top third is position 0
        {false, 5, 0, EMU_SW_MIX, 1},
        {false, 5, -32768, EMU_SW_MIX, 2},
        {false, 6, -1, EMU_SW_AIL_DR, 0},
        {false, 6, 1, EMU_SW_AIL_DR, 1},
    };
    for (const auto &s : steps) {
        if (s.button)
            EMU_JoyButton(s.index, s.value != 0);
        else
            EMU_JoyMotion(false, s.index, s.value);
        EXPECT_EQ(EMU_SwitchPosition(s.sw), s.position)
            << (s.button ? "button " : "axis ") << s.index << " = " << s.value << ": " << EMU_SwitchName(s.sw);
    }
    EXPECT_EQ(gui.dr, gui.ail_dr);
    EXPECT_EQ(EMU_RawInput(13), -10000);  // aileron dual rate position 1 reads on input 14
    EXPECT_EQ(EMU_RawInput(14), 10000);
    // A key still moves a joystick's switch; the device's next event puts it back.
    key("n");
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_FMOD), 1);
    EMU_JoyButton(2, true);
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_FMOD), 2);
    // The device moving a momentary switch held by its key: the key's release leaves it there.
    EMU_KeyDown("z", 'z', false);
    EMU_JoyButton(0, false);
    EMU_KeyUp("z", 'z', false);
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_GEAR), 0);
    // Buttons are for switches only; numbers beyond the device limit are refused.
    load("[joystick]\nright_h = button0\n");
    load("[joystick]\ngear = button32\n");
    load("[joystick]\ngear = -button1\n");
    EXPECT_EQ(emu_joymap.count, 0);
    const std::string console = tp::console();
    for (const char *bad : {"right_h = button0", "gear = button32", "gear = -button1"})
        EXPECT_NE(console.find(bad), std::string::npos) << bad << "\n" << console;
    // Unmapped buttons and button numbers out of range change nothing.
    load("[joystick]\ngear = button3\n");
    EMU_JoyButton(4, true);
    EMU_JoyButton(-1, true);
    EMU_JoyButton(40, true);
    EXPECT_EQ(EMU_SwitchPosition(EMU_SW_GEAR), 0);
}
