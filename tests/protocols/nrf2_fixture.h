// Helpers of the nRF24L01 protocol tests beyond the shared fixture: virtual time in absolute
// units from the protocol's start, the bytes the driver wrote as payloads (also on the echo
// stub, where nothing reaches the air), and the hop table a protocol prints.
#pragma once

#include <sstream>

#include "nrf_fixture.h"
#include "nrf_id.h"

class Nrf2Test : public NrfProtocolTest {
protected:
    // Starts a protocol and remembers when: at(t) runs the clock to t units after the start.
    void launch(uintptr_t (*cmds)(ProtoCmds), ProtoCmds cmd = PROTOCMD_INIT)
    {
        cmds(cmd);
        t0_ = tp::now_ms();
    }
    void at(u32 t)
    {
        const u32 now = tp::now_ms() - t0_;
        if (t > now)
            tp::advance_ms(t - now);
    }
    u32 elapsed() const { return tp::now_ms() - t0_; }

    // The desktop's echo bus with the transactions still logged: a fitted module whose chip
    // does not answer, so every byte read is the byte sent (0xFF for register reads).
    static void echo_stub()
    {
        sim::fit(NRF24L01);
        sim::set_present(NRF24L01, false);
    }
    // Payload writes (W_TX_PAYLOAD) the driver made, without the command byte.
    static std::vector<std::vector<u8>> payload_writes()
    {
        std::vector<std::vector<u8>> out;
        for (const auto &t : sim::transactions(NRF24L01))
            if (!t.empty() && t[0] == NRF24L01_A0_TX_PAYLOAD)
                out.emplace_back(t.begin() + 1, t.end());
        return out;
    }
    // Chip-select frames that read STATUS (a register read of 0x07 or a NOP).
    static int status_reads()
    {
        int n = 0;
        for (const auto &t : sim::transactions(NRF24L01))
            if (t.size() == 2 && t[0] == NRF24L01_07_STATUS)
                n++;
        return n;
    }
    // The hex bytes that follow `head` on the console, up to the end of that line.
    static std::vector<int> hex_after(const std::string &console, const std::string &head)
    {
        std::vector<int> out;
        const size_t p = console.find(head);
        if (p == std::string::npos)
            return out;
        const size_t end = console.find('\n', p);
        std::istringstream in(console.substr(p + head.size(), end - p - head.size()));
        std::string w;
        while (in >> w)
            out.push_back(std::stoi(w, nullptr, 16));
        return out;
    }
    static std::vector<u8> bytes(const sim::Frame &f) { return f.payload; }

    u32 t0_ = 0;
};
