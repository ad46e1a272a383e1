// FrSky X over the CC2500 simulator: bind and data frames byte by byte, hop step from the id,
// channel groups and their marks, the failsafe schedule, the telemetry sequence hand-shake,
// received frames with S.Port records split, stuffed, corrupt and hostile, the serial echo,
// and long runs with bind and restart.
#include "cc2500_fixture.h"
#include "emu.h"
#include "protocol/frsky_hub.h"

namespace {

// Builds one entry of the CRC table by shifting the byte right eight times and folding in 0x8408
// after each 1 bit that falls out. An input of 1 goes 0x8408, 0x4204, 0x2102, 0x1081, 0x8C48 and
// ends as 0x1189.
u16 crc_table(u8 i)
{
    u16 c = i;
    for (int b = 0; b < 8; b++)
        c = (c & 1) ? (u16)((c >> 1) ^ 0x8408) : (u16)(c >> 1);
    return c;
}

// CRC of d[from] up to but not including d[to], starting from zero. The entries come from a
// right-shifting polynomial, yet the running value shifts left and is indexed by its high byte.
// Keep that mix: a textbook CRC routine in either direction gives other results. The caller must
// keep to inside the vector.
u16 frame_crc(const std::vector<u8> &d, size_t from, size_t to)
{
    u16 crc = 0;
    for (size_t i = from; i < to; i++)
        crc = (u16)((crc << 8) ^ crc_table((u8)((crc >> 8) ^ d[i])));
    return crc;
}

// Channel for a place in the 50-entry hop table. The first 47 places step down by 25 modulo 235:
// place 0 gives 2, place 1 gives -23 and so 212. Places 47 to 49 are the fixed 0, 29 and 3, which
// appear in bind frames but are not reached by the data hop, whose index stays below 47.
u8 hop(unsigned i)
{
    // The cast to int lets the product go negative, and since % keeps the sign in C++, 235 is
    // added before the second % to land in 0..234.
    if (i < 47)
        return (u8)(((2 - 25 * (int)i) % 235 + 235) % 235);
    return i == 47 ? 0 : i == 48 ? 29 : 3;
}

// Collects what the protocol writes to the serial port. It lives outside the fixture because the
// sink is a plain function pointer, so SetUp has to empty it for each test.
std::vector<u8> uart_bytes;
void uart_sink(const u8 *data, u16 len) { uart_bytes.insert(uart_bytes.end(), data, data + len); }

class FrskyXTest : public Cc2500ProtocolTest {
protected:
    void SetUp() override
    {
        Cc2500ProtocolTest::SetUp();
        uart_bytes.clear();
        emu_uart_sink = uart_sink;
    }
    void TearDown() override
    {
        emu_uart_sink = nullptr;
        Cc2500ProtocolTest::TearDown();
    }
    // Read from Model at each call, so a test that changes fixed_id must do so before the command
    // that starts the protocol, and must not change it again before comparing frames.
    static u16 id() { return (u16)serial_id(Model.fixed_id); }
    // Recomputes the hop step independently from the id. Zero is drawn again because it would hold
    // the link on one channel; as 47 is prime, any other step visits all 47 places before
    // repeating.
    static u8 chanskip()
    {
        u32 seed = serial_id(Model.fixed_id);
        u8 skip = 0;
        while (skip == 0)
            skip = (u8)((rand32_r(&seed, 0) & 0xFEFEFEFE) % 47);
        return skip;
    }
    // The twelve-bit values of a data frame.
    static std::vector<u16> values(const sim::Frame &f)
    {
        // Two values share three bytes, low bits first, from payload byte 9 to 20. Bytes EF 16 11
        // give 0x6EF (1775) from the first byte and the low nibble of the second, then 0x111 (273)
        // from the high nibble and the third.
        std::vector<u16> v;
        for (int k = 0; k < 12; k += 3) {
            v.push_back((u16)(f.payload[9 + k] | (f.payload[10 + k] & 0x0F) << 8));
            v.push_back((u16)(f.payload[10 + k] >> 4 | f.payload[11 + k] << 4));
        }
        return v;
    }
    // A telemetry frame as the chip hands it over, CRC right unless spoiled.
    static std::vector<u8> telem(u8 a1, u8 seq, const std::vector<u8> &sport, bool good_crc = true)
    {
        std::vector<u8> f(17, 0);
        // 0x0E counts the 14 bytes that follow it, up to the CRC; the two status bytes at the end
        // are outside the count.
        f[0] = 0x0E;
        f[1] = (u8)id();
        f[2] = (u8)(id() >> 8);
        f[3] = 0x02;
        f[4] = a1;
        f[5] = seq;
        // The count is the full size of the vector although at most six bytes are copied, as the
        // frame has room for six between here and the CRC.
        f[6] = (u8)sport.size();
        for (size_t i = 0; i < sport.size() && i < 6; i++)
            f[7 + i] = sport[i];
        // Covers bytes 3 to 12 only. The length and the two id bytes lie outside it, so a test can
        // alter those and still have a right CRC.
        u16 c = frame_crc(f, 3, 13);
        if (!good_crc)
            c ^= 1;
        f[13] = (u8)(c >> 8);
        f[14] = (u8)c;
        f[15] = 0xE0;  // RSSI −32
        // Bit 7 is the chip's own CRC mark; the low seven bits, 0x30, are the link quality
        // expected in the store.
        f[16] = 0xB0;
        return f;
    }
    // Runs to the receive window of the next cycle with the frame queued for it.
    static void deliver(const std::vector<u8> &f)
    {
        sim::queue_rx(CC2500, f);
        // One frame period. Called after a transmitted frame, it passes the receive window and
        // ends with the next transmitted frame, which is where the reply to f can be read.
        tp::advance_ms(90);
    }
};

TEST_F(FrskyXTest, FiftyBindFramesThenData)
{
    for (u32 fixed : {0u, 0x00ABCDEFu}) {
        SCOPED_TRACE(fixed);
        sim::clear_frames(CC2500);
        Model.fixed_id = fixed;
        FRSKYX_Cmds(PROTOCMD_BIND);
        EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
        const std::vector<u32> t = frame_times(51);
        ASSERT_EQ(t.size(), 51u);
        EXPECT_EQ(t[0], 100u);
        for (unsigned s = 0; s < 50; s++) {
            // Each bind frame carries five hop places, so ten frames cover the 50 and the 50
            // frames send the table five times. Frame 9 starts at place 45 and carries 52, 27, 0,
            // 29, 3.
            const unsigned idx = (s % 10) * 5;
            std::vector<u8> f = {0x1D, 0x03, 0x01, (u8)id(), (u8)(id() >> 8), (u8)idx};
            for (unsigned i = 0; i < 5; i++)
                f.push_back(hop(idx + i));
            f.push_back(0x02);
            f.push_back(0x10);
            // Zero padding up to byte 27, then two CRC bytes, makes 30 in total: the length byte
            // 0x1D (29) plus itself.
            f.resize(28, 0);
            const u16 c = frame_crc(f, 3, 28);
            f.push_back((u8)(c >> 8));
            f.push_back((u8)c);
            EXPECT_EQ(frames()[s].payload, f) << s;
            EXPECT_EQ(frames()[s].channel, 0);
            EXPECT_EQ(frames()[s].regs[CC2500_09_ADDR], 0x03);
            if (s) {
                EXPECT_EQ(t[s] - t[s - 1], 90u);
            }
        }
        EXPECT_EQ(t[50] - t[49], 91u);  // 90, then one unit for the end of binding
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        // Binding uses the common address 0x03, the same as payload byte 1. Data frames move to
        // the low id byte, which the address check in PKTCTRL1 then compares with received frames.
        EXPECT_EQ(frames()[50].regs[CC2500_09_ADDR], (u8)id());
        EXPECT_EQ(frames()[50].regs[CC2500_07_PKTCTRL1], 0x05);
        FRSKYX_Cmds(PROTOCMD_DEINIT);
    }
}

TEST_F(FrskyXTest, DataFramesHopByTheIdsStep)
{
    for (u32 fixed : {0u, 1u, 0x5555u}) {
        SCOPED_TRACE(fixed);
        sim::clear_frames(CC2500);
        Model.fixed_id = fixed;
        FRSKYX_Cmds(PROTOCMD_INIT);
        // Sixty frames are more than the 47 hop places, so the index wraps and the sequence is
        // checked past its first pass.
        const std::vector<u32> t = frame_times(60);
        ASSERT_EQ(t.size(), 60u);
        const u8 skip = chanskip();
        unsigned channr = 0;
        for (size_t i = 0; i < 60; i++) {
            const sim::Frame &f = frames()[i];
            if (i) {
                EXPECT_EQ(t[i] - t[i - 1], 90u);
            }
            EXPECT_EQ(f.channel, hop(channr));
            EXPECT_EQ(f.payload[0], 0x1D);
            EXPECT_EQ(f.payload[1], (u8)id());
            EXPECT_EQ(f.payload[2], (u8)(id() >> 8));
            EXPECT_EQ(f.payload[3], 0x02);
            // The place needs six bits (0..46), which leaves the top two for the low bits of the
            // step; the next byte holds the rest. Step 23 at place 10 gives 3 * 64 + 10 = 202 here
            // and 5 in the next byte, and 5 * 4 + 3 is 23 again.
            EXPECT_EQ(f.payload[4], (u8)(((skip % 4) << 6) + channr));
            EXPECT_EQ(f.payload[5], skip / 4);
            EXPECT_EQ(f.payload[6], 0x10);
            const u16 c = frame_crc(f.payload, 3, 28);
            EXPECT_EQ(f.payload[28], (u8)(c >> 8));
            EXPECT_EQ(f.payload[29], (u8)c);
            channr = (channr + skip) % 47;
        }
        FRSKYX_Cmds(PROTOCMD_DEINIT);
    }
}

TEST_F(FrskyXTest, ChannelGroupsAndTheirMarks)
{
    // Full stick, 10000, is 751 steps from the centre 1024, hence 1775 and 273. 15000 would give
    // 2150 and -15000 would give -102, so they show the limits 2046 and 1. 2500 gives 187.75, cut
    // to 187, and so 1211. The added 2048 marks a value of the second group.
    const s32 sticks[12] = {10000, -10000, 0, 15000, -15000, 5000, 1, -1, 10000, -10000, 0, 2500};
    struct Case {
        u8 num_channels;
        std::vector<u16> first, second;
    } cases[] = {
        {8, {1775, 273, 1024, 2046, 1, 1399, 1024, 1024}, {1775, 273, 1024, 2046, 1, 1399, 1024, 1024}},
        {12, {1775, 273, 1024, 2046, 1, 1399, 1024, 1024},
         // channels 13..16 do not exist: they repeat 5..8 without the mark
         {1775 + 2048, 273 + 2048, 1024 + 2048, 1211 + 2048, 1, 1399, 1024, 1024}},
        {4, {1775, 273, 1024, 2046, 1024, 1024, 1024, 1024}, {1775, 273, 1024, 2046, 1024, 1024, 1024, 1024}},
        {16, {1775, 273, 1024, 2046, 1, 1399, 1024, 1024},  // more than twelve are clamped
         {1775 + 2048, 273 + 2048, 1024 + 2048, 1211 + 2048, 1, 1399, 1024, 1024}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.num_channels);
        sim::clear_frames(CC2500);
        Model.num_channels = c.num_channels;
        for (int i = 0; i < 12; i++)
            Channels[i] = sticks[i];
        // Started after the sticks and channel count are set, since the very first frame is
        // compared.
        FRSKYX_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(4));
        EXPECT_EQ(values(frames()[0]), c.first);
        EXPECT_EQ(values(frames()[1]), c.second);
        EXPECT_EQ(values(frames()[2]), c.first);
        FRSKYX_Cmds(PROTOCMD_DEINIT);
    }
}

