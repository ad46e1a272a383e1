// Hubsan over the A7105 simulator: the bind handshake with queued answers from the aircraft,
// the bind-id switch without an answer, data packets of the three formats, video packets,
// the H501 extra packets, telemetry including hostile frames, and the framework answers.
#include "a7105_fixture.h"
#include "hubsan_packet.h"

namespace {

// The two link ids that binding is tried on. H107 starts on the first and swaps between them when
// no answer comes; see the twenty-round test below.
constexpr u32 ID_H107 = 0x55201041;
constexpr u32 ID_H501 = 0xAA201041;
// The channels a session can land on; the session id modulo 12 selects one, so order and length
// both matter to the expected channel.
constexpr u8 allowed[] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130};

// Repeats the protocol's own derivation so that tests can predict the session id. The seed is
// stirred with the four bytes of the fixed id, lowest first, then with four zeros: 0x1234 feeds in
// 34, 12, 0, 0, 0, 0, 0, 0. An id of 0 skips the first four steps. The result is the generator's
// state, not its return values.
u32 session_for(u32 fixed_id)
{
    u32 s = ID_SEED_A;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    return s;
}

// Short lists are filled with zeros up to 16 bytes before the sum is stored: {8, 9} adds up to
// 0x11, so its last byte becomes 0xEF.
std::vector<u8> with_checksum(std::vector<u8> p) { return hubsan_packet(std::move(p)); }

class Hubsan : public A7105ProtocolTest {
protected:
    void SetUp() override
    {
        A7105ProtocolTest::SetUp();
        Model.protocol = PROTOCOL_HUBSAN;
        Model.num_channels = 11;
        Model.fixed_id = 0x1234;
        // Taken from the fixed id set just above. A test that changes Model.fixed_id has to work
        // out sid and ch again before comparing with them.
        sid = session_for(Model.fixed_id);
        ch = allowed[sid % 12];
    }
    // Frames whose first byte marks a data packet (0x20 sticks, 0x40 video).
    static std::vector<sim::Frame> data_frames()
    {
        std::vector<sim::Frame> out;
        // Bind steps (1, 3, 9) are left out. The H501 extra packets from 0xE8 up are kept, since
        // they take the place of stick packets and dropping them would shift the indices the tests
        // use.
        for (const auto &f : frames())
            if (!f.payload.empty() && (f.payload[0] == 0x20 || f.payload[0] == 0x40 || f.payload[0] >= 0xE8))
                out.push_back(f);
        return out;
    }
    u32 sid = 0;
    u8 ch = 0;
};

TEST_F(Hubsan, BindHandshakeMovesToTheSessionIdAndSendsData)
{
    for (s16 format : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        sim::clear_frames(A7105);
        Model.proto_opts[0] = format;
        HUBSAN_Cmds(PROTOCMD_BIND);
        EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
        // The argument is the total number of frames to reach, not a number to add; callers
        // wanting more frames pass frames().size() plus the extra.
        ASSERT_TRUE(run_frames(1));
        std::vector<u8> first = {1, ch, (u8)(sid >> 24), (u8)(sid >> 16), (u8)(sid >> 8), (u8)sid};
        // Only H107 sends this tail. Nine bytes after the first six fill positions 6 to 14 and
        // leave byte 15 for the sum; for H501 those positions stay zero.
        if (format == 0)
            first.insert(first.end(), {0x08, 0xE4, 0xEA, 0x9E, 0x50, 0xDB, 0x04, 0x26, 0x79});
        EXPECT_EQ(frames()[0].payload, with_checksum(first));
        EXPECT_EQ(frames()[0].address, id_of(ID_H107));
        EXPECT_EQ(frames()[0].channel, ch);

        // The aircraft answers each bind packet; the second answer carries the new link id
        // and the last one step 9.
        const std::vector<u8> link = {0xC0, 0xFF, 0xEE, (u8)(0x01 + format)};
        // Queued after the first frame has gone out. The aircraft's answers carry the even steps
        // 2, 4, 6 and 8, one for each of our packets.
        sim::queue_rx(A7105, with_checksum({2, ch, 0, 0, 0, 0}));
        sim::queue_rx(A7105, with_checksum({4, ch, link[0], link[1], link[2], link[3]}));
        sim::queue_rx(A7105, with_checksum({6, ch}));
        sim::queue_rx(A7105, with_checksum({8, 9}));
        ASSERT_TRUE(run_until([] { return PROTOCOL_Binding() == 0; }, 200000));
        ASSERT_EQ(frames().size(), 4u);
        // Step 1 is sent twice: first on the bind id, then again on the link id that the second
        // answer brought. That is why the address changes from the third frame on.
        const u8 steps[] = {1, 3, 1, 9};
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            const auto &p = frames()[i].payload;
            EXPECT_EQ(p[0], steps[i]);
            EXPECT_EQ(sum8(p, 16), 0);
            EXPECT_EQ(frames()[i].address, i < 2 ? id_of(ID_H107) : link);
            if (format == 2) {
                EXPECT_EQ(p[7], i == 0 ? 0x00 : 0x62);
                EXPECT_EQ(p[8], i == 0 ? 0x00 : 0x16);
            }
        }
        EXPECT_EQ(sim::reg(A7105, A7105_1F_CODE_I), 0x0F);
        ASSERT_TRUE(run_frames(10));
        for (size_t i = 4; i < 10; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames()[i].address, link);
            EXPECT_EQ(frames()[i].payload.size(), 16u);
            // H107 on its own id: every fifth packet on the second channel.
            EXPECT_EQ(frames()[i].channel, format == 0 && (i - 4) % 5 == 4 ? ch + 0x23 : ch);
        }
    }
}

