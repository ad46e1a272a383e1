// V202 and JXD-506 on the nRF24L01 simulator: id and hop channels, bind and data frames,
// stick conversion (limited before it can wrap), switch flags, the LED blink rate, the wait
// for a frame still in the chip (bounded), options and the echo bus.
#include "nrf24_1_fixture.h"

namespace {

constexpr u32 PERIOD = 4000;

constexpr u8 freq_hopping[4][16] = {
    {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36, 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18},
    {0x2E, 0x33, 0x25, 0x38, 0x19, 0x12, 0x18, 0x16, 0x2A, 0x1C, 0x1F, 0x37, 0x2F, 0x23, 0x34, 0x10},
    {0x11, 0x1A, 0x35, 0x24, 0x28, 0x18, 0x25, 0x2A, 0x32, 0x2C, 0x14, 0x27, 0x36, 0x34, 0x1C, 0x17},
    {0x22, 0x27, 0x17, 0x39, 0x34, 0x28, 0x2B, 0x1D, 0x18, 0x2A, 0x21, 0x38, 0x10, 0x26, 0x20, 0x1F},
};

struct Identity {
    std::vector<u8> txid;
    std::vector<u8> chans;
    bool moved_down = false;  // a channel hit a low nibble of 0
};

Identity derive(u32 fixed_id)
{
    const u32 s = id_seed(fixed_id);
    Identity id;
    id.txid = {(u8)(s >> 16), (u8)(s >> 8), (u8)s};
    const u8 sum = (u8)(id.txid[0] + id.txid[1] + id.txid[2]);
    const u8 inc = (u8)((sum & 0x1E) >> 2);
    for (u8 c : freq_hopping[sum & 3]) {
        u8 v = (u8)(c + inc);
        if ((v & 0x0F) == 0) {
            v = (u8)(v - 3);
            id.moved_down = true;
        }
        id.chans.push_back(v);
    }
    return id;
}

class V202 : public Nrf24Test {
protected:
    void begin(ProtoCmds cmd = PROTOCMD_BIND, s16 format = 0, s16 rebind = 0, s16 slow = 0)
    {
        Model.protocol = PROTOCOL_V202;
        Model.proto_opts[0] = format;
        Model.proto_opts[1] = rebind;
        Model.proto_opts[2] = slow;
        start(V202_Cmds, cmd);
    }
    // Runs until the binding frames are out and one data frame follows.
    void bind_and_fly()
    {
        begin();
        ASSERT_TRUE(frames_until(6));
    }
    std::vector<u8> next_data()
    {
        EXPECT_TRUE(frames_until(frames().size() + 1));
        return frames().back().payload;
    }
};

TEST_F(V202, BindFramesCarryTheIdOnTheFirstHopChannels)
{
    bool saw_moved_down = false;
    for (u32 fixed_id : {0u, 1u, 77u, 0xDEADBEEFu, 123456u}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed_id);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed_id;
        const Identity id = derive(fixed_id);
        saw_moved_down |= id.moved_down;
        begin();
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        ASSERT_TRUE(frames_until(5 + 32));
        for (size_t n = 0; n < 5; n++) {
            const sim::Frame &f = frames()[n];
            EXPECT_EQ(f.channel, id.chans[n / 2]) << "bind frame " << n;
            EXPECT_EQ(f.address, (std::vector<u8>{0x66, 0x88, 0x68, 0x68, 0x68}));
            std::vector<u8> p = {0, 0, 0, 0, 0, 0, 0, id.txid[0], id.txid[1], id.txid[2], 0x00, 0, 0, 0, 0xC0};
            p.push_back(sum8(p, 15));
            EXPECT_EQ(f.payload, p);
        }
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        // Data continue the 32-frame cycle where binding left it, each channel twice.
        for (size_t n = 5; n < 5 + 32; n++)
            EXPECT_EQ(frames()[n].channel, id.chans[(n % 32) / 2]) << "frame " << n;
        CLOCK_StopTimer();
    }
    // One of the ids above lands on a channel with low nibble 0, which moves down by 3.
    EXPECT_TRUE(saw_moved_down);
}