TEST_F(FrskyXTest, FailsafeSchedule)
{
    Model.num_channels = 8;
    Model.limits[1].flags = CH_FAILSAFE_EN;
    Model.limits[1].failsafe = 50;
    for (s16 mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Model.proto_opts[0] = mode;
        sim::clear_frames(CC2500);
        FRSKYX_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(80));
        for (int i = 0; i < 66; i++)
            ASSERT_EQ(frames()[i].payload[7], 0) << i;
        if (mode == 2) {
            for (int i = 66; i < 80; i++)
                EXPECT_EQ(frames()[i].payload[7], 0) << i;  // the receiver keeps its own
            // This branch skips the end of the loop body, so it has to stop the protocol itself
            // before the next mode starts it again.
            FRSKYX_Cmds(PROTOCMD_DEINIT);
            continue;
        }
        // Frames 67 .. 74 each carry one channel's failsafe value in its slot, then it stops.
        for (int n = 0; n < 8; n++) {
            const sim::Frame &f = frames()[66 + n];
            // Twice the channel index in the low nibble: channel 1 gives 0x10, channel 2 gives
            // 0x12, channel 8 gives 0x1E.
            EXPECT_EQ(f.payload[7], 0x10 | ((2 * n) & 0x0F)) << n;
            // Channel 2 is set to 50 %, so 375 + 1024 = 1399. The others have no failsafe and send
            // 2047 or 0 by mode, both just outside the 1..2046 that sticks can reach.
            const u16 expected = n == 1 ? 5000 * 751 / 10000 + 1024 : mode == 0 ? 2047 : 0;
            EXPECT_EQ(values(f)[n], expected) << n;
        }
        // With eight channels the ninth frame of the run is ordinary again: no flag, and the first
        // slot returns to the centred stick.
        EXPECT_EQ(frames()[74].payload[7], 0);
        EXPECT_EQ(values(frames()[74])[0], 1024);
        FRSKYX_Cmds(PROTOCMD_DEINIT);
    }
}

