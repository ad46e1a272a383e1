// Telemetry frames made up from values, and their way into the simulated chips.
#include "radio_inject.h"

#include <algorithm>
#include <strings.h>

#include "chip_sim.h"
#include "config/model.h"
#include "config/tx.h"
#include "telemetry.h"

namespace radioview {

namespace {

// Hub record ids and DEVO packet slots, by value.
enum Code : u8 {
    FR_A1,
    FR_RSSI,
    FR_HUB_CELL,  // + cell number in `cell`
    FR_HUB_RPM,
    FR_HUB_TEMP1,
    FR_HUB_TEMP2,
    FR_HUB_FUEL,
    FR_HUB_CURRENT,
    FR_HUB_VOLT3,
    FR_HUB_GPS_ALT,
    DV_VOLT,  // + index
    DV_RPM,
    DV_TEMP,
    SP_A1,
    SP_RSSI,
    SP_CELL,  // + cell number
    SP_ID,    // S.Port data id in `sport_id`, value sent as is (scaled by `div`)
    DSM_FLOG,  // + word of the flight log packet (1..7)
    DSM_RPM,
    DSM_VOLT2,
    DSM_TEMP,
};

// v has to stay the first member: entry_of() turns a pointer to it back into a pointer to the
// whole entry.
struct Entry {
    InjectValue v;
    Code code;
    u8 index;
    u16 sport_id = 0;
    s32 div = 1;  // store value / div = value sent
};

// Units: the store's. FrSky VOLT1 arrives as A1 x 52 / 10, cells and VOLT3 in hundredths
// of a volt, GPS altitude in millimetres; DEVO voltages in tenths, RPM in steps of 120.
const Entry entries[] = {
    {{"VOLT1", INJECT_FRSKY_HUB, TELEM_FRSKY_VOLT1, 0, 1326, 520, "1/100 V"}, FR_A1, 0},
    {{"RSSI", INJECT_FRSKY_HUB, TELEM_FRSKY_RSSI, 0, 255, 80, ""}, FR_RSSI, 0},
    {{"CELL1", INJECT_FRSKY_HUB, TELEM_FRSKY_CELL1, 0, 819, 410, "1/100 V"}, FR_HUB_CELL, 0},
    {{"CELL2", INJECT_FRSKY_HUB, TELEM_FRSKY_CELL2, 0, 819, 410, "1/100 V"}, FR_HUB_CELL, 1},
    {{"CELL3", INJECT_FRSKY_HUB, TELEM_FRSKY_CELL3, 0, 819, 410, "1/100 V"}, FR_HUB_CELL, 2},
    {{"CELL4", INJECT_FRSKY_HUB, TELEM_FRSKY_CELL4, 0, 819, 0, "1/100 V"}, FR_HUB_CELL, 3},
    {{"CELL5", INJECT_FRSKY_HUB, TELEM_FRSKY_CELL5, 0, 819, 0, "1/100 V"}, FR_HUB_CELL, 4},
    {{"CELL6", INJECT_FRSKY_HUB, TELEM_FRSKY_CELL6, 0, 819, 0, "1/100 V"}, FR_HUB_CELL, 5},
    {{"RPM", INJECT_FRSKY_HUB, TELEM_FRSKY_RPM, 0, 65535, 0, "rpm"}, FR_HUB_RPM, 0},
    {{"TEMP1", INJECT_FRSKY_HUB, TELEM_FRSKY_TEMP1, -40, 250, 25, "C"}, FR_HUB_TEMP1, 0},
    {{"TEMP2", INJECT_FRSKY_HUB, TELEM_FRSKY_TEMP2, -40, 250, 25, "C"}, FR_HUB_TEMP2, 0},
    {{"FUEL", INJECT_FRSKY_HUB, TELEM_FRSKY_FUEL, 0, 100, 100, "%"}, FR_HUB_FUEL, 0},
    {{"CURRENT", INJECT_FRSKY_HUB, TELEM_FRSKY_CURRENT, 0, 65535, 0, "1/10 A"}, FR_HUB_CURRENT, 0},
    {{"VOLT3", INJECT_FRSKY_HUB, TELEM_FRSKY_VOLT3, 0, 19990, 1110, "1/100 V"}, FR_HUB_VOLT3, 0},
    {{"GPS_ALT", INJECT_FRSKY_HUB, TELEM_GPS_ALT, 0, 9999000, 0, "mm"}, FR_HUB_GPS_ALT, 0},
    {{"VOLT1", INJECT_DEVO, TELEM_DEVO_VOLT1, 1, 255, 111, "1/10 V"}, DV_VOLT, 0},
    {{"VOLT2", INJECT_DEVO, TELEM_DEVO_VOLT2, 1, 255, 74, "1/10 V"}, DV_VOLT, 1},
    {{"VOLT3", INJECT_DEVO, TELEM_DEVO_VOLT3, 1, 255, 50, "1/10 V"}, DV_VOLT, 2},
    {{"RPM1", INJECT_DEVO, TELEM_DEVO_RPM1, 120, 30600, 1200, "rpm"}, DV_RPM, 0},
    {{"RPM2", INJECT_DEVO, TELEM_DEVO_RPM2, 120, 30600, 1200, "rpm"}, DV_RPM, 1},
    {{"TEMP1", INJECT_DEVO, TELEM_DEVO_TEMP1, 0, 254, 45, "C + 20"}, DV_TEMP, 0},
    {{"TEMP2", INJECT_DEVO, TELEM_DEVO_TEMP2, 0, 254, 45, "C + 20"}, DV_TEMP, 1},
    {{"TEMP3", INJECT_DEVO, TELEM_DEVO_TEMP3, 0, 254, 45, "C + 20"}, DV_TEMP, 2},
    {{"TEMP4", INJECT_DEVO, TELEM_DEVO_TEMP4, 0, 254, 45, "C + 20"}, DV_TEMP, 3},
    {{"VOLT1", INJECT_FRSKY_SPORT, TELEM_FRSKY_VOLT1, 0, 1270, 500, "1/100 V"}, SP_A1, 0},
    {{"RSSI", INJECT_FRSKY_SPORT, TELEM_FRSKY_RSSI, 0, 127, 80, ""}, SP_RSSI, 0},
    {{"CELL1", INJECT_FRSKY_SPORT, TELEM_FRSKY_CELL1, 0, 819, 410, "1/100 V"}, SP_CELL, 0},
    {{"CELL2", INJECT_FRSKY_SPORT, TELEM_FRSKY_CELL2, 0, 819, 410, "1/100 V"}, SP_CELL, 1},
    {{"CELL3", INJECT_FRSKY_SPORT, TELEM_FRSKY_CELL3, 0, 819, 410, "1/100 V"}, SP_CELL, 2},
    {{"CELL4", INJECT_FRSKY_SPORT, TELEM_FRSKY_CELL4, 0, 819, 0, "1/100 V"}, SP_CELL, 3},
    {{"CELL5", INJECT_FRSKY_SPORT, TELEM_FRSKY_CELL5, 0, 819, 0, "1/100 V"}, SP_CELL, 4},
    {{"CELL6", INJECT_FRSKY_SPORT, TELEM_FRSKY_CELL6, 0, 819, 0, "1/100 V"}, SP_CELL, 5},
    {{"RPM", INJECT_FRSKY_SPORT, TELEM_FRSKY_RPM, 0, 100000, 0, "rpm"}, SP_ID, 0, 0x0500},
    {{"TEMP1", INJECT_FRSKY_SPORT, TELEM_FRSKY_TEMP1, -40, 250, 25, "C"}, SP_ID, 0, 0x0400},
    {{"TEMP2", INJECT_FRSKY_SPORT, TELEM_FRSKY_TEMP2, -40, 250, 25, "C"}, SP_ID, 0, 0x0410},
    {{"FUEL", INJECT_FRSKY_SPORT, TELEM_FRSKY_FUEL, 0, 100, 100, "%"}, SP_ID, 0, 0x0600},
    {{"CURRENT", INJECT_FRSKY_SPORT, TELEM_FRSKY_CURRENT, 0, 100000, 0, "1/10 A"}, SP_ID, 0, 0x0200},
    {{"VOLTA", INJECT_FRSKY_SPORT, TELEM_FRSKY_VOLTA, 0, 100000, 0, "1/100 V"}, SP_ID, 0, 0x0210},
    {{"VARIO", INJECT_FRSKY_SPORT, TELEM_FRSKY_VARIO, -10000, 10000, 0, "cm/s"}, SP_ID, 0, 0x0110},
    {{"GPS_ALT", INJECT_FRSKY_SPORT, TELEM_GPS_ALT, -100000, 9999000, 0, "mm"}, SP_ID, 0, 0x0820, 10},
    {{"FADESA", INJECT_DSM, TELEM_DSM_FLOG_FADESA, 0, 65534, 0, ""}, DSM_FLOG, 1},
    {{"FADESB", INJECT_DSM, TELEM_DSM_FLOG_FADESB, 0, 65534, 0, ""}, DSM_FLOG, 2},
    {{"FADESL", INJECT_DSM, TELEM_DSM_FLOG_FADESL, 0, 65534, 0, ""}, DSM_FLOG, 3},
    {{"FADESR", INJECT_DSM, TELEM_DSM_FLOG_FADESR, 0, 65534, 0, ""}, DSM_FLOG, 4},
    {{"FRAMELOSS", INJECT_DSM, TELEM_DSM_FLOG_FRAMELOSS, 0, 65534, 0, ""}, DSM_FLOG, 5},
    {{"HOLDS", INJECT_DSM, TELEM_DSM_FLOG_HOLDS, 0, 65534, 0, ""}, DSM_FLOG, 6},
    {{"VOLT1", INJECT_DSM, TELEM_DSM_FLOG_VOLT1, 0, 65534, 500, "1/100 V"}, DSM_FLOG, 7},
    {{"RPM1", INJECT_DSM, TELEM_DSM_FLOG_RPM1, 0, 300000, 0, "rpm"}, DSM_RPM, 0},
    {{"VOLT2", INJECT_DSM, TELEM_DSM_FLOG_VOLT2, 0, 65534, 1110, "1/100 V"}, DSM_VOLT2, 0},
    {{"TEMP1", INJECT_DSM, TELEM_DSM_FLOG_TEMP1, -17, 3000, 25, "C"}, DSM_TEMP, 0},
};
constexpr size_t NUM_ENTRIES = sizeof(entries) / sizeof(entries[0]);

// Relies on INJECT_DSM being the last enumerator; a family added after it would fall outside the
// two arrays below.
constexpr int NUM_FAMILIES = INJECT_DSM + 1;
const InjectValue *family_values[NUM_FAMILIES][NUM_ENTRIES];
size_t family_count[NUM_FAMILIES];
bool indexed;

// Groups the table by family on the first call. Entries keep their table order within a family, so
// reordering the table reorders the window. Later calls return at once; without the flag the
// values would be listed twice.
void index_families()
{
    if (indexed)
        return;
    indexed = true;
    for (const Entry &e : entries)
        family_values[e.v.family][family_count[e.v.family]++] = &e.v;
}

// Valid only for references into the table, as inject_value() and find_inject_value() hand out. A
// copied InjectValue would lead to memory that is no Entry, and slot_of() would give a meaningless
// index.
const Entry &entry_of(const InjectValue &v) { return *reinterpret_cast<const Entry *>(&v); }
size_t slot_of(const InjectValue &v) { return (size_t)(&entry_of(v) - entries); }

// Finds an entry by what it is on the air rather than by name, so that a packet can gather values
// other than the one asked for.
const Entry *entry_by(InjectFamily f, Code c, u8 index)
{
    for (const Entry &e : entries)
        if (e.v.family == f && e.code == c && e.index == index)
            return &e;
    return nullptr;
}

// Hub bytes of one record, with 0x5E and 0x5D inside it escaped.
size_t hub_record(u8 id, u16 value, u8 *out)
{
    size_t n = 0;
    out[n++] = 0x5E;
    // The value goes low byte first. An escaped byte is 0x5D followed by the byte with 0x60
    // flipped: 0x5E becomes 5D 3E. A record thus takes 5 bytes, or up to 8 when all three are
    // escaped.
    for (u8 b : {id, (u8)value, (u8)(value >> 8)}) {
        if (b == 0x5E || b == 0x5D) {
            out[n++] = 0x5D;
            b ^= 0x60;
        }
        out[n++] = b;
    }
    out[n++] = 0x5E;
    return n;
}

// The FrSky X CRC: the reflected CCITT table (0x8408) applied most significant byte first.
u16 frskyx_crc(const u8 *data, size_t len)
{
    static u16 table[256];
    // The table is built on first use; entry 1 is nonzero once filled, so it doubles as the
    // "built" flag.
    if (table[1] == 0)
        for (u32 i = 0; i < 256; i++) {
            u32 c = i;
            for (int b = 0; b < 8; b++)
                c = c & 1 ? (c >> 1) ^ 0x8408 : c >> 1;
            table[i] = (u16)c;
        }
    // The shift direction does not match the reflected table, so an ordinary CCITT routine gives
    // other results and cannot replace this one.
    u16 crc = 0;
    for (size_t i = 0; i < len; i++)
        crc = (u16)((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

// An S.Port record after its 0x7E mark, 0x7E and 0x7D escaped.
size_t sport_record(u16 id, u32 value, u8 *out)
{
    // Id and value both go low byte first. With the mark the record takes 9 bytes, and 17 if each
    // of the eight were escaped, which the caller's 24-byte buffer holds.
    const u8 rec[8] = {0x1B, 0x10, (u8)id, (u8)(id >> 8), (u8)value, (u8)(value >> 8), (u8)(value >> 16), (u8)(value >> 24)};
    size_t n = 0;
    out[n++] = 0x7E;
    for (u8 b : rec) {
        // The escape flips 0x20, so 0x7E is sent as 7D 5E and cannot be taken for the mark.
        if (b == 0x7E || b == 0x7D) {
            out[n++] = 0x7D;
            b ^= 0x20;
        }
        out[n++] = b;
    }
    return n;
}

// Carries its own copy of the bytes, so the caller of inject_frame() may reuse its buffer at once.
struct RxFrame {
    s8 chip = -1;
    u8 len = 0;
    u8 bytes[MAX_PAYLOAD] = {};
};
SpscQueue<RxFrame, 32> inbox;
// Atomic because deliver_injected() counts in the clock context while injected_dropped() may read
// it from another.
std::atomic<u32> chip_dropped{0};
// Frames a chip may have pending before deliver_injected() drops further ones for it.
constexpr size_t MAX_WAITING = 4;

}  // namespace

InjectFamily inject_family(int protocol)
{
    switch (protocol) {
    case PROTOCOL_FRSKY2WAY:
        return INJECT_FRSKY_HUB;
    case PROTOCOL_DEVO:
        return INJECT_DEVO;
    case PROTOCOL_FRSKYX:
        return INJECT_FRSKY_SPORT;
    case PROTOCOL_DSM2:
    case PROTOCOL_DSMX:
        return INJECT_DSM;
    default:
        return INJECT_NONE;
    }
}

// INJECT_NONE gives 0, as no table entry belongs to it.
size_t inject_value_count(InjectFamily family)
{
    index_families();
    return family < NUM_FAMILIES ? family_count[family] : 0;
}

// i must be below inject_value_count(family); there is no check, and beyond it the pointer
// followed here is null or outside the row.
const InjectValue &inject_value(InjectFamily family, size_t i)
{
    index_families();
    return *family_values[family][i];
}

// Names repeat between families (VOLT1 is in all four), so the family is part of the key.
const InjectValue *find_inject_value(InjectFamily family, const char *name)
{
    for (const Entry &e : entries)
        if (e.v.family == family && strcasecmp(e.v.name, name) == 0)
            return &e.v;
    return nullptr;
}

// values_ has one slot per table entry, whatever its family, so slot_of() can index it directly.
// The assertion stops the build if the table outgrows the array.
TelemetryBuilder::TelemetryBuilder(InjectFamily family) : family_(family)
{
    static_assert(NUM_ENTRIES <= sizeof(values_) / sizeof(values_[0]));
    for (size_t i = 0; i < NUM_ENTRIES; i++)
        values_[i] = entries[i].v.initial;
}

// Out-of-range input is clamped, not refused: setting FUEL to 3000 stores 100. The build code
// counts on these limits for values to fit their fields.
void TelemetryBuilder::set(const InjectValue &v, s32 value) { values_[slot_of(v)] = std::clamp(value, v.min, v.max); }
s32 TelemetryBuilder::get(const InjectValue &v) const { return values_[slot_of(v)]; }

int TelemetryBuilder::parts(const InjectValue &v) const
{
    const Entry &e = entry_of(v);
    // An S.Port record is at least 9 bytes long and a frame has room for six, so it is spread over
    // two.
    return e.code == SP_CELL || e.code == SP_ID ? 2 : 1;
}

// Gives part 0 only. Where parts() returns 2, call build_part() for 0 and then 1, or the record
// stays incomplete.
size_t TelemetryBuilder::build(const InjectValue &v, u32 link_id, const u8 devo_key[4], u8 *out, size_t size)
{
    return build_part(v, 0, link_id, devo_key, out, size);
}

size_t TelemetryBuilder::build_part(const InjectValue &v, int part, u32 link_id, const u8 devo_key[4], u8 *out,
                                    size_t size)
{
    const Entry &e = entry_of(v);
    // A value of another family yields no frame; the length 0 tells the caller so.
    if (e.v.family != family_)
        return 0;
    // Reads the current value by code and index, or 0 if the family has no such entry.
    const auto value_of = [&](Code c, u8 index) {
        const Entry *x = entry_by(family_, c, index);
        return x ? values_[x - entries] : 0;
    };
    if (family_ == INJECT_DSM) {
        // type, a byte the receiver's sensor sets, then seven words high byte first
        if (size < 16)
            return 0;
        // w[0] stays unused, so that word i lands at bytes 2i and 2i + 1, after the two header
        // bytes.
        u16 w[8] = {};
        u8 type = 0x7F;
        // Any flight log value sends all seven words, so the others arrive with their current
        // values too.
        if (e.code == DSM_FLOG) {
            for (u8 i = 1; i <= 7; i++)
                w[i] = (u16)value_of(DSM_FLOG, i);
        } else {
            type = 0x7E;
            const s32 rpm = value_of(DSM_RPM, 0);
            // RPM travels as microseconds per revolution: 6000 rpm gives 60000000 / 6000 = 10000.
            // Below about 916 rpm the period no longer fits and is held at 0xFFFE, which keeps it
            // apart from the 0xFFFF sent for 0 rpm. The test also avoids dividing by zero.
            w[1] = rpm > 0 ? (u16)std::min<s32>(60000000 / rpm, 0xFFFE) : 0xFFFF;
            w[2] = (u16)value_of(DSM_VOLT2, 0);
            // Fahrenheit, chosen so that the receive path's (F x 5 - 160) / 9 gives the value back
            const s32 t = value_of(DSM_TEMP, 0), x = t * 9 + 160;
            // The rounding undoes the receiver's truncation towards zero. For 21 C, x is 349 and
            // rounding up gives 70 F, which returns 190 / 9 = 21; 69 F would return 20. For -17 C,
            // x is 7 and rounding down gives 1 F, which returns -155 / 9 = -17. Colder values
            // would need a negative F, hence the table's minimum of -17.
            w[3] = (u16)(t >= 0 ? (x + 4) / 5 : x / 5);
            for (u8 i = 4; i <= 7; i++)
                w[i] = 0xFFFF;
        }
        out[0] = type;
        out[1] = 0;
        for (int i = 1; i <= 7; i++) {
            out[2 * i] = (u8)(w[i] >> 8);
            out[2 * i + 1] = (u8)w[i];
        }
        return 16;
    }
    if (family_ == INJECT_FRSKY_SPORT) {
        // 0x0E, id, a spare byte, RSSI (bit 7) or A1, sequence, byte count, six stream bytes,
        // CRC of bytes 3-12 high byte first, then the chip's RSSI and LQI bytes.
        if (size < 17)
            return 0;
        u8 stream[24];
        size_t n = 0;
        if (e.code == SP_CELL) {
            // Cells travel in pairs starting at an even index: asking for CELL4 (index 3) gives
            // first = 2 and sends CELL3 and CELL4 together.
            const u8 first = (u8)(e.index & ~1);
            // Hundredths of a volt become 1/500 V: 410 gives 2050. The table's limit of 819 gives
            // 4095, the most that 12 bits hold.
            const u32 a = (u32)value_of(SP_CELL, first) * 5, b = (u32)value_of(SP_CELL, (u8)(first + 1)) * 5;
            // Bits 0-3 hold the first cell's index, bits 8-19 its voltage and bits 20-31 the next
            // cell's.
            n = sport_record(0x0300, (b << 20) | ((a & 0xFFF) << 8) | (6u << 4) | first, stream);
        } else if (e.code == SP_ID) {
            // Negative values pass as two's complement. GPS_ALT has div 10, so 12340 mm is sent as
            // 1234 cm.
            n = sport_record(e.sport_id, (u32)(get(v) / e.div), stream);
        }
        u8 *p = out;
        // Clears the whole frame first, since the spare byte and any unused stream bytes are
        // covered by the CRC.
        std::fill_n(p, 17, 0);
        p[0] = 0x0E;
        p[1] = (u8)link_id;
        p[2] = (u8)(link_id >> 8);
        // the first part carries RSSI, the second A1
        p[4] = part == 0 ? (u8)(0x80 | value_of(SP_RSSI, 0)) : (u8)(value_of(SP_A1, 0) / 10);
        p[5] = part == 0 ? 0x80 : 0x10;  // restart, then the next in sequence
        const size_t from = part == 0 ? 0 : 6;
        // Part 0 takes stream bytes 0-5 and part 1 the next six: a 9-byte record splits into 6 and
        // 3. The test keeps n - from, which is unsigned, from wrapping when no bytes are left.
        const size_t count = n > from ? std::min<size_t>(n - from, 6) : 0;
        p[6] = (u8)count;
        std::copy_n(stream + from, count, p + 7);
        // Has to come after bytes 3-12 are final; the id in bytes 1 and 2 is not covered.
        const u16 crc = frskyx_crc(p + 3, 10);
        p[13] = (u8)(crc >> 8);
        p[14] = (u8)crc;
        p[15] = 0x20;
        p[16] = 0xAD;
        return 17;
    }
    if (family_ == INJECT_DEVO) {
        if (size < 16)
            return 0;
        u8 p[16] = {};
        // The first byte tells the packet type: '1' for the four temperatures, '0' for voltages
        // and RPM. Each packet carries its whole group, whichever value was asked for.
        if (e.code == DV_TEMP) {
            p[0] = '1';
            for (u8 i = 0; i < 4; i++)
                p[1 + i] = (u8)value_of(DV_TEMP, i);
        } else {
            p[0] = '0';
            // Voltages sit at bytes 1, 3 and 5, with zeros between them.
            for (u8 i = 0; i < 3; i++)
                p[1 + 2 * i] = (u8)value_of(DV_VOLT, i);
            // The division drops the remainder, so 1250 rpm goes out as 10, meaning 1200. The
            // table's maximum of 30600 gives 255, the most a byte holds.
            p[7] = (u8)(value_of(DV_RPM, 0) / 120);
            p[9] = (u8)(value_of(DV_RPM, 1) / 120);
        }
        p[13] = (u8)link_id;
        p[14] = (u8)(link_id >> 8);
        p[15] = (u8)(link_id >> 16);
        // Scrambles bytes 1-15 with the repeating key, so byte 5 uses devo_key[0] again. It must
        // follow the link id, which is scrambled as well, while byte 0 stays readable as the
        // packet type.
        for (int n = 1; n < 16; n++)
            p[n] ^= devo_key[(n - 1) % 4];
        std::copy_n(p, 16, out);
        return 16;
    }
    // FrSky D8: length 0x11, id, A1, A2, RSSI, hub byte count, sequence, hub bytes, then the
    // two status bytes the chip appends (RSSI, and LQI with the CRC-good bit).
    if (size < 20)
        return 0;
    u8 hub[32];
    size_t n = 0;
    // VOLT1 and RSSI have no hub record: they take the default, n stays 0 and the frame's own A1
    // and RSSI bytes carry them.
    switch (e.code) {
    case FR_HUB_CELL: {
        const u16 raw = (u16)(get(v) * 5);  // the record holds 1/500 V
        // The low byte, sent first, holds the cell number and the voltage's top four bits, the
        // high byte the rest. CELL2 at 410 gives raw 0x0802, so the bytes are 0x18 and 0x02.
        n = hub_record(0x06, (u16)(((raw & 0xFF) << 8) | (e.index << 4) | ((raw >> 8) & 0x0F)), hub);
        break;
    }
    case FR_HUB_RPM:
        n = hub_record(0x03, (u16)get(v), hub);
        break;
    case FR_HUB_TEMP1:
        // The s16 step keeps the sign: -5 is sent as 0xFFFB.
        n = hub_record(0x02, (u16)(s16)get(v), hub);
        break;
    case FR_HUB_TEMP2:
        n = hub_record(0x05, (u16)(s16)get(v), hub);
        break;
    case FR_HUB_FUEL:
        n = hub_record(0x04, (u16)get(v), hub);
        break;
    case FR_HUB_CURRENT:
        n = hub_record(0x28, (u16)get(v), hub);
        break;
    case FR_HUB_VOLT3:
        // The store's hundredths are sent as tenths of a volt: 1110 becomes 111.
        n = hub_record(0x39, (u16)(get(v) / 10), hub);
        break;
    case FR_HUB_GPS_ALT:
        // whole metres first, then centimetres (stored as metres x 1000 + cm x 10)
        n = hub_record(0x01, (u16)(get(v) / 1000), hub);
        // The second record starts on the first one's closing 0x5E. 123450 mm gives 123 m and 45
        // cm in 5 + 5 - 1 = 9 bytes, which just fits the frame's ten hub bytes.
        n += hub_record(0x09, (u16)(get(v) % 1000 / 10), hub + n - 1) - 1;  // the two share a 0x5E
        break;
    default:
        break;
    }
    u8 *p = out;
    std::fill_n(p, 20, 0);
    p[0] = 0x11;
    p[1] = (u8)link_id;
    p[2] = (u8)(link_id >> 8);
    // Undoes the receive path's x 52 / 10: 520 becomes 100, and the maximum of 1326 becomes 255.
    p[3] = (u8)(value_of(FR_A1, 0) * 10 / 52);
    p[4] = 0;
    p[5] = (u8)value_of(FR_RSSI, 0);
    // Hub bytes occupy 8-17; a longer run would spill into the status bytes at 18 and 19.
    if (n > 10)
        n = 0;  // escaped bytes made it too long for one frame: send A1 and RSSI alone
    p[6] = (u8)n;
    // Each D8 frame built advances the 5-bit sequence, wrapping from 31 to 0, even when it carries
    // no hub record. Building is therefore not repeatable, and one builder should serve a whole
    // stream.
    hub_seq_ = (u8)((hub_seq_ + 1) & 0x1F);
    p[7] = hub_seq_;
    std::copy_n(hub, p[6], p + 8);
    p[18] = 0x20;
    p[19] = 0xAD;  // LQI 0x2D, CRC good
    return 20;
}

int inject_chip(InjectFamily family)
{
    return family == INJECT_DEVO || family == INJECT_DSM ? CYRF6936 : CC2500;
}

bool inject_frame(int chip, const u8 *bytes, size_t len)
{
    // False also means a bad chip or an oversized frame; those never reach the queue and are not
    // in injected_dropped(). The range test relies on the chip constants' order.
    if (chip < CYRF6936 || chip > NRF24L01 || len > MAX_PAYLOAD)
        return false;
    RxFrame f;
    f.chip = (s8)chip;
    f.len = (u8)len;
    std::copy_n(bytes, len, f.bytes);
    return inbox.push(f);
}

void deliver_injected()
{
    RxFrame f;
    // Empties the queue on each call. A frame for a chip with a full backlog is dropped and
    // counted rather than put back, so a chip that is not listening cannot hold up frames meant
    // for another.
    while (inbox.pop(f)) {
        if (sim::rx_pending(f.chip) >= MAX_WAITING) {
            chip_dropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (!sim::queue_rx(f.chip, f.bytes, f.len))
            chip_dropped.fetch_add(1, std::memory_order_relaxed);
    }
}

bool inject_ready(int chip)
{
    if (chip < CYRF6936 || chip > NRF24L01)
        return false;
    // The queue is shared, so a frame waiting for another chip also makes this false.
    return inbox.size() == 0 && sim::rx_pending(chip) == 0;
}

// Use out only after REPLAY_ENTRY: a bad line may already have overwritten its name.
ReplayLine parse_replay_line(const char *line, ReplayEntry &out)
{
    while (*line == ' ' || *line == '\t')
        line++;
    if (*line == 0 || *line == '\n' || *line == '\r' || *line == '#')
        return REPLAY_SKIP;
    if (strncasecmp(line, "time,", 5) == 0)
        return REPLAY_SKIP;
    // time: digits with an optional fraction of up to three places
    u64 ms = 0;
    const char *p = line;
    if (*p < '0' || *p > '9')
        return REPLAY_BAD;
    while (*p >= '0' && *p <= '9') {
        ms = ms * 10 + (u64)(*p++ - '0');
        // Checked at each digit, so a long number cannot overflow. The limit also keeps the result
        // within u32: 4000000.999 s is 4000000999 ms.
        if (ms > 4000000)
            return REPLAY_BAD;  // over 46 days
    }
    ms *= 1000;
    if (*p == '.') {
        p++;
        u64 scale = 100;
        // Digits past the third are read but add nothing, as scale has reached 0: 1.2345 gives
        // 1234 ms.
        while (*p >= '0' && *p <= '9') {
            ms += (u64)(*p++ - '0') * scale;
            scale /= 10;
        }
    }
    if (*p++ != ',')
        return REPLAY_BAD;
    size_t n = 0;
    while (*p && *p != ',') {
        // Leaves room for the terminator, so a name has at most 15 characters. Blanks are kept as
        // part of it.
        if (n + 1 >= sizeof(out.name))
            return REPLAY_BAD;
        out.name[n++] = *p++;
    }
    out.name[n] = 0;
    if (n == 0 || *p++ != ',')
        return REPLAY_BAD;
    bool neg = false;
    if (*p == '-' || *p == '+')
        neg = *p++ == '-';
    if (*p < '0' || *p > '9')
        return REPLAY_BAD;
    s64 v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // Stopping here keeps both v and -v within s32; the lowest value accepted is -2147483647.
        if (v > 0x7FFFFFFF)
            return REPLAY_BAD;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        p++;
    // Anything but blanks after the integer spoils the line, so a value such as 10.5 is refused
    // rather than cut to 10.
    if (*p)
        return REPLAY_BAD;
    out.time_ms = (u32)ms;
    out.value = (s32)(neg ? -v : v);
    return REPLAY_ENTRY;
}

// Adds the losses at both stages: the queue's own count and the frames the chips did not take.
u32 injected_dropped() { return inbox.dropped() + chip_dropped.load(std::memory_order_relaxed); }

}  // namespace radioview
