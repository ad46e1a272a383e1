// FrSky S.Port telemetry as the X receivers forward it: 8-byte sensor records after a 0x7E
// mark with 0x7D byte stuffing, echoed on the serial port and decoded into the store.
#pragma once

#include "common.h"

enum SportStates : u8 {
    STATE_DATA_IDLE = 0,
    STATE_DATA_START,
    STATE_DATA_IN_FRAME,
    STATE_DATA_XOR,
};

constexpr unsigned SPORT_RECORD_LEN = 8;

// Back to idle, dropping the record being collected.
void SPORT_Reset();
void SPORT_ParseByte(u8 byte);
// One record: physical id, frame type, data id (low byte first), value (signed, low first).
void SPORT_ProcessPacket(const u8 *record);
// The check byte of the serial echo over the data id and value (record bytes 2..7).
u8 SPORT_EchoCheck(const u8 *record);
