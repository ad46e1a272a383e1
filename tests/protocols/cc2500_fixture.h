// Fixture of the CC2500 protocol tests (FrSky D8 and X, S-FHSS, Skyartec): a cleared model on
// a fitted CC2500 simulator, only the protocol timer running in virtual time, and reference
// versions of the identifiers and checksums, written out independently of the firmware.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"
#include "telemetry.h"
#include "test_platform.h"

class Cc2500ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLOCK_StopTimer();
        // Only the protocol timer runs here: the mixer must not overwrite the channels.
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::fit(CC2500);
        CONFIG_ClearModelRecord(&Model);
        Model.num_channels = 8;
        Model.tx_power = TXPOWER_10mW;
        for (auto &c : Channels)
            c = 0;
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        PROTOCOL_SetBindState(0);
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }

    static const std::vector<sim::Frame> &frames() { return sim::frames(CC2500); }

    static bool run_until(const std::function<bool()> &done, u32 max_ms)
    {
        for (u32 i = 0; i < max_ms; i++) {
            if (done())
                return true;
            tp::advance_ms(1);
        }
        return done();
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
