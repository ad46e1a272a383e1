// CX10 on the nRF24L01 simulator: the eight formats' frames as the receiver decodes them,
// ids and hop channels, the four bind frames, the Blue-A handshake (answers valid, early and
// hostile) done without blocking the clock, and a soak with re-starts.
#include "xn297_toys.h"

namespace {

constexpr u32 PERIOD = 1316;
constexpr u32 BLUE_PERIOD = 6000;

enum { GREEN = 0, BLUE_A, DM007, Q282, JC3015_1, JC3015_2, MK33041, Q242 };

struct Id {
    std::vector<u8> txid;
    std::vector<u8> chans;
};

Id derive(u32 fixed_id, int format)
{
    const u32 s = toys::seed(fixed_id);
    Id id;
    id.txid = {(u8)(s >> 24), (u8)(((s >> 16) & 0xFF) % 48), (u8)(s >> 8), (u8)s};
    if (format == Q282)
        id.chans = {0x46, 0x48, 0x4A, 0x4C};
    else if (format == Q242)
        id.chans = {0x48, 0x4A, 0x4C, 0x4E};
    else
        id.chans = {(u8)((id.txid[0] & 0x0F) + 3), (u8)((id.txid[0] >> 4) + 0x16), (u8)((id.txid[1] & 0x0F) + 0x2D),
                    (u8)((id.txid[1] >> 4) + 0x40)};
    return id;
}

class Cx10 : public ToyTest {
protected:
    void begin_format(int format) { begin(CX10_Cmds, PROTOCOL_CX10, format == BLUE_A ? BLUE_PERIOD : PERIOD, (s16)format); }
    // The receiver's answer to a Blue-A bind frame, as its XN297 sends it.
    static std::vector<u8> answer(std::vector<u8> p) { return sim::xn297_air_payload(p, 5, true); }
};

TEST_F(Cx10, GreenBindsWithFourFramesOnChannel2ThenHopsItsFourChannels)
{
    Model.fixed_id = 0x1234;
    begin_format(GREEN);
    const Id id = derive(Model.fixed_id, GREEN);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_11_RX_PW_P0), 15);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x28, 0);  // 1 Mbit/s
    // The indication covers the tune's call, four frames and the call that ends binding.
    EXPECT_EQ(PROTOCOL_Binding(), 8u);
    run_to(5, PERIOD);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    ASSERT_EQ(frames().size(), 4u);
    for (const sim::Frame &f : frames()) {
        EXPECT_TRUE(f.xn297_crc_ok);
        EXPECT_TRUE(f.xn297_scrambled);
        EXPECT_EQ(f.channel, 2);
        EXPECT_EQ(f.xn297_address, std::vector<u8>(5, 0xCC));
        EXPECT_EQ(f.xn297_payload,
                  toys::cat({{0xAA}, id.txid, {0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0x00, 0x00}}));
    }
    run(1, PERIOD);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(frames().size(), 4u);  // the call that ends binding sends nothing
    tp::clear_console();
    for (int n = 0; n < 9; n++) {
        const sim::Frame f = next_frame();
        EXPECT_EQ(f.channel, id.chans[(size_t)n % 4]) << "frame " << n;
        EXPECT_EQ(f.xn297_payload[0], 0x55);
        EXPECT_EQ(toys::bytes(f.xn297_payload, 1, 5), id.txid);
    }
    char head[64];
    snprintf(head, sizeof(head), "chan 0x%02x, bind 0, data 55 %02x", id.chans[0], id.txid[0]);
    EXPECT_EQ(tp::console().rfind(head, 0), 0u) << tp::console();
    EXPECT_EQ(count_lines(tp::console(), "\n"), 9);
}

