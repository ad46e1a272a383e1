// XN297 framing on the nRF24L01: address set-up, frames decoded back by the simulator,
// CRC known answers, length bounds and the receive path.
#include "protocol/spi/xn297.h"

#include "protocol/spi/nrf24l01.h"
#include "radio_test.h"

namespace {

// Sends and receives through the XN297 layer on a simulated nRF24L01 and checks the raw bytes at
// the chip. The XN297 address, scrambling and CRC travel inside the nRF payload, while the nRF
// address registers carry only the preamble. setup() chooses scrambling, address and CRC for the
// frames that follow and then empties the frame list, so counts start at the next send. It also
// leaves the chip in transmit direction, so receive tests switch to RX_EN after it.
class Xn297 : public RadioTest {
protected:
    void SetUp() override
    {
        RadioTest::SetUp();
        sim::fit(NRF24L01);
        NRF24L01_Initialize();
        NRF24L01_SetTxRxMode(TX_EN);
    }
    // Address, scrambling and CRC for one frame; CONFIG as a protocol would give it.
    void setup(const std::vector<u8> &addr, bool scrambled, bool crc)
    {
        XN297_SetScrambledMode(scrambled ? XN297_SCRAMBLED : XN297_UNSCRAMBLED);
        XN297_SetTXAddr(addr.data(), (int)addr.size());
        // The two values differ only in bit 0x08, the chip's CRC enable, which here asks for the
        // XN297 CRC; both power the chip up as a transmitter.
        XN297_Configure(crc ? 0x0E : 0x06);
        sim::clear_frames(NRF24L01);
    }
};

TEST_F(Xn297, TxAddressLengthIsClampedAndCarriesThePreamble)
{
    const u8 addr[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // SETUP_AW is the clamped length minus 2: lengths 0 and 2 count as 3, and 9 counts as 5, which
    // also keeps the read inside the 8-byte array. None of the caller's address bytes show up in
    // TX_ADDR. With three bytes there is no room for the 0x55, so it moves to the front of the
    // payload.
    const struct {
        int len;
        u8 setup_aw;
        std::vector<u8> tx_addr;
    } cases[] = {
        {0, 1, {0x0F, 0x71, 0x0C, 0x00, 0x00}}, {2, 1, {0x0F, 0x71, 0x0C, 0x00, 0x00}},
        {3, 1, {0x0F, 0x71, 0x0C, 0x00, 0x00}}, {4, 2, {0x55, 0x0F, 0x71, 0x0C, 0x00}},
        {5, 3, {0x55, 0x0F, 0x71, 0x0C, 0x00}}, {9, 3, {0x55, 0x0F, 0x71, 0x0C, 0x00}},
    };
    for (const auto &c : cases) {
        XN297_SetTXAddr(addr, c.len);
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), c.setup_aw) << "len " << c.len;
        EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR), c.tx_addr) << "len " << c.len;
    }
}

TEST_F(Xn297, ConfigureKeepsTheChipCrcOff)
{
    // Bits 0x0C are masked out, since a chip CRC would be added on top of the XN297 one: 0x0F
    // becomes 0x03. The other bits pass through, so 0x7E becomes 0x72.
    XN297_Configure(0x0F);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x03);
    XN297_Configure(0x7E);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x72);
}

// One frame to send and decode. frame_len is the nRF payload that carries it: 3 address bytes
// without CRC and 28 of payload make 1 + 3 + 28 = 32, the most the chip can send.
struct RoundTrip {
    std::vector<u8> addr;
    bool scrambled, crc;
    size_t len;
    size_t frame_len;
};

