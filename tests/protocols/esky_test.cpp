// ESky and ESky150 on the nRF24L01 simulator: ids, channel plans, bind and data frames byte
// by byte, the six-slot cycle, the "sent" test on a chip that does not report, options and a
// long run of each on the echo stub.
#include <cstdio>

#include "config/tx.h"
#include "nrf2_fixture.h"

namespace {

// ---- ESky ----

class Esky : public Nrf2Test {
protected:
    void begin(ProtoCmds cmd = PROTOCMD_INIT)
    {
        Model.protocol = PROTOCOL_ESKY;
        // The console is emptied before the launch because plan() takes the first "channel code"
        // line it finds; a line left by an earlier start would otherwise be read as this one's.
        tp::clear_console();
        launch(ESKY_Cmds, cmd);
    }
    // The id bytes the transmitter uses.
    static std::vector<u8> tx_id()
    {
        // Call this after the last change to Model: with no fixed id the result hangs on the
        // checksums of both whole records, and begin() itself writes Model.protocol.
        const u32 f = Model.fixed_id;
        // The sum wraps at 32 bits: 0x1234 becomes 0x12341234 and 0xFFFFFFFF becomes 0xFFFEFFFF
        // before the seed is mixed in. Without a fixed id the remainder stays below 999999, so it
        // fits the three bytes kept.
        const u32 id = f ? ID_SEED_A ^ (f + (f << 16))
                         : (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % 999999;
        // Only the low 24 bits of the id are sent, highest byte first; the fourth byte is
        // constant.
        return {(u8)(id >> 16), (u8)(id >> 8), (u8)id, 0xBB};
    }
    struct Plan {
        int code, c1, c2;
    };
    // The plan printed at the first callback.
    Plan plan() const
    {
        // If the line is absent the fields stay at -1, so the callers' comparisons fail instead of
        // passing on leftover values.
        Plan p{-1, -1, -1};
        const std::string con = tp::console();
        const size_t at = con.find("channel code ");
        if (at != std::string::npos)
            sscanf(con.c_str() + at, "channel code %d, channel1 %d, channel2 %d", &p.code, &p.c1, &p.c2);
        return p;
    }
};

TEST_F(Esky, ChannelPlanFollowsTheDrawnCode)
{
    // The code comes from the shared generator: restart until every case has been drawn.
    bool seen_zero = false;
    // The code takes one of 74 values and only zero ends the loop early. The cap of 3000 restarts
    // keeps the test finite, and every draw on the way is checked in full as well.
    for (int attempt = 0; attempt < 3000 && !seen_zero; attempt++) {
        sim::clear_frames(NRF24L01);
        begin();
        // The first data frame goes out at 50150 and the others follow 3333 apart, so five periods
        // later there are exactly six.
        at(50150 + 5 * 3333);  // six data frames: one whole cycle
        const Plan p = plan();
        const int a = p.code - 10;
        ASSERT_GE(a, 0);
        ASSERT_LT(a, 74);
        // The two channels are half the range of 74 apart: a = 10 gives 87 % 74 + 10 = 23 and 50 +
        // 10 = 60. Both stay within 10 to 83.
        ASSERT_EQ(p.c1, (5 * a + 37) % 74 + 10);
        ASSERT_EQ(p.c2, (5 * a) % 74 + 10);
        ASSERT_EQ(frames().size(), 6u);
        // The channel changes once in a cycle, after three slots, while the last payload byte
        // repeats every three: 6, twice channel1, twice channel2. Doubling the highest channel
        // gives 166, which still fits a byte.
        const int chans[6] = {p.c1, p.c1, p.c1, p.c2, p.c2, p.c2};
        const int ends[6] = {6, (u8)(2 * p.c1), (u8)(2 * p.c2), 6, (u8)(2 * p.c1), (u8)(2 * p.c2)};
        for (int n = 0; n < 6; n++) {
            ASSERT_EQ(frames()[(size_t)n].channel, chans[n]) << "slot " << n;
            ASSERT_EQ(frames()[(size_t)n].payload[12], ends[n]) << "slot " << n;
        }
        // Code 10 is the low edge: channel1 = 37 + 10 = 47 and channel2 = 0 + 10 = 10, so slots 1
        // and 2 end in 94 and 20. These literals check the formulas above against plain numbers.
        if (a == 0) {
            seen_zero = true;
            EXPECT_EQ(p.c1, 47);
            EXPECT_EQ(p.c2, 10);
            EXPECT_EQ(frames()[1].payload[12], 94);
            EXPECT_EQ(frames()[2].payload[12], 20);
        }
        // The timer is stopped so that no callback of this run is left pending when the next pass
        // clears the frames and launches again.
        CLOCK_StopTimer();
    }
    EXPECT_TRUE(seen_zero);
}

TEST_F(Esky, DataFramesCarrySixPulseWidthsReadOncePerCycle)
{
    // A fixed id keeps the expected address independent of the record checksums.
    Model.fixed_id = 0x1234;
    begin();
    at(50150);
    ASSERT_EQ(frames().size(), 1u);
    const sim::Frame &first = frames()[0];
    EXPECT_EQ(first.address, tx_id());
    std::vector<u8> centred;
    for (int i = 0; i < 6; i++) {
        // 0x05DC is 1500, the centred pulse width, sent high byte first for each of the six
        // channels.
        centred.push_back(0x05);
        centred.push_back(0xDC);
    }
    EXPECT_EQ(std::vector<u8>(first.payload.begin(), first.payload.begin() + 12), centred);
    EXPECT_EQ(first.payload.size(), 13u);
    // A change in mid-cycle waits for the next slot 0.
    Channels[0] = 10000;
    Channels[5] = -10000;
    Channels[2] = 20000;
    at(50150 + 5 * 3333);
    ASSERT_EQ(frames().size(), 6u);
    // Slot 5 still belongs to the first cycle: its high byte is the 0x05 of 1500, whereas the new
    // 2000 is 0x07D0 and would show 0x07.
    EXPECT_EQ(frames()[5].payload[0], 0x05);
    at(50150 + 6 * 3333);
    // The seventh frame is slot 0 of the second cycle, the first that may carry the new values;
    // its last byte is back to 6.
    ASSERT_EQ(frames().size(), 7u);
    const std::vector<u8> &p = frames()[6].payload;
    EXPECT_EQ((p[0] << 8) | p[1], 2000);
    EXPECT_EQ((p[4] << 8) | p[5], 2000);  // limited
    EXPECT_EQ((p[10] << 8) | p[11], 1000);
    EXPECT_EQ(frames()[6].payload[12], 6);
}

TEST_F(Esky, BindsWithAThousandFramesOnChannel50)
{
    Model.fixed_id = 0xA5A5F00D;
    begin(PROTOCMD_BIND);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    // The value 0x01 selects a three-byte address on the nRF24L01 and 0x02 a four-byte one.
    // Binding uses the short form, which is why the bind address below has three zeros and the
    // data address four bytes.
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), 0x01);
    at(50150);
    // The plan can be read only now, since the line is printed by the first callback and not by
    // the start command.
    const Plan p = plan();
    const std::vector<u8> id = tx_id();
    ASSERT_EQ(frames().size(), 1u);
    // The id goes in reverse order and without its constant fourth byte. The channel code follows,
    // from which a receiver can work out both data channels.
    const std::vector<u8> bind = {id[2], id[1], id[0], (u8)p.code, 0x18, 0x29, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(frames()[0].payload, bind);
    EXPECT_EQ(frames()[0].address, (std::vector<u8>{0, 0, 0}));
    EXPECT_EQ(frames()[0].channel, 50);
    // The first frame counts as one, so the thousandth is sent 999 periods later. By then binding
    // has ended and the address width is already that of data, one period before the first data
    // frame.
    at(50150 + 999 * 3333);
    ASSERT_EQ(frames().size(), 1000u);
    for (const sim::Frame &f : frames())
        ASSERT_EQ(f.payload, bind);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), 0x02);
    at(50150 + 1000 * 3333);
    ASSERT_EQ(frames().size(), 1001u);
    EXPECT_EQ(frames().back().address, id);
    // Data begins at slot 0, hence on channel1.
    EXPECT_EQ(frames().back().channel, p.c1);
}

