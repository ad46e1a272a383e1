// Bench test of a transceiver: any of the four chips keyed with a fixed 16-byte packet on a
// chosen channel, power and rate.
#include "config/tx.h"
#include "protocol/common/cmds.h"
#include "protocol/interface.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24l01.h"

namespace {

enum { TESTRF_RF = 0, TESTRF_POWER, TESTRF_RFCHAN, TESTRF_RFRATE };

const char *const testrf_opts[] = {
    "Radio", "CYRF6936", "A7105", "CC2500", "NRF24L01", nullptr,
    "Tx Power", "0", "7", nullptr,
    "RF Channel", "1", "85", nullptr,
    "Rate(ms)", "5", "50", nullptr,
    nullptr,
};

constexpr u8 PACKET_LEN = 16;
// Byte 0 counts callbacks across restarts; the rest stay 0.
u8 packet[PACKET_LEN];

struct RegValue {
    u8 reg;
    u8 value;
};

constexpr RegValue cyrf_regs[] = {
    {CYRF_1D_MODE_OVERRIDE, 0x38}, {CYRF_03_TX_CFG, 0x08},         {CYRF_06_RX_CFG, 0x4A},
    {CYRF_0B_PWR_CTRL, 0x00},      {CYRF_10_FRAMING_CFG, 0xA4},    {CYRF_11_DATA32_THOLD, 0x05},
    {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTO_CAL_OFFSET, 0x14}, {CYRF_39_ANALOG_CTRL, 0x01},
    {CYRF_1E_RX_OVERRIDE, 0x10},   {CYRF_1F_TX_OVERRIDE, 0x00},    {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_0F_XACT_CFG, 0x10},      {CYRF_27_CLK_OVERRIDE, 0x02},   {CYRF_28_CLK_EN, 0x02},
    {CYRF_0F_XACT_CFG, 0x28},
};
constexpr u8 cyrf_sopcode[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};

// The A7105 register image of the Flysky set-up, registers 0x00..0x32; 0xFF is not written.
constexpr u8 a7105_regs[0x33] = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,
    0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0xFF,
};
constexpr u32 A7105_BIND_ID = 0x5475C52A;

constexpr RegValue cc2500_regs[] = {
    {0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F}, {0x2B, 0x3F},
    {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1}, {0x10, 0x2D}, {0x11, 0x20},
    {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD}, {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10},
    {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C}, {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA},
    {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B},
    {0x07, 0x05}, {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
};

constexpr RegValue nrf_regs[] = {
    {NRF24L01_00_CONFIG, 0x0A},     {NRF24L01_01_EN_AA, 0x3F},      {NRF24L01_02_EN_RXADDR, 0x3F},
    {NRF24L01_03_SETUP_AW, 0x03},   {NRF24L01_04_SETUP_RETR, 0x1A}, {NRF24L01_07_STATUS, 0x70},
    {NRF24L01_0C_RX_ADDR_P2, 0xC3}, {NRF24L01_0D_RX_ADDR_P3, 0xC4}, {NRF24L01_0E_RX_ADDR_P4, 0xC5},
    {NRF24L01_0F_RX_ADDR_P5, 0xC6}, {NRF24L01_11_RX_PW_P0, 16},     {NRF24L01_12_RX_PW_P1, 16},
    {NRF24L01_13_RX_PW_P2, 16},     {NRF24L01_14_RX_PW_P3, 16},     {NRF24L01_15_RX_PW_P4, 16},
    {NRF24L01_16_RX_PW_P5, 16},     {NRF24L01_17_FIFO_STATUS, 0x00}, {NRF24L01_1C_DYNPD, 0x3F},
};

int radio() { return Model.proto_opts[TESTRF_RF]; }
u8 channel() { return (u8)(Model.proto_opts[TESTRF_RFCHAN] & 0xFF); }
int power() { return Model.proto_opts[TESTRF_POWER]; }
bool fitted(int module) { return Transmitter.module_enable[module].port != 0; }

void stop()
{
    CLOCK_StopTimer();
    if (fitted(CYRF6936))
        CYRF_Reset();
    if (fitted(NRF24L01))
        NRF24L01_Reset();
    if (fitted(A7105))
        A7105_Reset();
    if (fitted(CC2500))
        CC2500_Reset();
}

void cyrf_setup()
{
    for (const RegValue &r : cyrf_regs)
        CYRF_WriteRegister(r.reg, r.value);
    CYRF_ConfigRFChannel(channel());
    CYRF_ConfigCRCSeed(0);
    CYRF_ConfigSOPCode(cyrf_sopcode);
    CYRF_SetTxRxMode(TX_EN);
}

// Waits for a calibration to finish: register 0x02 clears, for at most 500 ms. A clock that
// does not move (the chip driven from the clock context) still ends the wait.
bool a7105_calibrated()
{
    CLOCK_ResetWatchdog();
    const u32 start = CLOCK_getms();
    for (u32 polls = 0; polls < 100000; polls++) {
        if (A7105_ReadReg(A7105_02_CALC) == 0)
            return true;
        if (CLOCK_getms() - start > 500)
            break;
    }
    return false;
}

void a7105_setup()
{
    A7105_WriteID(A7105_BIND_ID);
    for (u8 i = 0; i < sizeof(a7105_regs); i++)
        if (a7105_regs[i] != 0xFF)
            A7105_WriteReg(i, a7105_regs[i]);
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (!a7105_calibrated() || (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF))
        return;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    for (u8 ch : {(u8)0x00, (u8)0xA0}) {
        A7105_WriteReg(A7105_0F_PLL_I, ch);
        A7105_WriteReg(A7105_02_CALC, 0x02);
        if (!a7105_calibrated() || (A7105_ReadReg(A7105_25_VCO_SBCAL_I) & A7105_MASK_VBCF))
            return;
    }
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_Strobe(A7105_STANDBY);
}

void cc2500_setup()
{
    for (const RegValue &r : cc2500_regs)
        CC2500_WriteReg(r.reg, r.value);
    CC2500_WriteReg(CC2500_0A_CHANNR, channel());
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(power());
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(CC2500_SXOFF);
    CC2500_Strobe(CC2500_SIDLE);
}

void nrf_setup()
{
    NRF24L01_Initialize();
    for (const RegValue &r : nrf_regs)
        NRF24L01_WriteReg(r.reg, r.value);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(0x73);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_A, nullptr);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel());
    NRF24L01_SetPower((u8)power());
    NRF24L01_SetTxRxMode(TX_EN);
}

