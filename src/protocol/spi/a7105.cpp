// A7105 driver: every access is one chip-select frame on the protocol SPI bus.
#include "protocol/spi/a7105.h"

#include "config/model.h"
#include "config/tx.h"
#include "protocol/spi/spi.h"

namespace {

void CS_LO() { PROTO_CS_LO(A7105); }
void CS_HI() { PROTO_CS_HI(A7105); }

// The two fields of the TX_TEST register: tbg fills bits 0 to 2 and pac sits above it.
struct PowerSetting {
    u8 pac;
    u8 tbg;
};

// Amplifier current and bias per TxPower level.
constexpr PowerSetting power_table[TXPOWER_LAST] = {
    {0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 5}, {2, 7}, {3, 7}, {3, 7},
};

}  // namespace

void A7105_WriteReg(u8 address, u8 data)
{
    CS_LO();
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    CS_HI();
}

u8 A7105_ReadReg(u8 address)
{
    CS_LO();
    PROTOSPI_xfer(address | A7105_READ);
    // The chip answers on the same data line that carried the address, hence the 3-wire read.
    const u8 data = PROTOSPI_read3wire();
    CS_HI();
    return data;
}

void A7105_Strobe(A7105_State state)
{
    CS_LO();
    PROTOSPI_xfer(state);
    CS_HI();
}

// Sends all four bytes, highest first, to one register address within a single select.
void A7105_WriteID(u32 id)
{
    CS_LO();
    PROTOSPI_xfer(A7105_06_ID_DATA);
    PROTOSPI_xfer((id >> 24) & 0xFF);
    PROTOSPI_xfer((id >> 16) & 0xFF);
    PROTOSPI_xfer((id >> 8) & 0xFF);
    PROTOSPI_xfer(id & 0xFF);
    CS_HI();
}

// Resets the write pointer and fills the FIFO in one select. The channel is set before the
// transmit strobe, so the frame goes out on it.
void A7105_WriteData(const u8 *dpbuffer, u8 len, u8 channel)
{
    CS_LO();
    PROTOSPI_xfer(A7105_RST_WRPTR);
    PROTOSPI_xfer(A7105_05_FIFO_DATA);
    for (u8 i = 0; i < len; i++)
        PROTOSPI_xfer(dpbuffer[i]);
    CS_HI();
    A7105_WriteReg(A7105_0F_PLL_I, channel);
    CS_LO();
    PROTOSPI_xfer(A7105_TX);
    CS_HI();
}

// Reads no more than the span holds and returns the count. Each byte is a read of the same FIFO
// register, starting from the reset read pointer.
u8 A7105_ReadData(std::span<u8> dpbuffer, u8 len)
{
    if (len > dpbuffer.size())
        len = (u8)dpbuffer.size();
    A7105_Strobe(A7105_RST_RDPTR);
    for (u8 i = 0; i < len; i++)
        dpbuffer[i] = A7105_ReadReg(A7105_05_FIFO_DATA);
    return len;
}

void A7105_SetTxRxMode(TXRX_State mode)
{
    // GPIO1 and GPIO2 drive the module's antenna switch; 0x31 marks the active direction.
    u8 gpio1 = 0x33, gpio2 = 0x33;
    if (mode == TX_EN)
        gpio2 = 0x31;
    else if (mode == RX_EN)
        gpio1 = 0x31;
    A7105_WriteReg(A7105_0B_GPIO1_PIN1, gpio1);
    A7105_WriteReg(A7105_0C_GPIO2_PIN_II, gpio2);
}

// Returns 1 if PLL_II holds its reset value, which shows that a chip answers. The register is read
// before anything here writes to it.
int A7105_ResetChip()
{
    A7105_WriteReg(A7105_00_MODE, 0x00);
    _usleep(1000);
    A7105_SetTxRxMode(TXRX_OFF);
    const u8 pll = A7105_ReadReg(A7105_10_PLL_II);
    A7105_Strobe(A7105_STANDBY);
    return pll == A7105_PLL_II_RESET ? 1 : 0;
}

void A7105_SetPower(int power)
{
    // A level outside the table falls back to the lowest setting. Level 5 is {2, 7} and gives
    // 0x17.
    PowerSetting p = {0, 0};
    if (power >= 0 && power < (int)TXPOWER_LAST)
        p = power_table[power];
    A7105_WriteReg(A7105_28_TX_TEST, (u8)((p.pac << 3) | p.tbg));
}
