// Driver of the nRF24L01 transceiver (module 3), and of the register-compatible BK2421:
// commands, registers, bit rate, power, radio direction and the BK2421 bank-1 set-up.
#pragma once

#include <span>

#include "common.h"
#include "protocol/spi/txrx.h"

enum NRF24L01_Reg : u8 {
    NRF24L01_00_CONFIG = 0x00,
    NRF24L01_01_EN_AA = 0x01,
    NRF24L01_02_EN_RXADDR = 0x02,
    NRF24L01_03_SETUP_AW = 0x03,
    NRF24L01_04_SETUP_RETR = 0x04,
    NRF24L01_05_RF_CH = 0x05,
    NRF24L01_06_RF_SETUP = 0x06,
    NRF24L01_07_STATUS = 0x07,
    NRF24L01_08_OBSERVE_TX = 0x08,
    NRF24L01_09_CD = 0x09,
    NRF24L01_0A_RX_ADDR_P0 = 0x0A,
    NRF24L01_0B_RX_ADDR_P1 = 0x0B,
    NRF24L01_0C_RX_ADDR_P2 = 0x0C,
    NRF24L01_0D_RX_ADDR_P3 = 0x0D,
    NRF24L01_0E_RX_ADDR_P4 = 0x0E,
    NRF24L01_0F_RX_ADDR_P5 = 0x0F,
    NRF24L01_10_TX_ADDR = 0x10,
    NRF24L01_11_RX_PW_P0 = 0x11,
    NRF24L01_12_RX_PW_P1 = 0x12,
    NRF24L01_13_RX_PW_P2 = 0x13,
    NRF24L01_14_RX_PW_P3 = 0x14,
    NRF24L01_15_RX_PW_P4 = 0x15,
    NRF24L01_16_RX_PW_P5 = 0x16,
    NRF24L01_17_FIFO_STATUS = 0x17,
    NRF24L01_1C_DYNPD = 0x1C,
    NRF24L01_1D_FEATURE = 0x1D,
};

// Commands.
enum : u8 {
    NRF24L01_00_R_REGISTER = 0x00,
    NRF24L01_20_W_REGISTER = 0x20,
    NRF24L01_50_ACTIVATE = 0x50,
    NRF24L01_60_R_RX_PL_WID = 0x60,
    NRF24L01_61_RX_PAYLOAD = 0x61,
    NRF24L01_A0_TX_PAYLOAD = 0xA0,
    NRF24L01_A8_W_ACK_PAYLOAD0 = 0xA8,
    NRF24L01_A9_W_ACK_PAYLOAD1 = 0xA9,
    NRF24L01_AA_W_ACK_PAYLOAD2 = 0xAA,
    NRF24L01_AB_W_ACK_PAYLOAD3 = 0xAB,
    NRF24L01_AC_W_ACK_PAYLOAD4 = 0xAC,
    NRF24L01_AD_W_ACK_PAYLOAD5 = 0xAD,
    NRF24L01_B0_TX_PYLD_NOACK = 0xB0,
    NRF24L01_E1_FLUSH_TX = 0xE1,
    NRF24L01_E2_FLUSH_RX = 0xE2,
    NRF24L01_E3_REUSE_TX_PL = 0xE3,
    NRF24L01_FF_NOP = 0xFF,
};

// Bit numbers.
enum : u8 {
    // CONFIG
    NRF24L01_00_MASK_RX_DR = 6,
    NRF24L01_00_MASK_TX_DS = 5,
    NRF24L01_00_MASK_MAX_RT = 4,
    NRF24L01_00_EN_CRC = 3,
    NRF24L01_00_CRCO = 2,
    NRF24L01_00_PWR_UP = 1,
    NRF24L01_00_PRIM_RX = 0,
    // RF_SETUP
    NRF24L01_06_RF_DR_LOW = 5,
    NRF24L01_06_PLL_LOCK = 4,
    NRF24L01_06_RF_DR_HIGH = 3,
    // STATUS
    NRF24L01_07_BANK = 7,  // BK2421 only: the register bank in use
    NRF24L01_07_RX_DR = 6,
    NRF24L01_07_TX_DS = 5,
    NRF24L01_07_MAX_RT = 4,
    NRF24L01_07_TX_FULL = 0,
    // FIFO_STATUS
    NRF24L01_17_TX_REUSE = 6,
    NRF24L01_17_TX_FULL = 5,
    NRF24L01_17_TX_EMPTY = 4,
    NRF24L01_17_RX_FULL = 1,
    NRF24L01_17_RX_EMPTY = 0,
    // FEATURE
    NRF24L01_1D_EN_DPL = 2,
    NRF24L01_1D_EN_ACK_PAY = 1,
    NRF24L01_1D_EN_DYN_ACK = 0,
};

