// ASSAN on the nRF24L01 simulator: addresses and the two channels from the id, data frames
// alternating between them, the receiver-led bind (request, replies, waits, rate switch),
// hostile frames while listening, and a long run on the echo stub.
#include "nrf2_fixture.h"

namespace {

const std::vector<u8> BIND_ADDR = {0x80, 0x80, 0x80, 0xB8};

struct Identity {
    std::vector<u8> addr0, addr1;
    int f, c;
    int steps;  // generator steps the second channel took
};

// The rule: address bytes from the seed, lowest first; the first channel from their sum; the
// second from a generator started at 0 until it lands above the first, not on twice it.
Identity identity_from_seed(u32 s)
{
    Identity id;
    u8 sum = 0;
    for (int i = 0; i < 4; i++) {
        const u8 b = (u8)s;
        s >>= 8;
        id.addr0.push_back(b);
        id.addr1.push_back((u8)(b + 1));
        sum = (u8)(sum + b);
    }
    int f = (sum % 25 + 2) * 2;
    if (f & 2)
        f |= 1;
    id.f = f;
    id.steps = 0;
    u32 g = 0;
    while (true) {
        rand32_r(&g, 0);
        id.steps++;
        const u8 c = (u8)(2 * f + (int)(g % 9) - 5);
        if (c <= 118 && c > f && c != 2 * f) {
            id.c = c;
            break;
        }
    }
    return id;
}

class Assan : public Nrf2Test {
protected:
    void begin(ProtoCmds cmd = PROTOCMD_INIT)
    {
        Model.protocol = PROTOCOL_ASSAN;
        Model.num_channels = 8;
        launch(ASSAN_Cmds, cmd);
    }
    static Identity identity() { return identity_from_seed(nrfid::state(ID_SEED_A, Model.fixed_id, 4)); }
    static std::vector<u8> bind_request(u8 last = 0x13)
    {
        std::vector<u8> f(20, 0x42);
        f[19] = last;
        return f;
    }
};

TEST_F(Assan, EveryFirstChannelFindsItsSecondWithinAFewSteps)
{
    // The second channel's search does not depend on the id; check it for every first channel.
    for (int sum_mod = 0; sum_mod < 25; sum_mod++) {
        const u32 s = (u32)sum_mod;  // one address byte carries the sum
        const Identity id = identity_from_seed(s);
        EXPECT_EQ(id.f % 2, (sum_mod + 2) % 2) << "odd exactly when sum mod 25 + 2 is";
        EXPECT_LE(id.steps, 8);
        EXPECT_GT(id.c, id.f);
        EXPECT_LE(id.c, 118);
        EXPECT_NE(id.c, 2 * id.f);
    }
}

TEST_F(Assan, DataAlternatesBetweenTwoAddressesAndChannels)
{
    for (u32 fixed : {0u, 1u, 0xDEADBEEFu}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed;
        begin();
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        const Identity id = identity();
        // Hop at 50000, frames at +2000 and +7000; the next hop at +12000.
        at(52000 - 1);
        EXPECT_TRUE(frames().empty());
        at(50000 + 4 * 12000 + 7000);
        ASSERT_EQ(frames().size(), 10u);
        for (size_t n = 0; n < frames().size(); n++) {
            const sim::Frame &f = frames()[n];
            const bool second = (n / 2) % 2;
            EXPECT_EQ(f.address, second ? id.addr1 : id.addr0) << "frame " << n;
            EXPECT_EQ(f.channel, second ? id.c : id.f) << "frame " << n;
            EXPECT_EQ(f.power & 0x28, 0x20);  // 250 kbit/s
            ASSERT_EQ(f.payload.size(), 20u);
            for (int k = 0; k < 8; k++)
                EXPECT_EQ((f.payload[2 * (size_t)k] << 8) | f.payload[2 * (size_t)k + 1], 11976);
            EXPECT_EQ(std::vector<u8>(f.payload.begin() + 16, f.payload.end()),
                      (std::vector<u8>{id.addr0[3], id.addr0[2], id.addr0[1], id.addr0[0]}));
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Assan, ChannelsAreMicrosecondsTimesEightUnlimited)
{
    const struct {
        s32 value;
        int w;
    } cases[] = {{0, 11976}, {10000, 15952}, {-10000, 8000}, {20000, 19928}, {-20000, 4024}, {5000, 13960}, {1, 11976}};
    begin();
    at(50000);
    for (const auto &c : cases) {
        for (int ch = 0; ch < 8; ch++)
            Channels[ch] = ch % 2 ? c.value : 0;
        const size_t n = frames().size();
        tp::advance_ms(6000);  // past the next frame
        ASSERT_GT(frames().size(), n);
        const std::vector<u8> &p = frames().back().payload;
        for (int k = 0; k < 8; k++)
            EXPECT_EQ((p[2 * (size_t)k] << 8) | p[2 * (size_t)k + 1], k % 2 ? c.w : 11976) << c.value;
    }
}

TEST_F(Assan, AddressOneIsAddressZeroPlusOneByteByByte)
{
    // An id whose address bytes include 0xFF: it becomes 0x00.
    Model.fixed_id = nrfid::fixed_id_for(ID_SEED_A, 4, 0x12FF34FFu);
    ASSERT_NE(Model.fixed_id, 0u);
    const Identity id = identity();
    EXPECT_EQ(id.addr0, (std::vector<u8>{0xFF, 0x34, 0xFF, 0x12}));
    EXPECT_EQ(id.addr1, (std::vector<u8>{0x00, 0x35, 0x00, 0x13}));
    begin();
    at(50000 + 12000 + 2000);
    ASSERT_EQ(frames().size(), 3u);
    EXPECT_EQ(frames()[2].address, id.addr1);
}

TEST_F(Assan, BindsByAnsweringTheReceiversRequest)
{
    Model.fixed_id = 0x55AA;
    begin(PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    const Identity id = identity();
    at(50000);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0F);  // listening
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_05_RF_CH), 3);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x28, 0x00);  // 1 Mbit/s
    // Frames that are not a bind request are ignored; listening goes on every millisecond.
    for (const std::vector<u8> &junk :
         {bind_request(0x12), bind_request(0x00), std::vector<u8>(5, 0x13), std::vector<u8>()}) {
        sim::queue_rx(NRF24L01, junk);
        tp::advance_ms(1000);
        EXPECT_EQ(sim::rx_pending(NRF24L01), 0u);
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0F);
    }
    sim::queue_rx(NRF24L01, bind_request());
    tp::advance_ms(1000);
    const u32 request = elapsed();
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0E);
    // 270 ms later the first of twenty replies, then one every 22.52 ms.
    at(request + 270000 - 1);
    EXPECT_TRUE(frames().empty());
    at(request + 270000 + 19 * 22520);
    ASSERT_EQ(frames().size(), 20u);
    for (size_t n = 0; n < 20; n++) {
        const sim::Frame &f = frames()[n];
        std::vector<u8> want(15, 0x05);
        want.push_back(n == 19 ? 0x13 : 0x99);
        want.insert(want.end(), {id.addr0[3], id.addr0[2], id.addr0[1], id.addr0[0]});
        EXPECT_EQ(f.payload, want) << "reply " << n;
        EXPECT_EQ(f.address, BIND_ADDR);
        EXPECT_EQ(f.channel, 3);
        EXPECT_EQ(f.power & 0x28, 0x00);
    }
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    // Then 2.17 s of quiet, and flying at 250 kbit/s.
    const u32 last = request + 270000 + 19 * 22520;
    const u32 fly = last + 22520 + 216 * 10000;
    at(fly - 1);
    EXPECT_EQ(frames().size(), 20u);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    at(fly);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    at(fly + 2000);
    ASSERT_EQ(frames().size(), 21u);
    EXPECT_EQ(frames()[20].address, id.addr0);
    EXPECT_EQ(frames()[20].channel, id.f);
    EXPECT_EQ(frames()[20].power & 0x28, 0x20);
}

