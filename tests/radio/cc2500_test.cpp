// CC2500 driver against the chip simulator.
#include "protocol/spi/cc2500.h"

#include "radio_test.h"

namespace {

// Checks the CC2500 driver through the simulated chip's registers, its ordered write log and the
// frames it sends. Tests that care about traffic clear the log after their setup, so that the
// comparison covers just the call under test. The receive test feeds the chip's own byte count
// back into the driver, including counts that don't match the data, to show that the size of the
// caller's buffer sets the limit.
class Cc2500Test : public RadioTest {
protected:
    void SetUp() override
    {
        RadioTest::SetUp();
        sim::fit(CC2500);
    }
    u8 reg(u8 r) { return sim::reg(CC2500, r); }
};

TEST_F(Cc2500Test, RegisterAccessHeaders)
{
    CC2500_WriteReg(CC2500_0A_CHANNR, 0x37);
    EXPECT_EQ(CC2500_ReadReg(CC2500_0A_CHANNR), 0x37);
    const u8 sync[2] = {0x13, 0x18};
    CC2500_WriteRegisterMulti(CC2500_04_SYNC1, sync, 2);
    EXPECT_EQ(reg(CC2500_04_SYNC1), 0x13);
    EXPECT_EQ(reg(CC2500_05_SYNC0), 0x18);
    Guarded<2> back;
    EXPECT_EQ(CC2500_ReadRegisterMulti(CC2500_04_SYNC1, back.span(), 2), 2);
    EXPECT_EQ(back.first(2), (std::vector<u8>{0x13, 0x18}));
    EXPECT_EQ(CC2500_ReadReg(CC2500_30_PARTNUM), 0x80);
    // The top two header bits are read (0x80) and burst (0x40): register 0x04 is 0x44 for a burst
    // write and 0xC4 for a burst read. PARTNUM at 0x30 needs both bits even for one byte, giving
    // 0xF0, because without burst that address is a command strobe.
    const std::vector<std::vector<u8>> expect = {{0x0A, 0x37}, {0x8A, 0x00}, {0x44, 0x13, 0x18}, {0xC4, 0x00, 0x00}, {0xF0, 0x00}};
    EXPECT_EQ(sim::transactions(CC2500), expect);
}

TEST_F(Cc2500Test, PowerTable)
{
    // Out-of-range values go to the nearest end: 8 and 200 give 0xFF, -3 gives 0xC6.
    const struct {
        int power;
        u8 value;
    } cases[] = {{TXPOWER_100uW, 0xC6}, {TXPOWER_300uW, 0x97}, {TXPOWER_1mW, 0x6E},  {TXPOWER_3mW, 0x7F},
                 {TXPOWER_10mW, 0xA9},  {TXPOWER_30mW, 0xBB},  {TXPOWER_100mW, 0xFE}, {TXPOWER_150mW, 0xFF},
                 {8, 0xFF},             {200, 0xFF},           {-3, 0xC6}};
    for (const auto &c : cases) {
        CC2500_SetPower(c.power);
        EXPECT_EQ(reg(CC2500_3E_PATABLE), c.value) << "power " << c.power;
    }
}

TEST_F(Cc2500Test, TxRxModeWritesTheSwitchOutputsInOrder)
{
    using W = std::vector<std::pair<u8, u8>>;
    // 0x2F holds an output low and 0x6F holds it high. The output going low is written first, so
    // the two switch lines are not both high during a change. The reverse option swaps the roles
    // of registers 0x00 and 0x02, and with them the write order.
    const struct {
        u8 config;
        TXRX_State mode;
        W writes;
    } cases[] = {
        {0, TX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}},
        {0, RX_EN, {{0x02, 0x2F}, {0x00, 0x6F}}},
        {0, TXRX_OFF, {{0x02, 0x2F}, {0x00, 0x2F}}},
        {CC2500_REVERSE_GD02, TX_EN, {{0x02, 0x2F}, {0x00, 0x6F}}},
        {CC2500_REVERSE_GD02, RX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}},
        {CC2500_REVERSE_GD02, TXRX_OFF, {{0x00, 0x2F}, {0x02, 0x2F}}},
    };
    for (const auto &c : cases) {
        sim::clear_log(CC2500);
        Transmitter.module_config[CC2500] = c.config;
        CC2500_SetTxRxMode(c.mode);
        EXPECT_EQ(sim::writes(CC2500), c.writes) << "config " << (int)c.config << " mode " << c.mode;
    }
}

