// S-FHSS and Skyartec over the CC2500 simulator: calibration per hop channel, the hop rule,
// 10-bit channel packing, the id without long runs of equal bits, trims and power; Skyartec
// ids, data and bind frames with their checksums, and the frame cycle.
#include <algorithm>

#include "cc2500_fixture.h"

namespace {

// The helpers take a captured frame apart again or rebuild the expected id on their own, so the
// tests compare the driver with a second calculation and not with its own tables.
class SfhssTest : public Cc2500ProtocolTest {
protected:
    static constexpr u32 FIRST_DATA = 10000 + 31 * 2000;  // start, 30 calibrations
    // The hop code has five bits split over two bytes: its low two are the top bits of byte 12,
    // its high three the low bits of byte 11.
    static u8 code_of(const sim::Frame &f) { return (u8)((f.payload[12] >> 6) | (f.payload[11] & 7) << 2); }
    static u8 chan_of(const sim::Frame &f) { return f.payload[5] >> 3; }
    // Unpacks the four 10-bit values of a frame, most significant bit first. The first takes bit 0
    // of byte 5, all of byte 6 and bit 7 of byte 7 (1 + 8 + 1 bits), the second the low five bits
    // of byte 7 and the high five of byte 8. The other two repeat this pattern three bytes further
    // on.
    static std::vector<u16> values(const sim::Frame &f)
    {
        const auto &p = f.payload;
        return {(u16)((p[5] & 1) << 9 | p[6] << 1 | p[7] >> 7), (u16)((p[7] & 0x1F) << 5 | p[8] >> 3),
                (u16)((p[8] & 1) << 9 | p[9] << 1 | p[10] >> 7), (u16)((p[10] & 0x1F) << 5 | p[11] >> 3)};
    }
    // The id as the receiver expects it, from the low 16 bits of the FrSky-style id.
    static std::vector<u8> tx_id(u32 fixed)
    {
        u32 r = serial_id(fixed) & 0xFFFF;
        // Starts with the complement of the first bit to be shifted in, so that bit never counts
        // as a repeat. After 16 shifts this starter sits in bit 16 and the casts to u8 drop it.
        u32 id = (r & 1) ? 0 : 1;
        int run = 0;
        for (int i = 0; i < 16; i++) {
            id = (id << 1) | (r & 1);
            r >>= 1;
            if ((id & 1) == ((id >> 1) & 1)) {
                // The run counts equal neighbours, so the seventh repeat is the eighth equal bit,
                // and that one is flipped. Low bits of 0xFFFF thus give 0xFEFE: seven ones and a
                // zero, twice. The next bit is compared with the flipped one.
                if (++run > 6) {
                    id ^= 1;
                    run = 0;
                }
            } else {
                run = 0;
            }
        }
        return {(u8)(id >> 8), (u8)id};
    }
    // Counts bits, not repeats, so a value with no equal neighbours gives 1 and the limit kept by
    // tx_id shows up as 7.
    static int longest_run(u16 v)
    {
        int best = 1, run = 1;
        for (int i = 1; i < 16; i++) {
            run = ((v >> i) & 1) == ((v >> (i - 1)) & 1) ? run + 1 : 1;
            best = std::max(best, run);
        }
        return best;
    }
};

TEST_F(SfhssTest, CalibratesEachChannelThenSendsWithIt)
{
    SFHSS_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(sim::reg(CC2500, CC2500_0F_FREQ0), 0xC4);
    EXPECT_EQ(sim::reg(CC2500, CC2500_00_IOCFG2), 0x2F);
    tp::advance_ms(10000);  // start: channel 0 tuned
    // The test plays the chip's part: while the driver waits on channel k, it plants calibration
    // values that differ for each k. The frames checked below must carry the values of their own
    // channel, so a mixed-up or stale table entry would show.
    for (int k = 0; k < 30; k++) {
        EXPECT_EQ(sim::reg(CC2500, CC2500_0A_CHANNR), k * 6 + 16);
        // What the synthesizer measured on this channel.
        sim::set_reg(CC2500, CC2500_23_FSCAL3, (u8)(0x40 + k));
        sim::set_reg(CC2500, CC2500_24_FSCAL2, (u8)k);
        sim::set_reg(CC2500, CC2500_25_FSCAL1, (u8)(0x80 | k));
        tp::advance_ms(2000);
    }
    EXPECT_TRUE(frames().empty());
    const std::vector<u32> t = frame_times(40);
    ASSERT_EQ(t.size(), 40u);
    // Counted from the end of the loop: one more step of 2000 passes after the last calibration
    // before data starts.
    EXPECT_EQ(t[0], 2000u);
    for (size_t i = 0; i < 40; i++) {
        const sim::Frame &f = frames()[i];
        const u8 c = chan_of(f);
        EXPECT_EQ(f.channel, c * 6 + 16);
        EXPECT_EQ(f.regs[CC2500_23_FSCAL3], 0x40 + c);
        EXPECT_EQ(f.regs[CC2500_24_FSCAL2], c);
        EXPECT_EQ(f.regs[CC2500_25_FSCAL1], 0x80 | c);
        if (i) {
            // The gaps add up to 1650 + 5150 = 6800 units for a 6.8 ms hop, so a simulator
            // millisecond stands for a microsecond of protocol time.
            EXPECT_EQ(t[i] - t[i - 1], i % 2 ? 1650u : 5150u) << i;  // two half-frames per 6.8 ms hop
        }
    }
}

TEST_F(SfhssTest, HopRule)
{
    // Several starts give several codes; each must follow the rule from channel 0.
    for (int start = 0; start < 4; start++) {
        sim::clear_frames(CC2500);
        SFHSS_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(70));
        const u8 code = code_of(frames()[0]);
        ASSERT_LT(code, 28);
        unsigned expected = 0;
        for (size_t i = 0; i < 70; i += 2) {
            EXPECT_EQ(chan_of(frames()[i]), expected) << "code " << (int)code << " frame " << i;
            EXPECT_EQ(chan_of(frames()[i + 1]), expected);
            EXPECT_EQ(code_of(frames()[i + 1]), code);
            // Steps run from 2 to 29 because the code is below 28. The sum wraps modulo 31
            // although only channels 0 to 29 exist, hence the extra step at 30. With code 5 the
            // hops go 0, 7, 14, 21, 28, then 35 - 31 = 4.
            expected += code + 2;
            if (expected >= 30) {
                if (expected == 30)
                    expected += code + 2;  // a step onto 30 takes a second step
                expected -= 31;
            }
        }
    }
    // With code 0 the hops run through the even channels, then the odd ones.
    std::vector<unsigned> seq;
    unsigned c = 0;
    for (int i = 0; i < 17; i++) {
        seq.push_back(c);
        c += 2;
        if (c >= 30) {
            if (c == 30)
                c += 2;
            c -= 31;
        }
    }
    EXPECT_EQ(seq, (std::vector<unsigned>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 1, 3}));
}

