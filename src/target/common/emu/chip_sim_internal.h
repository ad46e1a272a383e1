// Shared machinery of the chip simulators: the per-chip base the bus talks to.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "chip_sim.h"

namespace sim::detail {

// The chips' buffers have fixed sizes, so that the radio running on the simulators in the
// program's clock context never touches the heap. Only the records kept for tests allocate.

// Bytes up to a fixed capacity; what does not fit is dropped.
template <size_t N>
struct Bytes {
    std::array<u8, N> data{};
    size_t len = 0;

    size_t size() const { return len; }
    bool empty() const { return len == 0; }
    void clear() { len = 0; }
    bool push_back(u8 b)
    {
        if (len >= N)
            return false;
        data[len++] = b;
        return true;
    }
    void assign(const u8 *bytes, size_t n)
    {
        len = n < N ? n : N;
        std::copy_n(bytes, len, data.begin());
    }
    void drop_front(size_t n)
    {
        n = n < len ? n : len;
        std::memmove(data.data(), data.data() + n, len - n);
        len -= n;
    }
    u8 operator[](size_t i) const { return data[i]; }
    const u8 *begin() const { return data.data(); }
    const u8 *end() const { return data.data() + len; }
    static constexpr size_t capacity() { return N; }
};

// First in, first out, up to N items; a push beyond that is refused.
template <typename T, size_t N>
class Ring {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    bool full() const { return count_ == N; }
    T &front() { return items_[head_]; }
    const T &front() const { return items_[head_]; }
    bool push_back(const T &item)
    {
        if (count_ == N)
            return false;
        items_[(head_ + count_) % N] = item;
        count_++;
        return true;
    }
    // The slot a push would fill, for building an item in place; push_slot() commits it.
    T &next_slot() { return items_[(head_ + count_) % N]; }
    void push_slot()
    {
        if (count_ < N)
            count_++;
    }
    void pop_front()
    {
        if (count_ == 0)
            return;
        head_ = (head_ + 1) % N;
        count_--;
    }
    void clear() { head_ = count_ = 0; }

private:
    std::array<T, N> items_{};
    size_t head_ = 0;
    size_t count_ = 0;
};

// A received frame waiting for its chip; longer ones are cut to this.
constexpr size_t RX_FRAME_MAX = 256;
constexpr size_t RX_QUEUE_DEPTH = 64;

struct RxItem {
    Bytes<RX_FRAME_MAX> bytes;
    int reported_len = -1;
    int status = -1;
    int length() const { return reported_len >= 0 ? reported_len : (int)bytes.size(); }
};

class Chip {
public:
    explicit Chip(int id);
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
    // The frame being sent, emptied with its buffers' room kept: fill it, then record() it.
    Frame &new_frame();
    void record();
    void log_write(u8 r, u8 v);

    int id_;
    bool present = true;
    std::vector<Frame> frames;
    Ring<RxItem, RX_QUEUE_DEPTH> rx;
    std::vector<std::vector<u8>> transactions;
    std::vector<std::pair<u8, u8>> writes;

private:
    bool selected_ = false;
    Frame sending_;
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
bool keeping_records();

// XN297 framing decoded into caller's buffers (address addr_len bytes, payload up to
// XN297_DECODE_MAX); false when the frame is not XN297-framed. The public decoder wraps it.
constexpr size_t XN297_DECODE_MAX = 40;
bool xn297_decode_raw(const u8 *raw, size_t n, int addr_len, bool scrambled, bool crc, u8 *address, u8 *payload,
                      size_t &payload_len, bool &crc_ok);

}  // namespace sim::detail
