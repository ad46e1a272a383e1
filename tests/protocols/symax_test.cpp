// SymaX and X5C on the nRF24L01 simulator: address and hop channels from the id, wake, bind
// and data frames byte by byte, stick conversion, flags, and the framework's answers.
#include "nrf24_1_fixture.h"

namespace {

// Indices into frames() count from the last clear_frames, so a test that starts the protocol more
// than once must clear the log first for these positions to hold.
constexpr int WAKE = 0;         // frame index of the wake frame
constexpr int FIRST_BIND = 1;   // five bind frames follow it
// One wake frame and five bind frames take indices 0 to 5, so waiting for FIRST_DATA frames stops
// just as binding is complete, before a data frame is needed.
constexpr int FIRST_DATA = 6;

// Rebuilds the expected address apart from the protocol: four bytes come from the seeded generator
// and the fifth is fixed at 0xA2.
std::vector<u8> address_of(u32 fixed_id)
{
    u32 s = id_seed(fixed_id);
    std::vector<u8> a(5);
    a[4] = 0xA2;
    // The low byte is taken before the generator steps, so a[0] is the low byte of the seed
    // itself. The index also goes into each step, so the loop order is part of the result.
    for (u8 i = 0; i < 4; i++) {
        a[i] = (u8)s;
        rand32_r(&s, i);
    }
    return a;
}

// A fixed id whose address's first byte has these low five bits.
u32 id_with_low_bits(u8 bits)
{
    // The search starts at 1, which leaves 0 free to mean that nothing was found; the caller
    // asserts on that before using the id.
    for (u32 id = 1; id < 100000; id++)
        if ((address_of(id)[0] & 0x1F) == bits)
            return id;
    return 0;
}

// Tests set Model.fixed_id and Model.tx_power before begin() where start-up depends on them.
// begin() itself overwrites the first protocol option, with nonzero selecting the X5C format.
class SymaX : public Nrf24Test {
protected:
    void begin(u8 x5c = 0)
    {
        Model.protocol = PROTOCOL_SymaX;
        Model.proto_opts[0] = x5c;
        start(SYMAX_Cmds);
    }
    // The data frame sent with the sticks and switches as they are now.
    std::vector<u8> next_data()
    {
        // The first call has to pass the wake and bind frames, so it waits for at least seven in
        // total; later calls wait for just one more. The last frame logged is then a data frame
        // built after the caller changed the channels.
        const size_t n = std::max(frames().size() + 1, (size_t)FIRST_DATA + 1);
        EXPECT_TRUE(frames_until(n));
        return frames().back().payload;
    }
};

TEST_F(SymaX, WakeAndBindFramesCarryTheAddressOnTheBindChannels)
{
    for (u32 fixed_id : {0u, 1u, 0x12345678u}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed_id);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed_id;
        begin();
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        ASSERT_TRUE(frames_until(FIRST_DATA));
        const std::vector<u8> a = address_of(fixed_id);
        const sim::Frame &wake = frames()[WAKE];
        EXPECT_EQ(wake.channel, 8);
        EXPECT_EQ(wake.payload, (std::vector<u8>{0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF, 0, 0,
                                                 0, 0}));
        // Two frames go out on each bind channel, so the fifth frame is the first and only one on
        // the third channel, 0x40.
        const u8 bind_chans[] = {0x4B, 0x4B, 0x30, 0x30, 0x40};
        for (int n = 0; n < 5; n++) {
            const sim::Frame &f = frames()[(size_t)(FIRST_BIND + n)];
            SCOPED_TRACE(testing::Message() << "bind frame " << n);
            EXPECT_EQ(f.channel, bind_chans[n]);
            EXPECT_EQ(f.address, (std::vector<u8>{0xAB, 0xAC, 0xAD, 0xAE, 0xAF}));
            EXPECT_EQ(f.power & 0x28, 0x20);  // 250 kbit/s
            // The payload holds the address last byte first, the reverse of the order in
            // f.address. The checksum is the XOR of these nine bytes plus 0x55, cut to eight bits.
            std::vector<u8> p = {a[4], a[3], a[2], a[1], a[0], 0xAA, 0xAA, 0xAA, 0x00};
            u8 x = 0;
            for (u8 b : p)
                x ^= b;
            p.push_back((u8)(x + 0x55));
            EXPECT_EQ(f.payload, p);
        }
        // Binding ends with the fifth frame; data then go to the derived address.
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        ASSERT_TRUE(frames_until(FIRST_DATA + 1));
        EXPECT_EQ(frames()[FIRST_DATA].address, a);
        // The running protocol is stopped before the next pass clears the log and starts again, so
        // no late callback adds frames to the new run.
        CLOCK_StopTimer();
    }
}

