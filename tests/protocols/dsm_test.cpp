// DSM2 and DSMX over the CYRF6936 simulator: bind packet, channel words for each channel
// count, DSMX hopping rules, codes and seeds per channel, frame timing, failsafe until the
// sticks move, and every telemetry packet type including hostile frames.
#include <algorithm>
#include <set>
#include <string>

#include "devo_cyrf_fixture.h"
#include "protocol/common/hop.h"

namespace {

// The module's transmitter id is 4B 1E A5 62 D9 35.
constexpr u16 CRC = 0xB4E1;
// The upper half, B4E1, is the same value as CRC. Bind packets begin with these four bytes sent
// twice. Data packets carry just the last two, as 5A 9D for DSM2 and inverted back to A5 62 for
// DSMX.
constexpr u32 DSMX_ID = 0xB4E15A9D;  // NOT of its first four bytes

// Turns pairs of hex digits into bytes, so "B4E1" gives B4 and E1. A last digit without a partner
// is dropped, and a pair such as "GG" makes std::stoi throw.
std::vector<u8> hex(const char *s)
{
    std::vector<u8> out;
    for (; s[0] && s[1]; s += 2)
        out.push_back((u8)std::stoi(std::string(s, 2), nullptr, 16));
    return out;
}

// Columns 0 (SOP code, sop_col 0), 7 and 8 (data code, data_col 7) of the PN code rows.
const char *const sop_col0[5] = {"03BC6E8AEFBDFEF8", "83F7A82D7A4464D3", "405632D90FD95D97",
                                 "C0908FBB7C8E2B8E", "E1D631265FBD4093"};
const char *const data_col7[5] = {"40BA97D5864FCCD1", "62F52BAAFC33BFAF", "9E08D1AE595EE8F0",
                                  "35D1FC9723D4C988", "5F303B569645F4A1"};
// Entries 1 to 4 repeat sop_col0 entries 2, 3, 4 and 0, so a change to one of those codes has to
// be made in both tables.
const char *const data_col8[5] = {"D7A154B15E89AE86", "405632D90FD95D97", "C0908FBB7C8E2B8E",
                                  "E1D631265FBD4093", "03BC6E8AEFBDFEF8"};

// The DSMX channel derivation, written out independently of the firmware.
std::vector<u8> reference_dsmx(u32 id)
{
    std::vector<u8> out;
    int band[3] = {};
    u32 t = id;
    while (out.size() < 23) {
        // The unsigned product wraps at 32 bits, and the sequence depends on that. A rejected draw
        // still advances t, so loosening one of the checks below would also shift the channels
        // that follow.
        t = t * 0x0019660D + 0x3C6EF35F;
        // The remainder is 0 to 72, so the candidates are channels 3 to 75.
        const u8 c = (u8)(((t >> 8) % 73) + 3);
        // A channel is kept when its lowest bit differs from that of the id: DSMX_ID is odd, so
        // its list holds even channels. Repeats are skipped.
        if (((id ^ c) & 1) == 0 || std::find(out.begin(), out.end(), c) != out.end())
            continue;
        const int b = c <= 27 ? 0 : c <= 51 ? 1 : 2;
        // The bands 3-27, 28-51 and 52-75 take at most 8, 7 and 8 channels. That adds up to 23, so
        // the loop ends exactly when the three bands are full.
        if (band[b] >= (b == 1 ? 7 : 8))
            continue;
        band[b]++;
        out.push_back(c);
    }
    return out;
}

// Prepares the model as DSMX with seven channels. Tests that need another protocol, channel count
// or option set it before they send PROTOCMD_INIT or PROTOCMD_BIND, because the command starts the
// link from the model.
class DsmTest : public CyrfProtocolTest {
protected:
    void SetUp() override
    {
        CyrfProtocolTest::SetUp();
        Model.protocol = PROTOCOL_DSMX;
        Model.num_channels = 7;
    }
    // Joins payload bytes 2 to 15 into seven words, high byte first, and leaves out the two id
    // bytes in front. Bytes 0C 00 at positions 2 and 3 become 0x0C00 in word 0.
    static std::vector<u16> words(const sim::Frame &f)
    {
        std::vector<u16> w;
        for (int i = 0; i < 7; i++)
            w.push_back((u16)((f.payload[2 + 2 * i] << 8) | f.payload[3 + 2 * i]));
        return w;
    }
    static bool receive_window_done() { return transmitting(); }
};

// The bind packet holds two running sums. Bytes 0-7 add up to 1304, and with the start value 368
// that gives 1672, or 0x0688, in bytes 8-9. Adding bytes 8-13 gives the last word: for DSMX with
// seven channels 6 + 136 + 1 + 7 + 162 = 312, and 1672 + 312 = 1984, or 0x07C0. A change to the
// channel count or the type byte therefore changes the end of the packet too.
TEST_F(DsmTest, BindPacketByteByByte)
{
    struct Case {
        int protocol;
        u8 model_channels;
        s16 telemetry;
        std::vector<u8> expected;
    } cases[] = {
        {PROTOCOL_DSMX, 7, 0, hex("B4E15A9DB4E15A9D06880107A20007C0")},
        {PROTOCOL_DSMX, 7, 1, hex("B4E15A9DB4E15A9D06880107B20007D0")},
        {PROTOCOL_DSM2, 7, 0, hex("B4E15A9DB4E15A9D068801070100071F")},
        {PROTOCOL_DSM2, 12, 0, hex("B4E15A9DB4E15A9D0688010C02000725")},
        {PROTOCOL_DSMX, 4, 0, hex("B4E15A9DB4E15A9D06880106A20007BF")},  // at least six
        {PROTOCOL_DSMX, 14, 0, hex("B4E15A9DB4E15A9D0688010CB20007D5")},  // at most twelve
    };
    for (const Case &c : cases) {
        // Protocol and channel count share one number in the trace. The two seven-channel DSMX
        // cases get the same number and differ in telemetry.
        SCOPED_TRACE(c.protocol * 100 + c.model_channels);
        sim::clear_frames(CYRF6936);
        Model.protocol = (Protocols)c.protocol;
        Model.num_channels = c.model_channels;
        Model.proto_opts[0] = c.telemetry;
        DSM2_Cmds(PROTOCMD_BIND);
        ASSERT_TRUE(run_frames(1));
        const sim::Frame &f = frames()[0];
        EXPECT_EQ(f.payload, c.expected);
        // Bind packets go out on channel 13 with the row 0 data code for both protocols, unlike
        // data packets, whose code row follows from the channel.
        EXPECT_EQ(f.channel, 0x0D);
        EXPECT_EQ(std::vector<u8>(f.data_code.begin(), f.data_code.begin() + 8), hex(data_col8[0]));
    }
}

// A word is the channel index above its value: 11 value bits for DSMX, 10 for DSM2. 0x2C00 is
// index 5 with 1024, the DSMX centre; 0x1600 is index 5 with 512, the DSM2 centre. Full travel is
// 682 or 341 steps, so DSM2 at -10000 sends 512 - 341 = 171, and index 1 gives 0x04AB. Values past
// the range are held at 0 and 1023. 0xFFFF marks an unused word, and bit 15 of the first word
// marks the second packet of a frame.
TEST_F(DsmTest, ChannelWordsForEachChannelCount)
{
    struct Case {
        const char *name;
        int protocol;
        u8 model_channels;
        // In the eight-channel high speed case, indices 1, 5, 2 and 3 appear in both packets and
        // so go out twice per frame, while 4 and 6 share the first packet and 0 and 7 the second.
        s16 highspeed;
        std::vector<std::pair<int, s32>> values;
        std::vector<u16> a;
        std::vector<u16> b;  // empty: one packet per frame
    } cases[] = {
        {"DSMX centre", PROTOCOL_DSMX, 7, 0, {},
         {0x0C00, 0x2C00, 0x1400, 0x1C00, 0x0400, 0x2400, 0x3400}, {}},
        {"DSM2 centre", PROTOCOL_DSM2, 7, 0, {},
         {0x0600, 0x1600, 0x0A00, 0x0E00, 0x0200, 0x1200, 0x1A00}, {}},
        {"DSM2 ends and beyond", PROTOCOL_DSM2, 7, 0, {{1, -10000}, {5, 10000}, {2, 20000}, {3, -20000}},
         {0x04AB, 0x1755, 0x0BFF, 0x0C00, 0x0200, 0x1200, 0x1A00}, {}},
        {"DSMX ends", PROTOCOL_DSMX, 7, 0, {{1, -10000}, {5, 10000}},
         {0x0956, 0x2EAA, 0x1400, 0x1C00, 0x0400, 0x2400, 0x3400}, {}},
        {"DSMX 9 channels", PROTOCOL_DSMX, 9, 0, {},
         {0x0C00, 0x2C00, 0x1400, 0x2400, 0x3400, 0xFFFF, 0xFFFF},
         {0x8400, 0x3C00, 0x1C00, 0x4400, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"DSMX 8 high speed", PROTOCOL_DSMX, 8, 1, {},
         {0x0C00, 0x2C00, 0x1400, 0x1C00, 0x2400, 0x3400, 0xFFFF},
         {0x8C00, 0x2C00, 0x1400, 0x1C00, 0x0400, 0x3C00, 0xFFFF}},
        {"DSMX 11 high speed uses the 12 map", PROTOCOL_DSMX, 11, 1, {},
         {0x0C00, 0x2C00, 0x1400, 0x2400, 0x3400, 0x5400, 0xFFFF},
         {0x8400, 0x3C00, 0x1C00, 0x4400, 0x4C00, 0xFFFF, 0xFFFF}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::clear_frames(CYRF6936);
        // The previous case may have left values in Channels, and each case lists just the
        // channels that are off centre.
        for (auto &ch : Channels)
            ch = 0;
        for (const auto &[ch, v] : c.values)
            Channels[ch] = v;
        Model.protocol = (Protocols)c.protocol;
        Model.num_channels = c.model_channels;
        Model.proto_opts[2] = c.highspeed;
        DSM2_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(4));
        // DSMX sends the module's own id bytes A5 62, DSM2 their inverse 5A 9D.
        const u8 id0 = c.protocol == PROTOCOL_DSMX ? 0xA5 : 0x5A;
        const u8 id1 = c.protocol == PROTOCOL_DSMX ? 0x62 : 0x9D;
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(frames()[i].payload[0], id0);
            EXPECT_EQ(frames()[i].payload[1], id1);
        }
        EXPECT_EQ(words(frames()[0]), c.a);
        EXPECT_EQ(frames()[1].payload, frames()[0].payload);  // each packet twice
        // With one packet per frame, transmission 2 already opens the next frame and repeats the
        // words of a. With two packets it is the first copy of the second one.
        EXPECT_EQ(words(frames()[2]), c.b.empty() ? c.a : c.b);
    }
}

// Checks HOP_DsmxChannels against the band, parity and distinctness rules one by one, then against
// reference_dsmx, which also fixes the order. The separate rules show which property broke when
// the final comparison would just say that the lists differ.
TEST_F(DsmTest, DsmxChannelListsKeepBandParityAndDistinctness)
{
    const u32 edge_ids[] = {0, 0xFFFFFFFF, 1, DSMX_ID};
    u32 seed = 0x12345678;
    for (int n = 0; n < 2000; n++) {
        // The first four rounds use the edge ids; after that a wrapping 32-bit generator with a
        // fixed seed supplies them, so a failing id comes up again on the next run.
        const u32 id = n < 4 ? edge_ids[n] : (seed = seed * 1103515245u + 12345u);
        SCOPED_TRACE(id);
        // The buffer has room for exactly the 23 channels the function must return.
        u8 ch[23];
        ASSERT_EQ(HOP_DsmxChannels(ch, id), 23u);
        std::set<u8> seen;
        int low = 0, mid = 0;
        for (u8 c : ch) {
            ASSERT_GE(c, 3);
            ASSERT_LE(c, 75);
            ASSERT_EQ((id ^ c) & 1, 1u);
            seen.insert(c);
            low += c <= 27;
            mid += c >= 28 && c <= 51;
        }
        // With 23 distinct channels, at most 8 low and at most 7 middle ones, at least 8 are left
        // for the upper band. The comparison with the reference below settles the exact split.
        ASSERT_EQ(seen.size(), 23u);
        ASSERT_LE(low, 8);
        ASSERT_LE(mid, 7);
        ASSERT_EQ(std::vector<u8>(ch, ch + 23), reference_dsmx(id));
    }
}

// Follows the hop list for 25 transmissions, two more than its length, so that the wrap is
// covered: transmission 23 is back on the first channel. As 23 is odd, that channel now has the
// other seed.
TEST_F(DsmTest, DsmxHopsWithCodesAndSeedsPerChannel)
{
    const std::vector<u8> expected = reference_dsmx(DSMX_ID);
    for (s16 orange = 0; orange < 2; orange++) {
        SCOPED_TRACE(orange);
        sim::clear_frames(CYRF6936);
        Model.num_channels = 12;
        Model.proto_opts[1] = orange;
        DSM2_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(25));
        for (size_t i = 0; i < 25; i++) {
            const sim::Frame &f = frames()[i];
            const u8 ch = expected[i % 23];
            // The code row follows from the channel: channel 3 uses row 1, channel 75 uses row 3,
            // since 73 % 5 is 3. DSM2 uses ch % 5 without the offset of 2.
            const int row = (ch - 2) % 5;
            ASSERT_EQ(f.channel, ch) << "transmission " << i;
            // The cast is needed because ~ works on an int here: without it the complement would
            // be a negative number instead of 0x4B1E.
            EXPECT_EQ(seed_of(f), i % 2 ? (u16)~CRC : CRC);
            EXPECT_EQ(f.address, hex(sop_col0[row]));
            std::vector<u8> code = hex(data_col7[row]);
            // With the OrangeRx option, row 3 has a different second half: the usual code moved
            // back by one byte, with 88 in front and the closing 93 gone. The other rows stay as
            // they are.
            const std::vector<u8> second = orange && row == 3 ? hex("88E1D631265FBD40") : hex(data_col8[row]);
            code.insert(code.end(), second.begin(), second.end());
            EXPECT_EQ(f.data_code, code);
        }
    }
}

