// Packet cadence of the A7105 protocols on the virtual clock: each protocol's period between
// packets once it runs (the sum of its callback delays; this clock waits one tick per unit),
// and Flysky's CX20 period also in the time the binding dialog shows.
#include "a7105_fixture.h"

namespace {

class A7105Timing : public A7105ProtocolTest {};

TEST_F(A7105Timing, PacketPeriods)
{
    const struct {
        const char *name;
        Protocols protocol;
        ProtoCmdsFn cmds;
        s16 option0;
        u32 period;  // microseconds on the transmitter
        size_t packets;
    } cases[] = {
        {"Flysky", PROTOCOL_FLYSKY, FLYSKY_Cmds, 0, 1510, 5},
        {"Flysky V9x9", PROTOCOL_FLYSKY, FLYSKY_Cmds, 1, 1510, 5},
        {"Flysky CX20", PROTOCOL_FLYSKY, FLYSKY_Cmds, 4, 3984, 5},
        {"Joysway", PROTOCOL_JOYSWAY, JOYSWAY_Cmds, 0, 6000, 5},
        {"AFHDS-2A", PROTOCOL_AFHDS2A, AFHDS2A_Cmds, 0, 1700 + 2150, 5},
        {"Hubsan H301", PROTOCOL_HUBSAN, HUBSAN_Cmds, 1, 3000 + 7 * 1000, 5},
        {"Hubsan H501", PROTOCOL_HUBSAN, HUBSAN_Cmds, 2, 3000 + 7 * 1000, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::clear_frames(A7105);
        Model.protocol = c.protocol;
        Model.fixed_id = 0x1000;  // Flysky starts without binding
        Model.proto_opts[0] = c.option0;
        c.cmds(PROTOCMD_INIT);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        ASSERT_TRUE(run_frames(3));
        const u32 t0 = tp::now_ms();
        ASSERT_TRUE(run_frames(3 + c.packets));
        EXPECT_EQ(tp::now_ms() - t0, c.packets * c.period);
        CLOCK_StopTimer();
    }

    // A CX20 bind lasts as long as its packets at the slower rate.
    Model.protocol = PROTOCOL_FLYSKY;
    Model.fixed_id = 0;
    Model.proto_opts[0] = 4;
    FLYSKY_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(PROTOCOL_Binding(), 2500u * 3984 / 1000);
}

}  // namespace

namespace {

TEST_F(A7105Timing, FirstPacketAndBindCadence)
{
    const struct {
        const char *name;
        Protocols protocol;
        ProtoCmdsFn cmds;
        ProtoCmds cmd;
        s16 option0;
        u32 first;
        u32 period;
    } cases[] = {
        {"Flysky", PROTOCOL_FLYSKY, FLYSKY_Cmds, PROTOCMD_INIT, 0, 2400, 1510},
        {"Flysky bind", PROTOCOL_FLYSKY, FLYSKY_Cmds, PROTOCMD_BIND, 0, 2400, 1510},
        {"Joysway", PROTOCOL_JOYSWAY, JOYSWAY_Cmds, PROTOCMD_INIT, 0, 2400, 6000},
        {"AFHDS-2A", PROTOCOL_AFHDS2A, AFHDS2A_Cmds, PROTOCMD_INIT, 0, 50000, 3850},
        {"AFHDS-2A bind", PROTOCOL_AFHDS2A, AFHDS2A_Cmds, PROTOCMD_BIND, 0, 50000, 3850},
        {"Hubsan H301", PROTOCOL_HUBSAN, HUBSAN_Cmds, PROTOCMD_INIT, 1, 10000, 10000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::clear_frames(A7105);
        Model.protocol = c.protocol;
        Model.fixed_id = 0x1000;
        Model.proto_opts[0] = c.option0;
        const u32 t0 = tp::now_ms();
        c.cmds(c.cmd);
        std::vector<u32> at;
        for (size_t n = 1; n <= 4; n++) {
            ASSERT_TRUE(run_frames(n));
            at.push_back(tp::now_ms() - t0);
        }
        EXPECT_EQ(at, (std::vector<u32>{c.first, c.first + c.period, c.first + 2 * c.period, c.first + 3 * c.period}));
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
}

}  // namespace
