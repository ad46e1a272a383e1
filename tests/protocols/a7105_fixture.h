// Fixture of the A7105 protocol tests (Flysky, Joysway, AFHDS-2A, Hubsan): a cleared model on
// a fitted A7105 simulator, only the protocol timer running in virtual time.
#pragma once

#include <string>

#include "chip_fixture.h"
#include "protocol/spi/a7105.h"

class A7105ProtocolTest : public ChipProtocolTest<A7105> {
protected:
    void SetUp() override
    {
        ChipProtocolTest::SetUp();
        Transmitter.mode = MODE_2;
        Model.tx_power = TXPOWER_10mW;
        Model.num_channels = 8;
        tp::clear_console();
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
