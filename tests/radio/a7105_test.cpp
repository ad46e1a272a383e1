// A7105 driver against the chip simulator.
#include "protocol/spi/a7105.h"

#include "radio_test.h"

namespace {

// Calls the A7105 driver one operation at a time and judges it from the chip's side: the registers
// it ends up holding, the frames it sends, and the byte groups it was given, one group per chip
// selection. The fixture runs the base setup and then fits the module, since bytes reach the
// simulator only while the module is fitted. Several tests compare whole byte groups, so a change
// in header bits or call order fails even when the final registers are right.
class A7105Test : public RadioTest {
protected:
    void SetUp() override
    {
        RadioTest::SetUp();
        sim::fit(A7105);
    }
    u8 reg(u8 r) { return sim::reg(A7105, r); }
};

TEST_F(A7105Test, RegisterAccessUsesTheSharedDataLine)
{
    A7105_WriteReg(A7105_0D_CLOCK, 0x05);
    EXPECT_EQ(reg(A7105_0D_CLOCK), 0x05);
    EXPECT_EQ(A7105_ReadReg(A7105_0D_CLOCK), 0x05);
    A7105_Strobe(A7105_STANDBY);
    // A read sends the address with 0x40 set, so 0x0D becomes 0x4D. Only that header is logged, as
    // the chip answers on the same line.
    const std::vector<std::vector<u8>> expect = {{0x0D, 0x05}, {0x4D}, {0xA0}};
    EXPECT_EQ(sim::transactions(A7105), expect);
}

TEST_F(A7105Test, IdGoesOutMostSignificantFirstInOneSelection)
{
    A7105_WriteID(0x12345678);
    const std::vector<std::vector<u8>> expect = {{0x06, 0x12, 0x34, 0x56, 0x78}};
    EXPECT_EQ(sim::transactions(A7105), expect);
    EXPECT_EQ(sim::reg_bytes(A7105, A7105_06_ID_DATA), (std::vector<u8>{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(A7105Test, PowerTable)
{
    // 100 mW and 150 mW share 0x1F. The values outside the table, 8, -1 and 1000, drop to 0x00,
    // the lowest setting.
    const struct {
        int power;
        u8 reg;
    } cases[] = {{TXPOWER_100uW, 0x00}, {TXPOWER_300uW, 0x01}, {TXPOWER_1mW, 0x02}, {TXPOWER_3mW, 0x04},
                 {TXPOWER_10mW, 0x0D},  {TXPOWER_30mW, 0x17},  {TXPOWER_100mW, 0x1F}, {TXPOWER_150mW, 0x1F},
                 {8, 0x00},             {-1, 0x00},            {1000, 0x00}};
    for (const auto &c : cases) {
        // 0xAA is in no row, so a call that writes nothing can't pass on the previous row's value.
        sim::set_reg(A7105, A7105_28_TX_TEST, 0xAA);
        A7105_SetPower(c.power);
        EXPECT_EQ(reg(A7105_28_TX_TEST), c.reg) << "power " << c.power;
    }
}

TEST_F(A7105Test, TxRxModeSetsBothSwitchLines)
{
    const struct {
        TXRX_State mode;
        u8 gpio1, gpio2;
    } cases[] = {{TX_EN, 0x33, 0x31}, {RX_EN, 0x31, 0x33}, {TXRX_OFF, 0x33, 0x33}};
    for (const auto &c : cases) {
        A7105_SetTxRxMode(c.mode);
        EXPECT_EQ(reg(A7105_0B_GPIO1_PIN1), c.gpio1) << "mode " << c.mode;
        EXPECT_EQ(reg(A7105_0C_GPIO2_PIN_II), c.gpio2) << "mode " << c.mode;
    }
}

TEST_F(A7105Test, ResetAnswersOnlyWhenTheChipDoes)
{
    // Move a register and the switch lines off their idle values so the reset has something to
    // undo.
    A7105_WriteReg(A7105_10_PLL_II, 0x11);
    A7105_SetTxRxMode(TX_EN);
    EXPECT_EQ(A7105_ResetChip(), 1);
    EXPECT_EQ(reg(A7105_10_PLL_II), A7105_PLL_II_RESET);
    EXPECT_EQ(reg(A7105_0B_GPIO1_PIN1), 0x33);
    EXPECT_EQ(reg(A7105_0C_GPIO2_PIN_II), 0x33);
    EXPECT_EQ(sim::transactions(A7105).back(), std::vector<u8>{A7105_STANDBY});

    sim::set_present(A7105, false);
    EXPECT_EQ(A7105_ResetChip(), 0);
    EXPECT_EQ(A7105_Reset(), 0);
}

TEST_F(A7105Test, PacketGoesOutOnItsChannelWithIdAndPower)
{
    A7105_WriteID(0x5475C52A);
    A7105_SetPower(TXPOWER_30mW);
    const std::vector<u8> packet = seq(21, 0x50);
    A7105_WriteData(packet.data(), (u8)packet.size(), 0x8C);

    const auto &f = sim::frames(A7105);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].channel, 0x8C);
    EXPECT_EQ(f[0].power, 0x17);
    EXPECT_EQ(f[0].address, (std::vector<u8>{0x54, 0x75, 0xC5, 0x2A}));
    EXPECT_EQ(f[0].payload, packet);

    const auto &t = sim::transactions(A7105);
    ASSERT_GE(t.size(), 3u);
    // The pointer reset and the data share one selection. The transmit strobe has to come last,
    // once the FIFO is filled and the channel set.
    std::vector<u8> fifo = {A7105_RST_WRPTR, A7105_05_FIFO_DATA};
    fifo.insert(fifo.end(), packet.begin(), packet.end());
    EXPECT_EQ(t[t.size() - 3], fifo);
    EXPECT_EQ(t[t.size() - 2], (std::vector<u8>{A7105_0F_PLL_I, 0x8C}));
    EXPECT_EQ(t[t.size() - 1], std::vector<u8>{A7105_TX});
}

TEST_F(A7105Test, ReceivedFrameIsReadWithinTheBuffer)
{
    A7105_Strobe(A7105_RX);
    EXPECT_EQ(A7105_ReadReg(A7105_00_MODE) & 0x01, 0x01);  // still waiting

    sim::queue_rx(A7105, seq(37, 0x20));
    EXPECT_EQ(A7105_ReadReg(A7105_00_MODE) & 0x01, 0x00);
    // The frame is longer than the buffer: lengths 37 and 200 must both return 16.
    for (u8 len : {u8(16), u8(37), u8(200)}) {
        Guarded<16> buf;
        EXPECT_EQ(A7105_ReadData(buf.span(), len), std::min<u8>(len, 16));
        EXPECT_TRUE(buf.guard_intact()) << "len " << (int)len;
        EXPECT_EQ(buf.first(16), seq(16, 0x20));  // the read pointer restarts each time
    }
}

}  // namespace