TEST_F(Esky, IdFromTheFixedIdOrFromTheRecords)
{
    // Zero takes the checksum branch. 0x00010001 makes the shifted half overlap the original,
    // giving 0x00020001, and all ones makes the sum overflow.
    for (u32 fixed : {0u, 1u, 0x00010001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed;
        begin();
        at(50150);
        ASSERT_EQ(frames().size(), 1u);
        // The expected id is worked out after the start, when Model holds the same bytes the
        // protocol read.
        EXPECT_EQ(frames()[0].address, tx_id());
        CLOCK_StopTimer();
    }
    // With no fixed id, any change to the records gives another id.
    Model.fixed_id = 0;
    const std::vector<u8> before = tx_id();
    Model.num_channels = 5;
    EXPECT_NE(tx_id(), before);
}

TEST_F(Esky, AFrameNotYetReportedSentIsWaitedForABoundedTime)
{
    begin();
    at(50150 + 3333);
    ASSERT_EQ(frames().size(), 2u);
    // The flag is cleared by hand after the second frame, so the third callback finds that frame
    // still unreported.
    sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x00);  // the chip has not reported it
    tp::clear_console();
    // The third frame is due now, but only the first look takes place: one console line and no new
    // frame.
    at(50150 + 2 * 3333);
    EXPECT_EQ(frames().size(), 2u);
    EXPECT_EQ(count_lines(tp::console(), "Packet not sent yet\n"), 1);
    // Ten looks 100 units apart, then the next frame goes regardless.
    at(50150 + 2 * 3333 + 9 * 100);
    EXPECT_EQ(frames().size(), 2u);
    EXPECT_EQ(count_lines(tp::console(), "Packet not sent yet\n"), 10);
    at(50150 + 2 * 3333 + 10 * 100);
    EXPECT_EQ(frames().size(), 3u);
    // Reported sent: the next looks find it at once.
    at(50150 + 3 * 3333 + 10 * 100);
    EXPECT_EQ(frames().size(), 4u);
    EXPECT_EQ(count_lines(tp::console(), "Packet not sent yet\n"), 10);
}