TEST_F(Assan, ChipSetUpAndFrameworkAnswers)
{
    sim::set_bk2421(true);
    Model.fixed_id = 37;
    begin();
    const struct {
        u8 reg, value;
    } regs[] = {{NRF24L01_03_SETUP_AW, 2}, {NRF24L01_01_EN_AA, 0}, {NRF24L01_02_EN_RXADDR, 1}, {NRF24L01_11_RX_PW_P0, 20}};
    for (const auto &r : regs)
        EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
    std::vector<u8> tx = sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR);
    tx.resize(4);
    EXPECT_EQ(tx, BIND_ADDR);
    EXPECT_EQ(sim::bank1_writes().size(), std::size(NRF24L01_BANK1_SET_A));
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 8}, {PROTOCMD_DEFAULT_NUMCHAN, 8}, {PROTOCMD_CHECK_AUTOBIND, 0}, {PROTOCMD_CURRENT_ID, 37},
        {PROTOCMD_GETOPTIONS, 0}, {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED}, {PROTOCMD_DEINIT, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)ASSAN_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    tp::advance_ms(100000);
    EXPECT_TRUE(frames().empty());
}

TEST_F(Assan, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    // Binding: the stub "receives" all 0xFF, never a bind request: it keeps listening.
    sim::clear_log(NRF24L01);
    begin(PROTOCMD_BIND);
    at(300000);
    EXPECT_TRUE(payload_writes().empty());
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    CLOCK_StopTimer();
    // Flying: two frames per 12 ms hop.
    sim::clear_log(NRF24L01);
    begin(PROTOCMD_INIT);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    at(300000);
    // Hops at 50000 + 12000 k up to 290000, each with frames 2000 and 7000 after it.
    EXPECT_EQ(payload_writes().size(), 2u * 21u);
    EXPECT_EQ(ASSAN_Cmds(PROTOCMD_RESET), 1u);
}

}  // namespace
