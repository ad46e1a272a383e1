// CYRF6936 driver against the chip simulator.
#include "protocol/spi/cyrf6936.h"

#include "radio_test.h"

namespace {

// Runs the CYRF6936 driver against the simulated chip, from single register accesses up to a full
// channel scan. Settings are checked either as the register's current value or, where the chip
// changes a bit by itself, as the last value written to it. The table-driven tests put known
// values into the registers before the call, so a register left untouched can be told from one
// that was rewritten. The scan tests depend on signal levels being set for each channel before the
// scan starts.
class Cyrf : public RadioTest {
protected:
    void SetUp() override
    {
        RadioTest::SetUp();
        sim::fit(CYRF6936);
    }
    u8 reg(u8 r) { return sim::reg(CYRF6936, r); }
    // Transaction settings read back without their self-clearing force-end bit: check
    // what was written instead.
    int last_write(u8 r)
    {
        // -1 means the register was never written, and it can't equal any u8 a test expects. The
        // loop's reg hides the member function of the same name.
        int v = -1;
        for (const auto &[reg, value] : sim::writes(CYRF6936))
            if (reg == r)
                v = value;
        return v;
    }
};

TEST_F(Cyrf, RegisterAccessIsOneFramePerOperation)
{
    CYRF_WriteRegister(CYRF_06_RX_CFG, 0x4A);
    EXPECT_EQ(reg(CYRF_06_RX_CFG), 0x4A);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_06_RX_CFG), 0x4A);
    // Here the high bit marks a write, not a read: 0x06 is sent as 0x86 to write and unchanged to
    // read.
    const std::vector<std::vector<u8>> expect = {{0x86, 0x4A}, {0x06, 0x00}};
    EXPECT_EQ(sim::transactions(CYRF6936), expect);
}

TEST_F(Cyrf, ResetAnswersOnlyWhenTheChipDoes)
{
    CYRF_WriteRegister(CYRF_10_FRAMING_CFG, 0x12);
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, 0x2C);
    EXPECT_EQ(CYRF_ResetChip(), 1);
    EXPECT_EQ(reg(CYRF_0C_XTAL_CTRL), 0xC0);
    EXPECT_EQ(reg(CYRF_0D_IO_CFG), 0x04);
    EXPECT_EQ(last_write(CYRF_0F_XACT_CFG), 0x24);
    EXPECT_EQ(reg(CYRF_0E_GPIO_CTRL), 0x00);
    EXPECT_EQ(reg(CYRF_10_FRAMING_CFG), CYRF_FRAMING_CFG_RESET);

    sim::set_present(CYRF6936, false);
    EXPECT_EQ(CYRF_ResetChip(), 0);
    EXPECT_EQ(CYRF_Reset(), 0);  // fitted but silent: the platform runs the real sequence
    Transmitter.module_enable[CYRF6936] = {0, 0};
    EXPECT_EQ(CYRF_Reset(), 1);  // not fitted: answers like the desktop
}

// One module variant in one mode, with the values expected afterwards. A gpio of 0x55 is the
// test's own seed and means that the call must leave GPIO_CTRL alone.
struct ModeCase {
    u16 variant_pin;  // 0: usual wiring on a GPIO pin
    TXRX_State mode;
    u8 xact, gpio, io_cfg;
};

