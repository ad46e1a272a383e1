// Flysky and Joysway over the A7105 simulator: ids and hopping tables for several ids and
// options, channel packing and the toy-model extensions, how long binding lasts and how
// it ends, the Joysway beacon and channel walk, and the framework answers of both.
#include <algorithm>

#include "a7105_fixture.h"

namespace {

// Flysky sends its data frames on this address too and puts its own id in the payload. Joysway
// uses it only for the beacon pair.
constexpr u32 BIND_ID = 0x5475C52A;

// The Flysky table derivation, written out independently of the firmware.
std::vector<u8> reference_hops(u32 id, bool cx20)
{
    // Three fields of the id choose the table: bits 1 to 3 the row, bits 4 to 7 the offset taken
    // off each channel, bit 0 the direction.
    static const u8 rows[8][4] = {
        {0x12, 0x34, 0x56, 0x78}, {0x18, 0x27, 0x36, 0x45}, {0x41, 0x82, 0x36, 0x57}, {0x84, 0x13, 0x65, 0x72},
        {0x87, 0x64, 0x15, 0x32}, {0x76, 0x84, 0x13, 0x52}, {0x71, 0x62, 0x84, 0x35}, {0x71, 0x86, 0x43, 0x52},
    };
    const int o = (int)((id >> 4) & 0x0F);
    std::vector<u8> out(16);
    for (int i = 0; i < 16; i++) {
        const u8 c = rows[(id >> 1) & 7][i / 4];
        // Each table byte gives four channels: its high digit times ten, the same plus 80, then
        // likewise its low digit. 0x12 gives 10, 90, 20, 100 before the offset.
        int t = ((i % 4) < 2 ? c >> 4 : c & 0x0F) * 10 + (i % 2 ? 80 : 0);
        if (cx20 && t == 10)
            t = 65;
        // The offset never exceeds 9 here, because an id with 0xA0 or more in that nibble is
        // lowered by 0x70 first. The last value, 41, is thus for offset 9 alone.
        if (cx20 && t == 160)
            t = o <= 3 ? 55 : o <= 8 ? 45 : 41;
        // An odd id fills the table from the end: its first computed channel lands in entry 15.
        out[(id & 1) ? 15 - i : i] = (u8)(t - o);
    }
    return out;
}

std::vector<u8> le32(u32 v) { return {(u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)}; }
u16 word(const std::vector<u8> &p, int i) { return (u16)(p[i] | (p[i + 1] << 8)); }

class Flysky : public A7105ProtocolTest {
protected:
    void SetUp() override
    {
        A7105ProtocolTest::SetUp();
        Model.protocol = PROTOCOL_FLYSKY;
    }
};

TEST_F(Flysky, IdsAndHoppingTables)
{
    // 0x123456AB ends in 0xAB, and 0xAB - 0x70 = 0x3B. For 0x00BEEF96 the row is 3 and the offset
    // 9, so ext 4 turns entry 1 from 151 into 41 - 9 = 32 and entry 4 from 1 into 65 - 9 = 56.
    const struct {
        u32 fixed_id;
        s16 ext;
        u32 id;
    } cases[] = {
        {0x123456AB, 0, 0x1234563B},  // (id AND 0xF0) >= 0xA0 loses 0x70
        {0x00000001, 0, 0x00000001},  // odd: the table runs backwards
        {0x00BEEF96, 0, 0x00BEEF96},
        {0x00BEEF96, 4, 0x00BEEF96},  // CX20 replaces two channels
        {0x00000010, 4, 0x00000010},
        {0x0000004E, 4, 0x0000004E},
        {0x00000030, 4, 0x00000030},  // CX20 offsets 3 and 8: the last of their ranges
        {0x00000080, 4, 0x00000080},
        {0x000000F2, 0, 0x00000082},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fixed_id << " ext " << c.ext);
        sim::clear_frames(A7105);
        Model.fixed_id = c.fixed_id;
        Model.proto_opts[0] = c.ext;
        FLYSKY_Cmds(PROTOCMD_INIT);  // a fixed id starts without binding
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_CURRENT_ID), c.id);
        const std::vector<u8> hops = reference_hops(c.id, c.ext == 4);
        // Seventeen frames cover the 16 entries and the step back to the first.
        ASSERT_TRUE(run_frames(17));
        for (int i = 0; i < 17; i++) {
            SCOPED_TRACE(i);
            const sim::Frame &f = frames()[i];
            EXPECT_EQ(f.channel, hops[i % 16]);
            EXPECT_EQ(f.payload[0], 0x55);
            EXPECT_EQ(std::vector<u8>(f.payload.begin() + 1, f.payload.begin() + 5), le32(c.id));
            EXPECT_EQ(f.address, id_of(BIND_ID));
            EXPECT_EQ(f.payload.size(), 21u);
        }
        // The CX20 chip set-up differs in three registers.
        EXPECT_EQ(sim::reg(A7105, A7105_0E_DATA_RATE), c.ext == 4 ? 0x01 : 0x00);
        EXPECT_EQ(sim::reg(A7105, A7105_1F_CODE_I), c.ext == 4 ? 0x1F : 0x0F);
        EXPECT_EQ(sim::reg(A7105, A7105_20_CODE_II), c.ext == 4 ? 0x1E : 0x13);
    }
    // Without a fixed id the id comes from the model and transmitter records.
    Model.fixed_id = 0;
    Model.proto_opts[0] = 0;
    u32 id = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % 999999;
    // The limit on the second-lowest hex digit applies to a checksum id just as to a fixed one.
    if ((id & 0xF0) >= 0xA0)
        id -= 0x70;
    FLYSKY_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_CURRENT_ID), id);
}