TEST_F(Cc2500Test, ResetAnswersOnlyWhenTheChipDoes)
{
    CC2500_WriteReg(CC2500_0E_FREQ1, 0x5C);
    EXPECT_EQ(CC2500_ResetChip(), 1);
    EXPECT_EQ(reg(CC2500_0E_FREQ1), CC2500_FREQ1_RESET);
    EXPECT_EQ(reg(CC2500_00_IOCFG2), 0x2F);
    EXPECT_EQ(reg(CC2500_02_IOCFG0), 0x2F);
    // Entry 0 is the FREQ1 write above, so index 1 shows that the reset strobe is the first thing
    // the call sends.
    EXPECT_EQ(sim::transactions(CC2500)[1], std::vector<u8>{CC2500_SRES});

    sim::set_present(CC2500, false);
    EXPECT_EQ(CC2500_ResetChip(), 0);
    EXPECT_EQ(CC2500_Reset(), 0);
}

TEST_F(Cc2500Test, WriteDataFlushesFillsAndStarts)
{
    const u8 junk[3] = {0xDE, 0xAD, 0x00};
    CC2500_WriteRegisterMulti(CC2500_3F_TXFIFO, junk, 3);  // left over from an earlier frame
    CC2500_WriteReg(CC2500_0A_CHANNR, 0x42);
    const u8 sync[2] = {0xD3, 0x91};
    CC2500_WriteRegisterMulti(CC2500_04_SYNC1, sync, 2);
    CC2500_SetPower(TXPOWER_30mW);
    sim::clear_log(CC2500);

    const std::vector<u8> packet = seq(18, 0x11);
    CC2500_WriteData(packet.data(), (u8)packet.size());
    const auto &f = sim::frames(CC2500);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].payload, packet);
    EXPECT_EQ(f[0].channel, 0x42);
    EXPECT_EQ(f[0].power, 0xBB);
    EXPECT_EQ(f[0].address, (std::vector<u8>{0xD3, 0x91}));

    // 0x7F is the FIFO address 0x3F with the burst bit 0x40. Without the flush before it, the junk
    // bytes would lead the payload.
    std::vector<u8> fill = {0x7F};
    fill.insert(fill.end(), packet.begin(), packet.end());
    const std::vector<std::vector<u8>> expect = {{CC2500_SFTX}, fill, {CC2500_STX}};
    EXPECT_EQ(sim::transactions(CC2500), expect);
}

TEST_F(Cc2500Test, ReceivedBytesAreBoundedByTheBuffer)
{
    // A reported value of -1 leaves the true count in place. With 12 bytes queued and 60 reported,
    // the driver reads 20: the 12 real bytes and then 8 zeros.
    const struct {
        size_t bytes;
        int reported;
    } cases[] = {{20, -1}, {12, -1}, {12, 60}, {40, -1}, {3, 127}};
    for (const auto &c : cases) {
        // Flush first: the 40-byte case leaves 20 bytes unread, which would otherwise run into the
        // next case.
        CC2500_Strobe(CC2500_SFRX);
        sim::queue_rx(CC2500, seq(c.bytes, 0x30), c.reported);
        CC2500_Strobe(CC2500_SRX);
        const u8 len = CC2500_ReadReg(CC2500_3B_RXBYTES);
        EXPECT_EQ(len, c.reported >= 0 ? c.reported : (int)c.bytes);
        Guarded<20> buf;
        const size_t want = std::min<size_t>(20, len);
        EXPECT_EQ(CC2500_ReadData(buf.span(), len), want);
        EXPECT_TRUE(buf.guard_intact()) << "reported " << (int)len;
        std::vector<u8> expect = seq(c.bytes, 0x30);
        expect.resize(want, 0);
        EXPECT_EQ(buf.first(want), expect);
    }
    Guarded<4> small;
    // A negative length reads nothing and returns 0 instead of wrapping to a large count.
    EXPECT_EQ(CC2500_ReadData(small.span(), -5), 0);
    EXPECT_EQ(CC2500_ReadRegisterMulti(CC2500_04_SYNC1, small.span(), 200), 4);
    EXPECT_TRUE(small.guard_intact());
}

}  // namespace
