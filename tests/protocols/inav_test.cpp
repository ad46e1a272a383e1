// iNAV on the nRF24L01 simulator: address derivation and its options, hop channels, bind
// frames (stopping at the first acknowledgement), whitened data frames, acknowledgement
// telemetry (good, short, oversized, garbage), link quality from the first data call on.
#include "nrf24_1_fixture.h"
#include "protocol/common/ack_payload.h"

namespace {

// Spacing of the data calls on the test clock. Tests advance by multiples of it so that a known
// number of protocol calls run in between.
constexpr u32 PERIOD = 4000;
const std::vector<u8> BIND_ADDR = {0x4B, 0x5C, 0x6D, 0x7E, 0x8F};
// The whitening sequence: what 32 zero bytes become.
const std::vector<u8> WHITE = {0xE6, 0xD4, 0x0C, 0xB6, 0x2E, 0x26, 0x02, 0xC9, 0xF2, 0x0E, 0x7F,
                               0xDC, 0x28, 0x7D, 0x15, 0xDA, 0x73, 0x6A, 0x06, 0x5B, 0x17, 0x13,
                               0x81, 0x64, 0x79, 0x87, 0x3F, 0x6E, 0x94, 0xBE, 0x0A, 0xED};

// XOR undoes itself, so this one helper both decodes sent frames and encodes the telemetry the
// simulator hands back. It is independent of ACKPAY_Whiten, which keeps the comparisons
// meaningful. Bytes past the 32nd stay as they are.
std::vector<u8> whiten(std::vector<u8> v)
{
    for (size_t i = 0; i < v.size() && i < WHITE.size(); i++)
        v[i] ^= WHITE[i];
    return v;
}

// Recomputes the expected address from the fixed id instead of reading it back. Each of the first
// four bytes is the low byte of the state before rand32_r advances it, so byte 0 comes from the
// seed itself; storing after the step would shift the whole address.
std::vector<u8> address_of(u32 fixed_id)
{
    u32 s = id_seed(fixed_id);
    std::vector<u8> a(5);
    for (u8 i = 0; i < 4; i++) {
        a[i] = (u8)s;
        rand32_r(&s, i);
    }
    // Bytes 1 and 3 become the high bytes of two s16 options. Clearing their top bit keeps both
    // options non-negative, which the binding test checks.
    a[1] &= 0x7F;
    a[3] &= 0x7F;
    a[4] = 0xD2;
    return a;
}

// Tests set the model and the acknowledge mode, call begin(), then let the clock run and inspect
// the recorded frames. Frames are recorded as sent, so payloads must pass through whiten() before
// their bytes mean anything.
class Inav : public Nrf24Test {
protected:
    void begin()
    {
        Model.protocol = PROTOCOL_INAV;
        start(INAV_Cmds);
    }
    // Data frames, de-whitened.
    std::vector<std::vector<u8>> data_frames() const
    {
        // Channel 0x4C (76) carries only bind frames. The first hop channel is 16 to 23 and the
        // last lies 36 above it, so data never goes beyond 59 and the channel alone separates the
        // two kinds.
        std::vector<std::vector<u8>> out;
        for (const sim::Frame &f : frames())
            if (f.channel != 0x4C)
                out.push_back(whiten(f.payload));
        return out;
    }
    std::vector<u8> next_data()
    {
        // Counts the frames already there and waits for one more, so the result was sent after the
        // caller's latest change to Channels or Model.
        const size_t n = data_frames().size() + 1;
        EXPECT_TRUE(run_until([&] { return data_frames().size() >= n; }, 10 * PERIOD));
        return data_frames().back();
    }
    // A telemetry payload as the flight controller puts it into its acknowledgement.
    static std::vector<u8> ack(std::vector<u8> plain) { return whiten(std::move(plain)); }
};

TEST_F(Inav, WhiteningIsItsOwnInverse)
{
    // Zero bytes XORed with the sequence give the sequence itself, so this pins all 32 values
    // before the round trip below, which would pass with any XOR mask.
    std::vector<u8> zeros(32, 0);
    ACKPAY_Whiten(zeros);
    EXPECT_EQ(zeros, WHITE);
    std::vector<u8> v = {1, 2, 3, 0xFF, 0x80, 0x55};
    const std::vector<u8> orig = v;
    ACKPAY_Whiten(v);
    EXPECT_NE(v, orig);
    ACKPAY_Whiten(v);
    EXPECT_EQ(v, orig);
}

TEST_F(Inav, BindingDerivesTheAddressStoresItAndStopsAtTheFirstAcknowledgement)
{
    for (u32 fixed_id : {0u, 1u, 0xCAFEF00Du, 99999u}) {
        for (bool acked : {true, false}) {
            SCOPED_TRACE(testing::Message() << "fixed id " << fixed_id << (acked ? " acked" : " not acked"));
            sim::clear_frames(NRF24L01);
            // The acknowledge mode and the fixed id have to be in place before begin(): the
            // options are checked right after it, with no time advanced, so the address is derived
            // during the start.
            sim::set_ack(acked);
            Model.fixed_id = fixed_id;
            begin();
            const std::vector<u8> a = address_of(fixed_id);
            // The options hold the address as little-endian pairs. Bytes 0x34 and 0x12, for
            // instance, would be stored as 0x1234.
            EXPECT_EQ(Model.proto_opts[1], (s16)(a[0] | a[1] << 8));
            EXPECT_EQ(Model.proto_opts[2], (s16)(a[2] | a[3] << 8));
            EXPECT_GE(Model.proto_opts[1], 0);
            EXPECT_GE(Model.proto_opts[2], 0);
            EXPECT_NE(PROTOCOL_Binding(), 0u);
            // One bind frame if acknowledged or four if not, plus two data frames to show the
            // first hop: 3 or 6 in total.
            ASSERT_TRUE(frames_until(acked ? 3 : 6, 30 * PERIOD));
            const size_t binds = acked ? 1 : 4;
            // The bind frame carries the full derived address, though it is itself sent to the
            // fixed BIND_ADDR.
            std::vector<u8> bind = {0xAD, 0xC9, a[0], a[1], a[2], a[3], a[4], 4, 16, 16, 0, 0, 0, 0, 0, 0};
            for (size_t n = 0; n < binds; n++) {
                EXPECT_EQ(frames()[n].channel, 0x4C);
                EXPECT_EQ(frames()[n].address, BIND_ADDR);
                // In the nRF24L01+ setup register bit 5 selects the low rate and bit 3 the high
                // one, so the mask checks that the first is set and the second clear.
                EXPECT_EQ(frames()[n].power & 0x28, 0x20);  // 250 kbit/s
                EXPECT_EQ(whiten(frames()[n].payload), bind);
            }
            EXPECT_EQ(PROTOCOL_Binding(), 0u);
            // Data on the derived address, hopping c, c + 12, c + 24, c + 36 from the second one on.
            const u8 c = (u8)((a[0] & 7) | 0x10);
            const sim::Frame &d = frames()[binds];
            EXPECT_EQ(d.address, a);
            EXPECT_EQ(d.channel, c);
            EXPECT_EQ(frames()[binds + 1].channel, c + 12);
            // Ends this run before the next pass clears the frames and starts the protocol again.
            CLOCK_StopTimer();
        }
    }
}

TEST_F(Inav, HopChannelsFromTheAddressFirstByte)
{
    u32 id = 1;
    // Searches for an id whose address byte 0 ends in the bits 101, which gives the first channel
    // 0x10 | 5 = 21 whatever the seeding function returns. Eight data frames then cover two full
    // rounds, including the wrap from 57 to 21.
    while ((address_of(id)[0] & 7) != 5)
        id++;
    Model.fixed_id = id;
    begin();
    ASSERT_TRUE(frames_until(1 + 8));
    const u8 expect[] = {21, 33, 45, 57};
    for (size_t n = 0; n < 8; n++)
        EXPECT_EQ(frames()[1 + n].channel, expect[n % 4]) << "data frame " << n;
}

TEST_F(Inav, DataFramesPackSixteenChannels)
{
    begin();
    // Channels scale from -10000..10000 to 0..1000 with 500 as centre. 5000 becomes 750, sent as
    // 750 >> 2 = 187 with the remainder 2 in the top bits of byte 6. -12000 lies outside the range
    // and clamps to 0.
    const s32 values[12] = {10000, -10000, 0, 5000, 0, 1, 10000, -1, 2000, 1, 0, -12000};
    for (int i = 0; i < 12; i++)
        Channels[i] = values[i];
    Model.num_channels = 12;
    next_data();
    const std::vector<u8> p = next_data();
    // 1000, 0, 500, 750 | 500 (rate mid) | ... | 600, 500, 500, 0 (clamped)
    EXPECT_EQ(p, (std::vector<u8>{0, 0, 250, 0, 125, 187, 0x00 | 0 << 2 | 0 << 4 | 2 << 6, 1,
                                  0x01 | 0x02 | 0x10 | 0x08, 150, 125, 125, 0, 0x00 | 0 << 2 | 0 << 4 | 0 << 6,
                                  250, 125}));
    // Channel 5 selects the rate by its sign alone: one step either side of zero is enough to
    // leave the middle rate.
    const struct {
        s32 ch5;
        u8 rate;
    } rates[] = {{-1, 0}, {0, 1}, {1, 2}, {-10000, 0}, {10000, 2}};
    for (const auto &r : rates) {
        Channels[4] = r.ch5;
        EXPECT_EQ(next_data()[7], r.rate) << "channel 5 = " << r.ch5;
    }
    // Channels the model lacks are centred, not their last value.
    Model.num_channels = 4;
    // Channels still holds 10000 for channel 5 and 2000 for channel 9, which would give rate 2 and
    // byte 150. Rate 1 and byte 125 therefore show that the channel count decides, not the stale
    // values.
    const std::vector<u8> q = next_data();
    EXPECT_EQ(q[7], 1);
    EXPECT_EQ(q[8], 0);
    EXPECT_EQ(q[9], 125);
}

TEST_F(Inav, AcknowledgementTelemetryLandsInTheStore)
{
    begin();
    ASSERT_TRUE(frames_until(2));
    // Multi-byte fields are little-endian from byte 3 on, after the kind in byte 2. In the first
    // GPS case 0x000F4240 is 1000000 and is stored times 3.6 as 3600000, speed 7 becomes 7000,
    // altitude 100 becomes 1000, and the satellite count sits above the low two bits of the last
    // byte. The attitude case puts its heading of 360 into two values.
    const struct {
        std::vector<u8> plain;
        std::vector<std::pair<int, s32>> values;
    } cases[] = {
        {{0, 0, 'S', 0x34, 0x12, 0x10, 0x27, 0, 42},
         {{TELEM_DSM_FLOG_VOLT2, 0x1234}, {TELEM_DSM_AMPS1, 10000}, {TELEM_DSM_AIRSPEED, 42}}},
        {{0, 0, 'A', 0xFE, 0xFF, 0x10, 0x00, 0x68, 0x01},
         {{TELEM_DSM_FLOG_FADESL, -2}, {TELEM_DSM_FLOG_FADESR, 16}, {TELEM_GPS_HEADING, 360},
          {TELEM_DSM_FLOG_HOLDS, 360}}},
        {{0, 0, 'G', 0x40, 0x42, 0x0F, 0x00, 0xC0, 0xBD, 0xF0, 0xFF, 7, 0x64, 0, 0, 0, 9 << 2},
         {{TELEM_GPS_LAT, 3600000}, {TELEM_GPS_LONG, -3600000}, {TELEM_GPS_SPEED, 7000}, {TELEM_GPS_ALT, 1000},
          {TELEM_GPS_SATCOUNT, 9}}},
        // Longitudes near 180 degrees do not overflow on the way into the store.
        {{0, 0, 'G', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0x80, 0},
         {{TELEM_GPS_LONG, INT32_MAX}, {TELEM_GPS_ALT, INT32_MIN}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.plain[2]);
        // Without this, a flag left by an earlier case could satisfy the check, as both GPS cases
        // write longitude and altitude.
        clear_updated();
        sim::queue_rx(NRF24L01, ack(c.plain));
        run_until([] { return sim::rx_pending(NRF24L01) == 0; }, 3 * PERIOD);
        tp::advance_ms(2 * PERIOD);  // read with the acknowledgement, decoded at the next call
        for (const auto &[idx, v] : c.values) {
            EXPECT_EQ(_TELEMETRY_GetValue(&Telemetry, idx), v) << "value " << idx;
            EXPECT_TRUE(updated(idx)) << "value " << idx;
        }
    }
}

TEST_F(Inav, ShortOversizedAndGarbagePayloadsChangeNothing)
{
    begin();
    ASSERT_TRUE(frames_until(2));
    const std::vector<u8> good_s = {0, 0, 'S', 0x34, 0x12, 0x10, 0x27, 0, 42};
    const std::vector<u8> good_g = {0, 0, 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // A reported width of -1 leaves the width to the queued bytes; other values override it. The
    // case with width 33 carries a well-formed status payload, so only the width can be the reason
    // to refuse it. The garbage de-whitens to 0x5A ^ 0x0C = 0x56 in byte 2, which is none of the
    // kinds S, A or G.
    const struct {
        const char *what;
        std::vector<u8> air;
        int reported;
    } cases[] = {
        {"status one byte short", ack(std::vector<u8>(good_s.begin(), good_s.end() - 1)), -1},
        {"attitude cut", ack({0, 0, 'A', 1, 2, 3}), -1},
        {"GPS one byte short", ack(std::vector<u8>(good_g.begin(), good_g.end() - 1)), -1},
        {"two bytes", ack({0, 0}), -1},
        {"unknown kind", ack({0, 0, 'Z', 1, 2, 3, 4, 5, 6, 7, 8}), -1},
        {"width above 32", ack(good_s), 33},
        {"width 255", std::vector<u8>(40, 0xAA), 255},
        {"garbage", std::vector<u8>(32, 0x5A), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Marker values that none of the payloads would produce, so a partial decode shows up even
        // if no update flag is set.
        Telemetry.value[TELEM_DSM_FLOG_VOLT2] = -7;
        Telemetry.value[TELEM_DSM_AMPS1] = -7;
        Telemetry.gps.latitude = -7;
        Telemetry.gps.heading = 7;
        clear_updated();
        sim::queue_rx(NRF24L01, c.air, c.reported);
        tp::advance_ms(4 * PERIOD);
        // A refused payload must still be taken out of the receiver, or it would stand in front of
        // the next one.
        EXPECT_EQ(sim::rx_pending(NRF24L01), 0u);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], -7);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], -7);
        EXPECT_EQ(Telemetry.gps.latitude, -7);
        EXPECT_EQ(Telemetry.gps.heading, 7);
        for (int v : {(int)TELEM_DSM_FLOG_VOLT2, (int)TELEM_GPS_LAT, (int)TELEM_GPS_HEADING, (int)TELEM_DSM_AMPS1, (int)TELEM_DSM_FLOG_FADESL})
            EXPECT_FALSE(updated(v)) << v;
        // Only the link quality is refreshed, and the frames keep going.
        EXPECT_TRUE(updated(TELEM_DSM_FLOG_FRAMELOSS));
    }
    // A good payload after all the refused ones shows that reception has not got stuck.
    sim::queue_rx(NRF24L01, ack(good_s));
    tp::advance_ms(4 * PERIOD);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 0x1234);
}

