// The emulator's keyboard, touch and value mapping, without a window.
#include "emu.h"
#include "config/tx.h"
#include "controls.h"
#include "test_platform.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

// Sends a full press and release, taking the key code from the first character. The cast keeps
// characters above 127 from becoming negative codes.
void key(const char *text, bool shift = false)
{
    EMU_KeyDown(text, (unsigned char)text[0], shift);
    EMU_KeyUp(text, (unsigned char)text[0], shift);
}

struct KeysTest : ::testing::Test {
    void SetUp() override
    {
        // gui is global, so stick steps, switch positions and pressed buttons would otherwise
        // carry over from the previous test.
        memset(&gui, 0, sizeof(gui));
        // The key map as shipped: other tests load controls with momentary switches.
        EMU_ControlsDefaults();
    }
};

}  // namespace

// The stick has steps 0 to 10, and each step is worth 2000: step 0 reads -10000, step 5 reads 0
// and step 10 reads 10000. Twelve presses are two more than needed, which shows the stop at the
// top.
TEST_F(KeysTest, ThrottleKeyStepsAndStopsAtTheTop)
{
    std::vector<s32> seen{EMU_RawInput(3)};
    for (int i = 0; i < 12; i++) {
        key("e");
        seen.push_back(EMU_RawInput(3));
    }
    EXPECT_EQ(seen, (std::vector<s32>{-10000, -8000, -6000, -4000, -2000, 0, 2000, 4000, 6000, 8000, 10000,
                                      10000, 10000}));
    // The surplus presses were not stored, so a single step down takes effect at once.
    key("d");
    EXPECT_EQ(EMU_RawInput(3), 8000);
}

TEST_F(KeysTest, ThreePositionSwitchCycles)
{
    // Gives the first of inputs 17 to 19 that is fully on, or -1 if none is.
    auto pos = [] {
        for (int p = 0; p < 3; p++)
            if (EMU_RawInput(17 + p) == 10000)
                return p;
        return -1;
    };
    std::vector<int> seen{pos()};
    for (int i = 0; i < 4; i++) {
        key("b");
        seen.push_back(pos());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));
    // pos() stops at the first match, so this loop checks that the other two positions are off.
    // Four presses from 0 end at position 1.
    for (int p = 0; p < 3; p++)
        EXPECT_EQ(EMU_RawInput(17 + p) == 10000, p == 1);
}

TEST_F(KeysTest, TwoPositionSwitchesFlipWithEachPress)
{
    // Inputs 15 and 16 are the two ends of one switch, so they must always read opposite values.
    EXPECT_EQ(EMU_RawInput(15), 10000);
    EXPECT_EQ(EMU_RawInput(16), -10000);
    key("z");
    EXPECT_EQ(EMU_RawInput(15), -10000);
    EXPECT_EQ(EMU_RawInput(16), 10000);
    // One key drives both fields, and input 14 follows.
    key("v");
    EXPECT_EQ(gui.ail_dr, 1);
    EXPECT_EQ(gui.dr, 1);
    EXPECT_EQ(EMU_RawInput(14), 10000);
}

TEST_F(KeysTest, ShiftPressesTrimButtonPlainLetterMovesStick)
{
    EMU_KeyDown("Q", 'Q', true);
    EXPECT_EQ(gui.buttons, 1u << 1);  // left vertical trim +
    EXPECT_EQ(gui.elevator, 0);
    EMU_KeyUp("Q", 'Q', true);
    EXPECT_EQ(gui.buttons, 0u);
    key("q");
    EXPECT_EQ(gui.buttons, 0u);
    EXPECT_EQ(gui.elevator, 1);
}

TEST_F(KeysTest, ReleasingShiftFirstStillReleasesTheTrimButton)
{
    // The text is upper case but the key code is lower case, so press and release share neither
    // text nor Shift state. The release must still find the same button bit.
    EMU_KeyDown("Q", 'q', true);
    EXPECT_EQ(gui.buttons, 1u << 1);
    EMU_KeyUp("q", 'q', false);  // Shift already up: text and key code are lower case
    EXPECT_EQ(gui.buttons, 0u);
}