TEST_F(Esky, ChipSetUpAndFrameworkAnswers)
{
    // This must come before the start, since the bank 1 writes checked below happen during chip
    // set-up.
    sim::set_bk2421(true);
    Model.fixed_id = 99;
    begin();
    const struct {
        u8 reg, value;
    } regs[] = {
        {NRF24L01_00_CONFIG, 0x0C},  {NRF24L01_01_EN_AA, 0x00},  {NRF24L01_02_EN_RXADDR, 0x01},
        {NRF24L01_03_SETUP_AW, 0x02}, {NRF24L01_04_SETUP_RETR, 0}, {NRF24L01_05_RF_CH, 50},
        {NRF24L01_06_RF_SETUP, 0x07}, {NRF24L01_11_RX_PW_P0, 13}, {NRF24L01_16_RX_PW_P5, 13},
    };
    // These are the values right after the start. CONFIG 0x0C has the checksum on but the power-up
    // bit, 0x02, still clear.
    for (const auto &r : regs)
        EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
    std::vector<u8> written;
    for (const auto &w : sim::bank1_writes())
        written.push_back(w.first);
    // Order matters here as well as content: register 4 is written three times, once in sequence
    // and twice more at the very end.
    EXPECT_EQ(written, (std::vector<u8>{0, 1, 2, 3, 4, 5, 0x0C, 0x0D, 0x0E, 4, 4}));
    // Power-up happens by 50000, ahead of the first frame at 50150; only the 0x02 bit has changed.
    at(50000);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0E);

    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 6}, {PROTOCMD_DEFAULT_NUMCHAN, 6}, {PROTOCMD_CHECK_AUTOBIND, 0},
        {PROTOCMD_CURRENT_ID, 99}, {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED},
        {PROTOCMD_GETOPTIONS, 0}, {PROTOCMD_RESET, 0}, {PROTOCMD_DEINIT, 0},
    };
    // The commands run in table order with DEINIT last, so the register check after the loop sees
    // the chip as all of them left it.
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)ESKY_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    // The framework stops the timer; the module leaves the chip as it is.
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0E);
}