TEST_F(Cyrf, TxRxModeDrivesTheSwitchOfEachModuleVariant)
{
    // The 0x0200 variant swaps the GPIO values for transmit and receive. The 0x0100 variant
    // switches through IO_CFG instead: 0x40 for transmit, 0x00 otherwise.
    const ModeCase cases[] = {
        {0, TX_EN, 0x28, 0x80, 0x04},      {0, RX_EN, 0x2C, 0x20, 0x04},      {0, TXRX_OFF, 0x24, 0x00, 0x04},
        {0x0200, TX_EN, 0x28, 0x20, 0x04}, {0x0200, RX_EN, 0x2C, 0x80, 0x04}, {0x0200, TXRX_OFF, 0x24, 0x00, 0x04},
        {0x0100, TX_EN, 0x28, 0x55, 0x40}, {0x0100, RX_EN, 0x2C, 0x55, 0x00}, {0x0100, TXRX_OFF, 0x24, 0x55, 0x00},
    };
    for (const ModeCase &c : cases) {
        // Reset for each row, so that the last write found belongs to this row's call.
        sim::reset();
        if (c.variant_pin)
            Transmitter.module_enable[CYRF6936] = {EMU_PORT_SWITCH, (u16)(c.variant_pin | 0x01)};
        else
            sim::fit(CYRF6936);
        sim::set_reg(CYRF6936, CYRF_0E_GPIO_CTRL, 0x55);
        sim::set_reg(CYRF6936, CYRF_0D_IO_CFG, 0x04);
        CYRF_SetTxRxMode(c.mode);
        SCOPED_TRACE(testing::Message() << "variant " << c.variant_pin << " mode " << c.mode);
        EXPECT_EQ(last_write(CYRF_0F_XACT_CFG), c.xact);
        EXPECT_EQ(reg(CYRF_0E_GPIO_CTRL), c.gpio);
        EXPECT_EQ(reg(CYRF_0D_IO_CFG), c.io_cfg);
    }
}

TEST_F(Cyrf, PowerReplacesOnlyTheAmplifierBits)
{
    // Only the low three bits of the power are used and the upper five of the register stay. For
    // 0x28 and power 9: 0x28 & 0xF8 is 0x28, 9 & 7 is 1, giving 0x29.
    const struct {
        u8 before, power, after;
    } cases[] = {{0x28, 9, 0x29}, {0xAD, TXPOWER_150mW, 0xAF}, {0xFF, TXPOWER_100uW, 0xF8}, {0x00, 0xF3, 0x03}};
    for (const auto &c : cases) {
        sim::set_reg(CYRF6936, CYRF_03_TX_CFG, c.before);
        CYRF_SetPower(c.power);
        EXPECT_EQ(reg(CYRF_03_TX_CFG), c.after) << "power " << (int)c.power;
    }
}

TEST_F(Cyrf, PacketGoesOutWithItsChannelCodesAndPower)
{
    const u8 sop[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
    const std::vector<u8> code = seq(16, 0x40);
    CYRF_ConfigRFChannel(0x21);
    CYRF_ConfigSOPCode(sop);
    CYRF_ConfigDataCode(code.data(), 16);
    CYRF_ConfigCRCSeed(0xBEEF);
    CYRF_WritePreamble(0x333304);
    CYRF_SetPower(TXPOWER_10mW);
    const std::vector<u8> packet = seq(16, 0x90);
    CYRF_WriteDataPacket(packet.data());
    // Five bytes straight after sixteen, so that leftovers of the longer packet would show in the
    // second frame.
    CYRF_WriteDataPacketLen(packet.data(), 5);

    const auto &f = sim::frames(CYRF6936);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].channel, 0x21);
    EXPECT_EQ(f[0].power & 7, TXPOWER_10mW);
    EXPECT_EQ(f[0].address, std::vector<u8>(sop, sop + 8));
    EXPECT_EQ(f[0].data_code, code);
    EXPECT_EQ(f[0].payload, packet);
    EXPECT_EQ(f[0].regs[CYRF_15_CRC_SEED_LSB], 0xEF);
    EXPECT_EQ(f[0].regs[CYRF_16_CRC_SEED_MSB], 0xBE);
    EXPECT_EQ(f[1].payload, seq(5, 0x90));
    // Length, buffer clear, burst fill, start: the clear is what keeps a shorter packet
    // free of the previous one's tail.
    const auto &t = sim::transactions(CYRF6936);
    ASSERT_GE(t.size(), 4u);
    std::vector<u8> fill = {0xA0};
    const std::vector<u8> five = seq(5, 0x90);
    fill.insert(fill.end(), five.begin(), five.end());
    // Each first byte is a register address plus the write bit 0x80: 0x01 for length, 0x02 for
    // control, 0x20 for the buffer. Control is written twice, 0x40 to clear and 0x80 to start, and
    // the fill must sit between them.
    const std::vector<std::vector<u8>> tail = {{0x81, 5}, {0x82, 0x40}, fill, {0x82, 0x80}};
    EXPECT_EQ(std::vector<std::vector<u8>>(t.end() - 4, t.end()), tail);
    // The preamble goes out low byte first: 0x333304 becomes 0x04, 0x33, 0x33.
    EXPECT_EQ(sim::reg_bytes(CYRF6936, CYRF_24_PREAMBLE), (std::vector<u8>{0x04, 0x33, 0x33}));
    EXPECT_EQ(reg(CYRF_04_TX_IRQ_STATUS) & 0x02, 0x02);
}

