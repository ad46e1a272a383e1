// Ten minutes of virtual time for each of SymaX, V202, iNAV, CFlie, KN and HiSky in every
// format, on the simulator and on the plain echo bus, with a bind request and a restart on the
// way and sticks moving past full travel: frames keep flowing and the console does not flood.
#include "nrf24_1_fixture.h"

namespace {

struct Soak {
    const char *name;
    Protocols protocol;
    uintptr_t (*cmds)(ProtoCmds);
    std::vector<s16> options;
    u32 fixed_id;
    u32 period;            // between data frames
    int lines_per_frame;   // console trace lines per data frame
};

const Soak soaks[] = {
    {"SymaX", PROTOCOL_SymaX, SYMAX_Cmds, {0}, 0, 4000, 1},
    {"SymaX X5C", PROTOCOL_SymaX, SYMAX_Cmds, {1}, 77, 4000, 1},
    {"V202", PROTOCOL_V202, V202_Cmds, {0, 0, 0}, 0, 4000, 0},
    {"JXD-506 250k", PROTOCOL_V202, V202_Cmds, {1, 1, 1}, 5, 4000, 0},
    {"iNAV", PROTOCOL_INAV, INAV_Cmds, {0, 0, 0}, 0, 4000, 1},
    {"CFlie scan", PROTOCOL_CFlie, CFlie_Cmds, {0}, 0, 10000, 1},
    {"CFlie log", PROTOCOL_CFlie, CFlie_Cmds, {1}, 180, 10000, 1},
    {"KN WLToys", PROTOCOL_KN, KN_Cmds, {0, 0, 0, 0}, 0, 2000, 0},
    {"KN Feilun", PROTOCOL_KN, KN_Cmds, {1, 1, 1, 1}, 3, 1200, 0},
    {"HiSky", PROTOCOL_HiSky, HiSky_Cmds, {0}, 0, 900, 10},
    {"HiSky HK310", PROTOCOL_HiSky, HiSky_Cmds, {1}, 8, 450, 0},
};

using NrfSoak = Nrf24Test;

TEST_F(NrfSoak, TenMinutesWithBindAndRestart)
{
    for (const Soak &s : soaks) {
        for (bool echo : {false, true}) {
            SCOPED_TRACE(testing::Message() << s.name << (echo ? " on the echo bus" : " on the simulator"));
            sim::reset();
            memset(&Transmitter, 0, sizeof(struct Transmitter));
            if (!echo)
                sim::fit(NRF24L01);
            tp::clear_console();
            CONFIG_ClearModelRecord(&Model);
            Model.protocol = s.protocol;
            Model.num_channels = 12;
            Model.fixed_id = s.fixed_id;
            for (size_t i = 0; i < s.options.size(); i++)
                Model.proto_opts[i] = s.options[i];
            u32 rnd = 12345;
            auto wiggle = [&rnd] {
                for (volatile s32 &c : Channels) {
                    rnd = rnd * 1103515245 + 12345;
                    c = (s32)((rnd >> 8) % 30001) - 15000;
                }
            };
            s.cmds(PROTOCMD_INIT);
            size_t at_eight_minutes = 0;
            for (int second = 0; second < 600; second++) {
                if (second == 300)
                    s.cmds(PROTOCMD_BIND);
                if (second == 450) {
                    s.cmds(PROTOCMD_DEINIT);
                    s.cmds(PROTOCMD_INIT);
                }
                if (second == 480)
                    at_eight_minutes = frames().size();
                wiggle();
                tp::advance_ms(1000);
            }
            EXPECT_EQ(PROTOCOL_Binding(), 0u);
            // Frames still flow in the last two minutes (half the nominal rate at least).
            if (!echo) {
                EXPECT_GE(frames().size() - at_eight_minutes, (size_t)(120000 / s.period / 2));
            }
            const int lines = count_lines(tp::console(), "\n");
            EXPECT_LE(lines, (s.lines_per_frame + 1) * (int)(600000 / s.period) + 200);
            s.cmds(PROTOCMD_DEINIT);
        }
    }
}

}  // namespace
