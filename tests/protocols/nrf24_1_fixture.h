// Helpers of the SymaX, V202, iNAV, CFlie, KN and HiSky tests: the identity seed a
// transmitter derives from its fixed id, and running the protocol timer until frames leave.
#pragma once

#include <functional>

#include "nrf_fixture.h"

// ID_SEED_A, the fixed id's bytes (lowest first) when it is not 0, then `steps` steps with 0.
inline u32 id_seed(u32 fixed_id, int steps = 4, u32 start = ID_SEED_A)
{
    u32 s = start;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    for (int i = 0; i < steps; i++)
        rand32_r(&s, 0);
    return s;
}

class Nrf24Test : public NrfProtocolTest {
protected:
    // Runs until at least n frames went out in all.
    static bool frames_until(size_t n, u32 max_ms = 600000)
    {
        return run_until([n] { return frames().size() >= n; }, max_ms);
    }
    static std::vector<u8> bytes(const sim::Frame &f, size_t from, size_t to)
    {
        return std::vector<u8>(f.payload.begin() + (long)from, f.payload.begin() + (long)to);
    }
    static bool updated(int idx) { return (Telemetry.updated[idx / 32] >> (idx % 32)) & 1; }
    static void clear_updated() { memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated)); }
};