TEST_F(Hubsan, BindHandshakeTimeline)
{
    // On this clock one unit of delay is one tick: the times below are the transmitter's µs.
    const auto times = [](size_t count) {
        // Collects when the next frames appear, counted from the moment of the call; frames
        // already sent are not included. If one fails to come in time the list stays short, so the
        // comparison fails instead of the test hanging.
        std::vector<u32> at;
        const u32 t0 = tp::now_ms();
        for (size_t n = frames().size() + 1; at.size() < count; n++) {
            if (!run_frames(n, 1000000))
                break;
            at.push_back(tp::now_ms() - t0);
        }
        return at;
    };
    // No answer: send 3000, receive window 4500, nothing there 4500, and the first step again.
    HUBSAN_Cmds(PROTOCMD_BIND);
    // Returns as the first frame goes out, so the times that follow are measured from that frame.
    ASSERT_TRUE(run_frames(1));
    // One unanswered round takes 3000 + 4500 + 4500 = 12000.
    EXPECT_EQ(times(3), (std::vector<u32>{12000, 24000, 36000}));

    // Answers to every step: 500 after each answer the next step goes out, and 28000 after
    // the last answer the first data packet; then one every 10000.
    sim::clear_frames(A7105);
    HUBSAN_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(1));
    sim::queue_rx(A7105, with_checksum({2, ch}));
    sim::queue_rx(A7105, with_checksum({4, ch, 0xC0, 0xFF, 0xEE, 0x01}));
    sim::queue_rx(A7105, with_checksum({6, ch}));
    sim::queue_rx(A7105, with_checksum({8, 9}));
    const u32 step = 3000 + 4500 + 500;
    // Three answered steps of 8000, then the last one with its longer wait: 24000 + 3000 + 4500 +
    // 28000 = 59500. The second data packet follows at 69500.
    const u32 data = 3 * step + 3000 + 4500 + 28000;
    EXPECT_EQ(times(5), (std::vector<u32>{step, 2 * step, 3 * step, data, data + 10000}));
    EXPECT_EQ(frames()[3].payload[0], 9);
    EXPECT_EQ(frames()[4].payload[0], 0x40);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // An answer to the last step that does not end binding: the step again after 15000.
    sim::clear_frames(A7105);
    HUBSAN_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(1));
    sim::queue_rx(A7105, with_checksum({2, ch}));
    sim::queue_rx(A7105, with_checksum({4, ch, 0xC0, 0xFF, 0xEE, 0x01}));
    sim::queue_rx(A7105, with_checksum({6, ch}));
    // Same step as before, but 8 instead of 9 in the second byte, and that byte is what decides
    // whether binding ends.
    sim::queue_rx(A7105, with_checksum({8, 8}));
    const u32 last = 3 * step;
    // The repeat is due at 24000 + 22500 = 46500.
    EXPECT_EQ(times(4), (std::vector<u32>{step, 2 * step, last, last + 3000 + 4500 + 15000}));
    EXPECT_EQ(frames()[4].payload[0], 9);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
}

