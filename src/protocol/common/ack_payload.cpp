// Decoders of acknowledgement payloads (iNAV telemetry, CFlie log answers).
#include "protocol/common/ack_payload.h"

#include "telemetry.h"

namespace {

// Turns acknowledgement payloads into telemetry store entries. The small readers build
// low-byte-first numbers and check no bounds, so each decoder compares the payload length with the
// highest byte it will read before using them. Decoded numbers go through set(), which files a
// value and marks it updated. The CFlie functions tell answers apart by their leading bytes, and
// of these just the log data decoder writes to the store.
u16 u16_at(std::span<const u8> p, size_t at) { return (u16)(p[at] | (p[at + 1] << 8)); }
s32 s32_at(std::span<const u8> p, size_t at)
{
    return (s32)((u32)p[at] | ((u32)p[at + 1] << 8) | ((u32)p[at + 2] << 16) | ((u32)p[at + 3] << 24));
}

// Scaled in 64 bits and limited: a hostile value cannot overflow the store.
s32 scaled(s32 v, s32 mul, s32 div)
{
    // The product is formed before the division, so it needs 64 bits: 2147483647 with 18/5 gives
    // 7730941129, which the next line limits to INT32_MAX.
    const int64_t r = (int64_t)v * mul / div;
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : (s32)r;
}

void set(int idx, s32 v)
{
    // GPS items have their own fields; any other idx is used unchecked as an array index, so
    // callers must pass a valid TELEM_ constant.
    switch (idx) {
    case TELEM_GPS_LAT: Telemetry.gps.latitude = v; break;
    case TELEM_GPS_LONG: Telemetry.gps.longitude = v; break;
    case TELEM_GPS_ALT: Telemetry.gps.altitude = v; break;
    case TELEM_GPS_SPEED: Telemetry.gps.velocity = (u32)v; break;
    case TELEM_GPS_SATCOUNT: Telemetry.gps.satcount = (u8)v; break;
    case TELEM_GPS_HEADING: Telemetry.gps.heading = (u16)v; break;
    default: Telemetry.value[idx] = v; break;
    }
    TELEMETRY_SetUpdated(idx);
}

// A name at p[at...] equals `name`; it ends at its zero byte or at the end of the payload.
bool name_at(std::span<const u8> p, size_t at, const char *name, size_t *end)
{
    // On a match *end is the index after the zero byte: "pm" at 4 followed by zero gives 7. If the
    // payload stops right after the name, *end is one past its size, and a further name_at from
    // there fails on its first bounds check.
    size_t i = at;
    for (; *name; name++, i++)
        if (i >= p.size() || p[i] != (u8)*name)
            return false;
    // Rejects a longer name that merely begins with the wanted one.
    if (i < p.size() && p[i] != 0)
        return false;
    *end = i + 1;
    return true;
}

constexpr u8 CRTP_LOG_TOC = 0x50;
constexpr u8 CRTP_LOG_SETTINGS = 0x51;
constexpr u8 CRTP_LOG_DATA = 0x52;
constexpr u8 LOG_TYPE_UINT16 = 2;

}  // namespace

void ACKPAY_Whiten(std::span<u8> data)
{
    // The register never depends on the data, which is why a second pass restores the bytes. It
    // runs on from byte to byte, so the span must begin where the whitening began. The first byte
    // is always XORed with 0xE6.
    u8 reg = 0x6B;
    for (u8 &b : data) {
        // The shifted mask becomes 0 after bit 7, which ends the loop after eight bits.
        for (u8 m = 1; m; m = (u8)(m << 1)) {
            if (reg & 0x80) {
                reg ^= 0x11;
                b ^= m;
            }
            reg = (u8)(reg << 1);
        }
    }
}

int ACKPAY_InavTelemetry(std::span<const u8> p)
{
    if (p.size() < 3)
        return 0;
    switch (p[2]) {
    case 'G':
        // The reads reach byte 16, whose upper six bits hold the satellite count: 0x31 gives 12.
        if (p.size() < 17)
            return 0;
        set(TELEM_GPS_LAT, scaled(s32_at(p, 3), 18, 5));
        set(TELEM_GPS_LONG, scaled(s32_at(p, 7), 18, 5));
        set(TELEM_GPS_SPEED, p[11] * 1000);
        set(TELEM_GPS_ALT, scaled(s32_at(p, 12), 10, 1));
        set(TELEM_GPS_SATCOUNT, (p[16] >> 2) & 0x3F);
        return 1;
    case 'S':
        if (p.size() < 9)
            return 0;
        set(TELEM_DSM_FLOG_VOLT2, u16_at(p, 3));
        set(TELEM_DSM_AMPS1, u16_at(p, 5));
        set(TELEM_DSM_AIRSPEED, p[8]);
        return 1;
    case 'A': {
        if (p.size() < 9)
            return 0;
        // The cast restores the sign, so 0xFFFF reads as -1.
        const s16 heading = (s16)u16_at(p, 7);
        set(TELEM_GPS_HEADING, heading);
        set(TELEM_DSM_FLOG_FADESL, (s16)u16_at(p, 3));  // pitch
        set(TELEM_DSM_FLOG_FADESR, (s16)u16_at(p, 5));  // roll
        set(TELEM_DSM_FLOG_HOLDS, heading);
        return 1;
    }
    default:
        return 0;
    }
}

bool ACKPAY_CflieNull(std::span<const u8> p) { return !p.empty() && (p[0] == 0xF3 || p[0] == 0xF7); }

bool ACKPAY_CflieTocInfo(std::span<const u8> p, u8 *toc_size)
{
    if (p.size() <= 2 || p[0] != CRTP_LOG_TOC || p[1] != 1)
        return false;
    *toc_size = p[2];
    return true;
}

ACKPAY_TocItem ACKPAY_CflieTocItem(std::span<const u8> p, u8 index)
{
    // Without a match on index, a late answer for another entry would be taken for this one.
    if (p.size() <= 2 || p[0] != CRTP_LOG_TOC || p[1] != 0 || p[2] != index)
        return ACKPAY_TOC_NOT_IT;
    size_t name = 0;
    // Only a two-byte type is accepted, because ACKPAY_CflieLogData reads both voltages as 16-bit
    // values.
    if (p.size() < 4 || p[3] != LOG_TYPE_UINT16 || !name_at(p, 4, "pm", &name))
        return ACKPAY_TOC_OTHER;
    size_t end = 0;
    if (name_at(p, name, "vbatMV", &end))
        return ACKPAY_TOC_VBAT;
    if (name_at(p, name, "extVbatMV", &end))
        return ACKPAY_TOC_EXTVBAT;
    return ACKPAY_TOC_OTHER;
}

bool ACKPAY_CflieSettingsAnswer(std::span<const u8> p, u8 cmd)
{
    return p.size() >= 2 && p[0] == CRTP_LOG_SETTINGS && p[1] == cmd;
}

int ACKPAY_CflieLogData(std::span<const u8> p)
{
    // Nine bytes cover both values, at 5-6 and 7-8; 3700 mV is stored as 370.
    if (p.size() < 9 || p[0] != CRTP_LOG_DATA || p[1] != 1)
        return 0;
    // Hundredths of a volt from millivolts.
    set(TELEM_DSM_FLOG_VOLT2, u16_at(p, 5) / 10);
    set(TELEM_DSM_FLOG_VOLT1, u16_at(p, 7) / 10);
    return 1;
}