TEST_F(SfhssTest, ChannelPackingAndId)
{
    const s32 sticks[8] = {10000, -10000, 0, 5000, 20000, -20000, 1, -2500};
    for (int i = 0; i < 8; i++)
        Channels[i] = sticks[i];
    for (u32 fixed : {0u, 0x1234u, 0xFFFFFFFFu, 42u}) {
        SCOPED_TRACE(fixed);
        sim::clear_frames(CC2500);
        Model.fixed_id = fixed;
        SFHSS_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(2));
        const sim::Frame &a = frames()[0], &b = frames()[1];
        // The scale is reversed: 496 at centre, less 410 for each 10000. So 10000 gives 86, -10000
        // gives 906, 5000 gives 496 - 205 = 291, and -2500 gives 598 once the half is cut off. The
        // first frame holds channels 1 to 4, the second 5 to 8.
        EXPECT_EQ(values(a), (std::vector<u16>{86, 906, 496, 291}));
        EXPECT_EQ(values(b), (std::vector<u16>{86, 906, 496, 598}));  // limited; 1 truncates to centre
        for (const sim::Frame *f : {&a, &b}) {
            EXPECT_EQ(f->payload.size(), 13u);
            EXPECT_EQ(f->payload[0], 0x81);
            EXPECT_EQ(std::vector<u8>(f->payload.begin() + 1, f->payload.begin() + 3), tx_id(fixed));
            EXPECT_LE(longest_run((u16)(f->payload[1] << 8 | f->payload[2])), 7);
            EXPECT_EQ(f->payload[3], 0);
            EXPECT_EQ(f->payload[4], 0);
            // In each of these four bytes the bit just above the top bit of a channel value must
            // be set. values() masks these bits out, so they need their own check.
            EXPECT_EQ(f->payload[5] & 0x02, 0x02);
            EXPECT_EQ(f->payload[7] & 0x20, 0x20);
            EXPECT_EQ(f->payload[8] & 0x02, 0x02);
            EXPECT_EQ(f->payload[10] & 0x20, 0x20);
        }
        // The low six bits of the last byte tell the two half-frames apart; the two bits above
        // them belong to the hop code.
        EXPECT_EQ(a.payload[12] & 0x3F, 0x02);
        EXPECT_EQ(b.payload[12] & 0x3F, 0x0B);
    }
}

