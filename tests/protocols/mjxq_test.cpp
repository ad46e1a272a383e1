// MJXq on the nRF24L01 simulator: per format the address, framing, bit rate, id and channel
// lists; the paired hopping; sign-and-magnitude sticks and trims; the flag bytes; pan and
// tilt in 16 of every 32 frames; and a ten-minute soak of every format.
#include "xn297_toys.h"

namespace {

// Simulated milliseconds between two calls of the module. One call sends at most one frame, so the
// tests count calls to know which frame they are at.
constexpr u32 PERIOD = 150;

// The values are stored in proto_opts[0] and follow the order of the choices under Format in the
// option list, so reordering them would start the wrong format.
enum { WLH08 = 0, X600, X800, H26D, H26WH, E010 };

const std::vector<u8> MJWWW = {'m', 'j', 'w', 'w', 'w'};
const std::vector<u8> MJSSS = {'m', 'j', 's', 's', 's'};

// Adds to the toy fixture what differs per format: where the payload is found, and how the hop
// position is recovered from the recorded channels.
class Mjxq : public ToyTest {
protected:
    void begin_format(int format) { begin(MJXq_Cmds, PROTOCOL_MJXQ, PERIOD, (s16)format); }
    // These two formats send their 16 bytes directly with the chip's own CRC. The others wrap them
    // in XN297 framing, which the simulator has to decode first.
    static bool plain(int format) { return format == H26D || format == H26WH; }
    // The 16 bytes the receiver takes from a frame of this format.
    static std::vector<u8> payload(const sim::Frame &f, int format) { return plain(format) ? f.payload : f.xn297_payload; }
    // Data payload with the channels as they are now.
    std::vector<u8> data(int format) { return payload(next_frame(), format); }
    // The hop step the module was at when these frames started (it is kept across starts):
    // frame i goes out on list[((step + i) & 7) >> 1]. -1 when no step fits.
    static int hop_step(const std::vector<sim::Frame> &fs, size_t first, const std::vector<u8> &list)
    {
        // Tries the eight positions of the two-frames-per-channel walk. Step 3, for example,
        // predicts list entries 1, 2, 2, 3, 3, 0, 0, 1. With four distinct channels and eight
        // frames only one step can fit; with fewer frames the check is weaker, and with none step
        // 0 fits at once.
        for (int step = 0; step < 8; step++) {
            bool fits = true;
            for (size_t i = 0; i < 8 && first + i < fs.size(); i++)
                fits = fits && fs[first + i].channel == list[(size_t)((step + (int)i) & 7) >> 1];
            if (fits)
                return step;
        }
        return -1;
    }
};

TEST_F(Mjxq, EachFormatHasItsAddressFramingRateIdAndChannelLists)
{
    // Set before begin_format(), so that the start derives the ids from it: 5 % 3 = 2 picks the
    // MJX entry and 5 & 7 = 5 the E010 entry.
    Model.fixed_id = 5;  // entry 2 of the MJX table, entry 5 of the E010 table
    const u32 s = toys::seed(5);
    const struct {
        int format;
        std::vector<u8> address;
        u8 rate_bits;  // RF_SETUP & 0x28
        std::vector<u8> bind, data, txid;
    } cases[] = {
        {WLH08, MJWWW, 0x00, {0x12, 0x22, 0x32, 0x42}, {0x12, 0x22, 0x32, 0x42},
         {(u8)((s >> 16) & 0xF8), (u8)(s >> 8), (u8)s}},
        {X600, MJSSS, 0x00, {0x0A, 0x35, 0x42, 0x3D}, {0x0A, 0x43, 0x36, 0x3F}, {0x48, 0x6A, 0x40}},
        {X800, MJSSS, 0x00, {0x0A, 0x35, 0x42, 0x3D}, {0x0A, 0x43, 0x36, 0x3F}, {0x48, 0x6A, 0x40}},
        {H26D, MJWWW, 0x00, {0x36, 0x3E, 0x46, 0x2E}, {0x32, 0x3E, 0x42, 0x4E}, {0x48, 0x6A, 0x40}},
        {H26WH, MJWWW, 0x00, {0x36, 0x3E, 0x46, 0x2E}, {0x47, 0x42, 0x37, 0x32}, {0xA4, 0x03, 0x00}},
        {E010, MJWWW, 0x20, {0x36, 0x3E, 0x46, 0x2E}, {0x33, 0x3B, 0x43, 0x4B}, {0x5D, 0x37, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        sim::clear_frames(NRF24L01);
        begin_format(c.format);
        // 500 + 21 * 150 = 3650 simulated milliseconds are left, which is reported as 4, rounded
        // up to whole thousands.
        EXPECT_EQ(PROTOCOL_Binding(), 4u);  // 500 + 21 calls of 150
        // The first of these 21 calls only tunes and sends nothing, which leaves 20 calls for 20
        // bind frames. The 22nd call, below, ends binding.
        run_to(21, PERIOD);
        ASSERT_EQ(frames().size(), 20u);
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        run(1, PERIOD);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        EXPECT_EQ(frames().size(), 20u);  // the call that ends binding sends nothing
        // Eight data frames are one full walk of the four channels, two frames on each, which is
        // as much as hop_step() compares.
        run(8, PERIOD);
        const std::vector<sim::Frame> fs = frames();
        ASSERT_EQ(fs.size(), 28u);
        const int step = hop_step(fs, 0, c.bind);
        EXPECT_GE(step, 0) << "bind frames do not hop the bind list in pairs";
        // Bind and data frames share one step that advances once per frame, so a change of list
        // does not reset it. If the bind frames began at step 3, the data frames begin at (3 + 20)
        // & 7 = 7, the second frame on the last entry.
        EXPECT_EQ(hop_step(fs, 20, c.data), (step + 20) & 7) << "data frames go on with the hop step";
        for (size_t i = 0; i < fs.size(); i++) {
            const sim::Frame &f = fs[i];
            SCOPED_TRACE(testing::Message() << "frame " << i);
            // The mask keeps both rate bits of the nRF24L01's RF_SETUP register: neither set means
            // 1 Mbit/s, and 0x20, used by E010 alone, means 250 kbit/s.
            EXPECT_EQ(f.power & 0x28, c.rate_bits);
            if (plain(c.format)) {
                EXPECT_FALSE(f.xn297);
                EXPECT_EQ(f.address, c.address);
                EXPECT_EQ(f.regs[NRF24L01_00_CONFIG] & 0x0C, 0x0C);  // the chip's 2-byte CRC
            } else {
                EXPECT_TRUE(f.xn297_crc_ok);
                EXPECT_TRUE(f.xn297_scrambled);
                EXPECT_EQ(f.xn297_address, c.address);
            }
            const std::vector<u8> p = payload(f, c.format);
            ASSERT_EQ(p.size(), 16u);
            EXPECT_EQ(toys::bytes(p, 7, 10), c.txid);
            // Compares two truth values, so it fails both when a bind frame lacks 0xC0 and when a
            // data frame has it.
            EXPECT_EQ(p[14] == 0xC0, i < 20);
            // The last byte is the sum of the 15 before it, modulo 256, in bind and data frames
            // alike.
            EXPECT_EQ(p[15], sum8(p, 15));
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Mjxq, WlH08IdComesFromTheShiftRegisterAndMapsFollowTheFixedId)
{
    // The ids reach all three MJX entries and four of the eight E010 entries. The largest id
    // separates the two rules: 0xFFFFFFFF & 7 is 7 and picks 0x86, while 0xFFFFFFFF % 3 is 0 and
    // picks 0xF8.
    for (u32 fixed_id : {0u, 1u, 2u, 0x12345678u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "fixed id " << fixed_id);
        Model.fixed_id = fixed_id;
        const u32 s = toys::seed(fixed_id);
        sim::clear_frames(NRF24L01);
        begin_format(WLH08);
        EXPECT_EQ(toys::bytes(next_frame().xn297_payload, 7, 10),
                  (std::vector<u8>{(u8)((s >> 16) & 0xF8), (u8)(s >> 8), (u8)s}));
        sim::clear_frames(NRF24L01);
        begin_format(E010);
        const u8 e010_first[8] = {0x4F, 0x90, 0x24, 0x7A, 0x61, 0x5D, 0xFD, 0x86};
        EXPECT_EQ(next_frame().xn297_payload[7], e010_first[fixed_id & 7]);
        sim::clear_frames(NRF24L01);
        begin_format(X600);
        const u8 mjx_first[3] = {0xF8, 0xC8, 0x48};
        EXPECT_EQ(next_frame().xn297_payload[7], mjx_first[fixed_id % 3]);
        CLOCK_StopTimer();
    }
}

TEST_F(Mjxq, SticksAreSignAndMagnitudeWithTrimsFromTheStick)
{
    begin_format(WLH08);
    // Binding has to be over first, because data() hands out whatever frame comes next.
    bind();
    // The magnitude is |value| * 127 / 10000, truncated, after limiting: 5000 gives 63 = 0x3F, -78
    // gives 0 and -79 gives 1. Byte 0 is 0x80 plus the magnitude, or 0x7F minus it for a negative
    // value. Bytes 1 and 3 set 0x80 for negative values, byte 2 for the others. Byte 5 is byte 0
    // halved, and byte 6 is 0x7F minus byte 5: 0xBF gives 0x5F and 0x20.
    const struct {
        s32 value;
        std::vector<u8> sticks;  // bytes 0 .. 3, then 5, 6
    } cases[] = {
        {0, {0x80, 0x00, 0x80, 0x00, 0x40, 0x3F}},
        {10000, {0xFF, 0x7F, 0xFF, 0x7F, 0x7F, 0x00}},
        {12000, {0xFF, 0x7F, 0xFF, 0x7F, 0x7F, 0x00}},
        {-10000, {0x00, 0xFF, 0x7F, 0xFF, 0x00, 0x7F}},
        {-50, {0x7F, 0x80, 0x00, 0x80, 0x3F, 0x40}},  // negative, magnitude 0
        {-78, {0x7F, 0x80, 0x00, 0x80, 0x3F, 0x40}},
        {-79, {0x7E, 0x81, 0x01, 0x81, 0x3F, 0x40}},
        {5000, {0xBF, 0x3F, 0xBF, 0x3F, 0x5F, 0x20}},
    };
    for (const auto &c : cases) {
        for (int ch = 0; ch < 4; ch++)
            Channels[ch] = c.value;
        const std::vector<u8> p = data(WLH08);
        EXPECT_EQ(toys::cat({toys::bytes(p, 0, 4), toys::bytes(p, 5, 7)}), c.sticks) << "value " << c.value;
        EXPECT_EQ(p[4], 0x40);
    }
    // Channel 9 centres both trims whatever the sticks.
    Channels[8] = 1;
    // The sticks still stand at 5000 from the last row, which gave trims of 0x5F and 0x20, so 0x40
    // in both bytes can only come from the switch. A value of 1 is enough to turn it on.
    const std::vector<u8> p = data(WLH08);
    EXPECT_EQ(p[5], 0x40);
    EXPECT_EQ(p[6], 0x40);
}

TEST_F(Mjxq, FlagBytesFollowTheFormat)
{
    // Switches react to the sign alone, which is why most rows use 1 or -1. Byte 14 rests at 0x04
    // in WLH08 and H26D, and bits are added to it: 0x24 in the H26D row is 0x04 plus 0x20 for a
    // negative channel 4. Byte 11 is non-zero in one row only, X600 with that channel negative.
    const struct {
        int format;
        std::vector<std::pair<int, s32>> switches;  // zero-based channel, value
        u8 b10, b11, b14;
    } cases[] = {
        {WLH08, {}, 0x00, 0, 0x04},
        {WLH08, {{9, 1}, {8, 1}}, 0x03, 0, 0x04},
        {WLH08, {{5, 1}, {6, 1}, {7, 1}, {4, -1}}, 0x00, 0, 0x3D},
        {E010, {{4, 1}, {9, 1}}, 0x02, 0, 0x04},
        {H26D, {{8, 1}, {4, -10000}}, 0x01, 0, 0x24},
        {H26WH, {{4, 1}, {5, 1}}, 0x40, 0, 0x03},
        {H26WH, {{4, -1}}, 0x40, 0, 0x00},  // never 0x20 or 0x04
        {H26WH, {{7, 1}, {9, 1}}, 0x42, 0, 0x10},
        {X600, {{4, -1}, {9, 1}}, 0x02, 1, 0x02},
        {X600, {{5, 1}, {10, 1}, {8, 1}, {6, 1}, {7, 1}}, 0x00, 0, 0x36},
        {X800, {{4, -1}, {10, 1}}, 0x13, 0, 0x02},
        {X800, {{5, 1}, {6, 1}, {7, 1}, {9, 1}}, 0x10, 0, 0x1E},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " case " << (&c - cases));
        sim::clear_frames(NRF24L01);
        // Clears the switches of the previous row, which would otherwise add their bits to this
        // one.
        for (auto &v : Channels)
            v = 0;
        begin_format(c.format);
        bind();
        for (const auto &s : c.switches)
            Channels[s.first] = s.second;
        const std::vector<u8> p = data(c.format);
        EXPECT_EQ(p[10], c.b10);
        EXPECT_EQ(p[11], c.b11);
        EXPECT_EQ(p[14], c.b14);
        EXPECT_EQ(p[12], 0);
        EXPECT_EQ(p[13], 0);
        CLOCK_StopTimer();
    }
}

TEST_F(Mjxq, BindFrameIsTheDataFrameWithItsOwnLastFlagByte)
{
    for (int format : {WLH08, H26WH, X800}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        sim::clear_frames(NRF24L01);
        // Sticks and switches are moved off centre before the start, so that the comparison of the
        // two frames covers more than resting values.
        Channels[0] = 3000;
        Channels[2] = -7000;
        Channels[5] = 1;
        Channels[9] = 1;
        begin_format(format);
        // Two calls: the tune, then the first bind frame, which is therefore the last one
        // recorded.
        run_to(2, PERIOD);
        std::vector<u8> bind_frame = payload(frames().back(), format);
        bind();
        std::vector<u8> data_frame = data(format);
        EXPECT_EQ(bind_frame[14], 0xC0);
        // This format sets 0x40 of byte 10 in data frames only. Both states are checked first,
        // then the bit is added to the bind copy so that the loop below can compare byte 10 like
        // the others.
        if (format == H26WH) {
            EXPECT_EQ(bind_frame[10] & 0x40, 0);  // the data-only bit
            EXPECT_EQ(data_frame[10] & 0x40, 0x40);
            bind_frame[10] |= 0x40;
        }
        // Stops at byte 13: byte 14 differs by design, and byte 15 is a sum that includes it.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
            EXPECT_EQ(bind_frame[(size_t)i], data_frame[(size_t)i]) << "byte " << i;
        CLOCK_StopTimer();
    }
}

TEST_F(Mjxq, PanAndTiltAreSentInSixteenOfEveryThirtyTwoFrames)
{
    begin_format(H26D);
    bind();
    Channels[10] = 6000;   // pan: 0x04
    Channels[11] = -6000;  // tilt: 0x20
    std::vector<u8> bits;
    // 96 frames are three rounds of 32. The mask 0x3C keeps the four pan and tilt bits and drops
    // the other flags of byte 10.
    for (int i = 0; i < 96; i++)
        bits.push_back(data(H26D)[10] & 0x3C);
    int on = 0;
    for (size_t i = 0; i < bits.size(); i++) {
        ASSERT_TRUE(bits[i] == 0 || bits[i] == 0x24) << i;
        on += bits[i] != 0;
        // Where in the round the first frame falls is not known, so each frame is compared with
        // the one 16 later: one must carry the bits and the other not. That gives 16 of any 32
        // frames in a row, hence 48 of 96.
        if (i + 16 < bits.size()) {
            EXPECT_NE(bits[i], bits[i + 16]) << "frame " << i;
        }
    }
    EXPECT_EQ(on, 48);
    // At +-5000 nothing is sent; the other way round gives the other bits.
    const struct {
        s32 pan, tilt;
        u8 bits;
    } cases[] = {{5000, -5000, 0x00}, {-5001, 5001, 0x18}, {10000, 0, 0x04}};
    for (const auto &c : cases) {
        Channels[10] = c.pan;
        Channels[11] = c.tilt;
        u8 seen = 0;
        // Collects the bits over a full round of 32 frames, since a single frame may fall in the
        // half that leaves them out. The limit itself does not count: 5000 sends nothing, while
        // -5001 for pan and 5001 for tilt send 0x08 and 0x10.
        for (int i = 0; i < 32; i++)
            seen |= data(H26D)[10] & 0x3C;
        EXPECT_EQ(seen, c.bits) << c.pan << " " << c.tilt;
    }
}

TEST_F(Mjxq, TracesEachFrameWithTheNextChannel)
{
    begin_format(WLH08);
    bind();
    // Cleared after binding, so that the trace begins with the line of the next frame.
    tp::clear_console();
    const sim::Frame f = next_frame();
    const std::vector<u8> list = {0x12, 0x22, 0x32, 0x42};
    // The channel of the frame after this one: the same, or the next of the list.
    std::string trace = tp::console();
    // find() returns the end when the channel is not on the list, which makes the index 4 and
    // fails the check below.
    const size_t at = std::find(list.begin(), list.end(), f.channel) - list.begin();
    ASSERT_LT(at, list.size());
    // Sent after the trace was copied: the trace of the first frame must already name the channel
    // on which this one goes out.
    const sim::Frame g = next_frame();
    char head[40];
    snprintf(head, sizeof(head), "next chan 0x%02x, bind 0, data %02x", g.channel, f.xn297_payload[0]);
    // rfind() with position 0 can only match at the very start, so the result is 0 exactly when
    // the trace begins with the expected text.
    EXPECT_EQ(trace.rfind(head, 0), 0u) << trace;
    // The expected head contains six spaces, and fifteen more separate the 16 payload bytes, so
    // the whole payload must be printed.
    EXPECT_EQ(count_lines(trace, " "), 6 + 15);
}

TEST_F(Mjxq, AnswersTheFrameworkAndTreatsAStoredFormatBeyondTheListAsX800)
{
    Model.fixed_id = 8;
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 12u);
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_CURRENT_ID), 8u);
    EXPECT_EQ((intptr_t)MJXq_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    const char *const *opts = (const char *const *)MJXq_Cmds(PROTOCMD_GETOPTIONS);
    const char *expect[] = {"Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010"};
    for (size_t i = 0; i < std::size(expect); i++)
        EXPECT_STREQ(opts[i], expect[i]);
    EXPECT_EQ(opts[7], nullptr);
    // Choices run from 0 to 5, so these are one past the end, negative and far beyond. The address
    // alone would also fit X600; bit 0x10 of byte 10 is what tells X800 apart.
    for (s16 stored : {(s16)6, (s16)-1, (s16)300}) {
        sim::clear_frames(NRF24L01);
        begin_format(stored);
        bind();
        const sim::Frame f = next_frame();
        EXPECT_EQ(f.xn297_address, MJSSS);
        EXPECT_EQ(f.xn297_payload[10] & 0x10, 0x10);
        CLOCK_StopTimer();
    }
}

TEST_F(Mjxq, TenMinutesOfEveryFormatWithRestartsStayValid)
{
    for (int format = WLH08; format <= E010; format++) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Gives each format its own id, from 0 for WLH08 to 0x50005 for E010.
        Model.fixed_id = 0x10001u * (u32)format;
        begin_format(format);
        for (const sim::Frame &f : soak((u8)format)) {
            const std::vector<u8> p = payload(f, format);
            ASSERT_EQ(p.size(), 16u);
            ASSERT_EQ(p[15], sum8(p, 15));
            // The two plain formats have no XN297 CRC to check, so for them the sum in byte 15 is
            // the test of the content.
            if (!plain(format)) {
                ASSERT_TRUE(f.xn297_crc_ok);
            }
        }
    }
}

TEST_F(Mjxq, RunsOnThePlainEchoBus)
{
    memset(&Transmitter, 0, sizeof(struct Transmitter));  // no module: every byte echoes
    for (int format = WLH08; format <= E010; format++) {
        tp::clear_console();
        Model.proto_opts[0] = (s16)format;
        MJXq_Cmds(PROTOCMD_INIT);
        tp::advance_ms(10000);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        // The 64 calls that fit are one tune, 20 bind frames, the end of binding and 42 data
        // frames: (10000 - 500) / 150 truncates to 63, plus the call at 500 itself, less 22.
        EXPECT_EQ(count_lines(tp::console(), ", bind 1,"), 20);
        // Calls at 500 + 150 k up to 9950: the tune, 20 bind frames, the end of binding, then data.
        EXPECT_EQ(count_lines(tp::console(), ", bind 0,"), (10000 - 500) / 150 + 1 - 22);
        EXPECT_EQ(MJXq_Cmds(PROTOCMD_DEINIT), 1u);
    }
}

}  // namespace
