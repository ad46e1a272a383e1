// The FrSky hub telemetry stream and the values the D8 and X receivers share.
#include "protocol/frsky_hub.h"

#include <cstring>

#include "telemetry.h"

// Turns hub records into telemetry values. Stream bytes go through FRSKYHUB_ParseByte, which
// passes a completed record to FRSKYHUB_ProcessPacket; the S.Port decoder calls that same
// function, or the cell, current, altitude and GPS helpers, without the byte stream. Several
// readings arrive as two records, so the first part waits in frsky_hub for its partner and the
// order of records matters. Ground level, discharge and the highest cell seen also live there
// until FRSKYHUB_Reset.
FrskyHub frsky_hub;

namespace {

FrskyHub &h = frsky_hub;

void set_value(int id, s32 v)
{
    Telemetry.value[id] = v;
    TELEMETRY_SetUpdated(id);
}

// From the top bit down: 6 bits year, 4 month, 5 day, 5 hour, 6 minute, 6 second, filling all 32.
// The masks keep an oversized field from spilling into its neighbour.
u32 pack_time(u32 year, u32 month, u32 day, u32 hour, u32 minute, u32 second)
{
    return (year & 0x3F) << 26 | (month & 0x0F) << 22 | (day & 0x1F) << 17 | (hour & 0x1F) << 12 |
           (minute & 0x3F) << 6 | (second & 0x3F);
}

void barometric_fraction(u16 value)
{
    // The fraction needs 0x10 as the latest whole part; a 0x3A in between has taken over
    // last_value.
    if (h.last_id != 0x10)
        return;
    if (value > 9)
        h.varioHighPrecision = 1;
    if (!h.varioHighPrecision)
        value /= 100;
    const s32 whole = (s16)h.last_value;
    // The fraction follows the sign of the whole part: -3 and 25 give -325 cm.
    const s32 altitude = whole * 100 + (whole < 0 ? -(s32)value : (s32)value);
    if (h.ground_level == 0)
        h.ground_level = altitude;
    set_value(TELEM_FRSKY_ALTITUDE, altitude - h.ground_level);
}

void cell_record(u16 value)
{
    const unsigned cell = (value >> 4) & 0x0F;
    // The low byte holds the cell number and the top four bits of the reading, the high byte the
    // other eight: 0x3418 is cell 1 with 0x834 = 2100, stored as 420.
    const s32 volts = (((value & 0x0F) << 8) + (value >> 8)) / 5;
    if (cell <= 5) {
        FRSKYHUB_SetCell(cell, volts);
        if (cell > h.last_cell)
            h.last_cell = (u8)cell;
    }
    FRSKYHUB_UpdateMinCell(h.last_cell + 1u);
}

}  // namespace

// The lower bound is spelled -0x7FFFFFFF - 1 because the literal 0x80000000 is unsigned and its
// negation stays positive.
s32 FRSKYHUB_Clamp(s64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : (s32)v; }

void FRSKYHUB_Reset() { memset(&h, 0, sizeof(h)); }

void FRSKYHUB_ResetStream() { h.ts_state = TS_IDLE; }

void FRSKYHUB_ParseByte(u8 byte)
{
    // Tested before the general 0x5E case, which would restart on the closing mark and lose the
    // record. 5E 02 19 00 5E yields id 2, value 25, and the last mark also opens the next record.
    if (h.ts_state == TS_DATA_END) {
        if (byte == 0x5E) {
            FRSKYHUB_ProcessPacket(h.data_id, (u16)(h.highByte << 8 | h.lowByte));
            h.ts_state = TS_DATA_ID;
        } else {
            h.ts_state = TS_IDLE;
        }
        return;
    }
    if (byte == 0x5E) {
        h.ts_state = TS_DATA_ID;
        return;
    }
    if (h.ts_state == TS_IDLE)
        return;
    // The flag sits on top of the state, so clearing it resumes the same field. The mark test is
    // already past, so 5D 3E restores 0x5E as data.
    if (h.ts_state & TS_XOR) {
        h.ts_state &= (u8)~TS_XOR;
        byte ^= 0x60;
    } else if (byte == 0x5D) {
        h.ts_state |= TS_XOR;
        return;
    }
    switch (h.ts_state) {
    case TS_DATA_ID:
        if (byte < 0x40) {
            h.data_id = byte;
            h.ts_state = TS_DATA_LOW;
        } else {
            h.ts_state = TS_IDLE;
        }
        break;
    case TS_DATA_LOW:
        h.lowByte = byte;
        h.ts_state = TS_DATA_HIGH;
        break;
    case TS_DATA_HIGH:
        h.highByte = byte;
        h.ts_state = TS_DATA_END;
        break;
    default:
        h.ts_state = TS_IDLE;
        break;
    }
}

