// nRF24L01 driver and BK2421 detection against the chip simulator.
#include "protocol/spi/nrf24l01.h"

#include "radio_test.h"

namespace {

// Drives the nRF24L01 driver against a simulated chip and judges it from the chip's side: register
// contents, logged SPI transactions and frames on the air. SetUp resets the simulators, fits the
// chip and initializes the driver, so tests start from known register and shadow values. reg()
// asks the simulator instead of the driver, so a written value is not confirmed by the code that
// wrote it. The log is cumulative, so a test either clears it just before the call it checks or
// counts from its own first access.
class Nrf : public RadioTest {
protected:
    void SetUp() override
    {
        RadioTest::SetUp();
        sim::fit(NRF24L01);
        NRF24L01_Initialize();
    }
    u8 reg(u8 r) { return sim::reg(NRF24L01, r); }
};

TEST_F(Nrf, RegisterAccessReturnsStatus)
{
    EXPECT_EQ(NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x4C), 0x0E);  // power-on STATUS
    EXPECT_EQ(NRF24L01_ReadReg(NRF24L01_05_RF_CH), 0x4C);
    const u8 addr[5] = {0x66, 0x88, 0x68, 0x68, 0x68};
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR), std::vector<u8>(addr, addr + 5));
    Guarded<5> back;
    // Asks for 200 bytes with room for 5: the span's size has to win over the length argument, or
    // the guard bytes get overwritten.
    EXPECT_EQ(NRF24L01_ReadRegisterMulti(NRF24L01_10_TX_ADDR, back.span(), 200), 0x0E);
    EXPECT_TRUE(back.guard_intact());
    EXPECT_EQ(back.first(5), std::vector<u8>(addr, addr + 5));
    // A write command is 0x20 | register, so channel register 0x05 goes out as 0x25; a read sends
    // the bare number and clocks out 0xFF as filler. t[3] holds five fillers, not 200, so the
    // limit applies on the bus as well as in memory.
    const auto &t = sim::transactions(NRF24L01);
    EXPECT_EQ(t[0], (std::vector<u8>{0x25, 0x4C}));
    EXPECT_EQ(t[1], (std::vector<u8>{0x05, 0xFF}));
    EXPECT_EQ(t[3], (std::vector<u8>{0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Nrf, BitrateAndPowerEditTheRfSetupShadow)
{
    const struct {
        u8 bitrate;
        u8 rf_setup;
    } rates[] = {{NRF24L01_BR_1M, 0x07}, {NRF24L01_BR_2M, 0x0F}, {NRF24L01_BR_250K, 0x27}, {NRF24L01_BR_RSVD, 0x2F}};
    for (const auto &r : rates) {
        // Starts each row from the initial shadow, so rate bits left by the previous row cannot
        // help or spoil the result.
        NRF24L01_Initialize();
        NRF24L01_SetBitrate(r.bitrate);
        EXPECT_EQ(reg(NRF24L01_06_RF_SETUP), r.rf_setup) << "bitrate " << (int)r.bitrate;
    }

    NRF24L01_Initialize();
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    // The eight power steps fold into four chip levels; the out-of-range values 8 and 0xFF must
    // give the lowest level.
    const struct {
        u8 power;
        u8 level;
    } powers[] = {{TXPOWER_100uW, 0}, {TXPOWER_300uW, 0}, {TXPOWER_1mW, 0},   {TXPOWER_3mW, 1}, {TXPOWER_10mW, 1},
                  {TXPOWER_30mW, 2},  {TXPOWER_100mW, 3}, {TXPOWER_150mW, 3}, {8, 0},           {0xFF, 0}};
    for (const auto &p : powers) {
        NRF24L01_SetPower(p.power);
        // 0x21 is the 250K bit 0x20 plus bit 0, both kept from before; the level sits in bits 1-2.
        // TXPOWER_30mW has level 2, so 0x21 | 0x04 = 0x25.
        EXPECT_EQ(reg(NRF24L01_06_RF_SETUP), 0x21 | (p.level << 1)) << "power " << (int)p.power;
    }
}

TEST_F(Nrf, TxRxModeClearsFlagsAndSetsConfig)
{
    using W = std::vector<std::pair<u8, u8>>;
    const struct {
        TXRX_State mode;
        u8 config;
        bool clears;
        W writes;  // flags are cleared before the chip powers up in its new direction
    } cases[] = {{TX_EN, 0x0E, true, {{0x07, 0x70}, {0x00, 0x0E}}},
                 {RX_EN, 0x0F, true, {{0x07, 0x70}, {0x00, 0x0F}}},
                 {TXRX_OFF, 0x08, false, {{0x00, 0x08}}}};
    for (const auto &c : cases) {
        // Raises all three interrupt flags, which are cleared by writing ones to them. The log is
        // emptied next so that only the mode switch's own writes are compared.
        sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x70);
        sim::clear_log(NRF24L01);
        NRF24L01_SetTxRxMode(c.mode);
        EXPECT_EQ(reg(NRF24L01_00_CONFIG), c.config) << "mode " << c.mode;
        EXPECT_EQ(reg(NRF24L01_07_STATUS) & 0x70, c.clears ? 0 : 0x70) << "mode " << c.mode;
        EXPECT_EQ(sim::writes(NRF24L01), c.writes) << "mode " << c.mode;
    }
}

TEST_F(Nrf, PayloadWaitsForTransmitModeAndResetDropsIt)
{
    const std::vector<u8> packet = seq(16, 0xA0);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x30);
    // SETUP_AW holds the width minus 2, so 2 means that only the first four of the five address
    // bytes are used.
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);
    const u8 addr[5] = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5};
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
    NRF24L01_SetPower(TXPOWER_30mW);
    NRF24L01_WritePayload(packet.data(), (u8)packet.size());
    EXPECT_TRUE(sim::frames(NRF24L01).empty());  // powered down

    NRF24L01_SetTxRxMode(TX_EN);
    const auto &f = sim::frames(NRF24L01);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].payload, packet);
    EXPECT_EQ(f[0].channel, 0x30);
    EXPECT_EQ(f[0].address, std::vector<u8>(addr, addr + 4));  // 4-byte address width
    EXPECT_EQ((f[0].power >> 1) & 3, 2);
    EXPECT_TRUE(NRF24L01_GetStatus() & (1 << NRF24L01_07_TX_DS));

    NRF24L01_SetTxRxMode(TXRX_OFF);
    // Queued while the chip is off, so the packet stays in the TX FIFO and the reset has something
    // to drop.
    NRF24L01_WritePayload(packet.data(), (u8)packet.size());
    EXPECT_FALSE(reg(NRF24L01_17_FIFO_STATUS) & (1 << NRF24L01_17_TX_EMPTY));
    sim::clear_log(NRF24L01);
    EXPECT_EQ(NRF24L01_Reset(), 1);
    // Flush TX, flush RX, a NOP, a STATUS read with its filler byte, then CONFIG set to 0x08,
    // which leaves the chip powered down.
    const std::vector<std::vector<u8>> reset = {{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}};
    EXPECT_EQ(sim::transactions(NRF24L01), reset);
    EXPECT_TRUE(reg(NRF24L01_17_FIFO_STATUS) & (1 << NRF24L01_17_TX_EMPTY));
    EXPECT_EQ(reg(NRF24L01_00_CONFIG), 0x08);
    NRF24L01_SetTxRxMode(TX_EN);
    // Still the one frame from before: had the reset kept the queued packet, powering up to
    // transmit would have sent it.
    EXPECT_EQ(sim::frames(NRF24L01).size(), 1u);
}