// Ten channels, 10, 16 and so on up to 64, read 0 and the rest read 20, so both channels picked
// must come from these ten. Their remainders by 5 cover the five code rows twice. The start is
// repeated five times so that one lucky pick is not enough to pass.
TEST_F(DsmTest, Dsm2UsesTwoDistinctQuietChannels)
{
    Model.protocol = PROTOCOL_DSM2;
    std::set<u8> quiet;
    for (int c = 0; c < 80; c++)
        sim::set_rssi((u8)c, 20);
    for (int c = 10; c <= 64; c += 6) {
        sim::set_rssi((u8)c, 0);
        quiet.insert((u8)c);
    }
    for (int run = 0; run < 5; run++) {
        sim::clear_frames(CYRF6936);
        DSM2_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(6));
        const u8 a = frames()[0].channel, b = frames()[1].channel;
        EXPECT_NE(a, b);
        EXPECT_TRUE(quiet.count(a) && quiet.count(b)) << (int)a << " " << (int)b;
        for (size_t i = 0; i < 6; i++) {
            const u8 ch = frames()[i].channel;
            // The two channels take turns, so even transmissions use the first and odd ones the
            // second.
            EXPECT_EQ(ch, i % 2 ? b : a);
            EXPECT_EQ(frames()[i].address, hex(sop_col0[ch % 5]));
        }
    }
}

