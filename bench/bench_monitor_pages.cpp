// Cost of one 100 ms refresh of the monitor pages, with every shown value changing: the
// page's event routine and the screen refresh that draws what it marked.
#include "config/display.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/text/pages.h"
#include "protocol/interface.h"
#include "screen/lcd.h"
#include "telemetry.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>

namespace {

// Stands in for the real protocol: it reports FrSky telemetry as switched on and answers 0 to
// every other command, including init, so no radio work enters the timing.
uintptr_t frsky_telemetry(ProtoCmds cmd)
{
    if (cmd == PROTOCMD_TELEMETRYSTATE)
        return PROTO_TELEM_ON;
    if (cmd == PROTOCMD_TELEMETRYTYPE)
        return TELEM_FRSKY;
    return 0;
}

// A fresh copy of the data directory for the theme and model 1, removed at exit.
struct DataDir {
    std::string root;
    // Runs at program exit, as data_dir is a static object; the root is still empty if no
    // benchmark called setup().
    ~DataDir()
    {
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
} data_dir;

void setup()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, so the directory is made once and only the state below is set up again.
    if (data_dir.root.empty()) {
        data_dir.root = tp::fresh_data_dir();
        tp::enter_data_dir();
    }
    tp::reset();
    CONFIG_ClearTxRecord(&Transmitter);
    LCD_Init();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(1);
    MIXER_Init();
    GUI_HandleButtons(1);
    PAGE_Init();
}

void BM_TelemetryMonitorRefresh(benchmark::State &state)
{
    setup();
    PROTOCOL_OverrideEntry(PROTOCOL_FRSKYX, frsky_telemetry);
    Transmitter.module_enable[CC2500].port = 1;
    Model.protocol = PROTOCOL_FRSKYX;
    PROTOCOL_Init(1);
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    s32 v = 0;
    for (auto _ : state) {
        for (int id = 1; id < TELEM_FRSKY_LAST; id++) {
            Telemetry.value[id] = v + id;
            TELEMETRY_SetUpdated(id);
        }
        // Moves every value on by 7 per refresh and wraps below 5000: 4998 is followed by 5.
        v = (v + 7) % 5000;
        PAGE_Event();
        GUI_RefreshScreen();
    }
    PROTOCOL_DeInit();
    PROTOCOL_OverrideEntry(PROTOCOL_FRSKYX, nullptr);
}
BENCHMARK(BM_TelemetryMonitorRefresh);

void BM_ChannelMonitorRefresh(benchmark::State &state)
{
    setup();
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT; i++)
        Model.templates[i] = MIXERTEMPLATE_SIMPLE;
    PAGE_ChangeByID(PAGEID_CHANMON, 0);
    GUI_DrawScreen();
    volatile s32 *raw = MIXER_GetInputs();
    s32 v = -10000;
    for (auto _ : state) {
        // Outputs and virtual channels are written directly, with no mixer pass in the loop. At v
        // = -10000, output 2 gets -9800 and virtual channel 2 gets -10200.
        for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
            Channels[i] = v + i * 100;
        for (int i = 0; i < VIRTUAL_CHANNEL_COUNT; i++)
            raw[SRC_FIRST_VIRTUAL + i] = v - i * 100;
        v = v >= 10000 ? -10000 : v + 137;
        PAGE_Event();
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_ChannelMonitorRefresh);

}  // namespace

BENCHMARK_MAIN();
