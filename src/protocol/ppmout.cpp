// Pulse train on the trainer socket for an external module or a simulator: one pulse per
// channel, centre ± delta at full stick, with a fixed low notch.
#include "mixer.h"
#include "protocol/common/cmds.h"
#include "protocol/interface.h"

namespace {

enum { CENTER_PW = 0, DELTA_PW, NOTCH_PW, PERIOD_PW };

const char *const ppm_opts[] = {
    "Center PW", "1000", "1800", "3276810", nullptr,
    "Delta PW", "100", "700", "3276810", nullptr,
    "Notch PW", "100", "500", "3276810", nullptr,
    "Frame Size", "10000", "30000", "32768100", nullptr,
    nullptr,
};

constexpr s16 defaults[4] = {1100, 400, 400, 22500};

// Read by the output hardware while the callback rewrites it; a 0 ends the list.
volatile u16 pulses[OUTPUT_CHANNEL_COUNT + 1];
u8 num_channels;

// Choosing a protocol clears its options; a centre of 0 means they were never set.
void apply_defaults()
{
    if (Model.proto_opts[CENTER_PW] == 0)
        for (int i = 0; i < 4; i++)
            Model.proto_opts[i] = defaults[i];
}

u16 ppmout_cb()
{
    const s64 centre = Model.proto_opts[CENTER_PW];
    const s64 delta = Model.proto_opts[DELTA_PW];
    for (unsigned i = 0; i < num_channels; i++)
        pulses[i] = (u16)(centre + Channels[i] * delta / CHANNEL_FULL_SCALE);
    pulses[num_channels] = 0;
    PPM_Enable((u32)Model.proto_opts[NOTCH_PW], pulses);
    return 3000;
}

void initialize()
{
    CLOCK_StopTimer();
    // In trainer mode the socket is an input: nothing goes out.
    if ((Model.num_ppmin >> 6) != PPM_IN_OFF)
        return;
    PWM_Initialize();
    // The channel count comes from the model file: never more than the pulse list holds.
    num_channels = Model.num_channels < OUTPUT_CHANNEL_COUNT ? Model.num_channels : OUTPUT_CHANNEL_COUNT;
    apply_defaults();
    CLOCK_StartTimer(1000, ppmout_cb);
}

uintptr_t channel_limit()
{
    if (Model.proto_opts[CENTER_PW] == 0)
        return 10;
    const s32 pulse = Model.proto_opts[CENTER_PW] + Model.proto_opts[DELTA_PW] + Model.proto_opts[NOTCH_PW];
    // Options that make no pulse width at all answer like any count out of range.
    if (pulse == 0)
        return OUTPUT_CHANNEL_COUNT;
    const s32 n = (Model.proto_opts[PERIOD_PW] - Model.proto_opts[NOTCH_PW]) / pulse;
    return n >= 0 && n <= OUTPUT_CHANNEL_COUNT ? (uintptr_t)n : OUTPUT_CHANNEL_COUNT;
}

// No chip and no id; INIT and BIND start alike. The channel count follows the pulse widths.
constexpr CMDS_Module ppmout = {
    .start = [](u8) { initialize(); },
    .default_channels = 6,
    .autobind = CMDS_AUTOBIND_YES,
    .options = ppm_opts,
    .repair = [](const char *const *) { apply_defaults(); },
};

}  // namespace

uintptr_t PPMOUT_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_DEINIT:
        PWM_Stop();
        return 0;
    case PROTOCMD_NUMCHAN:
        return channel_limit();
    default:
        return CMDS_Answer(cmd, ppmout);
    }
}
