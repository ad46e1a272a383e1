// The emulator's keyboard: keys press transmitter buttons or step sticks, knobs and switches.
#include "emu.h"
#include "controls.h"
#include "config/tx.h"

#include <cstring>
#include <initializer_list>

namespace {

// Position i is bit i of gui.buttons (button i + 1).
const u16 keymap[] = {'A', 'Q', 'D', 'E', 'S', 'W', 'F', 'R', 'G', 'T', 'H', 'Y',
                      EMU_KEY_LEFT, EMU_KEY_RIGHT, EMU_KEY_DOWN, EMU_KEY_UP, EMU_KEY_RETURN, EMU_KEY_ESCAPE, 0};

// The controls are stepped through controls.cpp, which also knows where the mouse or a
// joystick left an axis and which switches spring back.
void axis_step(int &axis, int delta) { EMU_AxisStep(EMU_AxisOfField(axis), delta); }
void switch_step(int &sw) { EMU_SwitchPress(EMU_SwitchOfField(sw)); }

// Returns true when the key moved a control.
bool control_key(int key)
{
    // Keys are matched as unshifted characters, and EMU_KeyDown asks for a button first: 'a' with
    // Shift becomes transmitter button 'A' and never gets here, while 'a' alone steps gui.elevator
    // down.
    switch (key) {
    case 'r': axis_step(gui.aileron, 1); return true;
    case 'f': axis_step(gui.aileron, -1); return true;
    case 'q': axis_step(gui.elevator, 1); return true;
    case 'a': axis_step(gui.elevator, -1); return true;
    case 'e': axis_step(gui.throttle, 1); return true;
    case 'd': axis_step(gui.throttle, -1); return true;
    case 'w': axis_step(gui.rudder, 1); return true;
    case 's': axis_step(gui.rudder, -1); return true;
    case 't': axis_step(gui.aux4, 1); return true;
    case 'g': axis_step(gui.aux4, -1); return true;
    case 'y': axis_step(gui.aux5, 1); return true;
    case 'h': axis_step(gui.aux5, -1); return true;
    case 'u': axis_step(gui.aux6, 1); return true;
    case 'j': axis_step(gui.aux6, -1); return true;
    case 'i': axis_step(gui.aux7, 1); return true;
    case 'k': axis_step(gui.aux7, -1); return true;
    case 'o': axis_step(gui.aux2, 1); return true;
    case 'l': axis_step(gui.aux2, -1); return true;
    case 'p': axis_step(gui.aux3, 1); return true;
    case ';': axis_step(gui.aux3, -1); return true;
    case 'x': switch_step(gui.rud_dr); return true;
    case 'c': switch_step(gui.ele_dr); return true;
    // gui.dr is copied after the step, so it follows the new value of gui.ail_dr.
    case 'v': switch_step(gui.ail_dr); gui.dr = gui.ail_dr; return true;
    case 'z': switch_step(gui.gear); return true;
    case 'b': switch_step(gui.mix); return true;
    case 'n': switch_step(gui.fmod); return true;
    case 'm': switch_step(gui.hold); return true;
    case ',': switch_step(gui.trn); return true;
    default: return false;
    }
}

// Gives the bit number in gui.buttons, or -1 when neither the typed text nor the key code names a
// button.
int lookup(const char *text, int keycode, bool shift)
{
    int b = -1;
    if (text && text[0])
        b = EMU_GetButton((unsigned char)text[0], shift);
    // Keys that produce no text, or text that is no button, still get a chance through their key
    // code.
    if (b < 0)
        b = EMU_GetButton(keycode, shift);
    return b;
}

// The parity of the counter picks one of two positions, so exactly one of pos 0 and pos 1 reads
// 10000. With counter 3, pos 0 gives -10000 and pos 1 gives 10000.
s32 two_pos(int counter, int pos)
{
    const bool odd = counter & 1;
    const bool active = (pos == 0) != odd;
    return active ? 10000 : -10000;
}

// The remainder selects the position: counter 4 gives 4 % 3 = 1, so pos 1 reads 10000 and the
// other two -10000.
s32 three_pos(int counter, int pos) { return (counter % 3) == pos ? 10000 : -10000; }

}  // namespace

// From index 8 on, entry i belongs to channel i + 1 of EMU_RawInput, so a switch's key is repeated
// once per position. Keep the two in the same order.
const char *const emu_shortcuts[22] = {"r/f", "q/a", "e/d", "w/s", "t/g", "y/h", "u/j", "i/k",
                                       "x", "x", "c", "c", "v", "v", "z", "z",
                                       "b", "b", "b", "n", "n", "n"};

