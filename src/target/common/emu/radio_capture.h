// Capture of the frames the radio chips send, for the frame viewer and the --frames log.
//
// The chip simulators hand every frame to a hook that runs in the clock context; the hook
// copies it into a fixed-size record and pushes it into a bounded single-producer /
// single-consumer queue. Nothing on that side takes a lock or allocates: when the reader
// falls behind, the record is counted as dropped and the protocol goes on.
#pragma once

#include <atomic>
#include <cstddef>

#include "common.h"

namespace radioview {

constexpr size_t MAX_PAYLOAD = 64;
constexpr size_t MAX_ADDRESS = 8;
constexpr size_t QUEUE_SIZE = 4096;  // records; a power of two

enum FrameKind : u8 { KIND_DATA = 0, KIND_BIND = 1, KIND_OTHER = 2 };

struct Record {
    u32 seq = 0;            // running number of captured frames (dropped ones included)
    u32 time_ms = 0;        // CLOCK_getms at sending
    s8 chip = -1;           // module: CYRF6936 0, A7105 1, CC2500 2, NRF24L01 3
    u8 protocol = 0;        // Model.protocol at sending
    u8 channel = 0;         // RF channel register
    u8 power = 0;           // the chip's power register (raw)
    u32 freq_khz = 0;       // carrier, from the channel and the chip's frequency registers
    u32 rate_bps = 0;       // air bit rate, 0 when the chip's setting does not say
    u8 binding = 0;         // the protocol framework was binding
    u8 xn297 = 0;           // nRF24L01 frame decoded from the XN297 framing
    u8 addr_len = 0;
    u8 addr[MAX_ADDRESS] = {};
    u8 len = 0;             // payload bytes kept (at most MAX_PAYLOAD)
    u8 full_len = 0;        // payload bytes sent
    u8 payload[MAX_PAYLOAD] = {};
};

// Fixed-capacity ring for one writer and one reader. N must be a power of two.
template <typename T, size_t N>
class SpscQueue {
    static_assert((N & (N - 1)) == 0, "capacity must be a power of two");

public:
    // Writer side: false (and a drop counted) when the ring is full.
    bool push(const T &item)
    {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) >= N) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        items_[head & (N - 1)] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Reader side.
    bool pop(T &out)
    {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return false;
        out = items_[tail & (N - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    size_t size() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire); }
    u32 dropped() const { return dropped_.load(std::memory_order_relaxed); }
    static constexpr size_t capacity() { return N; }
    // Only while neither side runs.
    void clear()
    {
        head_.store(0);
        tail_.store(0);
        dropped_.store(0);
    }

private:
    T items_[N];
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
    std::atomic<u32> dropped_{0};
};

using FrameQueue = SpscQueue<Record, QUEUE_SIZE>;
FrameQueue &queue();

// Starts / stops capturing the simulators' frames into queue().
void start_capture();
void stop_capture();
bool capturing();

// Carrier frequency (kHz) and bit rate (bit/s, 0 unknown) of a frame sent on `chip` with the
// register file `regs` (the simulators' snapshot) and channel register `channel`.
u32 frequency_khz(int chip, u8 channel, const u8 *regs, size_t nregs);
u32 bit_rate(int chip, const u8 *regs, size_t nregs);

}  // namespace radioview