TEST_F(Esky, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    // Binding alone takes 1000 frames of 3333 units; the bind run goes on to see data after it.
    for (ProtoCmds cmd : {PROTOCMD_BIND, PROTOCMD_INIT}) {
        SCOPED_TRACE(cmd == PROTOCMD_BIND ? "bind" : "init");
        sim::clear_log(NRF24L01);
        begin(cmd);
        // The bind run ends at 3683150: the first callback, a thousand bind periods, then 300000
        // units of data.
        const u32 end = cmd == PROTOCMD_BIND ? 50150 + 1000 * 3333 + 300000 : 300000;
        at(end);
        // The stub reads every flag set: each frame counts as sent, none is waited for.
        EXPECT_EQ(count_lines(tp::console(), "Packet not sent yet"), 0);
        const auto writes = payload_writes();
        // One frame at 50150 plus one for each full period after it: the bind run gives 1 + 1090 =
        // 1091 and the plain run 1 + 74 = 75.
        ASSERT_EQ(writes.size(), (size_t)(1 + (end - 50150) / 3333));
        size_t binds = 0;
        for (const auto &w : writes) {
            ASSERT_EQ(w.size(), 13u);
            // A data frame cannot match. Its byte 4 is the high byte of a pulse width from 1000 to
            // 2000, so 0x03 to 0x07, and its last byte is 6 or at least 20.
            binds += w[4] == 0x18 && w[5] == 0x29 && w[12] == 0;
        }
        EXPECT_EQ(binds, cmd == PROTOCMD_BIND ? 1000u : 0u);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        CLOCK_StopTimer();
    }
}

// ---- ESky150 ----

class Esky150 : public Nrf2Test {
protected:
    // Each start sets seven channels, because the frame also carries channels 5 to 7. A test that
    // needs another count has to set it after this call.
    void begin(ProtoCmds cmd = PROTOCMD_INIT, s16 rebind = 0)
    {
        Model.protocol = PROTOCOL_ESKY150;
        Model.proto_opts[0] = rebind;
        Model.num_channels = 7;
        tp::clear_console();
        launch(ESKY150_Cmds, cmd);
    }
    static std::vector<u8> addr()
    {
        // The address is the four bytes of the generator state, highest first, and depends on the
        // fixed id alone. No record checksum enters, so changing channels or options leaves it as
        // it is.
        const u32 s = nrfid::state(ID_SEED_A, Model.fixed_id, 4);
        return {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s};
    }
    static std::vector<int> hops()
    {
        const std::vector<u8> a = addr();
        // The bytes are put together lowest first, which swaps the state around: 0x11223344 is
        // used as 0x44332211. Taking the remainder of the unswapped state would give other
        // channels.
        const u32 r = (u32)a[0] | (u32)a[1] << 8 | (u32)a[2] << 16 | (u32)a[3] << 24;
        // The remainder is 0 to 36, so the first channel lies in 2 to 38 and the second in 42 to
        // 78.
        return {(int)(r % 37 + 2), (int)(r % 37 + 42)};
    }
};

