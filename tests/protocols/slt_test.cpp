// SLT on the nRF24L01 simulator: hop tables from the id (with the duplicate removal that must
// end for every id), frame layout, the three-times schedule with a bind frame every 100
// groups, the bounded wait for the radio, power changes and a long run on the echo stub.
#include "nrf2_fixture.h"

namespace {

constexpr u8 BIND_CH = 80;

std::vector<u8> id_bytes(u32 s) { return {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s}; }

// The channel rule as first written: repeat the scan until no earlier entry equals the new
// one. Returns false when that never ends (given up after far more steps than can help).
bool unbounded_channels(const std::vector<u8> &id, std::vector<int> &rf)
{
    rf.assign(15, 0);
    for (int i = 0; i < 4; i++) {
        const int base = i <= 1 ? 3 : 16, next = id[(size_t)(i + 1) % 4];
        rf[(size_t)(4 * i)] = (id[(size_t)i] & 0x3F) + base;
        rf[(size_t)(4 * i + 1)] = (id[(size_t)i] >> 2) + base;
        rf[(size_t)(4 * i + 2)] = (id[(size_t)i] >> 4) + ((next & 3) << 4) + base;
        if (4 * i + 3 <= 14)
            rf[(size_t)(4 * i + 3)] = (id[(size_t)i] >> 6) + ((next & 0x0F) << 2) + base;
    }
    for (size_t i = 0; i < 15; i++) {
        int guard = 0;
        bool again = true;
        while (again) {
            again = false;
            for (size_t j = 0; j < i; j++)
                if (rf[i] == rf[j]) {
                    rf[i] += 7;
                    if (rf[i] >= 80)
                        rf[i] -= 77;
                    again = true;
                    if (++guard > 1000)
                        return false;
                }
        }
    }
    return true;
}

class Slt : public Nrf2Test {
protected:
    // Starts with the fixed id that gives these id bytes.
    void begin_with_id(const std::vector<u8> &id)
    {
        const u32 s = (u32)id[0] << 24 | (u32)id[1] << 16 | (u32)id[2] << 8 | id[3];
        const u32 fixed = nrfid::fixed_id_for(ID_SEED_A, 4, s);
        ASSERT_NE(fixed, 0u) << "no fixed id gives this id";
        Model.fixed_id = fixed;
        begin();
    }
    void begin()
    {
        Model.protocol = PROTOCOL_SLT;
        tp::clear_console();
        launch(SLT_Cmds);
    }
    std::vector<int> hop_table() const
    {
        return hex_after(tp::console(), "fh: ");
    }
    // Data frames: the 7-byte ones.
    std::vector<sim::Frame> data_frames() const
    {
        std::vector<sim::Frame> out;
        for (const sim::Frame &f : frames())
            if (f.payload.size() == 7)
                out.push_back(f);
        return out;
    }
};

TEST_F(Slt, HopTablesMatchTheRuleForIdsWhoseDuplicateRemovalEnds)
{
    const struct {
        std::vector<u8> id;
        std::vector<int> chans;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, {3, 10, 17, 24, 31, 38, 45, 52, 16, 23, 30, 37, 44, 51, 58}},
        {{0x12, 0x34, 0x56, 0x78}, {21, 7, 4, 19, 55, 16, 38, 27, 45, 37, 28, 49, 72, 46, 62}},
    };
    for (const auto &c : cases) {
        begin_with_id(c.id);
        EXPECT_EQ(hop_table(), c.chans);
        std::vector<int> rf;
        ASSERT_TRUE(unbounded_channels(c.id, rf));
        EXPECT_EQ(rf, c.chans);
        CLOCK_StopTimer();
    }
    // Any other id whose removal ends keeps exactly what the unbounded rule gives.
    for (u32 fixed : {1u, 2u, 0x0BADF00Du, 0xDEADBEEFu, 0xFFFFFFFFu, 123456u, 0u}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed);
        Model.fixed_id = fixed;
        begin();
        const std::vector<u8> id = id_bytes(nrfid::state(ID_SEED_A, fixed, 4));
        std::vector<int> rf;
        ASSERT_TRUE(unbounded_channels(id, rf));
        EXPECT_EQ(hop_table(), rf);
        char head[40];
        snprintf(head, sizeof(head), "Using id:%02X%02X%02X%02X fh: ", id[0], id[1], id[2], id[3]);
        EXPECT_NE(tp::console().find(head), std::string::npos);
        CLOCK_StopTimer();
    }
}

