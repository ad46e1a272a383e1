// Every driver runs to its end on the plain echo bus (no module fitted), and the bus hands
// each fitted module's bytes to its own simulator only.
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"
#include "radio_test.h"

namespace {

using EchoBus = RadioTest;

TEST_F(EchoBus, CyrfReadsWhatItClocksOut)
{
    EXPECT_EQ(CYRF_ReadRegister(CYRF_10_FRAMING_CFG), 0);
    EXPECT_EQ(CYRF_ResetChip(), 0);  // nothing answers 0xA5
    EXPECT_EQ(CYRF_Reset(), 1);      // the platform's stand-in, as on the desktop
    Guarded<6> id;
    CYRF_GetMfgData(id.span());
    EXPECT_EQ(id.first(6), std::vector<u8>(6, 0));
    const u8 packet[16] = {};
    CYRF_WriteDataPacket(packet);
    Guarded<16> rx;
    EXPECT_EQ(CYRF_ReadDataPacketLen(rx.span(), 255), 16);
    EXPECT_TRUE(rx.guard_intact());
    EXPECT_EQ(CYRF_ReadRSSI(1), 0);
    u8 channels[3];
    CYRF_FindBestChannels(channels, 3, 4, 4, 80);
    EXPECT_EQ(std::vector<u8>(channels, channels + 3), (std::vector<u8>{4, 8, 12}));
    for (int m = CYRF6936; m <= NRF24L01; m++)
        EXPECT_TRUE(sim::transactions(m).empty());
}

TEST_F(EchoBus, A7105ReadsZero)
{
    EXPECT_EQ(A7105_ReadReg(A7105_10_PLL_II), 0);
    EXPECT_EQ(A7105_ResetChip(), 0);
    EXPECT_EQ(A7105_Reset(), 1);
    const u8 packet[21] = {};
    A7105_WriteData(packet, sizeof(packet), 10);
    Guarded<16> rx;
    EXPECT_EQ(A7105_ReadData(rx.span(), 37), 16);
    EXPECT_TRUE(rx.guard_intact());
}

TEST_F(EchoBus, Cc2500ReadsZero)
{
    EXPECT_EQ(CC2500_ReadReg(CC2500_3B_RXBYTES), 0);
    EXPECT_EQ(CC2500_ResetChip(), 0);
    EXPECT_EQ(CC2500_Reset(), 1);
    const u8 packet[18] = {};
    CC2500_WriteData(packet, sizeof(packet));
    Guarded<8> rx;
    EXPECT_EQ(CC2500_ReadData(rx.span(), 64), 8);
    EXPECT_TRUE(rx.guard_intact());
}

TEST_F(EchoBus, Nrf24l01ReadsAllOnes)
{
    NRF24L01_Initialize();
    EXPECT_EQ(NRF24L01_Reset(), 1);
    EXPECT_EQ(NRF24L01_ReadReg(NRF24L01_07_STATUS), 0xFF);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_SetTxRxMode(RX_EN);
    // A width of 0xFF comes back: the read stays inside the buffer.
    const u8 width = NRF24L01_GetDynamicPayloadSize();
    EXPECT_EQ(width, 0xFF);
    Guarded<32> rx;
    NRF24L01_ReadPayload(rx.span(), width);
    EXPECT_TRUE(rx.guard_intact());
    EXPECT_EQ(rx.first(32), std::vector<u8>(32, 0xFF));
    EXPECT_EQ(NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, ""), 1);  // STATUS reads 0xFF: bank bit set
    EXPECT_NE(tp::console().find("BK2421 detected\n"), std::string::npos);

    const u8 addr[5] = {1, 2, 3, 4, 5};
    XN297_SetTXAddr(addr, 5);
    XN297_SetRXAddr(addr, 5);
    XN297_Configure(0x0E);
    const u8 payload[16] = {};
    EXPECT_EQ(XN297_WritePayload(payload, 16), NRF24L01_A0_TX_PAYLOAD);
    Guarded<16> xrx;
    XN297_ReadPayload(xrx.span(), 200);
    EXPECT_TRUE(xrx.guard_intact());
}

TEST_F(EchoBus, FittedModulesEachGetTheirOwnBytes)
{
    for (int m = CYRF6936; m <= NRF24L01; m++)
        sim::fit(m);
    CYRF_WriteRegister(CYRF_00_CHANNEL, 0x21);
    A7105_WriteReg(A7105_0F_PLL_I, 0x22);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0x23);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x24);
    EXPECT_EQ(sim::reg(CYRF6936, CYRF_00_CHANNEL), 0x21);
    EXPECT_EQ(sim::reg(A7105, A7105_0F_PLL_I), 0x22);
    EXPECT_EQ(sim::reg(CC2500, CC2500_0A_CHANNR), 0x23);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_05_RF_CH), 0x24);
    for (int m = CYRF6936; m <= NRF24L01; m++)
        EXPECT_EQ(sim::transactions(m).size(), 1u) << "module " << m;

    // A module whose pin is taken away falls back to the echo bus.
    Transmitter.module_enable[NRF24L01] = {0, 0};
    EXPECT_EQ(NRF24L01_ReadReg(NRF24L01_05_RF_CH), 0xFF);
    EXPECT_EQ(sim::transactions(NRF24L01).size(), 1u);
}

}  // namespace
