// The SDL side of the joystick against SDL's own virtual devices: plugging in, the axis map
// from device to sticks, and unplugging.
#include "emu.h"
#include "controls.h"
#include "desktop/desktop_controls.h"
#include "config/tx.h"
#include "test_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

struct JoystickSdlTest : ::testing::Test {
    void SetUp() override
    {
        memset(&gui, 0, sizeof(gui));
        memset(Transmitter.calibration, 0, sizeof(Transmitter.calibration));
        Transmitter.mode = MODE_2;
        set_stick_positions();
        EMU_ControlsDefaults();
        EMU_JoyMapDefaults();
        tp::clear_console();
        if (!EMU_JoystickSdlInit())
            GTEST_SKIP() << "SDL's joystick layer cannot start here: " << tp::console();
    }
    void TearDown() override { EMU_JoystickSdlQuit(); }

    // Attaches a virtual device and lets the emulator see it; returns its device index.
    int attach(SDL_JoystickType type, int axes, const char *name)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = (Uint16)type;
        desc.naxes = (Uint16)axes;
        desc.nbuttons = 4;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        EMU_JoystickSdlPoll();
        return index;
    }
    // Moves an axis of the device the emulator opened and lets the emulator read it.
    void move(int index, int axis, Sint16 value)
    {
        SDL_Joystick *j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
        ASSERT_NE(j, nullptr) << "the emulator did not open the device";
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(j, axis, value), 0) << SDL_GetError();
        EMU_JoystickSdlPoll();
    }
};

}  // namespace

TEST_F(JoystickSdlTest, PlainJoystickDrivesTheMappedSticksUntilUnplugged)
{
    const int index = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 8, "Test transmitter");
    EXPECT_TRUE(EMU_JoystickSdlPoll());
    EXPECT_NE(tp::console().find("Joystick connected: Test transmitter (joystick, 8 axes)"), std::string::npos)
        << tp::console();

    // The default map: channels in the order aileron, elevator, throttle, rudder.
    struct Case {
        int device_axis;
        Sint16 value;
        int input;  // raw input 1..8 that follows
        s32 reading, mixer_value;
    } cases[] = {
        {0, 32767, 1, 4095, 10000},   {0, 0, 1, 2048, 0},       {1, -32768, 3, 0, -10000},
        {2, 16384, 2, 3071, 4997},    {3, -16384, 4, 1024, -5000}, {7, 32767, 8, 4095, 10000},
    };
    for (const auto &c : cases) {
        move(index, c.device_axis, c.value);
        EXPECT_EQ(EMU_RawInput(c.input), c.reading) << "device axis " << c.device_axis << " = " << c.value;
        EXPECT_EQ(EMU_CalibratedInput(c.input), c.mixer_value) << "device axis " << c.device_axis;
    }
    // The pilot's calibration applies to the device's readings.
    Transmitter.calibration[0] = {3000, 1000, 2000};
    move(index, 0, 16384);
    EXPECT_EQ(EMU_CalibratedInput(1), 10000);

    const s32 rudder = EMU_CalibratedInput(4);
    tp::clear_console();
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    EXPECT_FALSE(EMU_JoystickSdlPoll());
    EXPECT_NE(tp::console().find("Joystick removed: Test transmitter"), std::string::npos) << tp::console();
    EXPECT_EQ(gui.joy_axes, 0u);
    EXPECT_EQ(EMU_CalibratedInput(4), rudder);  // left where the device had it
}

TEST_F(JoystickSdlTest, GameControllerUsesNamedAxes)
{
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, "Test pad");
    if (!SDL_IsGameController(index))
        GTEST_SKIP() << "this SDL has no game-controller layout for virtual devices";
    EXPECT_NE(tp::console().find("Joystick connected: Test pad (game controller"), std::string::npos)
        << tp::console();
    move(index, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // left stick pushed up
    EXPECT_EQ(EMU_CalibratedInput(2), 10000);
    move(index, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    EXPECT_EQ(EMU_CalibratedInput(1), 10000);
    move(index, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    EXPECT_EQ(EMU_CalibratedInput(5), 10000);
    SDL_JoystickDetachVirtual(index);
    EMU_JoystickSdlPoll();
}

TEST_F(JoystickSdlTest, SecondDeviceTakesOverWhenTheFirstGoes)
{
    const int first = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, "First");
    const int second = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, "Second");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(tp::console().find("Second"), std::string::npos) << "one device at a time";
    SDL_JoystickDetachVirtual(first);
    EXPECT_TRUE(EMU_JoystickSdlPoll());
    EXPECT_NE(tp::console().find("Joystick connected: Second"), std::string::npos) << tp::console();
    // Its axes now move the sticks (the remaining device has index 0).
    move(0, 0, 32767);
    EXPECT_EQ(EMU_CalibratedInput(1), 10000);
    SDL_JoystickDetachVirtual(0);
    EMU_JoystickSdlPoll();
}

TEST_F(JoystickSdlTest, ButtonsMoveMappedSwitches)
{
    ASSERT_TRUE(EMU_JoyMapParse("gear", "button1"));
    ASSERT_TRUE(EMU_JoyMapParse("fmod", "axis2"));
    const int index = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, "Switches");
    SDL_Joystick *j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(j, nullptr);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(j, 1, SDL_PRESSED), 0) << SDL_GetError();
    EMU_JoystickSdlPoll();
    EXPECT_EQ(EMU_RawInput(16), 10000);  // gear position 1
    SDL_JoystickSetVirtualButton(j, 1, SDL_RELEASED);
    EMU_JoystickSdlPoll();
    EXPECT_EQ(EMU_RawInput(15), 10000);  // back to position 0
    move(index, 2, 32767);
    EXPECT_EQ(EMU_RawInput(22), 10000);  // flight mode position 2
    move(index, 0, 32767);  // the file's map replaced the defaults: axis 0 moves no stick
    EXPECT_EQ(gui.joy_axes, 0u);
    SDL_JoystickDetachVirtual(index);
    EMU_JoystickSdlPoll();
    EXPECT_EQ(EMU_RawInput(22), 10000);  // switches stay where the device left them
}
