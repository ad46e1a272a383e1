// MT99XX on the nRF24L01 simulator: ids from the CRC of the fixed id, the offsets, bind and
// data frames of the four formats as the receiver decodes them (scrambled or not), the hop
// list with and without the offset, the sequence bytes, and a ten-minute soak per format.
#include "xn297_toys.h"

namespace {

// The order matches the choices under Format in the option list, since the value is stored as the
// option.
enum { MT9916 = 0, H7, YZ, LS114 };

// The hop list before any offset. The even entries climb from 2 to 72 in tens and the odd ones
// fall from 72 to 2, so each channel appears twice. YZ walks only the even entries.
constexpr u8 data_freq[16] = {2, 72, 12, 62, 22, 52, 32, 42, 42, 32, 52, 22, 62, 12, 72, 2};

// What a receiver needs to follow the transmitter, as the tests expect it; both offsets are worked
// out from the id bytes.
struct Id {
    u8 txid[2];
    u8 checksum_offset;
    u8 channel_offset;
};

// Recomputes the ids and offsets a start should use. With CRC bits 0x1234, MT9916 gets id bytes
// 0x12 and 0x34, checksum offset 0x46 and channel offset (4 + 6) & 7 = 2. It holds only for a
// non-zero fixed id, as for 0 the module takes the CRC of the stored records instead.
Id derive(u32 fixed_id, int format)
{
    const u32 c = Crc(&fixed_id, 4);
    Id id;
    id.txid[0] = format == YZ ? 0x53 : (u8)(c >> 8);
    id.txid[1] = format == YZ ? 0x00 : (u8)c;
    // LS114 adds 0xCC, the byte that stands before the id in its address. The cast keeps the sum
    // modulo 256, and the next line adds the two halves of that wrapped value.
    id.checksum_offset = (u8)((format == LS114 ? 0xCC : 0) + id.txid[0] + id.txid[1]);
    id.channel_offset = (u8)(((id.checksum_offset >> 4) + (id.checksum_offset & 0x0F)) & 7);
    return id;
}

// A fixed id whose CRC has the given low 16 bits.
u32 id_with_crc_low16(u16 low)
{
    // Tries ids in turn. Starting at 1 keeps 0 free to mean that none was found, which the caller
    // checks; 0 would also select the CRC of the stored records.
    for (u32 id = 1; id < 0x1000000; id++)
        if ((Crc(&id, 4) & 0xFFFF) == low)
            return id;
    return 0;
}

class Mt99xx : public ToyTest {
protected:
    // YZ is called every 3125 simulated milliseconds, the others every 2625. The fixture needs the
    // right value to know how many calls a stretch of time holds.
    void begin_format(int format) { begin(MT99XX_Cmds, PROTOCOL_MT99XX, format == YZ ? 3125 : 2625, (s16)format); }
    std::vector<u8> data() { return data_payload(); }
    // Index into data_freq of the first of these frames, given each goes `step` further on
    // (wrapping above 15), -1 when none fits.
    static int hop_start(const std::vector<sim::Frame> &fs, int step, u8 offset)
    {
        // Tries each start index and follows the walk from there. Passing 15 restarts at 0, which
        // is not the same as a modulo: with step 2, index 15 leads to 0 and not to 1, so a walk
        // begun on an odd entry ends up on the even ones.
        for (int r = 0; r < 16; r++) {
            bool fits = true;
            int at = r;
            for (const sim::Frame &f : fs) {
                fits = fits && f.channel == (u8)(data_freq[at] + offset);
                at += step;
                if (at > 15)
                    at = 0;
            }
            if (fits)
                return r;
        }
        return -1;
    }
};

TEST_F(Mt99xx, BindsAtTheFixedAddressThenFliesAtTheIdAddressWithTheOffset)
{
    const struct {
        int format;
        u32 fixed_id;
        u8 head[4];
        bool scrambled;
        u8 rate_bits;
        u32 bind_ms;
    } cases[] = {
        {MT9916, 1, {0x20, 0x14, 0x03, 0x25}, true, 0x00, 56},
        {H7, 0xABCDEF, {0x20, 0x14, 0x03, 0x25}, true, 0x00, 56},
        {YZ, 77, {0x20, 0x15, 0x05, 0x06}, false, 0x20, 67},
        {LS114, 4242, {0x20, 0x14, 0x05, 0x11}, true, 0x00, 56},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = c.fixed_id;
        begin_format(c.format);
        // The tune's call, 20 bind frames and the call that ends binding.
        EXPECT_EQ(PROTOCOL_Binding(), c.bind_ms);
        const Id id = derive(c.fixed_id, c.format);
        // The tune's call and 20 bind frames; one more call then ends binding.
        run_to(21, period_);
        ASSERT_EQ(frames().size(), 20u);
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        run(1, period_);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        // A copy, because the recording is cleared before the data frames are checked.
        const std::vector<sim::Frame> bind_frames = frames();
        std::vector<u8> expect = {c.head[0], c.head[1], c.head[2], c.head[3]};
        // LS114 puts 0xCC in front of the two id bytes, the other formats put 0x00 behind them.
        // These three bytes return below as the start of the data address, so the bind frame tells
        // the receiver where to listen.
        if (c.format == LS114)
            expect = toys::cat({expect, {0xCC, id.txid[0], id.txid[1]}});
        else
            expect = toys::cat({expect, {id.txid[0], id.txid[1], 0x00}});
        expect = toys::cat({expect, {id.checksum_offset, 0xAA}});
        for (const sim::Frame &f : bind_frames) {
            EXPECT_TRUE(f.xn297_crc_ok);
            EXPECT_EQ(f.xn297_scrambled, c.scrambled);
            EXPECT_EQ(f.power & 0x28, c.rate_bits);
            EXPECT_EQ(f.xn297_address, std::vector<u8>(5, 0xCC));
            EXPECT_EQ(f.xn297_payload, expect);
            if (c.format == LS114) {
                EXPECT_EQ(f.channel, 45);
            }
        }
        // YZ moves on two entries per frame, which keeps it on the even half of the list; its 20
        // bind frames go round those eight channels two and a half times.
        const int step = c.format == YZ ? 2 : 1;
        if (c.format != LS114) {
            EXPECT_GE(hop_start(bind_frames, step, 0), 0) << "bind frames hop the list without the offset";
        }
        sim::clear_frames(NRF24L01);
        // Sixteen frames are one full walk of the list, or two walks of the even entries for YZ,
        // so a wrap is covered wherever the walk begins.
        run(16, period_);
        const std::vector<u8> addr = c.format == LS114 ? std::vector<u8>{0xCC, id.txid[0], id.txid[1], 0xCC, 0xCC}
                                                       : std::vector<u8>{id.txid[0], id.txid[1], 0x00, 0xCC, 0xCC};
        for (const sim::Frame &f : frames()) {
            EXPECT_TRUE(f.xn297_crc_ok);
            EXPECT_EQ(f.xn297_scrambled, c.scrambled);
            EXPECT_EQ(f.xn297_address, addr);
            if (c.format == LS114) {
                EXPECT_EQ(f.channel, 45);
            }
        }
        if (c.format != LS114) {
            // Binding used the bare list; here the same walk must fit with the channel offset
            // added to each entry.
            EXPECT_GE(hop_start(frames(), step, id.channel_offset), 0) << "data frames hop the list plus the offset";
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Mt99xx, IdsOffsetsAndTheirEdges)
{
    // YZ i6S always has 53 00: checksum offset 0x53, channel offset (5 + 3) & 7 = 0.
    for (u32 fixed_id : {1u, 99u, 0xFFFFFFFFu}) {
        const Id id = derive(fixed_id, YZ);
        EXPECT_EQ(id.checksum_offset, 0x53);
        EXPECT_EQ(id.channel_offset, 0);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = fixed_id;
        begin_format(YZ);
        // The tune and the first bind frame, whose bytes 4 to 7 hold the two id bytes, a zero and
        // the checksum offset.
        run_to(2, 3125);
        EXPECT_EQ(toys::bytes(frames().back().xn297_payload, 4, 8), (std::vector<u8>{0x53, 0x00, 0x00, 0x53}));
        CLOCK_StopTimer();
    }
    // An LS114 with id 00 00 has checksum offset 0xCC, channel offset 0, and stays on 45.
    const u32 zero = id_with_crc_low16(0x0000);
    // A result of 0 would mean that the search failed, and the checks below would run with the id
    // of the stored records.
    ASSERT_NE(zero, 0u);
    Model.fixed_id = zero;
    sim::clear_frames(NRF24L01);
    begin_format(LS114);
    bind();
    const sim::Frame f = next_frame();
    EXPECT_EQ(f.xn297_address, (std::vector<u8>{0xCC, 0x00, 0x00, 0xCC, 0xCC}));
    EXPECT_EQ(f.channel, 45);
    // The checksum offset is 0xCC + 0 + 0 here, and the cast wraps the total to one byte as in the
    // frame.
    EXPECT_EQ(f.xn297_payload[8], (u8)(sum8(f.xn297_payload, 8) + 0xCC));
    CLOCK_StopTimer();
    // Without a fixed id the CRC of the stored records is used: a change of either changes it.
    Model.fixed_id = 0;
    begin_format(MT9916);
    run_to(2, 2625);
    const std::vector<u8> a = frames().back().xn297_payload;
    CLOCK_StopTimer();
    // Changes a single field of the transmitter record between two starts that are otherwise
    // alike, so the differing ids show that this record takes part.
    Transmitter.volume = 7;
    begin_format(MT9916);
    run_to(2, 2625);
    const std::vector<u8> b = frames().back().xn297_payload;
    EXPECT_NE(toys::bytes(a, 4, 6), toys::bytes(b, 4, 6));
    // Computed here because both records must hold the same bytes as at the second start; changing
    // a field in between would give another CRC. The u32 sum may wrap, and the id uses only its
    // low 16 bits, high byte first.
    const u32 rec = Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter));
    EXPECT_EQ(toys::bytes(b, 4, 6), (std::vector<u8>{(u8)(rec >> 8), (u8)rec}));
}

TEST_F(Mt99xx, SticksAndFlagsOfTheMt9916H7AndLs114Frames)
{
    // Sticks run from 0 to 225. Bytes 0 and 2 follow channels 2 and 0 reversed, so 12000, limited
    // first, gives 0. Half of 225 truncates to 112, and a reversed stick rests at 225 - 112 = 113.
    // Byte 6 depends on the format: the same three switches give 0xF2, 0x81 and 0xE2.
    const struct {
        int format;
        std::vector<std::pair<int, s32>> chans;  // zero-based channel, value
        std::vector<u8> expect;                  // bytes 0 .. 6
    } cases[] = {
        {MT9916, {}, {113, 112, 113, 112, 0x20, 0x20, 0x42}},
        {MT9916, {{2, -10000}, {3, 10000}, {0, 10000}, {1, -10000}}, {225, 225, 0, 0, 0x20, 0x20, 0x42}},
        {MT9916, {{2, 12000}, {0, -12000}}, {0, 112, 225, 112, 0x20, 0x20, 0x42}},
        {MT9916, {{5, 1}, {6, 1}, {7, 1}}, {113, 112, 113, 112, 0x20, 0x20, 0xF2}},
        {MT9916, {{4, 1}, {8, 1}}, {113, 112, 113, 112, 0x20, 0x20, 0x42}},
        {H7, {{5, 1}, {6, 1}, {7, 1}}, {113, 112, 113, 112, 0x20, 0x20, 0x81}},
        {LS114, {{8, 1}, {4, 1}}, {113, 112, 113, 112, 0x20, 0x20, 0x13}},
        {LS114, {{5, 1}, {6, 1}, {7, 1}}, {113, 112, 113, 112, 0x20, 0x20, 0xE2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        sim::clear_frames(NRF24L01);
        for (auto &v : Channels)
            v = 0;
        Model.fixed_id = 3;
        begin_format(c.format);
        bind();
        // Moved only after binding, so the very next frame must already show the new values.
        for (const auto &s : c.chans)
            Channels[s.first] = s.second;
        const std::vector<u8> p = data();
        ASSERT_EQ(p.size(), 9u);
        EXPECT_EQ(toys::bytes(p, 0, 7), c.expect);
        // Byte 8 is the sum of the eight bytes before it plus the checksum offset, modulo 256.
        // Byte 7 changes from frame to frame, so the sum is taken from the frame and not from the
        // table.
        EXPECT_EQ(p[8], (u8)(sum8(p, 8) + derive(3, c.format).checksum_offset));
        CLOCK_StopTimer();
    }
}

TEST_F(Mt99xx, SequenceBytesFollowTheChannelOrTheirOwnCounter)
{
    // MT9916 and H7: byte 7 belongs to the channel index of the frame.
    constexpr u8 h7_mys_byte[16] = {0x01, 0x11, 0x02, 0x12, 0x03, 0x13, 0x04, 0x14,
                                    0x05, 0x15, 0x06, 0x16, 0x07, 0x17, 0x00, 0x10};
    Model.fixed_id = 12;
    const Id id = derive(12, H7);
    begin_format(H7);
    bind();
    // Drops the bind frames, which hop without the offset and would not fit the search below.
    sim::clear_frames(NRF24L01);
    // Two full walks of the 16 entries, so the pairing of byte and channel is also checked across
    // the wrap.
    run(32, 2625);
    // Each channel is in the list twice, so one frame cannot tell its index; the order of the
    // whole run does. The index found here is then the key into the byte table.
    const int r = hop_start(frames(), 1, id.channel_offset);
    ASSERT_GE(r, 0);
    for (size_t i = 0; i < frames().size(); i++)
        EXPECT_EQ(frames()[i].xn297_payload[7], h7_mys_byte[(r + i) % 16]) << "frame " << i;
    CLOCK_StopTimer();
    // LS114: its own 24-step counter, kept across starts.
    constexpr u8 ls_mys_byte[24] = {0x05, 0x15, 0x25, 0x06, 0x16, 0x26, 0x07, 0x17, 0x27, 0x00, 0x10, 0x20,
                                    0x01, 0x11, 0x21, 0x02, 0x12, 0x22, 0x03, 0x13, 0x23, 0x04, 0x14, 0x24};
    begin_format(LS114);
    bind();
    std::vector<u8> seq;
    for (int i = 0; i < 30; i++)
        seq.push_back(data()[7]);
    // Starts again without resetting anything. The second 30 values must follow straight on from
    // the first 30, so the 20 bind frames in between must not advance the counter: 20 is no
    // multiple of 24 and would show as a jump.
    begin_format(LS114);
    bind();
    for (int i = 0; i < 30; i++)
        seq.push_back(data()[7]);
    // The 24 values are all different, so the first byte seen fixes the position. Each run of 30
    // frames is longer than the table and therefore passes its end.
    const size_t at = std::find(std::begin(ls_mys_byte), std::end(ls_mys_byte), seq[0]) - std::begin(ls_mys_byte);
    ASSERT_LT(at, 24u);
    for (size_t i = 0; i < seq.size(); i++)
        EXPECT_EQ(seq[i], ls_mys_byte[(at + i) % 24]) << "frame " << i;
}

TEST_F(Mt99xx, YzI6sFrameSequenceAndEvenChannels)
{
  // Frames of another format move the kept hop index: the second run starts from the even
  // index the first one left plus three, an odd one. The YZ i6S list must still run in order.
  for (int before : {4, 3}) {
    // Once with an even and once with an odd number of frames before, so the kept index has a
    // different parity at each YZ start.
    SCOPED_TRACE(testing::Message() << before << " frames of another format first");
    Model.fixed_id = 1;
    for (auto &v : Channels)
        v = 0;
    begin_format(MT9916);
    // One call more than the number of frames wanted, as the first call only tunes.
    run_to(before + 1, 2625);
    sim::clear_frames(NRF24L01);
    begin_format(YZ);
    bind();
    // From the first bind frame on: 2, 12, 22 ... 72 in turn, never the odd entries' order.
    ASSERT_EQ(frames().size(), 20u);
    // Compares neighbours, since the first channel depends on where the earlier format stopped.
    // After 72 the walk returns to 2; the odd entries would fall by ten instead.
    for (size_t i = 1; i < frames().size(); i++) {
        const u8 was = frames()[i - 1].channel, now = frames()[i].channel;
        EXPECT_EQ(now, was == 72 ? 2 : was + 10) << "bind frame " << i;
    }
    const std::vector<u8> centred = data();
    EXPECT_EQ(toys::bytes(centred, 0, 4), (std::vector<u8>{50, 50, 50, 50}));
    EXPECT_EQ(centred[5], 0x02);
    EXPECT_EQ(centred[6], 0x00);
    // YZ differs from the other formats here: the sum is in byte 7, covers the seven bytes before
    // it and has no offset added, and byte 8 is a constant 0xFF.
    EXPECT_EQ(centred[7], sum8(centred, 7));
    EXPECT_EQ(centred[8], 0xFF);
    // Cleared so that frames 0 to 7 are the first data frames with the new channels; the hop check
    // at the end reads them.
    sim::clear_frames(NRF24L01);
    Channels[2] = 10000;
    Channels[3] = 10000;
    Channels[1] = -10000;
    Channels[0] = -10000;
    Channels[4] = 1;
    Channels[5] = 1;
    Channels[6] = 1;
    Channels[7] = 1;
    Channels[8] = 1;
    std::vector<u8> seq;
    // 100 frames cover an incomplete first block of at most 24 and the three full blocks of 24
    // after it, 96 in all.
    for (int i = 0; i < 100; i++) {
        const std::vector<u8> p = data();
        ASSERT_EQ(toys::bytes(p, 0, 4), (std::vector<u8>{100, 0, 0, 100}));
        ASSERT_EQ(p[5], 0xB6);
        ASSERT_EQ(p[6], 0x80);
        ASSERT_EQ(p[7], sum8(p, 7));
        seq.push_back(p[4]);
    }
    // Each value of A0, 20, 60 in 24 frames in a row, cycling.
    size_t run_start = 0;
    // The counter's phase is unknown, so the frames up to the first change are skipped and
    // counting begins at a block boundary.
    while (run_start < seq.size() && seq[run_start] == seq[0])
        run_start++;
    ASSERT_LT(run_start + 48, seq.size());
    for (size_t i = run_start; i < run_start + 72 && i < seq.size(); i++) {
        const u8 order[3] = {0xA0, 0x20, 0x60};
        const size_t k = std::find(order, order + 3, seq[run_start]) - order;
        ASSERT_LT(k, 3u);
        // k is the place of the first full block's value in the order. Fifty frames after the
        // boundary 50 / 24 = 2, so the value two places further on is due, going round after 0x60.
        EXPECT_EQ(seq[i], order[(k + (i - run_start) / 24) % 3]) << "frame " << i;
    }
    // The channels: 2, 12, 22 ... 72 in turn (the YZ i6S offset is 0).
    std::vector<u8> chans;
    // Eight frames visit each of the eight even entries once. They are read from where channel 2
    // occurs, so that the list compares as 2, 12, 22 up to 72 whatever the phase.
    for (size_t i = 0; i < 8; i++)
        chans.push_back(frames()[i].channel);
    const size_t first = std::find(chans.begin(), chans.end(), 2) - chans.begin();
    ASSERT_LT(first, chans.size());
    for (size_t i = 0; i < chans.size(); i++)
        EXPECT_EQ(chans[(first + i) % 8], 2 + 10 * i) << i;
    CLOCK_StopTimer();
  }
}

TEST_F(Mt99xx, AnswersTheFramework)
{
    Model.fixed_id = 6;
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_NUMCHAN), 9u);
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 9u);
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_CURRENT_ID), 6u);
    EXPECT_EQ((intptr_t)MT99XX_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    // One beyond the last choice, LS114 = 3. Asking for the options is expected to put the stored
    // value back to 0, so it has to be set before that call.
    Model.proto_opts[0] = 4;
    const char *const *opts = (const char *const *)MT99XX_Cmds(PROTOCMD_GETOPTIONS);
    const char *expect[] = {"Format", "MT9916", "H7", "YZ i6S", "LS114"};
    for (size_t i = 0; i < std::size(expect); i++)
        EXPECT_STREQ(opts[i], expect[i]);
    EXPECT_EQ(opts[5], nullptr);
    EXPECT_EQ(Model.proto_opts[0], 0);
    begin_format(MT9916);
    bind();
    next_frame();
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_DEINIT), 1u);
    // The count is taken after the stop. At 2625 per call, 20000 would leave room for seven more
    // frames if the timer still ran.
    const size_t sent = frames().size();
    tp::advance_ms(20000);
    EXPECT_EQ(frames().size(), sent);
}

TEST_F(Mt99xx, TenMinutesOfEveryFormatWithRestartsStayValid)
{
    for (int format = MT9916; format <= LS114; format++) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Gives each format its own non-zero id, so the ids come from the fixed id and not from
        // the stored records.
        Model.fixed_id = 0x3000u + (u32)format;
        begin_format(format);
        for (const sim::Frame &f : soak((u8)format)) {
            ASSERT_TRUE(f.xn297_crc_ok);
            // All four formats send nine payload bytes, so one length check serves the whole loop.
            ASSERT_EQ(f.xn297_payload.size(), 9u);
        }
    }
}

}  // namespace
