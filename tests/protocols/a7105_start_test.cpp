// Start-up of every A7105 protocol on a dead or absent chip: a bounded number of attempts,
// one console line naming the chip, no timer left running, no binding, and a normal start
// once the chip answers again. Also through the framework, which must not hang.
#include "a7105_fixture.h"

namespace {

const struct Entry {
    const char *name;
    Protocols protocol;
    ProtoCmdsFn cmds;
} entries[] = {
    {"Flysky", PROTOCOL_FLYSKY, FLYSKY_Cmds},
    {"Joysway", PROTOCOL_JOYSWAY, JOYSWAY_Cmds},
    {"AFHDS-2A", PROTOCOL_AFHDS2A, AFHDS2A_Cmds},
    {"Hubsan", PROTOCOL_HUBSAN, HUBSAN_Cmds},
};

const char FAILED[] = "A7105 did not start: no answer or calibration failed\n";

class A7105Start : public A7105ProtocolTest {};

TEST_F(A7105Start, DeadOrAbsentChipLeavesTheProtocolStopped)
{
    enum Fault { STUCK_CALIBRATION, ABSENT };
    for (const Entry &e : entries) {
        for (Fault fault : {STUCK_CALIBRATION, ABSENT}) {
            SCOPED_TRACE(testing::Message() << e.name << (fault == ABSENT ? " absent" : " stuck"));
            sim::reset();
            sim::clear_log(A7105);
            tp::clear_console();
            Model.protocol = e.protocol;
            Model.fixed_id = 0;
            PROTOCOL_SetBindState(PROTO_BIND_FOREVER);  // a failed restart also ends binding
            if (fault == ABSENT)
                sim::set_present(A7105, false);
            else
                sim::set_a7105_calibration_stuck(true);
            e.cmds(PROTOCMD_BIND);
            EXPECT_EQ(count_of(tp::console(), FAILED), 1);
            EXPECT_EQ(PROTOCOL_Binding(), 0u);
            // Each attempt starts with the chip's reset (a write to the mode register).
            int resets = 0;
            for (const auto &t : sim::transactions(A7105))
                resets += t == std::vector<u8>{A7105_00_MODE, 0x00};
            EXPECT_GE(resets, 3);
            EXPECT_LE(resets, 3 * 2);  // Joysway's table resets the chip once more
            tp::advance_ms(200000);
            EXPECT_TRUE(frames().empty());
            EXPECT_EQ((intptr_t)e.cmds(PROTOCMD_RESET), fault == ABSENT ? -1 : 1);

            // The chip answers again: a normal start.
            sim::set_present(A7105, true);
            sim::set_a7105_calibration_stuck(false);
            tp::clear_console();
            e.cmds(PROTOCMD_INIT);
            EXPECT_EQ(count_of(tp::console(), FAILED), 0);
            EXPECT_TRUE(run_frames(1, 200000));
            CLOCK_StopTimer();
        }
    }
}

TEST_F(A7105Start, FrameworkStartOnADeadChipReturns)
{
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.name);
        sim::reset();
        sim::set_a7105_calibration_stuck(true);
        tp::clear_console();
        Model.protocol = e.protocol;
        PROTOCOL_Init(1);
        EXPECT_EQ(count_of(tp::console(), FAILED), 1);
        tp::advance_ms(100000);
        EXPECT_TRUE(frames().empty());
        PROTOCOL_DeInit();
    }
}

}  // namespace
