// Bayang on the nRF24L01 simulator: chip set-up, bind and data frames byte by byte as the
// receiver decodes them, hopping, flags, telemetry (valid and hostile), power changes, and
// the whole state machine on the plain echo bus.
#include <array>
#include <cstdio>

#include "nrf_fixture.h"

namespace {

// Simulated time between two callbacks. The first one comes at 500, so callback n falls at 500 +
// (n - 1) * 450, for example callback 11 at 5000.
constexpr u32 PERIOD = 450;
// Callbacks are counted from 1 at start. Bind frames leave in callbacks 2, 6 and 10, and the data
// phase is counted from callback 12.
constexpr int BIND_DONE = 11;  // callback that ends binding
constexpr u8 TELEM_ON = 1;

// The identity a transmitter derives from its fixed id.
struct Identity {
    // Five bytes: the low byte of one generator state, then all four bytes of a later one. Bind
    // frames carry it, and data frames are sent to it.
    std::vector<u8> addr;  // rx_tx_addr
    std::vector<u8> txid;
    // Hop order as well as channel set: data frame n goes out on chans[n % 4], and bind frames
    // stay on the first entry, channel 0.
    std::vector<u8> chans;
};

// Recomputes the identity independently of the protocol code, so the tests can compare whole
// frames. The order of generator steps is part of the result: one extra or missing step changes
// every value taken after it.
Identity derive(u32 fixed_id)
{
    u32 s = ID_SEED_A;
    // The id is mixed in lowest byte first. Id 0 skips the mixing altogether, which is not the
    // same as mixing in four zero bytes, because each call advances the generator.
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    auto steps = [&s] {
        for (int i = 0; i < 4; i++)
            rand32_r(&s, 0);
    };
    steps();
    Identity id;
    // txid takes the upper three bytes and addr its first byte from the same state, so both must
    // be read before the generator moves on.
    id.txid = {(u8)(s >> 8), (u8)(s >> 16), (u8)(s >> 24)};
    id.addr = {(u8)s};
    steps();
    for (int i = 0; i < 4; i++)
        id.addr.push_back((u8)(s >> (8 * i)));
    steps();
    // Five random bits plus 16 give 16 to 47. The other two channels lie 32 and 64 higher, so the
    // highest possible is 47 + 64 = 111 and the u8 sums cannot wrap.
    const u8 x = (u8)((s & 0x1F) + 0x10);
    id.chans = {0, x, (u8)(x + 32), (u8)(x + 64)};
    return id;
}

class Bayang : public NrfProtocolTest {
protected:
    // The option has to be in the model before the start, because it selects the bind header and
    // the frame rate. The fixed id is left as it is, so a test sets it beforehand.
    void begin(u8 telemetry = 0)
    {
        Model.protocol = PROTOCOL_BAYANG;
        Model.proto_opts[0] = telemetry;
        start(Bayang_Cmds);
    }
    // Data frames sent after binding.
    std::vector<sim::Frame> data_frames() const
    {
        std::vector<sim::Frame> out;
        // Data frames start with 0xA5, bind frames with 0xA3 or 0xA4. The empty check comes first
        // because a frame without a decoded XN297 payload has no byte 0 to read.
        for (const sim::Frame &f : frames())
            if (!f.xn297_payload.empty() && f.xn297_payload[0] == 0xA5)
                out.push_back(f);
        return out;
    }
    // Binds, then runs until n data frames went out.
    std::vector<sim::Frame> fly(int n)
    {
        // n is the total in the frame log, not a number of further frames, so callers wanting one
        // more pass the current count plus 1. Binding takes 11 callbacks and a data frame at most
        // 5 more, so 10 * n + 20 leaves room, and a silent transmitter ends the loop with too few
        // frames instead of hanging it.
        for (int guard = 0; guard < 10 * n + 20 && (int)data_frames().size() < n; guard++)
            run(1, PERIOD);
        return data_frames();
    }
    // A telemetry frame as the model's XN297 would send it, on the data address.
    static std::vector<u8> telemetry_frame(std::array<u8, 15> p, bool fix_sum = true)
    {
        // The checksum is the 8-bit sum of bytes 0 to 13, stored in byte 14. With fix_sum false
        // byte 14 goes out as given, which is how a bad checksum is made. The array is a copy, so
        // the caller's frame stays unchanged.
        if (fix_sum) {
            u8 s = 0;
            for (int i = 0; i < 14; i++)
                s = (u8)(s + p[(size_t)i]);
            p[14] = s;
        }
        return sim::xn297_air_payload(std::vector<u8>(p.begin(), p.end()), 5, true);
    }
    // Runs callbacks until the next data frame has gone out.
    void until_sent()
    {
        // Returning right after a send puts the test at a known point of the cycle: with telemetry
        // on, the next four callbacks poll the receiver and the fifth sends again. The limit of 10
        // covers that cycle twice.
        const size_t before = data_frames().size();
        for (int guard = 0; guard < 10 && data_frames().size() == before; guard++)
            run(1, PERIOD);
    }
    // One bit per telemetry value, packed into 32-bit words: index 37 is bit 5 of word 1.
    static bool updated(int idx) { return (Telemetry.updated[idx / 32] >> (idx % 32)) & 1; }
};

// Runs only the initialisation, once per chip type, and compares registers, bank 1 writes and
// console output before any callback has run.
TEST_F(Bayang, ChipSetUpForXn297At1MbitWithBk2421Bank1)
{
    for (bool bk : {false, true}) {
        SCOPED_TRACE(bk ? "BK2421" : "nRF24L01");
        // Each pass needs a fresh chip and an empty console; otherwise bank 1 writes and detection
        // lines from the first pass would be counted in the second.
        sim::reset();
        sim::fit(NRF24L01);
        sim::set_bk2421(bk);
        tp::clear_console();
        Model.tx_power = TXPOWER_30mW;
        begin();
        const struct {
            u8 reg, value;
        } regs[] = {
            {NRF24L01_01_EN_AA, 0x00},    {NRF24L01_02_EN_RXADDR, 0x01}, {NRF24L01_03_SETUP_AW, 0x03},
            {NRF24L01_11_RX_PW_P0, 15},   {NRF24L01_04_SETUP_RETR, 0},   {NRF24L01_06_RF_SETUP, 0x05},  // 1M, -6 dBm
            {NRF24L01_1C_DYNPD, 0},       {NRF24L01_1D_FEATURE, 1},
            {NRF24L01_00_CONFIG, 0x02},   // transmitting, the chip's own CRC off
        };
        for (const auto &r : regs)
            EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
        EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR), (std::vector<u8>{0x55, 0x0F, 0x71, 0x0C, 0x00}));
        // Stays empty for the nRF24L01, so the comparison below also proves that bank 1 is left
        // alone on that chip.
        std::vector<std::pair<u8, std::vector<u8>>> expect;
        if (bk)
            for (const auto &w : NRF24L01_BANK1_SET_A)
                expect.emplace_back(w.reg, std::vector<u8>(w.data, w.data + w.len));
        EXPECT_EQ(sim::bank1_writes(), expect);
        const std::string con = tp::console();
        EXPECT_EQ(count_lines(con, "Trying to switch banks\n"), 1);
        EXPECT_EQ(count_lines(con, bk ? "BK2421 detected\n" : "nRF24L01 detected\n"), 1);
        EXPECT_TRUE(frames().empty());  // nothing leaves before the first callback
        // Stops the pending callback so it cannot run during the next pass.
        CLOCK_StopTimer();
    }
}

