// Button events: press, release and long press, offered to the handler chain in order.
#include "buttons.h"
#include "autodimmer.h"

namespace {

// The structs belong to the callers and are chained through their own next field, so an action
// must stay in place until it is unregistered.
buttonAction_t *buttonHEAD;
// The action that took the last press or long press; a release is offered to no other.
buttonAction_t *buttonPressed;
u8 interrupt_longpress;

constexpr u32 LONGPRESS_DELAY = 500;
constexpr u32 LONGPRESS_REPEAT = 100;

void unlink(buttonAction_t *action)
{
    // Walks the links rather than the nodes, so the head and a later action are removed the same
    // way.
    for (buttonAction_t **p = &buttonHEAD; *p; p = &(*p)->next) {
        if (*p == action) {
            *p = action->next;
            action->next = nullptr;
            return;
        }
    }
}

void exec_callbacks(u32 buttons, unsigned flags)
{
    for (buttonAction_t *a = buttonHEAD; a; a = a->next) {
        if (!(a->button & buttons) || !(a->flags & flags))
            continue;
        if ((flags & BUTTON_RELEASE) && a != buttonPressed)
            continue;
        // A nonzero return takes the event and ends the walk; zero passes it to the next action.
        if (a->callback(buttons, flags, a->data)) {
            buttonPressed = (flags & BUTTON_RELEASE) ? nullptr : a;
            return;
        }
    }
}

}  // namespace

unsigned BUTTON_RegisterCallback(buttonAction_t *action, u32 button, unsigned flags,
                                 unsigned (*callback)(u32 button, unsigned flags, void *data), void *data)
{
    // Registering an action again must not link it twice, which could close the chain into a loop.
    unlink(action);
    action->next = nullptr;
    // Priority actions go to the front, the newest first; the others keep their order of
    // registration.
    if (flags & BUTTON_PRIORITY) {
        action->next = buttonHEAD;
        buttonHEAD = action;
    } else {
        buttonAction_t **p = &buttonHEAD;
        for (; *p; p = &(*p)->next) {
            const buttonAction_t *a = *p;
            if ((a->button & button) && (a->flags & flags & ~BUTTON_PRIORITY) && !(a->flags & BUTTON_PRIORITY))
                tfp_printf("WARNING: Button %08x with flags %d is already assigned\n", (unsigned)button, (int)flags);
        }
        *p = action;
    }
    action->button = button;
    action->flags = (u8)flags;
    action->callback = callback;
    action->data = data;
    return 1;
}

void BUTTON_UnregisterCallback(buttonAction_t *action)
{
    unlink(action);
    if (buttonPressed == action)
        buttonPressed = nullptr;
}

void BUTTON_InterruptLongPress() { interrupt_longpress = 1; }

void BUTTON_Handler()
{
    static u32 last_buttons;
    static u32 last_buttons_pressed;
    static u32 long_press_at;
    // Set once a long press has been sent: until a release, new presses are ignored, and that
    // release carries BUTTON_HAD_LONGPRESS.
    static u8 longpress_release;
    static u32 last_button_time;

    const u32 now = CLOCK_getms();
    const u32 buttons = ScanButtons();
    // With 0x1 held before and 0x3 now, pressed is 0x2 and released is 0.
    const u32 pressed = buttons & ~last_buttons;
    const u32 released = last_buttons & ~buttons;
    if (buttons != last_buttons)
        last_button_time = now;
    (void)last_button_time;

    if (pressed && !longpress_release) {
        AUTODIMMER_Check();
        // Cleared before the press is handled: a press that changes the page interrupts
        // its own long presses, which must not run on into the new page.
        interrupt_longpress = 0;
        exec_callbacks(pressed, BUTTON_PRESS);
        last_buttons_pressed = pressed;
        long_press_at = now + LONGPRESS_DELAY;
        longpress_release = 0;
    }
    if (released) {
        interrupt_longpress = 0;
        exec_callbacks(released, longpress_release ? (BUTTON_RELEASE | BUTTON_HAD_LONGPRESS) : BUTTON_RELEASE);
        longpress_release = 0;
    }
    // The signed difference survives the clock wrap. A press at 1000 ms sets 1500, so the first
    // long press comes from 1501 on, the next ones after 1600 and 1700.
    if (buttons && buttons == last_buttons && !interrupt_longpress && (s32)(now - long_press_at) > 0) {
        exec_callbacks(last_buttons_pressed, BUTTON_LONGPRESS);
        longpress_release = 1;
        long_press_at += LONGPRESS_REPEAT;
    }
    last_buttons = buttons;
}