TEST_F(Hubsan, WithoutAnAnswerBindingSwitchesTheBindIdEveryTwentyRounds)
{
    HUBSAN_Cmds(PROTOCMD_INIT);  // H107 always binds
    // 41 frames are needed to see both changes, to the second id at index 19 and back to the first
    // at index 39.
    ASSERT_TRUE(run_frames(41));
    for (size_t i = 0; i < 41; i++) {
        SCOPED_TRACE(i);
        const sim::Frame &f = frames()[i];
        EXPECT_EQ(f.payload[0], 1);  // always back to the first step
        // The change already applies to the twentieth frame, so the first stretch is 19 frames
        // long and the one after it 20.
        const bool alt = i >= 19 && i < 39;
        EXPECT_EQ(f.address, id_of(alt ? ID_H501 : ID_H107));
        // On the other id the fixed tail is not sent.
        EXPECT_EQ(f.payload[6], alt ? 0x00 : 0x08);
    }
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
}

TEST_F(Hubsan, H107OnTheOtherIdEndsAfterTenCountedSteps)
{
    HUBSAN_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(20));  // the twentieth round goes out on the other bind id
    ASSERT_EQ(frames()[19].address, id_of(ID_H501));
    // Only three answers are queued. Nothing answers the packets of step 9, so binding can end
    // here only through their count.
    sim::queue_rx(A7105, with_checksum({2}));
    sim::queue_rx(A7105, with_checksum({4, 0, 0x11, 0x22, 0x33, 0x44}));
    sim::queue_rx(A7105, with_checksum({6}));
    ASSERT_TRUE(run_until([] { return PROTOCOL_Binding() == 0; }, 2000000));
    std::vector<u8> counters;
    // Frame 19 was the first step on the other id; from 20 on come step 3, step 1 and the counted
    // ones.
    for (size_t i = 20; i < frames().size(); i++) {
        const auto &p = frames()[i].payload;
        EXPECT_EQ(p[7], 0x62);  // every step after the second
        EXPECT_EQ(p[8], 0x16);
        if (p[0] == 9)
            counters.push_back(p[2]);
    }
    // Byte 2 of a step 9 packet is the counter. Ten packets numbered 0 to 9 must go out, no more
    // and no fewer.
    EXPECT_EQ(counters, (std::vector<u8>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(frames().back().address, (std::vector<u8>{0x11, 0x22, 0x33, 0x44}));
    // Data on that id: the other H107 layout, one channel only.
    ASSERT_TRUE(run_frames(frames().size() + 6));
    const auto &p = frames().back().payload;
    EXPECT_EQ(p[0], 0x20);
    EXPECT_EQ(p[3], 100);
    EXPECT_EQ(p[10], 0x19);
    EXPECT_EQ(p[14], 0x49);
    EXPECT_EQ(frames().back().channel, ch);
}

TEST_F(Hubsan, SticksAreScaledAndRudderAndElevatorInverted)
{
    Model.proto_opts[0] = 1;  // H301: starts without binding
    HUBSAN_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Full travel maps to 0 .. 255 with 128 in the middle, and the inverted sticks are 255 minus
    // that: -5000 gives 64 and 191. 30000 must stay at the end like 10000 instead of wrapping.
    struct Case {
        s32 value;
        u8 plain;
        u8 inverted;
    } cases[] = {{-10000, 0, 255}, {0, 128, 127}, {10000, 255, 0}, {-5000, 64, 191}, {30000, 255, 0}};
    // The first packet is the video one (0x40). It has to be out of the way before stick packets
    // are expected.
    ASSERT_TRUE(run_frames(2));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        for (int i = 0; i < 4; i++)
            Channels[i] = c.value;
        const size_t n = frames().size();
        ASSERT_TRUE(run_frames(n + 1));
        const auto &p = frames().back().payload;
        EXPECT_EQ(p[0], 0x20);
        EXPECT_EQ(p[2], c.plain);     // throttle
        EXPECT_EQ(p[4], c.inverted);  // rudder
        EXPECT_EQ(p[6], c.inverted);  // elevator
        EXPECT_EQ(p[8], c.plain);     // aileron
        // Without a bind there is no link id from an aircraft, so the session id itself is the
        // address.
        EXPECT_EQ(frames().back().address, id_of(sid));
    }
}