// Builds each expected bind payload from derive() and compares all 15 bytes: header, 5 address
// bytes, 4 channels, 3 txid bytes, 0x0A and the checksum.
TEST_F(Bayang, BindFramesCarryTheIdentityWithAValidCrcFromTheFirstOne)
{
    const struct {
        u32 fixed_id;
        u8 telemetry;
    } cases[] = {{0, 0}, {0x12345678, 0}, {1, TELEM_ON}, {0xFFFFFFFF, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "fixed id " << c.fixed_id);
        // The frame log outlives a restart, and the count of three below is meant for this case
        // alone.
        sim::clear_frames(NRF24L01);
        Model.fixed_id = c.fixed_id;
        begin(c.telemetry);
        run_to(BIND_DONE, PERIOD);
        const Identity id = derive(c.fixed_id);
        ASSERT_EQ(frames().size(), 3u);  // callbacks 2, 6 and 10
        for (size_t n = 0; n < 3; n++) {
            const sim::Frame &f = frames()[n];
            SCOPED_TRACE(testing::Message() << "bind frame " << n);
            EXPECT_TRUE(f.xn297);
            EXPECT_TRUE(f.xn297_crc_ok);
            EXPECT_TRUE(f.xn297_scrambled);
            EXPECT_EQ(f.payload.size(), 22u);  // 5 address bytes, 15 payload bytes, 2 CRC bytes
            EXPECT_EQ(f.channel, 0);
            EXPECT_EQ(f.xn297_address, std::vector<u8>(5, 0));
            // The header tells the receiver whether telemetry is wanted: 0xA3 with it, 0xA4
            // without.
            std::vector<u8> p = {(u8)(c.telemetry ? 0xA3 : 0xA4)};
            p.insert(p.end(), id.addr.begin(), id.addr.end());
            p.insert(p.end(), id.chans.begin(), id.chans.end());
            p.insert(p.end(), id.txid.begin(), id.txid.end());
            p.push_back(0x0A);
            // Here p holds exactly 14 bytes (1 + 5 + 4 + 3 + 1), so the sum covers everything
            // before the checksum itself.
            p.push_back(sum8(p, 14));
            EXPECT_EQ(f.xn297_payload, p);
        }
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        CLOCK_StopTimer();
    }
    // Different ids give different identities; the hop channels keep their shape.
    const Identity a = derive(0), b = derive(0x12345678);
    EXPECT_NE(a.addr, b.addr);
    for (const Identity &id : {a, b}) {
        EXPECT_GE(id.chans[1], 16);
        EXPECT_LE(id.chans[1], 47);
    }
}

