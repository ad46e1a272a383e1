// FY326 and FY319 on the nRF24L01 simulator: ids and channels, the one-frame bind of FY326,
// FY319's handshake with the receiver's frame, frame fields, flags and a long run of each
// format on the echo stub.
#include <cstdio>

#include "nrf2_fixture.h"

namespace {

// These values go into proto_opts[0], so they must keep the order of the names after "Format" in
// the option list that ChipSetUpAndFrameworkAnswers reads back.
enum { FMT_FY326 = 0, FMT_FY319 };

class Fy326 : public Nrf2Test {
protected:
    // Both options are written before launch because the protocol reads them at its start. An
    // expert_off of 0 selects "On", the first value of the "Expert" option, so the default
    // arguments fly in expert mode.
    void begin(s16 format = FMT_FY326, s16 expert_off = 0)
    {
        Model.protocol = PROTOCOL_FY326;
        Model.proto_opts[0] = format;
        Model.proto_opts[1] = expert_off;
        tp::clear_console();
        launch(FY326_Cmds);
    }
    // Rebuilds the five expected id bytes apart from the protocol. The first four are the seeded
    // state, highest byte first; the fifth is the low byte of the state after four more generator
    // steps fed with 0. Model.fixed_id must already be set.
    static std::vector<u8> txid()
    {
        u32 s = nrfid::state(ID_SEED_A, Model.fixed_id, 4);
        std::vector<u8> t = {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s};
        for (int i = 0; i < 4; i++)
            rand32_r(&s, 0);
        t.push_back((u8)s);
        return t;
    }
    // Each entry has its own band of sixteen channels, so the five never coincide. Id bytes 0x12,
    // 0x34, 0x56 give 0x02, 0x11, 0x24, 0x33 and 0x45; the low half of the third byte is not used.
    static std::vector<int> channels(const std::vector<u8> &t)
    {
        return {t[0] & 0x0F, (t[0] >> 4) + 0x10, (t[1] & 0x0F) + 0x20, (t[1] >> 4) + 0x30, (t[2] >> 4) + 0x40};
    }
};

TEST_F(Fy326, Fy326BindsWithOneFrameThenFliesWithReceiverId126)
{
    Model.fixed_id = 0x31415926;
    begin();
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    const std::vector<u8> t = txid();
    const std::vector<int> ch = channels(t);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), 0x01);  // 3-byte address
    at(500);
    ASSERT_EQ(frames().size(), 1u);
    const sim::Frame &bind = frames()[0];
    EXPECT_EQ(bind.channel, 23);
    EXPECT_EQ(bind.address, (std::vector<u8>{0x15, 0x59, 0x23}));
    EXPECT_EQ(bind.payload,
              (std::vector<u8>{t[3], 0x55, 100, 100, 100, 100, t[0], t[1], t[2], 0, 0, 0, 0, 0xAA, t[4]}));
    at(800);  // listens once
    // Bit 0 of CONFIG selects receive, so 0x0F here is listening and the 0x0E expected below is
    // back to transmitting, powered up in both cases.
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0F);
    at(2300);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0E);
    // The call at 2300 ends binding without sending. Data starts at 3800, so ten periods after
    // 2300 there are ten data frames plus the bind frame.
    at(2300 + 10 * 1500);
    ASSERT_EQ(frames().size(), 11u);
    for (size_t n = 1; n < frames().size(); n++) {
        const sim::Frame &f = frames()[n];
        // Frame 0 is the bind frame, so data frame 1 takes ch[0], frame 5 takes ch[4] and frame 6
        // starts over at ch[0].
        EXPECT_EQ(f.channel, ch[(n - 1) % 5]) << "frame " << n;
        // Whatever the derived id was, the receiver now takes 0xAA in byte 6, and id 126.
        EXPECT_EQ(f.payload, (std::vector<u8>{t[3], 0x04, 100, 100, 100, 100, 0xAA, t[1], t[2], 0, 0, 0, 0, 126,
                                              t[4]}));
    }
    // Each frame is traced with the channel the next one will use.
    char line[40];
    snprintf(line, sizeof(line), "chan 0x%02x, bind 0, data %02x 04 64", ch[1], t[3]);
    EXPECT_NE(tp::console().find(line), std::string::npos);
}

