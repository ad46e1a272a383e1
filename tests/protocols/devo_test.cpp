// DEVO over the CYRF6936 simulator: bind and data frames byte by byte, hopping, scaling,
// fixed-id flags, failsafe beacons, telemetry decoding and hostile telemetry frames.
#include <algorithm>
#include <string>

#include "devo_cyrf_fixture.h"

namespace {

const std::vector<u8> mfg = {0x5A, 0x13, 0xC7, 0x02, 0x9E, 0x41};
// fixed id derived from the channels 20, 40, 60 and the id above
constexpr u32 DERIVED_ID = 23162;  // 0x005A7A

class DevoTest : public CyrfProtocolTest {
protected:
    void SetUp() override
    {
        CyrfProtocolTest::SetUp();
        Model.protocol = PROTOCOL_DEVO;
        Model.num_channels = 8;
        Model.proto_opts[0] = 1;  // telemetry off
        sim::set_mfg_id(mfg);
        for (int c = 0; c < 80; c++)
            sim::set_rssi((u8)c, 10);
        sim::set_rssi(60, 3);
        sim::set_rssi(20, 1);
        sim::set_rssi(40, 2);
    }

    static std::vector<u8> unscramble(std::vector<u8> p)
    {
        for (size_t i = 1; i < p.size(); i++)
            p[i] ^= mfg[(i - 1) % 4];
        return p;
    }
    static std::vector<u8> payload(size_t i) { return unscramble(frames().at(i).payload); }
    static int word(const std::vector<u8> &p, int i) { return p[1 + 2 * i] | (p[2 + 2 * i] << 8); }
    static void start() { DEVO_Cmds(PROTOCMD_INIT); }
};

TEST_F(DevoTest, BindsWithBindAndDataPacketsThenEntersTheBoundCycle)
{
    Channels[0] = -10000;
    Channels[2] = 10000;
    Channels[3] = 5000;
    start();
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_CURRENT_ID), DERIVED_ID);
    EXPECT_EQ(PROTOCOL_Binding(), 12000u);
    ASSERT_TRUE(run_frames(5));

    // Bind packet: sent in the clear, on the first channel, with the bind SOP code and seed 0.
    const sim::Frame &b = frames()[0];
    EXPECT_EQ(b.payload, (std::vector<u8>{0x8A, 3, 0, 20, 40, 60, 0x5A, 0x13, 0xC7, 0x02, 0x03, 40, 60,
                                          0x7A ^ 0x5A, 0x5A ^ 0x13, 0x00 ^ 0xC7}));
    EXPECT_EQ(b.channel, 20);
    EXPECT_EQ(b.address, (std::vector<u8>{0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}));
    EXPECT_EQ(seed_of(b), 0);

    // Data packet: magnitudes 1600, 0, 1600, 800; sign of channel 1 in bit 7 of byte 9.
    EXPECT_EQ(payload(1), (std::vector<u8>{0x8B, 0x40, 0x06, 0, 0, 0x40, 0x06, 0x20, 0x03, 0x8B, 0x02, 40,
                                           60, 0x7A, 0x5A, 0x00}));
    EXPECT_EQ(frames()[1].payload[1], 0x40 ^ 0x5A);  // scrambled on the air

    EXPECT_EQ(frames()[2].payload[0], 0x8A);
    EXPECT_EQ(frames()[2].payload[1], 1);  // bind counter after its decrement, in the clear
    EXPECT_EQ(payload(3)[0], 0x8C);  // second group of four channels
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // After binding: the bound SOP code (row 6) and seed 0x2121 on the next channel.
    const sim::Frame &bound = frames()[4];
    EXPECT_EQ(bound.channel, 40);
    EXPECT_EQ(bound.address, (std::vector<u8>{0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}));
    EXPECT_EQ(seed_of(bound), 0x2121);
    EXPECT_EQ(bound.power & 7, TXPOWER_10mW);

    // From DEVO_BOUND_3 seven data packets, then the beacon; then nine and a beacon.
    ASSERT_TRUE(run_frames(22));
    for (size_t i = 4; i < 22; i++) {
        const u8 kind = payload(i)[0] & 0x0F;
        const bool beacon = i == 11 || i == 21;
        EXPECT_EQ(kind == 0x07, beacon) << "packet " << i;
    }
}