TEST_F(Xn297, FramesDecodeBackToAddressAndPayload)
{
    const RoundTrip cases[] = {
        {{0xA1, 0xB2, 0xC3}, true, true, 15, 21},           // 0x55, 3 address, 15 payload, 2 CRC
        {{0x11, 0x22, 0x33, 0x44, 0x55}, true, true, 16, 23},  // no leading 0x55
        {{0x11, 0x22, 0x33, 0x44}, false, true, 9, 15},
        {{0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, true, false, 16, 21},
        {{0x01, 0x02, 0x03}, false, false, 28, 32},
        {{0x01, 0x02, 0x03}, true, true, 26, 32},  // largest payloads of one frame
        {{0x01, 0x02, 0x03, 0x04, 0x05}, true, true, 25, 32},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, true, true, 0, 7},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(testing::Message() << "addr " << c.addr.size() << " scrambled " << c.scrambled << " crc "
                                        << c.crc << " len " << c.len);
        setup(c.addr, c.scrambled, c.crc);
        const std::vector<u8> payload = seq(c.len, 0x3D);
        XN297_WritePayload(payload.data(), (int)c.len);
        const auto &f = sim::frames(NRF24L01);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_TRUE(f[0].xn297);
        EXPECT_EQ(f[0].payload.size(), c.frame_len);
        // Checked both ways, so no longer address may put 0x55 first by itself. The address goes
        // out last byte first, so the row ending in 0x55 passes only because scrambling changes
        // that byte.
        EXPECT_EQ(f[0].payload[0] == 0x55, c.addr.size() == 3);
        const sim::Xn297Frame d = sim::xn297_decode(f[0].payload, (int)c.addr.size(), c.scrambled, c.crc);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.crc_ok, c.crc);
        EXPECT_EQ(d.address, c.addr);
        EXPECT_EQ(d.payload, payload);
        if (c.crc) {  // the simulator finds the CRC and the scrambling by itself
            EXPECT_TRUE(f[0].xn297_crc_ok);
            EXPECT_EQ(f[0].xn297_scrambled, c.scrambled);
            EXPECT_EQ(f[0].xn297_payload, payload);
        }
    }
}

TEST_F(Xn297, CrcMatchesAtEveryLength)
{
    // Covers every entry of both xorout tables and the whole scramble sequence in reach.
    for (int aw = 3; aw <= 5; aw++) {
        for (bool scrambled : {true, false}) {
            setup(seq((size_t)aw, 0x71), scrambled, true);
            // The limit depends on the address length and CRC that setup() has just chosen, so it
            // is asked for inside the loops: 26 bytes for 3 or 4 address bytes, 25 for 5.
            for (int len = 0; len <= XN297_MaxPayload(); len++) {
                const std::vector<u8> payload = seq((size_t)len, (u8)(0x90 + len));
                sim::clear_frames(NRF24L01);
                XN297_WritePayload(payload.data(), len);
                ASSERT_EQ(sim::frames(NRF24L01).size(), 1u);
                const sim::Frame &f = sim::frames(NRF24L01)[0];
                SCOPED_TRACE(testing::Message() << "aw " << aw << " scrambled " << scrambled << " len " << len);
                EXPECT_TRUE(f.xn297_crc_ok);
                if (aw == 3 && len == 0)
                    continue;  // both final XORs are 0 here: the scrambling cannot be told
                EXPECT_EQ(f.xn297_scrambled, scrambled);
                EXPECT_EQ(f.xn297_payload, payload);
                EXPECT_EQ(f.xn297_address, seq((size_t)aw, 0x71));
            }
        }
    }
}

TEST_F(Xn297, CrcKnownAnswers)
{
    // Fixed bytes catch an error that the driver and the simulator's decoder might share. In the
    // unscrambled row the address is reversed and each payload byte is mirrored, 0x80 to 0x01 and
    // 0x7F to 0xFE, with two CRC bytes at the end. Its leading 0x55 is the last address byte, not
    // the preamble.
    const struct {
        std::vector<u8> addr;
        bool scrambled;
        std::vector<u8> payload;
        std::vector<u8> frame;
    } cases[] = {
        {{0xA1, 0xB2, 0xC3}, true, {0x00, 0x01, 0x02, 0x03, 0x04},
         {0x55, 0x20, 0x03, 0xEA, 0xEA, 0x05, 0xFC, 0x25, 0x46, 0xC4, 0xF7}},
        {{0x11, 0x22, 0x33, 0x44, 0x55}, false, {0x80, 0x7F, 0xFF, 0x00},
         {0x55, 0x44, 0x33, 0x22, 0x11, 0x01, 0xFE, 0xFF, 0x00, 0x79, 0x8F}},
    };
    for (const auto &c : cases) {
        setup(c.addr, c.scrambled, true);
        XN297_WritePayload(c.payload.data(), (int)c.payload.size());
        ASSERT_EQ(sim::frames(NRF24L01).size(), 1u);
        EXPECT_EQ(sim::frames(NRF24L01)[0].payload, c.frame) << "scrambled " << c.scrambled;
    }
}