TEST_F(FrskyXTest, FailsafeOfTheSecondGroupCarriesItsMark)
{
    Model.num_channels = 12;
    Model.limits[10].flags = CH_FAILSAFE_EN;
    Model.limits[10].failsafe = -100;
    FRSKYX_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(80));
    // Channels 9..12 follow 1..8 in frames 75..78, in the slot of their number within a group.
    for (int n = 8; n < 12; n++) {
        const sim::Frame &f = frames()[66 + n];
        // The nibble wraps at channel 9, which gives 0x10 just like channel 1. Only the 2048 in
        // the value tells the two groups apart.
        EXPECT_EQ(f.payload[7], 0x10 | ((2 * n) & 0x0F)) << n;
        const u16 expected = n == 10 ? 273 + 2048 : 4095;  // -100 %, then the mark
        EXPECT_EQ(values(f)[n - 8], expected) << n;
    }
    EXPECT_EQ(frames()[78].payload[7], 0);
}

TEST_F(FrskyXTest, TelemetryLinkValuesAndSequence)
{
    FRSKYX_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100);  // first frame
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_EQ(frames()[0].payload[21], 0x08);
    deliver(telem(0x2D, 0x80, {}));  // the receiver restarts the sequence
    // The byte 0x2D is 45, stored times ten. With bit 7 set, as in the next frame, the byte goes
    // to RSSI and the voltage keeps its last value.
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 450);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 0x30);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], -32 / 2 - 70);
    EXPECT_EQ(frames()[1].payload[21], 0x80);
    deliver(telem(0xC5, 0x10, {}));  // bit 7: RSSI
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0x45);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 450);
    EXPECT_EQ(frames()[2].payload[21], 0x11);  // sent restarts at 1, one frame received
    deliver(telem(0x2D, 0x20, {}));
    EXPECT_EQ(frames()[3].payload[21], 0x22);
    EXPECT_EQ(uart_bytes.size(), 0u);
    EXPECT_EQ(emu_uart_rate, 57600u);
    FRSKYX_Cmds(PROTOCMD_DEINIT);
    EXPECT_EQ(emu_uart_rate, 0u);
}