TEST_F(Fy326, SticksTrimsAndFlags)
{
    // Sticks run from 0 to 200 around 100 and are clipped, so 20000 still gives 200. Channels 1
    // and 4 run backwards. Bytes 9 to 11 repeat a stick as a small signed number: 10000 on channel
    // 1 gives -10, sent as 0xF6, and 5000 on channel 4 gives -5, sent as 0xFB. In byte 1 the
    // switches add their bits to the expert bit 0x04.
    const struct {
        int ch;
        s32 value;
        s16 expert_off;
        std::vector<int> where;  // (byte, value) pairs
    } cases[] = {
        {0, 10000, 0, {2, 0, 9, 0xF6}},    {0, -10000, 0, {2, 200, 9, 10}},
        {1, 10000, 0, {3, 200, 10, 10}},   {3, 5000, 0, {4, 50, 11, 0xFB}},
        {2, -10000, 0, {5, 0}},            {2, 20000, 0, {5, 200}},
        {5, 1, 0, {1, 0x06}},              {8, 1, 0, {1, 0x84}},
        {9, 1, 0, {1, 0x44}},              {10, 1, 0, {1, 0x05}},
        {5, 0, 1, {1, 0x00}},              {6, 1, 1, {1, 0x00}},  // channel 7 carries no flag
    };
    begin();
    at(2300);
    s16 expert_off = 0;
    for (const auto &c : cases) {
        // Every channel is cleared first so that a switch or stick from the case before cannot
        // leak into this one's bytes.
        for (auto &v : Channels)
            v = 0;
        Channels[c.ch] = c.value;
        if (c.expert_off != expert_off) {
            // An option takes effect at the next start.
            expert_off = c.expert_off;
            begin(FMT_FY326, expert_off);
            at(2300);
        }
        // Counted after a possible restart, because the restart sends a bind frame of its own that
        // must not be taken for the data frame under test.
        const size_t n = frames().size();
        tp::advance_ms(1500);
        ASSERT_EQ(frames().size(), n + 1);
        // Steps through the flat list two entries at a time: the payload index, then the value
        // expected there.
        for (size_t i = 0; i + 1 < c.where.size(); i += 2)
            EXPECT_EQ(frames().back().payload[(size_t)c.where[i]], c.where[i + 1])
                << "channel " << c.ch + 1 << " = " << c.value << ", byte " << c.where[i];
    }
}

TEST_F(Fy326, OptionsChangedInFlightWaitForTheNextStart)
{
    Model.fixed_id = 0x0BADCAFE;
    begin(FMT_FY326, 0);
    at(2300);
    const std::vector<u8> t = txid();
    Model.proto_opts[0] = FMT_FY319;
    Model.proto_opts[1] = 1;
    Channels[0] = 10000;
    // Three periods after the end of binding: the bind frame and three data frames, all sent after
    // the options were changed.
    at(2300 + 3 * 1500);
    ASSERT_EQ(frames().size(), 4u);
    for (size_t n = 1; n < 4; n++) {
        const std::vector<u8> &p = frames()[n].payload;
        EXPECT_EQ(p[1], 0x04) << "frame " << n;  // still expert
        EXPECT_EQ(std::vector<u8>(p.begin() + 6, p.begin() + 9), (std::vector<u8>{0xAA, t[1], t[2]})) << "frame " << n;  // still FY326
    }
    // The next start takes both: FY319 listens first and sends nothing until it hears one.
    begin(Model.proto_opts[0], Model.proto_opts[1]);
    // The log still holds the four frames of the first flight, so a count of four means that the
    // second start has sent nothing in ten listening periods of 300. The address width register
    // also tells the formats apart: 0x03 is five bytes, 0x01 three.
    at(500 + 10 * 300);
    EXPECT_EQ(frames().size(), 4u);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), 0x03);
}

TEST_F(Fy326, Fy319ListensUntilTheReceiverSpeaks)
{
    Model.fixed_id = 0x0000ABCD;
    begin(FMT_FY319);
    const std::vector<u8> t = txid();
    // FY319 uses a single data channel, the low seven bits of the first id byte, instead of the
    // five-channel list.
    const int ch = t[0] & 0x7F;
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), 0x03);
    at(500);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0F);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_05_RF_CH), 23);
    at(500 + 100 * 300);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);

    // Bytes 6 to 13 come back in every answer, and byte 13, 0x5C, later serves as the receiver id
    // in data frames. The values all differ, so a copy from the wrong offset would show.
    const std::vector<u8> rx = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xA0, 0xA1, 0xA2, 0xA3, 0x5C, 0xEE};
    sim::queue_rx(NRF24L01, rx);
    // One listening period is enough to take the queued frame out of the receiver and switch to
    // transmitting.
    tp::advance_ms(300);
    EXPECT_EQ(sim::rx_pending(NRF24L01), 0u);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0E);
    // Advances one frame period at a time and stops at the 255th answer, before any data frame can
    // mix in. The limit of 300 turns a stalled handshake into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 300 && frames().size() < 255; i++)
        tp::advance_ms(1500);
    ASSERT_EQ(frames().size(), 255u);
    for (size_t n = 0; n < 255; n++) {
        const sim::Frame &f = frames()[n];
        // An answer is 15 bytes: one id byte, a flag that changes from 0x80 to 0x40 after six
        // answers, the data channel four times, eight bytes of the receiver's frame and the last
        // id byte.
        std::vector<u8> want = {t[3], (u8)(n < 6 ? 0x80 : 0x40), (u8)ch, (u8)ch, (u8)ch, (u8)ch};
        want.insert(want.end(), rx.begin() + 6, rx.begin() + 14);
        want.push_back(t[4]);
        ASSERT_EQ(f.payload, want) << "answer " << n;
        ASSERT_EQ(f.channel, 23);
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Then data on its one channel, with the receiver's id and the finer stick bytes.
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[3] = 0;
    tp::advance_ms(3000);
    ASSERT_EQ(frames().size(), 257u);
    // Channels 1 and 4 are sent as the complement of a 0 to 255 scale: full deflection gives ~255
    // = 0 and centre gives ~127 = 128. Channel 2 is not complemented, so -10000 gives 0 directly.
    for (size_t n = 255; n < 257; n++) {
        const std::vector<u8> &p = frames()[n].payload;
        EXPECT_EQ(frames()[n].channel, ch);
        EXPECT_EQ(p[13], 0x5C);
        EXPECT_EQ(p[6], 0x00);  // NOT 255
        EXPECT_EQ(p[7], 0x00);
        EXPECT_EQ(p[8], (u8)~127);
    }
}