TEST_F(Hubsan, FormatBytesAfterTheFirstHundredPackets)
{
    // b9_first is byte 9 during the start-up packets, b9 the same byte once they are over. Only
    // the later value follows the switches, which is why the two are sampled separately, at data
    // packets 5 and 130.
    struct Case {
        s16 format;
        std::vector<int> on;  // zero-based channels switched on
        u8 b9_first, b9, b13;
        u8 b10;
    } cases[] = {
        {1, {}, 0x02, 0x00, 0x00, 0x18},
        {1, {4, 5, 7, 9}, 0x02, 0x53, 0x00, 0x18},
        {2, {}, 0x06, 0x02, 0x00, 0x00},
        {2, {4, 7, 9, 10, 8}, 0x06, 0x02 | 0x04 | 0x01 | 0x20 | 0x80 | 0x40, 0x02, 0x00},
        {2, {5, 6}, 0x06, 0x02, 0x08 | 0x01, 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " flags " << c.on.size());
        sim::clear_frames(A7105);
        // Starts from everything off, so a channel left on by the row before cannot add its flag
        // here.
        for (auto &v : Channels)
            v = -10000;
        for (int k : c.on)
            Channels[k] = 10000;
        Model.proto_opts[0] = c.format;
        HUBSAN_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(150));
        const auto d = data_frames();
        ASSERT_GE(d.size(), 140u);
        EXPECT_EQ(d[0].payload[0], 0x40);  // the video frequency first
        // 5885 is 0x16FD: 0x16 in byte 1 and, for H301, 0xFD in byte 2.
        EXPECT_EQ(d[0].payload[1], 5885 >> 8);
        if (c.format == 1)
            EXPECT_EQ(d[0].payload[2], 5885 & 0xFF);
        else
            EXPECT_EQ(d[0].payload[2], 0x80);  // H501 holds the sticks centred at first
        EXPECT_EQ(d[5].payload[9], c.b9_first);
        const auto &late = d[130].payload;
        EXPECT_EQ(late[9], c.b9);
        EXPECT_EQ(late[13], c.b13);
        EXPECT_EQ(late[10], c.b10);
        EXPECT_EQ(sum8(late, 16), 0);
        int video = 0;
        // Stops at 140 because that is how many packets the ASSERT above guarantees. Each
        // comparison adds 1 when true.
        for (size_t i = 0; i < 140; i++)
            video += d[i].payload[0] == 0x40;
        EXPECT_EQ(video, 2);  // once at the start, once when the first packets are over
    }
}

TEST_F(Hubsan, H107FlagsOnEitherBindId)
{
    // Rows list only the bytes worth checking, as index and value. The third and last rows switch
    // on channels that must have no effect on that id: 6, 8 and 9 on the first, 4 and 9 on the
    // second.
    struct Case {
        bool other_id;        // bound through the second bind id
        std::vector<int> on;  // zero-based channels switched on
        std::vector<std::pair<int, u8>> early, late;  // bytes in the first packets, after them
    } cases[] = {
        {false, {}, {{9, 0x0E}, {10, 0x64}}, {{9, 0x02}, {10, 0x64}, {11, 0xDB}, {12, 0x04}, {13, 0x26}, {14, 0x79}}},
        {false, {4, 5, 7}, {{9, 0x0E}}, {{9, 0x02 | 0x04 | 0x08 | 0x01}}},
        {false, {6, 8, 9}, {{9, 0x0E}}, {{9, 0x02}}},
        {true, {}, {{2, 0x80}, {4, 0x80}, {9, 0x06}, {13, 0}},
         {{3, 100}, {5, 100}, {7, 100}, {9, 0x06}, {10, 0x19}, {12, 0x5C}, {13, 0x00}, {14, 0x49}}},
        {true, {5, 6, 7, 8}, {{2, 0x80}, {8, 0x80}, {9, 0x06}, {13, 0}}, {{9, 0x06 | 0x01 | 0x08}, {13, 0x01 | 0x80}}},
        {true, {4, 9}, {{9, 0x06}}, {{9, 0x06}, {13, 0x00}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.other_id ? "second id" : "first id") << " flags " << c.on.size());
        sim::clear_frames(A7105);
        for (auto &v : Channels)
            v = -10000;
        for (int k : c.on)
            Channels[k] = 10000;
        HUBSAN_Cmds(PROTOCMD_BIND);
        // Twenty unanswered rounds move binding to the second id.
        ASSERT_TRUE(run_frames(c.other_id ? 20 : 1, 10000000));
        PROTOCOL_SetBindState(0);  // the pilot ends binding: data follows
        ASSERT_TRUE(run_frames(frames().size() + 140, 10000000));
        const auto d = data_frames();
        // Fewer than the 140 frames requested, which leaves room for a few that are not data. It
        // still covers index 130 used below.
        ASSERT_GE(d.size(), 135u);
        for (const auto &b : c.early)
            EXPECT_EQ(d[5].payload[b.first], b.second) << "early byte " << b.first;
        for (const auto &b : c.late)
            EXPECT_EQ(d[130].payload[b.first], b.second) << "late byte " << b.first;
        EXPECT_EQ(sum8(d[130].payload, 16), 0);
    }
}

