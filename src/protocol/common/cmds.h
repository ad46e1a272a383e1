// The answers that most protocols give to the framework's commands, from one description
// record: each protocol handles only the commands it answers in its own way, then hands the
// rest to CMDS_Answer.
#pragma once

#include "common.h"
#include "protocol/interface.h"

// How PROTOCMD_CHECK_AUTOBIND is answered.
enum CMDS_AutoBind : u8 {
    CMDS_AUTOBIND_NO,         // binding must be requested
    CMDS_AUTOBIND_YES,        // binds on every start
    CMDS_AUTOBIND_NO_FIXED_ID,  // binds on every start while the model has no fixed id
};

// Fields left out of a record's initialiser read as none / 0.
struct CMDS_Module {
    void (*start)(u8 bind);                  // PROTOCMD_INIT (bind 0) and PROTOCMD_BIND (bind 1)
    u8 chip = TX_MODULE_LAST;                // reset on DEINIT and RESET; TX_MODULE_LAST: no chip, both answer 0
    u8 max_channels = 0;                     // PROTOCMD_NUMCHAN
    u8 default_channels = 0;                 // PROTOCMD_DEFAULT_NUMCHAN
    u8 autobind = CMDS_AUTOBIND_NO;          // CMDS_AutoBind
    const u32 *current_id = nullptr;         // PROTOCMD_CURRENT_ID reads it; null: 0
    const char *const *options = nullptr;    // option list, null for none
    void (*repair)(const char *const *options) = nullptr;  // puts stored values back in range first
    int (*telemetry_state)() = nullptr;      // null: the protocol has no telemetry
    u8 telemetry_type = 0;                   // PROTOCMD_TELEMETRYTYPE when it has (else 0)
};

// Start and bind, stop the timer and reset the chip, the fixed answers, the option list and
// the telemetry state and type. SETOPTIONS and every other command answer 0.
uintptr_t CMDS_Answer(ProtoCmds cmd, const CMDS_Module &m);

// Telemetry answers for CMDS_Module.telemetry_state.
int CMDS_TelemetryAlwaysOn();
