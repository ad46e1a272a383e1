// Cost of one callback step (a tick that runs the protocol callback) of the CYRF6936 and
// A7105 protocols WK2801, WK2601, WK2401, J6Pro, Flysky, Joysway, AFHDS-2A and Hubsan, in
// their data phase on the echo bus.
#include "proto_step.h"

namespace {

using bench_proto::Setup;

void BM_ProtocolStep(benchmark::State &state, Setup s) { bench_proto::run(state, s); }

BENCHMARK_CAPTURE(BM_ProtocolStep, WK2801, Setup{PROTOCOL_WK2801, WK2x01_Cmds, 0x1234, {}, 4});
BENCHMARK_CAPTURE(BM_ProtocolStep, WK2601_6plus1, Setup{PROTOCOL_WK2601, WK2x01_Cmds, 0x1234, {2, 1, 50, 0}, 4});
BENCHMARK_CAPTURE(BM_ProtocolStep, WK2401, Setup{PROTOCOL_WK2401, WK2x01_Cmds, 0x1234, {}, 4});
BENCHMARK_CAPTURE(BM_ProtocolStep, J6Pro, Setup{PROTOCOL_J6PRO, J6PRO_Cmds, 0, {}, 4});
BENCHMARK_CAPTURE(BM_ProtocolStep, Flysky, Setup{PROTOCOL_FLYSKY, FLYSKY_Cmds, 0x1234, {}, 2});
BENCHMARK_CAPTURE(BM_ProtocolStep, Flysky_V6x6, Setup{PROTOCOL_FLYSKY, FLYSKY_Cmds, 0x1234, {2, 0, 0, 0}, 2});
BENCHMARK_CAPTURE(BM_ProtocolStep, Joysway, Setup{PROTOCOL_JOYSWAY, JOYSWAY_Cmds, 0x1234, {}, 2});
BENCHMARK_CAPTURE(BM_ProtocolStep, AFHDS2A, Setup{PROTOCOL_AFHDS2A, AFHDS2A_Cmds, 0, {0, 50, 0, 0}, 2});
BENCHMARK_CAPTURE(BM_ProtocolStep, Hubsan_H301, Setup{PROTOCOL_HUBSAN, HUBSAN_Cmds, 0x1234, {1, 5885, 0, 0}, 2});
BENCHMARK_CAPTURE(BM_ProtocolStep, Hubsan_H501, Setup{PROTOCOL_HUBSAN, HUBSAN_Cmds, 0x1234, {2, 5885, 0, 0}, 2});

}  // namespace

BENCHMARK_MAIN();
