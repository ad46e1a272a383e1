// The frame capture hook and the chips' frequency and bit-rate arithmetic.
#include "radio_capture.h"

#include <algorithm>

#include "chip_sim.h"
#include "config/model.h"
#include "protocol/interface.h"

namespace radioview {

namespace {

FrameQueue frame_queue;
std::atomic<bool> active{false};
u32 next_seq;  // written by the clock context only

u8 reg_at(const u8 *regs, size_t nregs, size_t r) { return r < nregs ? regs[r] : 0; }

void on_frame(const sim::Frame &f)
{
    Record r;
    r.seq = next_seq++;
    r.time_ms = CLOCK_getms();
    r.chip = (s8)f.chip;
    r.protocol = (u8)Model.protocol;
    r.channel = f.channel;
    r.power = f.power;
    r.freq_khz = frequency_khz(f.chip, f.channel, f.regs.data(), f.regs.size());
    r.rate_bps = bit_rate(f.chip, f.regs.data(), f.regs.size());
    r.binding = PROTOCOL_Binding() ? 1 : 0;
    const bool xn = f.xn297;
    r.xn297 = xn ? 1 : 0;
    const auto &addr = xn ? f.xn297_address : f.address;
    const auto &payload = xn ? f.xn297_payload : f.payload;
    r.addr_len = (u8)std::min(addr.size(), MAX_ADDRESS);
    std::copy_n(addr.begin(), r.addr_len, r.addr);
    r.full_len = (u8)std::min<size_t>(payload.size(), 255);
    r.len = (u8)std::min(payload.size(), MAX_PAYLOAD);
    std::copy_n(payload.begin(), r.len, r.payload);
    frame_queue.push(r);
}

}  // namespace

FrameQueue &queue() { return frame_queue; }

void start_capture()
{
    active = true;
    sim::set_frame_hook(on_frame);
}

void stop_capture()
{
    sim::set_frame_hook(nullptr);
    active = false;
}

bool capturing() { return active; }

u32 frequency_khz(int chip, u8 channel, const u8 *regs, size_t nregs)
{
    switch (chip) {
    case CYRF6936:  // 1 MHz channels from 2400 MHz
    case NRF24L01:
        return 2400000u + 1000u * channel;
    case A7105:  // the 500 kHz channel step every protocol of this chip sets up
        return 2400000u + 500u * channel;
    case CC2500: {
        // f = fxosc / 2^16 x (FREQ + CHAN x (256 + CHANSPC_M) x 2^(CHANSPC_E - 2)), fxosc 26 MHz
        const u64 freq = ((u64)reg_at(regs, nregs, 0x0D) << 16) | ((u64)reg_at(regs, nregs, 0x0E) << 8) |
                         reg_at(regs, nregs, 0x0F);
        const u64 spc_m = reg_at(regs, nregs, 0x14);
        const u64 spc_e = reg_at(regs, nregs, 0x13) & 3;
        const u64 word = (freq << 2) + (u64)channel * (256 + spc_m) * (1ull << spc_e);  // x 4
        return (u32)(word * 26000ull / (1ull << 18));
    }
    default:
        return 0;
    }
}

u32 bit_rate(int chip, const u8 *regs, size_t nregs)
{
    switch (chip) {
    case CYRF6936: {
        // TX_CFG: bit 5 64-chip data codes, bits 4-3 the data mode (GFSK, 8DR, DDR, SDR).
        const u8 cfg = reg_at(regs, nregs, 0x03);
        const bool code64 = cfg & 0x20;
        switch ((cfg >> 3) & 3) {
        case 0:
            return 1000000;
        case 1:
            return code64 ? 125000 : 250000;
        case 2:
            return code64 ? 31250 : 62500;
        default:
            return code64 ? 15625 : 31250;
        }
    }
    case CC2500: {
        // R = (256 + DRATE_M) x 2^DRATE_E / 2^28 x fxosc
        const u64 e = reg_at(regs, nregs, 0x10) & 0x0F;
        const u64 m = reg_at(regs, nregs, 0x11);
        return (u32)(((256 + m) << e) * 26000000ull >> 28);
    }
    case NRF24L01: {
        const u8 setup = reg_at(regs, nregs, 0x06);
        if (setup & 0x20)
            return 250000;
        return setup & 0x08 ? 2000000 : 1000000;
    }
    default:
        return 0;  // the A7105's rate is set by its clock registers, not shown
    }
}

}  // namespace radioview