TEST_F(Xn297, PayloadTooLongForOneFrameIsNotSent)
{
    const std::vector<u8> big = seq(40);
    // Pairs on both sides of the 32-byte limit: a 3-byte address with CRC gives 1 + 3 + 26 + 2 =
    // 32 and is sent, while 27 gives 33. A frame that does not fit is refused whole, not cut, and
    // so is a negative length.
    const struct {
        size_t addr;
        bool crc;
        int len;
        bool sent;
    } cases[] = {
        {3, true, 26, true}, {3, true, 27, false}, {4, true, 26, true},   {5, true, 25, true}, {5, true, 26, false},
        {3, false, 28, true}, {3, false, 29, false}, {5, false, 27, true}, {5, false, 28, false},
        {4, true, -1, false}, {4, true, 40, false},
    };
    for (const auto &c : cases) {
        setup(seq(c.addr), true, c.crc);
        XN297_WritePayload(big.data(), c.len);
        EXPECT_EQ(sim::frames(NRF24L01).size(), c.sent ? 1u : 0u) << "addr " << c.addr << " len " << c.len;
    }
}

TEST_F(Xn297, ReceiveUnscramblesAndStaysInBounds)
{
    const std::vector<u8> sent = seq(30, 0xC0);
    // The bytes delivered are the smallest of the requested length, the buffer size and, when
    // scrambled, the reach of the sequence; a negative length delivers nothing.
    const struct {
        bool scrambled;
        size_t buffer;
        int len;
        size_t expect;
    } cases[] = {
        {true, 24, 16, 16},
        {false, 24, 16, 16},
        {true, 40, 32, 30},  // the scramble sequence covers 30 bytes after a 5-byte address
        {false, 24, 32, 24},
        {true, 24, -4, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "scrambled " << c.scrambled << " len " << c.len);
        setup(seq(5), c.scrambled, true);
        NRF24L01_SetTxRxMode(RX_EN);
        sim::queue_rx(NRF24L01, sim::xn297_air_payload(sent, 5, c.scrambled));
        Guarded<40> buf;
        XN297_ReadPayload(buf.span().first(c.buffer), c.len);
        EXPECT_EQ(buf.first(c.expect), std::vector<u8>(sent.begin(), sent.begin() + (long)c.expect));
        // The buffer starts out filled with 0xEE, so this shows that nothing is written after the
        // last delivered byte, not even padding.
        EXPECT_EQ(buf.bytes[c.expect], 0xEE);
        // Drops whatever a case left unread, so the next one cannot receive an old packet.
        NRF24L01_FlushRx();
    }

    // Without scrambling a received byte is only mirrored.
    setup(seq(5), false, true);
    NRF24L01_SetTxRxMode(RX_EN);
    sim::queue_rx(NRF24L01, {0x01, 0x80, 0xF0});
    Guarded<3> raw;
    XN297_ReadPayload(raw.span(), 3);
    EXPECT_EQ(raw.first(3), (std::vector<u8>{0x80, 0x01, 0x0F}));
}

TEST_F(Xn297, RxAddressIsScrambledInReverseOrder)
{
    const std::vector<u8> addr = {0x10, 0x20, 0x30, 0x40, 0x50};
    for (bool scrambled : {true, false}) {
        setup(addr, scrambled, true);
        XN297_SetRXAddr(addr.data(), 5);
        std::vector<u8> expect = addr;
        if (scrambled)
            for (size_t i = 0; i < 5; i++)
                expect[i] ^= xn297_scramble[4 - i];
        EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_0A_RX_ADDR_P0), expect) << "scrambled " << scrambled;
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), 3);
    }

    // The scrambled part follows the transmit address length, the width the given length.
    setup({1, 2, 3}, true, true);
    // Five bytes are given after a 3-byte transmit address: the first three are scrambled, 0x40
    // and 0x50 stay plain, and the width is still set to 5 bytes.
    XN297_SetRXAddr(addr.data(), 5);
    const std::vector<u8> expect = {(u8)(0x10 ^ xn297_scramble[2]), (u8)(0x20 ^ xn297_scramble[1]),
                                    (u8)(0x30 ^ xn297_scramble[0]), 0x40, 0x50};
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_0A_RX_ADDR_P0), expect);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), 3);
}

}  // namespace
