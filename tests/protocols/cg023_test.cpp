// CG023 and YD-829 on the nRF24L01 simulator: the id and its single channel (the bind marker
// avoided), bind and data frames as the receiver decodes them, the rudder's split range,
// dynamic trims, both formats' flags, and a ten-minute soak.
#include "xn297_toys.h"

namespace {

// The values are also the places of the two names in the Format option's list, so their order has
// to stay.
enum { CG023 = 0, YD829 };
const std::vector<u8> ADDRESS = {0x26, 0xA8, 0x67, 0x35, 0xCC};

// Works out payload bytes 1 and 2 from a checksum. The first byte keeps six bits and sets bit 7,
// so it runs from 0x80 to 0xBF. That range includes 0xAA, the first byte of a bind frame, which
// becomes 0xAB. For c = 0x1234 the result is {0xB4, 0x12}.
std::vector<u8> derive(u32 c)
{
    u8 id0 = (u8)((c & 0x3F) | 0x80);
    if (id0 == 0xAA)
        id0 = 0xAB;
    return {id0, (u8)(c >> 8)};
}

class Cg023 : public ToyTest {
protected:
    // YD-829 runs at half the CG023 period, 4100 against 8200. The trim option is stored before
    // begin() so that the protocol starts with it in place.
    void begin_format(int format, s16 dyn_trims = 0)
    {
        Model.proto_opts[1] = dyn_trims;
        begin(CG023_Cmds, PROTOCOL_CG023, format == YD829 ? 4100 : 8200, (s16)format);
    }
};

TEST_F(Cg023, BindsOnChannel45ThenFliesOnTheIdsChannel)
{
    const struct {
        int format;
        u32 fixed_id;
        // Binding takes 500 us plus 21 periods, rounded up to whole milliseconds: 500 + 21 * 8200
        // = 172700 us gives 173, and 500 + 21 * 4100 = 86600 us gives 87.
        u32 bind_ms;
    } cases[] = {{CG023, 1, 173}, {CG023, 0xFEEDF00D, 173}, {YD829, 300, 87}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " id " << c.fixed_id);
        // The frame count below is absolute, so the frames of the case before must go first.
        sim::clear_frames(NRF24L01);
        Model.fixed_id = c.fixed_id;
        const std::vector<u8> id = derive(Crc(&c.fixed_id, 4));
        begin_format(c.format);
        EXPECT_EQ(PROTOCOL_Binding(), c.bind_ms);  // 500 + 21 calls of the period
        run_to(21, period_);
        ASSERT_EQ(frames().size(), 20u);
        for (const sim::Frame &f : frames()) {
            EXPECT_TRUE(f.xn297_crc_ok);
            EXPECT_EQ(f.xn297_address, ADDRESS);
            EXPECT_EQ(f.channel, 45);
            EXPECT_EQ(f.power & 0x28, 0);  // 1 Mbit/s
            ASSERT_EQ(f.xn297_payload.size(), 15u);
            EXPECT_EQ(f.xn297_payload[0], 0xAA);
            EXPECT_EQ(toys::bytes(f.xn297_payload, 1, 3), id);
        }
        // The bind state has to last through all 20 bind frames and end with the very next call.
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        run(1, period_);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        for (int n = 0; n < 5; n++) {
            const sim::Frame f = next_frame();
            // The first id byte alone picks the channel: 0x80 gives 128 - 125 = 3 and 0xBF gives
            // 191 - 125 = 66, the limits checked next.
            EXPECT_EQ(f.channel, id[0] - 125);
            EXPECT_GE(f.channel, 3);
            EXPECT_LE(f.channel, 66);
            EXPECT_EQ(f.xn297_payload[0], 0x55);
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Cg023, AnIdThatWouldBeTheBindMarkerIsMovedOn)
{
    u32 marker = 0;
    // Looks for the first id whose checksum ends in the six bits 0x2A, since 0x2A | 0x80 is 0xAA.
    // The replacement 0xAB is 171, hence channel 171 - 125 = 46 below.
    for (u32 id = 1; id < 100000 && !marker; id++)
        if ((Crc(&id, 4) & 0x3F) == 0x2A)
            marker = id;
    ASSERT_NE(marker, 0u);
    Model.fixed_id = marker;
    begin_format(CG023);
    bind();
    const sim::Frame f = next_frame();
    EXPECT_EQ(f.xn297_payload[1], 0xAB);
    EXPECT_EQ(f.channel, 46);
    // Without a fixed id the stored records give the id.
    CLOCK_StopTimer();
    Model.fixed_id = 0;
    Transmitter.volume = 3;
    begin_format(CG023);
    // The checksum covers the whole model, including the options begin_format() writes, so it can
    // only be taken after that call. The sum of the two wraps at 32 bits.
    const u32 rec = Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter));
    bind();
    EXPECT_EQ(toys::bytes(next_frame().xn297_payload, 1, 3), derive(rec));
}

