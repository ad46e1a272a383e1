// Q303, CX35, CX10D and CX10WD on the nRF24L01 simulator: bind frames at the fixed address,
// data at the id address, the hop lists of each format, packed and word sticks, the flag
// bytes, the one-shot button commands (with CX35's beeps), and a ten-minute soak.
#include "music.h"
#include "sound_sink.h"
#include "xn297_toys.h"

namespace {

enum { Q303 = 0, CX35, CX10D, CX10WD };

struct Id {
    std::vector<u8> txid;
    std::vector<u8> chans;
};

Id derive(u32 fixed_id, int format)
{
    const u32 s = toys::seed(fixed_id);
    Id id;
    for (int i = 0; i < 4; i++)
        id.txid.push_back((u8)(s >> (8 * i)));
    if (format == Q303 || format == CX10WD) {
        for (int i = 0; i < 4; i++)
            id.chans.push_back((u8)(70 + 2 * i + (id.txid[0] & 3)));
        return id;
    }
    id.txid[0] &= 7;
    const int offset = id.txid[0] * 3 + 6;
    std::vector<int> seq = {20};
    while (seq.size() < 16) {
        int c = seq.back() + offset;
        if (c > 65)
            c -= 51;
        if (c < 20)
            c += offset;
        seq.push_back(c);
    }
    if (format == CX35)
        seq = {seq[0], seq[3], seq[6], seq[9]};
    for (int c : seq)
        id.chans.push_back((u8)c);
    return id;
}

class Q303Test : public ToyTest {
protected:
    void begin_format(int format) { begin(Q303_Cmds, PROTOCOL_Q303, format == Q303 ? 1500 : 3000, (s16)format); }
    // Runs n data frames with the channels as set and returns byte `at` of each.
    std::vector<u8> bytes_of(int n, size_t at)
    {
        std::vector<u8> out;
        for (int i = 0; i < n; i++)
            out.push_back(data_payload()[at]);
        return out;
    }
};

TEST_F(Q303Test, FourBindFramesOnChannel2ThenDataAtTheIdAddress)
{
    const struct {
        int format;
        bool scrambled;
        u8 rate_bits;
        size_t size;
        u32 bind_ms;
    } cases[] = {
        {Q303, false, 0x20, 10, 7}, {CX35, true, 0x00, 10, 13}, {CX10D, true, 0x00, 11, 13}, {CX10WD, true, 0x00, 11, 13},
    };
    for (const auto &c : cases) {
        for (u32 fixed_id : {0u, 7u, 0x89ABCDEFu}) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " id " << fixed_id);
            sim::clear_frames(NRF24L01);
            Model.fixed_id = fixed_id;
            const Id id = derive(fixed_id, c.format);
            begin_format(c.format);
            EXPECT_EQ(PROTOCOL_Binding(), c.bind_ms);  // four frames from 500 on, the end one period later
            run_to(4, period_);
            ASSERT_EQ(frames().size(), 4u);
            std::vector<u8> expect = toys::cat({{0xAA}, id.txid});
            expect.resize(c.size, 0);
            for (const sim::Frame &f : frames()) {
                EXPECT_TRUE(f.xn297_crc_ok);
                EXPECT_EQ(f.xn297_scrambled, c.scrambled);
                EXPECT_EQ(f.power & 0x28, c.rate_bits);
                EXPECT_EQ(f.channel, 2);
                EXPECT_EQ(f.xn297_address, std::vector<u8>(5, 0xCC));
                EXPECT_EQ(f.xn297_payload, expect);
            }
            run(1, period_);
            EXPECT_EQ(PROTOCOL_Binding(), 0u);
            EXPECT_EQ(frames().size(), 4u);
            sim::clear_frames(NRF24L01);
            run((int)id.chans.size() * 2, period_);
            const std::vector<u8> addr = toys::cat({{0x55}, id.txid});
            for (size_t n = 0; n < frames().size(); n++) {
                const sim::Frame &f = frames()[n];
                EXPECT_TRUE(f.xn297_crc_ok);
                EXPECT_EQ(f.xn297_address, addr);
                EXPECT_EQ(f.channel, id.chans[n % id.chans.size()]) << "frame " << n;
                EXPECT_EQ(f.xn297_payload.size(), c.size);
            }
            CLOCK_StopTimer();
        }
    }
    // CX35 hops over entries 0, 3, 6, 9 of the CX10D sequence; both keep within 20 .. 65.
    const Id d = derive(7, CX10D), x = derive(7, CX35);
    EXPECT_EQ(x.chans, (std::vector<u8>{d.chans[0], d.chans[3], d.chans[6], d.chans[9]}));
    for (u8 ch : d.chans) {
        EXPECT_GE(ch, 20);
        EXPECT_LE(ch, 65);
    }
}

