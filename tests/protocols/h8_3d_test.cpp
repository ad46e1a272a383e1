// H8-3D on the nRF24L01 simulator: bind and data frames as the receiver decodes them, the
// id-derived channels in their bands, the rudder's dead band, flags and calibration
// positions, and a ten-minute soak with restarts.
#include "xn297_toys.h"

namespace {

// Time between two protocol calls, handed to begin() and to the helpers that step the clock.
constexpr u32 PERIOD = 450;
const std::vector<u8> ADDRESS = {0xC4, 0x57, 0x09, 0x65, 0x21};

struct Id {
    std::vector<u8> txid;
    std::vector<u8> chans;
};

// Computes the expected id and channels apart from the protocol. Each channel adds the two halves
// of its id byte, reduces the sum modulo 15 and places it in a band of its own. A byte 0x5A at
// index 2 gives 5 + 10 = 15, remainder 0, so channel 30 + 0 + 6 = 36.
Id derive(u32 fixed_id)
{
    const u32 s = toys::seed(fixed_id);
    Id id;
    id.txid = {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s};
    for (int i = 0; i < 4; i++)
        id.chans.push_back((u8)(15 * i + ((id.txid[(size_t)i] >> 4) + (id.txid[(size_t)i] & 0x0F)) % 15 + 6));
    return id;
}

class H83d : public ToyTest {
protected:
    void begin_h8() { begin(H8_3D_Cmds, PROTOCOL_H8_3D, PERIOD); }
};

TEST_F(H83d, TenBindFramesOnTheFirstChannelThenDataOnAllFour)
{
    for (u32 fixed_id : {0u, 1u, 0x5A5A5A5Au, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed_id);
        // Each pass counts its frames from zero, so those of the previous id have to go first.
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed_id;
        const Id id = derive(fixed_id);
        begin_h8();
        EXPECT_EQ(PROTOCOL_Binding(), 6u);  // 500 + 11 calls of 450
        run_to(11, PERIOD);
        ASSERT_EQ(frames().size(), 10u);
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        const u8 idsum = sum8(id.txid, 4);
        for (const sim::Frame &f : frames()) {
            EXPECT_TRUE(f.xn297_crc_ok);
            EXPECT_EQ(f.xn297_address, ADDRESS);
            EXPECT_EQ(f.channel, id.chans[0]);
            // After the id come two zeros, a 1 and the sum of the id bytes; the rest is zero up to
            // 20 bytes. Byte 19 is zero as well, unlike in data frames, where it holds a checksum.
            std::vector<u8> expect = toys::cat({{0x13}, id.txid, {0x00, 0x00, 0x01, idsum}});
            expect.resize(20, 0);
            EXPECT_EQ(f.xn297_payload, expect);
        }
        // This further call ends binding but sends nothing, so the count stays at ten.
        run(1, PERIOD);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        EXPECT_EQ(frames().size(), 10u);
        // The hop index is kept across starts: the data frames name the index they go out on.
        for (int n = 0; n < 8; n++) {
            const sim::Frame f = next_frame();
            ASSERT_EQ(f.xn297_payload.size(), 20u);
            const u8 index = f.xn297_payload[5];
            // Asserted before the value is used as an index into the four channels.
            ASSERT_LT(index, 4);
            EXPECT_EQ(f.channel, id.chans[index]);
            EXPECT_EQ(f.xn297_address, ADDRESS);
            // The checksum covers bytes 9 to 18 only: the sum of the first 19 bytes less the sum
            // of the first 9, cut to eight bits.
            EXPECT_EQ(f.xn297_payload[19], (u8)(sum8(f.xn297_payload, 19) - sum8(f.xn297_payload, 9)));
            if (n > 0) {
                EXPECT_EQ(index, (frames()[frames().size() - 2].xn297_payload[5] + 1) % 4);
            }
        }
        // The bands are 6 to 20, 21 to 35, 36 to 50 and 51 to 65, so no two hop channels can be
        // equal.
        for (int i = 0; i < 4; i++) {
            EXPECT_GE(id.chans[(size_t)i], 15 * i + 6);
            EXPECT_LE(id.chans[(size_t)i], 15 * i + 20);
        }
        CLOCK_StopTimer();
    }
    EXPECT_NE(derive(0).txid, derive(1).txid);
}

TEST_F(H83d, CentredSticksGiveTheGoldenDataFrame)
{
    Model.fixed_id = 2024;
    const Id id = derive(2024);
    begin_h8();
    bind();
    const std::vector<u8> p = data_payload();
    // Byte 5, the hop index, is taken from the frame itself because its value carries over from
    // earlier starts; the other bytes are fixed.
    const std::vector<u8> expect = toys::cat({{0x13}, id.txid, {p[5], 0x08, 0x03, sum8(id.txid, 4)},
                                              {127, 0, 127, 127, 0x20, 0x20, 0x20, 0x20, 0x04, 0x00}});
    EXPECT_EQ(toys::bytes(p, 0, 19), expect);
    // Three centred sticks, four bytes of 0x20 and the flag 0x04 add up to 513, which leaves 1 in
    // the byte.
    EXPECT_EQ(p[19], (u8)(127 * 3 + 0x80 + 0x04));
}

TEST_F(H83d, SticksHaveTheirRangesAndTheRudderItsDeadBand)
{
    begin_h8();
    bind();
    // The rudder byte is 0 within 166 of centre. To the right it is 128 plus up to 60, to the left
    // just the amount up to 60. Throttle uses the full 0 to 255, elevator and aileron 127 plus or
    // minus 60. Values beyond 10000 are clipped.
    const struct {
        int ch;
        s32 value;
        u8 expect;
        size_t byte;
    } cases[] = {
        {3, 166, 0, 10},    {3, 167, 129, 10},   {3, -166, 0, 10},  {3, -167, 2, 10},
        {3, -10000, 60, 10}, {3, 10000, 188, 10}, {3, 30000, 188, 10}, {3, -30000, 60, 10},
        {2, -10000, 0, 9},  {2, 10000, 255, 9},  {2, 12000, 255, 9},
        {1, -10000, 67, 11}, {1, 10000, 187, 11}, {0, -12000, 67, 12}, {0, 10000, 187, 12},
    };
    for (const auto &c : cases) {
        for (int ch = 0; ch < 4; ch++)
            Channels[ch] = 0;
        Channels[c.ch] = c.value;
        EXPECT_EQ(data_payload()[c.byte], c.expect) << "channel " << c.ch + 1 << " = " << c.value;
    }
}

TEST_F(H83d, SwitchesAndCalibrationPositionsSetTheFlags)
{
    begin_h8();
    bind();
    // Byte 17 keeps 0x04 in every case and gains the bits of channels 5, 6, 9 and 10; channels 7
    // and 8 go into byte 18. Channel 11 has to pass 5000 either way to set a bit, so 5000 itself
    // sets none. The stick positions for calibration count only when all four sticks are in place.
    const struct {
        std::vector<std::pair<int, s32>> chans;  // zero-based channel, value
        u8 b17, b18;
    } cases[] = {
        {{}, 0x04, 0x00},
        {{{4, 1}, {5, 1}, {8, 1}, {9, 1}}, 0x3D, 0x00},
        {{{6, 1}, {7, 1}}, 0x04, 0xC0},
        {{{10, -5001}}, 0x04, 0x08},
        {{{10, 5001}}, 0x04, 0x04},
        {{{10, 5000}}, 0x04, 0x00},
        // Throttle low, rudder right, elevator down, aileron right.
        {{{2, -10000}, {3, 10000}, {1, -10000}, {0, 10000}}, 0x04, 0x20},
        // Throttle low, everything left or down.
        {{{2, -10000}, {3, -10000}, {1, -10000}, {0, -10000}}, 0x04, 0x10},
        // Not low enough on the throttle.
        {{{2, -9500}, {3, 10000}, {1, -10000}, {0, 10000}}, 0x04, 0x00},
        // Rudder only part way left (below 38 out of 60).
        {{{2, -10000}, {3, -3000}, {1, -10000}, {0, -10000}}, 0x04, 0x00},
    };
    for (const auto &c : cases) {
        // Clears all channels, since a switch left on would add its bit to the next case.
        for (auto &v : Channels)
            v = 0;
        for (const auto &s : c.chans)
            Channels[s.first] = s.second;
        const std::vector<u8> p = data_payload();
        EXPECT_EQ(p[17], c.b17) << "case " << (&c - cases);
        EXPECT_EQ(p[18], c.b18) << "case " << (&c - cases);
    }
}

TEST_F(H83d, AnswersTheFrameworkWithoutOptions)
{
    Model.fixed_id = 17;
    // These commands are asked before the protocol has been started, so their answers may depend
    // on the model alone.
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_CURRENT_ID), 17u);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((intptr_t)H8_3D_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    begin_h8();
    bind();
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_RESET), 1u);
    // Counted after the reset; the log must not grow any more, even over many periods.
    const size_t sent = frames().size();
    tp::advance_ms(5000);
    EXPECT_EQ(frames().size(), sent);
}

TEST_F(H83d, TenMinutesWithRestartsStayValid)
{
    Model.fixed_id = 0xC0DE;
    begin_h8();
    // Every frame the soak returns is checked, so a single bad CRC, length or checksum fails the
    // test.
    for (const sim::Frame &f : soak(0)) {
        ASSERT_TRUE(f.xn297_crc_ok);
        ASSERT_EQ(f.xn297_payload.size(), 20u);
        ASSERT_EQ(f.xn297_payload[19], (u8)(sum8(f.xn297_payload, 19) - sum8(f.xn297_payload, 9)));
    }
}

}  // namespace
