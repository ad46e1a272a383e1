// Decoders of the frames that receivers send back to the CYRF6936 and A7105 protocols
// (J6Pro and AFHDS-2A bind answers, AFHDS-2A and Hubsan telemetry). They take the frame as
// read from the chip and check its length before any byte is used; a frame that fails a
// check changes nothing.
#pragma once

#include <span>

#include "common.h"

// AFHDS-2A frames are 37 bytes as read after the type byte's check (type byte included).
constexpr unsigned RXFRAME_AFHDS2A_LEN = 37;
constexpr unsigned RXFRAME_HUBSAN_LEN = 16;
constexpr unsigned RXFRAME_J6PRO_BIND_LEN = 15;

enum RxBindAnswer {
    RXBIND_NONE = 0,   // not an answer: ignored
    RXBIND_ID,         // carries the receiver id
    RXBIND_ID_DONE,    // carries the id and ends the exchange
};

// AFHDS-2A bind answer (0xBC): the receiver id in bytes 5-8, byte 9 = 1 when done.
RxBindAnswer RXFRAME_Afhds2aBindAnswer(std::span<const u8> frame, u8 rxid[4]);
// AFHDS-2A telemetry: up to seven sensor records of four bytes from byte 9; the voltage
// and RSSI records go into the store. Returns the number of values stored, -1 when the
// frame is too short.
int RXFRAME_Afhds2aTelemetry(std::span<const u8> frame);
// Hubsan telemetry: type 0xE1 or 0xE7 and all 16 bytes summing to 0 carry the battery
// voltage in byte 13. Returns 1 when stored.
int RXFRAME_HubsanTelemetry(std::span<const u8> frame);
// J6Pro bind answer: 15 bytes, byte 0 = 3 and bytes 3-8 = the transmitter's id.
bool RXFRAME_J6ProBindAnswer(std::span<const u8> frame, const u8 mfg_id[6]);