TEST_F(Nrf, ReceivedWidthIsBoundedByTheBuffer)
{
    // A reported width of -1 lets the simulator give the true size. The last two rows claim more
    // than the 32 bytes a payload can hold; the driver passes that width on, and the buffer's span
    // is what limits the read.
    const struct {
        size_t bytes;
        int reported;
    } cases[] = {{8, -1}, {16, -1}, {32, -1}, {10, 40}, {4, 255}};
    NRF24L01_SetTxRxMode(RX_EN);
    for (const auto &c : cases) {
        sim::queue_rx(NRF24L01, seq(c.bytes, 0x40), c.reported);
        ASSERT_TRUE(NRF24L01_GetStatus() & (1 << NRF24L01_07_RX_DR));
        const u8 width = NRF24L01_GetDynamicPayloadSize();
        EXPECT_EQ(width, c.reported >= 0 ? c.reported : (int)c.bytes);
        Guarded<16> buf;
        NRF24L01_ReadPayload(buf.span(), width);
        EXPECT_TRUE(buf.guard_intact()) << "width " << (int)width;
        std::vector<u8> expect = seq(c.bytes, 0x40);
        // Bytes claimed but never received read as 0: 10 bytes reported as 40 fill the 16-byte
        // buffer with 10 data bytes and 6 zeros, while a 32-byte packet is cut to its first 16.
        expect.resize(std::min<size_t>(16, width), 0);
        EXPECT_EQ(buf.first(expect.size()), expect);
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 1 << NRF24L01_07_RX_DR);
    }
    EXPECT_TRUE(reg(NRF24L01_17_FIFO_STATUS) & (1 << NRF24L01_17_RX_EMPTY));
}