TEST_F(SfhssTest, TrimsAndPowerAtTheHop)
{
    SFHSS_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(2));
    EXPECT_EQ(frames()[0].power, 0xA9);
    Model.proto_opts[0] = -3;
    Model.proto_opts[1] = 10;
    Model.tx_power = TXPOWER_100mW;
    // The third frame opens the next hop, the first point where the new settings have to show.
    ASSERT_TRUE(run_frames(3));
    EXPECT_EQ(frames()[2].regs[CC2500_0C_FSCTRL0], 0xFD);
    // The coarse trim is added to a base of -60, which as a byte is the 0xC4 seen after init with
    // no trim. Here 10 - 60 = -50 is sent as 0xCE; the fine trim -3 goes out as 0xFD in the same
    // way.
    EXPECT_EQ(frames()[2].regs[CC2500_0F_FREQ0], (u8)(10 - 60));
    EXPECT_EQ(frames()[2].power, 0xFE);
}

TEST_F(SfhssTest, CommandsAnswerTheFramework)
{
    EXPECT_EQ(SFHSS_Cmds(PROTOCMD_NUMCHAN), 8u);
    EXPECT_EQ(SFHSS_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(SFHSS_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ((int)SFHSS_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    ProtoOption opts[4];
    ASSERT_EQ(PROTOCOL_ParseOptions((const char *const *)SFHSS_Cmds(PROTOCMD_GETOPTIONS), opts, 4), 2);
    EXPECT_STREQ(opts[1].name, "Freq-Coarse");
    EXPECT_EQ((intptr_t)SFHSS_Cmds(PROTOCMD_RESET), 1);
    // The chip stays absent for the rest of this test, which is why the Skyartec reset at the end
    // must also report -1.
    sim::set_present(CC2500, false);
    EXPECT_EQ((intptr_t)SFHSS_Cmds(PROTOCMD_RESET), -1);

    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_NUMCHAN), 7u);
    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((int)SKYARTEC_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 9;
    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_CURRENT_ID), 9u);
    EXPECT_EQ((intptr_t)SKYARTEC_Cmds(PROTOCMD_RESET), -1);
}

class SkyartecTest : public Cc2500ProtocolTest {
protected:
    // Recomputes the transmitter id from the seed and the fixed id, or from the chip's identity
    // bytes when the fixed id is 0. The final loop leaves no zero byte, as the bytes serve
    // separately as channel and addresses.
    static u32 id_of(u32 f)
    {
        u32 id = ID_SEED_A;
        if (f) {
            id ^= f + (f << 16);
        } else {
            const u32 p = 0x80, v = 0x03;  // PARTNUM and VERSION of the simulated chip
            id ^= p << 24 ^ v << 16 ^ ((v << 4) | (p >> 4)) << 8 ^ ((p << 4) | (v >> 4)) << 8;
        }
        for (int s = 0; s < 32; s += 8)
            if (((id >> s) & 0xFF) == 0)
                id |= ID_SEED_A & (0xFFu << s);
        return id;
    }
};

TEST_F(SkyartecTest, CycleOfBindAndDataFrames)
{
    const s32 sticks[7] = {-10000, 10000, 0, 5000, -15000, 15000, -2500};
    for (int i = 0; i < 7; i++)
        Channels[i] = sticks[i];
    for (u32 fixed : {0u, 0x3Au, 0x12345678u}) {
        SCOPED_TRACE(fixed);
        sim::clear_frames(CC2500);
        Model.fixed_id = fixed;
        const u32 id = id_of(fixed);
        SKYARTEC_Cmds(PROTOCMD_INIT);
        const std::vector<u32> t = frame_times(12);
        ASSERT_EQ(t.size(), 12u);
        EXPECT_EQ(t[0], 10000u);
        for (size_t i = 1; i < 12; i++)
            EXPECT_EQ(t[i] - t[i - 1], 6000u);  // a frame every other 3 ms state
        for (size_t i = 0; i < 12; i++) {
            const sim::Frame &f = frames()[i];
            // A cycle is six frames: one bind frame, then five data frames. Twelve frames cover
            // two cycles, so the return to binding is checked too.
            if (i % 6 == 0) {
                // The leading 0x0B counts the bytes after itself: the ten more listed here and the
                // checksum. The data frame's 0x13 works the same way, for 20 bytes in all.
                std::vector<u8> b = {0x0B, 0x7D, 0x01, 0x01, (u8)(id >> 24), (u8)(id >> 16), (u8)(id >> 8), (u8)id,
                                     0, 0, (u8)(id >> 16)};
                u8 x = 0;
                for (int k = 3; k <= 10; k++)
                    x ^= b[k];
                b.push_back(x);
                EXPECT_EQ(f.payload, b) << i;
                EXPECT_EQ(f.channel, 0x7D);
                EXPECT_EQ(f.address, (std::vector<u8>{0x7D, 0x7D}));
                EXPECT_EQ(f.regs[CC2500_09_ADDR], 0x7D);
                continue;
            }
            // 0, 1280, 640, 960, 0 (limited), 1280 (limited), 480; high byte first.
            std::vector<u8> d = {0x13, (u8)(id >> 16), 0x01, 0x00, 0x00, 0x05, 0x00, 0x02, 0x80, 0x03, 0xC0,
                                 0x00, 0x00, 0x05, 0x00, 0x01, 0xE0};
            // Three checks over different ranges: x17 is the XOR of all seven channel words, x18
            // that of the first six, and sum adds only the high bytes of the first six. For these
            // sticks they are 0xA0, 0x41 and 0x0F.
            u8 x17 = 0, x18 = 0, sum = 0;
            for (int k = 3; k <= 16; k++)
                x17 ^= d[k];
            for (int k = 3; k <= 14; k++)
                x18 ^= d[k];
            for (int k = 3; k <= 13; k += 2)
                sum = (u8)(sum + d[k]);
            d.push_back(x17);
            d.push_back(x18);
            d.push_back(sum);
            EXPECT_EQ(f.payload, d) << i;
            EXPECT_EQ(f.channel, (u8)(id >> 24));
            EXPECT_EQ(f.address, (std::vector<u8>{(u8)id, (u8)(id >> 8)}));
            // The address register equals the second payload byte, here as in the bind frame; the
            // other id bytes select the channel and the sync address.
            EXPECT_EQ(f.regs[CC2500_09_ADDR], (u8)(id >> 16));
        }
        SKYARTEC_Cmds(PROTOCMD_DEINIT);
    }
    // A zero byte of the id takes the seed's byte: 0x3A cancels bits 16..23 of the seed.
    EXPECT_EQ(id_of(0x3A), 0x4C3A918Du);
}