TEST_F(SymaX, HopChannelsFollowTheAddressFirstByte)
{
    // In the first two rows the channels are the low bits plus 10, then steps of 16: 3 gives 13,
    // 29, 45 and 61, and 6 counted as 7 gives 17, 33, 49 and 65.
    const struct {
        u8 low_bits;
        std::vector<u8> chans;
    } cases[] = {
        {0x03, {13, 29, 45, 61}},
        {0x06, {17, 33, 49, 65}},  // 6 is taken as 7
        {0x12, {44, 12, 68, 36}},
        {0x16, {49, 17, 72, 40}},  // the first two raised by one
        {0x1A, {28, 60, 20, 52}},
        {0x1E, {0x21, 0x41, 0x18, 0x38}},
        {0x1F, {0x21, 0x41, 0x19, 0x39}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "low bits 0x" << std::hex << (int)c.low_bits);
        const u32 id = id_with_low_bits(c.low_bits);
        ASSERT_NE(id, 0u);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = id;
        begin();
        // Nine frames are one more than a full round of eight: frame 8 gives 8 / 2 % 4 = 0 and so
        // checks the return to the first channel.
        ASSERT_TRUE(frames_until(FIRST_DATA + 9));
        // Two frames per channel, round the four.
        for (int n = 0; n < 9; n++)
            EXPECT_EQ(frames()[(size_t)(FIRST_DATA + n)].channel, c.chans[(size_t)(n / 2 % 4)]) << "data frame " << n;
        CLOCK_StopTimer();
    }
}

TEST_F(SymaX, SticksGoInSignAndMagnitudeAndTheThrottleInZeroTo255)
{
    begin();
    // The magnitude is value * 127 / 10000 with the fraction dropped, and bit 7 is the sign. So
    // -78 gives magnitude 0 with the sign still set, 0x80, while -79 gives 0x81. Throttle is 128
    // plus the magnitude from zero up and 127 minus it below: 5000 gives 128 + 63 = 191, -79 gives
    // 126. Values past 10000 either way are limited first.
    const struct {
        s32 value;
        u8 stick, throttle;
    } cases[] = {
        {10000, 0x7F, 255}, {-10000, 0xFF, 0}, {0, 0x00, 128},   {-78, 0x80, 127},
        {-1, 0x80, 127},    {-79, 0x81, 126},  {79, 0x01, 129},  {12000, 0x7F, 255},
        {-32000, 0xFF, 0},  {5000, 0x3F, 191},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        for (int ch = 0; ch < 4; ch++)
            Channels[ch] = c.value;
        const std::vector<u8> p = next_data();
        ASSERT_EQ(p.size(), 10u);
        EXPECT_EQ(p[0], c.throttle);
        EXPECT_EQ(p[1], c.stick);  // elevator
        EXPECT_EQ(p[2], c.stick);  // rudder
        EXPECT_EQ(p[3], c.stick);  // aileron
        // The upper six bits of each stick byte are sent again, which puts the sign in bit 5. For
        // 5000, 0x3F >> 2 is 0x0F, so byte 5 is 0xCF with its two fixed top bits.
        EXPECT_EQ(p[5], (u8)((c.stick >> 2) | 0xC0));
        EXPECT_EQ(p[6], (u8)(c.stick >> 2));
        EXPECT_EQ(p[7], (u8)(c.stick >> 2));
        u8 x = 0;
        for (int i = 0; i < 9; i++)
            x ^= p[(size_t)i];
        EXPECT_EQ(p[9], (u8)(x + 0x55));
    }
}

