// WK2801, WK2601 and WK2401 over the CYRF6936 simulator: ids, bind packets, the channel
// packing of each protocol and channel mode, the WK2801 failsafe beacon, hopping, binding
// and how it ends, and the framework answers.
#include <cstdio>
#include <string>

#include "devo_cyrf_fixture.h"

namespace {

// Starts one WK2x01 variant at a time through WK2x01_Cmds, lets virtual time send packets and
// compares the recorded 16-byte frames with bytes worked out here. A test sets Model and Channels,
// issues PROTOCMD_INIT, runs until a total number of frames is recorded, then indexes frames().
// The packets checked in full share one shape: 14 bytes, an XOR over them, then a sum over the
// same 14. Hop channels come from the console line the start prints.
const std::vector<u8> MFG = {0x5A, 0x13, 0xC7, 0x02, 0x9E, 0x41};

// Gives byte 14 from bytes 0 to 13. The seed is 0x25 for WK2801, 0x3A for WK2601, 0 for WK2401 and
// 0x1C for the WK2801 beacon.
u8 xor8(const std::vector<u8> &p, u8 start)
{
    for (int i = 0; i < 14; i++)
        start ^= p[i];
    return start;
}
// Gives byte 15. It stops at byte 13 like xor8, so the result is the same whether or not byte 14
// is already appended.
u8 sum8(const std::vector<u8> &p, u8 start)
{
    for (int i = 0; i < 14; i++)
        start = (u8)(start + p[i]);
    return start;
}

class Wk2x01 : public CyrfProtocolTest {
protected:
    void SetUp() override
    {
        CyrfProtocolTest::SetUp();
        Model.protocol = PROTOCOL_WK2801;
        Model.num_channels = 8;
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        CyrfProtocolTest::TearDown();
    }
    // The three channels the start printed.
    static std::vector<u8> printed_channels()
    {
        unsigned a = 0, b = 0, c = 0;
        const std::string con = tp::console();
        // The console can hold several starts, and rfind takes the latest. A missing line or fewer
        // than three hex numbers gives an empty vector.
        const size_t p = con.rfind("Radio Channels:");
        if (p == std::string::npos || sscanf(con.c_str() + p, "Radio Channels: %x %x %x", &a, &b, &c) != 3)
            return {};
        return {(u8)a, (u8)b, (u8)c};
    }
    // Starts the protocol and returns the first data packet (after any binding).
    static std::vector<u8> first_data_packet(size_t skip = 0)
    {
        sim::clear_frames(CYRF6936);
        PROTOCOL_SetBindState(0);
        WK2x01_Cmds(PROTOCMD_INIT);
        PROTOCOL_SetBindState(0);  // ends binding at the next packet
        // A protocol that binds at start sends one last bind packet as frame 0, so frame 1 is its
        // first data packet. WK2801 with a fixed id starts bound and frame 0 is already data.
        // Either way, skip = 0 returns packet number 1.
        run_frames(2 + skip);
        return frames()[1 + skip].payload;
    }
};

TEST_F(Wk2x01, BindPacketsOfTheThreeProtocols)
{
    const struct {
        Protocols protocol;
        std::vector<u8> init;  // bytes 0, 1, 4, 13, start
    } cases[] = {
        {PROTOCOL_WK2801, {0xC5, 0x34, 0x60, 0x00, 0x25}},
        {PROTOCOL_WK2601, {0xB9, 0x45, 0xB0, 0xF1, 0x3A}},
        {PROTOCOL_WK2401, {0xA5, 0x23, 0xD0, 0xF0, 0x00}},
    };
    for (u8 rssi_ch : {(u8)0, (u8)30}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << ProtocolNames[c.protocol] << " rssi " << (int)rssi_ch);
            sim::clear_frames(CYRF6936);
            sim::set_rssi(4, rssi_ch);  // a noisy channel 4 moves the first pick
            tp::clear_console();
            Model.protocol = c.protocol;
            Model.fixed_id = 0;
            WK2x01_Cmds(PROTOCMD_INIT);
            EXPECT_EQ(PROTOCOL_Binding(), 8344u);
            const std::vector<u8> ch = printed_channels();
            ASSERT_EQ(ch.size(), 3u);
            // Each printed channel is an id byte XORed with two MFG bytes, so XORing with them
            // again recovers the id, ch[0] giving bits 23-16. This holds even when noise has moved
            // a pick.
            u32 id = ((u32)(ch[0] ^ MFG[0] ^ MFG[3]) << 16) | ((u32)(ch[1] ^ MFG[1] ^ MFG[4]) << 8) |
                     (u32)(ch[2] ^ MFG[2] ^ MFG[5]);
            if (c.protocol == PROTOCOL_WK2401)
                id |= 1;
            ASSERT_TRUE(run_frames(1));
            const auto &p = frames()[0].payload;
            const u8 low = c.protocol == PROTOCOL_WK2401 ? (u8)((id & 0x0E) | 0x10) : (u8)id;
            std::vector<u8> want = {c.init[0], c.init[1], ch[0], ch[1], c.init[2], ch[2], 0xFF, 0, 0, 0x32,
                                    low, (u8)(id >> 8), (u8)((id >> 12) & 0xF0), c.init[3]};
            want.push_back(xor8(want, c.init[4]));
            want.push_back(sum8(want, c.init[4]));
            EXPECT_EQ(p, want);
            EXPECT_EQ(frames()[0].channel, ch[0]);
            EXPECT_EQ(frames()[0].address, (std::vector<u8>{0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}));
        }
    }
}

