// Fixture of the nRF24L01 protocol tests: a cleared model on a fitted nRF24L01 simulator,
// the protocol timer driven callback by callback in virtual time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "protocol/spi/nrf24l01.h"
#include "telemetry.h"
#include "test_platform.h"

class NrfProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLOCK_StopTimer();
        // Only the protocol timer runs here: the mixer must not overwrite the channels.
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::fit(NRF24L01);
        CONFIG_ClearModelRecord(&Model);
        Model.num_channels = 11;
        Model.tx_power = TXPOWER_150mW;
        for (auto &c : Channels)
            c = 0;
        memset(&Telemetry, 0, sizeof(Telemetry));
        calls_ = 0;
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }

    // Starts the protocol: its first callback comes after 500 units, then every `period`.
    void start(uintptr_t (*cmds)(ProtoCmds), ProtoCmds cmd = PROTOCMD_INIT)
    {
        cmds(cmd);
        calls_ = 0;
    }
    // Runs n more timer callbacks of a protocol with a fixed period.
    void run(int n, u32 period)
    {
        for (int i = 0; i < n; i++) {
            tp::advance_ms(calls_ == 0 ? 500 : period);
            calls_++;
        }
    }
    // Runs up to callback number `call` (counted from 1).
    void run_to(int call, u32 period) { run(call - calls_, period); }

    static const std::vector<sim::Frame> &frames() { return sim::frames(NRF24L01); }
    static int count_lines(const std::string &text, const std::string &what)
    {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
            n++;
        return n;
    }
    static u8 sum8(const std::vector<u8> &b, size_t n)
    {
        u8 s = 0;
        for (size_t i = 0; i < n; i++)
            s = (u8)(s + b[i]);
        return s;
    }

    int calls_ = 0;
};
