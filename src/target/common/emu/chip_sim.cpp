// The chip simulators' common part: records, logs, queues and the XN297 decoder.
#include "chip_sim_internal.h"

#include <cstdlib>

#include "config/tx.h"

namespace sim::detail {

namespace {

// The XN297's published constants, kept apart from the firmware's copy so that a slip in
// either shows up as a decoding failure.
const u8 scramble[35] = {
    0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
    0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
    0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F,
};
// Indexed by address length minus 3 plus payload length, so a 5-byte address with 8 payload bytes
// takes entry 10, 0x3828. The table below is indexed the same way.
const u16 crc_xorout_scrambled[28] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB,
    0x3828, 0x814B, 0xD461, 0xF494, 0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920,
    0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};
const u16 crc_xorout[28] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07,
    0x5F1A, 0xAF15, 0x4F0A, 0xAD24, 0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36,
    0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};

// Long runs send many frames: old records are dropped rather than growing without end.
constexpr size_t MAX_RECORDS = 100000;

void (*frame_hook)(const Frame &) = nullptr;
bool keep_records = true;

template <typename T>
void trim(std::vector<T> &v)
{
    // The older half goes in one step, so the costly shift of the remaining entries happens once
    // per 50000 additions, not on each one. Positions a reader remembered in the vector are off
    // after that.
    if (v.size() >= MAX_RECORDS)
        v.erase(v.begin(), v.begin() + (long)(MAX_RECORDS / 2));
}

}  // namespace

// power_on() is not called here: a virtual call from a base constructor would not reach the
// derived simulator, whose registers do not exist yet. The derived constructor makes that call, as
// Cc2500's does.
Chip::Chip(int id) : id_(id)
{
    // Room for the largest frame of any of the chips, so that filling it never allocates.
    sending_.address.reserve(8);
    sending_.payload.reserve(RX_FRAME_MAX);
    sending_.data_code.reserve(16);
    sending_.regs.reserve(0x80);
    sending_.xn297_address.reserve(8);
    sending_.xn297_payload.reserve(XN297_DECODE_MAX);
}

void Chip::bus_begin()
{
    selected_ = true;
    if (keep_records) {
        // The entry is opened before the presence check, so the bytes a driver clocks at an absent
        // chip are logged as well.
        trim(transactions);
        transactions.emplace_back();
    }
    if (present)
        begin();
}

void Chip::bus_byte(u8 mosi)
{
    // The list can be empty in the middle of a frame, when clear_log() ran or record keeping was
    // switched on after the chip select. back() would then be undefined, so such bytes go
    // unlogged.
    if (keep_records && !transactions.empty())
        transactions.back().push_back(mosi);
}

void Chip::bus_end()
{
    selected_ = false;
    if (present)
        end();
}

void Chip::clear()
{
    present = true;
    selected_ = false;
    frames.clear();
    rx.clear();
    transactions.clear();
    writes.clear();
    // In the A7105 and CC2500 simulators power_on() touches only the chip's own state, because a
    // driver's reset command runs it too and must not lose logs or queued frames. Those are
    // therefore emptied here.
    power_on();
}

// Hands out the one reused buffer, emptied but with its capacity kept. The caller fills it and
// calls record() before asking for another frame, since the next call wipes it.
Frame &Chip::new_frame()
{
    Frame &f = sending_;
    f.chip = id_;
    f.channel = f.power = 0;
    f.address.clear();
    f.payload.clear();
    f.data_code.clear();
    f.regs.clear();
    f.xn297 = f.xn297_crc_ok = f.xn297_scrambled = false;
    f.xn297_address.clear();
    f.xn297_payload.clear();
    return f;
}

void Chip::record()
{
    // The hook runs even when records are off. It sees the shared buffer, so it must copy whatever
    // it wants to keep beyond the call.
    if (frame_hook)
        frame_hook(sending_);
    if (!keep_records)
        return;
    trim(frames);
    frames.push_back(sending_);
}

void Chip::log_write(u8 r, u8 v)
{
    if (!keep_records)
        return;
    trim(writes);
    writes.emplace_back(r, v);
}

bool keeping_records() { return keep_records; }

Chip &chip(int id)
{
    switch (id) {
    case CYRF6936:
        return cyrf6936();
    case A7105:
        return a7105();
    case CC2500:
        return cc2500();
    case NRF24L01:
        return nrf24l01();
    default:
        abort();
    }
}