TEST_F(Wk2x01, FixedIdIsRearrangedTheSameWayForAllThree)
{
    Model.fixed_id = 0x12345;
    for (Protocols p : {PROTOCOL_WK2801, PROTOCOL_WK2601, PROTOCOL_WK2401}) {
        SCOPED_TRACE(ProtocolNames[p]);
        Model.protocol = p;
        const auto pkt = first_data_packet();
        EXPECT_EQ(pkt[10], p == PROTOCOL_WK2401 ? (0x45 & 0x0E) | 0xE0 : 0x45);
        // The low byte 0x45 stays in byte 10, and the 0x123 above it moves up two bits to 0x48C:
        // 0x8C goes to byte 11 and the 4 to the high nibble of byte 12.
        EXPECT_EQ(pkt[11], 0x8C);
        EXPECT_EQ(pkt[12] & 0xF0, 0x40);
        EXPECT_EQ(pkt[12] & 0x0F, 1);  // the packet number
    }
}

TEST_F(Wk2x01, Wk2801ChannelPacking)
{
    Model.fixed_id = 0x1000;  // starts bound
    // The magnitude is 400 per 10000, held to 10 bits: -5000 gives 200 = 0xC8, 7000 gives 280 =
    // 0x118, and 30000 would give 1200 but stops at 1023 = 0x3FF.
    struct Case {
        s32 value;
        u8 low;
        u8 high;
        bool negative;
    } cases[] = {{-10000, 0x90, 1, true}, {10000, 0x90, 1, false}, {0, 0, 0, false},
                 {30000, 0xFF, 3, false}, {-5000, 0xC8, 0, true}, {7000, 0x18, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        for (auto &v : Channels)
            v = 0;
        Channels[0] = c.value;  // channel 1 in byte 0, bits 15-14
        Channels[7] = c.value;  // channel 8 in byte 8, bits 1-0
        const auto p = first_data_packet();
        // Bytes 4 and 9 join into one word of high bits, channel 1 at the top and channel 8 at the
        // bottom.
        const u16 msb = (u16)((p[4] << 8) | p[9]);
        EXPECT_EQ(p[0], c.low);
        EXPECT_EQ(p[8], c.low);
        EXPECT_EQ(msb >> 14, c.high);
        EXPECT_EQ(msb & 0x03, c.high);
        EXPECT_EQ(msb & 0x3FFC, 0);
        // Signs travel apart from the magnitudes; channels 1 and 8 own the two end bits.
        EXPECT_EQ(p[13], c.negative ? 0x81 : 0x00);
        EXPECT_EQ(p[14], xor8(p, 0x25));
        EXPECT_EQ(p[15], sum8(p, 0x25));
    }
}

TEST_F(Wk2x01, Wk2801SendsAFailsafeBeaconEveryEighthPacket)
{
    Model.fixed_id = 0x1000;
    Model.limits[4].flags = CH_FAILSAFE_EN;
    // The beacon sends failsafe + 128, so -128 goes out as 0, 127 as 0xFF and 10 as 138.
    Model.limits[4].failsafe = -128;
    Model.limits[7].flags = CH_FAILSAFE_EN;
    Model.limits[7].failsafe = 127;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 10;
    WK2x01_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const std::vector<u8> ch = printed_channels();
    ASSERT_TRUE(run_frames(16));
    // Packets 8 and 16 are beacons: first channels 5-8, then 3, 2, 1, 4.
    const auto &b1 = frames()[7].payload;
    // Byte 0 has one flag per slot from bit 0 up: channels 5 and 8 are slots 0 and 3, hence 0x09.
    // Bytes 1, 2, 3 and 5 hold the slot values, 0 where no failsafe is enabled, and 0x40 in byte 4
    // marks this half of the channels.
    EXPECT_EQ(std::vector<u8>(b1.begin(), b1.begin() + 10),
              (std::vector<u8>{0x09, 0x00, 0, 0, 0x40, 0xFF, ch[0], ch[1], ch[2], 0x1B}));
    EXPECT_EQ(b1[13], 0);
    EXPECT_EQ(b1[14], xor8(b1, 0x1C));
    EXPECT_EQ(b1[15], sum8(b1, 0x1C));
    const auto &b2 = frames()[15].payload;
    EXPECT_EQ(std::vector<u8>(b2.begin(), b2.begin() + 6), (std::vector<u8>{0x01, 138, 0, 0, 0x00, 0}));

    // A fixed-id bind marks the beacons until the bind time is over.
    WK2x01_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 8344u);
    const size_t n = frames().size();
    ASSERT_TRUE(run_frames(n + 8));
    // With a beacon every eighth packet, eight in a row include one wherever the bind request fell
    // in the cycle. Masking byte 4 with 0x3F accepts either half.
    bool marked = false;
    for (size_t i = n; i < n + 8; i++)
        marked |= frames()[i].payload[9] == 0xE4 && (frames()[i].payload[4] & 0x3F) == 0;
    EXPECT_TRUE(marked);
    ASSERT_TRUE(run_until([] { return PROTOCOL_Binding() == 0; }, 100000));
    const size_t m = frames().size();
    ASSERT_TRUE(run_frames(m + 8));
    for (size_t i = m; i < m + 8; i++)
        EXPECT_NE(frames()[i].payload[9], 0xE4) << i;

    // Without a fixed id the beacon says so.
    Model.fixed_id = 0;
    sim::clear_frames(CYRF6936);
    WK2x01_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    PROTOCOL_SetBindState(0);  // ends binding at the next packet
    ASSERT_TRUE(run_frames(2 + 8));
    // Frames 0 and 1 are bind packets, the second being the one that ends binding, so the eighth
    // data packet is frame 9.
    const auto &b3 = frames()[1 + 8].payload;
    EXPECT_EQ(b3[0] & 0xF0, 0);
    EXPECT_EQ(b3[4], 0x40);
    // Byte 9 tells the states apart: 0x1B bound with a fixed id, 0xE4 during a fixed-id bind, 0x99
    // without a fixed id.
    EXPECT_EQ(b3[9], 0x99);
    EXPECT_EQ(b3[15], sum8(b3, 0x1C));
}

