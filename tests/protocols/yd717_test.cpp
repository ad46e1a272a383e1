// YD717 on the nRF24L01 simulator: frame layouts of the five formats, binding driven by the
// acknowledgements the receiver gives (queued one per frame), the option that ignores them,
// a chip still retrying, and a long run on the echo stub.
#include "nrf2_fixture.h"

namespace {

enum { FMT_YD717 = 0, FMT_SKYWLKR, FMT_XINXUN, FMT_NIHUI, FMT_SYMAX4 };

class Yd717 : public Nrf2Test {
protected:
    void begin(s16 format = FMT_YD717, s16 no_aack = 0)
    {
        Model.protocol = PROTOCOL_YD717;
        Model.proto_opts[0] = format;
        Model.proto_opts[1] = no_aack;
        tp::clear_console();
        launch(YD717_Cmds);
    }
    std::vector<u8> own_addr() const
    {
        const u32 s = nrfid::state(ID_SEED_A, Model.fixed_id, 4);
        return {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s, 0xC1};
    }
    // Runs callbacks until n frames went out (callbacks come every 500 or 1000 units).
    void until_frames(size_t n)
    {
        for (int guard = 0; guard < 100000 && frames().size() < n; guard++)
            tp::advance_ms(1);
    }
};

TEST_F(Yd717, DataFramesOfEveryFormat)
{
    const struct {
        s16 format;
        std::vector<u8> centred;
    } cases[] = {
        {FMT_YD717, {0x80, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x00}},
        {FMT_SYMAX4, {0x80, 0x7F, 0x3F, 0x80, 0x7F, 0x40, 0x3F, 0x00}},
        {FMT_SKYWLKR, {0x80, 0x7F, 0x3F, 0x80, 0x7F, 0x40, 0x3F, 0x00}},
        // XinXun sends the rudder unreversed; its trim is still the reversed one halved.
        {FMT_XINXUN, {0x80, 0x80, 0x3F, 0x80, 0x7F, 0x40, 0x3F, 0x00}},
        {FMT_NIHUI, {0x80, 0x7F, 0x3F, 0x80, 0x7F, 0x40, 0x3F, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        sim::clear_frames(NRF24L01);
        begin(c.format);
        until_frames(1);
        ASSERT_EQ(frames().size(), 1u);
        const sim::Frame &f = frames()[0];
        EXPECT_EQ(f.channel, 60);
        EXPECT_EQ(f.address, own_addr());
        std::vector<u8> want = c.centred;
        if (c.format != FMT_YD717)
            want.push_back((u8)~sum8(want, 8));
        EXPECT_EQ(f.payload, want);
        CLOCK_StopTimer();
    }
}

TEST_F(Yd717, OptionsChangedInFlightWaitForTheNextStart)
{
    begin(FMT_YD717);
    until_frames(2);
    ASSERT_EQ(PROTOCOL_Binding(), 0u);
    // A new format and "USE A.ACK" = "No" while flying: the frames keep the YD717 layout.
    Model.proto_opts[0] = FMT_SYMAX4;
    Model.proto_opts[1] = 1;
    const size_t n = frames().size();
    until_frames(n + 3);
    ASSERT_EQ(frames().size(), n + 3);
    for (size_t i = n; i < frames().size(); i++) {
        EXPECT_EQ(frames()[i].payload.size(), 8u) << "frame " << i;
        EXPECT_EQ(frames()[i].address, own_addr()) << "frame " << i;
    }
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_01_EN_AA), 0x3F);
    CLOCK_StopTimer();
    // The next start takes both: no acknowledgements asked for, none needed to fly.
    sim::clear_frames(NRF24L01);
    sim::set_ack(false);
    begin(Model.proto_opts[0], Model.proto_opts[1]);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_01_EN_AA), 0x00);
    until_frames(3);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    for (const sim::Frame &f : frames()) {
        EXPECT_EQ(f.payload.size(), 9u);
        EXPECT_EQ(f.address, own_addr());
    }
}

