// The JSON Lines record and the viewer line of a captured frame.
#include <string>

#include "radio_format.h"
#include "radioview_fixture.h"

namespace {

// Provides one fixed record that the text tests format and compare, either as a whole JSON line or
// cut off by a small buffer. The last test needs no record: it fills register arrays by hand and
// checks the frequency and bit rate worked out from them.
radioview::Record sample()
{
    radioview::Record r;
    r.seq = 7;
    r.time_ms = 1234;
    r.chip = CC2500;
    r.protocol = PROTOCOL_FRSKYX;
    r.channel = 5;
    r.freq_khz = 2404500;
    // A rate of 0 stands for unknown and must come out as null in the JSON, not as the number 0.
    r.rate_bps = 0;
    r.power = 0xFE;
    r.addr_len = 2;
    r.addr[0] = 0xD3;
    r.addr[1] = 0x91;
    r.len = r.full_len = 3;
    r.payload[0] = 0x1D;
    r.payload[1] = 0x00;
    r.payload[2] = 0xAB;
    return r;
}

TEST(FrameFormat, JsonRecordHoldsEveryFieldAndTheDecodedChannels)
{
    radioview::Decoded d;
    d.kind = radioview::KIND_DATA;
    d.count = 2;
    // Channels count from 0 here but from 1 in the JSON, so 0 and 11 appear under the keys "1" and
    // "12".
    d.channel[0] = 0;
    d.value[0] = -10000;
    d.channel[1] = 11;
    d.value[1] = 42;
    char buf[512];
    const size_t n = radioview::format_json(buf, sizeof(buf), sample(), d, 3);
    EXPECT_EQ(std::string(buf),
              "{\"seq\":7,\"t_ms\":1234,\"chip\":\"CC2500\",\"protocol\":\"FrskyX\",\"channel\":5,"
              "\"freq_khz\":2404500,\"rate_bps\":null,\"power\":254,\"address\":\"d391\",\"kind\":\"data\","
              "\"xn297\":false,\"len\":3,\"payload\":\"1d00ab\",\"channels\":{\"1\":-10000,\"12\":42},\"dropped\":3}")
        << "protocol name " << ProtocolNames[PROTOCOL_FRSKYX];
    EXPECT_EQ(n, strlen(buf));
}

TEST(FrameFormat, ShortBufferIsCutAndTerminated)
{
    radioview::Decoded d;
    // Size 1 leaves room for the terminator only. The returned length is what was written, so it
    // stays below the size even when the text is cut.
    for (size_t size : {1, 2, 10, 40}) {
        SCOPED_TRACE(size);
        char buf[64];
        memset(buf, 'x', sizeof(buf));
        const size_t n = radioview::format_json(buf, size, sample(), d, 0);
        EXPECT_LT(n, size);
        EXPECT_EQ(buf[n], 0);
        EXPECT_EQ(buf[size], 'x');  // nothing written past the buffer
        radioview::format_line(buf, size, sample(), d);
        EXPECT_EQ(buf[size], 'x');
    }
}

TEST(FrameFormat, FrequencyAndRateFromTheChipRegisters)
{
    // CC2500 at FREQ 0x5C7627 (2404 MHz), channel spacing 0x7A with exponent 2, data rate
    // 0x2D/0x3B (250 kbit/s): the FrSky settings.
    u8 cc[0x2F] = {};
    cc[0x0D] = 0x5C;
    cc[0x0E] = 0x76;
    cc[0x0F] = 0x27;
    // The low two bits are the spacing exponent, here 2.
    cc[0x13] = 0x22;
    cc[0x14] = 0x7A;
    cc[0x10] = 0x2D;
    cc[0x11] = 0x3B;
    EXPECT_NEAR(radioview::frequency_khz(CC2500, 0, cc, sizeof(cc)), 2404000, 2);
    // One channel step: 26 MHz / 2^18 x (256 + 0x7A) x 4 = 149.9 kHz
    EXPECT_NEAR(radioview::frequency_khz(CC2500, 10, cc, sizeof(cc)) - radioview::frequency_khz(CC2500, 0, cc, sizeof(cc)),
                1499, 2);
    // The low four bits of 0x2D are the exponent 13 and 0x3B is the mantissa 59: 26 MHz x (256 +
    // 59) x 2^13 / 2^28 = 249939.
    EXPECT_NEAR(radioview::bit_rate(CC2500, cc, sizeof(cc)), 249939, 1);

    u8 nrf[0x20] = {};
    // Bit 0x20 selects 250 kbit/s and wins over 0x08, which alone means 2 Mbit/s; so 0x2F reads
    // the same as 0x27.
    const struct {
        u8 rf_setup;
        u32 rate;
    } nrf_rates[] = {{0x07, 1000000}, {0x0F, 2000000}, {0x27, 250000}, {0x2F, 250000}};
    for (const auto &c : nrf_rates) {
        nrf[0x06] = c.rf_setup;
        EXPECT_EQ(radioview::bit_rate(NRF24L01, nrf, sizeof(nrf)), c.rate) << (int)c.rf_setup;
    }
    EXPECT_EQ(radioview::frequency_khz(NRF24L01, 76, nrf, sizeof(nrf)), 2476000u);
    // Half-megahertz steps: 2400 MHz + 65 x 0.5 = 2432.5 MHz. No registers are needed, hence the
    // length of 0.
    EXPECT_EQ(radioview::frequency_khz(A7105, 0x41, nrf, 0), 2432500u);

    u8 cyrf[0x40] = {};
    // Bits 3-4 select the data mode and bit 5 the 64-chip code. At 1 Mchip/s, 0x0D sends 8 bits
    // per 32 chips, 250 kbit/s; 0x3D sends 1 bit per 64 chips, 15625 bit/s.
    const struct {
        u8 tx_cfg;
        u32 rate;
    } cyrf_rates[] = {{0x05, 1000000}, {0x0D, 250000}, {0x2D, 125000}, {0x15, 62500}, {0x3D, 15625}};
    for (const auto &c : cyrf_rates) {
        cyrf[0x03] = c.tx_cfg;
        EXPECT_EQ(radioview::bit_rate(CYRF6936, cyrf, sizeof(cyrf)), c.rate) << (int)c.tx_cfg;
    }
}

}  // namespace
