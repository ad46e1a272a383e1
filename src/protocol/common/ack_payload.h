// Decoders of the payloads that flight controllers put into their nRF24L01 acknowledgements:
// the iNAV telemetry frames and the CFlie (CRTP) log answers. Each reads only what the
// received length covers; what does not fit or does not match changes nothing.
#pragma once

#include <span>

#include "common.h"

// The iNAV link's whitening, its own inverse: an 8-bit register from 0x6B, bits low first.
void ACKPAY_Whiten(std::span<u8> data);

// One de-whitened iNAV telemetry frame (kind letter at byte 2: 'G' GPS, 'S' status,
// 'A' attitude) into the store. Returns 1 when a known kind was complete and stored.
int ACKPAY_InavTelemetry(std::span<const u8> payload);

// CRTP answers of the CFlie's log port.
// The craft had nothing to answer (an empty or idle packet).
bool ACKPAY_CflieNull(std::span<const u8> p);
// Answer to the table-of-contents info request: the table size.
bool ACKPAY_CflieTocInfo(std::span<const u8> p, u8 *toc_size);
enum ACKPAY_TocItem : u8 {
    ACKPAY_TOC_NOT_IT,    // not the answer for this entry
    ACKPAY_TOC_OTHER,     // the entry, some other variable
    ACKPAY_TOC_VBAT,      // pm.vbatMV
    ACKPAY_TOC_EXTVBAT,   // pm.extVbatMV
};
// Answer to the request for table entry `index`.
ACKPAY_TocItem ACKPAY_CflieTocItem(std::span<const u8> p, u8 index);
// Answer of the log settings channel to command `cmd`.
bool ACKPAY_CflieSettingsAnswer(std::span<const u8> p, u8 cmd);
// Log data of block 1: the two battery voltages into the store. Returns 1 when stored.
int ACKPAY_CflieLogData(std::span<const u8> p);
