// CYRF6936 driver: every access is one chip-select frame on the protocol SPI bus.
#include "protocol/spi/cyrf6936.h"

#include <cstring>

#include "config/tx.h"
#include "protocol/spi/spi.h"

namespace {

// Number of channels scanned, and the size of the reading table in CYRF_FindBestChannels.
constexpr int RSSI_CHANNELS = 80;

void CS_LO() { PROTO_CS_LO(CYRF6936); }
void CS_HI() { PROTO_CS_HI(CYRF6936); }

void WriteRegisterMulti(u8 address, const u8 *data, u8 length)
{
    CS_LO();
    PROTOSPI_xfer(address | CYRF_WRITE);
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
}

// The span's own size sets how many bytes are read.
void ReadRegisterMulti(u8 address, std::span<u8> data)
{
    CS_LO();
    PROTOSPI_xfer(address);
    for (u8 &b : data)
        b = PROTOSPI_xfer(0);
    CS_HI();
}

// With the enable line on the switch port, the second byte of the pin value names the variant:
// 0x0200 gives 2. A directly wired module counts as standard.
int module_variant()
{
    const mcu_pin &pin = Transmitter.module_enable[CYRF6936];
    if (pin.port != EMU_PORT_SWITCH)
        return CYRF_MODULE_STANDARD;
    return (pin.pin >> 8) & 0xFF;
}

}  // namespace

void CYRF_WriteRegister(u8 address, u8 data)
{
    CS_LO();
    PROTOSPI_xfer(address | CYRF_WRITE);
    PROTOSPI_xfer(data);
    CS_HI();
}

u8 CYRF_ReadRegister(u8 address)
{
    CS_LO();
    // Clearing the top bit keeps the access a read.
    PROTOSPI_xfer(address & 0x7F);
    const u8 data = PROTOSPI_xfer(0);
    CS_HI();
    return data;
}

int CYRF_ResetChip()
{
    CYRF_WriteRegister(CYRF_1D_MODE_OVERRIDE, 0x01);
    _usleep(200);
    CYRF_WriteRegister(CYRF_0C_XTAL_CTRL, 0xC0);
    CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x04);
    // Follows the IO_CFG write because on an AWA24S module it replaces that value.
    CYRF_SetTxRxMode(TXRX_OFF);
    return CYRF_ReadRegister(CYRF_10_FRAMING_CFG) == CYRF_FRAMING_CFG_RESET ? 1 : 0;
}

// Gives at most 6 bytes. When the transmitter settings hold a txid, the processor's serial number
// is used and the radio is not touched.
void CYRF_GetMfgData(std::span<u8> data)
{
    if (data.size() > 6)
        data = data.first(6);
    if (Transmitter.txid) {
        MCU_SerialNumber(data.data(), (int)data.size());
        return;
    }
    // The id can be read only while it is switched on with 0xFF; the write of 0x00 afterwards
    // turns it off again.
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0xFF);
    ReadRegisterMulti(CYRF_25_MFG_ID, data);
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0x00);
}

void AWA24S_SetTxRxMode(TXRX_State mode)
{
    if (mode == TX_EN) {
        CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x40);
        SPI_ConfigSwitch(0x8F, 0x8E);
    } else {
        // Receive and off are the same for this module.
        CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x00);
        SPI_ConfigSwitch(0x0F, 0x0E);
    }
}

void BUYCHINA_SetTxRxMode(TXRX_State mode)
{
    // The transmit and receive lines of this module are swapped against the usual wiring.
    CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? 0x20 : mode == RX_EN ? 0x80 : 0x00);
}

void CYRF_SetTxRxMode(TXRX_State mode)
{
    // Common to all variants; only the antenna switching below differs.
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, mode == TX_EN ? 0x28 : mode == RX_EN ? 0x2C : 0x24);
    switch (module_variant()) {
    case CYRF_MODULE_AWA24S:
        AWA24S_SetTxRxMode(mode);
        break;
    case CYRF_MODULE_BUYCHINA:
        BUYCHINA_SetTxRxMode(mode);
        break;
    default:
        CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? 0x80 : mode == RX_EN ? 0x20 : 0x00);
        break;
    }
}

void CYRF_ConfigRFChannel(u8 ch) { CYRF_WriteRegister(CYRF_00_CHANNEL, ch); }

// Changes only the low three bits and keeps the rest of TX_CFG as it was. A power above 7 wraps,
// so 9 becomes 1.
void CYRF_SetPower(u8 power)
{
    const u8 cfg = CYRF_ReadRegister(CYRF_03_TX_CFG) & ~0x07;
    CYRF_WriteRegister(CYRF_03_TX_CFG, cfg | (power & 0x07));
}

