// Fixture of the nRF24L01 protocol tests: a cleared model on a fitted nRF24L01 simulator,
// the protocol timer driven callback by callback in virtual time.
#pragma once

#include <string>

#include "chip_fixture.h"
#include "protocol/spi/nrf24l01.h"

class NrfProtocolTest : public ChipProtocolTest<NRF24L01> {
protected:
    void SetUp() override
    {
        ChipProtocolTest::SetUp();
        Model.num_channels = 11;
        Model.tx_power = TXPOWER_150mW;
        calls_ = 0;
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
