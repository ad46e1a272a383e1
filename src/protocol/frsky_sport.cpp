// S.Port sensor records: stream decoding, serial echo and the values they carry.
#include "protocol/frsky_sport.h"

#include "config/model.h"
#include "protocol/frsky_hub.h"
#include "telemetry.h"

namespace {

// Option slot of the X module that scales the receiver's second analog input.
constexpr int PROTO_OPTS_AD2GAIN = 1;

// Kept between calls, because a record of eight bytes spans more than one radio frame of at most
// six.
SportStates dataState;
u8 sportRxBuffer[SPORT_RECORD_LEN];
u8 sportRxBufferCount;

void set_value(int id, s32 v)
{
    Telemetry.value[id] = v;
    TELEMETRY_SetUpdated(id);
}

void store(u8 byte)
{
    if (sportRxBufferCount < SPORT_RECORD_LEN)
        sportRxBuffer[sportRxBufferCount++] = byte;
    // The record is handled before the count is cleared; then the stream waits for a new 0x7E, and
    // bytes before it are ignored.
    if (sportRxBufferCount == SPORT_RECORD_LEN) {
        SPORT_ProcessPacket(sportRxBuffer);
        sportRxBufferCount = 0;
        dataState = STATE_DATA_IDLE;
    }
}

void serial_echo(const u8 *record)
{
    u8 out[10];
    out[0] = 0x7E;
    for (unsigned i = 0; i < SPORT_RECORD_LEN; i++)
        out[1 + i] = record[i];
    out[9] = SPORT_EchoCheck(record);
    UART_Send(out, sizeof(out));
}

// The sensor sends one or two cells per record: the index of the first and the pack's count.
// Only the six cells the store has are taken, whatever the record claims.
void cells(u32 v)
{
    const unsigned first = v & 0x0F;
    const unsigned count = (v >> 4) & 0x0F;
    // Readings have 12 bits, in fifths of the stored unit: bits 8..19 for the first cell, 20..31
    // for the second. 1280 is 256 × 5 and 0x500000 is 5 << 20, so one division does shift and
    // scale; a reading of 2100 becomes 420.
    FRSKYHUB_SetCell(first, (s32)((v & 0xFFFFF) / 1280));
    // The last record of an odd pack has no second cell: first 2 of count 3 stops here.
    if (first + 1 < count)
        FRSKYHUB_SetCell(first + 1, (s32)(v / 0x500000));
    FRSKYHUB_UpdateMinCell(count);
}

void position(u32 v)
{
    const u32 m = v & 0x3FFFFFFF;  // ten-thousandths of a minute
    // Rebuilds the degrees × 100 + minutes form that FRSKYHUB_Position takes: 28873800 is 48
    // degrees 7 minutes, so d is 4807 and 3800 is left over.
    const s32 d = (s32)((m / 600000) * 100 + (m / 10000) % 60);
    s32 pos = FRSKYHUB_Position(d, (s32)(m % 10000));
    if (v & 0x40000000)
        pos = -pos;
    if (v & 0x80000000) {
        Telemetry.gps.longitude = pos;
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
    } else {
        Telemetry.gps.latitude = pos;
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
    }
}

void date_time(u32 v)
{
    s_fr_gps &g = frsky_hub.fr_gps;
    // A nonzero low byte marks a date, which is stored and waits for the next time record:
    // 0x180517FF is year 24, month 5, day 23.
    if (v & 0xFF) {
        g.year = (u16)(v >> 24);
        g.day_month = (u16)(v >> 8);
        return;
    }
    g.hour_min = (u16)(v >> 16);
    g.second = (u16)((v >> 8) & 0xFF);
    FRSKYHUB_GpsTime(v >> 24, (v >> 16) & 0x3F, (v >> 8) & 0x3F);
}

}  // namespace

void SPORT_Reset()
{
    dataState = STATE_DATA_IDLE;
    sportRxBufferCount = 0;
}