// One detection run: the kind of chip fitted, the register set offered and the console text
// expected. The trace string is put before each line; an empty one prints the lines bare and a
// null one prints nothing.
struct BankCase {
    bool bk2421;
    std::span<const NRF24L01_Bank1Write> set;
    const char *trace;
    const char *console;
};

TEST_F(Nrf, Bk2421DetectionBothWays)
{
    const BankCase cases[] = {
        {false, NRF24L01_BANK1_SET_A, "", "Trying to switch banks\nnRF24L01 detected\n"},
        {true, NRF24L01_BANK1_SET_A, "", "Trying to switch banks\nBK2421 detected\n"},
        {true, NRF24L01_BANK1_SET_B, "=>H377 : ", "=>H377 : Trying to switch banks\n=>H377 : BK2421 detected\n"},
        {false, NRF24L01_BANK1_SET_B, "=>H377 : ", "=>H377 : Trying to switch banks\n=>H377 : nRF24L01 detected\n"},
        {true, NRF24L01_BANK1_SET_A, nullptr, ""},
    };
    for (const BankCase &c : cases) {
        sim::reset();
        sim::set_bk2421(c.bk2421);
        tp::clear_console();
        // A marker in bank 0. If detection left the chip in bank 1 or wrote to the wrong bank,
        // reading it back below would not give 0x11.
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x11);
        EXPECT_EQ(NRF24L01_SetupBK2421(c.set, c.trace), c.bk2421 ? 1 : 0);
        EXPECT_EQ(tp::console(), c.console);

        // Stays empty for a plain nRF24L01, which must not receive any of the bank 1 values.
        std::vector<std::pair<u8, std::vector<u8>>> expect;
        if (c.bk2421)
            for (const NRF24L01_Bank1Write &w : c.set)
                expect.emplace_back(w.reg, std::vector<u8>(w.data, w.data + w.len));
        EXPECT_EQ(sim::bank1_writes(), expect);
        // Back in bank 0: bank 0 registers are untouched and answer again.
        EXPECT_FALSE(NRF24L01_GetStatus() & (1 << NRF24L01_07_BANK));
        EXPECT_EQ(NRF24L01_ReadReg(NRF24L01_05_RF_CH), 0x11);
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x08);
    }
}

TEST_F(Nrf, Bk2421SetAGoesOutAsListed)
{
    sim::set_bk2421(true);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_A, nullptr);
    // Spelled out as literals because the detection test takes its expectation from the driver's
    // own table and would follow a changed entry. The last two entries raise bits 0x06 of register
    // 4 and drop them again: 0xD9, 0xDF, 0xD9.
    const std::vector<std::pair<u8, std::vector<u8>>> expect = {
        {0x00, {0x40, 0x4B, 0x01, 0xE2}}, {0x01, {0xC0, 0x4B, 0x00, 0x00}}, {0x02, {0xD0, 0xFC, 0x8C, 0x02}},
        {0x03, {0x99, 0x00, 0x39, 0x21}}, {0x04, {0xD9, 0x96, 0x82, 0x1B}}, {0x05, {0x24, 0x06, 0x7F, 0xA6}},
        {0x0C, {0x00, 0x12, 0x73, 0x00}}, {0x0D, {0x46, 0xB4, 0x80, 0x00}}, {0x04, {0xDF, 0x96, 0x82, 0x1B}},
        {0x04, {0xD9, 0x96, 0x82, 0x1B}},
    };
    EXPECT_EQ(sim::bank1_writes(), expect);

    sim::reset();
    sim::set_bk2421(true);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, nullptr);
    const auto &b = sim::bank1_writes();
    ASSERT_EQ(b.size(), 17u);
    EXPECT_EQ(b[3].second, (std::vector<u8>{0xF9, 0x00, 0x39, 0x21}));
    EXPECT_EQ(b[4].second, (std::vector<u8>{0xC1, 0x96, 0x9A, 0x1B}));
    // In this stretch the list index equals the register number; registers 6 to 11 are each
    // written with four zeros.
    for (size_t i = 6; i <= 11; i++)
        EXPECT_EQ(b[i], (std::pair<u8, std::vector<u8>>{(u8)i, {0, 0, 0, 0}}));
    EXPECT_EQ(b[14].second, (std::vector<u8>{0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}));
    EXPECT_EQ(b[15].second, (std::vector<u8>{0xC7, 0x96, 0x9A, 0x1B}));
    EXPECT_EQ(b[16].second, (std::vector<u8>{0xC1, 0x96, 0x9A, 0x1B}));
}

}  // namespace
