// Buttons: turns the scanned button state into press, release and long-press events
// and offers them to a chain of registered handlers.
#pragma once

#include "common.h"

enum ButtonFlags {
    BUTTON_PRESS = 0x01,
    BUTTON_RELEASE = 0x02,
    BUTTON_LONGPRESS = 0x04,
    BUTTON_REPEAT = 0x20,
    BUTTON_HAD_LONGPRESS = 0x40,
    BUTTON_PRIORITY = 0x80,
};

#define BUTTON_NAV_MASK 0x3F000u
#define BUTTON_ENTER_MASK 0x10000u
#define BUTTON_EXIT_MASK 0x20000u

typedef struct buttonAction {
    u32 button;
    u8 flags;
    unsigned (*callback)(u32 button, unsigned flags, void *data);
    void *data;
    struct buttonAction *next;
} buttonAction_t;

#define CHAN_ButtonMask(btn) ((btn) ? (1u << ((btn) - 1)) : 0u)

unsigned BUTTON_RegisterCallback(buttonAction_t *action, u32 button, unsigned flags,
                                 unsigned (*callback)(u32 button, unsigned flags, void *data), void *data);
void BUTTON_UnregisterCallback(buttonAction_t *action);
void BUTTON_Handler();
void BUTTON_InterruptLongPress();