// Nine frames go twice round the four channels and begin a third round, so the wrap from the last
// channel to the first is seen twice. The console output is checked against the same frames.
TEST_F(Bayang, DataFramesGoToTheBoundAddressAndHopAllFourChannels)
{
    Model.fixed_id = 0x00C0FFEE;
    begin();
    const Identity id = derive(Model.fixed_id);
    run_to(BIND_DONE, PERIOD);
    // Binding prints lines of its own; they must go, because the whole console text is compared at
    // the end.
    tp::clear_console();
    const std::vector<sim::Frame> data = fly(9);
    ASSERT_EQ(data.size(), 9u);
    std::string trace;
    for (size_t n = 0; n < data.size(); n++) {
        const sim::Frame &f = data[n];
        EXPECT_TRUE(f.xn297_crc_ok);
        EXPECT_EQ(f.xn297_address, id.addr);
        EXPECT_EQ(f.channel, id.chans[n % 4]) << "frame " << n;
        const std::vector<u8> &p = f.xn297_payload;
        ASSERT_EQ(p.size(), 15u);
        EXPECT_EQ(p[12], id.txid[2]);
        EXPECT_EQ(p[13], 0x0A);
        EXPECT_EQ(p[14], sum8(p, 14));
        char line[80];
        // The printed channel is the one for the following frame: frame 0 goes out on chans[0] but
        // its line shows chans[1]. The a5 is already in this prefix, so the byte loop below starts
        // at 1.
        snprintf(line, sizeof(line), "next chan 0x%02x, bind 0, data a5", id.chans[(n + 1) % 4]);
        trace += line;
        for (size_t i = 1; i < 15; i++) {
            snprintf(line, sizeof(line), " %02x", p[i]);
            trace += line;
        }
        trace += "\n";
    }
    EXPECT_EQ(tp::console(), trace);
}

