// The common command answers of the protocol modules.
#include "protocol/common/cmds.h"

#include "config/model.h"
#include "protocol/spi/nrf24l01.h"
#include "target.h"

namespace {

// Reset of each chip, by module index: non-zero when the chip answered.
constexpr int (*const chip_reset[])() = {CYRF_Reset, A7105_Reset, CC2500_Reset, NRF24L01_Reset};
static_assert(sizeof(chip_reset) / sizeof(chip_reset[0]) == NRF24L01 + 1);

// Stops the timer first so that no callback runs against a chip being reset. 1 when the
// chip answered, -1 when not; 0 without a chip (and then nothing is done).
uintptr_t stop_and_reset(u8 chip)
{
    if (chip > NRF24L01)
        return 0;
    CLOCK_StopTimer();
    return (uintptr_t)(intptr_t)(chip_reset[chip]() ? 1 : -1);
}

}  // namespace

uintptr_t CMDS_Answer(ProtoCmds cmd, const CMDS_Module &m)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        m.start(0);
        return 0;
    case PROTOCMD_BIND:
        m.start(1);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        return stop_and_reset(m.chip);
    case PROTOCMD_CHECK_AUTOBIND:
        if (m.autobind == CMDS_AUTOBIND_NO_FIXED_ID)
            return Model.fixed_id == 0;
        return m.autobind == CMDS_AUTOBIND_YES;
    case PROTOCMD_NUMCHAN:
        return m.max_channels;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return m.default_channels;
    case PROTOCMD_CURRENT_ID:
        return m.current_id ? *m.current_id : 0;
    case PROTOCMD_GETOPTIONS:
        if (m.options && m.repair)
            m.repair(m.options);
        return (uintptr_t)m.options;
    case PROTOCMD_TELEMETRYSTATE:
        return (uintptr_t)(intptr_t)(m.telemetry_state ? m.telemetry_state() : PROTO_TELEM_UNSUPPORTED);
    case PROTOCMD_TELEMETRYTYPE:
        return m.telemetry_state ? m.telemetry_type : 0;
    default:
        return 0;
    }
}

int CMDS_TelemetryAlwaysOn() { return PROTO_TELEM_ON; }