TEST_F(KeysTest, ATapBetweenTwoScansIsSeenOnce)
{
    // Both events arrive before the first scan, so the press has to be remembered until a scan has
    // reported it.
    EMU_KeyDown("", EMU_KEY_RETURN, false);
    EMU_KeyUp("", EMU_KEY_RETURN, false);
    EXPECT_EQ(EMU_ScanButtons(), 1u << 16);  // the tap shows as pressed once
    EXPECT_EQ(EMU_ScanButtons(), 0u);        // then as released
    EMU_KeyDown("", EMU_KEY_UP, false);
    EXPECT_EQ(EMU_ScanButtons(), 1u << 15);
    EXPECT_EQ(EMU_ScanButtons(), 1u << 15);  // a held key stays pressed
    EMU_KeyUp("", EMU_KEY_UP, false);
    EXPECT_EQ(EMU_ScanButtons(), 0u);
}

TEST_F(KeysTest, NavigationKeysAndPowerKey)
{
    struct Case {
        int keycode;
        u32 bit;
    } cases[] = {{EMU_KEY_LEFT, 12}, {EMU_KEY_RIGHT, 13}, {EMU_KEY_DOWN, 14},
                 {EMU_KEY_UP, 15},   {EMU_KEY_RETURN, 16}, {EMU_KEY_ESCAPE, 17}};
    for (const auto &c : cases) {
        EMU_KeyDown("", c.keycode, false);
        EXPECT_EQ(gui.buttons, 1u << c.bit) << c.keycode;
        EMU_KeyUp("", c.keycode, false);
        EXPECT_EQ(gui.buttons, 0u);
    }
    EXPECT_EQ(gui.powerdown, 0);
    EMU_KeyDown("'", '\'', false);
    EXPECT_EQ(gui.powerdown, 1);
    // The first key left the flag set. Clearing it shows that the backslash sets it too.
    gui.powerdown = 0;
    EMU_KeyDown("\\", '\\', false);
    EXPECT_EQ(gui.powerdown, 1);
}

// On the 0 to 10 scale 5 is the centre and 0 is fully down. The field that rests at 0 depends on
// the mode: throttle in modes 1 and 3, elevator in modes 2 and 4.
TEST_F(KeysTest, SticksAreCentredWithThrottleDownForTheStickMode)
{
    struct Case {
        Mode mode;
        int throttle, elevator;
    } cases[] = {{MODE_1, 0, 5}, {MODE_2, 5, 0}, {MODE_3, 0, 5}, {MODE_4, 5, 0}};
    for (const auto &c : cases) {
        Transmitter.mode = c.mode;
        set_stick_positions();
        EXPECT_EQ(gui.throttle, c.throttle);
        EXPECT_EQ(gui.elevator, c.elevator);
        EXPECT_EQ(gui.aileron, 5);
        EXPECT_EQ(gui.aux7, 5);
    }
    // Only the first watchdog kick after the window exists places the sticks.
    gui.init = 1;
    Transmitter.mode = MODE_2;
    // 9 is neither resting value, so a placement shows up as a change to 5.
    gui.aileron = 9;
    CLOCK_ResetWatchdog();
    EXPECT_EQ(gui.aileron, 5);
    gui.aileron = 9;
    CLOCK_ResetWatchdog();
    EXPECT_EQ(gui.aileron, 9);
}

TEST_F(KeysTest, TouchIsClampedToTheScreenBoxBeforeCalibration)
{
    // Scales are fixed point with 65536 meaning 1.0, so x is doubled and then moved by 10, while y
    // stays as it is.
    SPITouch_Calibrate(65536 * 2, 65536, 10, 0);
    EMU_TouchAt(500, 300);
    EXPECT_EQ(SPITouch_IRQ(), 1);
    // The point is first clamped to 395, 233. Then x becomes 395 * 2 + 10 = 800, and y goes into
    // the upper 16 bits.
    EXPECT_EQ(SPITouch_GetCoords(), (u32)(395 * 2 + 10) | (233u << 16));
    EMU_TouchAt(-5, -5);
    EXPECT_EQ(SPITouch_GetCoords(), 10u);
    // The calibration outlives this test, so scale 1 and offset 0 are put back.
    SPITouch_Calibrate(65536, 65536, 0, 0);
}