// Each stick takes two bytes: the low two bits of the first and all of the second form the ten-bit
// value. Centre gives 0x82 0x00, or 512, for aileron and rudder and 0x7D 0xFF, or 511, for
// elevator and throttle.
TEST_F(Bayang, SticksAreScaledToTenBitsWithTheirTrimFields)
{
    begin();
    fly(1);
    const struct {
        s32 value;
        // Aileron and rudder run backwards: -10000 gives 1023 and 10000 gives 0. The upper six
        // bits of the first byte follow the stick's top six bits, except for throttle, where they
        // stay at 0x7C.
        std::vector<u8> sticks;  // bytes 4 .. 11: aileron, elevator, throttle, rudder
    } cases[] = {
        {-10000, {0xFF, 0xFF, 0x00, 0x00, 0x7C, 0x00, 0xFF, 0xFF}},
        {0, {0x82, 0x00, 0x7D, 0xFF, 0x7D, 0xFF, 0x82, 0x00}},
        {10000, {0x00, 0x00, 0xFF, 0xFF, 0x7F, 0xFF, 0x00, 0x00}},
        {12000, {0x00, 0x00, 0xFF, 0xFF, 0x7F, 0xFF, 0x00, 0x00}},  // clamped before scaling
        {-32000, {0xFF, 0xFF, 0x00, 0x00, 0x7C, 0x00, 0xFF, 0xFF}},
    };
    for (const auto &c : cases) {
        for (int ch = 0; ch < 4; ch++)
            Channels[ch] = c.value;
        const size_t before = data_frames().size();
        const std::vector<sim::Frame> data = fly((int)before + 1);
        // Without a new frame, back() would be the previous case's frame and the comparison would
        // say nothing about this value.
        ASSERT_EQ(data.size(), before + 1);
        const std::vector<u8> &p = data.back().xn297_payload;
        EXPECT_EQ(std::vector<u8>(p.begin() + 4, p.begin() + 12), c.sticks) << "value " << c.value;
        EXPECT_EQ(p[14], sum8(p, 14));
    }
    // A model with fewer channels still sends the sticks it has mixed.
    Model.num_channels = 2;
    const size_t before = data_frames().size();
    const std::vector<sim::Frame> data = fly((int)before + 1);
    ASSERT_EQ(data.size(), before + 1);
    const std::vector<u8> &p = data.back().xn297_payload;
    // The channels still hold -32000 from the last case, so throttle and rudder must show that
    // case's bytes although only two channels are configured.
    EXPECT_EQ(std::vector<u8>(p.begin() + 8, p.begin() + 12), (std::vector<u8>{0x7C, 0x00, 0xFF, 0xFF}));
}

// Sets one switch at a time and checks both flag bytes, so a switch that also touched a
// neighbouring bit would fail. Any value above zero counts as on, even 1.
TEST_F(Bayang, SwitchesSetTheFlagBytes)
{
    const struct {
        int ch;  // zero-based
        s32 value;
        u8 num_channels;
        u8 byte2, byte3;
    } cases[] = {
        {4, 1, 11, 0x00, 0x80},  {5, 10000, 11, 0x08, 0x00}, {6, 500, 11, 0x20, 0x00},
        {7, 1, 11, 0x10, 0x00},  {8, 1, 11, 0x02, 0x00},     {9, 1, 11, 0x01, 0x00},
        {5, 0, 11, 0x00, 0x00},  {4, -10000, 11, 0x00, 0x00},  // centred or low is off
        // The frame carries every switch whatever the model's channel count says.
        {9, 1, 9, 0x01, 0x00},   {4, 1, 4, 0x00, 0x80},  {5, 1, 0, 0x08, 0x00},
        {9, 1, 200, 0x01, 0x00},
        {10, 1, 11, 0x00, 0x00},                                  // channel 11 sets nothing
    };
    begin();
    fly(1);
    for (const auto &c : cases) {
        // Clears the switches left on by the previous case, from the fifth channel up; the sticks
        // do not affect these bytes.
        for (int ch = 4; ch < OUTPUT_CHANNEL_COUNT; ch++)
            Channels[ch] = 0;
        Channels[c.ch] = c.value;
        Model.num_channels = c.num_channels;
        const size_t before = data_frames().size();
        const std::vector<sim::Frame> data = fly((int)before + 1);
        ASSERT_EQ(data.size(), before + 1);
        const std::vector<u8> &p = data.back().xn297_payload;
        EXPECT_EQ(p[1], 0xFA);
        EXPECT_EQ(p[2], c.byte2) << "channel " << c.ch + 1 << " = " << c.value;
        EXPECT_EQ(p[3], c.byte3) << "channel " << c.ch + 1 << " = " << c.value;
    }
}