TEST_F(Flysky, ChannelsArePackedUpToOnePastTheModelCount)
{
    Model.fixed_id = 0x1000;
    // The scale is 1497 + value * 497 / 10000: 5000 gives 1745 and 2500 gives 1621, fractions
    // dropped. -40000 would fall below zero and is sent as 0. One slot more than the model count
    // is carried, up to eight.
    struct Case {
        u8 num_channels;
        s32 value;
        u16 sent;
        int carried;  // slots that carry the value
    } cases[] = {
        {8, 10000, 1994, 8}, {8, -10000, 1000, 8}, {8, 0, 1497, 8}, {4, 5000, 1745, 5},
        {0, 10000, 1994, 1}, {12, -40000, 0, 8}, {200, 2500, 1621, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.num_channels << " " << c.value);
        sim::clear_frames(A7105);
        Model.num_channels = c.num_channels;
        for (auto &v : Channels)
            v = c.value;
        FLYSKY_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(1));
        const auto &p = frames()[0].payload;
        // Slots are two bytes each from byte 5 on; those beyond the carried ones must be zero, not
        // centred.
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(word(p, 5 + 2 * i), i < c.carried ? c.sent : 0) << "slot " << i + 1;
    }
    Channels[0] = 10000;
    Channels[1] = -10000;
    Model.num_channels = 8;
    sim::clear_frames(A7105);
    FLYSKY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    // Low byte first: 1994 is 0x07CA and 1000 is 0x03E8.
    EXPECT_EQ(std::vector<u8>(frames()[0].payload.begin() + 5, frames()[0].payload.begin() + 9),
              (std::vector<u8>{0xCA, 0x07, 0xE8, 0x03}));
}

