// Rules every XN297 toy protocol keeps: the BK2421 bank-1 set-up, a power change reaching
// the chip with the next frame, nothing on the air before the first callback, and a stop
// that leaves the chip powered down.
#include "xn297_toys.h"

namespace {

// Runs the same checks over a table of toy protocols, each row giving a command function, a format
// and the callback period. ToyTest::begin stores the function and period, and bind and next_frame
// then step one period at a time until binding ends or a frame appears. A wrong period would make
// those steps miss the callbacks they stand for.
struct Toy {
    const char *name;
    uintptr_t (*cmds)(ProtoCmds);
    Protocols protocol;
    s16 format;
    u32 period;
};

const Toy toys_all[] = {
    {"CX10", CX10_Cmds, PROTOCOL_CX10, 0, 1316},      {"MJXq", MJXq_Cmds, PROTOCOL_MJXQ, 0, 150},
    {"MJXq H26D", MJXq_Cmds, PROTOCOL_MJXQ, 3, 150},  {"MT99XX", MT99XX_Cmds, PROTOCOL_MT99XX, 0, 2625},
    {"H8-3D", H8_3D_Cmds, PROTOCOL_H8_3D, 0, 450},    {"CG023", CG023_Cmds, PROTOCOL_CG023, 1, 4100},
    {"Q303", Q303_Cmds, PROTOCOL_Q303, 0, 1500},      {"HonTai", HonTai_Cmds, PROTOCOL_HONTAI, 0, 150},
    {"JJRCX1", HonTai_Cmds, PROTOCOL_HONTAI, 1, 150},
};

using Xn297Rules = ToyTest;

TEST_F(Xn297Rules, Bk2421GetsBank1SetAAndNothingLeavesBeforeTheFirstCallback)
{
    for (const Toy &t : toys_all) {
        for (bool bk : {false, true}) {
            SCOPED_TRACE(testing::Message() << t.name << (bk ? " on a BK2421" : " on an nRF24L01"));
            sim::reset();
            sim::fit(NRF24L01);
            // The chip type is chosen after the reset and before begin, because the start is what
            // detects it.
            sim::set_bk2421(bk);
            tp::clear_console();
            begin(t.cmds, t.protocol, t.period, t.format);
            // Stays empty for the nRF24L01, so the comparison also proves that this chip gets no
            // bank-1 writes.
            std::vector<std::pair<u8, std::vector<u8>>> expect;
            if (bk)
                for (const auto &w : NRF24L01_BANK1_SET_A)
                    expect.emplace_back(w.reg, std::vector<u8>(w.data, w.data + w.len));
            EXPECT_EQ(sim::bank1_writes(), expect);
            EXPECT_EQ(count_lines(tp::console(), "Trying to switch banks\n"), 1);
            EXPECT_EQ(count_lines(tp::console(), bk ? "BK2421 detected\n" : "nRF24L01 detected\n"), 1);
            EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_01_EN_AA), 0);
            EXPECT_TRUE(frames().empty());
            tp::advance_ms(499);
            EXPECT_TRUE(frames().empty());
            CLOCK_StopTimer();
        }
    }
}

TEST_F(Xn297Rules, APowerChangeReachesTheChipWithTheNextFrame)
{
    for (const Toy &t : toys_all) {
        SCOPED_TRACE(t.name);
        sim::clear_frames(NRF24L01);
        Model.tx_power = TXPOWER_150mW;
        begin(t.cmds, t.protocol, t.period, t.format);
        bind();
        // Mask 0x06 picks the two RF power bits of RF_SETUP: both set at 150 mW, 0x02 at 3 mW.
        EXPECT_EQ(next_frame().power & 0x06, 0x06);
        Model.tx_power = TXPOWER_3mW;
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x06, 0x06);  // not before a frame
        next_frame();
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x06, 0x02);
        EXPECT_EQ(next_frame().power & 0x06, 0x02);
        EXPECT_EQ(t.cmds(PROTOCMD_DEINIT), 1u);
        // 0x08 leaves only the CRC enable bit set; the power-up bit 0x02 is clear.
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x08);  // powered down
        Model.tx_power = TXPOWER_150mW;
    }
}

}  // namespace