TEST_F(DevoTest, HopsEveryFourPacketsOverThreeChannels)
{
    Model.fixed_id = 1;
    start();
    ASSERT_TRUE(run_frames(16));
    const u8 expected[3] = {20, 40, 60};
    for (size_t i = 0; i < 16; i++) {
        const std::vector<u8> p = payload(i);
        const size_t hop = i / 4;
        EXPECT_EQ(frames()[i].channel, expected[hop % 3]) << "packet " << i;
        EXPECT_EQ(p[10] & 0x03, 3 - i % 4) << "packet " << i;  // packets still to come here
        EXPECT_EQ(p[11], expected[(hop + 1) % 3]);
        EXPECT_EQ(p[12], expected[(hop + 2) % 3]);
    }
}

TEST_F(DevoTest, ChannelCountSetsTheGroupsSent)
{
    struct Case {
        u8 model_channels;
        std::vector<u8> first_bytes;  // byte 0 of the first data packets
    } cases[] = {
        {5, {0x8B, 0x8C, 0x8B, 0x8C}},
        {4, {0x4B, 0x4B, 0x4B}},
        {12, {0xCB, 0xCC, 0xCD, 0xCB}},
        // More than the link carries: sent as twelve, never reading past the outputs.
        {14, {0xCB, 0xCC, 0xCD, 0xCB}},
        {255, {0xCB, 0xCC, 0xCD, 0xCB}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model_channels);
        sim::clear_frames(CYRF6936);
        Model.num_channels = c.model_channels;
        Model.fixed_id = 77;
        start();
        ASSERT_TRUE(run_frames(c.first_bytes.size()));
        for (size_t i = 0; i < c.first_bytes.size(); i++)
            EXPECT_EQ(payload(i)[0], c.first_bytes[i]);
    }
}

TEST_F(DevoTest, ScalesChannelsToSignAndMagnitude)
{
    struct Case {
        s32 value;
        int magnitude;
        bool negative;
    } cases[] = {
        {-10000, 1600, true}, {0, 0, false}, {10000, 1600, false}, {-1, 0, false},
        {-7, 1, true},  // -1.12 truncates toward zero
        {15000, 2400, false},
    };
    Model.fixed_id = 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        sim::clear_frames(CYRF6936);
        Channels[1] = c.value;
        start();
        ASSERT_TRUE(run_frames(1));
        const std::vector<u8> p = payload(0);
        EXPECT_EQ(word(p, 1), c.magnitude);
        EXPECT_EQ((p[9] & 0x40) != 0, c.negative);
        EXPECT_EQ(p[9] & 0x0F, 0x0B);
    }
}

TEST_F(DevoTest, FixedIdFlagsAndRebindOnTheRunningLink)
{
    Model.fixed_id = 123456;  // 0x01E240
    start();
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    ASSERT_TRUE(run_frames(2));
    for (size_t i = 0; i < 2; i++) {
        const std::vector<u8> p = payload(i);
        EXPECT_EQ(p[10] & 0xC0, 0x80);
        EXPECT_EQ(p[13], 0x40);
        EXPECT_EQ(p[14], 0xE2);
        EXPECT_EQ(p[15], 0x01);
    }
    EXPECT_EQ(frames()[0].address[0], 0xA1);  // bound SOP code from the start

    // Bind on the running link: the next four data packets carry 0xC0, then binding ends.
    DEVO_Cmds(PROTOCMD_BIND);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    ASSERT_TRUE(run_frames(10));
    int flagged = 0;
    for (size_t i = 2; i < 10; i++) {
        const std::vector<u8> p = payload(i);
        if ((p[0] & 0x0F) == 0x07)
            continue;
        if ((p[10] & 0xC0) == 0xC0)
            flagged++;
        else
            EXPECT_EQ(p[10] & 0xC0, 0x80);
    }
    EXPECT_EQ(flagged, 4);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(DevoTest, FailsafeBeaconsCarryEnabledChannelsOnly)
{
    struct Case {
        u8 model_channels;
        bool upper_beacons;
    } cases[] = {{12, true}, {8, false}};
    Model.fixed_id = 9;
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -50;
    Model.limits[2].failsafe = 30;  // not enabled
    Model.limits[7].flags = CH_FAILSAFE_EN;
    Model.limits[7].failsafe = 100;
    Model.limits[9].flags = CH_FAILSAFE_EN;
    Model.limits[9].failsafe = 75;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model_channels);
        sim::clear_frames(CYRF6936);
        Model.num_channels = c.model_channels;
        start();
        ASSERT_TRUE(run_frames(20));
        std::vector<std::vector<u8>> beacons;
        for (size_t i = 0; i < 20; i++) {
            const std::vector<u8> p = payload(i);
            if ((p[0] & 0x0F) == 0x07 || (p[0] & 0x0F) == 0x08)
                beacons.push_back(p);
        }
        ASSERT_EQ(beacons.size(), 2u);
        EXPECT_EQ(beacons[0][0] & 0x0F, 0x07);
        EXPECT_EQ(beacons[0][1], (u8)-50);
        EXPECT_EQ(beacons[0][3], 0);
        EXPECT_EQ(beacons[0][8], 100);
        EXPECT_EQ(beacons[0][9], 0x81);
        if (c.upper_beacons) {
            EXPECT_EQ(beacons[1][0], 0xC8);
            EXPECT_EQ(beacons[1][2], 75);
            EXPECT_EQ(beacons[1][9], 0x40);
        } else {
            EXPECT_EQ(beacons[1][0], 0x87);
        }
    }
}

