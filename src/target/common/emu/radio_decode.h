// Decoding of captured frames back into channel values, one decoder per protocol family.
#pragma once

#include "radio_capture.h"

namespace radioview {

constexpr int MAX_DECODED = 16;

struct Decoded {
    const char *family = nullptr;  // nullptr: the protocol's packing is not decoded
    FrameKind kind = KIND_OTHER;
    int count = 0;                 // channel values below
    s8 channel[MAX_DECODED] = {};  // output channel (0 = channel 1) of each value
    s32 value[MAX_DECODED] = {};   // in the mixer's scale, +-10000 = +-100 %
};

// Keeps what a family learns from earlier frames (the DEVO scrambling key), so one decoder
// serves one stream of frames.
class FrameDecoder {
public:
    Decoded decode(const Record &r);
    void reset() { devo_key_known_ = false; }
    // A DEVO scrambling key to try until one is learned from the air (the chip's
    // manufacturing id, when known): used for packets it unscrambles into a valid data packet.
    void set_devo_key_hint(const u8 key[4]);

    // The link id the protocol's data frames carry (DEVO: 24 bits, FrSky: 16 bits), learned
    // from the air so that telemetry made up for the receiver matches it.
    bool link_id_known(int protocol) const { return link_protocol_ == protocol; }
    u32 link_id() const { return link_id_; }
    void learn_link_id(int protocol, u32 id)
    {
        link_protocol_ = protocol;
        link_id_ = id;
    }

    int link_protocol_ = -1;
    u32 link_id_ = 0;
    bool devo_hint_ = false;
    u8 devo_hint_key_[4] = {};

    // DEVO scrambling key state, shared with the family's decoder.
    bool devo_key_known_ = false;
    u8 devo_key_[4] = {};
};

// The kind's name as written in the log: "data", "bind" or "other".
const char *kind_name(FrameKind kind);
// Chip names as the log writes them.
const char *chip_name(int chip);

}  // namespace radioview
