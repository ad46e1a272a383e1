// A USB game controller or a transmitter in joystick mode as the sticks and knobs, through
// SDL's joystick layer. One device is used at a time: the first one found, or the next one
// plugged in after it went away. Its axes go through the axis map (joystick_map.cpp).
#include "emu.h"
#include "controls.h"
#include "desktop_controls.h"

#include <SDL.h>

namespace {

bool sdl_ready;
SDL_Joystick *joy;
SDL_GameController *pad;  // set when SDL knows the device's layout (named axes)
SDL_JoystickID joy_id = -1;
char joy_name[64];

void feed_all_axes()
{
    if (pad) {
        for (int a = 0; a < EMU_PAD_AXIS_COUNT; a++)
            EMU_JoyMotion(true, a, SDL_GameControllerGetAxis(pad, (SDL_GameControllerAxis)a));
    } else {
        const int n = SDL_JoystickNumAxes(joy);
        for (int a = 0; a < n && a < EMU_JOY_AXIS_MAX; a++)
            EMU_JoyMotion(false, a, SDL_JoystickGetAxis(joy, a));
    }
    const int buttons = SDL_JoystickNumButtons(joy);
    for (int b = 0; b < buttons && b < EMU_JOY_BUTTON_MAX; b++)
        EMU_JoyButton(b, SDL_JoystickGetButton(joy, b) != 0);
}

void open_device(int index)
{
    if (SDL_IsGameController(index)) {
        pad = SDL_GameControllerOpen(index);
        joy = pad ? SDL_GameControllerGetJoystick(pad) : nullptr;
    }
    if (!joy)
        joy = SDL_JoystickOpen(index);
    if (!joy) {
        tfp_printf("Joystick: cannot open device %d: %s\n", index, SDL_GetError());
        return;
    }
    joy_id = SDL_JoystickInstanceID(joy);
    const char *name = SDL_JoystickName(joy);
    strlcpy(joy_name, name ? name : "unnamed", sizeof(joy_name));
    tfp_printf("Joystick connected: %s (%s, %d axes)\n", joy_name, pad ? "game controller" : "joystick",
               SDL_JoystickNumAxes(joy));
    feed_all_axes();  // the sticks stand where the device's are
}

void close_device()
{
    tfp_printf("Joystick removed: %s\n", joy_name);
    if (pad)
        SDL_GameControllerClose(pad);
    else
        SDL_JoystickClose(joy);
    pad = nullptr;
    joy = nullptr;
    joy_id = -1;
    EMU_JoyDetached();
    // Another device that was plugged in meanwhile takes over.
    for (int i = 0; i < SDL_NumJoysticks() && !joy; i++)
        open_device(i);
}

// SDL centres a device's axes when it is unplugged; the sticks rather stay where they were.
bool live() { return joy && SDL_JoystickGetAttached(joy); }

void handle(const SDL_Event &ev)
{
    switch (ev.type) {
    case SDL_JOYDEVICEADDED:
        if (!joy)
            open_device(ev.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        if (joy && ev.jdevice.which == joy_id)
            close_device();
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (pad && ev.caxis.which == joy_id && live())
            EMU_JoyMotion(true, ev.caxis.axis, ev.caxis.value);
        break;
    case SDL_JOYAXISMOTION:
        if (!pad && ev.jaxis.which == joy_id && live())
            EMU_JoyMotion(false, ev.jaxis.axis, ev.jaxis.value);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (ev.jbutton.which == joy_id && live())
            EMU_JoyButton(ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
        break;
    default:
        break;
    }
}

}  // namespace

bool EMU_JoystickSdlInit()
{
    if (sdl_ready)
        return true;
    // The program keeps its own signal handling, and has no SDL window to be focused.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
        tfp_printf("Joystick: not available (%s)\n", SDL_GetError());
        return false;
    }
    sdl_ready = true;
    return true;
}

bool EMU_JoystickSdlPoll()
{
    if (!sdl_ready)
        return false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
        handle(ev);
    return joy != nullptr;
}

void EMU_JoystickSdlQuit()
{
    if (!sdl_ready)
        return;
    if (joy)
        close_device();
    SDL_Quit();
    sdl_ready = false;
}
