// BlueFly on the nRF24L01 simulator: address and channels from the id, the check value, the
// six-step cycle with its bind frames, when it binds, and a long run on the echo stub.
#include <cstdio>

#include "nrf2_fixture.h"

namespace {

// Frames are told apart by this address alone: data_frames() drops those that carry it, and the
// bind test counts them.
const std::vector<u8> BIND_ADDR = {0x32, 0xAA, 0x45, 0x45, 0x78};

class BlueFly : public Nrf2Test {
protected:
    // Set Model.fixed_id before calling this, since the launch derives address and channels from
    // it. The console is cleared first so that a test can count the lines of this launch alone.
    void begin(ProtoCmds cmd = PROTOCMD_INIT)
    {
        Model.protocol = PROTOCOL_BLUEFLY;
        Model.num_channels = 8;
        tp::clear_console();
        launch(BlueFly_Cmds, cmd);
    }
    struct Identity {
        std::vector<u8> addr;
        int start;
    };
    // Recomputes what the protocol should derive from Model.fixed_id. Each address byte is the low
    // byte of the state before that round's mixing step, so the first byte comes from the unmixed
    // state and the order of the two lines in the loop matters.
    static Identity identity()
    {
        u32 s = nrfid::state(ID_SEED_B, Model.fixed_id, 5);
        Identity id;
        for (u8 i = 0; i < 5; i++) {
            id.addr.push_back((u8)s);
            rand32_r(&s, i);
        }
        // Four further steps separate the address from the start channel. The remainder of 47 is 0
        // to 46, so the start lies in 2..48 and the last of the fifteen channels, start + 28, is
        // at most 76, below bind channel 81.
        for (int i = 0; i < 4; i++)
            rand32_r(&s, 0);
        id.start = (int)((s >> 8) % 47) + 2;
        return id;
    }
    std::vector<sim::Frame> data_frames() const
    {
        std::vector<sim::Frame> out;
        for (const sim::Frame &f : frames())
            if (f.address != BIND_ADDR)
                out.push_back(f);
        return out;
    }
};

// The expected bytes follow 500 + value * 3 / 100, limited to 0..1000. Centre is 500 = 0x1F4: the
// low byte 0xF4 goes into the channel's own byte and the top two bits, 01, into byte 8 or 9, where
// four centred channels make 0x55.
TEST_F(BlueFly, FramesCarryTenBitChannelsAndTheirCheckValue)
{
    const struct {
        u8 num_channels;
        s32 value;  // every channel
        std::vector<u8> payload;
    } cases[] = {
        {8, 0, {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55, 0xD2, 0x05}},
        // Below -16667 every channel is limited to 0: ten zero bytes.
        {8, -20000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0x0A}},
        // Channels beyond the model's count are sent centred.
        {0, -20000, {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55, 0xD2, 0x05}},
    };
    Model.fixed_id = 12;
    begin();
    // The first data frame goes out at 1100 and the next ones 600 apart, so each later advance of
    // 600 adds exactly one frame built from the values just set.
    at(1100);
    for (const auto &c : cases) {
        for (int i = 0; i < 8; i++)
            Channels[i] = c.value;
        Model.num_channels = c.num_channels;
        const size_t n = frames().size();
        tp::advance_ms(600);
        ASSERT_EQ(frames().size(), n + 1);
        EXPECT_EQ(frames().back().payload, c.payload) << c.value << " with " << (int)c.num_channels;
    }
    // Mixed values: 800 = 0x320, 200 = 0xC8, 1000 = 0x3E8; the check follows the bytes.
    Model.num_channels = 6;
    // The third value would give 1400 and is cut to 1000. The last two are full deflection but lie
    // past the six model channels, so they must still appear as 0xF4.
    const s32 mixed[8] = {10000, -10000, 30000, 5000, -5000, 0, 10000, 10000};
    for (int i = 0; i < 8; i++)
        Channels[i] = mixed[i];
    tp::advance_ms(600);
    const std::vector<u8> &p = frames().back().payload;
    // Byte 8 packs the top bits of channels 0 to 3, lowest channel in the lowest bits: 800, 200,
    // 1000 and 650 have 3, 0, 3 and 2, which gives binary 10110011 = 0xB3.
    EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 10),
              (std::vector<u8>{0x20, 0xC8, 0xE8, 0x8A, 0x5E, 0xF4, 0xF4, 0xF4, 0xB3, 0x55}));
    EXPECT_NE(tp::console().find("ch[0]=800,  payload[0]=32\n"), std::string::npos);
    EXPECT_NE(tp::console().find("payload[8]=179\npayload[9]=85\n"), std::string::npos);
}

