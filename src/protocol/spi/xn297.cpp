// XN297 framing built on the nRF24L01 driver; written once for every protocol that needs it.
#include "protocol/spi/xn297.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "protocol/spi/nrf24l01.h"

namespace {

constexpr u16 polynomial = 0x1021;
constexpr u16 initial = 0xB5D2;

// The nRF24L01 address carries the XN297 preamble; a 3-byte address sends its first byte
// in the payload instead.
constexpr u8 preamble[5] = {0x55, 0x0F, 0x71, 0x0C, 0x00};

// Until a protocol sets an address, frames use the chip's default width.
int xn297_addr_len = 5;
u8 xn297_tx_addr[5];
u8 xn297_rx_addr[5];
u8 xn297_crc;
u8 xn297_scramble_enabled = XN297_SCRAMBLED;

int clamp_addr_len(int len) { return len < 3 ? 3 : len > 5 ? 5 : len; }

u8 bit_reverse(u8 b)
{
    b = (u8)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (u8)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = (u8)((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

u16 crc16_update(u16 crc, u8 a)
{
    crc ^= (u16)(a << 8);
    for (int i = 0; i < 8; i++)
        crc = (crc & 0x8000) ? (u16)((crc << 1) ^ polynomial) : (u16)(crc << 1);
    return crc;
}

}  // namespace

void XN297_SetTXAddr(const u8 *addr, int len)
{
    len = clamp_addr_len(len);
    xn297_addr_len = len;
    u8 buf[5];
    if (len == 3) {
        memcpy(buf, preamble + 1, 4);
        buf[4] = 0x00;
    } else {
        memcpy(buf, preamble, 5);
    }
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, buf, 5);
    memcpy(xn297_tx_addr, addr, (size_t)len);
}

void XN297_SetRXAddr(const u8 *addr, int len)
{
    len = clamp_addr_len(len);
    u8 buf[5] = {0};
    memcpy(buf, addr, (size_t)len);
    memcpy(xn297_rx_addr, addr, (size_t)len);
    for (int i = 0; i < xn297_addr_len; i++) {
        buf[i] = xn297_rx_addr[i];
        if (xn297_scramble_enabled)
            buf[i] ^= xn297_scramble[xn297_addr_len - 1 - i];
    }
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, buf, 5);
}

void XN297_Configure(u8 flags)
{
    xn297_crc = (flags & (1 << NRF24L01_00_EN_CRC)) != 0;
    // The chip's own CRC must stay off: the emulation appends the XN297's.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, flags & 0xF3);
}

void XN297_SetScrambledMode(const u8 mode) { xn297_scramble_enabled = mode; }

int XN297_MaxPayload()
{
    // The frame, with its leading preamble byte for 3-byte addresses and the CRC, must fit
    // one payload, and with CRC the xorout tables end at address length - 3 + payload = 27.
    const int frame = XN297_FRAME_MAX - xn297_addr_len - (xn297_addr_len < 4 ? 1 : 0);
    if (!xn297_crc)
        return frame;
    const int by_table = (int)std::size(xn297_crc_xorout) + 2 - xn297_addr_len;
    return std::min(frame - 2, by_table);
}

u8 XN297_WritePayload(const u8 *msg, int len)
{
    if (len < 0 || len > XN297_MaxPayload())
        return NRF24L01_GetStatus();

    u8 buf[XN297_FRAME_MAX];
    int p = 0;
    if (xn297_addr_len < 4)
        buf[p++] = preamble[0];
    for (int i = 0; i < xn297_addr_len; i++) {
        buf[p] = xn297_tx_addr[xn297_addr_len - 1 - i];
        if (xn297_scramble_enabled)
            buf[p] ^= xn297_scramble[i];
        p++;
    }
    for (int i = 0; i < len; i++) {
        buf[p] = bit_reverse(msg[i]);
        if (xn297_scramble_enabled)
            buf[p] ^= xn297_scramble[xn297_addr_len + i];
        p++;
    }
    if (xn297_crc) {
        const int offset = xn297_addr_len < 4 ? 1 : 0;
        u16 crc = initial;
        for (int i = offset; i < p; i++)
            crc = crc16_update(crc, buf[i]);
        const int idx = xn297_addr_len - 3 + len;
        crc ^= xn297_scramble_enabled ? xn297_crc_xorout_scrambled[idx] : xn297_crc_xorout[idx];
        buf[p++] = (u8)(crc >> 8);
        buf[p++] = (u8)(crc & 0xFF);
    }
    return NRF24L01_WritePayload(buf, (u8)p);
}

u8 XN297_ReadPayload(std::span<u8> msg, int len)
{
    if (len < 0)
        len = 0;
    if ((size_t)len > msg.size())
        len = (int)msg.size();
    if (xn297_scramble_enabled && len > (int)sizeof(xn297_scramble) - xn297_addr_len)
        len = (int)sizeof(xn297_scramble) - xn297_addr_len;
    const u8 status = NRF24L01_ReadPayload(msg, (u8)len);
    for (int i = 0; i < len; i++) {
        msg[i] = bit_reverse(msg[i]);
        if (xn297_scramble_enabled)
            msg[i] ^= bit_reverse(xn297_scramble[xn297_addr_len + i]);
    }
    return status;
}
