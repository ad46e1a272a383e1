// Framework answers of the protocol modules that are not written yet: channel counts,
// auto-bind and telemetry, without options, chip probe (PROTOCMD_RESET answers 0) or traffic.
// Each family's pending file goes when its modules land; this header goes with the last one.
#pragma once

#include "protocol/interface.h"
#include "telemetry.h"

namespace pending {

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

struct Answers {
    u8 max_channels;
    u8 default_channels;
    AutoBind autobind;
    TelemetryRule telemetry;
    u8 telemetry_type;
};

inline uintptr_t answer(ProtoCmds cmd, const Answers &a)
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
            return Model.proto_opts[0] == 0 ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
        case TLM_OPTION0_IS_1:
            return Model.proto_opts[0] == 1 ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
        case TLM_OPTION2_IS_0:
            return Model.proto_opts[2] == 0 ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
        default:
            return (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
        }
    case PROTOCMD_TELEMETRYTYPE:
        return a.telemetry == TLM_NONE ? 0 : a.telemetry_type;
    default:
        return 0;
    }
}

constexpr Answers plain(u8 max, u8 def, AutoBind autobind)
{
    return {max, def, autobind, TLM_NONE, 0};
}

}  // namespace pending