TEST_F(Cyrf, ReceivedLengthIsBoundedByTheBuffer)
{
    // The reported count may exceed both the frame and the buffer. With 4 bytes and 255 reported,
    // 16 are read: 4 real ones and 12 zeros.
    const struct {
        size_t bytes;
        int reported;
    } cases[] = {{10, -1}, {16, -1}, {16, 200}, {4, 255}, {0, 17}};
    for (const auto &c : cases) {
        // The frame is queued before the receiver starts, so the start completes at once and its
        // busy bit 0x80 is already clear below.
        sim::queue_rx(CYRF6936, seq(c.bytes, 0x10), c.reported);
        CYRF_StartReceive();
        EXPECT_EQ(reg(CYRF_07_RX_IRQ_STATUS) & 0x07, 0x02);
        EXPECT_EQ(reg(CYRF_05_RX_CTRL) & 0x80, 0);
        Guarded<16> buf;
        // The chip's count is passed on unchecked, which leaves the limit to the driver's read.
        const u8 count = CYRF_ReadRegister(CYRF_09_RX_COUNT);
        const u8 got = CYRF_ReadDataPacketLen(buf.span(), count);
        const size_t want = std::min<size_t>(16, c.reported >= 0 ? (size_t)c.reported : c.bytes);
        EXPECT_EQ(got, want) << "reported " << c.reported;
        EXPECT_TRUE(buf.guard_intact()) << "reported " << c.reported;
        std::vector<u8> expect = seq(c.bytes, 0x10);
        expect.resize(want, 0);  // past the frame the buffer reads 0
        EXPECT_EQ(buf.first(want), expect);
    }

    // Nothing on the air: the receiver stays busy and reports nothing.
    CYRF_StartReceive();
    EXPECT_EQ(reg(CYRF_05_RX_CTRL) & 0x80, 0x80);
    EXPECT_EQ(reg(CYRF_07_RX_IRQ_STATUS), 0);
}

TEST_F(Cyrf, ManufacturingIdFromChipOrSerialNumber)
{
    const std::vector<u8> id = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    sim::set_mfg_id(id);
    Guarded<6> buf;
    CYRF_GetMfgData(buf.span());
    EXPECT_EQ(buf.first(6), id);
    // Writing 0xFF to register 0x25 opens the ID for reading and 0x00 closes it again. The six
    // bytes between are read in one selection.
    const std::vector<std::vector<u8>> expect = {{0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00}};
    EXPECT_EQ(sim::transactions(CYRF6936), expect);

    sim::clear_log(CYRF6936);
    // With a transmitter ID set, the result must match the MCU serial number and the chip must not
    // be accessed at all.
    Transmitter.txid = 0x12345678;
    u8 serial[6];
    MCU_SerialNumber(serial, 6);
    Guarded<6> fromid;
    CYRF_GetMfgData(fromid.span());
    EXPECT_EQ(fromid.first(6), std::vector<u8>(serial, serial + 6));
    EXPECT_TRUE(sim::transactions(CYRF6936).empty());
}

TEST_F(Cyrf, RssiReadsAgainWhileASopIsBeingReceived)
{
    CYRF_ConfigRFChannel(7);
    sim::set_rssi(7, 0x13);
    EXPECT_EQ(CYRF_ReadRSSI(0), 0x13);
    EXPECT_EQ(sim::transactions(CYRF6936).size(), 2u);  // channel write, one read

    sim::clear_log(CYRF6936);
    // Bit 0x80 marks a SOP being received. It triggers one more read and is stripped from the
    // result, so 0x85 returns 0x05. The level stays flagged, and three transactions in total show
    // that the repeat doesn't loop.
    sim::set_rssi(7, 0x80 | 0x05);
    EXPECT_EQ(CYRF_ReadRSSI(1), 0x05);
    EXPECT_EQ(sim::transactions(CYRF6936).size(), 3u);  // dummy read, read, read again
}