// Checks the time between transmissions. The second copy of a packet follows the first by 4010. A
// frame with two packets starts the second at 11000, which gives 11000 and 15010, and the next
// frame begins at 22000. The telemetry rows have the same offsets, so a receive window must fit
// into the gap and not lengthen the frame.
TEST_F(DsmTest, EveryFrameTakes22000Units)
{
    struct Case {
        u8 model_channels;
        s16 telemetry;
        std::vector<u32> offsets;  // transmissions after the first, within two frames
    } cases[] = {
        {7, 0, {4010, 22000, 26010}},
        {12, 0, {4010, 11000, 15010, 22000, 26010, 33000, 37010}},
        {7, 1, {4010, 22000, 26010}},
        {12, 1, {4010, 11000, 15010, 22000, 26010, 33000, 37010}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model_channels * 10 + c.telemetry);
        sim::clear_frames(CYRF6936);
        Model.num_channels = c.model_channels;
        Model.proto_opts[0] = c.telemetry;
        DSM2_Cmds(PROTOCMD_INIT);
        std::vector<u32> sent_at;
        run_until(
            [&] {
                // At most one time is stored per call, when the log has grown, so the time belongs
                // to the newest transmission as long as the condition is checked between two of
                // them.
                if (frames().size() > sent_at.size())
                    sent_at.push_back(tp::now_ms());
                // Stops one past the number of offsets, because the first transmission is the zero
                // point for the others.
                return sent_at.size() > c.offsets.size();
            },
            100000);
        ASSERT_EQ(sent_at.size(), c.offsets.size() + 1);
        for (size_t i = 0; i < c.offsets.size(); i++)
            EXPECT_EQ(sent_at[i + 1] - sent_at[0], c.offsets[i]) << "transmission " << i + 1;
        // The power level is set once per frame.
        EXPECT_EQ(sim::reg(CYRF6936, CYRF_03_TX_CFG), 0x28 | TXPOWER_10mW);
    }
}