// Mirrors the byte: bit 0 lands in bit 7 and so on, so 0x12 becomes 0x48. Applying it twice gives
// the input back.
u8 reverse_bits(u8 b)
{
    u8 r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i))
            r |= (u8)(0x80 >> i);
    return r;
}

// Splits raw into address, payload and optional CRC. False means the layout does not fit; a CRC
// mismatch still returns true, with crc_ok false. The caller provides room for 5 address bytes and
// XN297_DECODE_MAX payload bytes.
bool xn297_decode_raw(const u8 *raw, size_t n, int addr_len, bool scrambled, bool crc, u8 *address, u8 *payload,
                      size_t &payload_len, bool &crc_ok)
{
    crc_ok = false;
    payload_len = 0;
    // Only a 3-byte address is preceded by an extra 0x55 byte in the raw data. With a CRC and 8
    // payload bytes such a frame is 1 + 3 + 8 + 2 = 14 bytes long.
    const size_t offset = addr_len < 4 ? 1 : 0;
    const size_t tail = crc ? 2 : 0;
    if (addr_len < 3 || addr_len > 5 || n < offset + (size_t)addr_len + tail)
        return false;
    if (offset && raw[0] != 0x55)
        return false;
    // Cannot wrap below zero, because the length check above already returned for anything
    // shorter.
    const size_t plen = n - offset - (size_t)addr_len - tail;
    // Address and payload share the 35 scramble bytes, so a 5-byte address leaves at most 30 for
    // the payload.
    if ((size_t)addr_len + plen > sizeof(scramble) || plen > XN297_DECODE_MAX)
        return false;

    for (int i = 0; i < addr_len; i++) {
        const u8 b = raw[offset + (size_t)i] ^ (scrambled ? scramble[i] : 0);
        // The address arrives last byte first and is turned round here; its bits keep their order,
        // unlike those of the payload.
        address[addr_len - 1 - i] = b;
    }
    for (size_t i = 0; i < plen; i++) {
        const u8 b = raw[offset + (size_t)addr_len + i] ^ (scrambled ? scramble[(size_t)addr_len + i] : 0);
        payload[i] = reverse_bits(b);
    }
    payload_len = plen;

    if (crc) {
        // There are 28 final values. A 5-byte address with 26 payload bytes gives 28, past the
        // end: the frame still decodes, but its CRC counts as unmatched.
        const size_t idx = (size_t)addr_len - 3 + plen;
        if (idx >= 28)
            return true;
        // CRC-16, polynomial 0x1021, most significant bit first, XN297 start value.
        u32 reg = 0xB5D2;
        // The CRC covers the bytes as received, still scrambled, and leaves out the leading 0x55
        // and the two CRC bytes themselves.
        for (size_t i = offset; i < n - 2; i++) {
            for (int bit = 7; bit >= 0; bit--) {
                const u32 in = (raw[i] >> bit) & 1;
                const u32 top = (reg >> 15) & 1;
                reg = (reg << 1) & 0xFFFF;
                if (in ^ top)
                    reg ^= 0x1021;
            }
        }
        reg ^= scrambled ? crc_xorout_scrambled[idx] : crc_xorout[idx];
        crc_ok = raw[n - 2] == (reg >> 8) && raw[n - 1] == (reg & 0xFF);
    }
    return true;
}

}  // namespace sim::detail

