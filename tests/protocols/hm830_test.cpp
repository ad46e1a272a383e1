// HM830 on the nRF24L01 simulator: the bind scan over seven channels and two addresses ended by
// a queued acknowledgement, frame fields and check byte, channel changes in flight, the console
// lines of its chip set-up, and a long run on the echo stub.
#include "nrf2_fixture.h"

namespace {

const std::vector<int> CHANNELS = {8, 53, 18, 63, 28, 73, 38};
const std::vector<u8> BIND_ADDR = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

class Hm830 : public Nrf2Test {
protected:
    void begin(ProtoCmds cmd = PROTOCMD_INIT)
    {
        Model.protocol = PROTOCOL_HM830;
        Model.num_channels = 5;
        tp::clear_console();
        launch(HM830_Cmds, cmd);
    }
    static std::vector<u8> addr6()
    {
        const u32 s = nrfid::state(ID_SEED_A, Model.fixed_id, 4);
        return {(u8)s, (u8)(s >> 8), (u8)(s >> 16), (u8)(s >> 24), 0xEE, 0xC2};
    }
    static std::vector<u8> own()
    {
        const std::vector<u8> a = addr6();
        return {a.begin(), a.begin() + 5};
    }
    static u8 check(const std::vector<u8> &p)
    {
        u8 x = 0xA5;
        for (size_t i = 0; i < 6; i++)
            x ^= p[i];
        return x;
    }
};

TEST_F(Hm830, BindScanEndsWhereTheReceiverAnswers)
{
    Model.fixed_id = 0x00C0FFEE;
    // Seven frames at the own address and two at the bind address go unanswered; the third
    // at the bind address (channel 18, phase BIND3B) is acknowledged.
    std::vector<bool> acks(9, false);
    acks.push_back(true);
    sim::queue_acks(acks);
    begin();
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    at(50000 + 9 * 20000);
    ASSERT_EQ(frames().size(), 10u);
    std::vector<u8> bind = addr6();
    bind.push_back(check(bind));
    for (size_t n = 0; n < 10; n++) {
        const sim::Frame &f = frames()[n];
        EXPECT_EQ(f.channel, CHANNELS[n % 7]) << "frame " << n;
        EXPECT_EQ(f.address, n < 7 ? own() : BIND_ADDR) << "frame " << n;
        EXPECT_EQ(f.payload, bind) << "frame " << n;
    }
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    // Seen at the next callback: flying on channel 18 at the own address, 14 ms later the next.
    at(50000 + 10 * 20000);
    ASSERT_EQ(frames().size(), 11u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(frames()[10].channel, 18);
    EXPECT_EQ(frames()[10].address, own());
    const std::vector<u8> a = addr6();
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_0B_RX_ADDR_P1), std::vector<u8>(a.begin() + 1, a.end()));
    at(50000 + 10 * 20000 + 14000);
    ASSERT_EQ(frames().size(), 12u);
    EXPECT_EQ(frames()[11].channel, 18);
    at(50000 + 10 * 20000 + 14000 + 20000);
    EXPECT_EQ(frames().size(), 13u);
    EXPECT_EQ(sim::acks_pending(), 0u);
}

TEST_F(Hm830, TheScanGoesRoundBothAddressesUntilAnswered)
{
    sim::set_ack(false);
    begin();
    at(50000 + 27 * 20000);
    ASSERT_EQ(frames().size(), 28u);
    for (size_t n = 0; n < 28; n++) {
        EXPECT_EQ(frames()[n].channel, CHANNELS[n % 7]);
        EXPECT_EQ(frames()[n].address, (n / 7) % 2 ? BIND_ADDR : own()) << "frame " << n;
    }
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
}

TEST_F(Hm830, DataFrameFields)
{
    const struct {
        s32 ch[5];
        u8 b0, b1, b5;
    } cases[] = {
        {{-10000, 0, 0, 0, 0}, 0, 0x00, 0x00},     {{0, 0, 0, 0, 0}, 50, 0x00, 0x00},
        {{10000, 0, 0, 0, 0}, 100, 0x00, 0x00},    {{5000, 0, 0, 0, 0}, 75, 0x00, 0x00},
        // Beyond full travel the throttle stays at its ends (it would wrap to 0 above +12500).
        {{20000, 0, 0, 0, 0}, 100, 0x00, 0x00},    {{-20000, 0, 0, 0, 0}, 0, 0x00, 0x00},
        {{0, -10000, 0, 0, 0}, 50, 0x27, 0x00},    {{0, 5000, 0, 0, 0}, 50, 0x04, 0x00},
        {{0, -1000, 0, 0, 0}, 50, 0x00, 0x00},     {{0, -1250, 0, 0, 0}, 50, 0x21, 0x00},
        {{0, 0, 1, 0, 0}, 50, 0x40, 0x00},         {{0, 0, 0, 0, 1}, 50, 0x80, 0x00},
        {{0, 0, 0, 10000, 0}, 50, 0x00, 0x1F},     {{0, 0, 0, -10000, 0}, 50, 0x00, 0x3F},
        {{0, 0, 0, 5000, 0}, 50, 0x00, 0x0F},      {{0, 0, 0, -30000, 0}, 50, 0x00, 0x3F},
    };
    begin();
    at(70000);  // bound at the first frame
    ASSERT_EQ(frames().size(), 2u);
    const std::vector<u8> a = addr6();
    for (const auto &c : cases) {
        for (int i = 0; i < 5; i++)
            Channels[i] = c.ch[i];
        const size_t n = frames().size();
        tp::advance_ms(20000);
        ASSERT_EQ(frames().size(), n + 1);
        const std::vector<u8> &p = frames().back().payload;
        const std::vector<u8> want = {c.b0, c.b1, a[2], a[3], 0xEE, c.b5, 0};
        EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 6), std::vector<u8>(want.begin(), want.begin() + 6))
            << "channels " << c.ch[0] << " " << c.ch[1] << " " << c.ch[2] << " " << c.ch[3] << " " << c.ch[4];
        EXPECT_EQ(p[6], check(p));
    }
}

