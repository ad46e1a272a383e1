// J6Pro over the CYRF6936 simulator: the bind announcement, the handshake driven by queued
// receiver answers (good and refused ones), the data frames with their codes, channel packing
// and timing, the pilot ending binding, and the framework answers.
#include "devo_cyrf_fixture.h"

namespace {

// The id expected on air when the fixed id is 0. Other fixed ids are XORed into its first four
// bytes, and the handshake tests use it unchanged.
const std::vector<u8> MFG = {0x5A, 0x13, 0xC7, 0x02, 0x9E, 0x41};
const std::vector<u8> BIND_SOP = {0x62, 0xDF, 0xC1, 0x49, 0xDF, 0xB1, 0xC0, 0x49};
// Combines the three bits an answer needs, 0x10, 0x08 and 0x02. The refusal test drops them one at
// a time.
constexpr int ANSWER_STATUS = 0x1A;

// Builds a 15-byte receiver answer: the type, two filler bytes, the six id bytes the transmitter
// compares, and six more bytes. The fillers are all different, so a confirmation that mixes up or
// drops bytes does not match.
std::vector<u8> answer_for(const std::vector<u8> &id, u8 type = 3)
{
    std::vector<u8> a = {type, 0x11, 0x22};
    for (u8 b : id)
        a.push_back(b);
    for (u8 b = 0; b < 6; b++)
        a.push_back((u8)(0xA0 + b));
    return a;
}

// A test starts the protocol with PROTOCMD_BIND for the handshake or PROTOCMD_INIT to go straight
// to data, then waits for a number of frames. Indices into frames() count from the last clear, so
// loops that restart the protocol clear the list first.
class J6Pro : public CyrfProtocolTest {
protected:
    void SetUp() override
    {
        CyrfProtocolTest::SetUp();
        Model.protocol = PROTOCOL_J6PRO;
        Model.num_channels = 6;
    }
    // Sent frames on one channel.
    static size_t count_on(u8 channel)
    {
        size_t n = 0;
        for (const auto &f : frames())
            n += f.channel == channel;
        return n;
    }
};

TEST_F(J6Pro, AnnouncesItsIdOnTheBindChannel)
{
    for (u32 fixed : {0u, 0x04030201u}) {
        SCOPED_TRACE(fixed);
        sim::clear_frames(CYRF6936);
        Model.fixed_id = fixed;
        J6PRO_Cmds(PROTOCMD_BIND);
        EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
        ASSERT_TRUE(run_frames(1));
        const sim::Frame &f = frames()[0];
        std::vector<u8> id = MFG;
        // The fixed id goes in low byte first. 0x04030201 turns 5A 13 C7 02 into 5B 11 C4 06,
        // while the last two id bytes stay the same.
        for (int i = 0; i < 4; i++)
            id[i] ^= (u8)(fixed >> (8 * i));
        std::vector<u8> want = {0x01, 0x01, 0x56};
        for (u8 b : id)
            want.push_back(b);
        EXPECT_EQ(f.payload, want);
        EXPECT_EQ(f.channel, 0x52);
        EXPECT_EQ(f.address, BIND_SOP);
        EXPECT_EQ(seed_of(f), 0);
        EXPECT_EQ(f.power & 0x07, TXPOWER_150mW);
        EXPECT_EQ(f.data_code, (std::vector<u8>{0x02, 0xF9, 0x93, 0x97, 0x02, 0xFA, 0x5C, 0xE3, 0x01, 0x2B, 0xF1,
                                                0xDB, 0x01, 0x32, 0xBE, 0x6F}));
        EXPECT_EQ(sim::reg_bytes(CYRF6936, CYRF_24_PREAMBLE), (std::vector<u8>{0x02, 0x33, 0x33}));
    }
}

TEST_F(J6Pro, HandshakeConfirmsTheAnswerSixTimesThenSendsData)
{
    J6PRO_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(1));
    // The receive window opens 3000 after the announcement and lasts 30000.
    const std::vector<u8> answer = answer_for(MFG);
    // Queued before the window opens, the answer waits in the simulator until the protocol looks
    // for it.
    sim::queue_rx(CYRF6936, answer, -1, ANSWER_STATUS);
    ASSERT_TRUE(run_until([] { return PROTOCOL_Binding() == 0; }, 200000));
    ASSERT_GE(frames().size(), 7u);
    // The confirmation is the receiver's whole answer sent back, with only byte 0 changed from 3
    // to 5.
    std::vector<u8> confirm = answer;
    confirm[0] = 0x05;
    for (size_t i = 1; i <= 6; i++) {
        EXPECT_EQ(frames()[i].payload, confirm) << i;
        EXPECT_EQ(frames()[i].channel, 0x54) << i;
    }
    const u8 *m = MFG.data();
    // The sum is cut to a byte before the remainder is taken: 90 + 19 + 199 + 2 - 65 = 245, and
    // 245 % 19 = 17. The test asserts that row because only its code is written out below; a
    // change to MFG needs a new row here.
    const u8 row = (u8)(m[0] + m[1] + m[2] + m[3] - m[5]) % 19;
    // Each half wraps as a byte on its own, without a carry between them. The high half is 199 + 2
    // - 158 + 65 = 108 (0x6C), the low half 19 - 158 + 65 = -74, which wraps to 0xB6, so the seed
    // is 0x6CB6.
    const u16 seed = (u16)(((u8)(m[2] + m[3] - m[4] + m[5]) << 8) | (u8)(m[1] - m[4] + m[5]));
    ASSERT_TRUE(run_frames(7 + 8));
    const u8 sop17[8] = {0x9E, 0x82, 0xDC, 0x3C, 0xA1, 0x78, 0xDC, 0x3C};
    ASSERT_EQ(row, 17);
    for (size_t i = 7; i < 15; i++) {
        SCOPED_TRACE(i);
        const sim::Frame &f = frames()[i];
        EXPECT_EQ(f.payload[0], 0xAA);
        EXPECT_EQ(f.address, std::vector<u8>(sop17, sop17 + 8));
        EXPECT_EQ(seed_of(f), seed);
        // Integer division maps frames 7 to 10 onto 7 and 11 to 14 onto 11, so all four slots of a
        // round must repeat its first packet.
        EXPECT_EQ(f.payload, frames()[7 + (i - 7) / 4 * 4].payload);  // one packet per frame
    }
    // Slots 1 and 4 share the first channel; slots 1-3 differ.
    EXPECT_EQ(frames()[7].channel, frames()[10].channel);
    EXPECT_NE(frames()[7].channel, frames()[8].channel);
    EXPECT_NE(frames()[8].channel, frames()[9].channel);
}