TEST_F(FrskyXTest, SportRecordsFromReceivedFrames)
{
    FRSKYX_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100);
    // Temperature 1 = 25, split over two frames; then fuel with a stuffed 0x7E.
    deliver(telem(0x2D, 0x80, {0x7E, 0x98, 0x10, 0x00, 0x04, 0x19}));
    // Only five of the eight bytes after the mark have come, so nothing may be stored yet. The
    // next frame carries the last three.
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], 0);
    deliver(telem(0x2D, 0x10, {0x00, 0x00, 0x00}));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], 25);
    const std::vector<u8> echo = {0x7E, 0x98, 0x10, 0x00, 0x04, 0x19, 0x00, 0x00, 0x00, 0xFF - 0x1D};
    EXPECT_EQ(uart_bytes, echo);
    // The frame ends on the escape byte 0x7D, so the pending escape must survive into the next
    // frame, where 0x5E becomes 0x7E.
    deliver(telem(0x2D, 0x20, {0x7E, 0x98, 0x10, 0x00, 0x06, 0x7D}));
    deliver(telem(0x2D, 0x30, {0x5E, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_FUEL], 0x7E);
    // A lost frame drops the record begun before it.
    deliver(telem(0x2D, 0x00, {0x7E, 0x98, 0x10, 0x00, 0x05, 0x10}));
    // The high nibble counts received frames modulo four, so 0x20 after 0x00 means 0x10 was
    // missed. Had the half record been kept, these three zeros would complete it and store 16 as
    // RPM.
    deliver(telem(0x2D, 0x20, {0x00, 0x00, 0x00}));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RPM], 0);
    // A bad CRC changes nothing, the stream included.
    deliver(telem(0x11, 0x30, {0x7E, 0x98, 0x10, 0x00, 0x05, 0x10}, false));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 450);
    // A byte count over six is not read.
    std::vector<u8> over = telem(0x2D, 0x30, {0x7E, 0x98, 0x10, 0x00, 0x05, 0x10});
    over[6] = 7;
    // The count byte is inside the CRC range, so the CRC is made right again; otherwise the frame
    // would be refused for its CRC and the count would go untested.
    const u16 c = frame_crc(over, 3, 13);
    over[13] = (u8)(c >> 8);
    over[14] = (u8)c;
    deliver(over);
    deliver(telem(0x2D, 0x00, {0x00, 0x00, 0x00}));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RPM], 0);
    FRSKYX_Cmds(PROTOCMD_DEINIT);
}

