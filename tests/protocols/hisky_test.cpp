// HiSky (default and HK310) on the nRF24L01 simulator: address and hop lists, bind frames,
// the stepped cycle, channel packing, HK310 values and failsafe frames, the echo bus.
#include "nrf24_1_fixture.h"

namespace {

constexpr u32 STEP = 100;
constexpr u32 FIRST_CALL = 1000;
const std::vector<u8> BIND_ADDR = {0x12, 0x23, 0x23, 0x45, 0x78};

// What the protocol derives from the fixed id: the five-byte address and the generator state from
// which the hop list is made.
struct Identity {
    std::vector<u8> addr;
    u32 hop_seed = 0;
};

// Each address byte is the low byte of the state before that step, and the step is fed with the
// byte's index. Four more steps fed with 0 lead to the hop seed, so the order of the two loops
// matters.
Identity derive(u32 fixed_id)
{
    u32 s = id_seed(fixed_id, 5, ID_SEED_B);
    Identity id;
    for (u8 i = 0; i < 5; i++) {
        id.addr.push_back((u8)s);
        rand32_r(&s, i);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    id.hop_seed = s;
    return id;
}

class HiSky : public Nrf24Test {
protected:
    // Binds unless told otherwise. Format 0 is the default one and 1 is HK310; it is stored before
    // the start, which reads it.
    void begin(ProtoCmds cmd = PROTOCMD_BIND, s16 format = 0)
    {
        Model.protocol = PROTOCOL_HiSky;
        Model.proto_opts[0] = format;
        start(HiSky_Cmds, cmd);
    }
    static std::vector<sim::Frame> data_frames()
    {
        std::vector<sim::Frame> out;
        for (const sim::Frame &f : frames())
            if (f.address != BIND_ADDR)
                out.push_back(f);
        return out;
    }
    // Returns an empty list when the line is missing. It reads the first such line, so a test that
    // starts the protocol more than once has to clear the console before each start.
    static std::vector<u8> hop_list()
    {
        // Read back from the console line "FH Seq: a, b, ...".
        const std::string con = tp::console();
        const size_t at = con.find("FH Seq: ");
        std::vector<u8> out;
        if (at == std::string::npos)
            return out;
        const char *p = con.c_str() + at + 8;
        for (int i = 0; i < 20; i++) {
            char *end;
            out.push_back((u8)strtol(p, &end, 10));
            // strtol stops at the comma, and two characters on the next number begins.
            p = end + 2;
        }
        return out;
    }
};

TEST_F(HiSky, DefaultHopListsKeepTheirBandsParityAndDistinctChannels)
{
    for (u32 fixed_id : {0u, 1u, 2u, 3u, 1000u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed_id);
        tp::clear_console();
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed_id;
        begin();
        const Identity id = derive(fixed_id);
        char line[80];
        snprintf(line, sizeof(line), "Effective id: %02X%02X%02X%02X%02X\r\n", id.addr[0], id.addr[1], id.addr[2],
                 id.addr[3], id.addr[4]);
        EXPECT_EQ(count_lines(tp::console(), line), 1);
        const std::vector<u8> hop = hop_list();
        ASSERT_EQ(hop.size(), 20u);
        int band[3] = {};
        for (size_t i = 0; i < hop.size(); i++) {
            EXPECT_GE(hop[i], 2);
            EXPECT_LE(hop[i], 74);
            // All channels of a list share one parity, the opposite of the seed's low bit: an odd
            // seed gives even channels, an even seed odd ones.
            EXPECT_NE((hop[i] - 2) & 1, id.hop_seed & 1) << "channel " << (int)hop[i];
            for (size_t j = 0; j < i; j++)
                EXPECT_NE(hop[i], hop[j]);
            // The bands are 2 to 26, 27 to 50 and 51 to 74. With 20 channels and at most 8 in a
            // band, each band gets at least 4.
            band[hop[i] <= 26 ? 0 : hop[i] <= 50 ? 1 : 2]++;
        }
        for (int b : band)
            EXPECT_LE(b, 8);
        // The same list again from the same id; data frames walk it.
        ASSERT_TRUE(frames_until(5 + 25, 60 * 9 * STEP));
        const std::vector<sim::Frame> data = data_frames();
        // Data frame 20 is the first of the second round and must be back on hop[0].
        for (size_t n = 0; n < 21; n++)
            EXPECT_EQ(data[n].channel, hop[n % 20]) << "data frame " << n;
        EXPECT_EQ(data[0].address, id.addr);
        CLOCK_StopTimer();
    }
}

TEST_F(HiSky, BindFramesCarryTheAddressSumAndHopList)
{
    Model.fixed_id = 0;  // no id: binds even at a plain start
    tp::clear_console();
    begin(PROTOCMD_INIT);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    const Identity id = derive(0);
    const std::vector<u8> hop = hop_list();
    ASSERT_TRUE(frames_until(12, 20 * 9 * STEP));
    std::vector<sim::Frame> binds;
    for (const sim::Frame &f : frames())
        if (f.address == BIND_ADDR)
            binds.push_back(f);
    ASSERT_EQ(binds.size(), 5u);  // five cycles
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Sixteen bits are needed, as five bytes can add up to 1275. The sum is sent low byte first.
    u16 sum = 0;
    for (u8 b : id.addr)
        sum = (u16)(sum + b);
    std::vector<std::vector<u8>> expect = {{0xFF, 0xAA, 0x55, id.addr[0], id.addr[1], id.addr[2], id.addr[3], id.addr[4], 0, 0}};
    // Three frames of seven slots make 21 for 20 channels, so the last slot of the third frame is
    // 0.
    for (int n = 0; n < 3; n++) {
        std::vector<u8> f = {(u8)sum, (u8)(sum >> 8), (u8)n};
        for (int i = 0; i < 7; i++)
            f.push_back(n * 7 + i < 20 ? hop[(size_t)(n * 7 + i)] : 0);
        expect.push_back(f);
    }
    // There are four different bind frames for five cycles, so the fifth repeats the first one,
    // with the address.
    for (size_t n = 0; n < 5; n++) {
        EXPECT_EQ(binds[n].channel, 81);
        EXPECT_EQ(binds[n].payload, expect[n % 4]) << "bind frame " << n;
    }
    // One data frame per nine-step cycle, binding or not.
    const size_t before = data_frames().size();
    // Ninety steps are ten cycles of nine, hence ten data frames.
    tp::advance_ms(90 * STEP);
    EXPECT_EQ(data_frames().size() - before, 10u);
}

TEST_F(HiSky, DefaultChannelPacking)
{
    Model.fixed_id = 42;
    Model.num_channels = 7;
    begin(PROTOCMD_INIT);  // a fixed id: no binding
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // A stick is 500 plus 450 at full deflection, clipped to 0 to 1000; the throttle runs the
    // other way. Channel 7 is a switch: 3 for anything above zero, else 0. A value of 1 is too
    // small to move a stick but turns the switch on.
    const struct {
        s32 value;
        u16 stick, throttle;
        u16 ch7;
    } cases[] = {
        {10000, 950, 50, 3}, {-10000, 50, 950, 0}, {0, 500, 500, 0}, {1, 500, 500, 3},
        {20000, 1000, 0, 3}, {-32000, 0, 1000, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
            Channels[ch] = c.value;
        // Waits for two more frames, so the last one carries the new values even if the next was
        // already prepared when they changed.
        ASSERT_TRUE(frames_until(frames().size() + 2, 30 * STEP));
        const std::vector<u8> &p = frames().back().payload;
        ASSERT_EQ(p.size(), 10u);
        const u16 expect[8] = {c.stick, c.stick, c.throttle, c.stick, c.stick, c.stick, c.ch7, 500};  // 8: unused
        // The top two bits of each channel, four channels to a byte, lowest channel first. For
        // 10000 channels 1 to 4 are 950, 950, 50, 950 with top bits 3, 3, 0, 3, which makes 0xCF.
        u8 hi1 = 0, hi2 = 0;
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(p[(size_t)i], (u8)expect[i]) << "channel " << i + 1;
            (i < 4 ? hi1 : hi2) |= (u8)(((expect[i] >> 8) & 3) << (2 * (i % 4)));
        }
        EXPECT_EQ(p[8], hi1);
        EXPECT_EQ(p[9], hi2);
        EXPECT_EQ(frames().back().power & 0x28, 0x00);  // 1 Mbit/s
    }
}

TEST_F(HiSky, Hk310SendsInvertedPulsesTwicePerCycleAndFailsafeEveryTwentyCycles)
{
    // An id whose hop list starts at 45.
    u32 fixed_id = 1;
    // HK310 hops over twenty consecutive channels from the hop seed modulo 50. Searching for a
    // known remainder lets the channels below be written as plain numbers.
    while (derive(fixed_id).hop_seed % 50 != 45)
        fixed_id++;
    Model.fixed_id = fixed_id;
    Model.limits[0].flags |= CH_FAILSAFE_EN;
    Model.limits[0].failsafe = 50;
    begin(PROTOCMD_INIT, 1);
    ASSERT_TRUE(frames_until(100, 200 * 9 * STEP));
    // Data frame 0 stands outside the pairs: frames 1 and 2 share channel 45, 3 and 4 channel 46,
    // so (n - 1) / 2 counts the pairs.
    const std::vector<sim::Frame> data = data_frames();
    // Frames go out in pairs on one hop channel: 45, 46, ... 64.
    for (size_t n = 2; n < 80; n++)
        EXPECT_EQ(data[n].channel, 45 + ((n - 1) / 2) % 20) << "frame " << n;
    EXPECT_EQ(data[2].power & 0x28, 0x20);  // 250 kbit/s
    // Sticks centred: 1500 us each, sent as 0xF82F.
    int failsafe = 0;
    for (size_t n = 2; n < data.size(); n++) {
        const std::vector<u8> &p = data[n].payload;
        // Byte 7 tells the two kinds of frame apart: 0xAA for failsafe values, 0x55 for live
        // sticks.
        if (p[7] == 0xAA) {
            failsafe++;
            // Channel 1's failsafe 50 %: (50 * 4 + 1500) * 4 / 3 = 2266, inverted.
            EXPECT_EQ(p[0] | p[1] << 8, (u16)~2266);
            // A centred channel is 1500 * 4 / 3 = 2000, and the complement of 2000 in sixteen bits
            // is 0xF82F, low byte first.
            EXPECT_EQ(p[2] | p[3] << 8, 0xF82F);
            EXPECT_EQ(p[4] | p[5] << 8, 0xF82F);  // repeats channel 2
            EXPECT_EQ(p[8], 0x5A);
            EXPECT_EQ(data[n].channel, 64);
        } else {
            EXPECT_EQ(p, (std::vector<u8>{0x2F, 0xF8, 0x2F, 0xF8, 0x2F, 0xF8, 0, 0x55, 0x67, 0}));
        }
    }
    EXPECT_EQ(failsafe, 4);  // cycles 20 and 40, each frame sent twice
}

TEST_F(HiSky, Hk310ValuesAndFailsafeFlags)
{
    Model.fixed_id = 9;
    const struct {
        s32 value;
        u16 sent;
    } sticks[] = {{0, 0xF82F}, {10000, (u16)~2533}, {-10000, (u16)~1466}};
    begin(PROTOCMD_INIT, 1);
    for (const auto &s : sticks) {
        Channels[0] = s.value;
        // Looks for a live frame with the new value. The check of byte 7 is needed because
        // failsafe frames come in between and hold other values in the same place.
        ASSERT_TRUE(run_until([&] { return !frames().empty() && frames().back().payload[7] == 0x55 &&
                                           (frames().back().payload[0] | frames().back().payload[1] << 8) == s.sent; },
                              30 * 9 * STEP))
            << "value " << s.value;
    }
    CLOCK_StopTimer();
    // No failsafe set: 0x5B, channels 1 and 2 at 0xF82F, channel 3 repeating channel 2.
    Model.limits[1].flags |= CH_FAILSAFE_EN;
    Model.limits[1].failsafe = -100;
    // The wait below looks at the newest frame in the log, so a failsafe frame left from the first
    // run could satisfy it at once.
    sim::clear_frames(NRF24L01);
    begin(PROTOCMD_INIT, 1);
    ASSERT_TRUE(run_until([] { return !frames().empty() && frames().back().payload[7] == 0xAA; }, 30 * 9 * STEP));
    const std::vector<u8> &p = frames().back().payload;
    // Channel 2 at -100 % is (-400 + 1500) * 4 / 3 = 1466, sent as 0xFA45. Channel 3 repeats it,
    // while channel 1 has no failsafe here and stays at centre.
    const u16 fs = (u16)~(u16)(((-100 * 4 + 1500) * 4 / 3) & 0xFFF);
    EXPECT_EQ(p[0] | p[1] << 8, 0xF82F);
    EXPECT_EQ(p[2] | p[3] << 8, fs);
    EXPECT_EQ(p[4] | p[5] << 8, fs);
    EXPECT_EQ(p[8], 0x5A);
}

TEST_F(HiSky, RunsOnTheEchoBusAndAnswersTheFramework)
{
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    tp::clear_console();
    Model.fixed_id = 0;
    begin();
    // The calls fall at 1000, 1100 and so on, so stopping at 9999 gives exactly 90. One unit more
    // would begin an eleventh cycle.
    tp::advance_ms(FIRST_CALL - 1 + 90 * STEP);  // ten cycles
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Ten channel traces of ten lines each, after the id, hop list and BK2421 lines.
    EXPECT_EQ(count_lines(tp::console(), "payload[8]="), 10);
    EXPECT_EQ(count_lines(tp::console(), "\n"), 4 + 100);
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_DEINIT), 1u);

    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 7}, {PROTOCMD_DEFAULT_NUMCHAN, 6}, {PROTOCMD_CHECK_AUTOBIND, 0},
        {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)HiSky_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    // The name comes first and then the values, so opts[2] is the value with number 1, the format
    // the HK310 tests pass to begin().
    const char **opts = (const char **)HiSky_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Format");
    EXPECT_STREQ(opts[2], "HK310 3Ch");
}

}  // namespace