struct ScanCase {
    const char *name;
    std::vector<std::pair<u8, u8>> quiet;  // channel, rssi; every other channel reads 20
    u8 len, minspace, min, max;
    std::vector<u8> expect;
};

TEST_F(Cyrf, QuietestChannelScan)
{
    // The upper limit is exclusive, so 80 allows channel 79. In the spacing row 20 is picked
    // first; 16 and 24 are equally quiet, yet only 24 follows. With a spacing of 4, a channel
    // exactly 4 below a pick is ruled out and one exactly 4 above is allowed.
    const ScanCase cases[] = {
        {"min below 4 searches from 4", {{2, 0}, {3, 0}, {4, 5}}, 1, 4, 0, 80, {4}},
        {"max above 80 searches up to 79", {{79, 1}}, 1, 4, 4, 90, {79}},
        {"equally quiet: the lower wins", {{30, 3}, {12, 3}, {50, 3}}, 3, 4, 4, 80, {12, 30, 50}},
        {"picks keep their distance", {{20, 0}, {16, 1}, {24, 1}}, 2, 4, 4, 80, {20, 24}},
        {"min past the band", {}, 1, 4, 200, 80, {79}},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        for (int ch = 0; ch < 80; ch++)
            sim::set_rssi((u8)ch, 20);
        for (const auto &[ch, v] : c.quiet)
            sim::set_rssi(ch, v);
        // No row asks for more than 3 channels, so the entry after the last pick exists and must
        // keep its 0xAA.
        u8 channels[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        CYRF_FindBestChannels(channels, c.len, c.minspace, c.min, c.max);
        EXPECT_EQ(std::vector<u8>(channels, channels + c.len), c.expect);
        EXPECT_EQ(channels[c.len], 0xAA);
        EXPECT_EQ(last_write(CYRF_0F_XACT_CFG), 0x28);  // back in transmit mode
        EXPECT_EQ(reg(CYRF_15_CRC_SEED_LSB), 0);
    }
}

TEST_F(Cyrf, ScanStartsAnIdleReceiverBeforeReadingRssi)
{
    u8 channel = 0;
    CYRF_FindBestChannels(&channel, 1, 4, 4, 80);
    const auto &t = sim::transactions(CYRF6936);
    // 4 writes of setup, 5 transactions for channel 0, 3 for each of channels 1 to 79, and 2 to
    // return to transmit: 248. Every channel is sampled, even those below the minimum of 4.
    ASSERT_EQ(t.size(), 4u + 5u + 79u * 3u + 2u);
    using T = std::vector<std::vector<u8>>;
    // CRC seed 0, receive mode.
    EXPECT_EQ(T(t.begin(), t.begin() + 4), (T{{0x95, 0}, {0x96, 0}, {0x8F, 0x2C}, {0x8E, 0x20}}));
    // Channel 0: the receiver is idle, so it is started and RSSI read once before the sample.
    EXPECT_EQ(T(t.begin() + 4, t.begin() + 9), (T{{0x80, 0}, {0x05, 0}, {0x85, 0x80}, {0x13, 0}, {0x13, 0}}));
    // Channel 1: still receiving, so only the sample.
    EXPECT_EQ(T(t.begin() + 9, t.begin() + 12), (T{{0x80, 1}, {0x05, 0}, {0x13, 0}}));
    // Five from the end is where channel 79 begins: its three transactions, then the two mode
    // writes.
    EXPECT_EQ(t[t.size() - 5], (std::vector<u8>{0x80, 79}));
    // Back to transmit mode.
    EXPECT_EQ(T(t.end() - 2, t.end()), (T{{0x8F, 0x28}, {0x8E, 0x80}}));
}

}  // namespace