TEST_F(V202, SticksAreLimitedBeforeTheyAreConverted)
{
    bind_and_fly();
    const struct {
        s32 value;
        u8 throttle, stick;
    } cases[] = {
        {10000, 255, 255}, {-10000, 0, 127}, {0, 128, 128}, {12000, 255, 255}, {-12000, 0, 127},
        {32767, 255, 255}, {5000, 191, 191}, {-5000, 64, 63},
    };
    for (const auto &c : cases) {
        for (int ch = 0; ch < 4; ch++)
            Channels[ch] = c.value;
        const std::vector<u8> p = next_data();
        ASSERT_EQ(p.size(), 16u);
        EXPECT_EQ(p[0], c.throttle) << "value " << c.value;
        EXPECT_EQ(p[1], c.stick) << "value " << c.value;
        EXPECT_EQ(p[2], c.stick);
        EXPECT_EQ(p[3], c.stick);
        EXPECT_EQ(std::vector<u8>(p.begin() + 4, p.begin() + 7), (std::vector<u8>{0x40, 0x40, 0x40}));
        EXPECT_EQ(p[15], sum8(p, 15));
    }
}

TEST_F(V202, SwitchFlagsPerFormat)
{
    const struct {
        s16 format;
        int ch;  // zero-based, switched on
        u8 num_channels;
        u16 flags;
        u8 b11;
    } cases[] = {
        {0, 5, 12, 0x0004, 0},    {0, 6, 12, 0x0001, 0},    {0, 7, 12, 0x0002, 0},
        {0, 8, 12, 0x0200, 0},    {0, 9, 12, 0x0800, 0},    {0, 10, 12, 0x2000, 0},
        {0, 10, 10, 0x0000, 0},   // beyond the model's channels
        {1, 9, 12, 0x0000, 0x40}, {1, 10, 12, 0x8000, 0},  {1, 11, 12, 0x0000, 0x01},
        {1, 11, 11, 0x0000, 0},   // channel 12 only with more than 11 channels
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " channel " << c.ch + 1);
        sim::clear_frames(NRF24L01);
        for (int ch = 5; ch < OUTPUT_CHANNEL_COUNT; ch++)
            Channels[ch] = 0;
        Channels[4] = 10000;  // LED off
        Channels[c.ch] = 10000;
        Model.num_channels = c.num_channels;
        begin(PROTOCMD_BIND, c.format);
        ASSERT_TRUE(frames_until(7));
        const std::vector<u8> &p = frames().back().payload;
        EXPECT_EQ(p[10], (u8)(c.flags >> 8));
        EXPECT_EQ(p[14], (u8)c.flags);
        EXPECT_EQ(p[11], c.b11);
        const std::vector<u8> buttons = c.format ? std::vector<u8>{0x40, 0x40} : std::vector<u8>{0, 0};
        EXPECT_EQ(std::vector<u8>(p.begin() + 12, p.begin() + 14), buttons);
        CLOCK_StopTimer();
    }
    // Channel 12 low sets the other JXD-506 bit.
    Channels[11] = -5000;
    Model.num_channels = 12;
    begin(PROTOCMD_BIND, 1);
    ASSERT_TRUE(frames_until(frames().size() + 7));
    EXPECT_EQ(frames().back().payload[11], 0x02);
}