// While binding lasts, enabled channels send their failsafe position and the others their live
// value; moving the sticks ends binding and brings back the live values. Channel 1 is word 4 in
// the seven-channel order, and its index 0 adds no bits, so the word is the bare value: 1024 - 341
// = 683.
TEST_F(DsmTest, BindingSendsFailsafePositionsUntilTheSticksMove)
{
    for (auto &ch : Channels)
        ch = 10000;
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -50;
    Model.limits[1].failsafe = -100;  // not enabled: the live value goes out
    DSM2_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(5));  // bind packet, then two frames
    for (size_t i = 1; i < 5; i++) {
        const std::vector<u16> w = words(frames()[i]);
        EXPECT_EQ(w[4], 683);                  // channel 1: 1024 - 50 % of 682
        EXPECT_EQ(w[0], (1 << 11) | 1706);     // channel 2: live +100 %
    }
    EXPECT_NE(PROTOCOL_Binding(), 0u);

    // Before this call binding has to be still active, which the check above makes sure of;
    // otherwise the change to live values would prove nothing.
    move_sticks();
    ASSERT_TRUE(run_frames(7));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(words(frames()[5])[4], 1706);
    EXPECT_EQ(words(frames()[6])[4], 1706);
}

TEST_F(DsmTest, CommandsAnswerTheFramework)
{
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 7u);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_DSM);
    Model.fixed_id = 4242;
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_CURRENT_ID), 4242u);
    // Option value 1 switches telemetry on here, while for DEVO 1 is "Off".
    Model.proto_opts[0] = 1;
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_ON);
    Model.proto_opts[0] = 0;
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_OFF);

    // The list is flat: a title, its choices, then a null, and a further null at index 16 ends it.
    // The place of a group is its index in proto_opts and the place of a choice is the value
    // stored there, so "HighSpeed" is proto_opts[2] and "On" is 1.
    const char *const *o = (const char *const *)DSM2_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(o, nullptr);
    const char *const expected[] = {"Telemetry", "Off", "On", nullptr, "OrangeRx", "No", "Yes", nullptr,
                                    "HighSpeed", "Off", "On", nullptr, "F.Log filter", "Off", "On", nullptr};
    for (size_t i = 0; i < 16; i++) {
        if (expected[i])
            EXPECT_STREQ(o[i], expected[i]) << i;
        else
            EXPECT_EQ(o[i], nullptr) << i;
    }
    EXPECT_EQ(o[16], nullptr);

    EXPECT_EQ((intptr_t)DSM2_Cmds(PROTOCMD_RESET), 1);
    // With the chip gone, the same kind of reset has to report -1 instead of 1.
    sim::set_present(CYRF6936, false);
    EXPECT_EQ((intptr_t)DSM2_Cmds(PROTOCMD_DEINIT), -1);
}