TEST_F(DevoTest, FailsafeOfChannelsBeyondTheModelIsNotSent)
{
    Model.fixed_id = 9;
    Model.num_channels = 5;
    Model.limits[6].flags = CH_FAILSAFE_EN;
    Model.limits[6].failsafe = 40;
    start();
    ASSERT_TRUE(run_frames(10));
    const std::vector<u8> beacon = payload(9);
    ASSERT_EQ(beacon[0], 0x87);
    EXPECT_EQ(beacon[7], 0);
    EXPECT_EQ(beacon[9], 0);
}

// A packet whose completion never shows is not followed by its hop (plain callback); with
// telemetry a failed packet re-initialises the chip in the bound configuration.
TEST_F(DevoTest, TransmissionFailuresKeepTheChannel)
{
    struct Case {
        s16 telemetry_opt;  // 1 "Off": the plain callback
        u8 status;          // transmit status the chip shows after the fourth packet
    } cases[] = {{1, 0x00}, {0, 0x20}};
    Model.fixed_id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.telemetry_opt);
        sim::clear_frames(CYRF6936);
        Model.proto_opts[0] = c.telemetry_opt;
        start();
        ASSERT_TRUE(run_frames(4));
        sim::set_reg(CYRF6936, CYRF_04_TX_IRQ_STATUS, c.status);
        sim::clear_log(CYRF6936);
        ASSERT_TRUE(run_frames(9));
        const bool reset = std::find(sim::writes(CYRF6936).begin(), sim::writes(CYRF6936).end(),
                                     std::pair<u8, u8>{CYRF_1D_MODE_OVERRIDE, 0x01}) != sim::writes(CYRF6936).end();
        EXPECT_EQ(reset, c.telemetry_opt == 0);
        if (c.telemetry_opt) {
            // The hop after the fourth packet is lost: four more on the same channel.
            EXPECT_EQ(frames()[4].channel, 20);
            EXPECT_EQ(frames()[7].channel, 20);
            EXPECT_EQ(frames()[8].channel, 40);
        } else {
            // The hop still follows the fourth packet; the chip keeps the bound codes.
            EXPECT_EQ(frames()[4].channel, 40);
            EXPECT_EQ(frames()[4].address, frames()[3].address);
            EXPECT_EQ(seed_of(frames()[4]), seed_of(frames()[3]));
            EXPECT_EQ(frames()[4].regs[CYRF_10_FRAMING_CFG], 0xA4);
        }
        DEVO_Cmds(PROTOCMD_DEINIT);
    }
}

TEST_F(DevoTest, CommandsAnswerTheFramework)
{
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_DEVO);
    Model.fixed_id = 0;
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    Model.proto_opts[0] = 0;
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_ON);
    Model.proto_opts[0] = 1;
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_OFF);
    const char *const *opts = (const char *const *)DEVO_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Telemetry");
    EXPECT_STREQ(opts[1], "On");
    EXPECT_STREQ(opts[2], "Off");
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);

    EXPECT_EQ((intptr_t)DEVO_Cmds(PROTOCMD_RESET), 1);
    sim::set_present(CYRF6936, false);
    EXPECT_EQ((intptr_t)DEVO_Cmds(PROTOCMD_DEINIT), -1);
}

