// Fixture of the A7105 protocol tests (Flysky, Joysway, AFHDS-2A, Hubsan): a cleared model on
// a fitted A7105 simulator, only the protocol timer running in virtual time.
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
#include "protocol/spi/a7105.h"
#include "telemetry.h"
#include "test_platform.h"

class A7105ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLOCK_StopTimer();
        // The mixer must not overwrite the channels the tests set.
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        Transmitter.mode = MODE_2;
        sim::fit(A7105);
        CONFIG_ClearModelRecord(&Model);
        Model.tx_power = TXPOWER_10mW;
        Model.num_channels = 8;
        for (auto &c : Channels)
            c = 0;
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        PROTOCOL_SetBindState(0);
        tp::clear_console();
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }

    static const std::vector<sim::Frame> &frames() { return sim::frames(A7105); }

    static bool run_until(const std::function<bool()> &done, u32 max_ms)
    {
        for (u32 i = 0; i < max_ms; i++) {
            if (done())
                return true;
            tp::advance_ms(1);
        }
        return done();
    }
    static bool run_frames(size_t n, u32 max_ms = 50000000)
    {
        return run_until([n] { return frames().size() >= n; }, max_ms);
    }
    static std::vector<u8> id_of(u32 id) { return {(u8)(id >> 24), (u8)(id >> 16), (u8)(id >> 8), (u8)id}; }
    static bool receiving() { return sim::reg(A7105, A7105_0B_GPIO1_PIN1) == 0x31; }
    static u8 sum8(const std::vector<u8> &v, size_t n)
    {
        u8 s = 0;
        for (size_t i = 0; i < n && i < v.size(); i++)
            s = (u8)(s + v[i]);
        return s;
    }
    static int count_of(const std::string &text, const std::string &needle)
    {
        int n = 0;
        for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1))
            n++;
        return n;
    }
};