// Runs the DSM link with telemetry on and feeds it frames through receive(), after which the tests
// look at the Telemetry store and its update bits. The option is set before PROTOCMD_INIT, and the
// store is cleared afterwards so that start-up leaves nothing behind.
class DsmTelemetryTest : public DsmTest {
protected:
    void SetUp() override
    {
        DsmTest::SetUp();
        Model.proto_opts[0] = 1;  // telemetry on
        DSM2_Cmds(PROTOCMD_INIT);
        clear_telemetry();
        TELEMETRY_SetType(TELEM_DSM);
    }
    // A telemetry frame: type, then bytes 1.. as given, zero-filled to 16.
    static std::vector<u8> frame(u8 type, std::vector<u8> rest)
    {
        std::vector<u8> p(16, 0);
        p[0] = type;
        // rest[0] lands in byte 1, so sensor data starts at byte 2, which is why the tables below
        // begin with a 0. More than 15 bytes are cut off.
        for (size_t i = 0; i < rest.size() && i < 15; i++)
            p[1 + i] = rest[i];
        return p;
    }
    // Queues the frame once a receive window is open and returns when the link is transmitting
    // again, so that the window has closed before the caller checks the store. A failed ASSERT
    // leaves this helper only; the test itself carries on.
    static void receive(std::vector<u8> bytes, int reported_len = -1, int status = -1)
    {
        ASSERT_TRUE(run_until(receiving, 40000));
        sim::queue_rx(CYRF6936, std::move(bytes), reported_len, status);
        ASSERT_TRUE(run_until(transmitting, 20000));
    }
    // Each id has one bit: id 37 would be bit 5 of word 1.
    static bool updated(int id) { return (Telemetry.updated[id / 32] >> (id % 32)) & 1; }
    static bool nothing_updated()
    {
        return Telemetry.updated[0] == 0 && Telemetry.updated[1] == 0 && Telemetry.updated[2] == 0;
    }
};

