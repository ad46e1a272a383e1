// nRF24L01 driver: every transfer is one chip-select frame; the byte clocked back during the
// command byte is STATUS.
#include "protocol/spi/nrf24l01.h"

#include "config/model.h"
#include "config/tx.h"
#include "protocol/interface.h"
#include "protocol/spi/spi.h"
#include "protocol/spi/xn297.h"

namespace {

// Shadow of RF_SETUP: bit-rate and power changes edit it and write it whole.
u8 rf_setup;

// RF_PWR level per TxPower.
constexpr u8 power_levels[TXPOWER_LAST] = {0, 0, 0, 1, 1, 2, 3, 3};

void CS_LO() { PROTO_CS_LO(NRF24L01); }
void CS_HI() { PROTO_CS_HI(NRF24L01); }

void CE_lo() { PROTOCOL_SetSwitch(NRF24L01); }

// CE is raised through the switch settings. The two values differ only in the CSN bits, and the
// enable bits are set in both, so they hold whichever level the select has: a csn of 1 gives 0x0F
// and 0x0E in the low half.
void CE_hi()
{
    const u32 en = SPI_ProtoGetPinConfig(NRF24L01, ENABLED_PIN);
    const u32 csn = SPI_ProtoGetPinConfig(NRF24L01, CSN_PIN);
    SPI_ConfigSwitch(en | 0x0F, en | (csn ^ 0x0F));
}

u8 Strobe(u8 state)
{
    CS_LO();
    const u8 status = PROTOSPI_xfer(state);
    CS_HI();
    return status;
}

u8 write_command(u8 command, const u8 *data, u8 length)
{
    CS_LO();
    const u8 status = PROTOSPI_xfer(command);
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
    return status;
}

// Reads no more than the span holds. Unlike the CC2500 reads it returns STATUS and not the count,
// so a shortened read does not show in the result.
u8 read_command(u8 command, std::span<u8> data, u8 length)
{
    if (length > data.size())
        length = (u8)data.size();
    CS_LO();
    const u8 status = PROTOSPI_xfer(command);
    for (u8 i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(NRF24L01_FF_NOP);
    CS_HI();
    return status;
}

}  // namespace

// The mask keeps the register number out of the command bits. The STATUS returned was clocked out
// before the data byte arrived, so it shows the state before this write.
u8 NRF24L01_WriteReg(u8 reg, u8 data)
{
    CS_LO();
    const u8 status = PROTOSPI_xfer(NRF24L01_20_W_REGISTER | (reg & 0x1F));
    PROTOSPI_xfer(data);
    CS_HI();
    return status;
}

u8 NRF24L01_WriteRegisterMulti(u8 reg, const u8 *data, u8 length)
{
    return write_command(NRF24L01_20_W_REGISTER | (reg & 0x1F), data, length);
}

u8 NRF24L01_WritePayload(const u8 *data, u8 length) { return write_command(NRF24L01_A0_TX_PAYLOAD, data, length); }

u8 NRF24L01_ReadReg(u8 reg)
{
    CS_LO();
    PROTOSPI_xfer(NRF24L01_00_R_REGISTER | (reg & 0x1F));
    const u8 data = PROTOSPI_xfer(NRF24L01_FF_NOP);
    CS_HI();
    return data;
}

u8 NRF24L01_ReadRegisterMulti(u8 reg, std::span<u8> data, u8 length)
{
    return read_command(NRF24L01_00_R_REGISTER | (reg & 0x1F), data, length);
}

u8 NRF24L01_ReadPayload(std::span<u8> data, u8 length) { return read_command(NRF24L01_61_RX_PAYLOAD, data, length); }

u8 NRF24L01_FlushTx() { return Strobe(NRF24L01_E1_FLUSH_TX); }
u8 NRF24L01_FlushRx() { return Strobe(NRF24L01_E2_FLUSH_RX); }
u8 NRF24L01_GetStatus() { return Strobe(NRF24L01_FF_NOP); }

u8 NRF24L01_GetDynamicPayloadSize()
{
    CS_LO();
    PROTOSPI_xfer(NRF24L01_60_R_RX_PL_WID);
    const u8 width = PROTOSPI_xfer(NRF24L01_FF_NOP);
    CS_HI();
    return width;
}

u8 NRF24L01_Activate(u8 code)
{
    CS_LO();
    const u8 status = PROTOSPI_xfer(NRF24L01_50_ACTIVATE);
    PROTOSPI_xfer(code);
    CS_HI();
    return status;
}

// Sets only the shadow; the chip sees it with the next SetBitrate or SetPower, so this has to run
// before both.
void NRF24L01_Initialize()
{
    rf_setup = 0x0F;
    XN297_SetScrambledMode(XN297_SCRAMBLED);
}

u8 NRF24L01_SetBitrate(u8 bitrate)
{
    // The rate's bit 1 goes to bit 5 and its bit 0 to bit 3, the only two bits cleared. Right
    // after NRF24L01_Initialize, a rate of 2 turns 0x0F into 0x27.
    rf_setup = (rf_setup & 0xD7) | ((bitrate & 0x02) << 4) | ((bitrate & 0x01) << 3);
    return NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

u8 NRF24L01_SetPower(u8 power)
{
    // A level outside the table gets the lowest power. The result goes into bits 1 and 2, so level
    // 1 turns a shadow of 0x27 into 0x23 and the bit rate survives.
    const u8 level = power < TXPOWER_LAST ? power_levels[power] : 0;
    rf_setup = (rf_setup & 0xF9) | (level << 1);
    return NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

void NRF24L01_SetTxRxMode(TXRX_State mode)
{
    if (mode == TX_EN || mode == RX_EN) {
        // CE is held low while the mode changes.
        CE_lo();
        // These flags are cleared by writing ones to them.
        NRF24L01_WriteReg(NRF24L01_07_STATUS, (1 << NRF24L01_07_RX_DR) | (1 << NRF24L01_07_TX_DS) | (1 << NRF24L01_07_MAX_RT));
        // Replaces the whole of CONFIG, so a caller wanting other bits has to write them after
        // this call.
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, (1 << NRF24L01_00_EN_CRC) | (1 << NRF24L01_00_CRCO) | (1 << NRF24L01_00_PWR_UP) |
                                                  (mode == RX_EN ? 1 << NRF24L01_00_PRIM_RX : 0));
        _usleep(130);  // settling time of the synthesiser before CE may rise
        CE_hi();
    } else {
        // Leaves PWR_UP out, which powers the chip down.
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 1 << NRF24L01_00_EN_CRC);
        CE_lo();
    }
}

// Empties both FIFOs and powers down; registers set earlier otherwise keep their values. The
// result is 1 whatever the chip answers, so it is no test for a module being present.
int NRF24L01_Reset()
{
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_GetStatus();
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    return 1;
}

int NRF24L01_SetupBK2421(std::span<const NRF24L01_Bank1Write> bank1, const char *trace)
{
    // 0x53 toggles the register bank of a BK2421; an nRF24L01 ignores it.
    NRF24L01_Activate(0x53);
    if (trace)
        tfp_printf("%sTrying to switch banks\n", trace);
    int bk2421 = 0;
    // The bank bit reads as set only after a real switch, which tells the two chips apart. It also
    // guards the table, whose writes would otherwise land in the ordinary registers.
    if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_BANK)) {
        bk2421 = 1;
        if (trace)
            tfp_printf("%sBK2421 detected\n", trace);
        for (const NRF24L01_Bank1Write &w : bank1)
            NRF24L01_WriteRegisterMulti(w.reg, w.data, w.len <= sizeof(w.data) ? w.len : sizeof(w.data));
    } else if (trace) {
        tfp_printf("%snRF24L01 detected\n", trace);
    }
    // Toggles a BK2421 back to the first bank, where the other functions expect their registers.
    // The two calls must stay paired, also when no table is given.
    NRF24L01_Activate(0x53);
    return bk2421;
}