TEST_F(SkyartecTest, PowerAtTheEndOfEachCycle)
{
    SKYARTEC_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    EXPECT_EQ(frames()[0].power, 0xA9);
    Model.tx_power = TXPOWER_1mW;
    ASSERT_TRUE(run_frames(6));
    // Frames 1 to 5 finish the cycle that began before the change; frame 6, the next bind frame,
    // is the first at the new power.
    EXPECT_EQ(frames()[5].power, 0xA9);  // still the same cycle
    ASSERT_TRUE(run_frames(7));
    EXPECT_EQ(frames()[6].power, 0x6E);
}

TEST_F(SkyartecTest, BindFramesForTenThousandCyclesThenDone)
{
    SKYARTEC_Cmds(PROTOCMD_INIT);
    tp::advance_ms(10000);  // the first step
    // Every step asks for 3000 units: jump from step to step instead of ticking through them.
    for (int i = 1; i < 12 * 10001; i++) {
        tp::set_time_ms(tp::now_ms() + 3000);
        ALARMhandler();
    }
    size_t binds = 0;
    // Only bind frames have 12 bytes, data frames have 20, so the size is enough to count them.
    for (const sim::Frame &f : frames())
        binds += f.payload.size() == 12;
    EXPECT_EQ(binds, 10000u);
    EXPECT_EQ(frames().size(), 6u * 10001);
    EXPECT_EQ(frames()[6 * 9999].payload.size(), 12u);   // the last cycle that binds
    EXPECT_EQ(frames()[6 * 10000].payload.size(), 20u);  // then data only
    EXPECT_EQ(tp::console(), "Done binding\n");
}

// Ten minutes of virtual time with a restart, on the simulator and on the echo bus.
TEST_F(SfhssTest, LongRunsWithRestart)
{
    // The fitted round must come first: the module settings cleared for the second round are not
    // restored.
    for (bool fitted : {true, false}) {
        for (auto cmds : {SFHSS_Cmds, SKYARTEC_Cmds}) {
            SCOPED_TRACE(fitted * 10 + (cmds == SKYARTEC_Cmds));
            if (!fitted)
                memset(&Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
            tp::clear_console();
            sim::clear_frames(CC2500);
            cmds(PROTOCMD_BIND);
            tp::advance_ms(300000);
            cmds(PROTOCMD_INIT);
            tp::advance_ms(300000);
            if (fitted) {
                // At the pace measured above, 300000 units hold about 68 S-FHSS frames or 49
                // Skyartec frames, and there are two such runs. The limits sit just below 136 and
                // 98.
                EXPECT_GT(frames().size(), cmds == SFHSS_Cmds ? 130u : 95u);
            }
            // Skyartec gets through only about eight cycles per run, far from the 10000 after
            // which it prints its message, so any output here is unexpected.
            EXPECT_EQ(tp::console(), "");
            cmds(PROTOCMD_DEINIT);
        }
    }
}

}  // namespace