TEST_F(SymaX, SwitchChannelsSetTheirFlagBits)
{
    begin();
    // Bytes 6 and 7 share their low six bits with the sticks, so these exact values hold only
    // while the sticks are centred; the loop below starts at channel index 4 and leaves them
    // alone.
    const struct {
        int ch;  // zero-based
        u8 num_channels;
        u8 b4, b6, b7;
    } cases[] = {
        {5, 9, 0x00, 0x40, 0x00},  // flip
        {6, 9, 0x40, 0x00, 0x00},  // picture
        {7, 9, 0x80, 0x00, 0x00},  // video
        {8, 9, 0x00, 0x00, 0x80},  // headless
        {8, 8, 0x00, 0x00, 0x00},  // beyond the model's channels
        {9, 12, 0x00, 0x00, 0x00}, // beyond the protocol's nine
    };
    for (const auto &c : cases) {
        for (int ch = 4; ch < OUTPUT_CHANNEL_COUNT; ch++)
            Channels[ch] = ch == c.ch ? 10000 : -10000;
        // The protocol is not restarted between rows, so a changed channel count must take effect
        // on the running one by the next data frame.
        Model.num_channels = c.num_channels;
        const std::vector<u8> p = next_data();
        EXPECT_EQ(p[4], c.b4) << "channel " << c.ch + 1;
        EXPECT_EQ(p[6], c.b6) << "channel " << c.ch + 1;
        EXPECT_EQ(p[7], c.b7) << "channel " << c.ch + 1;
    }
    // Centred sticks, idle throttle, switches off: only the fixed bits of byte 5 remain.
    for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
        Channels[ch] = 0;
    // A centred throttle would send 128 in byte 0, so it has to be pulled to the bottom for that
    // byte to be zero.
    Channels[2] = -10000;
    const std::vector<u8> p = next_data();
    // With 0xC0 the only nonzero byte, the XOR is 0xC0 and the checksum 0x115, cut to 0x15.
    EXPECT_EQ(p, (std::vector<u8>{0, 0, 0, 0, 0, 0xC0, 0, 0, 0, (u8)(0xC0 + 0x55)}));
}

TEST_F(SymaX, X5cUsesItsFixedAddressChannelListsAndSixteenByteFrames)
{
    Model.fixed_id = 777;  // the X5C ignores it
    begin(1);
    ASSERT_TRUE(frames_until(FIRST_DATA + 16));
    const std::vector<u8> x5c_addr = {0x6D, 0x6A, 0x73, 0x73, 0x73};
    const u8 bind_chans[] = {0x27, 0x27, 0x1B, 0x1B, 0x39};
    for (int n = 0; n < 5; n++) {
        const sim::Frame &f = frames()[(size_t)(FIRST_BIND + n)];
        EXPECT_EQ(f.channel, bind_chans[n]);
        EXPECT_EQ(f.address, x5c_addr);
        EXPECT_EQ(f.power & 0x28, 0x00);  // 1 Mbit/s
        // The last byte is a plain sum here, not the XOR used by the ten-byte format: 0xAE + 0xA9
        // + 0xC0 = 0x217, which leaves 0x17.
        EXPECT_EQ(f.payload, (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0xC0, 0x17}));
    }
    // Eight channels with two frames each make the sixteen data frames awaited above exactly one
    // full round.
    const u8 data_chans[] = {0x1D, 0x2F, 0x26, 0x3D, 0x15, 0x2B, 0x25, 0x24};
    for (int n = 0; n < 16; n++)
        EXPECT_EQ(frames()[(size_t)(FIRST_DATA + n)].channel, data_chans[n / 2]) << "data frame " << n;

    // Byte 0 is the throttle from 0 to 255. Byte 2 has its sign bit the other way round from bytes
    // 1 and 3: 0x80 at centre, 0xFF at full positive, 0x7F at full negative. Bytes 4 and 6 fall
    // from 0x3F to 0x20 as the sticks go up, while byte 5 rises from 0x40 to 0x5F.
    const struct {
        s32 aileron, elevator, throttle, rudder;
        std::vector<u8> head;  // bytes 0..6
    } cases[] = {
        {0, 0, -10000, 0, {0, 0, 0x80, 0, 0x3F, 0x40, 0x3F}},
        {10000, 10000, 10000, 10000, {255, 0x7F, 0xFF, 0x7F, 0x20, 0x5F, 0x20}},
        {-10000, -10000, 0, -10000, {128, 0xFF, 0x7F, 0xFF, 0x5F, 0x20, 0x5F}},
    };
    for (const auto &c : cases) {
        Channels[0] = c.aileron;
        Channels[1] = c.elevator;
        Channels[2] = c.throttle;
        Channels[3] = c.rudder;
        Channels[5] = 10000;  // flip
        Channels[7] = 10000;  // video
        // Binding is long over at this point, so one more frame is enough to pick up the new
        // channel values.
        ASSERT_TRUE(frames_until(frames().size() + 1));
        const std::vector<u8> &p = frames().back().payload;
        ASSERT_EQ(p.size(), 16u);
        EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 7), c.head) << "throttle " << c.throttle;
        EXPECT_EQ(p[7], 0xAE);
        EXPECT_EQ(p[8], 0xA9);
        EXPECT_EQ(p[14], 0x04 | 0x01 | 0x10);
        EXPECT_EQ(p[15], sum8(p, 15));
    }
}