TEST_F(Flysky, ToyModelExtensions)
{
    Model.fixed_id = 0x1000;
    Model.num_channels = 12;
    // Extras share bytes with the channels. Slot i has its high byte at 6 + 2 * i, and -100 % is
    // 1000 = 0x03E8, so the 0x03 in many expected bytes is the channel itself with flags added
    // above it.
    struct Case {
        s16 ext;
        std::vector<int> on;  // zero-based channels above 0, the others at -100 %
        std::vector<std::pair<int, u8>> bytes;
    } cases[] = {
        {1, {}, {{10, 0x03}, {12, 0x03}}},
        {1, {4, 5, 6, 7}, {{10, 0x03 | 0x40 | 0x80}, {12, 0x03 | 0x20 | 0x10}}},
        {2, {}, {{13, 0x03}, {14, 0x00}, {15, 0x10}, {16, 0x10}, {17, 0xAA}, {18, 0xAA}, {19, 0x60}, {20, 0x02}}},
        {2, {4, 5, 6, 7, 8, 9, 10, 11}, {{13, 0x83}, {14, 0xFF}}},
        {3, {4, 5}, {{12, 0x20 | 0x03}, {13, 0}, {14, 0xC0}, {15, 0x27}, {16, 0x03}, {19, 0}, {20, 0}}},
        {4, {}, {{7, 0xD0}, {8, 0x07}, {19, 0}}},  // channel 2 reversed: 3000 - 1000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "ext " << c.ext << " on " << c.on.size());
        sim::clear_frames(A7105);
        // All channels are set afresh in each case, or switches left on by the case before would
        // add flags.
        for (auto &v : Channels)
            v = -10000;
        for (int k : c.on)
            Channels[k] = 10000;
        Model.proto_opts[0] = c.ext;
        FLYSKY_Cmds(PROTOCMD_INIT);
        // Twelve packets are enough to take the ten-step V912 sequence past its wrap.
        ASSERT_TRUE(run_frames(12));
        const auto &p = frames()[0].payload;
        for (const auto &b : c.bytes)
            EXPECT_EQ(p[b.first], b.second) << "byte " << b.first;
        if (c.ext == 3) {
            // The V912 sequence runs 1..9, 0, 1 ... from the first packet.
            const u8 seq[10] = {20, 49, 64, 73, 73, 73, 73, 73, 73, 73};
            for (int i = 0; i < 12; i++) {
                // Packet 0 is step 1 and expects 49. Packet 9 is step 0, the only one that expects
                // 20 and sets byte 18 to 0x02.
                const int k = (i + 1) % 10;
                EXPECT_EQ(frames()[i].payload[17], seq[k]) << i;
                EXPECT_EQ(frames()[i].payload[18], k == 0 ? 0x02 : 0x00) << i;
            }
        }
        // A packet count sits in the high nibble above a constant 0x0A: packet 3 has 0x3A and
        // packet 11 has 0xBA.
        if (c.ext == 4) {
            for (int i = 0; i < 12; i++)
                EXPECT_EQ(frames()[i].payload[20], (u8)((i << 4) | 0x0A)) << i;
        }
    }
    // V6x6's extra switches need the channels to exist in the model.
    Model.num_channels = 8;
    Model.proto_opts[0] = 2;
    for (int k = 4; k < 12; k++)
        Channels[k] = 10000;
    sim::clear_frames(A7105);
    FLYSKY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    // With all eight switches on but only eight channels in the model, byte 13 lacks 0x80 and byte
    // 14 lacks 0x2E of the 0xFF seen with twelve.
    EXPECT_EQ(frames()[0].payload[13], 0x03);
    EXPECT_EQ(frames()[0].payload[14], 0xD1);
    // Channels 9 to 12 count one by one as the model has them.
    for (int k = 4; k < 8; k++)
        Channels[k] = -10000;
    // Channels 9 to 12 are still high from the loop above. Channel 9 adds 0x80 in byte 13 and 0x20
    // in byte 14; channels 10, 11 and 12 add 0x08, 0x04 and 0x02 to byte 14.
    const struct {
        u8 num_channels;
        u8 b13, b14;
    } counts[] = {{9, 0x83, 0x20}, {10, 0x83, 0x28}, {11, 0x83, 0x2C}, {12, 0x83, 0x2E}};
    for (const auto &c : counts) {
        SCOPED_TRACE((int)c.num_channels);
        Model.num_channels = c.num_channels;
        sim::clear_frames(A7105);
        FLYSKY_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(1));
        EXPECT_EQ(frames()[0].payload[13], c.b13);
        EXPECT_EQ(frames()[0].payload[14], c.b14);
    }
}

TEST_F(Flysky, BindingLastsAsLongAsTheDialogSays)
{
    // The time is taken before the start so that the measured span includes all of binding.
    const u32 start = tp::now_ms();
    FLYSKY_Cmds(PROTOCMD_INIT);  // no fixed id: binds
    const u32 shown = PROTOCOL_Binding();
    // 2500 packets 1510 apart make 3775 after the division, which the dialog text shows as 3 whole
    // seconds.
    EXPECT_EQ(shown, 2500u * 1510 / 1000);
    char text[80];
    Model.name[0] = 0;
    PROTOCOL_BindingText(text, sizeof(text));
    EXPECT_STREQ(text, "Binding ...\nPress ENT to stop\n3 seconds left");
    ASSERT_TRUE(run_until([] { return PROTOCOL_Binding() == 0; }, 10000));
    EXPECT_GE(tp::now_ms() - start, shown);
    // Bind packets on channel 1 up to the end of binding, data from then on.
    ASSERT_TRUE(run_frames(frames().size() + 2));
    size_t bind_packets = 0;
    // The first payload byte tells the kinds apart: 0xAA for bind, 0x55 for data. The loop counts
    // the unbroken run at the start, and the check after it rules out a bind packet later on.
    while (bind_packets < frames().size() && frames()[bind_packets].payload[0] == 0xAA) {
        EXPECT_EQ(frames()[bind_packets].channel, 1);
        bind_packets++;
    }
    EXPECT_GT(bind_packets, 0u);
    for (size_t i = bind_packets; i < frames().size(); i++)
        EXPECT_EQ(frames()[i].payload[0], 0x55) << i;

    // Ended from the dialog: the next packet is data.
    Model.fixed_id = 0x1000;
    sim::clear_frames(A7105);
    FLYSKY_Cmds(PROTOCMD_BIND);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    ASSERT_TRUE(run_frames(1));
    EXPECT_EQ(frames()[0].payload[0], 0xAA);
    // Clearing the bind state is all it takes; no new start command is given before the data
    // packet.
    PROTOCOL_SetBindState(0);
    ASSERT_TRUE(run_frames(2));
    EXPECT_EQ(frames()[1].payload[0], 0x55);
}