// Sends one packet per sensor type and compares the raw stored values. A few are converted: the
// rpm word is a period, 60000000 / 1000 = 60000, and a word below 200 or of 0xFFFF gives 0; 212
// Fahrenheit becomes 100 Celsius. In the esc packet the rpm counts tens, so 1234 gives 12340, and
// the last three bytes count steps of 5, so 100 gives 500. Turbine digits are packed two to a
// byte, low byte first.
TEST_F(DsmTelemetryTest, SensorPacketsIntoTheStore)
{
    struct Expect {
        int id;
        s32 value;
        // A word of 0xFFFF is stored as it is but not marked as updated, so value and mark are
        // checked separately. 0xFFFE is an ordinary reading and is marked.
        bool marked;
    };
    struct Case {
        const char *name;
        std::vector<u8> bytes;
        std::vector<Expect> expect;
    } cases[] = {
        {"rpm volts temperature", frame(0x7E, {0, 0x03, 0xE8, 0x02, 0x00, 0x00, 0xD4}),
         {{TELEM_DSM_FLOG_RPM1, 60000, true}, {TELEM_DSM_FLOG_VOLT2, 512, true}, {TELEM_DSM_FLOG_TEMP1, 100, true}}},
        {"no rpm, no temperature", frame(0xFE, {0, 0xFF, 0xFF, 0, 0, 0x7F, 0xFF}),
         {{TELEM_DSM_FLOG_RPM1, 0, true}, {TELEM_DSM_FLOG_TEMP1, 0, true}}},
        {"rpm below 200", frame(0x7E, {0, 0x00, 150}), {{TELEM_DSM_FLOG_RPM1, 0, true}}},
        {"g-force words", frame(0x14, {0, 0, 100, 0xFF, 0xFF, 0xFF, 0xFE, 0, 1, 0, 2, 0, 3, 0, 4}),
         {{TELEM_DSM_GFORCE_X, 100, true}, {TELEM_DSM_GFORCE_Y, 0xFFFF, false}, {TELEM_DSM_GFORCE_Z, 0xFFFE, true},
          {TELEM_DSM_GFORCE_ZMIN, 4, true}}},
        {"current", frame(0x03, {0, 0x01, 0x02}), {{TELEM_DSM_AMPS1, 258, true}}},
        {"airspeed", frame(0x11, {0, 0x00, 0x2A}), {{TELEM_DSM_AIRSPEED, 42, true}}},
        {"altitude", frame(0x12, {0, 0x01, 0x00, 0x02, 0x00}),
         {{TELEM_DSM_ALTITUDE, 256, true}, {TELEM_DSM_ALTITUDE_MAX, 512, true}}},
        {"rx capacity, low byte first", frame(0x18, {0, 0x34, 0x12, 0x10, 0x00, 0xFF, 0xFF}),
         {{TELEM_DSM_RXPCAP_AMPS, 0x1234, true}, {TELEM_DSM_RXPCAP_CAPACITY, 16, true},
          {TELEM_DSM_RXPCAP_VOLT, 0xFFFF, false}}},
        {"flight pack capacity, low byte first", frame(0x34, {0, 0x0A, 0x00, 0x00, 0x01, 0x2C, 0x01}),
         {{TELEM_DSM_FPCAP_AMPS, 10, true}, {TELEM_DSM_FPCAP_CAPACITY, 256, true}, {TELEM_DSM_FPCAP_TEMP, 300, true}}},
        {"vario", frame(0x40, {0, 0x00, 0x64, 0x00, 0x05}),
         {{TELEM_DSM_VARIO_ALTITUDE, 100, true}, {TELEM_DSM_VARIO_CLIMBRATE1, 5, true}}},
        {"power box", frame(0x0A, {0, 0x01, 0xF4, 0x02, 0x58, 0x03, 0xE8, 0x07, 0xD0, 0, 0, 0, 0, 0, 0x0F}),
         {{TELEM_DSM_PBOX_VOLT1, 500, true}, {TELEM_DSM_PBOX_VOLT2, 600, true}, {TELEM_DSM_PBOX_CAPACITY1, 1000, true},
          {TELEM_DSM_PBOX_CAPACITY2, 2000, true}, {TELEM_DSM_PBOX_ALARMV1, 1, true}, {TELEM_DSM_PBOX_ALARMV2, 2, true},
          {TELEM_DSM_PBOX_ALARMC1, 4, true}, {TELEM_DSM_PBOX_ALARMC2, 8, true}}},
        {"esc", frame(0x20, {0, 0x04, 0xD2, 0x04, 0x4C, 0x01, 0x2C, 0x0F, 0xA0, 0x00, 0xFA, 7, 100, 50, 20}),
         {{TELEM_DSM_ESC_RPM, 12340, true}, {TELEM_DSM_ESC_VOLT1, 1100, true}, {TELEM_DSM_ESC_TEMP1, 300, true},
          {TELEM_DSM_ESC_AMPS1, 4000, true}, {TELEM_DSM_ESC_TEMP2, 250, true}, {TELEM_DSM_ESC_AMPS2, 7, true},
          {TELEM_DSM_ESC_VOLT2, 500, true}, {TELEM_DSM_ESC_THROTTLE, 250, true}, {TELEM_DSM_ESC_OUTPUT, 100, true}}},
        {"turbine", frame(0x15, {0, 0x05, 0x99, 0x34, 0x12, 0x67, 0x05, 0x76, 0x98, 0, 0, 0x50, 0x06, 0, 3}),
         {{TELEM_DSM_JETCAT_STATUS, 5, true}, {TELEM_DSM_JETCAT_THROTTLE, 99, true},
          {TELEM_DSM_JETCAT_PACKVOLT, 1234, true}, {TELEM_DSM_JETCAT_PUMPVOLT, 567, true},
          {TELEM_DSM_JETCAT_RPM, 876, true}, {TELEM_DSM_JETCAT_TEMPEGT, 650, true}, {TELEM_DSM_JETCAT_OFFCOND, 3, true}}},
        {"unknown type", frame(0x99, {0, 1, 2, 3, 4}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_telemetry();
        receive(c.bytes);
        for (const Expect &e : c.expect) {
            EXPECT_EQ(Telemetry.value[e.id], e.value) << "id " << e.id;
            EXPECT_EQ(updated(e.id), e.marked) << "id " << e.id;
        }
        // An empty list stands for a type the parser does not know, and then no update bit at all
        // may be set.
        if (c.expect.empty()) {
            EXPECT_TRUE(nothing_updated());
        }
    }
    // A word of 0xFFFE in a signed id reads back as -2.
    TELEMETRY_SetType(TELEM_DSM);
    Telemetry.value[TELEM_DSM_GFORCE_Z] = 0xFFFE;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_GFORCE_Z), -2);
}