TEST_F(Esky150, CentredFrameAndItsFields)
{
    begin();
    at(10000);
    ASSERT_EQ(frames().size(), 1u);
    const std::vector<int> h = hops();
    // Each stick is 12 bits, 0x5DC for 1500, which leaves the high nibble of its first byte free.
    // The first of these holds the flags, 0xA. The next three hold the digits 5, D and C of
    // channel 6, also 1500.
    std::vector<u8> want = {(u8)h[0], (u8)h[1], 0xA5, 0xDC, 0x55, 0xDC, 0xD5, 0xDC, 0xC5, 0xDC, 0, 0, 0, 0};
    want.push_back(sum8(want, 14));
    EXPECT_EQ(frames()[0].payload, want);
    EXPECT_EQ(frames()[0].address, addr());

    // Channels 5 and 7 each become a level of two bits: 0 below -5000, 1 below 0, 2 below 5000, 3
    // from there on. Channel 5 has the upper pair, so 3 and 0 give 0xC. The low nibble 5 belongs
    // to the first stick.
    const struct {
        s32 ch5, ch7;
        u8 num_channels;
        u8 byte2;
    } cases[] = {
        {-10000, -10000, 7, 0x05}, {-5001, -5001, 7, 0x05}, {-5000, -5000, 7, 0x55}, {-1, -1, 7, 0x55},
        {0, 0, 7, 0xA5},           {4999, 4999, 7, 0xA5},   {5000, 5000, 7, 0xF5},   {10000, 10000, 7, 0xF5},
        // Channels the model does not mix read 0.
        {10000, 10000, 4, 0x05},   {10000, 10000, 6, 0xC5}, {10000, 10000, 5, 0xC5},
    };
    for (const auto &c : cases) {
        Channels[4] = c.ch5;
        Channels[6] = c.ch7;
        Model.num_channels = c.num_channels;
        const size_t n = frames().size();
        // One period is 4800 units, so each case yields exactly one new frame, built from the
        // values just set.
        tp::advance_ms(4800);
        ASSERT_EQ(frames().size(), n + 1);
        EXPECT_EQ(frames().back().payload[2], c.byte2) << c.ch5 << " with " << (int)c.num_channels << " channels";
    }
    Channels[4] = 0;
    Channels[6] = 0;
    Model.num_channels = 7;
    // Sticks: throttle and elevator plain, aileron and rudder reversed; aux 6 split in nibbles.
    Channels[0] = 10000;
    Channels[1] = 10000;
    Channels[2] = -10000;
    // This value tells the direction: plain it would give 1300, reversed it gives 1500 + 200 =
    // 1700.
    Channels[3] = -4000;
    Channels[5] = 10000;  // 2000 = 0x7D0
    tp::advance_ms(4800);
    const std::vector<u8> &p = frames().back().payload;
    EXPECT_EQ(((p[2] & 0x0F) << 8) | p[3], 2000);
    EXPECT_EQ(((p[4] & 0x0F) << 8) | p[5], 1000);
    EXPECT_EQ(((p[6] & 0x0F) << 8) | p[7], 1000);
    EXPECT_EQ(((p[8] & 0x0F) << 8) | p[9], 1700);
    // The three nibbles 7, D and 0 make up 0x7D0, the 2000 of channel 6.
    EXPECT_EQ(p[4] & 0xF0, 0x70);
    EXPECT_EQ(p[6] & 0xF0, 0xD0);
    EXPECT_EQ(p[8] & 0xF0, 0x00);
    EXPECT_EQ(p[14], sum8(p, 14));
}

TEST_F(Esky150, DataAlternatesBetweenTwoChannelsFortyApart)
{
    for (u32 fixed : {0u, 7u, 0xCAFEBABEu}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed;
        begin();
        const std::vector<int> h = hops();
        EXPECT_GE(h[0], 2);
        EXPECT_LE(h[0], 38);
        char line[64];
        snprintf(line, sizeof(line), "Using channels %02d and %02d\n", h[0], h[1]);
        EXPECT_EQ(count_lines(tp::console(), line), 1);
        const std::vector<u8> a = addr();
        snprintf(line, sizeof(line), "TX ID %02X %02X %02X %02X\n", a[0], a[1], a[2], a[3]);
        EXPECT_EQ(count_lines(tp::console(), line), 1);
        // Six frames, the first at 10000, go three times round the pair of channels, starting with
        // the lower one.
        at(10000 + 5 * 4800);
        ASSERT_EQ(frames().size(), 6u);
        for (size_t n = 0; n < 6; n++)
            EXPECT_EQ(frames()[n].channel, h[n % 2]) << "frame " << n;
        CLOCK_StopTimer();
    }
}