TEST_F(V202, LedBlinkRateFollowsChannelFive)
{
    const struct {
        s32 value;
        int period;  // data frames per toggle; 0: steady
        bool lit;    // the steady state
    } cases[] = {
        {-10000, 0, true}, {10000, 0, false}, {-12000, 0, true}, {12000, 0, false},
        {-9999, 511, false}, {9999, 65, false}, {0, 288, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "channel 5 = " << c.value);
        sim::clear_frames(NRF24L01);
        Channels[4] = c.value;
        begin();
        const int n = c.period ? 2 * c.period + 300 : 300;
        ASSERT_TRUE(frames_until(5 + (size_t)n, 50000000));
        std::vector<int> toggles;
        bool prev = false;
        // The first data frame still has the count from before the stick was read.
        for (size_t i = 6; i < frames().size(); i++) {
            const bool lit = frames()[i].payload[14] & 0x10;
            if (i > 6 && lit != prev)
                toggles.push_back((int)i);
            prev = lit;
        }
        if (c.period == 0) {
            EXPECT_TRUE(toggles.empty());
            EXPECT_EQ(prev, c.lit);
        } else {
            ASSERT_GE(toggles.size(), 2u);
            EXPECT_EQ(toggles[1] - toggles[0], c.period);
        }
        CLOCK_StopTimer();
    }
}

TEST_F(V202, AFrameStillInTheChipIsWaitedForButNotForever)
{
    bind_and_fly();
    // The chip stops sending: powered down, no flag set.
    sim::set_reg(NRF24L01, NRF24L01_00_CONFIG, 0x0C);
    sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x00);
    const size_t sent = frames().size();
    tp::clear_console();
    // Checks every 100: a frame period's worth of them, then the next frame replaces it.
    tp::advance_ms(2 * PERIOD);
    EXPECT_EQ(count_lines(tp::console(), "Packet not sent yet\n"), 40);
    tp::advance_ms(2 * PERIOD);
    EXPECT_EQ(count_lines(tp::console(), "Packet not sent yet\n"), 80);
    EXPECT_EQ(frames().size(), sent);
    // Powered again, the next frame leaves and the waits stop.
    sim::set_reg(NRF24L01, NRF24L01_00_CONFIG, 0x0E);
    ASSERT_TRUE(frames_until(sent + 3, 20 * PERIOD));
    tp::clear_console();
    ASSERT_TRUE(frames_until(sent + 6, 4 * PERIOD));
    EXPECT_EQ(count_lines(tp::console(), "Packet not sent yet\n"), 0);
}

TEST_F(V202, OptionsSetBindingAndBitRate)
{
    // Plain start: no binding, data at once.
    begin(PROTOCMD_INIT);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    ASSERT_TRUE(frames_until(1));
    EXPECT_NE(frames()[0].payload[14], 0xC0);
    EXPECT_EQ(frames()[0].power & 0x28, 0x00);
    CLOCK_StopTimer();
    // Re-bind binds at a plain start; 250 kbit/s by option.
    sim::clear_frames(NRF24L01);
    begin(PROTOCMD_INIT, 0, 1, 1);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    ASSERT_TRUE(frames_until(1));
    EXPECT_EQ(frames()[0].payload[14], 0xC0);
    EXPECT_EQ(frames()[0].power & 0x28, 0x20);

    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 12}, {PROTOCMD_DEFAULT_NUMCHAN, 6}, {PROTOCMD_CHECK_AUTOBIND, 0},
        {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)V202_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    const char **opts = (const char **)V202_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Format");
    EXPECT_STREQ(opts[2], "JXD-506");
    EXPECT_STREQ(opts[4], "Re-bind");
    EXPECT_STREQ(opts[8], "250kbps");
}

TEST_F(V202, RunsOnTheEchoBusWithoutWaiting)
{
    memset(&Transmitter, 0, sizeof(struct Transmitter));  // no module: every byte echoes
    tp::clear_console();
    begin();
    tp::advance_ms(50000 + 150 + 5 * PERIOD);  // chip set-up, then five bind frames
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    tp::advance_ms(100 * PERIOD);
    const std::string con = tp::console();
    EXPECT_EQ(count_lines(con, "Packet not sent yet"), 0);
    EXPECT_EQ(count_lines(con, "Raw channels: "), 1);
    EXPECT_EQ(V202_Cmds(PROTOCMD_DEINIT), 1u);
}

}  // namespace
