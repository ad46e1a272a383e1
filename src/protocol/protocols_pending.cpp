// Entry points of the protocol modules that are not written yet. Each answers the framework's
// questions the way its module will (channel counts, auto-bind, telemetry), has no options,
// cannot probe its chip (PROTOCMD_RESET answers 0) and sends nothing.
// A protocol's own file replaces its entry here.
#include "protocol/interface.h"

#include "telemetry.h"

namespace {

// Answers the framework's queries from small constant records instead of driving a chip. Each
// entry function passes its command and an Answers record to answer(), which returns a number
// directly or evaluates a rule against the current Model. Two entries do more: WK2x01_Cmds chooses
// its record by protocol, and PPMOUT_Cmds computes its channel count from the options. No state is
// kept here, so a changed option shows in the next answer.
enum AutoBind : u8 {
    AUTOBIND_NEVER,
    AUTOBIND_ALWAYS,
    AUTOBIND_WITHOUT_FIXED_ID,
    AUTOBIND_OPTION0_IS_0,
};

enum TelemetryRule : u8 {
    TLM_NONE,
    TLM_ALWAYS,
    TLM_OPTION0_IS_0,
    TLM_OPTION0_IS_1,
    TLM_OPTION2_IS_0,
};

// Initialised by position in the entries below, so the order of the fields matters.
struct Answers {
    u8 max_channels;
    u8 default_channels;
    AutoBind autobind;
    TelemetryRule telemetry;
    u8 telemetry_type;
};

// Packs each reply into a uintptr_t, which the PROTOCOL_ functions cast back to the type they
// expect.
uintptr_t answer(ProtoCmds cmd, const Answers &a)
{
    switch (cmd) {
    case PROTOCMD_NUMCHAN:
        return a.max_channels;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return a.default_channels;
    case PROTOCMD_CHECK_AUTOBIND:
        switch (a.autobind) {
        case AUTOBIND_ALWAYS:
            return 1;
        case AUTOBIND_WITHOUT_FIXED_ID:
            // A model without a fixed id has to bind at each start, so zero answers 1.
            return Model.fixed_id == 0;
        case AUTOBIND_OPTION0_IS_0:
            return Model.proto_opts[0] == 0;
        default:
            return 0;
        }
    case PROTOCMD_TELEMETRYSTATE:
        switch (a.telemetry) {
        case TLM_ALWAYS:
            return PROTO_TELEM_ON;
        case TLM_OPTION0_IS_0:
            // Off is not the same as unsupported: PROTOCOL_Load still clears Telemetry and sets
            // its type when the option turns telemetry off.
            return Model.proto_opts[0] == 0 ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
        case TLM_OPTION0_IS_1:
            return Model.proto_opts[0] == 1 ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
        case TLM_OPTION2_IS_0:
            return Model.proto_opts[2] == 0 ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
        default:
            // The cast through intptr_t keeps the sign of a negative value, and
            // PROTOCOL_GetTelemetryState undoes it the same way.
            return (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
        }
    case PROTOCMD_TELEMETRYTYPE:
        return a.telemetry == TLM_NONE ? 0 : a.telemetry_type;
    // Start, stop and bind commands end here without effect. For PROTOCMD_GETOPTIONS the 0 becomes
    // a null pointer, and for PROTOCMD_RESET it sends PROTOCOL_InitModules on to the next protocol
    // of the chip.
    default:
        return 0;
    }
}

// Shorthand for protocols without telemetry; the type 0 is just a filler, since TLM_NONE makes
// answer() ignore it.
constexpr Answers plain(u8 max, u8 def, AutoBind autobind)
{
    return {max, def, autobind, TLM_NONE, 0};
}

}  // namespace


// Three rows share this entry, so the protocol is read from the model on each call.
// PROTOCOL_InitModules sets Model.protocol before it probes, which keeps the answers in step.
uintptr_t WK2x01_Cmds(ProtoCmds cmd)
{
    switch (Model.protocol) {
    case PROTOCOL_WK2601:
        return answer(cmd, plain(7, 6, AUTOBIND_ALWAYS));
    case PROTOCOL_WK2401:
        return answer(cmd, plain(4, 4, AUTOBIND_ALWAYS));
    default:
        return answer(cmd, plain(8, 8, AUTOBIND_WITHOUT_FIXED_ID));
    }
}

uintptr_t J6PRO_Cmds(ProtoCmds cmd) { return answer(cmd, plain(12, 6, AUTOBIND_NEVER)); }
uintptr_t FLYSKY_Cmds(ProtoCmds cmd) { return answer(cmd, plain(12, 8, AUTOBIND_WITHOUT_FIXED_ID)); }
uintptr_t AFHDS2A_Cmds(ProtoCmds cmd) { return answer(cmd, {12, 8, AUTOBIND_NEVER, TLM_ALWAYS, TELEM_FRSKY}); }
// The two rules read different options: with option 0 at 0 and option 2 at 1, auto-bind is on and
// telemetry is off.
uintptr_t HUBSAN_Cmds(ProtoCmds cmd) { return answer(cmd, {11, 11, AUTOBIND_OPTION0_IS_0, TLM_OPTION2_IS_0, TELEM_DEVO}); }
uintptr_t JOYSWAY_Cmds(ProtoCmds cmd) { return answer(cmd, plain(4, 4, AUTOBIND_ALWAYS)); }
uintptr_t FRSKY2WAY_Cmds(ProtoCmds cmd) { return answer(cmd, {8, 8, AUTOBIND_NEVER, TLM_OPTION0_IS_0, TELEM_FRSKY}); }
uintptr_t FRSKY1WAY_Cmds(ProtoCmds cmd) { return answer(cmd, plain(8, 8, AUTOBIND_NEVER)); }
uintptr_t FRSKYX_Cmds(ProtoCmds cmd) { return answer(cmd, {12, 8, AUTOBIND_NEVER, TLM_ALWAYS, TELEM_FRSKY}); }
uintptr_t SKYARTEC_Cmds(ProtoCmds cmd) { return answer(cmd, plain(7, 7, AUTOBIND_NEVER)); }
uintptr_t SFHSS_Cmds(ProtoCmds cmd) { return answer(cmd, plain(8, 8, AUTOBIND_ALWAYS)); }
uintptr_t V202_Cmds(ProtoCmds cmd) { return answer(cmd, plain(12, 6, AUTOBIND_NEVER)); }
uintptr_t SLT_Cmds(ProtoCmds cmd) { return answer(cmd, plain(6, 6, AUTOBIND_ALWAYS)); }
uintptr_t HiSky_Cmds(ProtoCmds cmd) { return answer(cmd, plain(7, 6, AUTOBIND_NEVER)); }
uintptr_t YD717_Cmds(ProtoCmds cmd) { return answer(cmd, plain(9, 5, AUTOBIND_ALWAYS)); }
uintptr_t SYMAX_Cmds(ProtoCmds cmd) { return answer(cmd, plain(9, 6, AUTOBIND_ALWAYS)); }
uintptr_t CFlie_Cmds(ProtoCmds cmd) { return answer(cmd, {5, 5, AUTOBIND_NEVER, TLM_OPTION0_IS_1, TELEM_DSM}); }
uintptr_t H377_Cmds(ProtoCmds cmd) { return answer(cmd, plain(6, 6, AUTOBIND_NEVER)); }
uintptr_t HM830_Cmds(ProtoCmds cmd) { return answer(cmd, plain(5, 5, AUTOBIND_ALWAYS)); }
uintptr_t KN_Cmds(ProtoCmds cmd) { return answer(cmd, plain(11, 11, AUTOBIND_NEVER)); }
uintptr_t ESKY150_Cmds(ProtoCmds cmd) { return answer(cmd, plain(7, 4, AUTOBIND_NEVER)); }
uintptr_t ESKY_Cmds(ProtoCmds cmd) { return answer(cmd, plain(6, 6, AUTOBIND_NEVER)); }
uintptr_t BlueFly_Cmds(ProtoCmds cmd) { return answer(cmd, plain(6, 6, AUTOBIND_NEVER)); }
uintptr_t CX10_Cmds(ProtoCmds cmd) { return answer(cmd, plain(12, 5, AUTOBIND_ALWAYS)); }
uintptr_t CG023_Cmds(ProtoCmds cmd) { return answer(cmd, plain(9, 9, AUTOBIND_ALWAYS)); }
uintptr_t HonTai_Cmds(ProtoCmds cmd) { return answer(cmd, plain(11, 11, AUTOBIND_ALWAYS)); }
uintptr_t FY326_Cmds(ProtoCmds cmd) { return answer(cmd, plain(11, 11, AUTOBIND_ALWAYS)); }
uintptr_t H8_3D_Cmds(ProtoCmds cmd) { return answer(cmd, plain(11, 11, AUTOBIND_ALWAYS)); }
uintptr_t MJXq_Cmds(ProtoCmds cmd) { return answer(cmd, plain(12, 12, AUTOBIND_ALWAYS)); }
uintptr_t MT99XX_Cmds(ProtoCmds cmd) { return answer(cmd, plain(9, 9, AUTOBIND_ALWAYS)); }
uintptr_t ASSAN_Cmds(ProtoCmds cmd) { return answer(cmd, plain(8, 8, AUTOBIND_NEVER)); }
uintptr_t FQ777_Cmds(ProtoCmds cmd) { return answer(cmd, plain(10, 10, AUTOBIND_ALWAYS)); }
uintptr_t INAV_Cmds(ProtoCmds cmd) { return answer(cmd, {16, 16, AUTOBIND_ALWAYS, TLM_OPTION0_IS_0, TELEM_DSM}); }
uintptr_t Q303_Cmds(ProtoCmds cmd) { return answer(cmd, plain(11, 11, AUTOBIND_ALWAYS)); }

// Only the channel count depends on the options; the default count stays 6.
uintptr_t PPMOUT_Cmds(ProtoCmds cmd)
{
    if (cmd != PROTOCMD_NUMCHAN)
        return answer(cmd, plain(12, 6, AUTOBIND_ALWAYS));
    // The channel count follows from the pulse widths: frame size less notch over one pulse.
    const s32 centre = Model.proto_opts[0];
    // Leaves before the division with a fixed count when the first option is zero.
    if (centre == 0)
        return 10;
    const s32 pulse = centre + Model.proto_opts[1] + Model.proto_opts[2];
    // Options 1100, 400, 400 and 22500 give a pulse of 1900 and 22100 / 1900 = 11 channels. A
    // pulse of zero yields -1 instead of a division by zero.
    const s32 n = pulse != 0 ? (Model.proto_opts[3] - Model.proto_opts[2]) / pulse : -1;
    // Negative and oversized results, the -1 included, become OUTPUT_CHANNEL_COUNT; a count of 0
    // is passed on as it is.
    return n >= 0 && n <= OUTPUT_CHANNEL_COUNT ? (uintptr_t)n : OUTPUT_CHANNEL_COUNT;
}

uintptr_t USBHID_Cmds(ProtoCmds cmd) { return answer(cmd, plain(12, 6, AUTOBIND_ALWAYS)); }
// Its row names no chip, so PROTOCOL_Load accepts it whichever modules are fitted.
uintptr_t TESTRF_Cmds(ProtoCmds cmd) { return answer(cmd, plain(12, 6, AUTOBIND_ALWAYS)); }
