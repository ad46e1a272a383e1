// The nRF24L01 family's shared rules: channel reading bounded by the model's channel count,
// option repair, power updates and reading frames of a chip-reported width.
#include "protocol/nrf24l01_family.h"

#include <array>

#include "nrf_fixture.h"

namespace {

using NrfFamily = NrfProtocolTest;

TEST_F(NrfFamily, ChannelsBeyondTheModelOrTheProtocolReadCentred)
{
    for (int c = 0; c < OUTPUT_CHANNEL_COUNT; c++)
        Channels[c] = 1000 * (c + 1);
    const struct {
        u8 num_channels;
        unsigned sent, ch;
        s32 expect;
    } cases[] = {
        {11, 11, 0, 1000},  {11, 11, 10, 11000}, {11, 11, 11, 0},  // beyond what is sent
        {5, 11, 4, 5000},   {5, 11, 5, 0},                          // beyond the model
        {255, 11, 10, 11000}, {255, 11, 11, 0},                    // a corrupt count
        {255, 16, 11, 12000}, {255, 16, 12, 0}, {255, 16, 15, 0},  // never beyond the outputs
        {0, 11, 0, 0},
    };
    for (const auto &c : cases) {
        Model.num_channels = c.num_channels;
        EXPECT_EQ(NRFFAM_Channel(c.ch, c.sent), c.expect)
            << "num_channels " << (int)c.num_channels << " sent " << c.sent << " ch " << c.ch;
    }
    Model.num_channels = 3;
    Channels[3] = -10000;
    EXPECT_EQ(NRFFAM_Scale(3, 11, 0, 1023), 511);  // an absent stick sits at centre
    EXPECT_FALSE(NRFFAM_On(3, 11));
}

TEST_F(NrfFamily, StoredOptionsAreRepairedIntoRange)
{
    const char *const opts[] = {"Telemetry", "Off", "On", nullptr, "Trim", "-10", "10", nullptr, nullptr};
    const struct {
        s16 in0, in1;
        s16 out0, out1;
        int changed;
    } cases[] = {
        {1, 10, 1, 10, 0}, {0, -10, 0, -10, 0}, {2, 11, 0, 10, 2}, {-1, -300, 0, -10, 2}, {32767, 5, 0, 5, 1},
    };
    for (const auto &c : cases) {
        Model.proto_opts[0] = c.in0;
        Model.proto_opts[1] = c.in1;
        Model.proto_opts[2] = 77;  // not an option of this list: left alone
        EXPECT_EQ(NRFFAM_RepairOptions(opts), c.changed) << c.in0 << " " << c.in1;
        EXPECT_EQ(Model.proto_opts[0], c.out0);
        EXPECT_EQ(Model.proto_opts[1], c.out1);
        EXPECT_EQ(Model.proto_opts[2], 77);
    }
    EXPECT_EQ(NRFFAM_RepairOptions(nullptr), 0);
}

TEST_F(NrfFamily, PowerIsWrittenOnlyWhenTheModelChangedIt)
{
    NRF24L01_Initialize();
    u8 tx_power = TXPOWER_150mW;
    Model.tx_power = TXPOWER_150mW;
    sim::clear_log(NRF24L01);
    EXPECT_EQ(NRFFAM_UpdatePower(&tx_power), 0);
    EXPECT_TRUE(sim::writes(NRF24L01).empty());
    Model.tx_power = TXPOWER_3mW;
    EXPECT_EQ(NRFFAM_UpdatePower(&tx_power), 1);
    EXPECT_EQ(tx_power, TXPOWER_3mW);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x06, 1 << 1);
}

TEST_F(NrfFamily, ReceivedWidthIsBoundedBeforeAnyRead)
{
    const struct {
        size_t bytes;
        int reported;
        int expect;
    } cases[] = {
        {12, -1, 12}, {16, -1, 16},            // fits the 16-byte buffer
        {20, -1, 0},  {16, 17, 0}, {40, 255, 0},  // wider than the buffer or the chip
        {8, 0, 0},    {0, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes " << c.bytes << " reported " << c.reported);
        NRF24L01_Initialize();
        NRF24L01_SetTxRxMode(RX_EN);
        std::vector<u8> rx(c.bytes);
        for (size_t i = 0; i < rx.size(); i++)
            rx[i] = (u8)(0x40 + i);
        sim::queue_rx(NRF24L01, rx, c.reported);
        std::array<u8, 24> buf;
        buf.fill(0xEE);
        EXPECT_EQ(NRFFAM_ReadDynamic(std::span<u8>(buf.data(), 16)), c.expect);
        for (size_t i = 16; i < buf.size(); i++)
            ASSERT_EQ(buf[i], 0xEE) << "written past the buffer at " << i;
        for (int i = 0; i < c.expect; i++)
            EXPECT_EQ(buf[(size_t)i], rx[(size_t)i]);
        // A frame that was not read must not stay in the FIFO to be taken as the next one.
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_17_FIFO_STATUS) & (1 << NRF24L01_17_RX_EMPTY), 1 << NRF24L01_17_RX_EMPTY);
        NRF24L01_FlushRx();
    }
}

TEST_F(NrfFamily, ReceivePollReadsOnlyWhenAFrameArrived)
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(RX_EN);
    std::array<u8, 10> buf{};
    EXPECT_EQ(NRFFAM_Receive(buf, 10, 0), 0);
    sim::queue_rx(NRF24L01, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    buf.fill(0);
    EXPECT_EQ(NRFFAM_Receive(std::span<u8>(buf.data(), 6), 200, 0), 1);  // length bounded by the buffer
    EXPECT_EQ((std::vector<u8>(buf.begin(), buf.end())), (std::vector<u8>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_07_STATUS) & (1 << NRF24L01_07_RX_DR), 0);
    EXPECT_EQ(NRFFAM_Receive(buf, 10, 0), 0);
}

}  // namespace

namespace {

TEST_F(NrfFamily, SentIsTestedBeforeLost)
{
    const struct {
        u8 status;
        NRFFAM_TxResult expect;
    } cases[] = {
        {0x0E, NRFFAM_TX_PENDING},
        {0x2E, NRFFAM_TX_SENT},
        {0x1E, NRFFAM_TX_LOST},
        {0x3E, NRFFAM_TX_SENT},  // both flags: the frame left, as the echo stub's 0xFF reads
        {0xFF, NRFFAM_TX_SENT},
    };
    for (const auto &c : cases) {
        sim::set_reg(NRF24L01, NRF24L01_07_STATUS, c.status);
        EXPECT_EQ(NRFFAM_TxState(), c.expect) << std::hex << (int)c.status;
    }
}

}  // namespace