void FRSKYHUB_ProcessPacket(u8 id, u16 value)
{
    s_fr_gps &g = h.fr_gps;
    switch (id) {
    case 0x01: g.altitude_bp = (s16)value; break;
    case 0x02: set_value(TELEM_FRSKY_TEMP1, (s16)value); break;
    case 0x03: set_value(TELEM_FRSKY_RPM, value); break;
    case 0x04: set_value(TELEM_FRSKY_FUEL, value); break;
    case 0x05: set_value(TELEM_FRSKY_TEMP2, (s16)value); break;
    case 0x06: cell_record(value); break;
    case 0x09:
        Telemetry.gps.altitude = g.altitude_bp * 1000 + value * 10;
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case 0x10:
    case 0x3A:
        h.last_id = id;
        h.last_value = value;
        break;
    case 0x11: g.velocity_bp = (s16)value; break;
    case 0x12: g.longitude_bp = (s16)value; break;
    case 0x13: g.latitude_bp = (s16)value; break;
    case 0x15: g.day_month = value; break;
    case 0x16: g.year = value; break;
    case 0x17: g.hour_min = value; break;
    case 0x18:
        g.second = value;
        FRSKYHUB_GpsTime(g.hour_min & 0xFF, g.hour_min >> 8, g.second);
        break;
    case 0x19:
        // Hundredths of a knot into mm/s; a large whole part overflows 32 bits.
        Telemetry.gps.velocity = (u32)FRSKYHUB_Clamp(((s64)value + (s64)g.velocity_bp * 100) * 5556 / 1080);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case 0x1A: g.longitude_ap = (s16)value; break;
    case 0x1B: g.latitude_ap = (s16)value; break;
    case 0x21: barometric_fraction(value); break;
    case 0x22: {
        const s32 pos = FRSKYHUB_Position(g.longitude_bp, g.longitude_ap);
        Telemetry.gps.longitude = value == 'W' ? -pos : pos;
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    }
    case 0x23: {
        const s32 pos = FRSKYHUB_Position(g.latitude_bp, g.latitude_ap);
        Telemetry.gps.latitude = value == 'S' ? -pos : pos;
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    }
    case 0x28: FRSKYHUB_Current(value); break;
    case 0x30: set_value(TELEM_FRSKY_VARIO, (s16)value); break;
    // Two encodings share this id: 120 is stored as 1200, 3260 as 1260.
    case 0x39: set_value(TELEM_FRSKY_VOLT3, value < 2000 ? value * 10 : value - 2000); break;
    case 0x3B:
        if (h.last_id == 0x3A)
            set_value(TELEM_FRSKY_VOLTA, (s32)(((s64)h.last_value * 21000 + (s64)value * 2100) / 110));
        break;
    default:
        break;
    }
}

void FRSKYHUB_SetCell(unsigned cell, s32 volts)
{
    if (cell > 5)
        return;
    const int id = TELEM_FRSKY_CELL1 + (int)cell;
    // Swaps the cell's old value for the new one in the total, so it must run before the cell is
    // stored: a total of 800 with a cell going from 400 to 390 becomes 790.
    set_value(TELEM_FRSKY_ALL_CELL, FRSKYHUB_Clamp((s64)Telemetry.value[TELEM_FRSKY_ALL_CELL] + volts - Telemetry.value[id]));
    set_value(id, volts);
}

void FRSKYHUB_UpdateMinCell(unsigned count)
{
    if (count > 6)
        count = 6;
    if (count == 0)
        return;
    s32 lowest = Telemetry.value[TELEM_FRSKY_CELL1];
    for (unsigned i = 1; i < count; i++)
        if (Telemetry.value[TELEM_FRSKY_CELL1 + i] < lowest)
            lowest = Telemetry.value[TELEM_FRSKY_CELL1 + i];
    set_value(TELEM_FRSKY_MIN_CELL, lowest);
}

void FRSKYHUB_Current(s32 value)
{
    set_value(TELEM_FRSKY_CURRENT, value);
    const u32 now = CLOCK_getms();
    // The first sample just starts the clock. Unsigned subtraction keeps the interval right when
    // the millisecond counter wraps.
    if (h.discharge_time)
        h.discharge_dAms = (u32)((s64)h.discharge_dAms + (s64)value * (u32)(now - h.discharge_time));
    h.discharge_time = now;
    // 36000 units of 0.1 A·ms make 1 mAh: 10 A (value 100) for 36 s adds 100.
    set_value(TELEM_FRSKY_DISCHARGE, (s32)(h.discharge_dAms / 36000));
}

void FRSKYHUB_Altitude(s32 altitude)
{
    if (h.ground_level == 0)
        h.ground_level = altitude;
    set_value(TELEM_FRSKY_ALTITUDE, FRSKYHUB_Clamp((s64)altitude - h.ground_level));
}

void FRSKYHUB_GpsTime(u32 hour, u32 minute, u32 second)
{
    const s_fr_gps &g = h.fr_gps;
    Telemetry.gps.time = pack_time(g.year, g.day_month >> 8, g.day_month & 0xFF, hour, minute, second);
    TELEMETRY_SetUpdated(TELEM_GPS_TIME);
}

s32 FRSKYHUB_Position(s32 bp, s32 ap)
{
    // A minute of arc is 60000 units and a ten-thousandth of it is 6: 4807 and 3800 are 2887
    // minutes plus 22800, or 173242800.
    return FRSKYHUB_Clamp(((s64)(bp % 100) + (s64)(bp / 100) * 60) * 60000 + (s64)ap * 6);
}