// Without telemetry every second callback sends, with it every fifth. As 100 is a multiple of
// both, the counts are exact wherever in the cycle the counting starts.
TEST_F(Bayang, FrameRateDependsOnTelemetry)
{
    const struct {
        u8 telemetry;
        int frames_per_100;  // data frames in 100 callbacks
    } cases[] = {{0, 50}, {TELEM_ON, 20}};
    for (const auto &c : cases) {
        sim::clear_frames(NRF24L01);
        begin(c.telemetry);
        run_to(BIND_DONE + 2, PERIOD);
        const size_t before = data_frames().size();
        run(100, PERIOD);
        EXPECT_EQ((int)(data_frames().size() - before), c.frames_per_100) << "telemetry " << (int)c.telemetry;
        // With telemetry the chip listens between frames.
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), c.telemetry ? 0x03 : 0x02);
        CLOCK_StopTimer();
    }
}

// Queues valid frames right after a data frame and runs one full cycle of five callbacks, which
// contains the four polls that can pick the frame up.
TEST_F(Bayang, TelemetryIsDecodedIntoTheStore)
{
    begin(TELEM_ON);
    // 888 is the value present before any telemetry has arrived; other tests use it as the sign
    // that nothing was decoded.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 888);
    fly(1);
    const struct {
        // Bytes 3 and 4 hold the first voltage in eleven bits: 0x0D keeps its low three bits, 5,
        // and with 0x34 gives 0x534. Bytes 5 and 6 do the same for the second. Byte 7 is doubled,
        // 50 to 100. Bit 3 of byte 3 gives 100 when set and 0 when clear, as in 0xF5.
        std::array<u8, 15> frame;
        s32 volt1, volt2, holds, fadesl;
    } cases[] = {
        {{0x85, 0, 0, 0x0D, 0x34, 0x02, 0x10, 50}, 0x534, 0x210, 100, 100},
        {{0x85, 9, 9, 0xF5, 0xFF, 0xFF, 0xFF, 0xFF}, 0x5FF, 0x7FF, 510, 0},  // upper bits ignored
        {{0x85, 0, 0, 0x08, 0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 100},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so a bit found set afterwards must come from this frame.
        memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
        sim::queue_rx(NRF24L01, telemetry_frame(c.frame));
        run(5, PERIOD);
        EXPECT_EQ(sim::rx_pending(NRF24L01), 0u);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], c.volt1);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], c.volt2);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], c.holds);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], c.fadesl);
        for (int v : {TELEM_DSM_FLOG_VOLT1, TELEM_DSM_FLOG_VOLT2, TELEM_DSM_FLOG_HOLDS, TELEM_DSM_FLOG_FADESL})
            EXPECT_TRUE(updated(v)) << v;
    }
}

// Every bad frame has to be taken out of the receiver, leave the store and its update bits alone,
// and not disturb the next transmission. All cases run in one session, so damage from one would
// show in the later ones.
TEST_F(Bayang, HostileTelemetryChangesNothing)
{
    begin(TELEM_ON);
    fly(1);
    std::array<u8, 15> good = {0x85, 0, 0, 0x0D, 0x34, 0x02, 0x10, 50};
    std::array<u8, 15> wrong_head = good;
    // The checksum is recomputed over the changed byte, so the first byte is the only reason to
    // reject this frame.
    wrong_head[0] = 0x84;
    std::array<u8, 15> wrong_sum = good;
    // The correct sum is 0x85 + 0x0D + 0x34 + 0x02 + 0x10 + 50 = 266, or 0x0A in eight bits, so 0
    // is wrong. It needs fix_sum false below, or the helper would repair it.
    wrong_sum[14] = 0x00;
    const std::vector<u8> whole = telemetry_frame(good);
    const struct {
        const char *what;
        std::vector<u8> air;
        // Width passed along with the data; 200 and 255 are more than the 32 bytes an nRF24L01
        // payload can have.
        int reported_len;
    } cases[] = {
        {"wrong first byte", telemetry_frame(wrong_head), -1},
        {"wrong checksum", telemetry_frame(wrong_sum, false), -1},
        {"short frame", std::vector<u8>(whole.begin(), whole.begin() + 5), -1},
        {"empty frame", {}, -1},
        {"long garbage", std::vector<u8>(40, 0xFF), 255},
        {"all 0x85", std::vector<u8>(32, 0x85), -1},
        {"huge width", telemetry_frame(wrong_sum, false), 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
        sim::queue_rx(NRF24L01, c.air, c.reported_len);
        const size_t before = data_frames().size();
        run(5, PERIOD);
        // A rejected frame must still be consumed, or it would stay in front of later ones.
        EXPECT_EQ(sim::rx_pending(NRF24L01), 0u);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 0);
        for (int w = 0; w < TELEM_UPDATE_SIZE; w++)
            EXPECT_EQ(Telemetry.updated[w], 0u);
        // The receive buffer doubles as the frame: the next frame is whole again.
        const std::vector<sim::Frame> data = data_frames();
        // Exactly one new frame in five callbacks: bad input neither delays nor adds a
        // transmission.
        ASSERT_EQ(data.size(), before + 1);
        EXPECT_EQ(data.back().xn297_payload[0], 0xA5);
        EXPECT_EQ(data.back().xn297_payload[14], sum8(data.back().xn297_payload, 14));
    }
    // The decoder is not left stuck: a good frame still gets through.
    sim::queue_rx(NRF24L01, telemetry_frame(good));
    run(5, PERIOD);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 0x534);
}