TEST_F(Flysky, PowerChangeReachesTheChipAtTheNextDataPacket)
{
    Model.fixed_id = 0x1000;
    FLYSKY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(2));
    EXPECT_EQ(frames()[1].power, 0x0D);  // 10 mW
    Model.tx_power = TXPOWER_150mW;
    // The change comes after frame 1 and only frame 3 is checked, so the test does not pin down
    // what frame 2 carries.
    ASSERT_TRUE(run_frames(4));
    EXPECT_EQ(frames()[3].power, 0x1F);
}

TEST_F(Flysky, AnswersTheFramework)
{
    // Automatic binding depends on the fixed id: wanted without one, not wanted with 5.
    const struct {
        ProtoCmds cmd;
        u32 fixed;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 0, 12},       {PROTOCMD_DEFAULT_NUMCHAN, 0, 8},
        {PROTOCMD_CHECK_AUTOBIND, 0, 1}, {PROTOCMD_CHECK_AUTOBIND, 5, 0},
        {PROTOCMD_TELEMETRYSTATE, 0, PROTO_TELEM_UNSUPPORTED}, {PROTOCMD_RESET, 0, 1},
    };
    for (const auto &c : cases) {
        Model.fixed_id = c.fixed;
        EXPECT_EQ((intptr_t)FLYSKY_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    }
    ProtoOption parsed[4];
    // One option is expected, with five values; the last index, 4, is the ext value that selects
    // the CX20 behaviour in the tests above.
    ASSERT_EQ(PROTOCOL_ParseOptions((const char **)FLYSKY_Cmds(PROTOCMD_GETOPTIONS), parsed, 4), 1);
    EXPECT_STREQ(parsed[0].name, "WLToys ext.");
    EXPECT_EQ(parsed[0].count, 5);
    EXPECT_STREQ(parsed[0].values[4], "CX20");
    Model.fixed_id = 9;
    FLYSKY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_DEINIT), 1u);
    // The count is taken after DEINIT, so any callback still running would add frames during the
    // wait.
    const size_t sent = frames().size();
    tp::advance_ms(100000);
    EXPECT_EQ(frames().size(), sent);
}

// Joysway

u32 joysway_id(u32 fixed_id)
{
    // Without a fixed id no byte of it is mixed in, and the result is the same constant for every
    // transmitter. A fixed id enters lowest byte first, and four rounds with zero follow in both
    // cases.
    u32 s = ID_SEED_A;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    // The shift leaves 24 bits of the state, so the top byte of the id is always 0xF8.
    return (s >> 8) | 0xF8000000;
}

class Joysway : public A7105ProtocolTest {
protected:
    void SetUp() override
    {
        A7105ProtocolTest::SetUp();
        Model.protocol = PROTOCOL_JOYSWAY;
        Model.num_channels = 4;
    }
};