TEST_F(DsmTelemetryTest, GpsStatisticsThenPosition)
{
    // Digits are packed two to a byte, low byte first. 0123 is 12.3 knots, stored as 6327 mm/s;
    // the time bytes 56 34 12 read 12:34:56. The last byte, 01, is the high part of the altitude,
    // kept for the position packet.
    receive(frame(0x17, {0, 0x23, 0x01, 0, 0x56, 0x34, 0x12, 0x09, 0x01}));
    EXPECT_EQ(Telemetry.gps.velocity, 6327u);
    EXPECT_EQ(Telemetry.gps.time, (12u << 12) | (34u << 6) | 56u);
    EXPECT_EQ(Telemetry.gps.satcount, 9);
    EXPECT_TRUE(updated(TELEM_GPS_SPEED) && updated(TELEM_GPS_TIME) && updated(TELEM_GPS_SATCOUNT));

    // This packet needs the statistics packet before it: its altitude digits 2345 join the high
    // part 1 to give 12345 tenths of a metre, or 1234500 mm. Latitude is 48 degrees 07.0380
    // minutes: 172800000 + 422280 = 173222280. The flags in 0x85 negate the altitude, keep the
    // latitude north, add 100 degrees of longitude and, with bit 1 clear, make it west.
    receive(frame(0x16, {0, 0x45, 0x23, 0x80, 0x03, 0x07, 0x48, 0x00, 0x00, 0x31, 0x11, 0x34, 0x12, 0, 0x85}));
    EXPECT_EQ(Telemetry.gps.altitude, -1234500);  // high digits from the statistics packet
    EXPECT_EQ(Telemetry.gps.latitude, 173222280);
    EXPECT_EQ(Telemetry.gps.longitude, -(41460000 + 360000000));
    EXPECT_EQ(Telemetry.gps.heading, 1234);
    EXPECT_TRUE(updated(TELEM_GPS_ALT) && updated(TELEM_GPS_LAT) && updated(TELEM_GPS_LONG) &&
                updated(TELEM_GPS_HEADING));

    // South and west clear their bits; garbage nibbles stay within the 32-bit fields.
    receive(frame(0x16, std::vector<u8>(15, 0xFF)));
    // A nibble F counts as 15, so the degrees come to 15 * 10 + 15 = 165 and the six minute digits
    // to 15 * 111111 = 1666665 ten-thousandths, each worth 6 ms of arc.
    EXPECT_EQ(Telemetry.gps.latitude, 165 * 3600000 + 1666665 * 6);
    EXPECT_EQ(Telemetry.gps.longitude, 165 * 3600000 + 1666665 * 6 + 360000000);
}