TEST_F(Hm830, ChannelChangesInFlight)
{
    begin();
    at(70000);  // bind frame on 8 acknowledged: DATA2, flying on 8
    ASSERT_EQ(frames().size(), 2u);
    EXPECT_EQ(frames()[1].channel, 8);
    // One acknowledgement missed: 14 ms later the next channel of the phase (DATA3: 18).
    sim::queue_acks({false});
    at(84000);
    ASSERT_EQ(frames().size(), 3u);
    at(104000);
    ASSERT_EQ(frames().size(), 4u);
    EXPECT_EQ(frames()[3].channel, 18);
    at(118000);
    EXPECT_EQ(frames()[4].channel, 18);
    // 98 acknowledged frames in a row wear a channel out; the power is applied then.
    Model.tx_power = TXPOWER_1mW;
    const u32 t = 118000 + 97 * 20000;  // the 98th acknowledged one after the change
    at(t);
    EXPECT_EQ(frames().back().channel, 18);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x06, 0x00);
    at(t + 20000);
    EXPECT_EQ(frames().back().channel, 63);  // DATA4
    at(t + 20000 + 14000);
    EXPECT_EQ(frames().back().channel, 63);
    // After the seventh channel the first again.
    for (int i = 0; i < 4; i++)
        sim::queue_acks({false});
    size_t n = frames().size();
    for (int guard = 0; guard < 200000 && sim::acks_pending() > 0; guard++)
        tp::advance_ms(1);
    tp::advance_ms(14000);
    EXPECT_EQ(frames().size(), n + 5);
    EXPECT_EQ(frames().back().channel, 8);  // 28, 73, 38, then 8
}

TEST_F(Hm830, ChipSetUpNamesItselfOnTheConsole)
{
    for (bool bk : {false, true}) {
        sim::reset();
        sim::fit(NRF24L01);
        sim::set_bk2421(bk);
        begin();
        const std::string con = tp::console();
        EXPECT_EQ(count_lines(con, "=>HM830 : Trying to switch banks\n"), 1);
        EXPECT_EQ(count_lines(con, bk ? "=>HM830 : BK2421 detected\n" : "=>HM830 : nRF24L01 detected\n"), 1);
        EXPECT_EQ(count_lines(con, "H377"), 0);
        const struct {
            u8 reg, value;
        } regs[] = {
            {NRF24L01_00_CONFIG, 0x0E}, {NRF24L01_01_EN_AA, 0x3F}, {NRF24L01_04_SETUP_RETR, 0x3F},
            {NRF24L01_05_RF_CH, 24},    {NRF24L01_11_RX_PW_P0, 7},  {NRF24L01_16_RX_PW_P5, 7},
            {NRF24L01_1D_FEATURE, 7},   {NRF24L01_1C_DYNPD, 0x3F},
        };
        for (const auto &r : regs)
            EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
        if (bk) {
            std::vector<u8> regs_written;
            for (const auto &w : sim::bank1_writes())
                regs_written.push_back(w.first);
            EXPECT_EQ(regs_written, (std::vector<u8>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 4, 4}));
        }
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
}

TEST_F(Hm830, AnswersTheFramework)
{
    Model.fixed_id = 830;
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 5}, {PROTOCMD_DEFAULT_NUMCHAN, 5}, {PROTOCMD_CHECK_AUTOBIND, 1},
        {PROTOCMD_CURRENT_ID, 830}, {PROTOCMD_GETOPTIONS, 0}, {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)HM830_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    begin();
    at(90000);
    EXPECT_EQ(HM830_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t n = frames().size();
    tp::advance_ms(100000);
    EXPECT_EQ(frames().size(), n);
}

TEST_F(Hm830, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    for (ProtoCmds cmd : {PROTOCMD_INIT, PROTOCMD_BIND}) {
        sim::clear_log(NRF24L01);
        begin(cmd);
        at(300000);
        // Every read shows TX_DS: each frame counts as acknowledged, from the first callback.
        const auto writes = payload_writes();
        EXPECT_EQ(writes.size(), 1u + (300000 - 50000 - 14000) / 20000 + 1);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        ASSERT_FALSE(writes.empty());
        const std::vector<u8> a = addr6();
        EXPECT_EQ(writes.back()[2], a[2]);
        EXPECT_EQ(writes.back()[4], 0xEE);
        CLOCK_StopTimer();
    }
}

}  // namespace