TEST_F(FrskyXTest, ForeignAndMalformedFramesAreIgnored)
{
    FRSKYX_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100);
    std::vector<u8> foreign = telem(0x11, 0x80, {});
    foreign[1] ^= 1;
    std::vector<u8> type = telem(0x11, 0x80, {});
    type[0] = 0x0D;
    std::vector<u8> longer = telem(0x11, 0x80, {});
    longer.push_back(0);
    // Each frame would store 0x11 * 10 = 170 if it were taken as telemetry. The test looks for
    // that value and not for zero, because the recorded frames used while the receiver is silent
    // also carry link values.
    for (const auto &f : {foreign, type, longer, std::vector<u8>(64, 0x0E), std::vector<u8>{0x0E}}) {
        deliver(f);
        EXPECT_NE(Telemetry.value[TELEM_FRSKY_VOLT1], 170);
    }
    // The frame itself is valid, so only the reported count of 200 can cause it to be refused.
    sim::queue_rx(CC2500, telem(0x11, 0x80, {}), 200);  // a count larger than any frame
    tp::advance_ms(90);
    EXPECT_NE(Telemetry.value[TELEM_FRSKY_VOLT1], 170);
    FRSKYX_Cmds(PROTOCMD_DEINIT);
}

TEST_F(FrskyXTest, RecordedFramesStandInForASilentReceiver)
{
    FRSKYX_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_MIN_CELL], TELEMETRY_GetMaxValue(TELEM_FRSKY_MIN_CELL));
    // 100 for the first frame, then two passes over the nineteen recorded frames at 90 each.
    // Nothing is queued, so any update comes from the recordings.
    tp::advance_ms(100 + 2 * 19 * 90);
    // Six of the nineteen recorded frames pass their CRC; those carry the link values.
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
    EXPECT_EQ(tp::console(), "");
    FRSKYX_Cmds(PROTOCMD_DEINIT);
}

TEST_F(FrskyXTest, CommandsAnswerTheFramework)
{
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_FRSKY);
    EXPECT_EQ((int)FRSKYX_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    Model.fixed_id = 31;
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_CURRENT_ID), 31u);
    ProtoOption opts[4];
    ASSERT_EQ(PROTOCOL_ParseOptions((const char *const *)FRSKYX_Cmds(PROTOCMD_GETOPTIONS), opts, 4), 3);
    // The option was zero and reading the options filled it in. The later read with 7 shows that a
    // value already set is kept.
    EXPECT_EQ(Model.proto_opts[1], 100);  // AD2GAIN defaults on reading the options
    EXPECT_STREQ(opts[0].name, "Failsafe");
    EXPECT_EQ(opts[0].count, 3);
    EXPECT_EQ(opts[1].max, 2000);
    EXPECT_EQ(opts[1].small_step, 1);
    EXPECT_EQ(opts[1].large_step, 10);
    EXPECT_EQ(opts[2].min, -127);
    Model.proto_opts[1] = 7;
    FRSKYX_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(Model.proto_opts[1], 7);
    EXPECT_EQ((intptr_t)FRSKYX_Cmds(PROTOCMD_RESET), 1);
    // Left to the end, since the chip stays absent from here on. The cast to intptr_t reads the
    // returned word as signed, so that -1 compares as expected.
    sim::set_present(CC2500, false);
    EXPECT_EQ((intptr_t)FRSKYX_Cmds(PROTOCMD_RESET), -1);
}

TEST_F(FrskyXTest, LongRunsWithBindAndRestart)
{
    for (bool fitted : {true, false}) {
        SCOPED_TRACE(fitted);
        if (!fitted)
            memset(&Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
        tp::clear_console();
        sim::clear_frames(CC2500);
        Model.num_channels = 12;
        FRSKYX_Cmds(PROTOCMD_BIND);
        // Long enough to finish the 50 bind frames and go on with data. INIT then follows without
        // a DEINIT, so the restart happens while the protocol is running.
        tp::advance_ms(300000);
        FRSKYX_Cmds(PROTOCMD_INIT);
        tp::advance_ms(300000);
        if (fitted) {
            // 300000 / 90 is about 3333 frames for each of the two runs, 6666 together, so 6600
            // leaves a small margin. With no module enabled only the empty console is checked.
            EXPECT_GT(frames().size(), 6600u);
        }
        EXPECT_EQ(tp::console(), "");
        FRSKYX_Cmds(PROTOCMD_DEINIT);
    }
}

}  // namespace
