// Cost of one callback step (a tick that runs the protocol callback) of DEVO, DSM2, DSMX and
// Bayang, in their data phase on the echo bus, with and without telemetry.
#include "proto_step.h"

namespace {

using bench_proto::Setup;

void BM_ProtocolStep(benchmark::State &state, Setup s) { bench_proto::run(state, s); }

BENCHMARK_CAPTURE(BM_ProtocolStep, DEVO_telemetry, Setup{PROTOCOL_DEVO, DEVO_Cmds, 123456, {0, 0, 0, 0}, 4});
BENCHMARK_CAPTURE(BM_ProtocolStep, DEVO_no_telemetry, Setup{PROTOCOL_DEVO, DEVO_Cmds, 123456, {1, 0, 0, 0}, 4});
BENCHMARK_CAPTURE(BM_ProtocolStep, DSM2, Setup{PROTOCOL_DSM2, DSM2_Cmds, 0, {0, 0, 0, 0}, 4});
BENCHMARK_CAPTURE(BM_ProtocolStep, DSMX_telemetry, Setup{PROTOCOL_DSMX, DSM2_Cmds, 0, {1, 0, 0, 0}, 4});
BENCHMARK_CAPTURE(BM_ProtocolStep, Bayang, Setup{PROTOCOL_BAYANG, Bayang_Cmds, 0x1234, {0, 0, 0, 0}, 40});
BENCHMARK_CAPTURE(BM_ProtocolStep, Bayang_telemetry, Setup{PROTOCOL_BAYANG, Bayang_Cmds, 0x1234, {1, 0, 0, 0}, 40});

}  // namespace

BENCHMARK_MAIN();
