// Checksums and CRCs that several protocols put into their frames.
#pragma once

#include "common.h"

// Sum of the bytes plus `start`, modulo 256 / 65536.
u8 CHECKSUM_Sum8(const u8 *data, unsigned len, u8 start = 0);
u16 CHECKSUM_Sum16(const u8 *data, unsigned len, u16 start = 0);
// XOR of the bytes and `start`.
u8 CHECKSUM_Xor8(const u8 *data, unsigned len, u8 start = 0);

// One byte into a most-significant-bit-first CRC-16 (polynomial 0x1021 unless given).
u16 CRC16_Update(u16 crc, u8 byte, u16 polynomial = 0x1021);
// Most-significant-bit-first CRC-16 over a buffer from `start`, no final XOR.
u16 CRC16_Msb(const u8 *data, unsigned len, u16 start, u16 polynomial = 0x1021);
// CRC-16/X-25: reflected polynomial 0x8408, start 0xFFFF, result complemented.
u16 CRC16_X25(const u8 *data, unsigned len);
// The reflected 0x8408 table applied most significant byte first from 0 (FrSky X frames).
u16 CRC16_FrskyX(const u8 *data, unsigned len);
// Entry i of the standard table of the reflected polynomial 0x8408.
u16 CRC16_ReflectedTable(u8 i);

// Most-significant-bit-first CRC-8 (polynomial 0x07 unless given), no final XOR.
u8 CRC8_Msb(u8 start, const u8 *data, unsigned len, u8 polynomial = 0x07);
// Least-significant-bit-first CRC-8 with polynomial 0x83 whose start value is bit-reversed.
u8 CRC8_Le(u8 init, const u8 *data, unsigned len);
