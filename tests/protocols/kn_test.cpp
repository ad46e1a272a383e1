// KN (WLToys and Feilun) on the nRF24L01 simulator: address and hop channels, the six bind
// frames, repeated data frames with their repeat counter, the hop order, stick and
// auxiliary values (limited before packing), flags, options and the echo bus.
#include "nrf24_1_fixture.h"

namespace {

// Simulated milliseconds to wait after a start. The Feilun address test below expects exactly two
// frames by then, so the value covers the module's start and its first two bind frames.
constexpr u32 FIRST_CALL = 10000;
const std::vector<u8> BIND_ADDR = {'K', 'N', 'D', 'Z', 'K'};

// Works out the four channels expected for a WL Toys address. The address, low byte first, seeds a
// congruential generator whose u32 arithmetic wraps. For address 00 00 00 00 the first seed is
// 1013904223; shifted right by 8 it is 3960563, which leaves 21 modulo 73, so the first channel is
// 22.
std::vector<u8> wltoys_channels(const std::vector<u8> &addr)
{
    // The casts come before the shifts because a u8 promotes to signed int, where a byte of 0x80
    // or more shifted by 24 would reach the sign bit.
    u32 seed = (u32)addr[0] | (u32)addr[1] << 8 | (u32)addr[2] << 16 | (u32)addr[3] << 24;
    std::vector<u8> out;
    while (out.size() < 4) {
        seed = seed * 1664525 + 1013904223;
        const u8 b = (u8)((seed >> 8) % 73);
        bool free = true;
        // b is one below its channel, so this rejects a candidate equal to or right next to a
        // channel already chosen. With 22 taken, b of 20, 21 and 22 (channels 21 to 23) fail, and
        // the outer loop draws again from the advanced seed.
        for (u8 c : out)
            if (b <= c && c <= b + 2)
                free = false;
        if (free)
            out.push_back((u8)(b + 1));
    }
    return out;
}

class Kn : public Nrf24Test {
protected:
    // The arguments are not in option order: slot 0 is re-bind, 1 the bit rate, 2 the format and 3
    // the dynamic trims, the order of the headings checked in the options test. The slots are
    // filled before start() so that the start already finds them.
    void begin(ProtoCmds cmd = PROTOCMD_BIND, s16 format = 0, s16 use1m = 0, s16 dyntrim = 0, s16 rebind = 0)
    {
        Model.protocol = PROTOCOL_KN;
        Model.proto_opts[0] = rebind;
        Model.proto_opts[1] = use1m;
        Model.proto_opts[2] = format;
        Model.proto_opts[3] = dyntrim;
        start(KN_Cmds, cmd);
    }
    // Takes the address from bytes 4 to 7 of the first recorded frame. That holds only if this
    // frame is a bind frame, so callers clear the recording before they start the module and wait
    // for frames before they call this.
    std::vector<u8> address() const { return std::vector<u8>(frames()[0].payload.begin() + 4, frames()[0].payload.begin() + 8); }
    std::vector<u8> next_data()
    {
        EXPECT_TRUE(frames_until(frames().size() + 1, 20000));
        return frames().back().payload;
    }
};

TEST_F(Kn, BindFramesCarryTheAddressAndChannelsOnChannel83)
{
    for (s16 format : {0, 1}) {
        for (u32 fixed_id : {0u, 5u, 0xA5A5A5A5u}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " fixed id " << fixed_id);
            // Both recordings are emptied per case: address() reads frame 0, and the console
            // checks below expect exactly one line from this start.
            sim::clear_frames(NRF24L01);
            tp::clear_console();
            Model.fixed_id = fixed_id;
            begin(PROTOCMD_BIND, format, 1);
            EXPECT_NE(PROTOCOL_Binding(), 0u);
            ASSERT_TRUE(frames_until(6, FIRST_CALL + 6000));
            const std::vector<u8> a = address();
            const std::vector<u8> chans = format ? std::vector<u8>(4, 0) : wltoys_channels(a);
            // The 16 bytes are the first four letters of the bind address, the transmitter's
            // address, four channels (zeros for Feilun) and a tail. The tail's last byte is 1
            // because these cases start with the 1 Mbit/s option; the options test sees 0 there
            // without it.
            std::vector<u8> bind = {'K', 'N', 'D', 'Z', a[0], a[1], a[2], a[3]};
            bind.insert(bind.end(), chans.begin(), chans.end());
            bind.insert(bind.end(), {0, 0, 0, 1});
            for (int n = 0; n < 6; n++) {
                const sim::Frame &f = frames()[(size_t)n];
                EXPECT_EQ(f.channel, 83);
                EXPECT_EQ(f.address, BIND_ADDR);
                EXPECT_EQ(f.power & 0x28, 0x00);  // 1 Mbit/s
                EXPECT_EQ(f.payload, bind) << "bind frame " << n;
            }
            char line[80];
            snprintf(line, sizeof(line), "TX ID %02X %02X %02X %02X\n", a[0], a[1], a[2], a[3]);
            EXPECT_EQ(count_lines(tp::console(), line), 1);
            EXPECT_EQ(count_lines(tp::console(), format ? "KN protocol: Feilun\n" : "KN protocol: WL Toys\n"), 1);
            // The seventh frame is the first data frame. The address changes from the shared KNDZK
            // to the four address bytes plus 0x4B, the letter K that also ends the bind address.
            ASSERT_TRUE(frames_until(7, 2000));
            EXPECT_EQ(PROTOCOL_Binding(), 0u);
            EXPECT_EQ(frames()[6].address, (std::vector<u8>{a[0], a[1], a[2], a[3], 0x4B}));
            if (format) {
                // The Feilun address sums above 256; its channels come from that sum.
                EXPECT_GT(a[0] + a[1] + a[2] + a[3], 256);
                EXPECT_GE(a[1], 1);
                EXPECT_LE(a[1], 40);
            } else {
                for (size_t i = 0; i < 4; i++) {
                    EXPECT_GE(chans[i], 1);
                    EXPECT_LE(chans[i], 73);
                    // Compares each channel with those before it, so each pair is checked once. A
                    // distance of 2 is the closest the rejection rule in wltoys_channels() allows.
                    for (size_t j = 0; j < i; j++)
                        EXPECT_GE(std::abs(chans[i] - chans[j]), 2);
                }
            }
            // Stops this case's timer so that none of its frames arrive while the next case is set
            // up.
            CLOCK_StopTimer();
        }
    }
}