void set_power()
{
    switch (radio()) {
    case CYRF6936: CYRF_SetPower((u8)power()); break;
    case A7105: A7105_SetPower(power()); break;
    case CC2500: CC2500_SetPower(power()); break;
    case NRF24L01: NRF24L01_SetPower((u8)power()); break;
    default: break;
    }
}

u16 testrf_cb()
{
    packet[0]++;
    if (packet[0] == 1)
        set_power();
    switch (radio()) {
    case CYRF6936: CYRF_WriteDataPacketLen(packet, PACKET_LEN); break;
    case A7105: A7105_WriteData(packet, PACKET_LEN, channel()); break;
    case CC2500: CC2500_WriteData(packet, PACKET_LEN); break;
    case NRF24L01:
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x30);  // clear the sent and retry flags
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, PACKET_LEN);
        break;
    default: break;
    }
    // A rate read from a file may be anything: keep it within what the timer can wait.
    const s32 us = Model.proto_opts[TESTRF_RFRATE] * 1000;
    return (u16)(us < 0 ? 0 : us > 0xFFFF ? 0xFFFF : us);
}

void initialize()
{
    stop();
    const int rf = radio();
    // Only a value that names a module slot may index the module pins; any other value is
    // reported and then sets nothing up.
    if (rf >= CYRF6936 && rf < TX_MODULE_LAST && !fitted(rf))
        return;
    tfp_printf("TestRF: Proto: %d\n", rf);
    switch (rf) {
    case CYRF6936: cyrf_setup(); break;
    case A7105: a7105_setup(); break;
    case CC2500: cc2500_setup(); break;
    case NRF24L01: nrf_setup(); break;
    default: return;
    }
    CLOCK_StartTimer(20000, testrf_cb);
}

// Keys whichever chip its options name, so it has no chip of its own here (RESET answers 0);
// INIT, BIND and SETOPTIONS all restart it. The option values are used as they are.
constexpr CMDS_Module testrf = {
    .start = [](u8) { initialize(); },
    .max_channels = OUTPUT_CHANNEL_COUNT,
    .default_channels = 6,
    .autobind = CMDS_AUTOBIND_YES,
    .options = testrf_opts,
};

}  // namespace

uintptr_t TESTRF_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_SETOPTIONS:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        stop();
        return 0;
    default:
        return CMDS_Answer(cmd, testrf);
    }
}