TEST_F(Q303Test, OffsetChannelsFromTheLowIdBits)
{
    // The first id byte's two low bits pick the offset.
    for (u32 fixed_id = 1; fixed_id < 40; fixed_id++) {
        const Id id = derive(fixed_id, Q303);
        if ((id.txid[0] & 3) != 1)
            continue;
        EXPECT_EQ(id.chans, (std::vector<u8>{71, 73, 75, 77}));
        Model.fixed_id = fixed_id;
        begin_format(CX10WD);
        bind();
        sim::clear_frames(NRF24L01);
        run(4, period_);
        std::vector<u8> chans;
        for (const sim::Frame &f : frames())
            chans.push_back(f.channel);
        EXPECT_EQ(chans, (std::vector<u8>{71, 73, 75, 77}));
        return;
    }
    FAIL() << "no id with offset 1 found";
}

TEST_F(Q303Test, Q303FramePacksTenBitSticksAndItsFlags)
{
    begin_format(Q303);
    bind();
    EXPECT_EQ(toys::bytes(data_payload(), 0, 10),
              (std::vector<u8>{0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x40}));
    const struct {
        std::vector<std::pair<int, s32>> chans;  // zero-based channel, value
        std::vector<u8> expect;                  // bytes 1 .. 9
    } cases[] = {
        // Aileron and elevator full up (0), throttle and rudder full up (1000).
        {{{0, 10000}, {1, 10000}, {2, 10000}, {3, 10000}}, {0x00, 0x00, 0x0F, 0xA3, 0xE8, 0x10, 0x10, 0x03, 0x40}},
        {{{0, -10000}, {1, -10000}, {2, -12000}, {3, -10000}}, {0xFA, 0x3E, 0x80, 0x00, 0x00, 0x10, 0x10, 0x03, 0x40}},
        {{{4, 1}, {9, 1}}, {0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0xC3, 0x40}},
        {{{5, 1}, {6, 1}, {7, 1}, {8, 1}}, {0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0xD9}},
        {{{10, -5001}}, {0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x44}},
        {{{10, 5001}}, {0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x60}},
        {{{10, -5000}}, {0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x40}},
    };
    for (const auto &c : cases) {
        for (auto &v : Channels)
            v = 0;
        for (const auto &s : c.chans)
            Channels[s.first] = s.second;
        EXPECT_EQ(toys::bytes(data_payload(), 1, 10), c.expect) << "case " << (&c - cases);
    }
}

TEST_F(Q303Test, Cx10dAndCx10wdSendWordsAndToggleCommandsFromChannel5)
{
    for (int format : {CX10D, CX10WD}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        for (auto &v : Channels)
            v = 0;
        begin_format(format);
        bind();
        Channels[0] = 10000;
        Channels[1] = 10000;
        Channels[2] = -10000;
        Channels[3] = 5000;
        Channels[5] = 1;
        const std::vector<u8> p = data_payload();
        // 2000, 1000, 1000, 1250 (+0x10 in the top byte for channel 6).
        EXPECT_EQ(toys::bytes(p, 1, 9), (std::vector<u8>{0xD0, 0x07, 0xE8, 0x03, 0xE8, 0x03, 0xE2, 0x14}));
        const size_t at = format == CX10D ? 10 : 9;
        const u8 fixed = format == CX10D ? 0 : 0x02;
        EXPECT_EQ(p[format == CX10D ? 9 : 10], format == CX10D ? 0x02 : 0x00);
        const u8 low = format == CX10D ? 0x80 : 0x20;
        // Neutral for the first 50 frames after binding, whatever the switch does.
        Channels[4] = -10000;
        for (u8 b : bytes_of(49, at))
            ASSERT_EQ(b, fixed);
        // Then each move to an end toggles its bit once; the middle changes nothing.
        const struct {
            s32 ch5;
            u8 command;
        } steps[] = {
            {-10000, low}, {-10000, low}, {0, low}, {-10000, low},
            {10000, (u8)(low | 0x40)}, {0, (u8)(low | 0x40)}, {10000, (u8)(low | 0x40)},
            {-1, 0x40}, {1, 0x00}, {1, 0x00}, {-1, low},
        };
        for (const auto &s : steps) {
            Channels[4] = s.ch5;
            EXPECT_EQ(data_payload()[at], (u8)(s.command | fixed)) << "channel 5 at " << s.ch5 << ", step " << (&s - steps);
        }
        // A new bind starts neutral again.
        begin_format(format);
        bind();
        EXPECT_EQ(data_payload()[at], fixed);
        CLOCK_StopTimer();
    }
}