TEST_F(Hubsan, H501ReplacesEveryTenthPacket)
{
    Model.proto_opts[0] = 2;
    HUBSAN_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(31));
    for (size_t i = 0; i < 31; i++) {
        SCOPED_TRACE(i);
        const auto &p = frames()[i].payload;
        // The two kinds of extra packet alternate: 0xE8 at 9, 0xE9 at 19, 0xE8 again at 29, so 31
        // frames show the pattern starting over. Index 0 is the video packet.
        const u8 expect0 = i == 0 ? 0x40 : i % 20 == 9 ? 0xE8 : i % 20 == 19 ? 0xE9 : 0x20;
        EXPECT_EQ(p[0], expect0);
        if (expect0 >= 0xE8) {
            // Apart from type and sum the extra packets are empty; for 0xE8 the last byte
            // therefore has to be 0x18.
            EXPECT_EQ(std::vector<u8>(p.begin() + 1, p.begin() + 15), std::vector<u8>(14, 0));
            EXPECT_EQ(sum8(p, 16), 0);
        }
    }
}

TEST_F(Hubsan, VideoFrequencyChangeSendsOneVideoPacket)
{
    Model.proto_opts[0] = 1;
    HUBSAN_Cmds(PROTOCMD_INIT);
    // Gets past the video packet sent at the start, yet stays far from the second one that comes
    // when the start-up packets are over, so the one counted below can only come from the change.
    ASSERT_TRUE(run_frames(20));
    Model.proto_opts[1] = 5705;
    const size_t n = frames().size();
    ASSERT_TRUE(run_frames(n + 10));
    int video = 0;
    for (size_t i = n; i < n + 10; i++) {
        const auto &p = frames()[i].payload;
        if (p[0] == 0x40) {
            video++;
            EXPECT_EQ(p[1], 5705 >> 8);
            EXPECT_EQ(p[2], 5705 & 0xFF);
            EXPECT_EQ(p[3], 0x82);
        }
    }
    EXPECT_EQ(video, 1);

    // However often the frequency changes, the start-up packets never come back.
    Model.proto_opts[0] = 0;  // H107: flags only after the start-up packets
    HUBSAN_Cmds(PROTOCMD_INIT);
    PROTOCOL_SetBindState(0);  // no aircraft: the pilot ends the bind, data follows
    Channels[4] = 10000;       // LED on
    int startup_packets_late = 0;
    for (int i = 0; i < 400; i++) {
        // Alternates between 5645 and 5650, so the frequency is different for each new frame.
        Model.proto_opts[1] = (s16)(5645 + 5 * (i % 2));
        ASSERT_TRUE(run_frames(frames().size() + 1));
        // By frame 120 the start-up packets are over and byte 9 must read 0x06 with the LED on. If
        // a frequency change set the packet count back, 0x0E from the start-up packets would show
        // up here.
        if (i >= 120)
            startup_packets_late += frames().back().payload[9] != (0x02 | 0x04);
    }
    EXPECT_EQ(startup_packets_late, 0);
}