TEST_F(Slt, IdsWhoseDuplicateRemovalNeverEndedStartWithABoundedTable)
{
    // Each has eleven channels of one step-by-7 cycle taken before a later entry of that
    // cycle: the entry goes once round and keeps its first value.
    const struct {
        std::vector<u8> id;
        std::vector<int> chans;
    } cases[] = {
        {{0x00, 0x00, 0x20, 0x8F}, {3, 10, 17, 24, 31, 38, 45, 52, 48, 59, 66, 76, 73, 51, 24}},
        {{0x00, 0x00, 0x20, 0xF2}, {3, 10, 17, 24, 31, 38, 45, 52, 48, 59, 50, 66, 73, 76, 31}},
        {{0x00, 0x00, 0x20, 0xF9}, {3, 10, 17, 24, 31, 38, 45, 52, 48, 59, 34, 66, 73, 78, 31}},
        {{0x00, 0x00, 0x90, 0x8F}, {3, 10, 17, 24, 31, 38, 45, 52, 32, 59, 73, 78, 66, 51, 24}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.id[2] << " " << (int)c.id[3]);
        std::vector<int> rf;
        EXPECT_FALSE(unbounded_channels(c.id, rf)) << "this id no longer loops";
        begin_with_id(c.id);  // returns: start-up no longer hangs
        EXPECT_EQ(hop_table(), c.chans);
        // And it flies on that table.
        at(50150 + 19000 + 14 * 22000 + 2000);
        const std::vector<sim::Frame> data = data_frames();
        ASSERT_EQ(data.size(), 45u);
        for (size_t n = 0; n < data.size(); n++)
            EXPECT_EQ(data[n].channel, c.chans[n / 3]) << "frame " << n;
        CLOCK_StopTimer();
        sim::clear_frames(NRF24L01);
    }
}

TEST_F(Slt, ChipSetUpAt250kWithBankOneSetB)
{
    sim::set_bk2421(true);
    Model.tx_power = TXPOWER_10mW;
    begin();
    const struct {
        u8 reg, value;
    } regs[] = {
        {NRF24L01_00_CONFIG, 0x0C}, {NRF24L01_01_EN_AA, 0x00},     {NRF24L01_02_EN_RXADDR, 0x01},
        {NRF24L01_03_SETUP_AW, 0x02}, {NRF24L01_04_SETUP_RETR, 0x00}, {NRF24L01_11_RX_PW_P0, 0x04},
        {NRF24L01_06_RF_SETUP, 0x23},  // 250 kbit/s, -12 dBm
    };
    for (const auto &r : regs)
        EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_0A_RX_ADDR_P0)[3], 0x55);
    std::vector<u8> tx_addr = id_bytes(nrfid::state(ID_SEED_A, 0, 4));
    tx_addr.push_back(0xE7);  // the fifth byte is not used with 4-byte addresses
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR), tx_addr);
    std::vector<std::pair<u8, std::vector<u8>>> expect;
    for (const auto &w : NRF24L01_BANK1_SET_B)
        expect.emplace_back(w.reg, std::vector<u8>(w.data, w.data + w.len));
    EXPECT_EQ(sim::bank1_writes(), expect);
    EXPECT_TRUE(frames().empty());
    at(50000);  // the first callback powers the transmitter up
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x0E);
}

TEST_F(Slt, FramesCarryTenBitSticksAndEightBitAuxChannels)
{
    const struct {
        s32 ch[6];
        std::vector<u8> frame;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x00, 0x00, 0xAA, 0x80, 0x80}},
        {{-10000, -10000, -10000, -10000, -10000, -10000}, {0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x01}},
        {{10000, 10000, 10000, 10000, 10000, 10000}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{15000, -32000, 10001, -10001, 20000, -20000}, {0xFF, 0x01, 0xFF, 0x01, 0x33, 0xFF, 0x01}},
        // 767 = 0x2FF, 257 = 0x101, 512 + 51 = 0x233, 512 - 51 = 0x1CD; aux 128 ± 63.
        {{5000, -5000, 1000, -1000, 5000, -5000}, {0xFF, 0x01, 0x33, 0xCD, 0x66, 0xBF, 0x41}},
    };
    Model.num_channels = 6;
    begin();
    at(50150 + 19000);
    for (const auto &c : cases) {
        for (int i = 0; i < 6; i++)
            Channels[i] = c.ch[i];
        const size_t before = data_frames().size();
        at(elapsed() + 22000);
        const std::vector<sim::Frame> data = data_frames();
        ASSERT_EQ(data.size(), before + 3);
        EXPECT_EQ(data.back().payload, c.frame) << "channel 1 = " << c.ch[0];
    }
}