// Bit rates.
enum : u8 {
    NRF24L01_BR_1M = 0,
    NRF24L01_BR_2M = 1,
    NRF24L01_BR_250K = 2,
    NRF24L01_BR_RSVD = 3,
};

u8 NRF24L01_WriteReg(u8 reg, u8 data);
u8 NRF24L01_WriteRegisterMulti(u8 reg, const u8 *data, u8 length);
u8 NRF24L01_WritePayload(const u8 *data, u8 length);
u8 NRF24L01_ReadReg(u8 reg);
// Reads never store more than the buffer holds: a received width comes from the chip.
// Both return STATUS.
u8 NRF24L01_ReadRegisterMulti(u8 reg, std::span<u8> data, u8 length);
u8 NRF24L01_ReadPayload(std::span<u8> data, u8 length);
u8 NRF24L01_FlushTx();
u8 NRF24L01_FlushRx();
u8 NRF24L01_GetStatus();
u8 NRF24L01_GetDynamicPayloadSize();
u8 NRF24L01_Activate(u8 code);

void NRF24L01_Initialize();
u8 NRF24L01_SetBitrate(u8 bitrate);
u8 NRF24L01_SetPower(u8 power);
void NRF24L01_SetTxRxMode(TXRX_State mode);
int NRF24L01_Reset();

// One register write of the BK2421's bank 1.
struct NRF24L01_Bank1Write {
    u8 reg;
    u8 len;
    u8 data[11];
};

inline constexpr NRF24L01_Bank1Write NRF24L01_BANK1_SET_A[] = {
    {0x00, 4, {0x40, 0x4B, 0x01, 0xE2}},
    {0x01, 4, {0xC0, 0x4B, 0x00, 0x00}},
    {0x02, 4, {0xD0, 0xFC, 0x8C, 0x02}},
    {0x03, 4, {0x99, 0x00, 0x39, 0x21}},
    {0x04, 4, {0xD9, 0x96, 0x82, 0x1B}},
    {0x05, 4, {0x24, 0x06, 0x7F, 0xA6}},
    {0x0C, 4, {0x00, 0x12, 0x73, 0x00}},
    {0x0D, 4, {0x46, 0xB4, 0x80, 0x00}},
    {0x04, 4, {0xDF, 0x96, 0x82, 0x1B}},
    {0x04, 4, {0xD9, 0x96, 0x82, 0x1B}},
};

inline constexpr NRF24L01_Bank1Write NRF24L01_BANK1_SET_B[] = {
    {0x00, 4, {0x40, 0x4B, 0x01, 0xE2}},
    {0x01, 4, {0xC0, 0x4B, 0x00, 0x00}},
    {0x02, 4, {0xD0, 0xFC, 0x8C, 0x02}},
    {0x03, 4, {0xF9, 0x00, 0x39, 0x21}},
    {0x04, 4, {0xC1, 0x96, 0x9A, 0x1B}},
    {0x05, 4, {0x24, 0x06, 0x7F, 0xA6}},
    {0x06, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x07, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x08, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x09, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0A, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0B, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0C, 4, {0x00, 0x12, 0x73, 0x00}},
    {0x0D, 4, {0x46, 0xB4, 0x80, 0x00}},
    {0x0E, 11, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}},
    {0x04, 4, {0xC7, 0x96, 0x9A, 0x1B}},
    {0x04, 4, {0xC1, 0x96, 0x9A, 0x1B}},
};

// Switches to bank 1, writes `bank1` when the chip turns out to be a BK2421, and switches
// back. `trace` prefixes the console lines ("" for none); null prints nothing.
// Returns 1 when a BK2421 answered.
int NRF24L01_SetupBK2421(std::span<const NRF24L01_Bank1Write> bank1, const char *trace);