TEST_F(Q303Test, Cx35CountsInThenIssuesOneCommandPerSwitchEdge)
{
    begin_format(CX35);
    bind();
    Channels[4] = 1;  // the mode switch high from the start
    const std::vector<u8> intro = bytes_of(250, 9);
    for (size_t i = 0; i < intro.size(); i++)
        ASSERT_EQ(intro[i], i < 50 ? 0x00 : i < 150 ? 0x09 : 0x29) << "frame " << i;
    const struct {
        int ch;
        s32 value;
        u8 command;
    } steps[] = {
        {4, 1, 0x0E},      // the mode switch's position is reported first
        {4, 1, 0x0E},      // and only once
        {9, 1, 0x11},      {9, 1, 0x11},  // held on: once
        {9, 0, 0x31},      {9, 1, 0x11},  // off and on again alternates
        {7, 1, 0x0C},      {7, 0, 0x2C},
        {6, 1, 0x0B},      {6, 1, 0x0B},  {6, 0, 0x0B},  {6, 1, 0x2B},
        {4, -1, 0x0F},     {4, 0, 0x0F},  {4, 1, 0x0E},
    };
    for (const auto &s : steps) {
        Channels[s.ch] = s.value;
        EXPECT_EQ(data_payload()[9], s.command) << "step " << (&s - steps);
    }
    // The gimbal from channel 11, reversed: 731 at the bottom, 342 at the top.
    const struct {
        s32 value;
        u8 b6, b7;
    } gimbal[] = {{-10000, 731 >> 2, ((731 & 3) << 6) | 0x3E}, {10000, 342 >> 2, ((342 & 3) << 6) | 0x3E}};
    for (const auto &g : gimbal) {
        Channels[10] = g.value;
        const std::vector<u8> p = data_payload();
        EXPECT_EQ(p[6], g.b6);
        EXPECT_EQ(p[7], g.b7);
        EXPECT_EQ(p[8], 0x80);
    }
    // The aileron is mirrored: full right packs as 1000 in CX35, 0 in Q303.
    Channels[0] = 10000;
    const std::vector<u8> p = data_payload();
    EXPECT_EQ(p[1], 1000 >> 2);
    EXPECT_EQ(p[2] >> 6, 1000 & 3);
}

TEST_F(Q303Test, Cx35VideoChannelBeepsCountUpAndWrap)
{
    Transmitter.volume = 10;
    begin_format(CX35);
    bind();
    Channels[4] = 1;
    bytes_of(251, 9);  // the count-in and the mode switch's report
    for (int edge = 1; edge <= 10; edge++) {
        SCOPED_TRACE(testing::Message() << "edge " << edge);
        tp::sound_clear();
        Channels[5] = 1;
        EXPECT_EQ(data_payload()[9], edge % 2 ? 0x10 : 0x30);
        MUSIC_PlayPending();  // the beep was posted from the clock context
        Channels[5] = 0;
        data_payload();  // time for the beeps to sound
        int beeps = 0;
        for (const tp::SoundNote &n : tp::sound_notes())
            beeps += n.freq != 0;
        EXPECT_EQ(beeps, (edge & 7) + 1);
    }
}

TEST_F(Q303Test, AnswersTheFramework)
{
    Model.fixed_id = 21;
    EXPECT_EQ(Q303_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(Q303_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ(Q303_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(Q303_Cmds(PROTOCMD_CURRENT_ID), 21u);
    EXPECT_EQ((intptr_t)Q303_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.proto_opts[0] = 99;
    const char *const *opts = (const char *const *)Q303_Cmds(PROTOCMD_GETOPTIONS);
    const char *expect[] = {"Format", "Q303", "CX35", "CX10D", "CX10WD"};
    for (size_t i = 0; i < std::size(expect); i++)
        EXPECT_STREQ(opts[i], expect[i]);
    EXPECT_EQ(opts[5], nullptr);
    EXPECT_EQ(Model.proto_opts[0], 0);
    begin_format(CX10D);
    bind();
    EXPECT_EQ(Q303_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t sent = frames().size();
    tp::advance_ms(20000);
    EXPECT_EQ(frames().size(), sent);
}

TEST_F(Q303Test, TenMinutesOfEveryFormatWithRestartsStayValid)
{
    for (int format = Q303; format <= CX10WD; format++) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        Model.fixed_id = 0x51u * (u32)(format + 1);
        begin_format(format);
        for (const sim::Frame &f : soak((u8)format))
            ASSERT_TRUE(f.xn297_crc_ok);
    }
}

}  // namespace
