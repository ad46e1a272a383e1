// The radio on the chip simulators, as the program runs it: every protocol sending for a few
// seconds with its frames captured and telemetry injected, and not one heap allocation or
// release in the clock context. The binary's operator new and delete count while asked to.
#include <atomic>
#include <cstdlib>
#include <new>

#include "radio_inject.h"
#include "radioview_fixture.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> heap_calls{0};

}  // namespace

void *operator new(size_t n)
{
    if (counting.load(std::memory_order_relaxed))
        heap_calls.fetch_add(1, std::memory_order_relaxed);
    void *p = malloc(n ? n : 1);
    if (!p)
        abort();
    return p;
}

namespace {

void release(void *p)
{
    if (p && counting.load(std::memory_order_relaxed))
        heap_calls.fetch_add(1, std::memory_order_relaxed);
    free(p);
}

}  // namespace

void operator delete(void *p) noexcept { release(p); }
void operator delete(void *p, size_t) noexcept { release(p); }

namespace {

class NoHeap : public RadioViewTest {
protected:
    void SetUp() override
    {
        RadioViewTest::SetUp();
        sim::set_keep_records(false);
    }
    void TearDown() override
    {
        counting = false;
        sim::set_keep_records(true);
        RadioViewTest::TearDown();
    }

    // Runs `ms` of virtual time in steps of STEP_MS, counting heap calls only while the clock
    // context runs; between steps the main context drains the frames and injects telemetry.
    // (On this platform a protocol's microsecond periods pass as milliseconds.)
    static constexpr u32 STEP_MS = 20;
    long run(u32 ms, u32 &frames)
    {
        const radioview::InjectFamily family = radioview::inject_family(Model.protocol);
        radioview::TelemetryBuilder builder(family);
        const u8 key[4] = {};
        u8 bytes[64];
        radioview::Record r;
        heap_calls = 0;
        for (u32 t = 0; t < ms; t += STEP_MS) {
            counting = true;
            tp::advance_ms(STEP_MS);
            radioview::deliver_injected();  // the bus's part in the clock context
            counting = false;
            while (radioview::queue().pop(r)) {
                decoder.decode(r);
                frames++;
            }
            if (family != radioview::INJECT_NONE && t % 1000 == 0) {
                const radioview::InjectValue &v =
                    radioview::inject_value(family, (t / 1000) % radioview::inject_value_count(family));
                for (int part = 0; part < builder.parts(v); part++) {
                    const size_t n = builder.build_part(v, part, decoder.link_id(), key, bytes, sizeof(bytes));
                    radioview::inject_frame(radioview::inject_chip(family), bytes, n);
                }
            }
        }
        return heap_calls;
    }
};

TEST_F(NoHeap, EveryProtocolSendsAndReceivesWithoutTheHeap)
{
    for (u32 p = PROTOCOL_NONE + 1; p < PROTOCOL_COUNT; p++) {
        // The bench test keys each of the four chips in turn (option 0), every 5 ms (option 3).
        for (int rf = 0; rf < (p == PROTOCOL_TESTRF ? 4 : 1); rf++) {
            SCOPED_TRACE(testing::Message() << ProtocolNames[p] << " " << rf);
            CONFIG_ClearModelRecord(&Model);
            Model.proto_opts[0] = (s16)rf;
            Model.proto_opts[3] = 5;
            start((Protocols)p, 8);
            u32 frames = 0;
            EXPECT_EQ(run(60000, frames), 0);
            PROTOCOL_SetBindState(PROTO_BIND_FOREVER);  // binding again, from the clock context's side
            EXPECT_EQ(run(20000, frames), 0);
            PROTOCOL_SetBindState(0);
            PROTOCOL_DeInit();
            if (p != PROTOCOL_PPM && p != PROTOCOL_USBHID) {
                EXPECT_GT(frames, 0u) << "no frames: the run proves nothing";
            }
        }
    }
}

// The counter itself: the records tests read back are kept on the heap.
TEST_F(NoHeap, KeptRecordsAreCounted)
{
    sim::set_keep_records(true);
    start(PROTOCOL_DEVO, 8);
    u32 frames = 0;
    EXPECT_GT(run(20000, frames), 0);
    EXPECT_GT(frames, 0u);
}

// Received frames have fixed room: an oversized one is taken cut (ASan sees any overrun),
// and a full queue refuses more.
TEST_F(NoHeap, ReceiveQueueBounds)
{
    std::vector<u8> huge(1000, 0xA5);
    ASSERT_TRUE(sim::queue_rx(CYRF6936, huge));
    size_t queued = 1;
    while (sim::queue_rx(CYRF6936, huge.data(), 3))
        queued++;
    EXPECT_EQ(queued, 64u);
    EXPECT_EQ(sim::rx_pending(CYRF6936), 64u);
}

}  // namespace