TEST_F(Cx10, IdsAndHopChannelsFollowTheFixedIdAndTheFormat)
{
    const struct {
        u32 fixed_id;
        int format;
    } cases[] = {{0, GREEN}, {1, GREEN}, {0xDEADBEEF, DM007}, {77, Q282}, {77, Q242}, {0xFFFFFFFF, Q242}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.fixed_id << " format " << c.format);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = c.fixed_id;
        begin_format(c.format);
        bind();
        const Id id = derive(c.fixed_id, c.format);
        for (int n = 0; n < 4; n++) {
            const sim::Frame f = next_frame();
            EXPECT_EQ(f.channel, id.chans[(size_t)n]);
            EXPECT_EQ(toys::bytes(f.xn297_payload, 1, 5), id.txid);
        }
        EXPECT_LT(id.txid[1], 48);
        CLOCK_StopTimer();
    }
    EXPECT_NE(derive(0, GREEN).txid, derive(1, GREEN).txid);
}

TEST_F(Cx10, EachFormatPlacesSticksAndSwitches)
{
    // Aileron and elevator full up, throttle low, rudder at half right: 2000, 1000, 1000, 1750
    // before the format's flips.
    const struct {
        int format;
        std::vector<std::pair<int, s32>> switches;  // zero-based channel, value
        std::vector<u8> expect;                     // from byte 5 to the end
    } cases[] = {
        {GREEN, {}, {0xD0, 0x07, 0xE8, 0x03, 0xE8, 0x03, 0xE2, 0x04, 0x00, 0x00}},
        {GREEN, {{4, 5000}, {5, 1}}, {0xD0, 0x07, 0xE8, 0x03, 0xE8, 0x03, 0xE2, 0x14, 0x02, 0x00}},
        {GREEN, {{4, 4999}}, {0xD0, 0x07, 0xE8, 0x03, 0xE8, 0x03, 0xE2, 0x04, 0x01, 0x00}},
        {GREEN, {{4, 12000}, {6, 1}, {11, 1}}, {0xD0, 0x07, 0xE8, 0x03, 0xE8, 0x03, 0xE2, 0x04, 0x02, 0x00}},
        {DM007, {{8, 1}, {6, 1}, {7, 1}}, {0xE8, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0xE2, 0x04, 0x04, 0x06}},
        {DM007, {{4, 1}}, {0xE8, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0xE2, 0x04, 0x01, 0x00}},
        {Q282, {{4, 6000}}, {0xE8, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0xD6, 0x06, 0x03, 0x40,
                             0x10, 0x10, 0xAA, 0xAA, 0x00, 0x00}},
        {Q282, {{9, 1}, {7, 1}, {5, 1}}, {0xE8, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0xD6, 0x16, 0x83, 0xA1,
                                          0x10, 0x10, 0xAA, 0xAA, 0x00, 0x00}},
        {Q282, {{6, 1}, {8, 1}, {10, 1}, {11, 1}}, {0xE8, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0xD6, 0x06, 0x03, 0x1E,
                                                    0x10, 0x10, 0xAA, 0xAA, 0x00, 0x00}},
        {Q242, {{6, 1}, {7, 1}, {9, 1}}, {0xE8, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0xD6, 0x06, 0x82, 0x11,
                                          0x10, 0x10, 0x00, 0x00, 0x00, 0x00}},
        {JC3015_1, {{6, 1}, {7, 1}}, {0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xE2, 0x04, 0x00, 0x18}},
        {JC3015_2, {{5, 5000}, {6, 1}}, {0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xE2, 0x14, 0x00, 0x08}},
        // Above 5000 the sixth channel moves its bit from byte 12 to byte 14.
        {JC3015_2, {{5, 5001}}, {0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xE2, 0x04, 0x00, 0x10}},
        {MK33041, {{6, 1}, {9, 1}}, {0xD0, 0x07, 0xD0, 0x07, 0xE8, 0x03, 0xE2, 0x04, 0x84, 0x00}},
        {MK33041, {{7, 1}, {8, 1}, {4, 1}}, {0xD0, 0x07, 0xD0, 0x07, 0xE8, 0x03, 0xE2, 0x04, 0x01, 0x21}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " case " << (&c - cases));
        sim::clear_frames(NRF24L01);
        begin_format(c.format);
        bind();
        for (auto &v : Channels)
            v = 0;
        Channels[0] = 10000;
        Channels[1] = 10000;
        Channels[2] = -10000;
        Channels[3] = 5000;
        for (const auto &s : c.switches)
            Channels[s.first] = s.second;
        const std::vector<u8> p = data_payload();
        ASSERT_EQ(p.size(), c.expect.size() + 5);
        EXPECT_EQ(toys::bytes(p, 5, p.size()), c.expect);
        CLOCK_StopTimer();
    }
}

