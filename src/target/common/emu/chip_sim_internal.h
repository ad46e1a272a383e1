// Shared machinery of the chip simulators: the per-chip base the bus talks to.
#pragma once

#include <deque>
#include <vector>

#include "chip_sim.h"

namespace sim::detail {

struct RxItem {
    std::vector<u8> bytes;
    int reported_len;
    int status;
    int length() const { return reported_len >= 0 ? reported_len : (int)bytes.size(); }
};

class Chip {
public:
    explicit Chip(int id) : id_(id) {}
    virtual ~Chip() = default;

    virtual void power_on() = 0;      // registers, FIFOs and state to their reset values
    virtual void begin() {}           // chip select asserted
    virtual u8 xfer(u8 mosi) = 0;     // one byte exchanged
    virtual u8 read3wire() { return 0; }
    virtual void end() {}             // chip select released
    virtual u8 reg(u8 r) const = 0;
    virtual std::vector<u8> reg_bytes(u8 r) const { return {reg(r)}; }
    virtual void set_reg(u8 r, u8 v) = 0;
    virtual void on_queue() {}        // a frame was queued: take it if listening

    // Bus side: records the frame boundaries and the bytes clocked out.
    void bus_begin();
    void bus_byte(u8 mosi);
    void bus_end();
    bool selected() const { return selected_; }

    void clear();
    void record(Frame f);
    void log_write(u8 r, u8 v);

    int id_;
    bool present = true;
    std::vector<Frame> frames;
    std::deque<RxItem> rx;
    std::vector<std::vector<u8>> transactions;
    std::vector<std::pair<u8, u8>> writes;

private:
    bool selected_ = false;
};

Chip &chip(int id);
Chip &cyrf6936();
Chip &a7105();
Chip &cc2500();
Chip &nrf24l01();

// What reset() puts back beside the chips themselves: the radio environment.
void reset_cyrf6936_env();
void reset_nrf24l01_env();
void reset_a7105_env();

u8 reverse_bits(u8 b);

}  // namespace sim::detail
