// Reordering of the first five channels when a model meets a protocol of another order.
#include "remap_channels.h"
#include "config/model.h"
#include "config/records.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"

#include <cstring>

namespace {

// New position of each old position p: where newmap expects the input oldmap had at p.
// False unless that moves every channel to a position of its own.
bool position_map(const u8 *oldmap, const u8 *newmap, u8 *pos)
{
    unsigned taken = 0;
    for (unsigned p = 0; p < PROTO_MAP_LEN; p++) {
        pos[p] = (u8)p;
        for (unsigned q = 0; q < PROTO_MAP_LEN; q++)
            if (newmap[q] == oldmap[p])
                pos[p] = (u8)q;
        taken |= 1u << pos[p];
    }
    return taken == (1u << PROTO_MAP_LEN) - 1;
}

// A source naming channel 1..5 follows its channel; the inversion bit stays.
u8 remap_source(u8 src, const u8 *pos)
{
    const unsigned num = SRC_NUM(src);
    if (num >= SRC_FIRST_CHANNEL && num < SRC_FIRST_CHANNEL + PROTO_MAP_LEN)
        return (u8)((src & SRC_INVERT) | (SRC_FIRST_CHANNEL + pos[num - SRC_FIRST_CHANNEL]));
    return src;
}

// A number base + p (p = 0..4) follows its channel.
u8 remap_offset(u8 value, unsigned base, const u8 *pos)
{
    if (value >= base && value < base + PROTO_MAP_LEN)
        return (u8)(base + pos[value - base]);
    return value;
}

}  // namespace

const u8 *REMAP_ProtocolMap()
{
    return Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : nullptr;
}

void RemapChannelsForProtocol(const u8 *oldmap)
{
    const u8 *newmap = REMAP_ProtocolMap();
    if (!oldmap || !newmap || memcmp(oldmap, newmap, PROTO_MAP_LEN) == 0)
        return;
    u8 pos[PROTO_MAP_LEN];
    if (!position_map(oldmap, newmap, pos))
        return;

    for (Mixer &m : Model.mixers) {
        if (!SRC_NUM(m.src))
            break;
        if (m.dest < PROTO_MAP_LEN)
            m.dest = pos[m.dest];
    }

    u8 templates[PROTO_MAP_LEN];
    Limit limits[PROTO_MAP_LEN];
    u8 safety[PROTO_MAP_LEN];
    for (unsigned p = 0; p < PROTO_MAP_LEN; p++) {
        templates[p] = Model.templates[p];
        limits[p] = Model.limits[p];
        safety[p] = Model.safety[SRC_FIRST_CHANNEL + p];
    }
    for (unsigned p = 0; p < PROTO_MAP_LEN; p++) {
        Model.templates[pos[p]] = templates[p];
        Model.limits[pos[p]] = limits[p];
        Model.safety[SRC_FIRST_CHANNEL + pos[p]] = safety[p];
    }

    for (Trim &t : Model.trims) {
        t.src = remap_source(t.src, pos);
        t.sw = remap_source(t.sw, pos);
    }
    for (Timer &t : Model.timer) {
        t.src = remap_source(t.src, pos);
        t.resetsrc = remap_source(t.resetsrc, pos);
    }
    for (elem &e : Model.pagecfg2.elem) {
        if (!ELEM_USED(e))
            break;
        switch (ELEM_TYPE(e)) {
        case ELEM_TOGGLE:
            e.src = remap_source(e.src, pos);
            break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            e.src = remap_offset(e.src, SRC_FIRST_CHANNEL + 40, pos);
            break;
        case ELEM_BAR:
            e.src = remap_offset(e.src, 1, pos);
            break;
        default:
            break;
        }
    }
    MIXER_SetMixers(nullptr, 0);
}