// Telemetry on, with a fixed id so that receive windows open from the first channel on.
class DevoTelemetryTest : public DevoTest {
protected:
    static constexpr u32 ID = 0x0A1B2C;

    void SetUp() override
    {
        DevoTest::SetUp();
        Model.proto_opts[0] = 0;
        Model.fixed_id = ID;
        start();
        clear_telemetry();
        TELEMETRY_SetType(TELEM_DEVO);
    }

    // A telemetry packet of the given type and text, with our id, scrambled as on the air.
    static std::vector<u8> packet(u8 type, const std::string &text = "", u32 id = ID)
    {
        std::vector<u8> p(16, 0);
        p[0] = type;
        for (size_t i = 0; i < text.size() && i < 12; i++)
            p[1 + i] = (u8)text[i];
        p[13] = id & 0xFF;
        p[14] = (id >> 8) & 0xFF;
        p[15] = (id >> 16) & 0xFF;
        for (size_t i = 1; i < 16; i++)
            p[i] ^= mfg[(i - 1) % 4];
        return p;
    }
    // Delivers one frame in the next receive window and lets the window close.
    static void receive(std::vector<u8> bytes, int reported_len = -1)
    {
        ASSERT_TRUE(run_until(receiving, 20000));
        sim::queue_rx(CYRF6936, std::move(bytes), reported_len);
        ASSERT_TRUE(run_until(transmitting, 2000));
    }
    static bool updated(int id) { return (Telemetry.updated[id / 32] >> (id % 32)) & 1; }
    static bool nothing_updated()
    {
        return Telemetry.updated[0] == 0 && Telemetry.updated[1] == 0 && Telemetry.updated[2] == 0;
    }
};

TEST_F(DevoTelemetryTest, VoltagesAndRpmMarkedWhenNonZero)
{
    std::vector<u8> p = packet('0');
    const u8 clear[9] = {50, 0, 0, 0, 111, 0, 10, 0, 0};
    for (int i = 0; i < 9; i++)
        p[1 + i] = clear[i] ^ mfg[i % 4];
    receive(p);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 50);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT3], 111);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_RPM1], 1200);
    EXPECT_TRUE(updated(TELEM_DEVO_VOLT1));
    EXPECT_FALSE(updated(TELEM_DEVO_VOLT2));
    EXPECT_TRUE(updated(TELEM_DEVO_VOLT3));
    EXPECT_TRUE(updated(TELEM_DEVO_RPM1));
    EXPECT_FALSE(updated(TELEM_DEVO_RPM2));
}

TEST_F(DevoTelemetryTest, TemperatureOfFFIsStoredButNotMarked)
{
    receive(packet('1', std::string("\x2D\xFF\x00\x64", 4)));
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP1], 45);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP2], 0xFF);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP4], 100);
    EXPECT_TRUE(updated(TELEM_DEVO_TEMP1));
    EXPECT_FALSE(updated(TELEM_DEVO_TEMP2));
    EXPECT_TRUE(updated(TELEM_DEVO_TEMP3));
    EXPECT_TRUE(updated(TELEM_DEVO_TEMP4));
}