TEST_F(Inav, LinkQualityStartsAt100AndStaysWithinRange)
{
    sim::set_ack(false);
    begin();
    // The first data call comes before any data frame: nothing lost yet, and no crash.
    ASSERT_TRUE(frames_until(4));
    // -1 is outside 0..100, so the 100 below must have been written by the first data call.
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = -1;
    clear_updated();
    tp::advance_ms(PERIOD);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 100);
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_FRAMELOSS));
    // One frame in four lost: 75 %.
    tp::advance_ms(3 * PERIOD);
    // The upper four bits of OBSERVE_TX count lost packets, so 0x10 means one lost. Four data
    // calls have each sent a frame by now, and the fifth reads the register: 1 of 4 lost gives 75.
    sim::set_reg(NRF24L01, NRF24L01_08_OBSERVE_TX, 0x10);
    tp::advance_ms(PERIOD);
    sim::set_reg(NRF24L01, NRF24L01_08_OBSERVE_TX, 0x00);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 75);
    // A count beyond the frames sent reads as 0 %, not negative.
    sim::set_reg(NRF24L01, NRF24L01_08_OBSERVE_TX, 0xF0);
    tp::advance_ms(4 * PERIOD);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);
}

TEST_F(Inav, RunsOnTheEchoBusAndAnswersTheFramework)
{
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    tp::clear_console();
    begin();
    tp::advance_ms(100 * PERIOD);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const std::string con = tp::console();
    EXPECT_EQ(count_lines(con, ", bind 1,"), 4);  // never acknowledged: four bind frames
    // 100 periods less the four bind frames leave room for some start-up time, hence a lower bound
    // rather than an exact count.
    EXPECT_GE(count_lines(con, ", bind 0,"), 90);
    EXPECT_GE(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);
    EXPECT_LE(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 100);
    EXPECT_EQ(INAV_Cmds(PROTOCMD_DEINIT), 1u);

    const struct {
        ProtoCmds cmd;
        s16 opt;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 0, 16}, {PROTOCMD_DEFAULT_NUMCHAN, 0, 16}, {PROTOCMD_CHECK_AUTOBIND, 0, 1},
        {PROTOCMD_TELEMETRYSTATE, 0, PROTO_TELEM_ON}, {PROTOCMD_TELEMETRYSTATE, 1, PROTO_TELEM_OFF},
        {PROTOCMD_TELEMETRYTYPE, 0, TELEM_DSM}, {PROTOCMD_CURRENT_ID, 0, 0},
    };
    // A non-zero fixed id shows that PROTOCMD_CURRENT_ID answers 0 regardless of it.
    Model.fixed_id = 55;
    for (const auto &c : cases) {
        Model.proto_opts[0] = c.opt;
        EXPECT_EQ((intptr_t)INAV_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    }
    // The positions of the names are part of the check. They follow the order of proto_opts:
    // telemetry in entry 0, then the two address halves in entries 1 and 2.
    const char **opts = (const char **)INAV_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Telemetry");
    EXPECT_STREQ(opts[4], "RxTx Addr1");
    EXPECT_STREQ(opts[9], "RxTx Addr2");
}

}  // namespace