// The number of frames received is stored at the end of each window, but the update bit is set
// only when it is lower than in the window before.
TEST_F(Bayang, FrameLossIsFlaggedOnlyWhenTheCountFalls)
{
    begin(TELEM_ON);
    run_to(BIND_DONE, PERIOD);
    // Windows close at every 1001st callback of the data phase.
    const int window = 1001;
    const int received[] = {3, 1, 1, 2};
    // Counts of 3, 1, 1, 2: only the step from 3 to 1 is a fall. The first window has nothing to
    // compare with, and equal or rising counts are not flagged.
    const bool flagged[] = {false, true, false, false};
    int end = BIND_DONE;
    for (size_t w = 0; w < std::size(received); w++) {
        SCOPED_TRACE(testing::Message() << "window " << w);
        for (int i = 0; i < received[w]; i++) {
            // Queued straight after a send, the answer is read by the very next callback, so each
            // one is counted once and well inside its window.
            until_sent();
            sim::queue_rx(NRF24L01, telemetry_frame({0x85, 0, 0, 1, 2, 3, 4, 5}));
            run(1, PERIOD);
        }
        end += window;
        // Stops one callback short of the window's end, the first at 11 + 1001 - 1 = 1011, so that
        // clearing the bits and running one callback isolates what the closing itself writes.
        run_to(end - 1, PERIOD);
        memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
        // No count can be -1, so the value is proven to be written again even when it equals the
        // last one, as in the third window.
        Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = -1;
        run(1, PERIOD);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], received[w]);
        EXPECT_EQ(updated(TELEM_DSM_FLOG_FRAMELOSS), flagged[w]);
    }
}

// The nRF24L01 holds at most three received payloads. Four unread answers would fill it and keep
// later ones out unless each transmission discards what is waiting.
TEST_F(Bayang, AnswersMissedBeforeAFrameDoNotBlockLaterTelemetry)
{
    begin(TELEM_ON);
    fly(1);
    // Each answer arrives just after the last poll, right before the next frame.
    for (int i = 0; i < 4; i++) {
        until_sent();
        run(4, PERIOD);  // the four polls
        sim::queue_rx(NRF24L01, telemetry_frame({0x85, 0, 0, 0, 0x11}));
        run(1, PERIOD);
    }
    // Had a stale answer survived the next transmission, a later poll would have stored 0x11 here.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
    until_sent();
    sim::queue_rx(NRF24L01, telemetry_frame({0x85, 0, 0, 0, 0x22}));
    run(1, PERIOD);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 0x22);
}

// Changes the power in mid-flight and checks the register after each callback, to show that it is
// rewritten only together with a frame.
TEST_F(Bayang, PowerChangeReachesTheChipAtTheNextFrame)
{
    begin();
    std::vector<sim::Frame> data = fly(2);
    EXPECT_EQ(data.back().power & 0x06, 0x06);
    Model.tx_power = TXPOWER_1mW;
    // Callbacks that send nothing leave the power alone.
    const size_t before = data.size();
    while (true) {
        run(1, PERIOD);
        // Leaves before the check below, because the callback that sends has already applied the
        // new power; only the silent ones must still show the old bits.
        if (data_frames().size() > before)
            break;
        EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x06, 0x06);
    }
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_06_RF_SETUP) & 0x06, 0x00);
    data = fly((int)before + 2);
    EXPECT_EQ(data.back().power & 0x06, 0x00);
    EXPECT_EQ(data.back().power & 0x28, 0x00);  // still 1 Mbit/s
}

