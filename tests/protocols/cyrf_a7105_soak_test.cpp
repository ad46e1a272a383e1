// The CYRF6936 and A7105 protocols of the WK, J6Pro, Flysky, Joysway, AFHDS-2A and Hubsan
// families as the firmware meets them: started from a model file through the framework
// (with the binding dialog's text), and ten minutes of virtual time each with binds, option
// changes, re-initialisation, moving sticks and hostile received frames.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "chip_sim.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "telemetry.h"
#include "test_platform.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char *name;
    Protocols protocol;
    int chip;
    bool binds_at_start;  // with the model file below (no fixed id)
};

const Row rows[] = {
    {"WK2801", PROTOCOL_WK2801, CYRF6936, true},   {"WK2601", PROTOCOL_WK2601, CYRF6936, true},
    {"WK2401", PROTOCOL_WK2401, CYRF6936, true},   {"J6Pro", PROTOCOL_J6PRO, CYRF6936, false},
    {"Flysky", PROTOCOL_FLYSKY, A7105, true},      {"Joysway", PROTOCOL_JOYSWAY, A7105, false},
    {"AFHDS-2A", PROTOCOL_AFHDS2A, A7105, false},  {"Hubsan4", PROTOCOL_HUBSAN, A7105, true},
};

class CyrfA7105Protocols : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLOCK_StopTimer();
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        sim::reset();
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        CONFIG_LoadTx();
        sim::fit(CYRF6936);
        sim::fit(A7105);
        PROTOCOL_SetBindState(0);
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
        if (chdir("/") == 0)
            std::filesystem::remove_all(root);
    }
    static void load_model(const Row &r)
    {
        std::ofstream("models/model7.ini") << "name=Soak " << r.name << "\n[radio]\nprotocol=" << r.name
                                           << "\nnum_channels=8\ntx_power=10mW\n";
        CONFIG_ReadModel(7);
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);  // the channels stay as the test sets them
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
    }
    static std::string binding_text()
    {
        char text[80];
        PROTOCOL_BindingText(text, sizeof(text));
        return text;
    }
    std::string root;
};

TEST_F(CyrfA7105Protocols, StartFromAModelFileThroughTheFramework)
{
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        sim::clear_frames(CYRF6936);
        sim::clear_frames(A7105);
        load_model(r);
        ASSERT_EQ(Model.protocol, r.protocol);
        PROTOCOL_Init(0);
        EXPECT_EQ(PROTOCOL_State() & PROTO_READY, PROTO_READY);
        if (r.binds_at_start) {
            EXPECT_NE(PROTOCOL_Binding(), 0u);
            EXPECT_EQ(binding_text().rfind("Binding Soak " + std::string(r.name).substr(0, 4) + "...\nPress ENT to stop", 0), 0u)
                << binding_text();
        }
        tp::advance_ms(100000);
        EXPECT_FALSE(sim::frames(r.chip).empty());
        EXPECT_TRUE(sim::frames(r.chip == A7105 ? CYRF6936 : A7105).empty());
        // A bind request from the framework binds (J6Pro and AFHDS-2A until the receiver answers).
        PROTOCOL_Bind();
        if (r.protocol == PROTOCOL_J6PRO || r.protocol == PROTOCOL_AFHDS2A || r.protocol == PROTOCOL_HUBSAN) {
            EXPECT_EQ(binding_text(), "Binding Soak " + std::string(r.name).substr(0, 4) + "...\nPress ENT to stop");
        } else if (r.protocol != PROTOCOL_JOYSWAY) {
            EXPECT_NE(PROTOCOL_Binding(), 0u);
        }
        PROTOCOL_DeInit();
    }
}

TEST_F(CyrfA7105Protocols, TenMinutesWithBindsOptionChangesAndRestarts)
{
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load_model(r);
        tp::clear_console();
        PROTOCOL_Init(0);
        size_t last = 0;
        u32 seed = 0x1234;
        for (int minute = 0; minute < 10; minute++) {
            // Once a minute something changes.
            switch (minute % 5) {
            case 1:
                PROTOCOL_Bind();
                break;
            case 2: {
                // Every option through its values, and one value outside every list.
                const char **opts = PROTOCOL_GetOptions();
                ProtoOption parsed[4];
                const int n = PROTOCOL_ParseOptions(opts, parsed, 4);
                for (int i = 0; i < n; i++)
                    Model.proto_opts[i] = (s16)(parsed[i].numeric ? parsed[i].max : parsed[i].count - 1);
                Model.proto_opts[n < 4 ? n : 3] = -32768;
                PROTOCOL_SetOptions();
                break;
            }
            case 3:
                Model.num_channels = (u8)(minute * 37);  // more than any of them carries
                Model.fixed_id = minute * 1234567u;
                PROTOCOL_Init(0);
                break;
            case 4:
                PROTOCOL_SetBindState(0);  // the pilot ends a bind from the dialog
                break;
            default:
                break;
            }
            for (int second = 0; second < 60; second++) {
                for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
                    Channels[ch] = (s32)(rand32_r(&seed, 0) % 40001) - 20000;
                if (second % 7 == 0) {
                    std::vector<u8> junk(rand32_r(&seed, 0) % 48);
                    for (auto &b : junk)
                        b = (u8)rand32_r(&seed, 0);
                    sim::queue_rx(r.chip, junk, (int)(rand32_r(&seed, 0) % 40) - 8,
                                  (int)(rand32_r(&seed, 0) % 300) - 44);
                }
                tp::advance_ms(1000);
            }
            // Never stalls: every minute has sent frames.
            const size_t now = sim::frames(r.chip).size();
            EXPECT_GT(now, last) << "minute " << minute;
            last = now;
            sim::clear_log(r.chip);
        }
        // The console got a few lines per start, not a flood.
        EXPECT_LT(tp::console().size(), 1000u) << tp::console();
        PROTOCOL_DeInit();
        sim::clear_frames(r.chip);
    }
}

TEST_F(CyrfA7105Protocols, RunOnThePlainEchoBusAsOnTheDesktop)
{
    const ProtoCmdsFn entries[] = {WK2x01_Cmds, WK2x01_Cmds, WK2x01_Cmds, J6PRO_Cmds,
                                   FLYSKY_Cmds, JOYSWAY_Cmds, AFHDS2A_Cmds, HUBSAN_Cmds};
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        const Row &r = rows[i];
        SCOPED_TRACE(r.name);
        memset(&Transmitter, 0, sizeof(struct Transmitter));  // no module: every byte echoes
        CONFIG_ClearModelRecord(&Model);
        Model.protocol = r.protocol;
        Model.num_channels = 8;
        tp::clear_console();
        entries[i](PROTOCMD_INIT);
        tp::advance_ms(300000);
        entries[i](PROTOCMD_BIND);
        tp::advance_ms(300000);
        PROTOCOL_SetBindState(0);
        tp::advance_ms(100000);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        // Reads give 0 here: no chip is reported as failed and nothing floods the console.
        EXPECT_EQ(tp::console().find("did not start"), std::string::npos);
        EXPECT_LT(tp::console().size(), 300u) << tp::console();
        CLOCK_StopTimer();
        entries[i](PROTOCMD_DEINIT);
    }
}

}  // namespace