TEST_F(J6Pro, HandshakeTimeline)
{
    // On this clock one unit of delay is one tick: the times below are the transmitter's µs.
    J6PRO_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(1));
    const u32 t0 = tp::now_ms();
    // Although the answer is available from the start, the full 30000 of the window passes before
    // it is acted on. The expected times depend on that.
    sim::queue_rx(CYRF6936, answer_for(MFG), -1, ANSWER_STATUS);
    std::vector<u32> at;
    for (size_t n = 2; n <= 8; n++) {
        ASSERT_TRUE(run_frames(n));
        at.push_back(tp::now_ms() - t0);
    }
    // Announcement, 3000 to the receive window, 30000 in it, 2000 to the first of six
    // confirmations 4600 apart, and 4600 after the last one the first data packet.
    const u32 first = 3000 + 30000 + 2000;
    // Seven entries for frames 2 to 8, measured from the announcement: confirmations from 35000 to
    // 58000, then the first data packet at 62600.
    const std::vector<u32> want = {first,
                                   first + 4600,
                                   first + 2 * 4600,
                                   first + 3 * 4600,
                                   first + 4 * 4600,
                                   first + 5 * 4600,
                                   first + 6 * 4600};
    EXPECT_EQ(at, want);
    EXPECT_EQ(frames()[6].payload[0], 0x05);
    EXPECT_EQ(frames()[7].payload[0], 0xAA);
}

TEST_F(J6Pro, RefusedAnswersAnnounceAgainAfter500)
{
    std::vector<u8> other = MFG;
    // Changing one bit in the last id byte catches a comparison that stops short of all six bytes.
    other[5] ^= 1;
    // Each case spoils one thing in an otherwise acceptable answer. "length lies" keeps the
    // correct bytes and only reports 200, so the reported length has to be checked as well.
    const struct {
        const char *name;
        std::vector<u8> bytes;
        int reported;
        int status;
    } cases[] = {
        {"other id", answer_for(other), -1, ANSWER_STATUS},
        {"byte 0 not 3", answer_for(MFG, 4), -1, ANSWER_STATUS},
        {"short", [] { auto a = answer_for(MFG); a.pop_back(); return a; }(), -1, ANSWER_STATUS},
        {"long", [] { auto a = answer_for(MFG); a.push_back(0); return a; }(), -1, ANSWER_STATUS},
        {"length lies", answer_for(MFG), 200, ANSWER_STATUS},
        {"status without the flags", answer_for(MFG), -1, 0x02},
        {"status without 0x08", answer_for(MFG), -1, 0x12},
        {"status without 0x02", answer_for(MFG), -1, 0x18},
        {"status without 0x10", answer_for(MFG), -1, 0x0A},
        {"empty", {}, -1, ANSWER_STATUS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::clear_frames(CYRF6936);
        J6PRO_Cmds(PROTOCMD_BIND);
        ASSERT_TRUE(run_frames(1));
        const u32 t0 = tp::now_ms();
        sim::queue_rx(CYRF6936, c.bytes, c.reported, c.status);
        ASSERT_TRUE(run_frames(2));
        // Announcement, 3000, window 30000, then 500: the announcement again, unchanged.
        EXPECT_EQ(tp::now_ms() - t0, 3000u + 30000 + 500);
        EXPECT_EQ(frames()[1].payload, frames()[0].payload);
        EXPECT_EQ(frames()[1].channel, 0x52);
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        EXPECT_EQ(count_on(0x54), 0u);
    }
}

TEST_F(J6Pro, DataPacketsCarryEightChannelsAndTheRestAsFF)
{
    // The expected value is 512 + value * 512 / 10000, limited to 0..1023: 2500 gives 640, and
    // 10000 would give 1024 but is held at 1023. Model channel counts of 3 and 200 show that eight
    // channels are sent whatever the model says.
    const struct {
        u8 model_channels;
        s32 value;
        u16 sent;
    } cases[] = {{6, 10000, 1023}, {6, -10000, 0}, {12, 0, 512}, {12, 30000, 1023}, {200, -5000, 256}, {3, 2500, 640}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.model_channels << " " << c.value);
        sim::clear_frames(CYRF6936);
        Model.num_channels = c.model_channels;
        for (auto &v : Channels)
            v = c.value;
        J6PRO_Cmds(PROTOCMD_INIT);  // no bind: straight to data
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        ASSERT_TRUE(run_frames(1));
        const auto &p = frames()[0].payload;
        ASSERT_EQ(p.size(), 16u);
        EXPECT_EQ(p[0], 0xAA);
        // Bytes 1 to 12 hold the low eight bits of each channel, and these 24 bits hold the top
        // two, channel 1 lowest. 640 is 0x280, so its low byte is 0x80 and its top bits are 2. The
        // four unused slots read 0x0FF, meaning their top bits are 0.
        const u32 upper = (u32)p[13] | ((u32)p[14] << 8) | ((u32)p[15] << 16);
        for (int i = 0; i < 12; i++) {
            const u16 v = (u16)(p[1 + i] | (((upper >> (2 * i)) & 3) << 8));
            EXPECT_EQ(v, i < 8 ? c.sent : 0xFF) << "channel " << i + 1;
        }
    }
}