void CYRF_ConfigCRCSeed(u16 crc)
{
    CYRF_WriteRegister(CYRF_15_CRC_SEED_LSB, crc & 0xFF);
    CYRF_WriteRegister(CYRF_16_CRC_SEED_MSB, crc >> 8);
}

// The caller must supply 8 bytes.
void CYRF_ConfigSOPCode(const u8 *sopcodes) { WriteRegisterMulti(CYRF_22_SOP_CODE, sopcodes, 8); }

void CYRF_ConfigDataCode(const u8 *datacodes, u8 len) { WriteRegisterMulti(CYRF_23_DATA_CODE, datacodes, len); }

// Sends the low three bytes, lowest first, and ignores the top one: 0x333302 goes out as 02 33 33.
void CYRF_WritePreamble(u32 preamble)
{
    CS_LO();
    PROTOSPI_xfer(CYRF_24_PREAMBLE | CYRF_WRITE);
    PROTOSPI_xfer(preamble & 0xFF);
    PROTOSPI_xfer((preamble >> 8) & 0xFF);
    PROTOSPI_xfer((preamble >> 16) & 0xFF);
    CS_HI();
}

void CYRF_StartReceive() { CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80); }

u8 CYRF_ReadDataPacketLen(std::span<u8> dpbuffer, u8 length)
{
    if (length > dpbuffer.size())
        length = (u8)dpbuffer.size();
    ReadRegisterMulti(CYRF_21_RX_BUFFER, dpbuffer.first(length));
    return length;
}

// The order matters: the length is set, 0x40 clears the transmit buffer, the data fills it, and
// only then does 0x80 start sending.
void CYRF_WriteDataPacketLen(const u8 *dpbuffer, u8 len)
{
    CYRF_WriteRegister(CYRF_01_TX_LENGTH, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, 0x40);
    WriteRegisterMulti(CYRF_20_TX_BUFFER, dpbuffer, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, 0x80);
}

void CYRF_WriteDataPacket(const u8 *dpbuffer) { CYRF_WriteDataPacketLen(dpbuffer, 16); }

u8 CYRF_ReadRSSI(u32 dodummyread)
{
    if (dodummyread)
        CYRF_ReadRegister(CYRF_13_RSSI);
    u8 result = CYRF_ReadRegister(CYRF_13_RSSI);
    // A reading with the top bit set is dropped and the register read once more. The result is the
    // low five bits, 0 to 31.
    if (result & 0x80)
        result = CYRF_ReadRegister(CYRF_13_RSSI);
    return result & 0x1F;
}

// Fills channels with the quietest ones found, best first. It blocks for over 22 ms (80 channels
// at 270 us plus the first wait), clears the CRC seed and leaves the radio in transmit mode, so
// callers have to set their own seed and channel afterwards.
void CYRF_FindBestChannels(u8 *channels, u8 len, u8 minspace, u8 min, u8 max)
{
    u8 rssi[RSSI_CHANNELS];

    if (min <= 3)
        min = 4;
    // The first pick starts at `min`, so it must name a scanned channel.
    if (min >= RSSI_CHANNELS)
        min = RSSI_CHANNELS - 1;
    if (max > RSSI_CHANNELS)
        max = RSSI_CHANNELS;
    memset(channels, 0, len);

    CYRF_ConfigCRCSeed(0x0000);
    CYRF_SetTxRxMode(RX_EN);
    _usleep(1000);
    for (int i = 0; i < RSSI_CHANNELS; i++) {
        CYRF_ConfigRFChannel((u8)i);
        _usleep(270);
        // Reception has ended on its own, so it is started again and one reading thrown away
        // before the real one.
        if (!(CYRF_ReadRegister(CYRF_05_RX_CTRL) & 0x80)) {
            CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
            _usleep(10);
            CYRF_ReadRegister(CYRF_13_RSSI);
            _usleep(15);
        }
        rssi[i] = CYRF_ReadRegister(CYRF_13_RSSI) & 0x1F;
    }

    for (int k = 0; k < len; k++) {
        // Starting at min with a strict comparison gives ties to the lower channel. If every
        // candidate is already blocked, min itself is returned again.
        channels[k] = min;
        for (int j = min; j < max; j++)
            if (rssi[j] < rssi[channels[k]])
                channels[k] = (u8)j;
        // 0xFF is above any five-bit reading, so blocked channels lose to all others. The window
        // is one short at the top: a pick of 20 with minspace 4 blocks 16 to 23, and 24 stays
        // free.
        for (int j = channels[k] - minspace; j < channels[k] + minspace; j++)
            if (j >= 0 && j < RSSI_CHANNELS)
                rssi[j] = 0xFF;
    }
    CYRF_SetTxRxMode(TX_EN);
}