TEST_F(Hubsan, TelemetryStoresTheVoltageAndDropsBadFrames)
{
    Model.proto_opts[0] = 1;
    // The voltage is byte 13 and is stored unscaled; types 0xE1 and 0xE7 both carry it. The
    // bad-sum row adds up to 0x12C, so its low byte is not zero. The 40-byte row also fails on its
    // first 16 bytes, which sum to 0xE10.
    struct Case {
        std::vector<u8> frame;
        bool fix_sum;
        s32 expect;  // -1: nothing stored
    } cases[] = {
        {{0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4A}, true, 0x4A},
        {{0xE7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x52}, true, 0x52},
        {{0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4A, 0, 0x01}, false, -1},  // bad sum
        {{0xE3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4A}, true, -1},            // other type
        {{0xE1, 0x05}, false, -1},                                               // short
        {{}, false, -1},
        {std::vector<u8>(40, 0xE1), false, -1},                                  // long garbage
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "frame of " << c.frame.size());
        // A voltage left by the row before would otherwise hide a frame that was wrongly dropped,
        // or look like one wrongly accepted.
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        sim::clear_frames(A7105);
        HUBSAN_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(1));
        sim::queue_rx(A7105, c.fix_sum ? with_checksum(c.frame) : c.frame);
        // Two more packets give the protocol time to listen in between and fetch the queued frame.
        ASSERT_TRUE(run_frames(3));
        if (c.expect < 0) {
            EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 0);
            EXPECT_EQ(Telemetry.updated[0], 0u);
        } else {
            EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], c.expect);
            EXPECT_NE(Telemetry.updated[0] & (1u << TELEM_DEVO_VOLT1), 0u);
        }
    }
    // With telemetry off the receiver is never opened.
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
    Model.proto_opts[2] = 1;
    HUBSAN_Cmds(PROTOCMD_INIT);
    sim::queue_rx(A7105, with_checksum({0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4A}));
    tp::advance_ms(100000);
    // The frame still waiting proves that nobody read it; a voltage of 0 alone could also mean it
    // was read and dropped.
    EXPECT_EQ(sim::rx_pending(A7105), 1u);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 0);
}

TEST_F(Hubsan, AnswersTheFramework)
{
    const struct {
        ProtoCmds cmd;
        s16 format, telemetry;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 0, 0, 11},
        {PROTOCMD_DEFAULT_NUMCHAN, 0, 0, 11},
        {PROTOCMD_CHECK_AUTOBIND, 0, 0, 1},
        {PROTOCMD_CHECK_AUTOBIND, 1, 0, 0},
        {PROTOCMD_CHECK_AUTOBIND, 2, 0, 0},
        {PROTOCMD_TELEMETRYSTATE, 0, 0, PROTO_TELEM_ON},
        {PROTOCMD_TELEMETRYSTATE, 0, 1, PROTO_TELEM_OFF},
        {PROTOCMD_TELEMETRYTYPE, 0, 0, TELEM_DEVO},
        {PROTOCMD_RESET, 0, 0, 1},
    };
    for (const auto &c : cases) {
        Model.proto_opts[0] = c.format;
        Model.proto_opts[2] = c.telemetry;
        EXPECT_EQ((intptr_t)HUBSAN_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    }
    // 0 is no valid frequency; asking for the options has to replace it with the default, 5885.
    Model.proto_opts[1] = 0;
    const char **opts = (const char **)HUBSAN_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    // Three options lie one after the other, with titles at 0, 5 and 10, and a null pointer at 14
    // ends the list. The "5" at index 8 is the step that PROTOCOL_ParseOptions() returns as
    // small_step.
    EXPECT_STREQ(opts[0], "Format");
    EXPECT_STREQ(opts[5], "vTX MHz");
    EXPECT_STREQ(opts[8], "5");
    EXPECT_STREQ(opts[10], "Telemetry");
    EXPECT_EQ(opts[14], nullptr);
    EXPECT_EQ(Model.proto_opts[1], 5885);
    ProtoOption parsed[4];
    // There is room for four, so a parser running past the end of the list would show up as a
    // count other than 3.
    ASSERT_EQ(PROTOCOL_ParseOptions(opts, parsed, 4), 3);
    EXPECT_TRUE(parsed[1].numeric);
    EXPECT_EQ(parsed[1].small_step, 5);

    // H301 sends data without a bind, so the timer is certainly busy when the stop command comes.
    Model.proto_opts[0] = 1;
    HUBSAN_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(3));
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t sent = frames().size();
    tp::advance_ms(1000000);
    EXPECT_EQ(frames().size(), sent);
}

}  // namespace

namespace {

TEST_F(Hubsan, PilotEndingBindingSendsDataOnTheSessionId)
{
    HUBSAN_Cmds(PROTOCMD_BIND);
    // No answer is queued, so both frames are bind packets and no link id has been received. Once
    // the pilot ends the bind, the data has to fall back on the session id.
    ASSERT_TRUE(run_frames(2));
    PROTOCOL_SetBindState(0);
    ASSERT_TRUE(run_frames(4));
    EXPECT_EQ(frames()[2].payload[0], 0x40);  // the video frequency first
    EXPECT_EQ(frames()[3].payload[0], 0x20);
    EXPECT_EQ(frames()[3].address, id_of(sid));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

}  // namespace