TEST_F(Yd717, SticksAndSwitches)
{
    const struct {
        int ch;  // zero-based
        s32 value;
        std::vector<u8> frame;  // YD717 format
    } cases[] = {
        {2, 10000, {0xFF, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x00}},
        {2, -10000, {0x00, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x00}},
        {2, 30000, {0xFF, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x00}},  // limited first
        {0, 10000, {0x80, 0x7F, 0x40, 0x80, 0x00, 0x00, 0x3F, 0x00}},  // aileron reversed
        {1, -5000, {0x80, 0x7F, 0x20, 0x40, 0x7F, 0x3F, 0x3F, 0x00}},  // (-127 + 256) >> 1 = 64
        {3, 10000, {0x80, 0x00, 0x40, 0x80, 0x7F, 0x3F, 0x00, 0x00}},
        {4, 1, {0x80, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x0F}},  // the low four bits together
        {5, 1, {0x80, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x80}},
        {6, 1, {0x80, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x40}},
        {7, 1, {0x80, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x20}},
        {8, 1, {0x80, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x10}},
        {8, 0, {0x80, 0x7F, 0x40, 0x80, 0x7F, 0x3F, 0x3F, 0x00}},  // a switch that goes off clears
    };
    begin();
    until_frames(2);
    for (const auto &c : cases) {
        for (auto &v : Channels)
            v = 0;
        Channels[c.ch] = c.value;
        const size_t n = frames().size();
        until_frames(n + 1);
        ASSERT_EQ(frames().size(), n + 1);
        EXPECT_EQ(frames().back().payload, c.frame) << "channel " << c.ch + 1 << " = " << c.value;
    }
    // Each data frame is traced with the controls it carries.
    EXPECT_NE(tp::console().find("ail 127+ 63, ele 128+ 64, thr 128, rud 127+ 63, flags 0x10\n"), std::string::npos);
}

TEST_F(Yd717, AnAcknowledgedFirstFrameFliesAtOnce)
{
    sim::queue_acks({true});
    begin();
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    at(500);
    ASSERT_EQ(frames().size(), 1u);
    at(1500);  // the acknowledgement is looked at: data phase, binding over
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(frames().size(), 1u);
    at(10500);
    ASSERT_EQ(frames().size(), 10u);  // then one every millisecond
    for (const sim::Frame &f : frames())
        EXPECT_EQ(f.address, own_addr());
}

TEST_F(Yd717, BindsUntilAFrameToItsOwnAddressIsAcknowledged)
{
    const struct {
        s16 format;
        u8 bind_byte;
        u8 byte6;
    } cases[] = {{FMT_YD717, 0x65, 0x32}, {FMT_SYMAX4, 0x60, 0x32}, {FMT_NIHUI, 0x64, 0x00}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        sim::clear_frames(NRF24L01);
        // Two rounds unanswered (a data frame and six bind frames each), then an answer.
        std::vector<bool> acks;
        for (int round = 0; round < 2; round++) {
            acks.push_back(false);
            acks.insert(acks.end(), 6, false);
        }
        acks.push_back(true);
        sim::queue_acks(acks);
        sim::set_ack(false);
        begin(c.format);
        until_frames(acks.size());
        ASSERT_EQ(frames().size(), acks.size());
        EXPECT_EQ(sim::acks_pending(), 0u);
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        const std::vector<u8> bind_addr(5, c.bind_byte);
        const std::vector<u8> own = own_addr();
        for (size_t n = 0; n < frames().size(); n++) {
            const sim::Frame &f = frames()[n];
            const bool data = n % 7 == 0;
            EXPECT_EQ(f.address, data ? own : bind_addr) << "frame " << n;
            EXPECT_EQ(f.channel, 60);
            if (!data) {
                std::vector<u8> want = {own[0], own[1], own[2], own[3], 0x56, 0xAA, c.byte6, 0x00};
                if (c.format != FMT_YD717)
                    want.push_back((u8)~sum8(want, 8));
                EXPECT_EQ(f.payload, want) << "frame " << n;
            }
        }
        // The answered data frame ends binding at the next callback.
        tp::advance_ms(1000);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        sim::set_ack(true);
        const size_t n = frames().size();
        tp::advance_ms(5000);
        EXPECT_EQ(frames().size(), n + 5);
        EXPECT_EQ(frames().back().address, own);
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
}

TEST_F(Yd717, WithoutAcknowledgementsTheFirstFrameCountsAsAnswered)
{
    sim::set_ack(false);
    begin(FMT_YD717, 1);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_01_EN_AA), 0x00);
    at(1500);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    at(5500);
    EXPECT_EQ(frames().size(), 5u);  // 500, then from 2500 on
    for (const sim::Frame &f : frames())
        EXPECT_EQ(f.payload.size(), 8u);
}