TEST_F(Cg023, CentredSticksGiveTheGoldenFrame)
{
    Model.fixed_id = 55;
    const std::vector<u8> id = derive(Crc(&Model.fixed_id, 4));
    begin_format(CG023);
    bind();
    EXPECT_EQ(data_payload(), toys::cat({{0x55}, id, {0x00, 0x00, 0x7F, 0x00, 0x7F, 0x7F, 0x20, 0x20, 0x40, 0x40, 0x40, 0x00}}));
}

TEST_F(Cg023, SticksTrimsAndFlagsOfBothFormats)
{
    // Full stick moves a centred byte by 60 from 127, to 67 or 187. The rudder in byte 6 has two
    // ranges instead: 0 to 60 for zero and negative values, 128 to 188 for positive ones, so a
    // value of 1 already gives 128. Inputs of 12000 stay at the end values. YD-829 turns channel 0
    // round: 10000 gives 67 where CG023 gives 187. With trims on, full rudder also moves byte 10
    // from 32 to 48.
    const struct {
        int format;
        s16 dyn_trims;
        std::vector<std::pair<int, s32>> chans;  // zero-based channel, value
        std::vector<u8> expect;                  // bytes 5 .. 13
    } cases[] = {
        {CG023, 0, {{3, 1}}, {0x7F, 128, 0x7F, 0x7F, 0x20, 0x20, 0x40, 0x40, 0x40}},
        {CG023, 0, {{3, -10000}}, {0x7F, 60, 0x7F, 0x7F, 0x20, 0x20, 0x40, 0x40, 0x40}},
        {CG023, 0, {{3, 10000}}, {0x7F, 188, 0x7F, 0x7F, 0x20, 0x20, 0x40, 0x40, 0x40}},
        {CG023, 0, {{2, 12000}, {1, 10000}, {0, -10000}}, {255, 0, 67, 67, 0x20, 0x20, 0x40, 0x40, 0x40}},
        {CG023, 0, {{2, -12000}, {1, -12000}, {0, 12000}}, {0, 0, 187, 187, 0x20, 0x20, 0x40, 0x40, 0x40}},
        {CG023, 0, {{4, 1}, {5, 1}}, {0x7F, 0, 0x7F, 0x7F, 0x20, 0x20, 0x40, 0x40, 0x51}},
        {CG023, 0, {{6, 1}, {7, 1}, {8, 1}}, {0x7F, 0, 0x7F, 0x7F, 0x20, 0x20, 0x40, 0x40, 0x4E}},
        {CG023, 1, {}, {0x7F, 0, 0x7F, 0x7F, 0x20, 32, 64, 64, 0x40}},
        {CG023, 1, {{3, 10000}, {1, 10000}, {0, -10000}}, {0x7F, 188, 67, 67, 0x20, 48, 32, 96, 0x40}},
        {CG023, 7, {{3, 10000}}, {0x7F, 188, 0x7F, 0x7F, 0x20, 0x20, 0x40, 0x40, 0x40}},  // not "On"
        {YD829, 0, {}, {0x7F, 0, 0x7F, 127, 0x20, 0x20, 0x40, 0x40, 0x08}},
        {YD829, 0, {{0, 10000}}, {0x7F, 0, 0x7F, 67, 0x20, 0x20, 0x40, 0x40, 0x08}},
        {YD829, 0, {{0, -10000}}, {0x7F, 0, 0x7F, 187, 0x20, 0x20, 0x40, 0x40, 0x08}},
        {YD829, 0, {{4, 1}, {5, 1}, {6, 1}}, {0x7F, 0, 0x7F, 127, 0x20, 0x20, 0x40, 0x40, 0x89}},
        {YD829, 0, {{7, 1}, {8, 1}}, {0x7F, 0, 0x7F, 127, 0x20, 0x20, 0x40, 0x40, 0x68}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        sim::clear_frames(NRF24L01);
        // Each case lists only the channels it moves, so the rest must be back at zero.
        for (auto &v : Channels)
            v = 0;
        begin_format(c.format, c.dyn_trims);
        bind();
        for (const auto &s : c.chans)
            Channels[s.first] = s.second;
        const std::vector<u8> p = data_payload();
        ASSERT_EQ(p.size(), 15u);
        EXPECT_EQ(toys::bytes(p, 5, 14), c.expect);
        EXPECT_EQ(p[14], 0);
        CLOCK_StopTimer();
    }
}

TEST_F(Cg023, BindFramesCarryTheFlagsToo)
{
    Channels[5] = 1;
    begin_format(CG023);
    run_to(2, 8200);
    EXPECT_EQ(frames().back().xn297_payload[13], 0x41);
}

TEST_F(Cg023, AnswersTheFramework)
{
    Model.fixed_id = 9;
    EXPECT_EQ(CG023_Cmds(PROTOCMD_NUMCHAN), 9u);
    EXPECT_EQ(CG023_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 9u);
    EXPECT_EQ(CG023_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(CG023_Cmds(PROTOCMD_CURRENT_ID), 9u);
    EXPECT_EQ((intptr_t)CG023_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    // Both values lie outside their lists, and asking for the options must put them back to 0, as
    // checked after the labels.
    Model.proto_opts[0] = 2;
    Model.proto_opts[1] = -1;
    const char *const *opts = (const char *const *)CG023_Cmds(PROTOCMD_GETOPTIONS);
    // A null ends each option's values and a second null ends the list. EXPECT_STREQ takes two
    // null pointers as equal, so the ends are compared as well.
    const char *expect[] = {"Format", "CG023", "YD-829", nullptr, "Dyn Trims", "Off", "On", nullptr, nullptr};
    for (size_t i = 0; i < std::size(expect); i++)
        EXPECT_STREQ(opts[i], expect[i]) << i;
    EXPECT_EQ(Model.proto_opts[0], 0);
    EXPECT_EQ(Model.proto_opts[1], 0);
    begin_format(YD829);
    bind();
    EXPECT_EQ(CG023_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t sent = frames().size();
    tp::advance_ms(20000);
    EXPECT_EQ(frames().size(), sent);
}

TEST_F(Cg023, TenMinutesOfBothFormatsWithRestartsStayValid)
{
    // Four soaks in all: each format with dynamic trims off and on.
    for (int format : {CG023, YD829}) {
        for (s16 trims : {(s16)0, (s16)1}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " trims " << trims);
            Model.fixed_id = 1234;
            begin_format(format, trims);
            for (const sim::Frame &f : soak((u8)format, 2)) {  // binding takes 173 s here
                ASSERT_TRUE(f.xn297_crc_ok);
                ASSERT_EQ(f.xn297_payload.size(), 15u);
            }
        }
    }
}

}  // namespace