TEST_F(Esky150, BindsWithSixFramesOnChannel1ByRequestOrOption)
{
    // Either the bind command or the option alone is enough to bind; a plain start with the option
    // off goes straight to data.
    const struct {
        ProtoCmds cmd;
        s16 rebind;
        bool binds;
    } cases[] = {{PROTOCMD_INIT, 0, false}, {PROTOCMD_INIT, 1, true}, {PROTOCMD_BIND, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " re-bind " << c.rebind);
        sim::clear_frames(NRF24L01);
        begin(c.cmd, c.rebind);
        EXPECT_EQ(PROTOCOL_Binding() != 0, c.binds);
        EXPECT_EQ(count_lines(tp::console(), "ESky2 protocol started\n"), 1);
        const std::vector<u8> a = addr();
        // The address appears twice, on both sides of the four letters that also serve as the bind
        // address, and three zeros fill the frame to 15 bytes.
        const std::vector<u8> bind = {a[0], a[1], a[2], a[3], 's', 's', 't', 'c', a[0], a[1], a[2], a[3], 0, 0, 0};
        const size_t binds = c.binds ? 6 : 0;
        at(10000);
        EXPECT_EQ(frames().size(), c.binds ? 2u : 1u);  // the first bind frame goes twice at once
        // Binding delays the first data frame from 10000 to 20000. At that moment there are six
        // bind frames and one data frame.
        at(c.binds ? 20000 : 10000);
        ASSERT_EQ(frames().size(), binds + 1);
        for (size_t n = 0; n < binds; n++) {
            EXPECT_EQ(frames()[n].payload, bind);
            EXPECT_EQ(frames()[n].channel, 1);
            EXPECT_EQ(frames()[n].address, (std::vector<u8>{'s', 's', 't', 'c'}));
        }
        EXPECT_EQ(frames()[binds].address, a);
        EXPECT_EQ(frames()[binds].channel, hops()[0]);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        CLOCK_StopTimer();
    }
}

TEST_F(Esky150, ChipSetUpAndFrameworkAnswers)
{
    sim::set_bk2421(true);
    Model.fixed_id = 3;
    begin();
    const struct {
        u8 reg, value;
    } regs[] = {
        {NRF24L01_00_CONFIG, 0x0E}, {NRF24L01_01_EN_AA, 0}, {NRF24L01_03_SETUP_AW, 2}, {NRF24L01_06_RF_SETUP, 0x0F},
        {NRF24L01_11_RX_PW_P0, 15}, {NRF24L01_1C_DYNPD, 1}, {NRF24L01_1D_FEATURE, 7},
    };
    // Unlike ESky, CONFIG already has the power-up bit set when the start returns.
    for (const auto &r : regs)
        EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_0A_RX_ADDR_P0)[0], 's');
    const auto &b1 = sim::bank1_writes();
    // The count is asserted first because the entries below are picked by position.
    ASSERT_EQ(b1.size(), 12u);
    EXPECT_EQ(b1[6], (std::pair<u8, std::vector<u8>>{0x08, {0, 0, 0, 0}}));
    EXPECT_EQ(b1[9].second.size(), 11u);
    EXPECT_EQ(b1[10].second, (std::vector<u8>{0xDF, 0x96, 0x82, 0x1B}));
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 7}, {PROTOCMD_DEFAULT_NUMCHAN, 4}, {PROTOCMD_CURRENT_ID, 3},
        {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED}, {PROTOCMD_DEINIT, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)ESKY150_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    // The list holds the option's name, then its values, then a null that ends it.
    const char *const *opts = (const char *const *)ESKY150_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Re-bind");
    EXPECT_STREQ(opts[1], "No");
    EXPECT_STREQ(opts[2], "Yes");
    EXPECT_EQ(opts[3], nullptr);
    // DEINIT was the last command of the loop. Had the timer kept running, the first frame at
    // 10000 would fall within the wait.
    const size_t n = frames().size();
    tp::advance_ms(50000);
    EXPECT_EQ(frames().size(), n);
}

TEST_F(Esky150, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    for (ProtoCmds cmd : {PROTOCMD_BIND, PROTOCMD_INIT}) {
        sim::clear_log(NRF24L01);
        begin(cmd);
        at(300000);
        const size_t binds = cmd == PROTOCMD_BIND ? 6 : 0;
        const u32 first_data = cmd == PROTOCMD_BIND ? 20000 : 10000;
        // With binding this gives 6 + 1 + 58 = 65 writes, without it 1 + 60 = 61.
        EXPECT_EQ(payload_writes().size(), binds + 1 + (300000 - first_data) / 4800);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        CLOCK_StopTimer();
    }
    EXPECT_EQ(ESKY150_Cmds(PROTOCMD_RESET), 1u);
}

}  // namespace
