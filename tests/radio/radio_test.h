// Fixture of the radio driver tests: a clean transmitter record and chip simulators.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "chip_sim.h"
#include "config/tx.h"
#include "test_platform.h"

class RadioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
        tp::clear_console();
    }
    void TearDown() override
    {
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }
};

// A buffer with guard bytes behind the part a driver may fill.
template <size_t N, size_t GUARD = 8>
struct Guarded {
    std::array<u8, N + GUARD> bytes;
    Guarded() { bytes.fill(0xEE); }
    std::span<u8> span() { return std::span<u8>(bytes.data(), N); }
    bool guard_intact() const
    {
        for (size_t i = N; i < N + GUARD; i++)
            if (bytes[i] != 0xEE)
                return false;
        return true;
    }
    std::vector<u8> first(size_t n) const { return {bytes.begin(), bytes.begin() + (long)n}; }
};

inline std::vector<u8> seq(size_t n, u8 start = 1)
{
    std::vector<u8> v;
    for (size_t i = 0; i < n; i++)
        v.push_back((u8)(start + i));
    return v;
}