TEST_F(Kn, FeilunAddressesAlwaysSumAbove256)
{
    Model.protocol = PROTOCOL_KN;
    Model.proto_opts[2] = 1;
    // Runs 399 ids, from 7919 to 3159681, through the address derivation. The loop calls the
    // handler without begin(), so protocol and format are set once above.
    for (u32 id = 1; id < 400; id++) {
        Model.fixed_id = id * 7919;
        sim::clear_frames(NRF24L01);
        KN_Cmds(PROTOCMD_BIND);
        tp::advance_ms(FIRST_CALL);
        ASSERT_EQ(frames().size(), 2u);
        const std::vector<u8> &p = frames()[0].payload;
        // The bytes promote to int, so the sum keeps its carry; held in a u8 it could not pass
        // 255.
        ASSERT_GT(p[4] + p[5] + p[6] + p[7], 256) << "fixed id " << Model.fixed_id;
        CLOCK_StopTimer();
    }
}

TEST_F(Kn, DataFramesRepeatPerHopWithTheirCounter)
{
    const struct {
        s16 format;
        size_t repeats;
        u32 period;
    } cases[] = {{0, 5, 2000}, {1, 8, 1200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        sim::clear_frames(NRF24L01);
        begin(PROTOCMD_BIND, c.format);
        // Six bind frames and five hop groups: 6 + 25 = 31 frames for WL Toys, 6 + 40 = 46 for
        // Feilun. The fifth group is needed to see the hop index return to entry 0 after 1, 2 and
        // 3.
        ASSERT_TRUE(frames_until(6 + 5 * c.repeats, 100000));
        const std::vector<u8> a = address();
        // The Feilun channels use the address sum modulo 256: a sum of 300 gives 44, so the hops
        // alternate between 44 and 76.
        const u8 s = (u8)(a[0] + a[1] + a[2] + a[3]);
        const std::vector<u8> chans = c.format ? std::vector<u8>{s, (u8)(s + 32), s, (u8)(s + 32)} : wltoys_channels(a);
        for (size_t n = 0; n < 5 * c.repeats; n++) {
            const sim::Frame &f = frames()[6 + n];
            const size_t hop = n / c.repeats;
            // The first group goes out on the channel set before (the bind channel), then [1], [2] ...
            EXPECT_EQ(f.channel, hop == 0 ? 83 : chans[hop % 4]) << "data frame " << n;
            EXPECT_EQ(f.power & 0x28, 0x08);  // 2 Mbit/s
            // For WL Toys the repeat number sits in the top three bits and the hop index in bits 2
            // and 3. Frame n = 7 is repeat 2 of hop 1, so 2 << 5 | 1 << 2 = 0x44. Feilun frames
            // carry 0.
            const u8 counter = c.format ? 0 : (u8)((n % c.repeats) << 5 | (hop % 4) << 2);
            EXPECT_EQ(f.payload[13], counter) << "data frame " << n;
        }
        // One frame every period.
        const u32 t = tp::now_ms();
        // The clock is read right where the previous wait ended at a frame, so ten more frames
        // take exactly ten periods: 20000 or 12000.
        ASSERT_TRUE(frames_until(frames().size() + 10, 100000));
        EXPECT_EQ(tp::now_ms() - t, 10 * c.period);
        CLOCK_StopTimer();
    }
}

TEST_F(Kn, SticksAndAuxiliaryBytesAreLimitedBeforePacking)
{
    begin();
    ASSERT_TRUE(frames_until(7, 20000));
    // The stick column equals 512 + value * 511 / 10000 and the auxiliary column 100 + value /
    // 101, truncated towards zero after limiting to +-10000. So 5000 gives 767 and 149, while -100
    // still gives 100 but -101 gives 99. Unlimited, 12000 would give 1125, which no longer fits
    // the ten bits of 1023.
    const struct {
        s32 value;
        u16 stick;
        u8 aux;
    } cases[] = {
        {10000, 1023, 199}, {-10000, 1, 1}, {0, 512, 100}, {12000, 1023, 199}, {-12000, 1, 1},
        {-32768, 1, 1},     {5000, 767, 149}, {-100, 507, 100}, {-101, 507, 99}, {-19, 512, 100},
    };
    for (const auto &c : cases) {
        for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
            Channels[ch] = c.value;
        // A full hop group, so that the frame is built anew.
        ASSERT_TRUE(frames_until(frames().size() + 5, 20000));
        // The last of five new frames belongs to a group begun after the change, wherever in a
        // group the change fell. An earlier frame could still repeat the old sticks.
        const std::vector<u8> &p = frames().back().payload;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(p[(size_t)(2 * i)] << 8 | p[(size_t)(2 * i + 1)], c.stick) << "value " << c.value << " stick " << i;
        EXPECT_EQ(p[8], c.aux) << "value " << c.value;
        EXPECT_EQ(p[9], c.aux);
        EXPECT_EQ(p[10], c.aux);
        // Byte 11 rests at its centre although all channels are driven, since dynamic trims are
        // off here.
        EXPECT_EQ(p[11], 100);
    }
}

TEST_F(Kn, FlagsAndDynamicTrims)
{
    // Each row drives one zero-based channel. Channels 4 to 7 set a flag bit each. With dynamic
    // trims off, channels 9 and 10 drive bytes 9 and 10; with them on, sticks 1 and 3 drive bytes
    // 9 and 11 and channel 9 has no effect.
    const struct {
        s16 dyntrim;
        int ch;
        u8 flags;
        std::vector<u8> trims;  // bytes 9..11
    } cases[] = {
        {0, 4, 0x01, {100, 100, 100}}, {0, 5, 0x02, {100, 100, 100}}, {0, 6, 0x04, {100, 100, 100}},
        {0, 7, 0x40, {100, 100, 100}}, {0, 9, 0x00, {199, 100, 100}}, {0, 10, 0x00, {100, 199, 100}},
        {1, 1, 0x00, {199, 100, 100}}, {1, 3, 0x00, {100, 100, 199}}, {1, 9, 0x00, {100, 100, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "dyntrim " << c.dyntrim << " channel " << c.ch + 1);
        sim::clear_frames(NRF24L01);
        for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
            Channels[ch] = ch == c.ch ? 10000 : 0;
        begin(PROTOCMD_BIND, 0, 0, c.dyntrim);
        // The channels were set before the start, so the seventh frame, the first one after the
        // six bind frames, already carries them.
        ASSERT_TRUE(frames_until(7, 20000));
        const std::vector<u8> &p = frames().back().payload;
        EXPECT_EQ(p[12], c.flags);
        EXPECT_EQ(std::vector<u8>(p.begin() + 9, p.begin() + 12), c.trims);
        EXPECT_EQ(p[14], 0);
        EXPECT_EQ(p[15], 0);
        CLOCK_StopTimer();
    }
}

TEST_F(Kn, OptionsAndTheFramework)
{
    // A plain start sends data at once, at 1 Mbit/s by option.
    begin(PROTOCMD_INIT, 0, 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    ASSERT_TRUE(frames_until(1, 20000));
    EXPECT_NE(frames()[0].address, BIND_ADDR);
    EXPECT_EQ(frames()[0].power & 0x28, 0x00);
    CLOCK_StopTimer();
    // Re-bind binds at a plain start.
    sim::clear_frames(NRF24L01);
    begin(PROTOCMD_INIT, 0, 0, 0, 1);
    ASSERT_TRUE(frames_until(1, 20000));
    EXPECT_EQ(frames()[0].address, BIND_ADDR);
    EXPECT_EQ(frames()[0].payload[15], 0);

    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 11}, {PROTOCMD_DEFAULT_NUMCHAN, 11}, {PROTOCMD_CHECK_AUTOBIND, 0},
        {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED},
    };
    // Compared as intptr_t because the handler returns numbers and pointers through one integer
    // type; the option list below comes back the same way.
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)KN_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    const char **opts = (const char **)KN_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    // The headings stand at entries 0, 4, 8 and 12, in the order of proto_opts[0] to [3]. Entry 10
    // is the second choice under Format, which makes Feilun format 1.
    EXPECT_STREQ(opts[0], "Re-bind");
    EXPECT_STREQ(opts[4], "1Mbps");
    EXPECT_STREQ(opts[8], "Format");
    EXPECT_STREQ(opts[10], "Feilun");
    EXPECT_STREQ(opts[12], "DynTrim");
    EXPECT_EQ(KN_Cmds(PROTOCMD_DEINIT), 1u);
}

TEST_F(Kn, RunsOnTheEchoBus)
{
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    tp::clear_console();
    begin();
    tp::advance_ms(60000);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const std::string con = tp::console();
    EXPECT_EQ(count_lines(con, "KN protocol: WL Toys\n"), 1);
    EXPECT_EQ(count_lines(con, "TX ID "), 1);
    EXPECT_EQ(count_lines(con, "FQ ch "), 1);
    // Counting bare newlines also catches an unexpected extra line, which the three searches above
    // would miss.
    EXPECT_EQ(count_lines(con, "\n"), 5);  // the three above and the two BK2421 lines
    EXPECT_EQ(KN_Cmds(PROTOCMD_DEINIT), 1u);
}

}  // namespace