// With the filter on, a flight log packet is refused as a whole when it reports 16 holds, or when
// fades or frame loss rise by more than 510 over the stored value. Against a stored 10, fades of
// 520 pass and 521 do not. The jump is not held against a packet whose holds have risen, as from 2
// to 3.
TEST_F(DsmTelemetryTest, FlightLogFilter)
{
    // Words: fades A, B, L, R, frame loss, holds, receiver volts.
    auto flog = [](u16 fades_a, u16 loss, u16 holds) {
        return frame(0x7F, {0, (u8)(fades_a >> 8), (u8)fades_a, 0, 1, 0, 2, 0, 3, (u8)(loss >> 8), (u8)loss,
                            (u8)(holds >> 8), (u8)holds, 0x01, 0xF4});
    };
    struct Case {
        const char *name;
        s16 filter;
        std::vector<u8> bytes;
        bool accepted;
    } cases[] = {
        {"holds 16, filter on", 1, flog(10, 20, 16), false},
        {"holds 16, filter off", 0, flog(10, 20, 16), true},
        {"more holds than stored: accepted", 1, flog(900, 900, 3), true},
        {"fades jump by more than 510", 1, flog(521, 20, 2), false},
        {"frame loss jumps by more than 510", 1, flog(10, 531, 2), false},
        {"jumps of exactly 510", 1, flog(520, 530, 2), true},
        {"fades without reading are not compared", 1, flog(0xFFFF, 20, 2), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_telemetry();
        Model.proto_opts[3] = c.filter;
        // These stored values are what the filter compares with, so they must be written after
        // clear_telemetry and before the packet arrives.
        Telemetry.value[TELEM_DSM_FLOG_FADESA] = 10;
        Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = 20;
        Telemetry.value[TELEM_DSM_FLOG_HOLDS] = 2;
        receive(c.bytes);
        EXPECT_EQ(updated(TELEM_DSM_FLOG_VOLT1), c.accepted);
        // The packet carries 0x01F4, or 500, as receiver volts. A refused packet leaves the 0 from
        // clear_telemetry, which shows that none of its later fields slipped through.
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], c.accepted ? 500 : 0);
    }
}

TEST_F(DsmTelemetryTest, HostileFramesAreBoundedOrIgnored)
{
    std::vector<u8> big = frame(0x03, {0, 0x01, 0x02});
    // The first 16 bytes remain a valid current packet; the filler behind them must not reach the
    // store.
    big.resize(400, 0xA5);
    struct Case {
        const char *name;
        std::vector<u8> bytes;
        int reported_len;
        int status;
        bool parsed;
    } cases[] = {
        {"short", {0x03, 0, 0x01}, -1, -1, false},
        {"empty", {}, -1, -1, false},
        {"length claims 255", big, 255, -1, true},
        {"length claims 16 of 3 bytes", {0x03, 0, 0x01}, 16, -1, true},  // the chip pads with 0
        {"receive error", frame(0x03, {0, 0x01, 0x02}), -1, 0x06, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_telemetry();
        // The error case sends a well-formed packet, so its status 0x06 alone is the reason it is
        // dropped.
        receive(c.bytes, c.reported_len, c.status);
        EXPECT_EQ(updated(TELEM_DSM_AMPS1), c.parsed);
    }

    // Every type with filler bytes: unknown types touch nothing.
    const std::set<int> known = {0x03, 0x0A, 0x11, 0x12, 0x14, 0x15, 0x16, 0x17, 0x18,
                                 0x20, 0x34, 0x40, 0x7E, 0x7F, 0xFE, 0xFF};
    for (int type = 0; type < 256; type++) {
        clear_telemetry();
        // The filler is not 0xFF, because words of 0xFFFF are stored without a mark and a known
        // type could then look ignored.
        receive(frame((u8)type, std::vector<u8>(15, 0x9C)));
        if (!known.count(type))
            EXPECT_TRUE(nothing_updated()) << "type " << type;
        else
            EXPECT_FALSE(nothing_updated()) << "type " << type;
    }
}

// The desktop's plain echo bus: no chip answers, nothing must hang or flood the console.
TEST_F(DsmTest, RunsOnTheEchoBus)
{
    for (int protocol : {PROTOCOL_DSM2, PROTOCOL_DSMX}) {
        for (s16 telemetry = 0; telemetry < 2; telemetry++) {
            SCOPED_TRACE(protocol * 10 + telemetry);
            memset(&Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
            // The previous pass moved the sticks; putting the four inputs back lets binding wait
            // for a movement again.
            for (int i = 1; i <= 4; i++)
                tp::set_raw_input(i, 0);
            tp::clear_console();
            Model.protocol = (Protocols)protocol;
            Model.num_channels = 12;
            Model.proto_opts[0] = telemetry;
            DSM2_Cmds(PROTOCMD_BIND);
            tp::advance_ms(60000);
            // Time alone must not end binding, even after 60000 units; it takes the stick movement
            // below.
            EXPECT_NE(PROTOCOL_Binding(), 0u);  // sticks still
            move_sticks();
            tp::advance_ms(30000);
            EXPECT_EQ(PROTOCOL_Binding(), 0u);  // data packets kept being built
            EXPECT_EQ(tp::console(), "");
            // Stops the protocol before the next pass changes the protocol and options under it.
            DSM2_Cmds(PROTOCMD_DEINIT);
        }
    }
}

}  // namespace
