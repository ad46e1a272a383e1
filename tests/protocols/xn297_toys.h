// Helpers of the XN297 toy-protocol tests: the transmitter id from the shift register, frames
// picked by their first byte, running to the next frame, and a soak with re-starts.
#pragma once

#include <functional>

#include "nrf_fixture.h"

namespace toys {

// ID_SEED_A, the fixed id fed in when it is not 0 (or always), then four steps with 0.
inline u32 seed(u32 fixed_id, bool always_feed = false)
{
    u32 s = ID_SEED_A;
    if (fixed_id || always_feed)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    return s;
}

inline std::vector<u8> bytes(const std::vector<u8> &p, size_t from, size_t to)
{
    return std::vector<u8>(p.begin() + (long)from, p.begin() + (long)to);
}

// The parts joined into one frame.
inline std::vector<u8> cat(std::initializer_list<std::vector<u8>> parts)
{
    std::vector<u8> out;
    for (const std::vector<u8> &p : parts)
        for (u8 b : p)
            out.push_back(b);
    return out;
}

// A scripted receiver would take each frame by its payload; the simulator recorded them.
inline std::vector<sim::Frame> frames_where(const std::function<bool(const sim::Frame &)> &pick)
{
    std::vector<sim::Frame> out;
    for (const sim::Frame &f : sim::frames(NRF24L01))
        if (pick(f))
            out.push_back(f);
    return out;
}

}  // namespace toys

// The fixture of one XN297 toy protocol with a fixed callback period.
class ToyTest : public NrfProtocolTest {
protected:
    uintptr_t (*cmds_)(ProtoCmds) = nullptr;
    u32 period_ = 0;

    void begin(uintptr_t (*cmds)(ProtoCmds), Protocols protocol, u32 period, s16 format = 0)
    {
        cmds_ = cmds;
        period_ = period;
        Model.protocol = protocol;
        Model.proto_opts[0] = format;
        start(cmds);
    }
    // Runs callbacks until one more frame went out; returns it (the last frame).
    sim::Frame next_frame(int guard = 64)
    {
        const size_t before = frames().size();
        for (int i = 0; i < guard && frames().size() == before; i++)
            run(1, period_);
        EXPECT_GT(frames().size(), before) << "no frame within " << guard << " callbacks";
        return frames().empty() ? sim::Frame{} : frames().back();
    }
    // Runs until binding has ended (at most `guard` callbacks).
    void bind(int guard = 200)
    {
        for (int i = 0; i < guard && PROTOCOL_Binding(); i++)
            run(1, period_);
        EXPECT_EQ(PROTOCOL_Binding(), 0u) << "still binding after " << guard << " callbacks";
    }
    // Ten minutes of virtual time in `runs` runs, each begun by a start or a bind request, with
    // every channel moving (beyond full scale too). Each bind must end; returns the frames.
    // (The virtual clock counts a protocol's microseconds as milliseconds, so a run must be
    // longer than the bind.)
    std::vector<sim::Frame> soak(u8 format, int runs = 5)
    {
        sim::clear_frames(NRF24L01);
        Model.proto_opts[0] = format;
        for (int restart = 0; restart < runs; restart++) {
            cmds_(restart % 2 ? PROTOCMD_BIND : PROTOCMD_INIT);
            for (int s = 0; s < 600 / runs; s++) {
                Channels[s % OUTPUT_CHANNEL_COUNT] = (s * 997) % 24001 - 12000;
                tp::advance_ms(1000);
                // Keeps the soak fast: the bus log and the console grow with every frame.
                sim::clear_log(NRF24L01);
                tp::clear_console();
            }
            EXPECT_EQ(PROTOCOL_Binding(), 0u) << "run " << restart;
        }
        EXPECT_EQ(cmds_(PROTOCMD_RESET), 1u);
        EXPECT_GE(frames().size(), 5 * 100000 / period_);
        return frames();
    }
    // The payload of the next frame after binding, with the channels as set now.
    std::vector<u8> data_payload()
    {
        const sim::Frame f = next_frame();
        EXPECT_TRUE(f.xn297_crc_ok);
        return f.xn297_payload;
    }
};