TEST_F(Bayang, AnswersTheFrameworkAndStopsOnDeinit)
{
    Model.fixed_id = 4242;
    const struct {
        ProtoCmds cmd;
        s16 opt;
        // Wide enough for a pointer, since the command function returns numbers and pointers
        // through the same type.
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 0, 11},        {PROTOCMD_DEFAULT_NUMCHAN, 0, 11},
        {PROTOCMD_CHECK_AUTOBIND, 0, 1},  {PROTOCMD_CURRENT_ID, 0, 4242},
        {PROTOCMD_TELEMETRYSTATE, 0, PROTO_TELEM_OFF}, {PROTOCMD_TELEMETRYSTATE, 1, PROTO_TELEM_ON},
        {PROTOCMD_TELEMETRYSTATE, 9, PROTO_TELEM_OFF}, {PROTOCMD_TELEMETRYTYPE, 1, TELEM_DSM},
        {PROTOCMD_SETOPTIONS, 1, 0},
    };
    for (const auto &c : cases) {
        Model.proto_opts[0] = c.opt;
        EXPECT_EQ((intptr_t)Bayang_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd << " option " << c.opt;
    }
    Model.proto_opts[0] = 5;
    const char **opts = (const char **)Bayang_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Telemetry");
    EXPECT_STREQ(opts[1], "Off");
    EXPECT_STREQ(opts[2], "On");
    // The first null ends the values of this option, the second the list of options.
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);
    // Asking for the options has a side effect: the out-of-range 5 is reset to 0. The state query
    // above merely reports 9 as off.
    EXPECT_EQ(Model.proto_opts[0], 0);  // repaired into the list

    begin();
    fly(2);
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_DEINIT), 1u);
    // The power-up bit, 0x02, is clear, so the chip is switched off.
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x08);
    // Counted after the stop, so a timer still running would add frames during the wait that
    // follows.
    const size_t sent = frames().size();
    tp::advance_ms(5000);
    EXPECT_EQ(frames().size(), sent);
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_RESET), 1u);
    // A bind request restarts with binding.
    start(Bayang_Cmds, PROTOCMD_BIND);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    run_to(BIND_DONE, PERIOD);
    // The log was not cleared, so the total grows by the three bind frames and no data frame has
    // left by callback 11.
    EXPECT_EQ(frames().size(), sent + 3);
}

// With no chip to record frames, the console lines are the only trace of progress, so the state
// machine is followed by counting them.
TEST_F(Bayang, RunsItsWholeStateMachineOnThePlainEchoBus)
{
    for (u8 telemetry : {(u8)0, TELEM_ON}) {
        SCOPED_TRACE(testing::Message() << "telemetry " << (int)telemetry);
        // The struct keyword is needed because the variable of the same name hides the type.
        memset(&Transmitter, 0, sizeof(struct Transmitter));  // no module: every byte echoes
        tp::clear_console();
        begin(telemetry);
        tp::advance_ms(10000);  // callbacks at 500, 950, ... 9950: 22 of them
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        EXPECT_TRUE(frames().empty());
        const std::string con = tp::console();
        EXPECT_EQ(count_lines(con, "Trying to switch banks\n"), 1);
        EXPECT_EQ(count_lines(con, "BK2421 detected\n"), 1);  // every read gives 0xFF
        EXPECT_EQ(count_lines(con, ", bind 1,"), 3);
        // Data callbacks 12 .. 22: every second one sends, or every fifth with telemetry.
        EXPECT_EQ(count_lines(con, ", bind 0,"), telemetry ? 2 : 5);
        // Two detection lines, three bind lines and the data lines, 10 in all without telemetry
        // and 7 with it; a message of any other kind would break the total.
        EXPECT_EQ(count_lines(con, "\n"), 2 + 3 + (telemetry ? 2 : 5));
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], telemetry ? 888 : 0);
        EXPECT_EQ(Bayang_Cmds(PROTOCMD_DEINIT), 1u);
    }
}

}  // namespace
