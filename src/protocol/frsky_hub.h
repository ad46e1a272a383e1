// FrSky telemetry decoding shared by the D8 and X modules: the serial "hub" byte stream and
// its records, and the values both generations report (cells, current and discharge,
// altitude above the ground level, GPS parts).
#pragma once

#include "common.h"

// Hub stream decoder states; TS_XOR flags an escaped next byte.
enum TS_STATE : u8 {
    TS_IDLE = 0,
    TS_DATA_ID,
    TS_DATA_LOW,
    TS_DATA_HIGH,
    TS_DATA_END,
    TS_XOR = 0x80,
};

// Partial GPS values as the hub sends them, before they make a whole reading.
struct s_fr_gps {
    s16 latitude_bp;  // degrees × 100 + minutes
    s16 latitude_ap;  // ten-thousandths of a minute
    s16 longitude_bp;
    s16 longitude_ap;
    s16 altitude_bp;  // whole metres
    s16 velocity_bp;  // whole knots
    u16 day_month;    // day low byte, month high byte
    u16 year;
    u16 hour_min;     // hour low byte, minute high byte
    u16 second;
};

// Everything the decoder remembers between records.
struct FrskyHub {
    u8 ts_state;
    u8 data_id;
    u8 lowByte;
    u8 highByte;
    u8 last_id;
    u16 last_value;
    u8 varioHighPrecision;
    u8 last_cell;
    s32 ground_level;    // first barometric altitude seen (cm), 0 = not yet
    u32 discharge_time;  // time of the last current sample (ms), 0 = none
    u32 discharge_dAms;  // current × time in 0.1 A·ms
    s_fr_gps fr_gps;
};
extern FrskyHub frsky_hub;

// Forgets everything: a new start of the protocol.
void FRSKYHUB_Reset();
// Drops the record being collected (a frame of the stream was lost).
void FRSKYHUB_ResetStream();
// One byte of the hub stream: 0x5E id low high 0x5E, 0x5D escaping the next byte (XOR 0x60).
void FRSKYHUB_ParseByte(u8 byte);
// One complete hub record.
void FRSKYHUB_ProcessPacket(u8 id, u16 value);

// Cell `cell` (0 = cell 1) reads `volts`; cells beyond the sixth do not exist and are ignored.
void FRSKYHUB_SetCell(unsigned cell, s32 volts);
// The lowest of the first `count` cells (at most six) into TELEM_FRSKY_MIN_CELL.
void FRSKYHUB_UpdateMinCell(unsigned count);
// A current sample (0.1 A): the current, and the discharge integrated since the last sample.
void FRSKYHUB_Current(s32 value);
// An absolute altitude (cm): the first one that is not 0 becomes the ground level.
void FRSKYHUB_Altitude(s32 altitude);
// TELEM_GPS_TIME from a time of day and the last date received.
void FRSKYHUB_GpsTime(u32 hour, u32 minute, u32 second);
// Arc position from degrees × 100 + minutes and ten-thousandths of a minute, in thousandths of
// an arc-second.
s32 FRSKYHUB_Position(s32 bp, s32 ap);
// A wide intermediate result into the store's 32 bits.
s32 FRSKYHUB_Clamp(s64 v);
