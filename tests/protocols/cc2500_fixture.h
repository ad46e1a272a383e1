// Fixture of the CC2500 protocol tests (FrSky D8 and X, S-FHSS, Skyartec): a cleared model on
// a fitted CC2500 simulator, only the protocol timer running in virtual time, and reference
// versions of the identifiers and checksums, written out independently of the firmware.
#pragma once

#include <string>

#include "chip_fixture.h"
#include "protocol/spi/cc2500.h"

class Cc2500ProtocolTest : public ChipProtocolTest<CC2500> {
protected:
    void SetUp() override
    {
        ChipProtocolTest::SetUp();
        Model.num_channels = 8;
        Model.tx_power = TXPOWER_10mW;
    }

    static bool run_frames(size_t n, u32 max_ms = 2000000)
    {
        return run_until([n] { return frames().size() >= n; }, max_ms);
    }
    // Virtual time of each frame sent from now on, counted from now, one tick at a time.
    static std::vector<u32> frame_times(size_t n, u32 max_ms = 2000000)
    {
        std::vector<u32> t;
        const u32 start = tp::now_ms();
        size_t seen = frames().size();
        for (u32 i = 0; i < max_ms && t.size() < n; i++) {
            tp::advance_ms(1);
            while (frames().size() > seen) {
                t.push_back(tp::now_ms() - start);
                seen++;
            }
        }
        return t;
    }

    // The FrSky-style transmitter id of the test platform's placeholder serial number.
    static u32 serial_id(u32 model_fixed_id)
    {
        const u8 serial[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        u32 seed = ID_SEED_B;
        for (u8 b : serial)
            rand32_r(&seed, b);
        for (int i = 0; i < 4; i++)
            rand32_r(&seed, (u8)(model_fixed_id >> (8 * i)));
        rand32_r(&seed, 0);
        return seed;
    }
    static u8 crc8_msb(u8 crc, const std::vector<u8> &d, size_t n)
    {
        for (size_t i = 0; i < n; i++) {
            crc ^= d[i];
            for (int b = 0; b < 8; b++)
                crc = (crc & 0x80) ? (u8)((crc << 1) ^ 0x07) : (u8)(crc << 1);
        }
        return crc;
    }
    static std::vector<u8> hex(const char *s)
    {
        std::vector<u8> out;
        for (; s[0] && s[1];) {
            if (*s == ' ') {
                s++;
                continue;
            }
            out.push_back((u8)std::stoi(std::string(s, 2), nullptr, 16));
            s += 2;
        }
        return out;
    }
    // Registers written, as (register, value), from the log.
    static bool wrote(u8 reg, u8 value)
    {
        for (auto &w : sim::writes(CC2500))
            if (w.first == reg && w.second == value)
                return true;
        return false;
    }
};