TEST_F(J6Pro, FrameTimingAndPower)
{
    J6PRO_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    const u32 t0 = tp::now_ms();
    ASSERT_TRUE(run_frames(9));
    // Frames 1 and 9 are both first slots, two rounds apart. A round is three gaps of 3550 and one
    // of 13900, together 24550, so 49100 passes.
    EXPECT_EQ(tp::now_ms() - t0, 2u * (3 * 3550 + 13900));
    EXPECT_EQ(frames()[8].power & 0x07, TXPOWER_10mW);
    Model.tx_power = TXPOWER_1mW;
    // Frame 13 opens the next round, by which time the new power setting must have taken effect
    // without a restart.
    ASSERT_TRUE(run_frames(13));
    EXPECT_EQ(frames()[12].power & 0x07, TXPOWER_1mW);
}

TEST_F(J6Pro, PilotEndingBindingStartsData)
{
    J6PRO_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(3));  // no receiver: announcements
    PROTOCOL_SetBindState(0);
    // The count is taken after binding ends, so frame n is the first one sent from then on and
    // must already be data, not another announcement.
    const size_t n = frames().size();
    ASSERT_TRUE(run_frames(n + 2));
    EXPECT_EQ(frames()[n].payload[0], 0xAA);
    EXPECT_EQ(frames()[n].payload.size(), 16u);
}

TEST_F(J6Pro, AnswersTheFramework)
{
    Model.fixed_id = 99;
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 12},       {PROTOCMD_DEFAULT_NUMCHAN, 6}, {PROTOCMD_CHECK_AUTOBIND, 0},
        {PROTOCMD_CURRENT_ID, 0},     {PROTOCMD_TELEMETRYSTATE, -1}, {PROTOCMD_GETOPTIONS, 0},
        {PROTOCMD_RESET, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)J6PRO_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    J6PRO_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(2));
    EXPECT_EQ(J6PRO_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t sent = frames().size();
    // 100000 is more than four data rounds of 24550, so a timer still running after the shutdown
    // would have added frames.
    tp::advance_ms(100000);
    EXPECT_EQ(frames().size(), sent);
}

}  // namespace

namespace {

// Channels are picked from the quietest up, skipping those too close to one already picked. 42
// (level 1) comes first, then 24 (level 2). Of the three at level 3, 20 is four away from 24 and
// 44 is two away from 42, which leaves 60. The fourth slot repeats the first channel.
TEST_F(J6Pro, DataChannelsAreTheQuietestThreeBetween8And77)
{
    for (u8 c = 0; c < 80; c++)
        sim::set_rssi(c, 12);
    // Quieter still, but outside the range or too close to a better one.
    for (u8 c : {5, 7, 78, 79, 42})
        sim::set_rssi(c, 1);
    for (u8 c : {20, 44, 60})
        sim::set_rssi(c, 3);
    sim::set_rssi(24, 2);  // quieter than 20: picked, and 20 then lies within five of it
    J6PRO_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(8));
    const u8 want[4] = {42, 24, 60, 42};  // 44 is within five of 42
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(frames()[i].channel, want[i % 4]) << i;
}

}  // namespace
