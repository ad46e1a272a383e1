// XN297 emulation on the nRF24L01: the whole XN297 frame (preamble byte, scrambled address,
// bit-reversed scrambled payload, XN297 CRC) is built and sent as one nRF24L01 payload.
#pragma once

#include <span>

#include "common.h"

enum {
    XN297_UNSCRAMBLED = 0,
    XN297_SCRAMBLED = 1,
};

// The XN297's scramble sequence, XORed over address and payload bytes.
inline constexpr u8 xn297_scramble[35] = {
    0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
    0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
    0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F,
};

// Final XOR of the frame CRC, indexed by address length - 3 + payload length.
inline constexpr u16 xn297_crc_xorout_scrambled[28] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB,
    0x3828, 0x814B, 0xD461, 0xF494, 0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920,
    0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};
inline constexpr u16 xn297_crc_xorout[28] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07,
    0x5F1A, 0xAF15, 0x4F0A, 0xAD24, 0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36,
    0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};

// Largest frame the chip sends in one payload.
constexpr int XN297_FRAME_MAX = 32;

void XN297_SetTXAddr(const u8 *addr, int len);
void XN297_SetRXAddr(const u8 *addr, int len);
void XN297_Configure(u8 flags);
void XN297_SetScrambledMode(const u8 mode);
// Payload bytes that fit one frame at the current address length and CRC setting.
int XN297_MaxPayload();
// Sends one frame; a payload longer than XN297_MaxPayload() is not sent. Returns STATUS.
u8 XN297_WritePayload(const u8 *msg, int len);
// Reads and unscrambles at most len bytes, never more than the buffer holds nor than the
// scramble sequence covers. Returns STATUS.
u8 XN297_ReadPayload(std::span<u8> msg, int len);