TEST_F(Fy326, ChipSetUpAndFrameworkAnswers)
{
    // The chip variant has to be chosen before begin(), because the bank 1 writes checked below
    // are made during start-up.
    sim::set_bk2421(true);
    Model.fixed_id = 5;
    begin();
    const struct {
        u8 reg, value;
    } regs[] = {
        {NRF24L01_01_EN_AA, 0}, {NRF24L01_02_EN_RXADDR, 1}, {NRF24L01_11_RX_PW_P0, 15}, {NRF24L01_05_RF_CH, 23},
        {NRF24L01_06_RF_SETUP, 0x27}, {NRF24L01_1C_DYNPD, 0x3F}, {NRF24L01_1D_FEATURE, 0x07},
    };
    for (const auto &r : regs)
        EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
    const auto &b1 = sim::bank1_writes();
    ASSERT_EQ(b1.size(), 10u);
    EXPECT_EQ(b1[3].second, (std::vector<u8>{0x99, 0x00, 0x39, 0x41}));
    EXPECT_EQ(b1[5].second, (std::vector<u8>{0x24, 0x06, 0x0F, 0xB6}));
    EXPECT_EQ(b1[8].second, (std::vector<u8>{0xDF, 0x96, 0x8A, 0xDB}));
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 11}, {PROTOCMD_DEFAULT_NUMCHAN, 11}, {PROTOCMD_CHECK_AUTOBIND, 1},
        {PROTOCMD_CURRENT_ID, 5}, {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED}, {PROTOCMD_DEINIT, 1},
    };
    // PROTOCMD_DEINIT stands last in the table since it stops the protocol; the check at the end
    // of the test relies on that.
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)FY326_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    // The list is flat: an option's name, its values, then a null, with one more null to end the
    // whole list. A value's position after the name is the number stored in proto_opts.
    const char *const *opts = (const char *const *)FY326_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    const char *want[] = {"Format", "FY326", "FY319", nullptr, "Expert", "On", "Off", nullptr, nullptr};
    for (size_t i = 0; i < std::size(want); i++) {
        if (want[i])
            EXPECT_STREQ(opts[i], want[i]);
        else
            EXPECT_EQ(opts[i], nullptr);
    }
    const size_t n = frames().size();
    tp::advance_ms(10000);
    EXPECT_EQ(frames().size(), n);
}

TEST_F(Fy326, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    for (s16 format : {(s16)FMT_FY326, (s16)FMT_FY319}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Without this the second format's count would include the writes of the first.
        sim::clear_log(NRF24L01);
        begin(format);
        at(600000);
        // The divisions round down and the + 1 counts the first frame of the series. FY326: 596200
        // / 1500 = 397, so 398 data frames and 399 writes. FY319: 216400 / 1500 = 144, so 145 data
        // frames and 400 writes.
        const auto writes = payload_writes();
        if (format == FMT_FY326) {
            // The bind frame at 500, then data every 1500 from 3800.
            EXPECT_EQ(writes.size(), 1u + (600000 - 3800) / 1500 + 1);
        } else {
            // The stub shows a received frame at the first look (800): 255 answers every 1500
            // from 1100, the last at 382100, then data every 1500 from 383600.
            EXPECT_EQ(writes.size(), 255u + (600000 - 383600) / 1500 + 1);
            ASSERT_GT(writes.size(), 256u);
            EXPECT_EQ(writes[5][1], 0x80);
            EXPECT_EQ(writes[6][1], 0x40);
            EXPECT_EQ(writes[255][13], 0xFF);  // the receiver id the stub "sent"
        }
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        CLOCK_StopTimer();
    }
    EXPECT_EQ(FY326_Cmds(PROTOCMD_RESET), 1u);
}

}  // namespace
