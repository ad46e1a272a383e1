// The mixer's outputs as a USB joystick: eight axes and four buttons, twenty reports a second.
#include "mixer.h"
#include "protocol/common/cmds.h"
#include "protocol/interface.h"

namespace {

constexpr u8 REPORT_LEN = 9;
constexpr unsigned AXES = 8;
constexpr unsigned BUTTONS = 4;

s8 packet[REPORT_LEN];
u8 num_channels;
// Set by the USB layer when the host has taken the last report; we only read it.
volatile u8 PrevXferComplete;

void build_report()
{
    for (unsigned i = 0; i < AXES; i++) {
        s32 v = i < num_channels ? Channels[i] / 100 : 0;
        v = v > 127 ? 127 : v < -127 ? -127 : v;
        packet[i] = (s8)v;
    }
    u8 buttons = 0;
    for (unsigned i = 0; i < BUTTONS; i++)
        if (AXES + i < num_channels && Channels[AXES + i] / 100 > 0)
            buttons |= (u8)(1 << i);
    packet[AXES] = (s8)buttons;
}

u16 usbhid_cb()
{
    if (PrevXferComplete) {
        build_report();
        HID_Write(packet, REPORT_LEN);
    }
    return 50000;
}

void initialize()
{
    CLOCK_StopTimer();
    num_channels = Model.num_channels < OUTPUT_CHANNEL_COUNT ? Model.num_channels : OUTPUT_CHANNEL_COUNT;
    PrevXferComplete = 1;
    HID_Enable();
    CLOCK_StartTimer(1000, usbhid_cb);
}

// No chip, no options, no id; INIT and BIND start alike.
constexpr CMDS_Module usbhid = {
    .start = [](u8) { initialize(); },
    .max_channels = OUTPUT_CHANNEL_COUNT,
    .default_channels = 6,
    .autobind = CMDS_AUTOBIND_YES,
};

}  // namespace

uintptr_t USBHID_Cmds(enum ProtoCmds cmd)
{
    if (cmd == PROTOCMD_DEINIT) {
        HID_Disable();
        return 0;
    }
    return CMDS_Answer(cmd, usbhid);
}