TEST_F(Cx10, CentredSticksGiveTheGoldenGreenFrame)
{
    Model.fixed_id = 99;
    begin_format(GREEN);
    bind();
    const Id id = derive(99, GREEN);
    EXPECT_EQ(data_payload(), toys::cat({{0x55}, id.txid, {0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0x00, 0x00}}));
    // Channels beyond full scale are limited first.
    for (int ch = 0; ch < 4; ch++)
        Channels[ch] = -30000;
    const std::vector<u8> p = data_payload();
    EXPECT_EQ(toys::bytes(p, 5, 13), (std::vector<u8>{0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xD0, 0x07}));
}

TEST_F(Cx10, BlueAKeepsBindingUntilTheReceiverTakesTheIdWithoutBlockingTheClock)
{
    Model.fixed_id = 5;
    begin_format(BLUE_A);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_11_RX_PW_P0), 19);
    tp::advance_ms(500);  // the tune
    tp::advance_ms(BLUE_PERIOD);
    ASSERT_EQ(frames().size(), 1u);
    const sim::Frame bind_frame = frames()[0];
    EXPECT_TRUE(bind_frame.xn297_crc_ok);
    EXPECT_EQ(bind_frame.channel, 2);
    const std::vector<u8> &b = bind_frame.xn297_payload;
    ASSERT_EQ(b.size(), 19u);
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(toys::bytes(b, 5, 9), std::vector<u8>(4, 0xFF));  // no receiver id yet
    EXPECT_EQ(b[17], 0x10);                                      // channel 7 off
    // The chip still transmits: the frame has its air time before the chip listens, and that
    // wait is a timer delay, not a sleep inside the callback.
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG) & 1, 0);
    tp::advance_ms(299);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG) & 1, 0);
    tp::advance_ms(1);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG) & 0x03, 0x03);  // powered, listening
    // Hostile and early answers: too long, too short, not yet accepting.
    std::vector<u8> early(19, 0);
    early[0] = 0x55;
    early[5] = 0x11, early[6] = 0x22, early[7] = 0x33, early[8] = 0x44;
    early[9] = 0;
    sim::queue_rx(NRF24L01, std::vector<u8>(40, 0x77), 255);
    tp::advance_ms(BLUE_PERIOD - 300);  // reads the garbage: it is bounded to the frame
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    sim::queue_rx(NRF24L01, answer(std::vector<u8>(early.begin(), early.begin() + 3)));
    tp::advance_ms(6000 * 4);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    sim::queue_rx(NRF24L01, answer(early));
    tp::advance_ms(6000 * 4);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    // The bytes of the last answer stay in the frame: the next bind frame carries its id.
    const size_t sent = frames().size();
    tp::advance_ms(6000 * 2);
    ASSERT_GT(frames().size(), sent);
    EXPECT_EQ(toys::bytes(frames().back().xn297_payload, 5, 9), (std::vector<u8>{0x11, 0x22, 0x33, 0x44}));
    // Now the receiver takes the id: binding ends at the next call, data carries its id.
    std::vector<u8> done = early;
    done[9] = 1;
    sim::queue_rx(NRF24L01, answer(done));
    for (int i = 0; i < 4 && PROTOCOL_Binding(); i++)
        tp::advance_ms(BLUE_PERIOD);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const Id id = derive(5, BLUE_A);
    Channels[6] = 1;
    Channels[7] = 1;
    Channels[4] = 1;
    const sim::Frame f = next_frame();
    ASSERT_EQ(f.xn297_payload.size(), 19u);
    EXPECT_EQ(f.xn297_payload[0], 0x55);
    EXPECT_EQ(f.channel, id.chans[0]);
    EXPECT_EQ(toys::bytes(f.xn297_payload, 1, 5), id.txid);
    EXPECT_EQ(toys::bytes(f.xn297_payload, 5, 9), (std::vector<u8>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(toys::bytes(f.xn297_payload, 9, 19),
              (std::vector<u8>{0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0x09, 0x00}));
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG) & 1, 0);  // transmitting again
}