int EMU_GetButton(int key, bool shift)
{
    // The key table holds capitals only, so a letter counts as a button only with Shift: 'a' (97)
    // becomes 'A' (65).
    if (shift && key > 96 && key < 128)
        key -= 32;
    // The 0 at the end of the table stops the search, so key 0 matches nothing.
    for (int i = 0; keymap[i]; i++)
        if (keymap[i] == key)
            return i;
    return -1;
}

void EMU_KeyDown(const char *text, int keycode, bool shift)
{
    const int b = lookup(text, keycode, shift);
    if (b >= 0) {
        gui.buttons |= 1u << b;
        // Latches the press until the next EMU_ScanButtons, so a key pressed and released between
        // two scans is still seen.
        gui.tapped |= 1u << b;
        return;
    }
    if (text && (strcmp(text, "\\") == 0 || strcmp(text, "'") == 0)) {
        gui.powerdown = 1;
        return;
    }
    if (control_key(keycode))
        return;
    EMU_KeyUp(text, keycode, shift);  // any other key acts as a release
}

void EMU_KeyUp(const char *text, int keycode, bool)
{
    EMU_SwitchRelease(EMU_SwitchForKey(keycode));  // a momentary switch springs back
    // Clear the button of both cases: Shift may be released before the letter.
    for (bool shift : {false, true}) {
        // If Shift+A set bit 0 and Shift is let go first, the unshifted lookup of 'a' finds
        // nothing; the shifted pass finds bit 0 and clears it.
        const int b = lookup(text, keycode, shift);
        if (b >= 0)
            gui.buttons &= ~(1u << b);
    }
}

u32 EMU_ScanButtons()
{
    const u32 state = gui.buttons | gui.tapped;
    // Reading uses up the taps: a second scan reports only the buttons still held.
    gui.tapped = 0;
    return state;
}

s32 EMU_RawInput(int channel)
{
    switch (channel) {
    // Channels count from 1, the axes from 0.
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: return EMU_AxisRaw(channel - 1);
    case 9: return two_pos(gui.rud_dr, 0);
    case 10: return two_pos(gui.rud_dr, 1);
    case 11: return two_pos(gui.ele_dr, 0);
    case 12: return two_pos(gui.ele_dr, 1);
    case 13: return two_pos(gui.ail_dr, 0);
    case 14: return two_pos(gui.ail_dr, 1);
    case 15: return two_pos(gui.gear, 0);
    case 16: return two_pos(gui.gear, 1);
    case 17: return three_pos(gui.mix, 0);
    case 18: return three_pos(gui.mix, 1);
    case 19: return three_pos(gui.mix, 2);
    case 20: return three_pos(gui.fmod, 0);
    case 21: return three_pos(gui.fmod, 1);
    case 22: return three_pos(gui.fmod, 2);
    default: return 0;
    }
}

void set_stick_positions()
{
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
    // One of the four fields set to 5 above is then overwritten with 0, so this must come after
    // that assignment.
    if (Transmitter.mode == MODE_1 || Transmitter.mode == MODE_3)
        gui.throttle = 0;
    else
        gui.elevator = 0;
    gui.aux2 = gui.aux3 = gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = 5;
}

namespace {
struct TouchCalibration {
    // Scales are fixed point with 65536 as 1.0, so until SPITouch_Calibrate is called coordinates
    // pass through unchanged.
    s32 xscale = 65536, yscale = 65536, xoffset = 0, yoffset = 0;
} calibration;
}  // namespace

void EMU_TouchAt(int x, int y)
{
    // The screen box is 396 x 234 pixels; touches outside it are clamped onto its edge.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (x > LCD_WIDTH / 2 - 1)
        x = LCD_WIDTH / 2 - 1;
    if (y > LCD_HEIGHT / 2 - 1)
        y = LCD_HEIGHT / 2 - 1;
    gui.mouse = 1;
    // The product is taken in 64 bits so that a large scale cannot overflow it. With x = 100,
    // scale 131072 and offset -5 the result is 200 - 5 = 195.
    gui.mousex = (u16)((s64)x * calibration.xscale / 65536 + calibration.xoffset);
    gui.mousey = (u16)((s64)y * calibration.yscale / 65536 + calibration.yoffset);
}

extern "C" int SPITouch_IRQ(void) { return gui.mouse; }
// x sits in the low 16 bits and y in the high 16: x = 10, y = 20 gives 0x0014000A.
extern "C" u32 SPITouch_GetCoords(void) { return (u32)gui.mousex | ((u32)gui.mousey << 16); }
extern "C" void SPITouch_Calibrate(s32 xscale, s32 yscale, s32 xoffset, s32 yoffset)
{
    // New values apply from the next EMU_TouchAt; a position already stored in gui is not
    // converted again.
    calibration.xscale = xscale;
    calibration.yscale = yscale;
    calibration.xoffset = xoffset;
    calibration.yoffset = yoffset;
}
