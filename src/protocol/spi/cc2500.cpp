// CC2500 driver: every operation is one chip-select frame on the protocol SPI bus.
#include "protocol/spi/cc2500.h"

#include "config/model.h"
#include "config/tx.h"
#include "protocol/spi/spi.h"

namespace {

void CS_LO() { PROTO_CS_LO(CC2500); }
void CS_HI() { PROTO_CS_HI(CC2500); }

// PATABLE value per TxPower level.
constexpr u8 patable[TXPOWER_LAST] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF};

// GDO outputs driving the antenna switch: 0x2F holds a line low, 0x6F high.
constexpr u8 GDO_LOW = 0x2F;
constexpr u8 GDO_HIGH = 0x6F;

// The select stays low for the whole transfer; the chip steps through register addresses by
// itself, while the FIFO address takes all the bytes.
void write_burst(u8 address, const u8 *data, u8 length)
{
    CS_LO();
    PROTOSPI_xfer(address | CC2500_WRITE_BURST);
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
}

// Cuts the length to 0 or to the size of the span, so the buffer is never overrun, and returns the
// number of bytes read.
u8 read_burst(u8 address, std::span<u8> data, int length)
{
    if (length < 0)
        length = 0;
    if ((size_t)length > data.size())
        length = (int)data.size();
    CS_LO();
    PROTOSPI_xfer(address | CC2500_READ_BURST);
    for (int i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    CS_HI();
    return (u8)length;
}

}  // namespace

void CC2500_WriteReg(u8 address, u8 data)
{
    CS_LO();
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    CS_HI();
}

u8 CC2500_ReadReg(u8 address)
{
    CS_LO();
    PROTOSPI_xfer(address | CC2500_READ_SINGLE);
    const u8 data = PROTOSPI_xfer(0);
    CS_HI();
    return data;
}

void CC2500_WriteRegisterMulti(u8 address, const u8 *data, u8 length) { write_burst(address, data, length); }

u8 CC2500_ReadRegisterMulti(u8 address, std::span<u8> data, u8 length) { return read_burst(address, data, length); }

u8 CC2500_ReadData(std::span<u8> dpbuffer, int len) { return read_burst(CC2500_3F_RXFIFO, dpbuffer, len); }

// The flush removes leftovers that would otherwise go out ahead of this frame, and STX comes last,
// when the frame is complete. The chip accepts SFTX only when idle or after an underflow, which is
// why the protocols strobe SIDLE beforehand.
void CC2500_WriteData(const u8 *dpbuffer, u8 len)
{
    CC2500_Strobe(CC2500_SFTX);
    write_burst(CC2500_3F_TXFIFO, dpbuffer, len);
    CC2500_Strobe(CC2500_STX);
}

void CC2500_Strobe(u8 state)
{
    CS_LO();
    PROTOSPI_xfer(state);
    CS_HI();
}

// Levels out of range are moved to the nearest end of the table.
void CC2500_SetPower(int power)
{
    if (power < 0)
        power = 0;
    if (power >= (int)TXPOWER_LAST)
        power = (int)TXPOWER_LAST - 1;
    CC2500_WriteReg(CC2500_3E_PATABLE, patable[power]);
}

void CC2500_SetTxRxMode(TXRX_State mode)
{
    // Modules with the reversed setting have the two switch lines exchanged; the branches below
    // then work unchanged.
    u8 tx_switch = CC2500_02_IOCFG0, rx_switch = CC2500_00_IOCFG2;
    if (Transmitter.module_config[CC2500] == CC2500_REVERSE_GD02) {
        tx_switch = CC2500_00_IOCFG2;
        rx_switch = CC2500_02_IOCFG0;
    }
    if (mode == TX_EN) {
        // The line going low is written first, so the two directions are not both driven high
        // during a change.
        CC2500_WriteReg(rx_switch, GDO_LOW);
        CC2500_WriteReg(tx_switch, GDO_HIGH);
    } else if (mode == RX_EN) {
        CC2500_WriteReg(tx_switch, GDO_LOW);
        CC2500_WriteReg(rx_switch, GDO_HIGH);
    } else {
        CC2500_WriteReg(tx_switch, GDO_LOW);
        CC2500_WriteReg(rx_switch, GDO_LOW);
    }
}

int CC2500_ResetChip()
{
    CC2500_Strobe(CC2500_SRES);
    _usleep(1000);
    CC2500_SetTxRxMode(TXRX_OFF);
    // FREQ1 still holds its reset value here, as SetTxRxMode touches only the two IOCFG registers;
    // a match shows that a chip answers.
    return CC2500_ReadReg(CC2500_0E_FREQ1) == CC2500_FREQ1_RESET ? 1 : 0;
}