void SPORT_ParseByte(u8 byte)
{
    switch (dataState) {
    case STATE_DATA_IDLE:
        if (byte == 0x7E) {
            sportRxBufferCount = 0;
            dataState = STATE_DATA_START;
        }
        break;
    case STATE_DATA_START:
        if (byte == 0x7E)
            sportRxBufferCount = 0;
        else
            store(byte);  // the first byte never completes a record
        dataState = STATE_DATA_IN_FRAME;
        break;
    case STATE_DATA_IN_FRAME:
        // 0x7D itself is not stored: 7D 5E puts 0x7E into the record without restarting it.
        if (byte == 0x7D)
            dataState = STATE_DATA_XOR;
        else if (byte == 0x7E)
            sportRxBufferCount = 0;
        else
            store(byte);
        break;
    case STATE_DATA_XOR:
        // Set before store(), which goes to idle when this byte completes the record; the other
        // order would undo that.
        dataState = STATE_DATA_IN_FRAME;
        store((u8)(byte ^ 0x20));
        break;
    default:
        SPORT_Reset();
        break;
    }
}

u8 SPORT_EchoCheck(const u8 *record)
{
    unsigned s = 0;
    for (unsigned i = 2; i < SPORT_RECORD_LEN; i++) {
        s += record[i];
        // Adds the carry back in: 0xF1 + 0x20 = 0x111 becomes 0x12, and a final sum of 0x12 gives
        // the check byte 0xED.
        s = (s + (s >> 8)) & 0xFF;
    }
    return (u8)(0xFF - s);
}

void SPORT_ProcessPacket(const u8 *record)
{
    // The serial port is free only while no trainer input uses the socket.
    if ((Model.num_ppmin >> 6) == 0)
        serial_echo(record);
    if (record[1] != 0x10)
        return;
    const u16 id = (u16)(record[2] | record[3] << 8);
    // Assembled unsigned, as the top byte shifted by 24 can reach the sign bit of an int.
    const u32 uv = (u32)record[4] | (u32)record[5] << 8 | (u32)record[6] << 16 | (u32)record[7] << 24;
    const s32 v = (s32)uv;
    const u8 b = record[4];
    // Ids below 0x100 are hub records, whose handler takes the low 16 bits of the value.
    if (id < 0x100) {
        FRSKYHUB_ProcessPacket((u8)id, (u16)uv);
        return;
    }
    switch (id) {
    case 0xF102: set_value(TELEM_FRSKY_VOLT3, b * 132 / 100); return;
    case 0xF103:
        set_value(TELEM_FRSKY_VOLT2, FRSKYHUB_Clamp((s64)b * 132 * Model.proto_opts[PROTO_OPTS_AD2GAIN] / 10000));
        return;
    case 0xF104: set_value(TELEM_FRSKY_VOLTA, b * 132 / 100); return;
    default: break;
    }
    // The low four id bits are ignored, so 0x0100 to 0x010F share a case.
    switch (id & 0xFFF0) {
    case 0x0100: FRSKYHUB_Altitude(v); break;
    case 0x0110: set_value(TELEM_FRSKY_VARIO, v); break;
    case 0x0200: FRSKYHUB_Current(v); break;
    case 0x0210: set_value(TELEM_FRSKY_VOLTA, v); break;
    case 0x0300: cells(uv); break;
    case 0x0400: set_value(TELEM_FRSKY_TEMP1, v); break;
    case 0x0410: set_value(TELEM_FRSKY_TEMP2, v); break;
    case 0x0500: set_value(TELEM_FRSKY_RPM, v); break;
    case 0x0600: set_value(TELEM_FRSKY_FUEL, v); break;
    case 0x0800: position(uv); break;
    case 0x0820:
        Telemetry.gps.altitude = FRSKYHUB_Clamp((s64)v * 10);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case 0x0830:
        // Thousandths of a knot into mm/s: 10000 gives 5144.
        Telemetry.gps.velocity = (u32)FRSKYHUB_Clamp((s64)v * 5556 / 10800);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case 0x0850: date_time(uv); break;
    default: break;
    }
}