TEST_F(Joysway, PacketsCarryTheIdAndFourChannels)
{
    // The scale is 102 + value * 102 / 10000: 5000 gives 153 and -5000 gives 51. 30000 would give
    // 408 and is held at 255, -30000 is held at 0.
    struct Case {
        u8 num_channels;
        s32 value;
        u8 sent;
        int carried;
    } cases[] = {
        {4, -10000, 0, 4}, {4, 10000, 204, 4}, {4, 0, 102, 4}, {4, -30000, 0, 4},
        {4, 30000, 255, 4}, {2, 5000, 153, 2}, {0, 10000, 204, 0}, {250, -5000, 51, 4},
    };
    for (u32 fixed : {0u, 0xABCDEFu}) {
        const u32 id = joysway_id(fixed);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << fixed << " " << (int)c.num_channels << " " << c.value);
            sim::clear_frames(A7105);
            Model.fixed_id = fixed;
            Model.num_channels = c.num_channels;
            for (auto &v : Channels)
                v = c.value;
            JOYSWAY_Cmds(PROTOCMD_INIT);
            // Two packets are needed because the first differs from the next in its first byte and
            // in byte 14.
            ASSERT_TRUE(run_frames(2));
            for (int k = 0; k < 2; k++) {
                const auto &p = frames()[k].payload;
                ASSERT_EQ(p.size(), 16u);
                EXPECT_EQ(p[0], k == 0 ? 0xDD : 0xFF);
                EXPECT_EQ(std::vector<u8>(p.begin() + 1, p.begin() + 5), id_of(id));
                const int pos[4] = {6, 7, 10, 11};
                // A channel the model lacks is sent as 100, not as the 102 of a centred one, so
                // the two can be told apart. Bytes 8, 9, 12 and 13 hold 100 whatever the model
                // has.
                for (int i = 0; i < 4; i++)
                    EXPECT_EQ(p[pos[i]], i < c.carried ? c.sent : 100) << i;
                for (int i : {8, 9, 12, 13})
                    EXPECT_EQ(p[i], 100);
                EXPECT_EQ(p[14], k == 0 ? 0x30 : 0xAA);
                // The last byte is the sum of the fifteen before it and has to be computed after
                // they are all filled in.
                EXPECT_EQ(p[15], sum8(p, 15));
            }
        }
    }
}

TEST_F(Joysway, IdDoesNotDependOnTheTransmitterWithoutAFixedId)
{
    std::vector<std::vector<u8>> seen;
    for (u32 txid : {0u, 0x1234u, 0xFFFFFFu}) {
        // Each pass varies both the transmitter id and the model record, so an id drawn from
        // either would differ between passes.
        sim::clear_frames(A7105);
        Transmitter.txid = txid;
        Model.name[0] = (char)('A' + seen.size());  // another model record too
        JOYSWAY_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(1));
        seen.push_back(std::vector<u8>(frames()[0].payload.begin() + 1, frames()[0].payload.begin() + 5));
    }
    EXPECT_EQ(seen[0], id_of(joysway_id(0)));
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
}

TEST_F(Joysway, ChannelWalkAndBindBeacon)
{
    Model.fixed_id = 77;
    const u32 id = joysway_id(77);
    JOYSWAY_Cmds(PROTOCMD_BIND);
    // The chip set-up leaves the link id on the chip.
    EXPECT_EQ(sim::reg_bytes(A7105, A7105_06_ID_DATA), id_of(id));
    // 520 frames take in two beacons, at 254 and 508, and several packets after the second.
    ASSERT_TRUE(run_frames(520));
    // The even packets walk 0x30..0x44; the odd ones stay on 0x30.
    const u8 first[] = {0x30, 0x30, 0x30, 0x30, 0x32, 0x30, 0x33};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(frames()[i].channel, first[i]) << i;
    for (size_t i = 0; i < 520; i++) {
        SCOPED_TRACE(i);
        const sim::Frame &f = frames()[i];
        // Frame 253 has k = 253, frame 254 has k = 0, frame 507 has k = 253 and frame 508 has k =
        // 0. The period is even, so odd k is also odd i.
        const size_t k = i < 254 ? i : (i - 254) % 254;  // packet counter, restarting at the beacon
        if (i == 254 || i == 508) {
            EXPECT_EQ(f.channel, 0x0A);
            EXPECT_EQ(f.payload[0], 0xDD);
        } else if (k % 2) {
            EXPECT_EQ(f.channel, 0x30);
        } else {
            EXPECT_GE(f.channel, 0x30);
            EXPECT_LE(f.channel, 0x44);
        }
        // The beacon pair goes out on the bind id.
        const bool beacon = i >= 254 && (k == 0 || k == 1);
        EXPECT_EQ(f.address, id_of(beacon ? BIND_ID : id));
        EXPECT_EQ(f.payload[0], k == 0 ? 0xDD : 0xFF);
    }
}

TEST_F(Joysway, AnswersTheFramework)
{
    // Automatic binding is answered with 1 although a fixed id is set, unlike Flysky.
    Model.fixed_id = 31;
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 4},       {PROTOCMD_DEFAULT_NUMCHAN, 4}, {PROTOCMD_CHECK_AUTOBIND, 1},
        {PROTOCMD_CURRENT_ID, 31},   {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED},
        {PROTOCMD_GETOPTIONS, 0},    {PROTOCMD_RESET, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)JOYSWAY_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    // The protocol is started again after the table, so that DEINIT has a running transmission to
    // stop.
    JOYSWAY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t sent = frames().size();
    tp::advance_ms(100000);
    EXPECT_EQ(frames().size(), sent);
}

}  // namespace