TEST_F(Wk2x01, Wk2601ChannelModes)
{
    Model.protocol = PROTOCOL_WK2601;
    Model.fixed_id = 0x1000;
    struct Case {
        const char *name;
        s16 mode, inv, limit;
        s32 ch3, ch5, ch6, ch7;
        int frame;  // packet number mod 3 of the packet looked at
        // Byte offset and expected value; offsets left out are not compared through this list. In
        // the heli case channel 6 at -5120 gives 5120 * 1024 / 10000 = 524 = 0x20C, so byte 6 is
        // 0x0C.
        std::vector<std::pair<int, u8>> bytes;
    } cases[] = {
        // 5+1: frame 0 carries channel 7 in u and w = 0.
        {"5+1 frame 0", 0, 0, 0, 0, 10000, 0, 10000, 0, {{5, 0x00}, {6, 0xFF}, {7, 0}, {8, 0x01}, {9, 0x30 | 0x04}}},
        {"5+1 frame 1", 0, 0, 0, 0, -10000, 0, 10000, 1, {{5, 0x00}, {6, 0x00}, {7, 0}, {8, 0x00}, {9, 0x20 | 0x04 | 0x01}}},
        {"5+1 frame 2", 0, 0, 0, 0, 0, 0, 0, 2, {{5, 0x00}, {6, 0x00}, {9, 0x20 | 0x80 | 0x04 | 0x02}}},
        // Heli: frame 1 carries |channel 6| and the collective limit.
        {"heli", 1, 1, 50, 0, 0, -5120, 0, 1, {{5, 0xFF}, {6, 0x0C}, {7, 0x04}, {8, 0x00}, {9, 0x20 | 0xC0 | 0x04 | 1}}},
        {"heli low limit", 1, 0, -100, 0, 0, 2000, 0, 1, {{5, 0x00}, {6, 204}, {7, 0x00}, {8, 0x02}, {9, 0x04 | 1}}},
        {"heli hostile limit", 1, 0, -30000, 0, 0, 0, 0, 1, {{5, 0x00}, {9, 0x04 | 1}}},
        // 6+1: the throttle at 0 is re-encoded as 218 and reversed, e = 0 in frame 2.
        {"6+1 throttle 0", 2, 0, 0, 0, 0, 0, 0, 2, {{2, 218}, {6, 0x00}, {5, 0x00}, {7, 0x20}, {8, 0x00}, {9, 0x80 | 0x04 | 2}}},
        {"6+1 full throttle", 2, 0, 0, 10000, 0, -10240, 0, 1, {{2, (u8)((293 * 1000 - 228540) / 220 + 218)}, {7, 0x04}}},
        // Half throttle: t = 500, e = 1023 - 500 * 1023 / 1490 = 680 in frame 2. Reversed at
        // t = -700: e = 700 * 1023 / 1490 = 480, and t' = 218 clears the throttle's bit 8 in byte 4.
        {"6+1 half throttle", 2, 0, 0, 5000, 0, 0, 0, 2, {{2, 218}, {4, 0x00}, {5, 0x00}, {6, 0xA8}, {7, 0x00}, {9, 0x20 | 0x80 | 0x04 | 2}}},
        {"6+1 reverse", 2, 0, 0, -7000, 0, 0, 0, 2, {{2, 218}, {4, 0x08}, {6, 0xE0}, {7, 0x20}, {9, 0x10 | 0x80 | 0x04 | 2}}},
        // t = 900: t' = 35160 / 220 + 218 = 377; channel 6 at 1024 is reduced in frame 1 to
        // 1024 - 1024 * 16 * 159 / 29300 = 936.
        {"6+1 high throttle", 2, 0, 0, 9000, 0, 10000, 0, 1, {{2, 0x79}, {4, 0x04}, {5, 0xA8}, {6, 0x00}, {7, 0x00}, {9, 0xC0 | 0x04 | 1}}},
        {"6+1 high reverse", 2, 0, 0, -9000, 0, 0, 0, 2, {{2, 0x79}, {6, 0xFF}, {7, 0x20}, {9, 0x30 | 0x80 | 0x04 | 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (auto &v : Channels)
            v = 0;
        Channels[2] = c.ch3;
        Channels[4] = c.ch5;
        Channels[5] = c.ch6;
        Channels[6] = c.ch7;
        Model.proto_opts[0] = c.mode;
        Model.proto_opts[1] = c.inv;
        Model.proto_opts[2] = c.limit;
        // The first data packet has packet number 1 (frame 1).
        const auto p = first_data_packet((size_t)((c.frame + 2) % 3));
        // Frame 1 is packet 1 and skips nothing, frame 2 skips one packet, and frame 0 skips two
        // to reach packet 3. The low bits of byte 9 confirm the pick.
        EXPECT_EQ(p[9] & 0x03, c.frame);
        for (const auto &b : c.bytes)
            EXPECT_EQ(p[b.first], b.second) << "byte " << b.first;
        EXPECT_EQ(p[13], 0xFF);
        EXPECT_EQ(p[14], xor8(p, 0x3A));
        EXPECT_EQ(p[15], sum8(p, 0x3A));
    }
}

TEST_F(Wk2x01, Wk2601SticksAndSigns)
{
    Model.protocol = PROTOCOL_WK2601;
    Model.fixed_id = 0x1000;
    Channels[0] = -10000;  // 400, negative: field 11
    Channels[1] = 3000;    // 120: field 00
    Channels[2] = 20000;   // 511: field 01
    Channels[3] = -100;    // 4, negative: field 10
    const auto p = first_data_packet();
    EXPECT_EQ(p[0], 0x90);
    EXPECT_EQ(p[1], 120);
    EXPECT_EQ(p[2], 0xFF);
    EXPECT_EQ(p[3], 4);
    // Each field is a sign bit and then bit 8 of the magnitude. Joined from channel 1 down they
    // read 11 00 01 10 = 0xC6.
    EXPECT_EQ(p[4], 0xC6);
}

TEST_F(Wk2x01, Wk2401ExtendedResolution)
{
    Model.protocol = PROTOCOL_WK2401;
    Model.fixed_id = 0x1000;
    struct Case {
        s32 value;
        // b is the coarse position, 1 to 1023 around 512, and r a fine part also centred on 512. A
        // value of 5 is too small to move b and shows up as r = 513.
        u16 b, r;
    } cases[] = {
        {10000, 1023, 512}, {-10000, 1, 512}, {0, 512, 512}, {5, 512, 513}, {-7, 512, 511},
        {9999, 1023, 515}, {12500, 1023, 1023},  // beyond full travel the fine part stays in range
        {-12500, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        for (int i = 0; i < 4; i++)
            Channels[i] = c.value;
        const auto p = first_data_packet();
        // Each stick has two bytes, the low byte of b and then of r; the pairs step over byte 4,
        // which holds high bits.
        const int pos[4] = {0, 2, 5, 7};
        const u16 msb = (u16)((p[4] << 8) | p[9]);
        for (int i = 0; i < 4; i++) {
            // One nibble per stick, two high bits of b and then two of r. At 10000, b = 0x3FF and
            // r = 0x200 make 11 10 = 0xE.
            const u16 field = (msb >> (12 - 4 * i)) & 0x0F;
            EXPECT_EQ(p[pos[i]] | (((field >> 2) & 3) << 8), c.b) << i;
            EXPECT_EQ(p[pos[i] + 1] | ((field & 3) << 8), c.r) << i;
        }
        EXPECT_EQ(p[13], 0xF0);
        EXPECT_EQ(p[14], xor8(p, 0));
        EXPECT_EQ(p[15], sum8(p, 0));
    }
}

TEST_F(Wk2x01, HopsEveryFourPacketsAndRewritesThePower)
{
    Model.fixed_id = 0x1000;
    WK2x01_Cmds(PROTOCMD_INIT);
    const std::vector<u8> ch = printed_channels();
    ASSERT_TRUE(run_frames(24));
    // Integer division holds a channel for four packets: 0-3 use ch[0], 4-7 ch[1], 8-11 ch[2], and
    // packet 12 is back on ch[0].
    for (size_t i = 0; i < 24; i++)
        EXPECT_EQ(frames()[i].channel, ch[(i / 4) % 3]) << i;
    Model.tx_power = TXPOWER_150mW;
    ASSERT_TRUE(run_frames(32));
    EXPECT_EQ(frames()[31].power, 0x2F);
    EXPECT_EQ(frames()[2].power, 0x2C);
    // 2800 per packet.
    const u32 t0 = tp::now_ms();
    // run_frames takes a total, so this adds ten packets to the 32 already recorded.
    ASSERT_TRUE(run_frames(42));
    EXPECT_EQ(tp::now_ms() - t0, 10u * 2800);
}

TEST_F(Wk2x01, BindingEndsWhenTheSticksMove)
{
    const struct {
        Protocols protocol;
        u8 bind_byte0;
    } cases[] = {{PROTOCOL_WK2601, 0xB9}, {PROTOCOL_WK2801, 0xC5}, {PROTOCOL_WK2401, 0xA5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(ProtocolNames[c.protocol]);
        sim::clear_frames(CYRF6936);
        for (int i = 1; i <= 4; i++)
            tp::set_raw_input(i, 0);  // sticks back where binding starts
        Model.protocol = c.protocol;
        Model.fixed_id = 0;
        WK2x01_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(1));
        EXPECT_EQ(frames()[0].payload[0], c.bind_byte0);
        // One bind packet goes out before the move, so frame 0 proves that binding had started.
        move_sticks();
        ASSERT_TRUE(run_frames(3));
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        EXPECT_EQ(frames()[1].payload[0], c.bind_byte0);  // the packet that saw the move
        EXPECT_NE(frames()[2].payload[0], c.bind_byte0);
        CLOCK_StopTimer();
    }
}

TEST_F(Wk2x01, AnswersTheFramework)
{
    const struct {
        Protocols protocol;
        // Decides the autobind answer for WK2801, which stops binding at start once an id is
        // fixed; WK2601 and WK2401 still bind.
        u32 fixed;
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCOL_WK2801, 0, PROTOCMD_NUMCHAN, 8},         {PROTOCOL_WK2601, 0, PROTOCMD_NUMCHAN, 7},
        {PROTOCOL_WK2401, 0, PROTOCMD_NUMCHAN, 4},         {PROTOCOL_WK2801, 0, PROTOCMD_DEFAULT_NUMCHAN, 8},
        {PROTOCOL_WK2601, 0, PROTOCMD_DEFAULT_NUMCHAN, 6}, {PROTOCOL_WK2401, 0, PROTOCMD_DEFAULT_NUMCHAN, 4},
        {PROTOCOL_WK2801, 0, PROTOCMD_CHECK_AUTOBIND, 1},  {PROTOCOL_WK2801, 5, PROTOCMD_CHECK_AUTOBIND, 0},
        {PROTOCOL_WK2601, 5, PROTOCMD_CHECK_AUTOBIND, 1},  {PROTOCOL_WK2401, 5, PROTOCMD_CHECK_AUTOBIND, 1},
        {PROTOCOL_WK2801, 5, PROTOCMD_CURRENT_ID, 0},      {PROTOCOL_WK2601, 0, PROTOCMD_TELEMETRYSTATE, -1},
        {PROTOCOL_WK2801, 0, PROTOCMD_GETOPTIONS, 0},      {PROTOCOL_WK2401, 0, PROTOCMD_GETOPTIONS, 0},
        {PROTOCOL_WK2801, 0, PROTOCMD_RESET, 0},
    };
    for (const auto &c : cases) {
        Model.protocol = c.protocol;
        Model.fixed_id = c.fixed;
        EXPECT_EQ((intptr_t)WK2x01_Cmds(c.cmd), c.expect) << ProtocolNames[c.protocol] << " command " << (int)c.cmd;
    }
    Model.protocol = PROTOCOL_WK2601;
    ProtoOption parsed[4];
    // Only WK2601 has options; the loop above expects 0 from the other two. The spare slot in
    // parsed leaves room for a fourth option to show in the count.
    ASSERT_EQ(PROTOCOL_ParseOptions((const char **)WK2x01_Cmds(PROTOCMD_GETOPTIONS), parsed, 4), 3);
    EXPECT_STREQ(parsed[0].name, "Chan mode");
    EXPECT_STREQ(parsed[0].values[2], "6+1");
    EXPECT_STREQ(parsed[1].name, "COL Inv");
    EXPECT_STREQ(parsed[1].values[1], "Inverted");
    EXPECT_STREQ(parsed[2].name, "COL Limit");
    EXPECT_TRUE(parsed[2].numeric);
    EXPECT_EQ(parsed[2].min, -100);

    // A bind request restarts the protocols that bind at every start.
    Model.fixed_id = 0;
    WK2x01_Cmds(PROTOCMD_INIT);
    PROTOCOL_SetBindState(0);
    ASSERT_TRUE(run_frames(3));
    WK2x01_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 8344u);
    const size_t n = frames().size();
    ASSERT_TRUE(run_frames(n + 1));
    EXPECT_EQ(frames()[n].payload[0], 0xB9);
}

}  // namespace