namespace sim {

using detail::chip;

namespace {
int bus_selected = -1;  // the module whose chip select is active
}  // namespace

void reset()
{
    // The selection is dropped without bus_end(), so a frame left open is discarded instead of
    // being completed on a chip about to be cleared.
    bus_selected = -1;
    for (int m = CYRF6936; m <= NRF24L01; m++)
        chip(m).clear();
    // These settings live outside the chip objects, so clear() does not reach them; a stuck A7105
    // calibration, for one, would carry over into the next run.
    detail::reset_cyrf6936_env();
    detail::reset_nrf24l01_env();
    detail::reset_a7105_env();
}

void fit(int m)
{
    static const mcu_pin pins[4] = {
        {EMU_PORT_B, 1u << 12},
        {EMU_PORT_A, 1u << 13},
        {EMU_PORT_C, 1u << 14},
        {EMU_PORT_D, 1u << 15},
    };
    if (m >= CYRF6936 && m <= NRF24L01)
        Transmitter.module_enable[m] = pins[m];
}

int bus_module_at(struct mcu_pin pin)
{
    // Port 0 stands for no pin. Without this test an unset pin would match the first module whose
    // enable pin is also unset.
    if (pin.port == 0)
        return -1;
    for (int m = CYRF6936; m <= NRF24L01; m++)
        if (Transmitter.module_enable[m].port == pin.port && Transmitter.module_enable[m].pin == pin.pin)
            return m;
    return -1;
}

// Selecting the chip that is already selected changes nothing, so its transaction goes on. Another
// chip's frame is ended first, which keeps at most one open. An unknown module number aborts in
// chip().
void bus_select(int m)
{
    if (bus_selected >= 0 && bus_selected != m)
        chip(bus_selected).bus_end();
    if (bus_selected != m)
        chip(m).bus_begin();
    bus_selected = m;
}

void bus_deselect()
{
    if (bus_selected >= 0)
        chip(bus_selected).bus_end();
    bus_selected = -1;
}

void bus_release(int m)
{
    // The -1 that bus_module_at() gives for a foreign pin is ignored here.
    if (m >= 0 && m == bus_selected)
        bus_deselect();
}

u8 bus_xfer(u8 byte)
{
    if (bus_selected < 0)
        return byte;
    detail::Chip &c = chip(bus_selected);
    c.bus_byte(byte);
    return c.present ? c.xfer(byte) : byte;
}

u8 bus_read3wire()
{
    if (bus_selected < 0)
        return 0;
    detail::Chip &c = chip(bus_selected);
    return c.present ? c.read3wire() : 0;
}

void set_frame_hook(void (*hook)(const Frame &)) { detail::frame_hook = hook; }
void set_keep_records(bool keep) { detail::keep_records = keep; }

void set_present(int m, bool present) { chip(m).present = present; }
const std::vector<Frame> &frames(int m) { return chip(m).frames; }
void clear_frames(int m) { chip(m).frames.clear(); }
const std::vector<std::vector<u8>> &transactions(int m) { return chip(m).transactions; }
const std::vector<std::pair<u8, u8>> &writes(int m) { return chip(m).writes; }

void clear_log(int m)
{
    chip(m).transactions.clear();
    chip(m).writes.clear();
}

// The slot is filled in place and only then pushed. A chip that is already listening may take the
// frame inside on_queue(), so rx_pending() can be 0 straight after a true result.
bool queue_rx(int m, const u8 *bytes, size_t len, int reported_len, int status)
{
    detail::Chip &c = chip(m);
    if (c.rx.full())
        return false;
    detail::RxItem &item = c.rx.next_slot();
    item.bytes.assign(bytes, len);
    item.reported_len = reported_len;
    item.status = status;
    c.rx.push_slot();
    c.on_queue();
    return true;
}

bool queue_rx(int m, const std::vector<u8> &bytes, int reported_len, int status)
{
    return queue_rx(m, bytes.data(), bytes.size(), reported_len, status);
}

size_t rx_pending(int m) { return chip(m).rx.size(); }
u8 reg(int m, u8 r) { return chip(m).reg(r); }
std::vector<u8> reg_bytes(int m, u8 r) { return chip(m).reg_bytes(r); }
void set_reg(int m, u8 r, u8 v) { chip(m).set_reg(r, v); }

Xn297Frame xn297_decode(const std::vector<u8> &raw, int addr_len, bool scrambled, bool crc)
{
    Xn297Frame out;
    u8 address[8], payload[detail::XN297_DECODE_MAX];
    size_t plen = 0;
    out.ok = detail::xn297_decode_raw(raw.data(), raw.size(), addr_len, scrambled, crc, address, payload, plen,
                                      out.crc_ok);
    if (out.ok) {
        out.address.assign(address, address + addr_len);
        out.payload.assign(payload, payload + plen);
    }
    return out;
}

// Reverses each byte's bits, then scrambles, the opposite order to decoding. The scramble position
// starts after the address: with a 5-byte address a first byte of 0x01 becomes 0x80, then 0x80 ^
// 0xBC = 0x3C. Bytes beyond the table are only reversed.
std::vector<u8> xn297_air_payload(const std::vector<u8> &payload, int addr_len, bool scrambled)
{
    std::vector<u8> raw;
    for (size_t i = 0; i < payload.size(); i++) {
        u8 b = detail::reverse_bits(payload[i]);
        const size_t s = (size_t)addr_len + i;
        if (scrambled && s < sizeof(detail::scramble))
            b ^= detail::scramble[s];
        raw.push_back(b);
    }
    return raw;
}

}  // namespace sim
