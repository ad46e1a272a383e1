// Checksums and CRCs that several protocols put into their frames.
#include "protocol/common/checksum.h"

#include <array>

namespace {

// Computes sums, XORs and CRCs over caller-owned buffers and keeps no state between calls.
// Functions with a start value, except CRC8_Le, can continue over a second buffer when given the
// previous result. The table built here at compile time serves both the X-25 and the FrSky X
// checksum, which step through it in opposite directions.
constexpr std::array<u16, 256> make_reflected_table()
{
    std::array<u16, 256> t{};
    for (unsigned i = 0; i < 256; i++) {
        u16 c = (u16)i;
        for (int b = 0; b < 8; b++)
            c = (c & 1) ? (u16)((c >> 1) ^ 0x8408) : (u16)(c >> 1);
        t[i] = c;
    }
    return t;
}

// Entry 0 is 0 and entry 1 is 0x1189; changing the table alters each checksum that reads it.
constexpr std::array<u16, 256> reflected_table = make_reflected_table();

// Bit i moves to bit 7 - i, so 0x01 becomes 0x80.
u8 reverse8(u8 v)
{
    u8 r = 0;
    for (int i = 0; i < 8; i++)
        if (v & (1 << i))
            r = (u8)(r | (0x80 >> i));
    return r;
}

}  // namespace

u8 CHECKSUM_Sum8(const u8 *data, unsigned len, u8 start)
{
    u8 sum = start;
    for (unsigned i = 0; i < len; i++)
        sum = (u8)(sum + data[i]);
    return sum;
}

u16 CHECKSUM_Sum16(const u8 *data, unsigned len, u16 start)
{
    u16 sum = start;
    for (unsigned i = 0; i < len; i++)
        sum = (u16)(sum + data[i]);
    return sum;
}

u8 CHECKSUM_Xor8(const u8 *data, unsigned len, u8 start)
{
    u8 x = start;
    for (unsigned i = 0; i < len; i++)
        x ^= data[i];
    return x;
}

u16 CRC16_Update(u16 crc, u8 byte, u16 polynomial)
{
    // The byte enters at the top because the register shifts left: from 0, byte 0x01 yields
    // 0x1021.
    crc ^= (u16)(byte << 8);
    for (int i = 0; i < 8; i++)
        crc = (crc & 0x8000) ? (u16)((crc << 1) ^ polynomial) : (u16)(crc << 1);
    return crc;
}

u16 CRC16_Msb(const u8 *data, unsigned len, u16 start, u16 polynomial)
{
    u16 crc = start;
    for (unsigned i = 0; i < len; i++)
        crc = CRC16_Update(crc, data[i], polynomial);
    return crc;
}

u16 CRC16_X25(const u8 *data, unsigned len)
{
    u16 crc = 0xFFFF;
    // The register shifts right, so its low byte selects the entry. An empty buffer ends as 0
    // after the complement.
    for (unsigned i = 0; i < len; i++)
        crc = (u16)((crc >> 8) ^ reflected_table[(crc ^ data[i]) & 0xFF]);
    return (u16)~crc;
}

u16 CRC16_FrskyX(const u8 *data, unsigned len)
{
    u16 crc = 0;
    // The high byte indexes a table made for right shifts, so this does not equal CRC16_Msb: the
    // single byte 0x01 gives 0x1189 here and 0x1021 there. The receiving end must use the same
    // mix.
    for (unsigned i = 0; i < len; i++)
        crc = (u16)((crc << 8) ^ reflected_table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

u16 CRC16_ReflectedTable(u8 i) { return reflected_table[i]; }

u8 CRC8_Msb(u8 start, const u8 *data, unsigned len, u8 polynomial)
{
    u8 crc = start;
    for (unsigned i = 0; i < len; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 0x80) ? (u8)((crc << 1) ^ polynomial) : (u8)(crc << 1);
    }
    return crc;
}

u8 CRC8_Le(u8 init, const u8 *data, unsigned len)
{
    // Only the start value is reversed, not the result, so passing a result back in as init does
    // not continue the CRC.
    u8 crc = reverse8(init);
    for (unsigned i = 0; i < len; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 1) ? (u8)((crc >> 1) ^ 0x83) : (u8)(crc >> 1);
    }
    return crc;
}
