// The capture queue: a stalled reader makes the writer drop and count, never wait; the
// capture hook on the simulators behaves the same with nobody reading.
#include <atomic>
#include <chrono>
#include <thread>

#include "protocol/spi/nrf24l01.h"
#include "radioview_fixture.h"

namespace {

TEST(CaptureQueue, StalledReaderMakesTheWriterDropAndCountWithoutBlocking)
{
    static radioview::SpscQueue<radioview::Record, 256> q;
    q.clear();
    constexpr u32 SENT = 10000;
    std::atomic<bool> writer_done{false};
    std::atomic<bool> read_before_done{false};

    std::thread writer([&] {
        radioview::Record r;
        for (u32 i = 0; i < SENT; i++) {
            r.seq = i;
            q.push(r);
        }
        writer_done = true;
    });
    // The reader sleeps: the writer must finish on its own.
    std::vector<u32> got;
    for (int i = 0; i < 500 && !writer_done; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    read_before_done = !writer_done;
    writer.join();
    ASSERT_FALSE(read_before_done) << "the writer waited for the reader";

    radioview::Record r;
    while (q.pop(r))
        got.push_back(r.seq);
    ASSERT_EQ(got.size(), q.capacity());
    EXPECT_EQ(q.dropped(), SENT - q.capacity());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(got[i], i);  // the oldest frames are kept, in order
}

TEST(CaptureQueue, ReaderAndWriterTogetherLoseNothingWhileTheReaderKeepsUp)
{
    static radioview::SpscQueue<radioview::Record, 64> q;
    q.clear();
    constexpr u32 SENT = 200000;
    std::thread writer([&] {
        radioview::Record r;
        for (u32 i = 0; i < SENT;) {
            r.seq = i;
            if (q.push(r))
                i++;
        }
    });
    u32 expect = 0;
    radioview::Record r;
    bool in_order = true;
    while (expect < SENT) {
        if (q.pop(r)) {
            in_order = in_order && r.seq == expect;
            expect++;
        }
    }
    writer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(q.size(), 0u);
}

TEST_F(RadioViewTest, UnreadCaptureCountsDropsWhileTheChipGoesOn)
{
    // The driver sends frame after frame with nobody reading the capture.
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    const size_t cap = radioview::queue().capacity();
    const u8 payload[16] = {1, 2, 3};
    const size_t sent = cap + 500;
    for (size_t i = 0; i < sent; i++) {
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(payload, sizeof(payload));
    }
    ASSERT_EQ(sim::frames(NRF24L01).size(), sent);  // the chip sent every one
    EXPECT_EQ(radioview::queue().size(), cap);
    EXPECT_EQ(radioview::queue().dropped(), sent - cap);

    // The reader catches up: capture goes on with the next frames, numbered past the gap.
    // The numbers run on from the frames captured before this test.
    radioview::Record r;
    ASSERT_TRUE(radioview::queue().pop(r));
    const u32 first = r.seq;
    u32 last = first;
    while (radioview::queue().pop(r))
        last = r.seq;
    EXPECT_EQ(last, first + cap - 1);
    NRF24L01_WritePayload(payload, sizeof(payload));
    ASSERT_TRUE(radioview::queue().pop(r));
    EXPECT_EQ(r.seq, first + sent);
    EXPECT_EQ(r.chip, NRF24L01);
    EXPECT_EQ(r.len, 16);
    EXPECT_EQ(radioview::queue().dropped(), sent - cap);
}

}  // namespace