TEST_F(SymaX, ChipSetUpAndTraceLines)
{
    // The chip type and power are chosen before begin(), because the register and bank 1 writes
    // checked below are made during start-up.
    sim::set_bk2421(true);
    Model.tx_power = TXPOWER_3mW;
    begin();
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0E);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_01_EN_AA), 0x00);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_02_EN_RXADDR), 0x3F);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP), 0x20 | 0x02 | 0x01);  // 250K, -12 dBm
    // The receive width of 10 equals the length of this format's data frame.
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_16_RX_PW_P5), 0x0A);
    const auto &bank1 = sim::bank1_writes();
    ASSERT_EQ(bank1.size(), 17u);
    EXPECT_EQ(bank1[3].second, (std::vector<u8>{0x99, 0x00, 0x39, 0x21}));
    EXPECT_EQ(bank1[4].second, (std::vector<u8>{0xF9, 0x96, 0x82, 0x1B}));
    // The last two writes repeat entry 4 with bits 1 and 2 of the first byte raised (0xF9 to 0xFF)
    // and then dropped again, so their order matters.
    EXPECT_EQ(bank1[15].second, (std::vector<u8>{0xFF, 0x96, 0x82, 0x1B}));
    EXPECT_EQ(bank1[16].second, (std::vector<u8>{0xF9, 0x96, 0x82, 0x1B}));
    tp::clear_console();
    ASSERT_TRUE(frames_until(FIRST_BIND + 2));
    const std::vector<u8> a = address_of(0);
    char line[120];
    snprintf(line, sizeof(line), "pkt 1: chan 0x4b, bind 1, data a2 %02x %02x %02x %02x aa aa aa 00", a[3], a[2], a[1],
             a[0]);
    EXPECT_NE(tp::console().find(line), std::string::npos) << tp::console();
    // A power change reaches the chip with the next frame.
    Model.tx_power = TXPOWER_150mW;
    // Two frames are awaited and only the last is checked, so a frame still at the old power in
    // between does not fail the test.
    ASSERT_TRUE(frames_until(frames().size() + 2));
    EXPECT_EQ(frames().back().power & 0x06, 0x06);
}

TEST_F(SymaX, AnswersTheFramework)
{
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 9}, {PROTOCMD_DEFAULT_NUMCHAN, 6}, {PROTOCMD_CHECK_AUTOBIND, 1},
        {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED}, {PROTOCMD_TELEMETRYTYPE, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)SYMAX_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    // 3 is outside the option's choices; asking for the option list must put it back to 0, which
    // is checked after the call.
    Model.proto_opts[0] = 3;
    const char **opts = (const char **)SYMAX_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "SymaX5C");
    EXPECT_STREQ(opts[2], "On");
    EXPECT_EQ(Model.proto_opts[0], 0);
    begin();
    ASSERT_TRUE(frames_until(FIRST_DATA + 1));
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_DEINIT), 1u);
    // The count is taken after the shutdown, so a single frame sent from a timer left running
    // would show up in the wait that follows.
    const size_t sent = frames().size();
    tp::advance_ms(20000);
    EXPECT_EQ(frames().size(), sent);
}

}  // namespace
