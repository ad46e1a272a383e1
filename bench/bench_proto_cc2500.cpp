// Cost of one timer-callback step of each protocol of the CC2500 family, the PPM output, the
// USB joystick and the RF test, on the desktop's echo bus (no simulator behind the chip
// select). The clock is moved far past the deadline, so each clock tick runs exactly one step;
// the protocol restarts now and then so that the gap never wraps.
#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr u32 FAR = 65535;           // more than any step asks for
constexpr int RESTART_EVERY = 20000; // FAR × this stays below the wrap of the comparison

void start(ProtoCmdsFn cmds, int radio)
{
    CLOCK_StopTimer();
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    sim::reset();
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    // An enable pin that no simulator answers to: the bytes echo, as on the desktop.
    Transmitter.module_enable[CC2500] = {EMU_PORT_G, 0x4000};
    CONFIG_ClearModelRecord(&Model);
    Model.num_channels = 12;
    Model.tx_power = TXPOWER_10mW;
    Model.proto_opts[0] = (s16)radio;  // the RF test's chip; the others' first option
    Model.proto_opts[3] = 10;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = i * 1500 - 8000;
    cmds(PROTOCMD_INIT);
    tp::clear_console();
}

void step(benchmark::State &state, ProtoCmdsFn cmds, int radio)
{
    start(cmds, radio);
    int n = 0;
    for (auto _ : state) {
        tp::set_time_ms(tp::now_ms() + FAR);
        ALARMhandler();
        if (++n == RESTART_EVERY) {
            state.PauseTiming();
            start(cmds, radio);
            n = 0;
            state.ResumeTiming();
        }
    }
    CLOCK_StopTimer();
}

void BM_Frsky(benchmark::State &s) { step(s, FRSKY2WAY_Cmds, 0); }
void BM_FrskyV8(benchmark::State &s) { step(s, FRSKY1WAY_Cmds, 0); }
void BM_FrskyX(benchmark::State &s) { step(s, FRSKYX_Cmds, 0); }
void BM_Sfhss(benchmark::State &s) { step(s, SFHSS_Cmds, 0); }
void BM_Skyartec(benchmark::State &s) { step(s, SKYARTEC_Cmds, 0); }
void BM_Ppm(benchmark::State &s) { step(s, PPMOUT_Cmds, 0); }
void BM_UsbHid(benchmark::State &s) { step(s, USBHID_Cmds, 0); }
void BM_TestRfCc2500(benchmark::State &s) { step(s, TESTRF_Cmds, CC2500); }

}  // namespace

BENCHMARK(BM_Frsky);
BENCHMARK(BM_FrskyV8);
BENCHMARK(BM_FrskyX);
BENCHMARK(BM_Sfhss);
BENCHMARK(BM_Skyartec);
BENCHMARK(BM_Ppm);
BENCHMARK(BM_UsbHid);
BENCHMARK(BM_TestRfCc2500);
BENCHMARK_MAIN();