TEST_F(Cx10, AnswersTheFrameworkAndRepairsTheFormat)
{
    Model.fixed_id = 31337;
    EXPECT_EQ(CX10_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(CX10_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 5u);
    EXPECT_EQ(CX10_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(CX10_Cmds(PROTOCMD_CURRENT_ID), 31337u);
    EXPECT_EQ((intptr_t)CX10_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.proto_opts[0] = 8;
    const char *const *opts = (const char *const *)CX10_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    const char *expect[] = {"Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242"};
    for (size_t i = 0; i < std::size(expect); i++)
        EXPECT_STREQ(opts[i], expect[i]);
    EXPECT_EQ(opts[9], nullptr);
    EXPECT_EQ(Model.proto_opts[0], 0);
    // A corrupt stored format starts as Green.
    Model.proto_opts[0] = -3;
    begin(CX10_Cmds, PROTOCOL_CX10, PERIOD, -3);
    bind();
    EXPECT_EQ(next_frame().xn297_payload.size(), 15u);
    EXPECT_EQ(CX10_Cmds(PROTOCMD_DEINIT), 1u);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x08);
    const size_t sent = frames().size();
    tp::advance_ms(10000);
    EXPECT_EQ(frames().size(), sent);
}

TEST_F(Cx10, TenMinutesOfEveryFormatWithRestartsStayValid)
{
    for (int format = GREEN; format <= Q242; format++) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = (u32)format * 1000 + 1;
        Model.proto_opts[0] = (s16)format;
        for (int restart = 0; restart < 5; restart++) {
            CX10_Cmds(restart % 2 ? PROTOCMD_BIND : PROTOCMD_INIT);
            if (format == BLUE_A) {
                std::vector<u8> done(19, 0);
                done[9] = 1;
                tp::advance_ms(7000);
                sim::queue_rx(NRF24L01, sim::xn297_air_payload(done, 5, true));
            }
            for (int s = 0; s < 120; s++) {
                Channels[s % 12] = (s * 997) % 24001 - 12000;
                tp::advance_ms(1000);
            }
            EXPECT_EQ(PROTOCOL_Binding(), 0u);
        }
        const size_t expect = 5 * 100000 / (format == BLUE_A ? BLUE_PERIOD : PERIOD);
        EXPECT_GE(frames().size(), expect);
        for (const sim::Frame &f : frames())
            ASSERT_TRUE(f.xn297_crc_ok);
        EXPECT_EQ(CX10_Cmds(PROTOCMD_RESET), 1u);
    }
}

TEST_F(Cx10, RunsOnThePlainEchoBus)
{
    memset(&Transmitter, 0, sizeof(struct Transmitter));  // no module: every byte echoes
    for (int format : {GREEN, BLUE_A, Q282}) {
        tp::clear_console();
        Model.proto_opts[0] = (s16)format;
        CX10_Cmds(PROTOCMD_INIT);
        tp::advance_ms(60000);
        // Every read gives 0xFF: Blue-A reads an answer at each call, never one that accepts,
        // so it keeps binding and sends nothing.
        EXPECT_EQ(PROTOCOL_Binding() != 0, format == BLUE_A);
        EXPECT_EQ(count_lines(tp::console(), "chan 0x") > 0, format != BLUE_A);
        EXPECT_EQ(CX10_Cmds(PROTOCMD_DEINIT), 1u);
    }
}

}  // namespace