TEST_F(BlueFly, AddressAndFifteenChannelsFromTheId)
{
    for (u32 fixed : {1u, 0x0BADCAFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed;
        begin();
        const Identity id = identity();
        EXPECT_GE(id.start, 2);
        EXPECT_LE(id.start, 48);
        char line[48];
        snprintf(line, sizeof(line), "Effective id: %02X%02X%02X%02X%02X\r\n", id.addr[0], id.addr[1], id.addr[2],
                 id.addr[3], id.addr[4]);
        EXPECT_EQ(count_lines(tp::console(), line), 1);
        // Seventeen frames are two more than the hop list holds, so frames 15 and 16 show the
        // return to the start channel.
        at(1100 + 16 * 600);
        const std::vector<sim::Frame> data = data_frames();
        ASSERT_EQ(data.size(), 17u);
        for (size_t n = 0; n < data.size(); n++) {
            EXPECT_EQ(data[n].address, id.addr);
            EXPECT_EQ(data[n].channel, id.start + 2 * (int)(n % 15)) << "frame " << n;
        }
        EXPECT_TRUE(frames().size() == data.size());  // a fixed id does not bind at INIT
        // The timer must stop before the next id is launched, or the old schedule could still be
        // running.
        CLOCK_StopTimer();
    }
}

// A fixed id of 0 binds even on INIT, yet the autobind query answers 0 in every case. A bind frame
// takes a slot of its own at 1300, 200 after the data frame, so binding adds frames without moving
// the data frames.
TEST_F(BlueFly, BindsOnRequestOrWithoutAFixedId)
{
    const struct {
        u32 fixed_id;
        ProtoCmds cmd;
        bool binds;
    } cases[] = {{0, PROTOCMD_INIT, true}, {0, PROTOCMD_BIND, true}, {5, PROTOCMD_INIT, false}, {5, PROTOCMD_BIND, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "fixed id " << c.fixed_id << " cmd " << c.cmd);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = c.fixed_id;
        begin(c.cmd);
        EXPECT_EQ(PROTOCOL_Binding() != 0, c.binds);
        EXPECT_EQ(BlueFly_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
        const Identity id = identity();
        at(1299);
        EXPECT_EQ(frames().size(), 1u);  // the data frame of step 1
        at(1300);                        // step 3
        ASSERT_EQ(frames().size(), c.binds ? 2u : 1u);
        // Six more cycles leave room for seven bind frames, so a bind that failed to stop after
        // five would be noticed.
        at(1300 + 6 * 600);
        // Twelve bytes, the same width as a data frame: the five address bytes, the start channel
        // and six bytes of filler. A receiver can hop from these alone.
        std::vector<u8> bind = id.addr;
        bind.push_back((u8)id.start);
        bind.insert(bind.end(), 6, 0x55);
        size_t binds = 0;
        for (const sim::Frame &f : frames()) {
            if (f.address != BIND_ADDR)
                continue;
            binds++;
            EXPECT_EQ(f.channel, 81);
            EXPECT_EQ(f.payload, bind);
        }
        EXPECT_EQ(binds, c.binds ? 5u : 0u);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        CLOCK_StopTimer();
    }
}

TEST_F(BlueFly, ChipSetUpAndFrameworkAnswers)
{
    // The bank 1 writes counted below are expected with the simulator posing as a BK2421.
    sim::set_bk2421(true);
    Model.fixed_id = 44;
    Model.tx_power = TXPOWER_30mW;
    begin();
    // These are the values right after INIT, before any frame: the radio already sits on bind
    // channel 81. In RF_SETUP, 0x25 has bit 5 for 250 kbit/s and power code 2 in bits 2 and 1.
    const struct {
        u8 reg, value;
    } regs[] = {
        {NRF24L01_00_CONFIG, 0x0E}, {NRF24L01_01_EN_AA, 0}, {NRF24L01_02_EN_RXADDR, 1}, {NRF24L01_03_SETUP_AW, 3},
        {NRF24L01_11_RX_PW_P0, 12}, {NRF24L01_05_RF_CH, 81}, {NRF24L01_06_RF_SETUP, 0x25},
    };
    for (const auto &r : regs)
        EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
    EXPECT_EQ(sim::bank1_writes().size(), std::size(NRF24L01_BANK1_SET_B));
    // DEINIT has to stay last, because the silence checked after the loop depends on it. The 10000
    // that follow are well past 1100, when the first frame would have gone out.
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 6}, {PROTOCMD_DEFAULT_NUMCHAN, 6}, {PROTOCMD_CURRENT_ID, 44},
        {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED}, {PROTOCMD_GETOPTIONS, 0}, {PROTOCMD_DEINIT, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)BlueFly_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    tp::advance_ms(10000);
    EXPECT_TRUE(frames().empty());
}

// Two runs of five minutes, the bind run first so that the second start follows a used state.
// Payload writes are counted here instead of simulator frames.
TEST_F(BlueFly, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    for (ProtoCmds cmd : {PROTOCMD_BIND, PROTOCMD_INIT}) {
        sim::clear_log(NRF24L01);
        Model.fixed_id = 9;
        begin(cmd);
        at(300000);
        const auto writes = payload_writes();
        // The division gives 498 whole cycles after the first frame, so 499 data payloads, and 504
        // with the five bind frames.
        const size_t cycles = (300000 - 1100) / 600 + 1;
        EXPECT_EQ(writes.size(), cycles + (cmd == PROTOCMD_BIND ? 5 : 0));
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        CLOCK_StopTimer();
    }
}

}  // namespace
