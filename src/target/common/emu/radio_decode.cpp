// Channel decoders of the protocols whose packing is known, chosen by protocol number.
// Each turns the payload back into the mixer's scale; the result is exact to within the
// packing's step (e.g. 1/1600 of full travel for DEVO, 1/127 for the sign-and-magnitude toys).
#include "radio_decode.h"

#include <algorithm>

#include "config/model.h"

namespace radioview {

namespace {

using Decoder = void (*)(FrameDecoder &ctx, const Record &r, Decoded &d);

// A channel number a frame cannot carry (a garbled DSM word names up to 32) is dropped.
void put(Decoded &d, int channel, s32 value)
{
    if (d.count >= MAX_DECODED || channel < 0 || channel >= MAX_DECODED)
        return;
    d.channel[d.count] = (s8)channel;
    d.value[d.count] = value;
    d.count++;
}

u16 le16(const u8 *p) { return (u16)(p[0] | (p[1] << 8)); }
u16 be16(const u8 *p) { return (u16)((p[0] << 8) | p[1]); }

// value = centre + channel x scale / 10000  =>  channel = (value - centre) x 10000 / scale
s32 unscale(s32 value, s32 centre, s32 scale) { return (value - centre) * 10000 / scale; }

// Throttle of the toys: 0 full low, 128 centre, 255 full high (127 - m below, 128 + m above).
s32 toy_throttle(u8 b) { return b >= 128 ? (s32)(b - 128) * 10000 / 127 : -(s32)(127 - b) * 10000 / 127; }

// Sign and magnitude, bit 7 set for negative, 127 = full travel.
s32 sign_magnitude(u8 b)
{
    const s32 m = (s32)(b & 0x7F) * 10000 / 127;
    return b & 0x80 ? -m : m;
}

// DEVO: bytes 1-15 of data packets are scrambled with the chip's manufacturing id, which the
// bind packet carries in clear; a lower failsafe beacon without failsafe values reveals it too.
void decode_devo(FrameDecoder &ctx, const Record &r, Decoded &d)
{
    if (r.len < 16)
        return;
    const u8 *p = r.payload;
    const u8 type = p[0] & 0x0F;
    if (type == 0x0A) {
        d.kind = KIND_BIND;
        std::copy_n(p + 6, 4, ctx.devo_key_);
        ctx.devo_key_known_ = true;
        return;
    }
    if (type == 0x07 && !ctx.devo_key_known_ && std::equal(p + 1, p + 5, p + 5) && p[9] == p[1]) {
        std::copy_n(p + 1, 4, ctx.devo_key_);
        ctx.devo_key_known_ = true;
    }
    // Until a key is learned, the hint serves for packets whose byte 9 it turns into 0x0B
    // in its low four bits, as in every data packet.
    const bool hinted = !ctx.devo_key_known_ && ctx.devo_hint_ && ((p[9] ^ ctx.devo_hint_key_[0]) & 0x0F) == 0x0B;
    const u8 *key = ctx.devo_key_known_ ? ctx.devo_key_ : hinted ? ctx.devo_hint_key_ : nullptr;
    u8 plain[16];
    plain[0] = p[0];
    for (int n = 1; n < 16; n++)
        plain[n] = p[n] ^ (key ? key[(n - 1) % 4] : 0);
    d.kind = (plain[10] & 0xC0) == 0xC0 ? KIND_BIND : KIND_DATA;
    if (type < 0x0B || type > 0x0D) {
        d.kind = KIND_OTHER;  // failsafe beacon
        return;
    }
    if (!key)
        return;
    ctx.learn_link_id(PROTOCOL_DEVO, (u32)(plain[13] | (plain[14] << 8) | (plain[15] << 16)));
    const int group = type - 0x0B;
    for (int i = 0; i < 4; i++) {
        s32 v = (s32)le16(plain + 1 + 2 * i) * 10000 / 1600;
        if (plain[9] & (0x80 >> i))
            v = -v;
        put(d, 4 * group + i, v);
    }
}

void decode_dsm(const Record &r, Decoded &d, bool dsmx)
{
    if (r.len < 16)
        return;
    const u8 *p = r.payload;
    if (std::equal(p, p + 4, p + 4)) {
        d.kind = KIND_BIND;
        return;
    }
    d.kind = KIND_DATA;
    const int bits = dsmx ? 11 : 10;
    const s32 half = 1 << (bits - 1);
    const s32 scale = ((1 << bits) * 100 / 150) / 2;
    for (int i = 0; i < 7; i++) {
        const u16 w = be16(p + 2 + 2 * i);
        if (w == 0xFFFF)
            continue;
        const int idx = (w & 0x7FFF) >> bits;
        put(d, idx, unscale(w & ((1 << bits) - 1), half, scale));
    }
}

void decode_dsm2(FrameDecoder &, const Record &r, Decoded &d) { decode_dsm(r, d, false); }
void decode_dsmx(FrameDecoder &, const Record &r, Decoded &d) { decode_dsm(r, d, true); }

void decode_flysky(FrameDecoder &, const Record &r, Decoded &d)
{
    if (r.len < 21)
        return;
    d.kind = r.payload[0] == 0xAA ? KIND_BIND : r.payload[0] == 0x55 ? KIND_DATA : KIND_OTHER;
    if (d.kind != KIND_DATA)
        return;
    for (int i = 0; i < 8; i++)
        if (const u16 v = le16(r.payload + 5 + 2 * i))
            put(d, i, unscale(v, 1497, 497));
}

void decode_afhds2a(FrameDecoder &, const Record &r, Decoded &d)
{
    if (r.len < 37)
        return;
    switch (r.payload[0]) {
    case 0x58:
        d.kind = KIND_DATA;
        for (int i = 0; i < 14; i++)
            put(d, i, unscale(le16(r.payload + 9 + 2 * i), 1497, 497));
        return;
    case 0xBB:
    case 0xBC:
        d.kind = KIND_BIND;
        return;
    default:
        d.kind = KIND_OTHER;  // failsafe and settings
    }
}

void decode_hubsan(FrameDecoder &, const Record &r, Decoded &d)
{
    if (r.len < 16)
        return;
    const u8 *p = r.payload;
    if (p[0] != 0x20) {
        d.kind = p[0] <= 0x0A ? KIND_BIND : KIND_OTHER;
        return;
    }
    d.kind = KIND_DATA;
    const auto ch = [](u8 b) { return unscale(b, 128, 128); };
    put(d, 0, ch(p[8]));
    put(d, 1, ch((u8)~p[6]));
    put(d, 2, ch(p[2]));
    put(d, 3, ch((u8)~p[4]));
}

// FrSky frames carry their length in byte 0.
void decode_frsky_d8(FrameDecoder &ctx, const Record &r, Decoded &d)
{
    if (r.len < 18 || r.payload[0] != 0x11)
        return;
    const u8 *p = r.payload;
    if (p[5] != 0x01) {
        d.kind = KIND_BIND;
        return;
    }
    d.kind = KIND_DATA;
    ctx.learn_link_id(PROTOCOL_FRSKY2WAY, le16(p + 1));
    for (int i = 0; i < 8; i++) {
        const int lo = i < 4 ? 6 + i : 12 + (i - 4);
        const int hi = i < 4 ? 10 + i / 2 : 16 + (i - 4) / 2;
        const u16 v = (u16)(p[lo] | (((p[hi] >> (4 * (i & 1))) & 0x0F) << 8));
        put(d, i, unscale(v, 2250, 600));
    }
}

void decode_frsky_1way(FrameDecoder &, const Record &r, Decoded &d)
{
    if (r.len < 15 || r.payload[0] != 0x0E)
        return;
    d.kind = KIND_DATA;
    const int base = r.payload[5] == 0xF0 ? 4 : 0;
    for (int i = 0; i < 4; i++)
        put(d, base + i, unscale(le16(r.payload + 6 + 2 * i), 2248, 1536));
}

void decode_frskyx(FrameDecoder &ctx, const Record &r, Decoded &d)
{
    if (r.len < 30 || r.payload[0] != 0x1D)
        return;
    const u8 *p = r.payload;
    if (p[3] != 0x02) {
        d.kind = KIND_BIND;
        return;
    }
    d.kind = KIND_DATA;
    ctx.learn_link_id(PROTOCOL_FRSKYX, le16(p + 1));
    // While failsafe values go out (byte 7 bit 4), one slot of the group carries one: slot
    // (failsafe channel & 7), which the low bits of byte 7 count in steps of two.
    const int failsafe_slot = p[7] & 0x10 ? (p[7] & 0x0F) >> 1 : -1;
    for (int k = 0; k < 12; k += 3) {
        const u16 a = (u16)(p[9 + k] | ((p[10 + k] & 0x0F) << 8));
        const u16 b = (u16)((p[10 + k] >> 4) | (p[11 + k] << 4));
        const u16 pair[2] = {a, b};
        for (int j = 0; j < 2; j++) {
            if ((k / 3) * 2 + j == failsafe_slot)
                continue;
            const int group = pair[j] & 2048 ? 8 : 0;
            put(d, group + (k / 3) * 2 + j, unscale(pair[j] & 2047, 1024, 751));
        }
    }
}

void decode_bayang(FrameDecoder &, const Record &r, Decoded &d)
{
    if (r.len < 15)
        return;
    const u8 *p = r.payload;
    if (p[0] != 0xA5) {
        d.kind = p[0] == 0xA3 || p[0] == 0xA4 ? KIND_BIND : KIND_OTHER;
        return;
    }
    d.kind = KIND_DATA;
    const auto ten = [](const u8 *q) { return (s32)(((q[0] & 3) << 8) | q[1]); };
    // scale_channel maps -10000..10000 to 0..1023 (aileron and rudder reversed)
    const auto up = [](s32 v) { return v * 20000 / 1023 - 10000; };
    put(d, 0, -up(ten(p + 4)));
    put(d, 1, up(ten(p + 6)));
    put(d, 2, up(ten(p + 8)));
    put(d, 3, -up(ten(p + 10)));
}

// SymaX: the standard 10-byte frame (its bind frame ends in 0xAA 0xAA 0xAA 0x00) and the
// 16-byte X5C frame.
void decode_symax(FrameDecoder &, const Record &r, Decoded &d)
{
    const u8 *p = r.payload;
    if (r.len == 10) {
        if (p[5] == 0xAA && p[6] == 0xAA && p[7] == 0xAA) {
            d.kind = KIND_BIND;
            return;
        }
        d.kind = KIND_DATA;
        put(d, 0, sign_magnitude(p[3]));
        put(d, 1, sign_magnitude(p[1]));
        put(d, 2, toy_throttle(p[0]));
        put(d, 3, sign_magnitude(p[2]));
        return;
    }
    if (r.len == 16) {
        d.kind = p[0] == 0 && p[1] == 0 && p[7] == 0xAE && p[14] == 0xC0 ? KIND_BIND : KIND_DATA;
        if (d.kind != KIND_DATA)
            return;
        put(d, 0, sign_magnitude(p[3]));
        put(d, 1, sign_magnitude(p[2] ^ 0x80));
        put(d, 2, toy_throttle(p[0]));
        put(d, 3, sign_magnitude(p[1]));
    }
}

void decode_v202(FrameDecoder &, const Record &r, Decoded &d)
{
    if (r.len < 16)
        return;
    const u8 *p = r.payload;
    d.kind = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0 ? KIND_BIND : KIND_DATA;
    if (d.kind != KIND_DATA)
        return;
    // v = (value x 255 / 10000 + 256) >> 1; sticks other than the throttle fold below 128
    const auto full = [](s32 v) { return (v * 2 - 256) * 10000 / 255; };
    const auto stick = [&](u8 b) { return full(b >= 128 ? b : 127 - b); };
    put(d, 0, stick(p[3]));
    put(d, 1, stick(p[2]));
    put(d, 2, full(p[0]));
    put(d, 3, stick(p[1]));
}

// CX10 Green and Blue-A (the formats that flip no stick); Blue-A has the receiver id in 5-8.
void decode_cx10(FrameDecoder &, const Record &r, Decoded &d)
{
    if (r.len < 15)
        return;
    const u8 *p = r.payload;
    d.kind = p[0] == 0xAA ? KIND_BIND : p[0] == 0x55 ? KIND_DATA : KIND_OTHER;
    if (d.kind != KIND_DATA)
        return;
    const int o = r.len >= 19 && r.len < 21 ? 4 : 0;
    const auto us = [](u16 v) { return unscale(v, 1500, 500); };
    put(d, 0, us(le16(p + 5 + o)));
    put(d, 1, us((u16)(3000 - le16(p + 7 + o))));
    put(d, 2, us(le16(p + 9 + o)));
    put(d, 3, us((u16)(3000 - (le16(p + 11 + o) & ~0x1000))));
}

void decode_mjxq(FrameDecoder &, const Record &r, Decoded &d)
{
    if (r.len < 16)
        return;
    const u8 *p = r.payload;
    d.kind = p[14] == 0xC0 ? KIND_BIND : KIND_DATA;
    if (d.kind != KIND_DATA)
        return;
    put(d, 0, sign_magnitude(p[3]));
    put(d, 1, sign_magnitude(p[2] ^ 0x80));
    put(d, 2, toy_throttle(p[0]));
    put(d, 3, sign_magnitude(p[1]));
}

struct Family {
    Protocols protocol;
    const char *name;
    Decoder decode;
};

constexpr Family families[] = {
    {PROTOCOL_DEVO, "DEVO", decode_devo},
    {PROTOCOL_DSM2, "DSM2", decode_dsm2},
    {PROTOCOL_DSMX, "DSMX", decode_dsmx},
    {PROTOCOL_FLYSKY, "Flysky", decode_flysky},
    {PROTOCOL_AFHDS2A, "AFHDS-2A", decode_afhds2a},
    {PROTOCOL_HUBSAN, "Hubsan", decode_hubsan},
    {PROTOCOL_FRSKY2WAY, "FrSky D8", decode_frsky_d8},
    {PROTOCOL_FRSKY1WAY, "FrSky D8 one-way", decode_frsky_1way},
    {PROTOCOL_FRSKYX, "FrSky X", decode_frskyx},
    {PROTOCOL_BAYANG, "Bayang", decode_bayang},
    {PROTOCOL_SymaX, "SymaX", decode_symax},
    {PROTOCOL_V202, "V202", decode_v202},
    {PROTOCOL_CX10, "CX10", decode_cx10},
    {PROTOCOL_MJXQ, "MJXq", decode_mjxq},
};

}  // namespace

void FrameDecoder::set_devo_key_hint(const u8 key[4])
{
    std::copy_n(key, 4, devo_hint_key_);
    devo_hint_ = true;
}

Decoded FrameDecoder::decode(const Record &r)
{
    Decoded d;
    d.kind = r.binding ? KIND_BIND : KIND_DATA;
    for (const Family &f : families) {
        if (f.protocol == r.protocol) {
            d.family = f.name;
            f.decode(*this, r, d);
            break;
        }
    }
    return d;
}

const char *kind_name(FrameKind kind)
{
    switch (kind) {
    case KIND_DATA:
        return "data";
    case KIND_BIND:
        return "bind";
    default:
        return "other";
    }
}

const char *chip_name(int chip)
{
    static const char *const names[4] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};
    return chip >= 0 && chip < 4 ? names[chip] : "?";
}

}  // namespace radioview