TEST_F(DevoTelemetryTest, GpsTextFields)
{
    struct Case {
        u8 type;
        std::string text;
        int id;
        s64 expected;
    } cases[] = {
        {'3', "4807.0380N", TELEM_GPS_LAT, 173222280},
        {'3', "4807.0380S", TELEM_GPS_LAT, -173222280},
        {'2', "01131.0000E", TELEM_GPS_LONG, 41460000},
        {'2', "01131.0000W", TELEM_GPS_LONG, -41460000},
        {'4', "123.456", TELEM_GPS_ALT, 123456},
        {'4', "1.5", TELEM_GPS_ALT, 1500},
        {'4', "42", TELEM_GPS_ALT, 42},  // no point: a whole number, not thousandths
        {'4', "1.23456", TELEM_GPS_ALT, 1234},  // stops after the third decimal
        {'5', std::string("xxxxxx12.3", 10), TELEM_GPS_SPEED, 12300},
        {'6', "123456170324", TELEM_GPS_TIME,
         (24ll << 26) | (3 << 22) | (17 << 17) | (12 << 12) | (34 << 6) | 56},
        // Garbage digits: computed wide, then cut to the stored 32 bits (no overflow).
        {'2', std::string(10, '\xFF') + "E", TELEM_GPS_LONG, 1250821238},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        clear_telemetry();
        receive(packet(c.type, c.text));
        s64 got = 0;
        switch (c.id) {
        case TELEM_GPS_LAT: got = Telemetry.gps.latitude; break;
        case TELEM_GPS_LONG: got = Telemetry.gps.longitude; break;
        case TELEM_GPS_ALT: got = Telemetry.gps.altitude; break;
        case TELEM_GPS_SPEED: got = Telemetry.gps.velocity; break;
        case TELEM_GPS_TIME: got = Telemetry.gps.time; break;
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(updated(c.id));
    }
}

TEST_F(DevoTelemetryTest, ForeignOrMalformedFramesAreIgnored)
{
    std::vector<u8> wrong_id = packet('1', "\x10\x10\x10\x10", ID + 1);
    std::vector<u8> wrong_type = packet('1', "\x10\x10\x10\x10");
    wrong_type[0] = 0x41;
    std::vector<u8> short_frame = packet('1', "\x10\x10\x10\x10");
    short_frame.resize(5);
    struct Case {
        const char *name;
        std::vector<u8> bytes;
        int reported_len;
    } cases[] = {
        {"wrong id", wrong_id, -1},
        {"wrong type", wrong_type, -1},
        {"short", short_frame, -1},
        {"empty", {}, -1},
        {"length 0 reported", packet('1', "\x10\x10\x10\x10"), 0},
        {"unknown type", packet('8', "\x10\x10\x10\x10"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_telemetry();
        receive(c.bytes, c.reported_len);
        EXPECT_TRUE(nothing_updated());
        EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP1], 0);
    }
}

TEST_F(DevoTelemetryTest, OverlongFramesAreReadOnlyUpToThePacket)
{
    std::vector<u8> big = packet('1', "\x21\x22\x23\x24");
    big.resize(300, 0xEE);
    receive(big, 255);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP1], 0x21);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP4], 0x24);
    EXPECT_TRUE(updated(TELEM_DEVO_TEMP4));
}

TEST_F(DevoTelemetryTest, WindowsFollowTheFirstThreePacketsOfEachChannel)
{
    // Windows open after packets 1-3 of a channel, never after the fourth (the hop).
    std::vector<size_t> windows_after;
    std::vector<u32> sent_at;
    bool was_receiving = false;
    run_until(
        [&] {
            const bool rx = receiving();
            if (rx && !was_receiving)
                windows_after.push_back(frames().size());
            was_receiving = rx;
            if (frames().size() > sent_at.size())
                sent_at.push_back(tp::now_ms());
            return frames().size() >= 9;
        },
        40000);
    EXPECT_EQ(windows_after, (std::vector<size_t>{1, 2, 3, 5, 6, 7}));
    // The packet period stays 2400 with or without a window.
    ASSERT_EQ(sent_at.size(), 9u);
    for (size_t i = 1; i < sent_at.size(); i++)
        EXPECT_EQ(sent_at[i] - sent_at[i - 1], 2400u) << "packet " << i;
}

TEST_F(DevoTelemetryTest, EmptyWindowsFillTheStoreWithEmulatedValues)
{
    ASSERT_TRUE(run_until(receiving, 20000));
    ASSERT_TRUE(run_until(transmitting, 2000));
    for (int i = 0; i < TELEM_UPDATE_SIZE; i++)
        EXPECT_EQ(Telemetry.updated[i], 0xFFu);
}

// The desktop's plain echo bus: no chip answers, nothing must hang or flood the console.
TEST_F(DevoTest, RunsOnTheEchoBus)
{
    for (int telemetry = 0; telemetry < 2; telemetry++) {
        SCOPED_TRACE(telemetry);
        memset(&Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
        tp::clear_console();
        Model.proto_opts[0] = (s16)telemetry;
        Model.fixed_id = 0;
        start();
        tp::advance_ms(60000);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);  // the four bind packets went out
        EXPECT_EQ(tp::console(), "");
        EXPECT_LT(DEVO_Cmds(PROTOCMD_CURRENT_ID), 1000000u);
        if (telemetry == 0) {  // the receive windows ran, each with an emulated packet
            EXPECT_EQ(Telemetry.updated[0], 0xFFu);
        }
        DEVO_Cmds(PROTOCMD_DEINIT);
    }
}

}  // namespace