TEST_F(Yd717, AFrameStillRetryingIsWaitedFor)
{
    begin();
    at(3500);
    ASSERT_EQ(frames().size(), 3u);
    // Neither flag: the chip is still retrying. Callbacks look again every 500 units.
    sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x00);
    at(4500);
    EXPECT_EQ(frames().size(), 3u);
    at(5000);
    EXPECT_EQ(frames().size(), 3u);
    sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x20);
    at(5500);
    EXPECT_EQ(frames().size(), 4u);
    at(6500);
    EXPECT_EQ(frames().size(), 5u);
    // The retry limit is an outcome too: the next frame goes.
    sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x10);
    at(7500);
    EXPECT_EQ(frames().size(), 6u);
    // A chip that never shows either flag is given up on after twelve looks: the frame
    // counts as lost and the next one goes.
    sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x00);
    at(8500 + 12 * 500 - 1);
    EXPECT_EQ(frames().size(), 6u);
    at(8500 + 12 * 500);  // the thirteenth look
    EXPECT_EQ(frames().size(), 7u);
}

TEST_F(Yd717, AChipThatNeverAnswersDuringBindingKeepsBinding)
{
    begin();
    at(500);
    ASSERT_EQ(frames().size(), 1u);
    // No flags at all: the first frame is given up on, then the bind round starts.
    sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x00);
    at(1500 + 12 * 500 - 1);
    EXPECT_EQ(frames().size(), 1u);
    at(1500 + 12 * 500);
    ASSERT_EQ(frames().size(), 2u);
    EXPECT_EQ(frames().back().address, std::vector<u8>(5, 0x65));
    EXPECT_NE(PROTOCOL_Binding(), 0u);
}

TEST_F(Yd717, ChipSetUp)
{
    sim::set_bk2421(true);
    begin();
    const struct {
        u8 reg, value;
    } regs[] = {
        {NRF24L01_00_CONFIG, 0x0A},  {NRF24L01_01_EN_AA, 0x3F},    {NRF24L01_02_EN_RXADDR, 0x3F},
        {NRF24L01_03_SETUP_AW, 0x03}, {NRF24L01_04_SETUP_RETR, 0x1A}, {NRF24L01_05_RF_CH, 60},
        {NRF24L01_06_RF_SETUP, 0x07}, {NRF24L01_0C_RX_ADDR_P2, 0xC3}, {NRF24L01_0F_RX_ADDR_P5, 0xC6},
        {NRF24L01_11_RX_PW_P0, 8},    {NRF24L01_16_RX_PW_P5, 8},     {NRF24L01_1C_DYNPD, 0x3F},
        {NRF24L01_1D_FEATURE, 0x07},
    };
    for (const auto &r : regs)
        EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR), own_addr());
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_0A_RX_ADDR_P0), own_addr());
    EXPECT_EQ(sim::bank1_writes().size(), std::size(NRF24L01_BANK1_SET_A));
}

TEST_F(Yd717, AnswersTheFramework)
{
    Model.fixed_id = 1234;
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 9}, {PROTOCMD_DEFAULT_NUMCHAN, 5}, {PROTOCMD_CHECK_AUTOBIND, 1},
        {PROTOCMD_CURRENT_ID, 1234}, {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)YD717_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    Model.proto_opts[0] = 7;
    const char *const *opts = (const char *const *)YD717_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    const std::vector<std::string> want = {"Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", "",
                                           "USE A.ACK", "Yes", "No", ""};
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(opts[i] ? std::string(opts[i]) : std::string(), want[i]) << i;
    EXPECT_EQ(opts[want.size()], nullptr);
    EXPECT_EQ(Model.proto_opts[0], 0);
    begin();
    at(3000);
    EXPECT_EQ(YD717_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t n = frames().size();
    tp::advance_ms(10000);
    EXPECT_EQ(frames().size(), n);
}

TEST_F(Yd717, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    for (ProtoCmds cmd : {PROTOCMD_INIT, PROTOCMD_BIND}) {
        sim::clear_log(NRF24L01);
        launch(YD717_Cmds, cmd);
        at(300000);
        // Every read is 0xFF, so every frame reads as answered: the first at 500, then one a
        // millisecond from 2500.
        EXPECT_EQ(payload_writes().size(), 299u);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
    }
    EXPECT_EQ(YD717_Cmds(PROTOCMD_RESET), 1u);
}

}  // namespace
