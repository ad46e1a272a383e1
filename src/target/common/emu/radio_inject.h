// Telemetry injection: values the pilot sets become the frames a receiver would send, which
// the simulated chip delivers to the active protocol's own receive path. Frames pass from
// the window (main context) to the chips (clock context) through a bounded queue.
#pragma once

#include <cstddef>

#include "radio_capture.h"
#include "radio_decode.h"

namespace radioview {

enum InjectFamily : u8 {
    INJECT_NONE = 0,
    INJECT_FRSKY_HUB,  // FrSky D8 two-way: A1, RSSI and hub records
    INJECT_DEVO,       // DEVO telemetry packets
    INJECT_FRSKY_SPORT,  // FrSky X: RSSI or A1 and S.Port records
    INJECT_DSM,        // DSM2 / DSMX flight log and RPM, volts, temperature packets
};

// The family the protocol's receive path understands, INJECT_NONE when none is built.
InjectFamily inject_family(int protocol);

// A value the pilot can set; `value` is in the telemetry store's own unit.
struct InjectValue {
    const char *name;   // as written in a replay log
    InjectFamily family;
    int telem_id;       // the store's value id it reaches
    s32 min, max, initial;
    const char *unit;
};
// The values of a family, in window order.
size_t inject_value_count(InjectFamily family);
const InjectValue &inject_value(InjectFamily family, size_t i);
// Looks a value up by its log name (case-insensitive); nullptr when the family has none.
const InjectValue *find_inject_value(InjectFamily family, const char *name);

// Builds receive frames for a family from the current values. DEVO and DSM packets carry
// every value of their packet type; a FrSky D8 frame carries A1 and RSSI plus one hub record
// for the value asked for; an S.Port record takes two FrSky X frames, the first restarting
// the receiver's sequence so that a frame lost on the way costs only its record.
class TelemetryBuilder {
public:
    explicit TelemetryBuilder(InjectFamily family);
    InjectFamily family() const { return family_; }
    void set(const InjectValue &v, s32 value);
    s32 get(const InjectValue &v) const;
    // The frame announcing `v`, for the link `link_id` (see FrameDecoder::link_id) and, for
    // DEVO, the chip's scrambling key. Returns its length (0: none).
    size_t build(const InjectValue &v, u32 link_id, const u8 devo_key[4], u8 *out, size_t size);
    // Frames of the value: 2 for S.Port records, else 1. `part` selects one for build_part.
    int parts(const InjectValue &v) const;
    size_t build_part(const InjectValue &v, int part, u32 link_id, const u8 devo_key[4], u8 *out, size_t size);

private:
    InjectFamily family_;
    s32 values_[64] = {};
    u8 hub_seq_ = 0;
};

// The chip whose receive path the family's frames reach.
int inject_chip(InjectFamily family);
// Hands a built frame to the chip (main context). False when the queue is full.
bool inject_frame(int chip, const u8 *bytes, size_t len);
// Moves queued frames into the simulated chips' receive queues (clock context; the bus
// calls it). A chip that is not listening keeps at most a few.
void deliver_injected();
// True when no injected frame still waits, neither in the queue nor in the chip's receive
// queue, so a frame handed over now is the next the receiver takes (main context, with the
// clock context kept out: the chips' queues are its own).
bool inject_ready(int chip);
u32 injected_dropped();

// One line of a replay log, "time,name,value": the time in seconds from the start of the
// replay (decimals allowed), a value's log name, the value in the store's unit (an integer).
// Blank lines, lines starting with '#' and the header "time,name,value" are not entries.
struct ReplayEntry {
    u32 time_ms = 0;
    char name[16] = {};
    s32 value = 0;
};
enum ReplayLine { REPLAY_ENTRY, REPLAY_SKIP, REPLAY_BAD };
ReplayLine parse_replay_line(const char *line, ReplayEntry &out);

}  // namespace radioview
