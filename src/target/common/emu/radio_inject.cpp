// Telemetry frames made up from values, and their way into the simulated chips.
#include "radio_inject.h"

#include <algorithm>
#include <strings.h>
#include <vector>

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
};

struct Entry {
    InjectValue v;
    Code code;
    u8 index;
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
};
constexpr size_t NUM_ENTRIES = sizeof(entries) / sizeof(entries[0]);

const InjectValue *family_values[3][NUM_ENTRIES];
size_t family_count[3];

void index_families()
{
    if (family_count[INJECT_FRSKY_HUB] || family_count[INJECT_DEVO])
        return;
    for (const Entry &e : entries)
        family_values[e.v.family][family_count[e.v.family]++] = &e.v;
}

const Entry &entry_of(const InjectValue &v) { return *reinterpret_cast<const Entry *>(&v); }
size_t slot_of(const InjectValue &v) { return (size_t)(&entry_of(v) - entries); }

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

struct RxFrame {
    s8 chip = -1;
    u8 len = 0;
    u8 bytes[MAX_PAYLOAD] = {};
};
SpscQueue<RxFrame, 32> inbox;
std::atomic<u32> chip_dropped{0};
constexpr size_t MAX_WAITING = 4;

}  // namespace

InjectFamily inject_family(int protocol)
{
    switch (protocol) {
    case PROTOCOL_FRSKY2WAY:
        return INJECT_FRSKY_HUB;
    case PROTOCOL_DEVO:
        return INJECT_DEVO;
    default:
        return INJECT_NONE;
    }
}

size_t inject_value_count(InjectFamily family)
{
    index_families();
    return family <= INJECT_DEVO ? family_count[family] : 0;
}

const InjectValue &inject_value(InjectFamily family, size_t i)
{
    index_families();
    return *family_values[family][i];
}

const InjectValue *find_inject_value(InjectFamily family, const char *name)
{
    for (const Entry &e : entries)
        if (e.v.family == family && strcasecmp(e.v.name, name) == 0)
            return &e.v;
    return nullptr;
}

TelemetryBuilder::TelemetryBuilder(InjectFamily family) : family_(family)
{
    static_assert(NUM_ENTRIES <= sizeof(values_) / sizeof(values_[0]));
    for (size_t i = 0; i < NUM_ENTRIES; i++)
        values_[i] = entries[i].v.initial;
}

void TelemetryBuilder::set(const InjectValue &v, s32 value) { values_[slot_of(v)] = std::clamp(value, v.min, v.max); }
s32 TelemetryBuilder::get(const InjectValue &v) const { return values_[slot_of(v)]; }

size_t TelemetryBuilder::build(const InjectValue &v, u32 link_id, const u8 devo_key[4], u8 *out, size_t size)
{
    const Entry &e = entry_of(v);
    if (e.v.family != family_)
        return 0;
    const auto value_of = [&](Code c, u8 index) {
        const Entry *x = entry_by(family_, c, index);
        return x ? values_[x - entries] : 0;
    };
    if (family_ == INJECT_DEVO) {
        if (size < 16)
            return 0;
        u8 p[16] = {};
        if (e.code == DV_TEMP) {
            p[0] = '1';
            for (u8 i = 0; i < 4; i++)
                p[1 + i] = (u8)value_of(DV_TEMP, i);
        } else {
            p[0] = '0';
            for (u8 i = 0; i < 3; i++)
                p[1 + 2 * i] = (u8)value_of(DV_VOLT, i);
            p[7] = (u8)(value_of(DV_RPM, 0) / 120);
            p[9] = (u8)(value_of(DV_RPM, 1) / 120);
        }
        p[13] = (u8)link_id;
        p[14] = (u8)(link_id >> 8);
        p[15] = (u8)(link_id >> 16);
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
    switch (e.code) {
    case FR_HUB_CELL: {
        const u16 raw = (u16)(get(v) * 5);  // the record holds 1/500 V
        n = hub_record(0x06, (u16)(((raw & 0xFF) << 8) | (e.index << 4) | ((raw >> 8) & 0x0F)), hub);
        break;
    }
    case FR_HUB_RPM:
        n = hub_record(0x03, (u16)get(v), hub);
        break;
    case FR_HUB_TEMP1:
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
        n = hub_record(0x39, (u16)(get(v) / 10), hub);
        break;
    case FR_HUB_GPS_ALT:
        // whole metres first, then centimetres (stored as metres x 1000 + cm x 10)
        n = hub_record(0x01, (u16)(get(v) / 1000), hub);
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
    p[3] = (u8)(value_of(FR_A1, 0) * 10 / 52);
    p[4] = 0;
    p[5] = (u8)value_of(FR_RSSI, 0);
    if (n > 10)
        n = 0;  // escaped bytes made it too long for one frame: send A1 and RSSI alone
    p[6] = (u8)n;
    hub_seq_ = (u8)((hub_seq_ + 1) & 0x1F);
    p[7] = hub_seq_;
    std::copy_n(hub, p[6], p + 8);
    p[18] = 0x20;
    p[19] = 0xAD;  // LQI 0x2D, CRC good
    return 20;
}

bool inject_frame(int chip, const u8 *bytes, size_t len)
{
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
    while (inbox.pop(f)) {
        if (sim::rx_pending(f.chip) >= MAX_WAITING) {
            chip_dropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        sim::queue_rx(f.chip, std::vector<u8>(f.bytes, f.bytes + f.len));
    }
}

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
        if (ms > 4000000)
            return REPLAY_BAD;  // over 46 days
    }
    ms *= 1000;
    if (*p == '.') {
        p++;
        u64 scale = 100;
        while (*p >= '0' && *p <= '9') {
            ms += (u64)(*p++ - '0') * scale;
            scale /= 10;
        }
    }
    if (*p++ != ',')
        return REPLAY_BAD;
    size_t n = 0;
    while (*p && *p != ',') {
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
        if (v > 0x7FFFFFFF)
            return REPLAY_BAD;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        p++;
    if (*p)
        return REPLAY_BAD;
    out.time_ms = (u32)ms;
    out.value = (s32)(neg ? -v : v);
    return REPLAY_ENTRY;
}

u32 injected_dropped() { return inbox.dropped() + chip_dropped.load(std::memory_order_relaxed); }

}  // namespace radioview