TEST_F(Slt, EachFrameGoesOutThreeTimesAndTheIdEveryHundredGroups)
{
    Model.fixed_id = 0x5A5A0001;
    Model.tx_power = TXPOWER_100mW;
    begin();
    const std::vector<u8> id = id_bytes(nrfid::state(ID_SEED_A, Model.fixed_id, 4));
    const std::vector<int> hops = hop_table();
    ASSERT_EQ(hops.size(), 15u);
    at(50149);
    EXPECT_TRUE(frames().empty());
    at(50150);
    ASSERT_EQ(frames().size(), 1u);
    const auto check_bind = [&](const sim::Frame &f) {
        EXPECT_EQ(f.channel, BIND_CH);
        EXPECT_EQ(f.address, (std::vector<u8>{0x7E, 0xB8, 0x63, 0xA9}));
        EXPECT_EQ(f.payload, id);
        EXPECT_EQ(f.power & 0x06, 0x00);  // the lowest power
    };
    check_bind(frames()[0]);
    // Afterwards the transmitter is back on its own address and power.
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR), (std::vector<u8>{id[0], id[1], id[2], id[3], 0xE7}));
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x06, 0x06);

    // Frame n of a group at 19 ms after the bind frame, then 1 ms and 1 ms; groups 22 ms apart.
    const u32 first = 50150 + 19000;
    for (u32 g = 0; g < 3; g++)
        for (u32 k = 0; k < 3; k++) {
            const u32 due = first + g * 22000 + k * 1000;
            at(due - 1);
            const size_t before = frames().size();
            at(due);
            ASSERT_EQ(frames().size(), before + 1) << "group " << g << " send " << k;
            const sim::Frame &f = frames().back();
            EXPECT_EQ(f.channel, hops[g]);
            EXPECT_EQ(f.address, id);
            EXPECT_EQ(f.payload, frames()[frames().size() - 1 - k].payload);
        }
    // The hundredth group is followed 1 ms later by the next bind frame, then 19 ms to data.
    const u32 last = first + 99 * 22000 + 2000;
    at(last);
    ASSERT_EQ(frames().size(), 1u + 300u);
    at(last + 1000);
    ASSERT_EQ(frames().size(), 302u);
    check_bind(frames().back());
    at(last + 1000 + 19000);
    ASSERT_EQ(frames().size(), 303u);
    EXPECT_EQ(frames().back().channel, hops[100 % 15]);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);  // the module never shows a bind state
}

TEST_F(Slt, PowerChangesWaitForTheHopCycleToWrap)
{
    begin();
    at(50150 + 19000 + 2 * 22000);  // three groups sent
    Model.tx_power = TXPOWER_1mW;
    // The frames up to the end of the 15-channel cycle keep the old power.
    at(50150 + 19000 + 14 * 22000 + 2000);
    const std::vector<sim::Frame> before = data_frames();
    ASSERT_EQ(before.size(), 45u);
    for (const sim::Frame &f : before)
        EXPECT_EQ(f.power & 0x06, 0x06);
    at(50150 + 19000 + 15 * 22000);
    EXPECT_EQ(data_frames().back().power & 0x06, 0x00);
    EXPECT_EQ(data_frames().back().power & 0x28, 0x20);  // still 250 kbit/s
}

TEST_F(Slt, AChipThatNeverReportsSentDoesNotHoldUpTheClock)
{
    begin();
    at(50150 + 19000);
    ASSERT_EQ(data_frames().size(), 1u);
    // Powered down, the chip keeps every frame in its FIFO and never raises TX_DS.
    sim::set_reg(NRF24L01, NRF24L01_00_CONFIG, 0x0C);
    sim::clear_log(NRF24L01);
    at(50150 + 19000 + 1000);
    const int polls = status_reads();
    EXPECT_GE(polls, 1);
    EXPECT_LE(polls, 50);
    // The schedule goes on: the next two sends come on time.
    at(50150 + 19000 + 2000);
    const auto writes = payload_writes();
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_LE(status_reads(), 100);
}

TEST_F(Slt, AnswersTheFramework)
{
    Model.fixed_id = 77;
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 6}, {PROTOCMD_DEFAULT_NUMCHAN, 6}, {PROTOCMD_CHECK_AUTOBIND, 1},
        {PROTOCMD_CURRENT_ID, 77}, {PROTOCMD_GETOPTIONS, 0}, {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED},
        {PROTOCMD_TELEMETRYTYPE, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)SLT_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    begin();
    at(50150 + 19000);
    EXPECT_EQ(SLT_Cmds(PROTOCMD_DEINIT), 1u);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x08);
    const size_t sent = frames().size();
    tp::advance_ms(100000);
    EXPECT_EQ(frames().size(), sent);
}

TEST_F(Slt, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    for (ProtoCmds cmd : {PROTOCMD_INIT, PROTOCMD_BIND}) {
        SCOPED_TRACE(cmd == PROTOCMD_INIT ? "init" : "bind");
        sim::clear_log(NRF24L01);
        tp::clear_console();
        launch(SLT_Cmds, cmd);
        at(300000);  // five minutes
        // The bind frame at 50150, then groups of three from 69150 every 22000: eleven groups
        // fit in the five minutes (the next bind frame would only follow the hundredth).
        const auto writes = payload_writes();
        size_t binds = 0, data = 0;
        for (const auto &w : writes)
            (w.size() == 4 ? binds : data)++;
        EXPECT_EQ(binds, 1u);
        EXPECT_EQ(data, 33u);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes[0].size(), 4u);
        EXPECT_EQ(count_lines(tp::console(), "Using id:"), 1);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
    }
    EXPECT_EQ(SLT_Cmds(PROTOCMD_RESET), 1u);
}

}  // namespace
